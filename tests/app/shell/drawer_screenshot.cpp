// Takes screenshots of the popover with its drawer open on a real X server, to look at: under an
// anchor near the top right in the light and the dark appearance, and under an anchor at the
// screen's left edge, where the popover moves right so that the drawer stays on the screen.
//   scripts/xvfb-run --tray build/bin/drawer_screenshot OUTPUT_FOLDER
#include "PopoverFixtures.h"
#include "PopoverScreenshot.h"

#include "shell/LHDrawer.h"
#include "shell/RVPopover.h"
#include "shell/RVPopoverWindow.h"

#include "filemanager/model/LHUserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QListWidget>
#include <QStandardPaths>

using popoverfixtures::FakeAnchor;
using namespace popoverscreenshot;

namespace {

QWidget *makeSidebar()
{
    auto *sidebar = new QListWidget;
    sidebar->setFrameShape(QFrame::NoFrame);
    const QIcon folder = QIcon::fromTheme(QStringLiteral("folder"));
    for (const char *name : {"Home", "Desktop", "Documents", "Downloads", "Pictures"})
        sidebar->addItem(new QListWidgetItem(folder, QString::fromLatin1(name)));
    return sidebar;
}

bool shoot(RVPopover &popover, const QString &path)
{
    showAndSettle(popover, [&popover] {
        return popover.drawer() && popover.drawer()->state() == PopoverDrawer::Open;
    });
    const QPixmap pixmap =
        grabScreen(popover.windowWidget()->geometry().adjusted(-30, -30, 30, 30));
    popover.close();
    return pixmap.save(path);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    LHUserDefaults::standardUserDefaults()->removeObjectForKey(
        QStringLiteral("SidebarDrawerHiddenKey"));
    const QString folder = outputFolder(argc, argv);

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int band = panelBand();
    FakeAnchor right(QRectF(screen.right() + 1 - 400, screen.top(), 24, band));
    FakeAnchor left(QRectF(screen.left() + 20, screen.top(), 24, band));

    ShotReport report;
    auto take = [&](PopoverAnchor *anchor, bool dark, const QString &name) {
        RVPopover popover;
        popover.setContentViewController(makeContent(
            {"Budget 2024.ods", "Holiday photos", "Notes.md", "Report.pdf", "todo.txt"}));
        popover.setSidebarViewController(makeSidebar());
        popover.setPreferredSidebarViewControllerHeight(260);
        popover.setAnchorToViewDuringResize(anchor);
        popover.setDarkModeEnabled(dark);
        const QString path = QDir(folder).filePath(name);
        report.add(shoot(popover, path), path);
    };
    take(&right, false, QStringLiteral("drawer-light.png"));
    take(&right, true, QStringLiteral("drawer-dark.png"));
    take(&left, false, QStringLiteral("drawer-screen-left-edge.png"));
    return report.exitCode();
}

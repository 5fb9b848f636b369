// Takes screenshots of the popover on a real X server, to look at: under an anchor near the top
// right in the light and the dark appearance, and above an anchor in a bottom panel.
//   scripts/xvfb-run --tray build/bin/popover_screenshot OUTPUT_FOLDER
#include "PopoverFixtures.h"
#include "PopoverScreenshot.h"

#include "shell/RVPopover.h"
#include "shell/RVPopoverWindow.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>

using popoverfixtures::FakeAnchor;
using namespace popoverscreenshot;

namespace {

bool shoot(RVPopover &popover, const QString &path)
{
    showAndSettle(popover);
    const QPixmap pixmap =
        grabScreen(popover.window()->frame().toRect().adjusted(-40, -40, 40, 40));
    popover.close();
    return pixmap.save(path);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const QString folder = outputFolder(argc, argv);

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int band = panelBand();
    FakeAnchor top(QRectF(screen.right() + 1 - 60, screen.top(), 24, band));
    FakeAnchor bottom(QRectF(screen.right() + 1 - 300, screen.bottom() + 1 - band, 24, band));

    RVPopover popover;
    popover.setContentViewController(
        makeContent({"Budget 2024.ods", "Holiday photos", "Notes.md", "Report.pdf",
                     "Screenshot.png", "Scripts", "todo.txt"}));
    ShotReport report;
    auto take = [&](PopoverAnchor *anchor, bool dark, const QString &name) {
        popover.setAnchorToViewDuringResize(anchor);
        popover.setDarkModeEnabled(dark);
        const QString path = QDir(folder).filePath(name);
        report.add(shoot(popover, path), path);
    };
    take(&top, false, QStringLiteral("popover-top-light.png"));
    take(&top, true, QStringLiteral("popover-top-dark.png"));
    take(&bottom, false, QStringLiteral("popover-bottom-light.png"));
    return report.exitCode();
}

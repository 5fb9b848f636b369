// Takes screenshots of the popover with its drawer open on a real X server, to look at: under an
// anchor near the top right in the light and the dark appearance, and under an anchor at the
// screen's left edge, where the popover moves right so that the drawer stays on the screen.
//   scripts/xvfb-run --tray build/bin/drawer_screenshot OUTPUT_FOLDER
#include "shell/LHDrawer.h"
#include "shell/PopoverAnchor.h"
#include "shell/RVPopover.h"
#include "shell/RVPopoverWindow.h"

#include "filemanager/model/LHUserDefaults.h"
#include "support/Wait.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTextStream>
#include <QVBoxLayout>
#include <QWidget>

#include <optional>

namespace {

class ScreenshotAnchor : public PopoverAnchor
{
public:
    explicit ScreenshotAnchor(QRectF rect)
        : m_rect(rect)
    { }
    std::optional<QRectF> anchorRectOnScreen() const override { return m_rect; }
    qreal anchorWidth() const override { return m_rect.width(); }

private:
    QRectF m_rect;
};

QWidget *makeContent()
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    auto *toolbar = new QHBoxLayout;
    for (const char *title : {"Back", "Forward", "New Folder"})
        toolbar->addWidget(new QPushButton(QString::fromLatin1(title)));
    toolbar->addStretch();
    layout->addLayout(toolbar);
    layout->addWidget(new QLabel(QStringLiteral("Documents")));
    auto *list = new QListWidget;
    for (const char *name :
         {"Budget 2024.ods", "Holiday photos", "Notes.md", "Report.pdf", "todo.txt"})
        list->addItem(QString::fromLatin1(name));
    layout->addWidget(list);
    content->resize(480, 360);
    return content;
}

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
    popover.showRelativeToRectOfAnchorView();
    QWidget *window = popover.windowWidget();
    fixtures::waitUntil([window] { return window->isVisible() && window->isActiveWindow(); },
                        std::chrono::seconds(5));
    fixtures::waitUntil(
        [&popover] { return popover.drawer() && popover.drawer()->state() == PopoverDrawer::Open; },
        std::chrono::seconds(5));
    // Let the window manager and the first paints settle.
    int turns = 0;
    fixtures::waitUntil([&turns] { return ++turns > 50; });
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect shot =
        window->geometry().adjusted(-30, -30, 30, 30).intersected(screen->geometry());
    const QPixmap pixmap = screen->grabWindow(0, shot.x(), shot.y(), shot.width(), shot.height());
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
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(folder);
    QTextStream out(stdout);

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int panel = QGuiApplication::primaryScreen()->availableGeometry().top() - screen.top();
    const int band = std::max(panel, 24);
    ScreenshotAnchor right(QRectF(screen.right() + 1 - 400, screen.top(), 24, band));
    ScreenshotAnchor left(QRectF(screen.left() + 20, screen.top(), 24, band));

    int failures = 0;
    auto take = [&](PopoverAnchor *anchor, bool dark, const QString &name) {
        RVPopover popover;
        popover.setContentViewController(makeContent());
        popover.setSidebarViewController(makeSidebar());
        popover.setPreferredSidebarViewControllerHeight(260);
        popover.setAnchorToViewDuringResize(anchor);
        popover.setDarkModeEnabled(dark);
        const QString path = QDir(folder).filePath(name);
        const bool saved = shoot(popover, path);
        failures += saved ? 0 : 1;
        out << (saved ? "wrote " : "could not write ") << path << Qt::endl;
    };
    take(&right, false, QStringLiteral("drawer-light.png"));
    take(&right, true, QStringLiteral("drawer-dark.png"));
    take(&left, false, QStringLiteral("drawer-screen-left-edge.png"));
    return failures == 0 ? 0 : 1;
}

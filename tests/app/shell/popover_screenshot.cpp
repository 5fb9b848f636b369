// Takes screenshots of the popover on a real X server, to look at: under an anchor near the top
// right in the light and the dark appearance, and above an anchor in a bottom panel.
//   scripts/xvfb-run --tray build/bin/popover_screenshot OUTPUT_FOLDER
#include "shell/PopoverAnchor.h"
#include "shell/RVPopover.h"
#include "shell/RVPopoverWindow.h"

#include "support/Wait.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTextStream>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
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

// Something that looks like the file-manager content: a row of buttons over a list of files.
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
    for (const char *name : {"Budget 2024.ods", "Holiday photos", "Notes.md", "Report.pdf",
                             "Screenshot.png", "Scripts", "todo.txt"})
        list->addItem(QString::fromLatin1(name));
    layout->addWidget(list);
    content->resize(480, 360);
    return content;
}

bool shoot(RVPopover &popover, const QString &path)
{
    popover.showRelativeToRectOfAnchorView();
    QWidget *window = popover.windowWidget();
    fixtures::waitUntil([window] { return window->isVisible() && window->isActiveWindow(); },
                        std::chrono::seconds(5));
    // Let the window manager and the first paints settle.
    int turns = 0;
    fixtures::waitUntil([&turns] { return ++turns > 50; });
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect frame = popover.window()->frame().toRect().adjusted(-40, -40, 40, 40);
    const QRect shot = frame.intersected(screen->geometry());
    const QPixmap pixmap = screen->grabWindow(0, shot.x(), shot.y(), shot.width(), shot.height());
    popover.close();
    return pixmap.save(path);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(folder);
    QTextStream out(stdout);

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int panel = QGuiApplication::primaryScreen()->availableGeometry().top() - screen.top();
    const int band = std::max(panel, 24);
    ScreenshotAnchor top(QRectF(screen.right() + 1 - 60, screen.top(), 24, band));
    ScreenshotAnchor bottom(QRectF(screen.right() + 1 - 300, screen.bottom() + 1 - band, 24, band));

    RVPopover popover;
    popover.setContentViewController(makeContent());
    int failures = 0;
    auto take = [&](PopoverAnchor *anchor, bool dark, const QString &name) {
        popover.setAnchorToViewDuringResize(anchor);
        popover.setDarkModeEnabled(dark);
        const QString path = QDir(folder).filePath(name);
        const bool saved = shoot(popover, path);
        failures += saved ? 0 : 1;
        out << (saved ? "wrote " : "could not write ") << path << Qt::endl;
    };
    take(&top, false, QStringLiteral("popover-top-light.png"));
    take(&top, true, QStringLiteral("popover-top-dark.png"));
    take(&bottom, false, QStringLiteral("popover-bottom-light.png"));
    return failures == 0 ? 0 : 1;
}

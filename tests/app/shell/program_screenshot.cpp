// Takes screenshots of the built program on an X server, to look at. With a tray
// (scripts/xvfb-run --tray) it clicks the program's tray icon and shoots the popover under it, once
// in the light appearance and once in the dark one ("DarkModeEnabled" seeded in the settings):
// popover-light.png and popover-dark.png, with the icon and the arrow enlarged beside them
// (popover-light-arrow.png, popover-dark-arrow.png). Without a tray (scripts/xvfb-run) it shoots
// the fallback button at the top right (fallback.png), then the popover under it
// (fallback-popover.png).
//   scripts/xvfb-run [--tray] build/bin/program_screenshot OUTPUT_FOLDER
#include "ProgramDriver.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTextStream>

using namespace programdriver;

namespace {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QRgb pixelAt(QPoint point)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, point.x(), point.y(), 1, 1)
        .toImage()
        .pixel(0, 0);
}

// Saves the screen's part in `area` (clipped to the screen), enlarged `factor` times.
bool shoot(const QRect &area, const QString &path, int factor = 1)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect shot = area.intersected(screen->geometry());
    const QPixmap pixmap = screen->grabWindow(0, shot.x(), shot.y(), shot.width(), shot.height());
    if (!pixmap.scaled(pixmap.size() * factor, Qt::KeepAspectRatio, Qt::FastTransformation)
             .save(path))
        return false;
    out() << "wrote " << path << " (" << shot.x() << "," << shot.y() << " " << shot.width() << "x"
          << shot.height() << ")\n";
    out().flush();
    return true;
}

// Clicks `anchor` and waits for the popover to be mapped, focused and painted; its frame.
std::optional<QRect> openPopover(const QRect &anchor, const QStringList &known)
{
    const QPoint probe(anchor.center().x(), anchor.bottom() + 60);
    const QRgb before = pixelAt(probe);
    if (!clickAt(anchor.center(), 1))
        return std::nullopt;
    const std::optional<QString> popover = waitForOneOtherWindow(known);
    if (!popover)
        return std::nullopt;
    fixtures::waitUntil([&] { return isWindowOrDescendant(focusedWindow(), *popover); });
    // Painted once the body covers what was there before.
    fixtures::waitUntil([&] { return pixelAt(probe) != before; });
    // Let the window manager and the last paints settle.
    int turns = 0;
    fixtures::waitUntil([&turns] { return ++turns > 40; });
    const QRect frame = windowGeometry(*popover);
    out() << "popover at " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
          << frame.height() << "\n";
    return frame;
}

int shootWithTray(const QDir &folder, QSize display)
{
    for (const bool dark : {false, true}) {
        ProgramSession session;
        if (dark)
            session.seedSettings({{QStringLiteral("DarkModeEnabled"), true}});
        QString error;
        if (!session.start(QStringLiteral(QB_PROGRAM), &error)) {
            out() << error << "\n";
            return 1;
        }
        const std::optional<TrayIcon> icon = waitForIconInTray(session, display);
        if (!icon) {
            out() << "the icon never showed in the tray\n" << session.output() << "\n";
            return 1;
        }
        out() << "icon at " << icon->frame.x() << "," << icon->frame.y() << " "
              << icon->frame.width() << "x" << icon->frame.height() << "\n";
        const std::optional<QRect> popover = openPopover(icon->frame, {icon->window});
        if (!popover) {
            out() << "no popover after a click on the icon\n";
            return 1;
        }
        const QString name =
            dark ? QStringLiteral("popover-dark") : QStringLiteral("popover-light");
        const QRect area = popover->united(icon->panel).adjusted(-40, 0, 40, 40);
        if (!shoot(area, folder.filePath(name + QStringLiteral(".png"))))
            return 1;
        // The icon and the arrow's tip under it, 8 times as large.
        const QRect arrow(icon->frame.center().x() - 40, 0, 80, popover->top() + 20);
        if (!shoot(arrow, folder.filePath(name + QStringLiteral("-arrow.png")), 8))
            return 1;
    }
    return 0;
}

int shootFallback(const QDir &folder, QSize display)
{
    ProgramSession session;
    QString error;
    if (!session.start(QStringLiteral(QB_PROGRAM), &error)) {
        out() << error << "\n";
        return 1;
    }
    const std::optional<QString> button = waitForOneOtherWindow({});
    if (!button) {
        out() << "no fallback button\n" << session.output() << "\n";
        return 1;
    }
    // Painted and placed.
    int turns = 0;
    fixtures::waitUntil([&turns] { return ++turns > 40; });
    const QRect frame = windowGeometry(*button);
    out() << "fallback button at " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
          << frame.height() << " on a " << display.width() << "x" << display.height()
          << " screen\n";
    const QRect corner(display.width() - 240, 0, 240, 80);
    if (!shoot(corner, folder.filePath(QStringLiteral("fallback.png"))))
        return 1;
    const std::optional<QRect> popover = openPopover(frame, {*button});
    if (!popover) {
        out() << "no popover after a click on the fallback button\n";
        return 1;
    }
    return shoot(popover->united(frame).adjusted(-40, 0, 40, 40),
                 folder.filePath(QStringLiteral("fallback-popover.png")))
        ? 0
        : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        out() << "usage: program_screenshot OUTPUT_FOLDER\n";
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(folder.path()))
        return 1;
    const QSize display = displaySize();
    if (display.isEmpty()) {
        out() << "needs an X server and xdotool\n";
        return 1;
    }
    return trayPanelAtTopRight(display).isEmpty() ? shootFallback(folder, display)
                                                  : shootWithTray(folder, display);
}

// Shows the status item as the program does (the tray icon where the desktop has a tray, else
// the fallback button) and saves a picture of the screen's top right corner, enlarged, for each
// icon image: run it under scripts/xvfb-run [--tray] and look at the pictures.
//   statusitem_screenshot OUTPUT-PREFIX
// writes OUTPUT-PREFIX-<image>.png and prints where the icon is.
#include "shell/QBStatusBarButton.h"
#include "shell/QBStatusItem.h"

#include "support/Wait.h"

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTextStream>

#include <memory>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    if (argc < 2) {
        out << "usage: statusitem_screenshot OUTPUT-PREFIX\n";
        return 2;
    }
    const QString prefix = QString::fromLocal8Bit(argv[1]);
    std::unique_ptr<QBStatusItem> item(QBStatusItem::createForDesktop());
    // A tray takes a moment to take the icon in; before, the icon claims the screen's corner.
    fixtures::waitUntil(
        [&item] {
            const QRect frame = item->iconGeometry();
            return !frame.isEmpty() && frame.topLeft() != QPoint(0, 0);
        },
        std::chrono::seconds(10));
    out << (item->button() ? "fallback button" : "tray icon") << " at " << item->iconGeometry().x()
        << "," << item->iconGeometry().y() << " " << item->iconGeometry().width() << "x"
        << item->iconGeometry().height() << " on screen '" << item->screenName() << "'\n";

    const QStringList images {QBStatusBarButton::qbpMenuBarIconImageNormalState(),
                              QBStatusBarButton::qbpMenuBarIconImageActiveState(),
                              QBStatusBarButton::qbpMenuBarIconDragHighlightedState()};
    QScreen *screen = QGuiApplication::primaryScreen();
    for (const QString &image : images) {
        item->setImage(image);
        if (QBStatusBarButton *button = item->button())
            button->setState(image == QBStatusBarButton::qbpMenuBarIconDragHighlightedState());
        // Two rounds of painting, ours and the tray's.
        int turns = 0;
        fixtures::waitUntil([&turns] { return ++turns > 40; });
        const QRect corner(screen->geometry().width() - 160, 0, 160, 48);
        const QPixmap shot =
            screen->grabWindow(0, corner.x(), corner.y(), corner.width(), corner.height());
        const QString path = prefix + QLatin1Char('-') + image + QStringLiteral(".png");
        shot.scaled(shot.size() * 4, Qt::KeepAspectRatio, Qt::FastTransformation).save(path);
        out << "wrote " << path << "\n";
    }
    return 0;
}

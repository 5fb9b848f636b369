// Takes a screenshot of the tab bar on a real X server while a tab is dragged along its strip:
// the dragged tab has moved two places to the right and its slot shows empty.
//   scripts/xvfb-run --tray build/bin/tabbar_screenshot OUTPUT-DIRECTORY
#include "TabBarTestSupport.h"

#include "support/DragEvents.h"
#include "support/Wait.h"

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScreen>

#include <cstdio>

using namespace tabtests;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-DIRECTORY\n", argv[0]);
        return 2;
    }
    const QDir output(QString::fromLocal8Bit(argv[1]));

    const QStringList names = {"Documents", "Pictures", "Music", "Downloads"};
    BarFixture f(names, 560);
    std::vector<std::unique_ptr<QLabel>> views;
    for (const QString &name : names) {
        views.push_back(std::make_unique<QLabel>(QStringLiteral("Contents of “%1”").arg(name)));
        views.back()->setAlignment(Qt::AlignCenter);
        f.tab(name)->setView(views.back().get());
    }
    f.bar->selectTabViewItem(f.tab(names.at(1)));
    f.bar->selectTabViewItem(f.tab(names.at(0)));
    f.ownHost.setWindowTitle(QStringLiteral("Tab being dragged"));
    f.ownHost.setGeometry(60, 60, 600, 240);
    f.bar->move(20, 20);
    fixtures::waitUntil([&] { return f.ownHost.isVisible(); });
    fixtures::waitUntil([] { return false; }, std::chrono::milliseconds(300));

    bool saved = false;
    LHDraggingSession::setRunnerForTesting([&](LHDraggingSession &, QDrag &drag) {
        fixtures::DragEvents events(f.strip(), drag.mimeData(), Qt::MoveAction);
        events.enter(f.tabCentre(0));
        // Over the right half of "Music": the tab takes its place.
        events.move(f.tabCentre(2) + QPoint(40, 0));
        fixtures::waitUntil([] { return false; }, std::chrono::milliseconds(400));
        const QRect area = f.ownHost.frameGeometry();
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(
            0, area.x(), area.y(), area.width(), area.height());
        saved = shot.save(output.filePath(QStringLiteral("tabbar-dragging.png")));
        events.drop(f.tabCentre(2) + QPoint(40, 0));
        return Qt::MoveAction;
    });
    f.strip()->beginDraggingTabBarViewButton(f.strip()->selectedTabButton());
    LHDraggingSession::setRunnerForTesting({});
    std::printf("order after the drop: %s\n", qPrintable(f.order()));
    return saved ? 0 : 1;
}

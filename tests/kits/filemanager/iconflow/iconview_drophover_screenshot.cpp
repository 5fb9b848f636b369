// Takes a screenshot of the icon view on a real X server, to look at: a file dragged by xdotool
// rests over a folder item, which shows that it takes the drop.
//   scripts/xvfb-run --tray build/bin/iconview_drophover_screenshot OUTPUT.png
#include "filemanager/iconflow/LHFileManagerImageBrowserViewController.h"
#include "imagebrowser/LHImageBrowserCollectionView.h"
#include "support/TestFolder.h"
#include "support/Wait.h"
#include "support/XdotoolDrag.h"

#include <QApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace {

QPoint globalCentre(LHImageBrowserCollectionView *grid, qint64 item)
{
    const std::optional<QRectF> frame =
        grid->layoutAttributesForItemAtIndexPath(platform::IndexPath(0, item));
    if (!frame)
        return {-1, -1};
    return grid->viewport()->mapToGlobal(
        (frame->center() - grid->visibleRect().topLeft()).toPoint());
}

qint64 indexOf(LHFileManagerImageBrowserViewController &controller, const QString &title)
{
    const LHDirectoryTree::Ptr tree = controller.fileTree();
    for (qint64 i = 0; i < tree->countOfItemsInRoot(); ++i)
        if (tree->objectAtIndex(i)->fileURL().fileName() == title ||
            tree->objectAtIndex(i)->fileURL().path().endsWith(title + QLatin1Char('/')))
            return i;
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    QStandardPaths::setTestModeEnabled(true);
    fixtures::TestFolder folder;
    for (const char *name : {"Notes.txt", "Report.pdf", "Photos", "Budget.ods", "Archive"}) {
        const QString file = QString::fromLatin1(name);
        const bool isFolder = file == QLatin1String("Photos") || file == QLatin1String("Archive");
        if (isFolder ? !QDir().mkpath(folder.path(file)) : !folder.file(file, "x"))
            return 1;
    }
    LHFileManagerImageBrowserViewController controller(folder.folderURL(), 0);
    controller.setIsActiveViewController(true);
    QWidget *view = controller.view();
    view->setGeometry(60, 60, 560, 340);
    view->setWindowTitle(QStringLiteral("Icon view"));
    view->show();
    LHImageBrowserCollectionView *grid = controller.imageBrowserView();
    if (!QTest::qWaitForWindowExposed(view) || !fixtures::waitUntilPlaced(view) ||
        !fixtures::waitUntil([&] {
            return controller.fileTree() && !controller.fileTree()->isProcessing() &&
                grid->numberOfItemsInSection(0) == 5;
        }))
        return 1;
    // The hover is what is looked at: no spring opens the folder meanwhile.
    grid->setSpringLoadingDelay(60000);
    const qint64 file = indexOf(controller, QStringLiteral("Notes.txt"));
    const qint64 target = indexOf(controller, QStringLiteral("Photos"));
    if (file < 0 || target < 0)
        return 1;
    grid->setSelectionIndexPaths({platform::IndexPath(0, file)});

    // The drag runs its own event loop: the shot is taken from a timer inside it, once the folder
    // item has shown the drop on it for a moment.
    bool saved = false;
    int hovering = 0;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const auto on = grid->dropIndexPath();
        if (saved || !grid->isDropDropOn() || !on || on->item != target) {
            hovering = 0;
            return;
        }
        if (++hovering < 8)
            return;
        const QPixmap shot = view->screen()->grabWindow(0, 0, 0, 700, 460);
        saved = shot.save(QString::fromLocal8Bit(argv[1]));
    });
    watch.start();

    QStringList path =
        fixtures::xdotoolDragPath(globalCentre(grid, file), globalCentre(grid, target));
    // A long rest over the folder before the release.
    path[path.size() - 3] = QStringLiteral("3");
    QProcess pointer;
    pointer.start(QStringLiteral("xdotool"), path);
    if (!pointer.waitForStarted())
        return 1;
    fixtures::waitUntil([&] { return pointer.state() == QProcess::NotRunning; },
                        std::chrono::seconds(30));
    return saved ? 0 : 1;
}

// Dropping 5,000 files of a 100,000-item folder onto a folder item of the same view, moved at once
// on the main thread: from the drop until the view's tree and grid show the folder without them
// and the grid has painted, against the same 5,000 renames by renameat2 (RENAME_NOREPLACE) in a
// plain loop, in the order the drop makes them, in the same run. Best of five rounds each; the
// files are put back by the system call between rounds, untimed, and each side starts once the view
// has heard of every earlier rename and nothing else of the program is still at work. Figures of
// other views go above the last line: the column view's is 5,000 files dropped from one folder's
// column on the other folder's row, moved at once. Scratch data goes to $QB_BENCH_DIR, else to a
// folder beside the build, and is deleted at the end.
//   scripts/bench dropmove
#include "BenchUtil.h"

#include "filemanager/iconflow/LHFileManagerImageBrowserViewController.h"
#include "filemanager/listcolumn/LHFileManagerColumnBrowserViewControllerDragAndDropHandler.h"
#include "filemanager/listcolumn/LHFileManagerColumnViewController.h"
#include "filemanager/listcolumn/LHFileSystemBrowser.h"
#include "filemanager/model/LHDirectoryTree.h"
#include "filemanager/model/LHDirectoryWatcher.h"
#include "filemanager/operations/LHFileManagementUndoManager.h"

#include "imagebrowser/LHDraggingInfo.h"
#include "imagebrowser/LHImageBrowserCollectionView.h"

#include "platform/files/FileNames.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDragMoveEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <ctime>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace {

// The folder holds FileCount files and the folder they are dropped on.
constexpr int FileCount = 99999;
constexpr int ItemCount = FileCount + 1;
constexpr int Dropped = 5000;
constexpr int Rounds = 5;
// The watcher hears of renames only after its latency, then works through them on a thread of
// its own; the file dates of a move are written on a queue after it. Each timed side waits this
// long first, so that neither meets the other's leftovers.
constexpr auto QuietPeriod =
    std::chrono::milliseconds(qint64(5 * LHDirectoryWatcher::StreamLatency * 1000));
const QString TargetName = QStringLiteral("Dropped Here");

QString fileName(int i)
{
    return QStringLiteral("IMG_%1.jpg").arg(i, 6, 10, QLatin1Char('0'));
}

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

bool makeFiles(const QString &folder)
{
    if (!QDir().mkpath(folder + QLatin1Char('/') + TargetName))
        return false;
    for (int i = 0; i < FileCount; ++i) {
        const QByteArray path = platform::encodeFileName(folder + QLatin1Char('/') + fileName(i));
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_EXCL, 0644);
        if (fd < 0)
            return false;
        ::close(fd);
    }
    return true;
}

// Moves `names` from one folder to another by the system call alone; milliseconds.
double renameLoop(const QStringList &names, const QString &from, const QString &to)
{
    QElapsedTimer timer;
    timer.start();
    const int fromFd = ::open(platform::encodeFileName(from).constData(), O_RDONLY | O_DIRECTORY);
    const int toFd = ::open(platform::encodeFileName(to).constData(), O_RDONLY | O_DIRECTORY);
    for (const QString &name : names) {
        const QByteArray native = platform::encodeFileName(name);
        if (::renameat2(fromFd, native.constData(), toFd, native.constData(), RENAME_NOREPLACE) !=
            0) {
            std::perror("renameat2");
            std::exit(1);
        }
    }
    ::close(fromFd);
    ::close(toFd);
    return timer.nsecsElapsed() / 1e6;
}

// The tree lists `count` items, has nothing left to load, scan or apply, and the grid shows them.
bool settled(LHFileManagerImageBrowserViewController *icon, qint64 count)
{
    const LHDirectoryTree::Ptr tree = icon->fileTree();
    return tree && !tree->isProcessing() && !tree->isDoingHardScan() && !tree->isBatchLoading() &&
        tree->allItemsInRootUnfiltered()->count() == count &&
        icon->imageBrowserView()->numberOfItemsInSection(0) == count;
}

// Serves events for the quiet period, then until `ready` holds.
bool quietUntil(const std::function<bool()> &ready)
{
    QElapsedTimer quiet;
    quiet.start();
    return fixtures::waitUntil([&] { return quiet.elapsed() >= QuietPeriod.count() && ready(); },
                               std::chrono::minutes(2));
}

// The CPU time this thread has used, in milliseconds.
double threadCpuMs()
{
    timespec now {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// One drop of `names` (selected and dragged from the grid) onto the folder item; milliseconds
// of wall time, and in `cpu` those the main thread ran.
double dropOnFolderItem(LHFileManagerImageBrowserViewController *icon, const QString &folder,
                        const QStringList &names, double *cpu)
{
    const LHDirectoryTree::Ptr tree = icon->fileTree();
    LHImageBrowserCollectionView *grid = icon->imageBrowserView();
    QList<QUrl> urls;
    platform::IndexPathSet selection;
    for (const QString &name : names) {
        const QUrl url = QUrl::fromLocalFile(folder + QLatin1Char('/') + name);
        urls.append(url);
        selection.insert(platform::IndexPath(
            0, tree->indexOfItemUnfiltered(LHFileURLImageBrowserItem::itemWithFileURL(url))));
    }
    const qsizetype target = tree->indexOfItemUnfiltered(LHFileURLImageBrowserItem::itemWithFileURL(
        QUrl::fromLocalFile(folder + QLatin1Char('/') + TargetName + QLatin1Char('/'))));
    if (target < 0 || target >= ItemCount)
        fail("the folder item is not in the view");
    grid->setSelectionIndexPaths(selection);

    // What the grid hands over at the drop of its own items.
    QMimeData data;
    data.setUrls(urls);
    LHDraggingInfo info;
    info.setDraggingPasteboard(&data);
    info.setDraggingSource(grid);
    info.setPossibleActions(Qt::CopyAction | Qt::MoveAction);

    const double cpuBefore = threadCpuMs();
    QElapsedTimer timer;
    timer.start();
    const bool accepted = icon->collectionViewAcceptDropIndexPathDropOperation(
        grid, info, platform::IndexPath(0, target), LHCollectionViewDropOn);
    grid->viewport()->repaint();
    const double elapsed = timer.nsecsElapsed() / 1e6;
    *cpu = threadCpuMs() - cpuBefore;
    if (!accepted || grid->numberOfItemsInSection(0) != ItemCount - Dropped ||
        tree->countOfItemsInRoot() != ItemCount - Dropped)
        fail("the drop did not move the files at once");
    return elapsed;
}

struct Figures
{
    double ours = 1e300;
    double oursCpu = 0; // of the best round
    double baseline = 1e300;
};

// The icon view: the files dropped on a folder item of the grid they come from.
Figures measureIconView(const QString &folder, const QStringList &names)
{
    const QString target = folder + QLatin1Char('/') + TargetName;
    LHFileManagementUndoManager undoManager;
    LHFileManagerImageBrowserViewController icon(QUrl::fromLocalFile(folder + QLatin1Char('/')), 0);
    icon.setIsActiveViewController(true);
    icon.setFilemanagerViewControllerContextToken(QStringLiteral("bench"));
    QWidget *view = icon.view();
    view->setProperty("undoManager", QVariant::fromValue<QObject *>(&undoManager));
    view->resize(1000, 700);
    view->show();
    if (!fixtures::waitUntil([&] { return settled(&icon, ItemCount); }, std::chrono::minutes(5)))
        fail("the folder did not load");

    Figures figures;
    for (int round = 0; round < Rounds; ++round) {
        if (!quietUntil([&] { return settled(&icon, ItemCount); }))
            fail("the view did not settle before the drop");
        double cpu = 0;
        const double wall = dropOnFolderItem(&icon, folder, names, &cpu);
        if (wall < figures.ours) {
            figures.ours = wall;
            figures.oursCpu = cpu;
        }
        // The files go back only once the program is done with the drop (what arrived announced,
        // the dates written). Done after they went back, that work looks the names up where
        // they were dropped and finds them gone; the kernel keeps those answers, and the plain
        // renames that follow would find their destinations looked up already, as ours never do.
        if (!quietUntil([&] { return settled(&icon, ItemCount - Dropped); }))
            fail("the view did not settle after the drop");
        renameLoop(names, target, folder);
        if (!fixtures::waitUntil([&] { return settled(&icon, ItemCount); }, std::chrono::minutes(2),
                                 fixtures::Turn::Spin))
            fail("the view did not see the files come back");
        // The same renames alone, in the same state of the file system.
        if (!quietUntil([&] { return settled(&icon, ItemCount); }))
            fail("the view did not settle before the plain renames");
        figures.baseline = std::min(figures.baseline, renameLoop(names, folder, target));
        renameLoop(names, target, folder);
    }
    return figures;
}

// The column view's handler, told the drag's source as a real drag would (Qt tells it only for
// a drag it runs itself).
class ColumnHandler : public LHFileManagerColumnBrowserViewControllerDragAndDropHandler
{
public:
    using LHFileManagerColumnBrowserViewControllerDragAndDropHandler::
        LHFileManagerColumnBrowserViewControllerDragAndDropHandler;
    QPointer<QObject> source;

protected:
    const QObject *dragSourceOfDraggingInfo(const QDropEvent *) const override { return source; }
    void playMoveFileSound() override { }
};

// The folder's first column lists the two folders, the second the files of the first one, all
// loaded and shown.
bool columnsSettled(const LHDirectoryTree::Ptr &tree, LHFileSystemBrowserView *browser,
                    qint64 files)
{
    return !tree->isProcessing() && !tree->isDoingHardScan() && browser->lastColumn() >= 1 &&
        browser->numberOfRowsInColumn(0) == 2 && browser->numberOfRowsInColumn(1) == files;
}

// The column view: the files of one folder's column dropped on the other folder's row in the
// column before it, moved at once. A fresh pane for each round: a column does not list again
// what the system call puts back.
Figures measureColumnView(const QString &folder, const QStringList &names)
{
    const QString from = folder + QStringLiteral("/A");
    const QString to = folder + QStringLiteral("/B");
    const qint64 all = names.size();
    Figures figures;
    for (int round = 0; round < Rounds; ++round) {
        LHFileManagementUndoManager undoManager;
        const LHDirectoryTree::Ptr tree =
            LHDirectoryTree::initWithRootURL(QUrl::fromLocalFile(folder + QLatin1Char('/')));
        tree->restoreState();
        auto columns = std::make_unique<LHFileManagerColumnBrowserViewController>(tree);
        columns->setFilemanagerViewControllerContextToken(QStringLiteral("bench"));
        columns->setIsActiveViewController(true);
        // The view makes its own handler as it loads: ours replaces it afterwards.
        QWidget *view = columns->view();
        auto made = std::make_unique<ColumnHandler>(columns.get());
        ColumnHandler *handler = made.get();
        columns->setDragAndDropHandler(std::move(made));
        view->setProperty("undoManager", QVariant::fromValue<QObject *>(&undoManager));
        view->resize(1000, 700);
        view->show();
        LHFileSystemBrowserView *browser = columns->browser();
        tree->startScanning();
        if (!fixtures::waitUntil([&] { return browser->numberOfRowsInColumn(0) == 2; },
                                 std::chrono::minutes(2)))
            fail("the column folder did not load");
        const auto rowOf = [&](const QString &name, qint64 column) -> qint64 {
            for (qint64 row = 0; row < browser->numberOfRowsInColumn(column); ++row)
                if (browser->itemAtRow(row, column)->fileTitle() == name)
                    return row;
            return -1;
        };
        browser->selectRow(rowOf(QStringLiteral("A"), 0), 0);
        if (!fixtures::waitUntil([&] { return columnsSettled(tree, browser, all); },
                                 std::chrono::minutes(2)))
            fail("the column of the files did not load");

        platform::IndexSet rows;
        rows.addIndexesInRange({0, all});
        handler->source = browser->columnListView(1);
        QMimeData data;
        if (!handler->canDragRowsWithIndexes(browser, rows, 1).value_or(false) ||
            !handler->writeRowsWithIndexes(browser, rows, 1, &data).value_or(false))
            fail("the column's rows cannot be dragged");
        // The drop moves the items in the drag's order, the column's: with no arrangement chosen,
        // the order the folder lists them in, not that of their names. The plain renames take
        // the same order, as it decides how often one rename finds the disk blocks the one
        // before it used: the files were made in the order of their names, so by name their
        // inodes follow one another, and in the listing's order they are scattered.
        QStringList dropOrder;
        for (const QUrl &url : data.urls())
            dropOrder << url.fileName();
        if (dropOrder.size() != all)
            fail("the drag does not hold every row");
        const qint64 target = rowOf(QStringLiteral("B"), 0);
        if (!quietUntil([&] { return columnsSettled(tree, browser, all); }))
            fail("the columns did not settle before the drop");
        QDragMoveEvent event(browser->frameOfRow(target, 0).center(),
                             Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        const double cpuBefore = threadCpuMs();
        QElapsedTimer timer;
        timer.start();
        const bool accepted =
            handler->acceptDrop(&event, target, 0, LHFileSystemBrowserView::DropOn);
        view->repaint();
        const double wall = timer.nsecsElapsed() / 1e6;
        const double cpu = threadCpuMs() - cpuBefore;
        if (!accepted || browser->numberOfRowsInColumn(1) != 0)
            fail("the column drop did not move the files at once");
        if (wall < figures.ours) {
            figures.ours = wall;
            figures.oursCpu = cpu;
        }
        // Work the pane left for later runs before it goes, and the files go back only once the
        // program is done with the drop, as in the icon view.
        if (!quietUntil([&] { return columnsSettled(tree, browser, 0); }))
            fail("the columns did not settle after the drop");
        columns.reset();
        tree->invalidateFolderWatch();
        // Untimed: the files go back; then the same renames alone, in the same state.
        renameLoop(names, to, from);
        quietUntil([] { return true; });
        figures.baseline = std::min(figures.baseline, renameLoop(dropOrder, from, to));
        renameLoop(names, to, from);
    }
    return figures;
}

bool makeColumnFiles(const QString &folder, const QStringList &names)
{
    if (!QDir().mkpath(folder + QStringLiteral("/A")) ||
        !QDir().mkpath(folder + QStringLiteral("/B")))
        return false;
    for (const QString &name : names) {
        const QByteArray path = platform::encodeFileName(folder + QStringLiteral("/A/") + name);
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_EXCL, 0644);
        if (fd < 0)
            return false;
        ::close(fd);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const QString scratch = bench::freshScratchFolder(QStringLiteral("bench-dropmove-scratch"));
    const QString folder = scratch + QStringLiteral("/Big");
    std::printf("preparing %s\n", qPrintable(scratch));
    std::fflush(stdout);
    if (!makeFiles(folder)) {
        QDir(scratch).removeRecursively();
        fail("cannot make the scratch files");
    }
    ::sync();
    // Spread over the whole folder, as a selection made by hand would be.
    QStringList names;
    for (int i = 0; i < Dropped; ++i)
        names << fileName(i * (FileCount / Dropped));

    const Figures icon = measureIconView(folder, names);
    const QString columnFolder = scratch + QStringLiteral("/Columns");
    if (!makeColumnFiles(columnFolder, names)) {
        QDir(scratch).removeRecursively();
        fail("cannot make the column scratch files");
    }
    ::sync();
    const Figures column = measureColumnView(columnFolder, names);
    // Work the views left for the main queue runs before the application goes.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QDir(scratch).removeRecursively();
    std::printf("column view: the main thread ran %.1f ms of the %.1f ms\n", column.oursCpu,
                column.ours);
    std::printf("dropmove columns: ours=%.3fms baseline=%.3fms ratio=%.3f\n", column.ours,
                column.baseline, column.ours / column.baseline);
    std::printf("icon view: the main thread ran %.1f ms of the %.1f ms\n", icon.oursCpu, icon.ours);
    bench::report("dropmove", icon.ours, icon.baseline, "ms");
    return 0;
}

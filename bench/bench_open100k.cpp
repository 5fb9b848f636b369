// Opening a folder of 100,000 empty files in the program's own content, the tabbed file-manager
// pane as the popover holds it, in the list view: from a double click on the folder's row in its
// parent folder's list to the list sorted by name with every row in, the tree idle and its first
// rows painted, warm disk cache but fresh file facts. The baseline is one thread reading the folder
// with readdir and lstat'ing every entry, measured in the same run, round for round.
//
// Each round builds the content anew on the parent folder, so no tree of an earlier round is
// reused. The resident memory the opened folder added (read from /proc/self/statm before the
// double click and once the list is idle, freed heap handed back to the system first) is printed
// per item, the view's own structures included.
#include "BenchTabs.h"
#include "BenchTrees.h"

#include "tabs/LHTabBarView.h"
#include "tabs/QBFileManagerViewController.h"

#include "documents/settings/QBSettingsTabsViewController.h"
#include "filemanager/browser/LHFileManagerViewController.h"
#include "filemanager/listcolumn/LHFileManagerListOutlineView.h"
#include "filemanager/listcolumn/LHFileManagerListViewController.h"
#include "filemanager/model/LHDirectoryTree.h"
#include "filemanager/model/LHUserDefaults.h"

#include "platform/files/FileFacts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int Count = 100000;
constexpr int Rounds = 5;
constexpr auto Patience = std::chrono::seconds(120);
const QString BigFolderName = QStringLiteral("big");

QUrl folderURL(const QString &path)
{
    return QUrl::fromLocalFile(path + QLatin1Char('/'));
}

// Whether `url` names the folder at `path`, with or without its trailing slash.
bool samePath(const QUrl &url, const QString &path)
{
    return url.isLocalFile() && QDir::cleanPath(url.toLocalFile()) == QDir::cleanPath(path);
}

LHFileManagerListViewController *listOf(LHFileManagerViewController *pane)
{
    return pane ? qobject_cast<LHFileManagerListViewController *>(pane->listViewController())
                : nullptr;
}

// Whether `item` is the folder's first file by name.
bool isFirstFile(const LHFileURLImageBrowserItemPtr &item)
{
    return item && item->fileURL().fileName() == QStringLiteral("file 000000.txt");
}

struct Run
{
    double total = -1;
    double rowsIn = -1;
    qint64 addedBytes = 0;
    qint64 addedHeapBytes = 0;
};

// The heap in use, every arena and mapped block counted.
qint64 heapInUseBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

// The content made as the popover makes it, on `parent` in the list view, with the big folder's
// row shown; null when it does not come.
std::unique_ptr<QBFileManagerViewController> showContent(const QString &parent)
{
    auto content = std::make_unique<QBFileManagerViewController>();
    QWidget *view = content->view();
    view->resize(900, 600);
    view->show();
    const bool ready = fixtures::waitUntil(
        [&] {
            LHFileManagerViewController *pane = content->selectedFileManagerViewController();
            if (content->tabRestoration()->isRestoringTabInformation() || !pane)
                return false;
            pane->setViewType(1);
            LHFileManagerListViewController *list = listOf(pane);
            if (!list || !list->fileTree() || list->fileTree()->isProcessing() ||
                !list->outlineView() || list->outlineView()->numberOfRows() < 1)
                return false;
            return samePath(pane->currentDirectoryURL(), parent);
        },
        Patience);
    return ready ? std::move(content) : nullptr;
}

// With `arrangeByName`, the folder is then arranged by name as the user does from the list's
// arrange menu; the folder keeps that for the later rounds.
Run openBigFolder(const QString &parent, bool arrangeByName = false)
{
    Run run;
    std::unique_ptr<QBFileManagerViewController> content = showContent(parent);
    if (!content) {
        std::fprintf(stderr, "bench_open100k: the content never showed the parent folder\n");
        return run;
    }
    LHFileManagerViewController *pane = content->selectedFileManagerViewController();
    LHFileManagerListViewController *list = listOf(pane);
    LHFileManagerListOutlineView *outline = list->outlineView();
    qint64 row = -1;
    for (qint64 r = 0; r < outline->numberOfRows(); ++r) {
        const LHFileURLImageBrowserItemPtr item = outline->itemAtRow(r);
        if (item && samePath(item->fileURL(), parent + QLatin1Char('/') + BigFolderName))
            row = r;
    }
    if (row < 0) {
        std::fprintf(stderr, "bench_open100k: no row of the folder in its parent's list\n");
        return run;
    }
    const QPoint at = outline->visualRect(outline->indexForRow(row)).center();
    const QString big = parent + QLatin1Char('/') + BigFolderName;

    platform::FileFacts::shared().invalidateAll();
    malloc_trim(0);
    const qint64 before = bench::residentBytes();
    const qint64 heapBefore = heapInUseBytes();
    QElapsedTimer clock;
    clock.start();
    // As the window system delivers a double click: a click, then the second press.
    QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(outline->viewport(), Qt::LeftButton, {}, at);
    const bool idle = fixtures::waitUntil(
        [&] {
            LHFileManagerListViewController *shown = listOf(pane);
            if (!samePath(pane->currentDirectoryURL(), big) || !shown || !shown->outlineView())
                return false;
            const LHDirectoryTree::Ptr tree = shown->fileTree();
            if (!tree || !samePath(tree->rootURL(), big) ||
                shown->outlineView()->model()->rowCount() != Count)
                return false;
            if (run.rowsIn < 0)
                run.rowsIn = clock.nsecsElapsed() / 1e6;
            return !tree->isDoingHardScan() && tree->isSortClean() && !tree->isProcessing();
        },
        Patience, fixtures::Turn::Spin);
    if (!idle) {
        const LHFileManagerListViewController *shown = listOf(pane);
        const LHDirectoryTree::Ptr tree = shown ? shown->fileTree() : nullptr;
        std::fprintf(stderr,
                     "bench_open100k: the list did not settle: folder %s, %d rows, tree on %s "
                     "(hard scan %d, sorted %d, processing %d)\n",
                     qPrintable(pane->currentDirectoryURL().toString()),
                     shown && shown->outlineView() ? shown->outlineView()->model()->rowCount() : -1,
                     tree ? qPrintable(tree->rootURL().toString()) : "none",
                     tree ? int(tree->isDoingHardScan()) : -1, tree ? int(tree->isSortClean()) : -1,
                     tree ? int(tree->isProcessing()) : -1);
        return run;
    }
    // The first rows painted, in the order the tree now holds.
    LHFileManagerListOutlineView *shownOutline = listOf(pane)->outlineView();
    shownOutline->viewport()->repaint();
    run.total = clock.nsecsElapsed() / 1e6;
    malloc_trim(0);
    run.addedBytes = bench::residentBytes() - before;
    run.addedHeapBytes = heapInUseBytes() - heapBefore;
    if (arrangeByName) {
        listOf(pane)->arrangeFilesByName(nullptr);
        const LHDirectoryTree::Ptr tree = listOf(pane)->fileTree();
        fixtures::waitUntil([&] { return tree->isSortClean() && !tree->isProcessing(); }, Patience);
    } else if (!isFirstFile(shownOutline->itemAtRow(0))) {
        std::fprintf(stderr, "bench_open100k: the list is not sorted by name\n");
        run.total = -1;
    }
    return run;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Before anything reads the settings.
    const QString scratch = bench::freshScratchFolder(QStringLiteral("bench-open100k"));
    bench::useScratchHome(scratch);
    const QString parent = scratch + QStringLiteral("/parent");
    const QString big = parent + QLatin1Char('/') + BigFolderName;
    if (!QDir().mkpath(big) || !QDir().mkpath(parent + QStringLiteral("/small")) ||
        !bench::writeEmptyFiles(big, Count)) {
        std::fprintf(stderr, "bench_open100k: cannot make the folder\n");
        return 1;
    }
    LHUserDefaults::standardUserDefaults()->setBoolForKey(
        false, QString::fromLatin1(LHRestoreTabsOnAppLaunchUserDefaultKey));
    QBFileManagerViewControllerTabsRestoration::setDefaultRootDirectoryURLForNewTabsError(
        folderURL(parent), nullptr);

    // Warm-up: the disk cache, the code's first-use costs, and the folder arranged by name.
    bench::readdirAndLstat(big);
    if (openBigFolder(parent, true).total < 0) {
        std::fprintf(stderr, "bench_open100k: the list did not show all %d files\n", Count);
        return 1;
    }

    Run best;
    double baseline = 1e300;
    std::vector<double> perItem;
    for (int round = 0; round < Rounds; ++round) {
        baseline = std::min(baseline, bench::bestOf(1, [&] { bench::readdirAndLstat(big); }));
        const Run run = openBigFolder(parent);
        if (run.total < 0) {
            std::fprintf(stderr, "bench_open100k: the list did not show all %d files\n", Count);
            return 1;
        }
        std::printf("round %d: %.1f ms (all rows in after %.1f ms), %+.0f bytes resident per item "
                    "(%+.0f bytes of heap in use)\n",
                    round + 1, run.total, run.rowsIn, double(run.addedBytes) / Count,
                    double(run.addedHeapBytes) / Count);
        perItem.push_back(double(run.addedBytes) / Count);
        if (best.total < 0 || run.total < best.total)
            best = run;
    }
    std::sort(perItem.begin(), perItem.end());
    std::printf("open100k resident memory added: %.0f bytes per item (median; limit 600)\n",
                perItem[perItem.size() / 2]);
    std::printf("open100k all rows in: %.1f ms\n", best.rowsIn);
    bench::report("open100k", best.total, baseline, "ms");
    QDir(scratch).removeRecursively();
    return 0;
}

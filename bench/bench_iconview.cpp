// Entering a flat folder of 100,000 files in a pane's icon view on an X server: the time from
// performClickIntoDirectory() to the sorted, idle tree with the grid painted, against one thread
// that reads the folder with readdir() and lstat()s every entry. Printed above: the first painted
// page, the 95th percentile of the time to bring a page of the grid on screen and paint it while
// scrolling page by page, the longest main-thread stall while leaving the folder, and select-all
// with its status text.
//   scripts/bench iconview
#include "BenchScroll.h"
#include "BenchUtil.h"

#include "filemanager/browser/LHFileManagerViewController.h"
#include "filemanager/iconflow/LHFileManagerImageBrowserViewController.h"
#include "filemanager/model/LHDirectoryTree.h"

#include "imagebrowser/LHImageBrowserCollectionView.h"

#include "platform/files/FileNames.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int FileCount = 100000;
constexpr int WarmUpPages = 20;
constexpr int MeasuredPages = 200;
constexpr QSize ViewSize(1000, 700);

bool makeFiles(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    for (int i = 0; i < FileCount; ++i) {
        const QByteArray path = platform::encodeFileName(
            folder + QStringLiteral("/IMG_%1.jpg").arg(i, 6, 10, QLatin1Char('0')));
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_EXCL, 0644);
        if (fd < 0)
            return false;
        ::close(fd);
    }
    return true;
}

// The baseline: what any listing of the folder must do, on one thread.
double readFolderOnOneThread(const QString &folder)
{
    QElapsedTimer timer;
    timer.start();
    std::thread worker([path = platform::encodeFileName(folder)] {
        DIR *dir = ::opendir(path.constData());
        if (!dir)
            return;
        const int fd = ::dirfd(dir);
        struct stat info;
        while (const dirent *entry = ::readdir(dir))
            ::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW);
        ::closedir(dir);
    });
    worker.join();
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    QTemporaryDir dir;
    const QString big = dir.path() + QStringLiteral("/Big");
    if (!makeFiles(big)) {
        std::fprintf(stderr, "could not make the files\n");
        return 1;
    }

    LHFileManagerViewController pane(QUrl::fromLocalFile(dir.path() + QLatin1Char('/')));
    QWidget *view = pane.view();
    view->resize(ViewSize);
    view->show();
    LHFileManagerImageBrowserViewController *icon = pane.iconViewController();
    LHImageBrowserCollectionView *grid = icon->imageBrowserView();
    fixtures::waitUntil([&] { return view->windowHandle() && view->windowHandle()->isExposed(); });
    if (!fixtures::waitUntil([&] {
            return grid->numberOfItemsInSection(0) == 1 && !icon->fileTree()->isProcessing();
        })) {
        std::fprintf(stderr, "the start folder did not load\n");
        return 1;
    }
    // The folder's files are in the page cache for both sides.
    readFolderOnOneThread(big);

    QElapsedTimer timer;
    timer.start();
    icon->performClickIntoDirectory(icon->fileTree()->objectAtIndex(0));
    double firstPage = -1;
    const bool loaded = fixtures::waitUntil(
        [&] {
            const LHDirectoryTree::Ptr tree = icon->fileTree();
            if (firstPage < 0 && grid->numberOfItemsInSection(0) > 0 && grid->isVisible()) {
                grid->viewport()->repaint();
                firstPage = timer.nsecsElapsed() / 1e6;
            }
            return tree && grid->numberOfItemsInSection(0) == FileCount &&
                tree->countOfItemsInRoot() == FileCount && !tree->isProcessing() &&
                tree->isSortClean() && grid->isVisible();
        },
        std::chrono::minutes(5), fixtures::Turn::Spin);
    if (!loaded) {
        std::fprintf(stderr, "the folder did not load\n");
        return 1;
    }
    grid->viewport()->repaint();
    const double ours = timer.nsecsElapsed() / 1e6;
    const double baseline = readFolderOnOneThread(big);

    for (int page = 0; page < WarmUpPages; ++page)
        bench::timePage(grid, page);
    std::vector<double> frames;
    for (int page = WarmUpPages; page < WarmUpPages + MeasuredPages; ++page)
        frames.push_back(bench::timePage(grid, page));

    QElapsedTimer selectTimer;
    selectTimer.start();
    grid->selectAll();
    const QString status = pane.selectionStatusDisplayString();
    const double selectAll = selectTimer.nsecsElapsed() / 1e6;

    bench::StallMeter stalls;
    stalls.start();
    icon->goBackward();
    fixtures::waitUntil(
        [&] { return grid->numberOfItemsInSection(0) == 1 && !icon->fileTree()->isProcessing(); },
        std::chrono::minutes(1));
    const double leaveStall = stalls.stop();

    std::printf("first painted page: %.1f ms (under 300 ms)\n", firstPage);
    std::printf("95th-percentile frame while scrolling page by page: %.2f ms (under 16 ms)\n",
                bench::percentile95(frames));
    std::printf("longest main-thread stall when leaving the folder: %.1f ms (under 50 ms)\n",
                leaveStall);
    std::printf("select-all with its status text \"%s\": %.1f ms (under 50 ms)\n",
                qPrintable(status), selectAll);
    bench::report("iconview", ours, baseline, "ms");
    return 0;
}

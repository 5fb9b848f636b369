// Opening a flat folder of 100,000 empty files with a directory tree in the name order (policy
// 1), warm cache: the time from the start of the scan to the sorted final list, against one
// thread that reads the folder with readdir and lstat's every entry. Also reported: when the
// first batch was on show, and the longest the main thread went without turning its event loop
// (measured by a zero-interval timer, which fires once per turn).
#include "BenchUtil.h"

#include "filemanager/model/LHDirectoryTree.h"

#include "platform/runtime/NotificationCenter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int Count = 100000;
constexpr int Rounds = 5;

bool makeFolder(const QString &folder)
{
    for (int i = 0; i < Count; ++i) {
        const QByteArray path = QFile::encodeName(
            folder + QStringLiteral("/file %1.txt").arg(i, 6, 10, QLatin1Char('0')));
        const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0 || close(fd) != 0)
            return false;
    }
    return true;
}

// What any listing has to do at least: the names, and the facts of each entry.
qsizetype readdirAndLstat(const QString &folder)
{
    const QByteArray base = QFile::encodeName(folder) + '/';
    DIR *dir = opendir(base.constData());
    if (!dir)
        return 0;
    qsizetype count = 0;
    QByteArray path;
    struct stat st;
    while (const dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.' &&
            (entry->d_name[1] == 0 || (entry->d_name[1] == '.' && entry->d_name[2] == 0)))
            continue;
        path = base;
        path.append(entry->d_name);
        if (lstat(path.constData(), &st) == 0)
            ++count;
    }
    closedir(dir);
    return count;
}

struct Run
{
    double total = 0;
    double firstBatch = -1;
    double longestStall = 0;
    qsizetype count = 0;
};

Run openFolder(const QString &folder)
{
    Run run;
    const auto tree = LHDirectoryTree::initWithRootURL(QUrl::fromLocalFile(folder + u'/'));
    bool done = false;
    QElapsedTimer clock;
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(LHDirectoryTreeDidFinishUpdatingNotification), tree.get(),
        [&](const platform::Notification &) {
            const double now = clock.nsecsElapsed() / 1e6;
            if (run.firstBatch < 0)
                run.firstBatch = now;
            if (!tree->isDoingHardScan() && tree->isSortClean()) {
                run.total = now;
                run.count = tree->allItemsInRootUnfiltered()->count();
                done = true;
            }
        });

    QTimer ticker;
    ticker.setInterval(0);
    qint64 lastTick = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        run.longestStall = std::max(run.longestStall, (now - lastTick) / 1e6);
        lastTick = now;
    });

    clock.start();
    ticker.start();
    // Sets the name order and starts the scan, as a folder without saved state opens.
    tree->setArrangeFilesPolicy(1);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    ticker.stop();
    // The last turn, which ended the scan, counts too.
    run.longestStall = std::max(run.longestStall, (clock.nsecsElapsed() - lastTick) / 1e6);

    platform::NotificationCenter::defaultCenter().removeObserver(token);
    tree->invalidateFolderWatch();
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // On the local disk, next to the build, not in a memory file system.
    QTemporaryDir dir(QCoreApplication::applicationDirPath() +
                      QStringLiteral("/bench-scan-XXXXXX"));
    if (!dir.isValid() || !makeFolder(dir.path())) {
        std::fprintf(stderr, "cannot make the folder\n");
        return 1;
    }
    // Warm the cache.
    readdirAndLstat(dir.path());
    openFolder(dir.path());

    qsizetype baselineCount = 0;
    const double baseline =
        bench::bestOf(Rounds, [&] { baselineCount = readdirAndLstat(dir.path()); });

    Run best;
    best.total = 1e300;
    double bestFirstBatch = 1e300;
    double worstStall = 0;
    for (int i = 0; i < Rounds; ++i) {
        const Run run = openFolder(dir.path());
        if (run.count != Count || baselineCount != Count) {
            std::fprintf(stderr, "listed %lld and %lld of %d\n", (long long)run.count,
                         (long long)baselineCount, Count);
            return 1;
        }
        if (run.total < best.total)
            best = run;
        bestFirstBatch = std::min(bestFirstBatch, run.firstBatch);
        worstStall = std::max(worstStall, run.longestStall);
    }
    std::printf("first batch on show: best %.1fms (target 300ms)\n", bestFirstBatch);
    std::printf("longest main-thread stall: %.1fms in the best run, %.1fms in any run "
                "(target 50ms)\n",
                best.longestStall, worstStall);
    bench::report("scan", best.total, baseline, "ms");
    return 0;
}

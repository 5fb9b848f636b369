// Opening a flat folder of 100,000 empty files with a directory tree in each order (name, date
// modified, date created, kind and size), warm disk cache but fresh file facts: the time from
// the start of the scan to the sorted final list, against one thread that reads the folder with
// readdir and lstat's every entry, measured next to it. The last line is the order furthest
// behind its baseline. Also reported per order: when the first batch was on show, and the
// longest the main thread went without turning its event loop (measured by a zero-interval
// timer, which fires once per turn).
#include "BenchTrees.h"
#include "BenchUtil.h"

#include "filemanager/model/LHDirectoryTree.h"

#include "platform/files/FileFacts.h"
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

struct Order
{
    const char *name;
    qint64 policy;
};
constexpr Order Orders[] = {
    {"name", 1}, {"date modified", 2}, {"date created", 3}, {"kind", 5}, {"size", 6},
};

struct Run
{
    double total = 0;
    double firstBatch = -1;
    double longestStall = 0;
    qsizetype count = 0;
};

Run openFolder(const QString &folder, qint64 policy)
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
    // Sets the order and starts the scan, as a folder with a saved order opens.
    tree->setArrangeFilesPolicy(policy);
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
    if (!dir.isValid() || !bench::writeEmptyFiles(dir.path(), Count)) {
        std::fprintf(stderr, "cannot make the folder\n");
        return 1;
    }
    // Warm the disk cache.
    bench::readdirAndLstat(dir.path());
    openFolder(dir.path(), 1);

    double worstOurs = 0;
    double worstBaseline = 1;
    for (const Order &order : Orders) {
        qsizetype baselineCount = 0;
        const double baseline =
            bench::bestOf(Rounds, [&] { baselineCount = bench::readdirAndLstat(dir.path()); });
        Run best;
        best.total = 1e300;
        double bestFirstBatch = 1e300;
        double worstStall = 0;
        for (int i = 0; i < Rounds; ++i) {
            // Every file's facts are read again, as on the first opening of the folder.
            platform::FileFacts::shared().invalidateAll();
            const Run run = openFolder(dir.path(), order.policy);
            if (run.count != Count || baselineCount != Count) {
                std::fprintf(stderr, "%s: listed %lld and %lld of %d\n", order.name,
                             (long long)run.count, (long long)baselineCount, Count);
                return 1;
            }
            if (run.total < best.total)
                best = run;
            bestFirstBatch = std::min(bestFirstBatch, run.firstBatch);
            worstStall = std::max(worstStall, run.longestStall);
        }
        std::printf("%s: first batch on show: best %.1fms (target 300ms); longest main-thread "
                    "stall: %.1fms in the best run, %.1fms in any run (target 50ms)\n",
                    order.name, bestFirstBatch, best.longestStall, worstStall);
        std::printf("%s: ours=%.3fms baseline=%.3fms ratio=%.3f\n", order.name, best.total,
                    baseline, best.total / baseline);
        if (best.total / baseline > worstOurs / worstBaseline) {
            worstOurs = best.total;
            worstBaseline = baseline;
        }
    }
    bench::report("scan", worstOurs, worstBaseline, "ms");
    return 0;
}

// Opening a flat folder of 100,000 empty files with a directory tree in each order (name, date
// modified, date created, kind and size), warm disk cache but fresh file facts: the time from
// the start of the scan to the sorted final list, against one thread that reads the folder with
// readdir and lstat's every entry, measured next to it. The last line is the order furthest
// behind its baseline. Also reported per order: when the first batch was on show, the longest
// the main thread went without turning its event loop (measured by a zero-interval timer, which
// fires once per turn), and the resident memory the opened folder adds per item.
//
// The memory is measured in a fresh process for each opening (this program started again with
// --memory): a warm-up opening of a small folder in the same order pays the first-use costs,
// then /proc/self/statm is read before the big folder's tree is made and once its list is
// sorted, with the tree still held and the freed heap handed back to the system (malloc_trim)
// before each reading; the median of the openings is printed. Measured in one process for all
// rounds and orders, the figures wander by over 100 bytes per item: malloc_trim cannot hand back
// the free top of a thread's arena, so what earlier openings let go stays resident and the next
// opening's growth hides in it. The timed rounds run as before, without trimming.
#include "BenchTrees.h"
#include "BenchUtil.h"

#include "filemanager/model/LHDirectoryTree.h"

#include "platform/files/FileFacts.h"
#include "platform/runtime/NotificationCenter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Count = 100000;
constexpr int WarmUpCount = 1000;
constexpr int Rounds = 5;
constexpr int MemoryRounds = 3;
const char MemoryOption[] = "--memory";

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
    qint64 addedBytes = 0; // measured only when asked for
};

// The resident set once the freed heap of every arena went back to the system, as far as it can.
qint64 trimmedResidentBytes()
{
    malloc_trim(0);
    return bench::residentBytes();
}

Run openFolder(const QString &folder, qint64 policy, bool measureMemory = false)
{
    Run run;
    const qint64 before = measureMemory ? trimmedResidentBytes() : 0;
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
    if (measureMemory)
        run.addedBytes = trimmedResidentBytes() - before;

    platform::NotificationCenter::defaultCenter().removeObserver(token);
    tree->invalidateFolderWatch();
    return run;
}

// The process started with --memory: prints the bytes that opening `folder` in `policy` added,
// after opening `warmUp` the same way.
int printMemoryOfOneOpening(qint64 policy, const QString &folder, const QString &warmUp)
{
    openFolder(warmUp, policy);
    platform::FileFacts::shared().invalidateAll();
    const Run run = openFolder(folder, policy, true);
    if (run.count != Count)
        return 1;
    std::printf("%lld\n", (long long)run.addedBytes);
    return 0;
}

// The median resident memory per item that an opening in `policy` adds, each in a fresh
// process; negative when one failed.
double memoryPerItem(qint64 policy, const QString &folder, const QString &warmUp)
{
    std::vector<double> perItem;
    for (int i = 0; i < MemoryRounds; ++i) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(MemoryOption), QString::number(policy), folder, warmUp});
        const bool finished = child.waitForFinished(-1) &&
            child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
        bool read = false;
        const qint64 bytes = child.readAllStandardOutput().trimmed().toLongLong(&read);
        if (!finished || !read)
            return -1;
        perItem.push_back(double(bytes) / Count);
    }
    std::sort(perItem.begin(), perItem.end());
    return perItem[perItem.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], MemoryOption) == 0)
        return printMemoryOfOneOpening(QByteArray(argv[2]).toLongLong(),
                                       QString::fromLocal8Bit(argv[3]),
                                       QString::fromLocal8Bit(argv[4]));
    // On the local disk, next to the build, not in a memory file system.
    const QString scratch =
        QCoreApplication::applicationDirPath() + QStringLiteral("/bench-scan-XXXXXX");
    QTemporaryDir dir(scratch);
    QTemporaryDir warmUp(scratch);
    if (!dir.isValid() || !bench::writeEmptyFiles(dir.path(), Count) || !warmUp.isValid() ||
        !bench::writeEmptyFiles(warmUp.path(), WarmUpCount)) {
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
        const double memory = memoryPerItem(order.policy, dir.path(), warmUp.path());
        if (memory < 0) {
            std::fprintf(stderr, "%s: the memory could not be measured\n", order.name);
            return 1;
        }
        std::printf("%s: first batch on show: best %.1fms (target 300ms); longest main-thread "
                    "stall: %.1fms in the best run, %.1fms in any run (target 50ms)\n",
                    order.name, bestFirstBatch, best.longestStall, worstStall);
        std::printf("%s memory: %.0f bytes per item\n", order.name, memory);
        std::printf("%s: ours=%.3fms baseline=%.3fms ratio=%.3f\n", order.name, best.total,
                    baseline, best.total / baseline);
        std::fflush(stdout);
        if (best.total / baseline > worstOurs / worstBaseline) {
            worstOurs = best.total;
            worstBaseline = baseline;
        }
    }
    bench::report("scan", worstOurs, worstBaseline, "ms");
    return 0;
}

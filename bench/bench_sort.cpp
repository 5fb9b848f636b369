// Re-sorting the root list of a directory tree of 100,000 files in the background, by name,
// by date modified, by kind and by size (policies 1, 2, 5 and 6): the time from the request to
// the sorted list back on the main thread, against std::stable_sort of the same items on keys
// taken beforehand. The files have varied sizes and dates; the list starts shuffled each round.
#include "BenchUtil.h"

#include "filemanager/model/LHDirectoryTree.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Count = 100000;
constexpr int Rounds = 3;

bool makeFolder(const QString &folder)
{
    const char *extensions[] = {"txt", "jpg", "pdf", "png", "md", "cpp", "h", "zip"};
    for (qint64 i = 0; i < Count; ++i) {
        const QByteArray path =
            QFile::encodeName(folder +
                              QStringLiteral("/Item %1.%2")
                                  .arg(qint64((i * 7919) % Count), 6, 10, QLatin1Char('0'))
                                  .arg(QLatin1String(extensions[i % 8])));
        const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) {
            std::perror(path.constData());
            return false;
        }
        // Sizes and dates that do not follow the names.
        const bool sized = ftruncate(fd, (i * 104729) % 1000003) == 0;
        const timespec times[2] = {{1600000000 + (i * 31337) % 9999991, 0},
                                   {1600000000 + (i * 65537) % 9999991, 0}};
        const bool dated = futimens(fd, times) == 0;
        if (close(fd) != 0 || !sized || !dated) {
            std::perror(path.constData());
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(QCoreApplication::applicationDirPath() +
                      QStringLiteral("/bench-sort-XXXXXX"));
    if (!dir.isValid() || !makeFolder(dir.path())) {
        std::fprintf(stderr, "cannot make the folder\n");
        return 1;
    }
    const auto tree = LHDirectoryTree::initWithRootURL(QUrl::fromLocalFile(dir.path() + u'/'));
    tree->startScanning();
    if (!fixtures::waitUntil([&] { return !tree->isDoingHardScan() && !tree->isProcessing(); },
                             std::chrono::seconds(300), fixtures::Turn::Spin) ||
        tree->allItemsInRootUnfiltered()->count() != Count) {
        std::fprintf(stderr, "the folder did not load\n");
        return 1;
    }
    LHFileURLImageBrowserItemArray shuffled = tree->allItemsInRootUnfiltered()->toList();
    std::shuffle(shuffled.begin(), shuffled.end(), *QRandomGenerator::global());

    double worstRatio = 0;
    double worstOurs = 0;
    double worstBaseline = 0;
    for (const qint64 policy : {1, 2, 5, 6}) {
        // The policy change itself rescans and sorts once; that run warms the file facts.
        tree->setArrangeFilesPolicy(policy);
        if (!fixtures::waitUntil([&] { return !tree->isDoingHardScan() && tree->isSortClean(); },
                                 std::chrono::seconds(300), fixtures::Turn::Spin))
            return 1;
        const auto comparator = tree->comparatorForCurentArrangeFilesPolicy();

        double ours = 1e300;
        for (int round = 0; round < Rounds; ++round) {
            tree->setItemsInCurrentDirectory(std::make_shared<LHFileItemOrderedSet>(shuffled));
            bool done = false;
            std::shared_ptr<LHFileItemOrderedSet> sorted;
            QElapsedTimer timer;
            timer.start();
            tree->doSortInBackgroundWithCompletion(
                [&](const std::shared_ptr<LHFileItemOrderedSet> &result) {
                    sorted = result;
                    done = true;
                });
            while (!done)
                QCoreApplication::processEvents(QEventLoop::AllEvents);
            ours = std::min(ours, timer.nsecsElapsed() / 1e6);
            if (sorted->count() != Count) {
                std::fprintf(stderr, "sorted %lld of %d\n", (long long)sorted->count(), Count);
                return 1;
            }
        }

        // The baseline: the keys taken beforehand, the sort alone timed.
        std::vector<LHArrangeFilesComparator::SortKey> keys;
        keys.reserve(Count);
        for (const LHFileURLImageBrowserItemPtr &item : std::as_const(shuffled))
            keys.push_back(comparator->sortKeyForItem(*item));
        const double sortOnly = bench::bestOf(Rounds, [&] {
            std::vector<LHArrangeFilesComparator::SortKey> copy = keys;
            std::stable_sort(copy.begin(), copy.end(),
                             [&](const LHArrangeFilesComparator::SortKey &a,
                                 const LHArrangeFilesComparator::SortKey &b) {
                                 return comparator->compareKeys(a, b) < 0;
                             });
        });
        std::printf("policy %lld: ours=%.1fms std::stable_sort on keys=%.1fms ratio=%.2f\n",
                    (long long)policy, ours, sortOnly, ours / sortOnly);
        if (ours / sortOnly > worstRatio) {
            worstRatio = ours / sortOnly;
            worstOurs = ours;
            worstBaseline = sortOnly;
        }
    }
    tree->invalidateFolderWatch();
    // The line is the policy that came off worst.
    bench::report("sort", worstOurs, worstBaseline, "ms");
    return 0;
}

// File items of a folder of 100,000 files: the heap each item costs (items made as a folder
// listing makes them, held in the children collection), and 1,000 created changes applied to a
// name-sorted collection of 100,000 on the main thread, against inserting the same items one by
// one into a plain sorted vector with the same comparator.
#include "BenchUtil.h"

#include "filemanager/model/LHFileURLImageBrowserItem.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <malloc.h>
#include <vector>

namespace {

constexpr int Count = 100000;
constexpr int Arrivals = 1000;
constexpr int Rounds = 5;

size_t heapInUse()
{
    return mallinfo2().uordblks;
}

QString pathOf(int i)
{
    return QStringLiteral("/home/user/Pictures/Holiday 2024/IMG_%1.JPG")
        .arg(i, 6, 10, QLatin1Char('0'));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    // (1) Memory. The name is the item's path string; everything else counts against the item.
    QList<QUrl> listed;
    listed.reserve(Count);
    for (int i = 0; i < Count; ++i)
        listed.append(QUrl::fromLocalFile(pathOf(i * 2)));
    std::vector<QString> names;
    names.reserve(Count);
    const size_t beforeNames = heapInUse();
    for (const QUrl &url : std::as_const(listed))
        names.push_back(url.toLocalFile());
    const double nameBytes = double(heapInUse() - beforeNames) / Count;
    names.clear();
    names.shrink_to_fit();

    const size_t beforeItems = heapInUse();
    auto children = std::make_shared<LHFileItemOrderedSet>();
    {
        LHFileURLImageBrowserItemArray batch;
        batch.reserve(Count);
        for (const QUrl &url : std::as_const(listed))
            batch.append(LHFileURLImageBrowserItem::itemWithListedFileURL(url));
        children->appendItems(batch);
    }
    const double itemBytes = double(heapInUse() - beforeItems) / Count;
    std::printf("memory per file item: %.0f bytes on top of the name (%.0f with its name of %.0f "
                "bytes), %d items in a children collection\n",
                itemBytes - nameBytes, itemBytes, nameBytes, Count);

    // (2) 1,000 arrivals in a name-sorted collection.
    const auto folder = LHFileURLImageBrowserItem::itemWithFileURL(
        QUrl::fromLocalFile(QStringLiteral("/home/user/Pictures/Holiday 2024/")));
    folder->setArrangeFilesPolicy(1);
    const auto comparator = folder->comparatorForCurentArrangeFilesPolicy();
    {
        LHFileURLImageBrowserItemArray all = children->toList();
        comparator->sortItems(all);
        children = std::make_shared<LHFileItemOrderedSet>(all);
    }
    // Records are built off the main thread as they arrive; only their processing is timed.
    QRandomGenerator random(42);
    LHDirectoryWatcherChangeArray changes;
    for (int i = 0; i < Arrivals; ++i)
        changes.append(LHDirectoryWatcherChange::changeWithFSEventFlags(
            LHFSEventFlagItemCreated | LHFSEventFlagItemIsFile,
            QUrl::fromLocalFile(pathOf(random.bounded(Count) * 2 + 1)), true));

    double ours = 1e300;
    qsizetype added = 0;
    for (int round = 0; round < Rounds; ++round) {
        folder->setChildrenCache(std::make_shared<LHFileItemOrderedSet>(*children));
        folder->setIsSortClean(true);
        QElapsedTimer timer;
        timer.start();
        folder->processChanges(changes,
                               [&](const LHFileURLImageBrowserItemArray &, const auto &a,
                                   const auto &, const auto &, bool) { added = a.size(); });
        ours = std::min(ours, timer.nsecsElapsed() / 1e6);
    }
    const auto result = folder->children();
    for (qsizetype i = 1; i < result->count(); ++i) {
        if (comparator->compare(*result->rawAt(i - 1), *result->rawAt(i)) >= 0) {
            std::printf("items: the collection is out of order at %lld\n", (long long)i);
            return 1;
        }
    }

    // The same items, inserted one by one into a plain sorted vector.
    LHFileURLImageBrowserItemArray arrivals;
    for (const auto &change : std::as_const(changes))
        arrivals.append(LHFileURLImageBrowserItem::itemWithFileURL(change->URL()));
    double baseline = 1e300;
    for (int round = 0; round < Rounds; ++round) {
        std::vector<LHFileURLImageBrowserItem *> vector(children->rawItems());
        QElapsedTimer timer;
        timer.start();
        for (const auto &item : std::as_const(arrivals)) {
            const auto key = comparator->sortKeyForItem(*item);
            const auto at = std::lower_bound(
                vector.begin(), vector.end(), key,
                [&](LHFileURLImageBrowserItem *probe, const auto &k) {
                    return comparator->compareKeys(comparator->sortKeyForItem(*probe), k) < 0;
                });
            if (at == vector.end() || !(*at)->isEqual(*item))
                vector.insert(at, item.get());
        }
        baseline = std::min(baseline, timer.nsecsElapsed() / 1e6);
    }
    std::printf("(%lld of %d arrivals were new; %lld items)\n", (long long)added, Arrivals,
                (long long)result->count());
    bench::report("items", ours, baseline, "ms");
    return 0;
}

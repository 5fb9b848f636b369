// Following a folder that other programs change.
//  (1) Latency: from an outside create to the directory watcher's root-level callback on the
//      main thread, median over 200 creates, against the stream's own latency of 0.2 s as
//      baseline (at most 1.5 times it).
//  (2) Storm: 20,000 creates and then 20,000 removes from outside; the folder model must end
//      exact and the main thread must never stall longer than 50 ms (the longest is reported).
// The folder model is what a directory tree shows of its root: a folder item whose children the
// watcher's callback keeps up to date (change processing, or a full resync on a root change).
#include "support/FolderFixtures.h"

#include "BenchUtil.h"

#include "filemanager/model/LHDirectoryWatcher.h"
#include "filemanager/model/LHFileItemOrderedSet.h"
#include "filemanager/model/LHFileURLImageBrowserItem.h"

#include "platform/runtime/MainQueue.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using fixtures::folderURL;
using fixtures::makeFile;

constexpr double StreamLatency = LHDirectoryWatcher::StreamLatency;
constexpr int LatencyCreates = 200;
constexpr int StormFiles = 20000;
constexpr double LatencyRatioLimit = 1.5;
constexpr double StallLimitMs = 50;

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QSet<QString> listFolder(const QString &path)
{
    const QStringList names =
        QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return QSet<QString>(names.cbegin(), names.cend());
}

// A folder item and the watcher that keeps its children in step, as a directory tree keeps its
// root list: root-level changes are applied where they come, a root change lists the folder again.
class FolderModel
{
public:
    // `onChanges` runs on the main thread after each callback's changes are applied.
    FolderModel(const QString &root,
                std::function<void(const LHDirectoryWatcherChangeArray &)> onChanges = {})
        : m_root(LHFileURLImageBrowserItem::itemWithFileURL(folderURL(root)))
        , m_onChanges(std::move(onChanges))
    {
        m_root->setIncludeHiddenFilesPolicy(2);
        m_root->children();
        m_watcher = LHDirectoryWatcher::initWithDirectoryURL(
            folderURL(root), true, 2, [this](const LHDirectoryWatcherChangeArray &changes) {
                apply(changes);
                return true;
            });
    }
    ~FolderModel()
    {
        m_watcher->stopWatching();
        m_root->cancelAllOperations();
    }

    // Starts following once the first listing is in.
    bool start()
    {
        QElapsedTimer waited;
        waited.start();
        while (m_root->isProcessingChildren() || !m_root->isChildrenCacheInstantiated()) {
            if (waited.elapsed() > 10000)
                return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        }
        m_watcher->start();
        while (!m_watcher->isStreamRunning()) {
            if (waited.elapsed() > 10000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        return true;
    }

    bool isBusy() const { return m_root->isProcessingChildren(); }
    int rootChanges() const { return m_rootChanges; }
    int callbacks() const { return m_callbacks; }

    bool contains(const QString &name) const
    {
        const auto children = m_root->childrenCache();
        return children &&
            children->itemForURL(
                QUrl::fromLocalFile(m_root->factsPath() + QLatin1Char('/') + name));
    }

    QSet<QString> names() const
    {
        QSet<QString> names;
        if (const auto children = m_root->childrenCache()) {
            for (const LHFileURLImageBrowserItemPtr &child : children->toList())
                names.insert(QFileInfo(child->factsPath()).fileName());
        }
        return names;
    }

private:
    void apply(const LHDirectoryWatcherChangeArray &changes)
    {
        ++m_callbacks;
        if (doesArrayOfChangesContainChangeOfType(changes, LHDirectoryWatcherChangeTypeRootChanged,
                                                  m_root->fileURL())) {
            ++m_rootChanges;
            m_root->_doHardChildrenResyncWithDirectory();
        } else {
            m_root->processChanges(changes, {});
        }
        if (m_onChanges)
            m_onChanges(changes);
    }

    LHFileURLImageBrowserItemPtr m_root;
    LHDirectoryWatcher::Ptr m_watcher;
    std::function<void(const LHDirectoryWatcherChangeArray &)> m_onChanges;
    int m_callbacks = 0;
    int m_rootChanges = 0;
};

// Median time in milliseconds from an outside create to the watcher's callback on the main thread
// having applied it; negative when a create was never seen.
double measureLatency(const QString &root)
{
    std::mutex mutex;
    std::condition_variable seen;
    QHash<QString, qint64> seenAt;
    FolderModel model(root, [&](const LHDirectoryWatcherChangeArray &changes) {
        const qint64 now = nowNs();
        std::lock_guard lock(mutex);
        for (const LHDirectoryWatcherChangePtr &change : changes) {
            const QString name = QFileInfo(change->URL().toLocalFile()).fileName();
            if (!seenAt.contains(name))
                seenAt.insert(name, now);
        }
        seen.notify_all();
    });
    if (!model.start())
        return -1;

    std::vector<double> latencies;
    bool missed = false;
    QEventLoop loop;
    std::thread creator([&] {
        for (int i = 0; i < LatencyCreates && !missed; ++i) {
            const QString name = QStringLiteral("file-%1").arg(i, 3, 10, QLatin1Char('0'));
            const qint64 created = nowNs();
            if (!makeFile(root + QLatin1Char('/') + name)) {
                missed = true;
                break;
            }
            std::unique_lock lock(mutex);
            if (!seen.wait_for(lock, std::chrono::seconds(10),
                               [&] { return seenAt.contains(name); })) {
                missed = true;
                break;
            }
            latencies.push_back((seenAt.value(name) - created) / 1e6);
        }
        platform::mainQueue().async([&loop] { loop.quit(); });
    });
    loop.exec();
    creator.join();
    if (missed || latencies.empty())
        return -1;
    std::sort(latencies.begin(), latencies.end());
    std::printf("latency: median %.1f ms, min %.1f ms, max %.1f ms over %zu creates\n",
                latencies[latencies.size() / 2], latencies.front(), latencies.back(),
                latencies.size());
    const QSet<QString> listed = listFolder(root);
    if (model.names() != listed)
        std::printf("latency: the model does not match the folder\n");
    return latencies[latencies.size() / 2];
}

struct StormResult
{
    bool exact = false;
    double longestStallMs = 0;
    int deliveries = 0;
    int rescans = 0;
};

StormResult runStorm(const QString &root)
{
    StormResult result;
    const QString doneName = QStringLiteral("storm-done");
    FolderModel model(root);
    if (!model.start())
        return result;

    // A main-thread timer that should fire every millisecond: the longest gap between two of
    // its ticks is the longest time the main thread could not answer.
    QEventLoop loop;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        result.longestStallMs = std::max(result.longestStallMs, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
        // Events arrive in order: once the last one is in and no listing runs, the storm's are
        // in too.
        if (model.contains(doneName) && !model.isBusy())
            loop.quit();
    });
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);

    std::thread storm([&] {
        bool made = true;
        for (int i = 0; i < StormFiles; ++i)
            made = makeFile(root + QStringLiteral("/storm-%1").arg(i)) && made;
        for (int i = 0; i < StormFiles; ++i)
            unlink(QFile::encodeName(root + QStringLiteral("/storm-%1").arg(i)).constData());
        made = makeFile(root + QLatin1Char('/') + doneName) && made;
        if (!made)
            std::fprintf(stderr, "storm: a file could not be made\n");
    });
    sinceTick.start();
    ticker.start();
    giveUp.start(120000);
    loop.exec();
    ticker.stop();
    storm.join();

    result.deliveries = model.callbacks();
    result.rescans = model.rootChanges();
    result.exact = model.names() == listFolder(root);
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    QTemporaryDir latencyRoot;
    const double median = measureLatency(latencyRoot.path());
    if (median < 0) {
        std::printf("latency: a create was never reported\n");
        return 1;
    }
    const double baseline = StreamLatency * 1000;
    std::printf("latency: ratio %.2f (limit %.1f)%s\n", median / baseline, LatencyRatioLimit,
                median / baseline > LatencyRatioLimit ? " OVER THE LIMIT" : "");

    QTemporaryDir stormRoot;
    const StormResult storm = runStorm(stormRoot.path());
    std::printf("storm: %d creates then %d removes, %d callbacks (%d rescans): model %s, "
                "longest main-thread stall %.1f ms (limit %.0f ms)%s\n",
                StormFiles, StormFiles, storm.deliveries, storm.rescans,
                storm.exact ? "exact" : "WRONG", storm.longestStallMs, StallLimitMs,
                storm.longestStallMs > StallLimitMs ? " OVER THE LIMIT" : "");

    bench::report("watcher", median, baseline, "ms");
    return storm.exact ? 0 : 1;
}

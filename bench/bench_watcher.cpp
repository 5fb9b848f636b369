// Following a folder that other programs change.
//  (1) Latency: from an outside create to the main thread learning of it, median over 200
//      creates, against the stream's own latency of 0.2 s as baseline (at most 1.5 times it).
//  (2) Storm: 20,000 creates and then 20,000 removes from outside; the folder model must end
//      exact and the main thread must never stall longer than 50 ms (the longest is reported).
// What feeds the model is one class, StreamFeed: the event stream on a watcher thread, its
// batches turned into changes there and handed to the main thread. The directory watcher and
// the directory tree take its place once they exist; the measurements stay as they are.
#include "BenchUtil.h"

#include "platform/FileSystemEventStream.h"
#include "platform/MainQueue.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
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

using platform::FileSystemEvent;
using platform::FileSystemEventStream;

namespace {

constexpr double StreamLatency = 0.2;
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

struct Change
{
    QString name;
    bool exists = false;
};

// What reaches the main thread for one batch.
struct Delivery
{
    QList<Change> changes;
    // The folder had to be listed again (events were dropped or the root changed).
    bool rescanned = false;
    QSet<QString> listing;
};

QSet<QString> listFolder(const QString &path)
{
    const QStringList names =
        QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return QSet<QString>(names.cbegin(), names.cend());
}

// The names directly inside the followed folder, kept on the main thread.
class FolderModel
{
public:
    void apply(const Delivery &delivery)
    {
        if (delivery.rescanned)
            m_names = delivery.listing;
        for (const Change &change : delivery.changes) {
            if (change.exists)
                m_names.insert(change.name);
            else
                m_names.remove(change.name);
        }
    }
    const QSet<QString> &names() const { return m_names; }

private:
    QSet<QString> m_names;
};

// The stream on a watcher thread with its own event loop, as the directory watcher runs it:
// each batch becomes changes of root-level items on that thread (with the existence test the
// change records make) and one delivery on the main thread.
class StreamFeed : public QThread
{
public:
    StreamFeed(const QString &root, std::function<void(const Delivery &)> onMain)
        : m_root(QDir::cleanPath(root))
        , m_onMain(std::move(onMain))
    { }
    ~StreamFeed() override
    {
        quit();
        wait();
    }

    bool startWatching()
    {
        start();
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [this] { return m_answered; });
        return m_started;
    }

protected:
    void run() override
    {
        FileSystemEventStream stream(
            m_root, StreamLatency,
            FileSystemEventStream::UseCFTypes | FileSystemEventStream::WatchRoot |
                FileSystemEventStream::IgnoreSelf | FileSystemEventStream::FileEvents,
            [this](const QList<FileSystemEvent> &events) { handle(events); });
        {
            std::lock_guard lock(m_mutex);
            m_started = stream.start();
            m_answered = true;
        }
        m_ready.notify_all();
        exec();
    }

private:
    void handle(const QList<FileSystemEvent> &events)
    {
        Delivery delivery;
        const QString prefix = m_root + QLatin1Char('/');
        for (const FileSystemEvent &event : events) {
            if (event.flags &
                (FileSystemEventStream::RootChanged | FileSystemEventStream::MustScanSubDirs)) {
                delivery.rescanned = true;
                delivery.changes.clear();
                delivery.listing = listFolder(m_root);
                continue;
            }
            if (!event.path.startsWith(prefix) ||
                event.path.indexOf(QLatin1Char('/'), prefix.size()) >= 0)
                continue; // not a root-level item
            struct stat st;
            const bool exists = lstat(QFile::encodeName(event.path).constData(), &st) == 0;
            delivery.changes.append({event.path.mid(prefix.size()), exists});
        }
        platform::mainQueue().async(
            [onMain = m_onMain, delivery = std::move(delivery)] { onMain(delivery); });
    }

    const QString m_root;
    const std::function<void(const Delivery &)> m_onMain;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    bool m_answered = false;
    bool m_started = false;
};

bool makeFile(const QString &path)
{
    const int fd = open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    return fd >= 0 && close(fd) == 0;
}

// Median time in milliseconds from an outside create to the main thread's model holding it;
// negative when a create was never seen.
double measureLatency(const QString &root)
{
    FolderModel model;
    std::mutex mutex;
    std::condition_variable seen;
    QHash<QString, qint64> seenAt;
    StreamFeed feed(root, [&](const Delivery &delivery) {
        model.apply(delivery);
        const qint64 now = nowNs();
        std::lock_guard lock(mutex);
        for (const QString &name : model.names()) {
            if (!seenAt.contains(name))
                seenAt.insert(name, now);
        }
        seen.notify_all();
    });
    if (!feed.startWatching())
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
    FolderModel model;
    const QString doneName = QStringLiteral("storm-done");
    QEventLoop loop;
    StreamFeed feed(root, [&](const Delivery &delivery) {
        model.apply(delivery);
        ++result.deliveries;
        result.rescans += delivery.rescanned ? 1 : 0;
        if (model.names().contains(doneName))
            loop.quit();
    });
    if (!feed.startWatching())
        return result;

    // A main-thread timer that should fire every millisecond: the longest gap between two of
    // its ticks is the longest time the main thread could not answer.
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        result.longestStallMs = std::max(result.longestStallMs, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
    });
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);

    std::thread storm([&] {
        for (int i = 0; i < StormFiles; ++i)
            makeFile(root + QStringLiteral("/storm-%1").arg(i));
        for (int i = 0; i < StormFiles; ++i)
            unlink(QFile::encodeName(root + QStringLiteral("/storm-%1").arg(i)).constData());
        // Events arrive in order: once this one is in, the storm's are too.
        makeFile(root + QLatin1Char('/') + doneName);
    });
    sinceTick.start();
    ticker.start();
    giveUp.start(120000);
    loop.exec();
    ticker.stop();
    storm.join();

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
    std::printf("storm: %d creates then %d removes, %d deliveries (%d rescans): model %s, "
                "longest main-thread stall %.1f ms (limit %.0f ms)%s\n",
                StormFiles, StormFiles, storm.deliveries, storm.rescans,
                storm.exact ? "exact" : "WRONG", storm.longestStallMs, StallLimitMs,
                storm.longestStallMs > StallLimitMs ? " OVER THE LIMIT" : "");

    bench::report("watcher", median, baseline, "ms");
    return storm.exact ? 0 : 1;
}

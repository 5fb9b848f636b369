// The thumbnail cache when the application ends with loads not yet reported: each case runs in a
// program of its own (this one, started again), because what is checked is that the application
// can go; a program that hangs there is stopped and the case fails.
#include "imagebrowser/LHImageBrowserViewThumbnailCache.h"

#include "platform/runtime/MainQueue.h"
#include "platform/runtime/OperationQueue.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace {

constexpr const char *CaseOption = "--case";
// A case ends in well under a second; a program still running after this has hung.
constexpr int CaseTimeoutMs = 30000;
// Each case runs a few times: the loaders' threads reach the main queue in any order.
constexpr int RunsPerCase = 3;

QList<QUrl> files(int count)
{
    QList<QUrl> urls;
    for (int i = 1; i <= count; ++i)
        urls.append(QUrl::fromLocalFile(QStringLiteral("/nowhere/f%1.png").arg(i)));
    return urls;
}

QImage sized(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::gray);
    return image;
}

int failed(const char *why)
{
    std::fprintf(stderr, "%s\n", why);
    return 1;
}

} // namespace

class TestThumbnailCacheAtExit : public QObject
{
    Q_OBJECT

public:
    static int runCase(int argc, char **argv);

private Q_SLOTS:
    void applicationEndsWithLoadsUnreported_data();
    void applicationEndsWithLoadsUnreported();

private:
    static int reportsQueued(int argc, char **argv);
    static int loadsWaitingForTheMainThread(int argc, char **argv);
};

int TestThumbnailCacheAtExit::runCase(int argc, char **argv)
{
    QStandardPaths::setTestModeEnabled(true);
    const QByteArray name = argv[2];
    if (name == "reports-queued")
        return reportsQueued(argc, argv);
    if (name == "loads-waiting-for-main")
        return loadsWaitingForTheMainThread(argc, argv);
    return failed("unknown case");
}

// The owner lets go while finished loads wait in the main queue to report, and a later request
// has queued the cache's own scheduling behind them: the reports hold the cache's last
// references when the event loop is over.
int TestThumbnailCacheAtExit::reportsQueued(int argc, char **argv)
{
    std::weak_ptr<LHImageBrowserViewThumbnailCache> weak;
    {
        QApplication app(argc, argv);
        auto cache = LHImageBrowserViewThumbnailCache::create();
        cache->_thumbnailProvider = [](const QUrl &, const QSize &size, bool) {
            return sized(size);
        };
        cache->setAppoxThumbnailSize(64);
        for (const QUrl &url : files(8))
            cache->loadThumbnailForURL(url);
        // One turn starts the first six loads.
        QCoreApplication::sendPostedEvents();
        if (cache->runningDocumentIDCount() != 6)
            return failed("the loads did not start");
        // The loads need nothing of the main thread: once they are over, each one's report is
        // queued.
        cache->_thumbnailLoaderQueue->waitUntilAllOperationsAreFinished();
        cache->loadThumbnailForURL(QUrl::fromLocalFile(QStringLiteral("/nowhere/late.png")));
        weak = cache;
        cache.reset();
        if (weak.expired())
            return failed("the queued reports do not keep the cache");
    }
    // Ended with the application, not left behind by it.
    if (!weak.expired())
        return failed("the cache outlived the application");
    return 0;
}

// Every running load waits for the main thread when the application goes: they go on without it
// and end.
int TestThumbnailCacheAtExit::loadsWaitingForTheMainThread(int argc, char **argv)
{
    struct Loads
    {
        std::mutex mutex;
        std::condition_variable changed;
        int asking = 0;
        int answered = 0;
    };
    auto loads = std::make_shared<Loads>();
    std::weak_ptr<LHImageBrowserViewThumbnailCache> weak;
    {
        QApplication app(argc, argv);
        auto cache = LHImageBrowserViewThumbnailCache::create();
        cache->_thumbnailProvider = [loads](const QUrl &, const QSize &size, bool) {
            {
                std::lock_guard lock(loads->mutex);
                ++loads->asking;
                loads->changed.notify_all();
            }
            const bool answered = platform::syncOnMain([] {});
            std::lock_guard lock(loads->mutex);
            loads->answered += answered ? 1 : 0;
            return sized(size);
        };
        cache->setAppoxThumbnailSize(64);
        for (const QUrl &url : files(6))
            cache->loadThumbnailForURL(url);
        QCoreApplication::sendPostedEvents();
        // Every load asks; none is answered, for the main thread does not turn again.
        std::unique_lock lock(loads->mutex);
        if (!loads->changed.wait_for(lock, std::chrono::milliseconds(CaseTimeoutMs),
                                     [&] { return loads->asking == 6; }))
            return failed("the loads did not start");
        weak = cache;
    }
    const auto cache = weak.lock();
    if (!cache)
        return failed("the running loads do not keep the cache");
    cache->_thumbnailLoaderQueue->waitUntilAllOperationsAreFinished();
    std::lock_guard lock(loads->mutex);
    if (loads->answered != 0)
        return failed("a load was answered after the application had gone");
    return 0;
}

void TestThumbnailCacheAtExit::applicationEndsWithLoadsUnreported_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("reports queued behind the event loop") << "reports-queued";
    QTest::newRow("loads waiting for the main thread") << "loads-waiting-for-main";
}

void TestThumbnailCacheAtExit::applicationEndsWithLoadsUnreported()
{
    QFETCH(QString, name);
    for (int run = 0; run < RunsPerCase; ++run) {
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        program.start(QCoreApplication::applicationFilePath(),
                      {QString::fromLatin1(CaseOption), name});
        QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
        if (!program.waitForFinished(CaseTimeoutMs)) {
            program.kill();
            program.waitForFinished();
            QFAIL("the program hung when its application went");
        }
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }
}

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], CaseOption) == 0)
        return TestThumbnailCacheAtExit::runCase(argc, argv);
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    TestThumbnailCacheAtExit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_thumbnailcacheatexit.moc"

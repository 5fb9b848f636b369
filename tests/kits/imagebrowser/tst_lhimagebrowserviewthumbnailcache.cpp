/*
 * Drives the thumbnail cache from the main thread and watches what it answers, queues, loads and
 * reports to its delegate. Most tests call useGate, which replaces the cache's two image providers
 * with a Gate that blocks each loader thread until the test releases its URL; a Recorder collects
 * the deliveries and failures. Results arrive through the event loop, so the tests wait with QTRY
 * macros before checking them. Each test gets a new cache in init, and cleanup lets blocked loads
 * finish before dropping it. The ICNS and real file tests use the cache's own loader instead.
 */
#include "support/TestFolder.h"
#include "support/ThumbnailFixtures.h"

#include "imagebrowser/LHCacheKeyForFileURL.h"
#include "imagebrowser/LHImageBrowserKitFoundation.h"
#include "imagebrowser/LHImageBrowserViewThumbnailCache.h"

#include "platform/runtime/OperationQueue.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <mutex>

namespace {

// Stands in for the thumbnail service: records each load as it starts and holds it until the
// test lets it finish, so that the order and number of running loads can be watched.
class Gate
{
public:
    // Runs on a loader thread and blocks it until the URL has a permit or the gate is open. A null
    // image is how it tells the cache that the load failed.
    QImage run(const QUrl &url, const QSize &size)
    {
        std::unique_lock lock(m_mutex);
        m_started.append(url);
        m_sizes.append(size);
        // Waiting gives up the mutex, so other loads can record their start and the test can
        // release them meanwhile.
        m_changed.wait(lock, [&] { return m_openAll || m_permits.value(url) > 0; });
        if (!m_openAll)
            --m_permits[url];
        if (m_failing.contains(url))
            return {};
        // One image per size, telling its size by its colour.
        QImage image(std::max(1, size.width()), std::max(1, size.height()), QImage::Format_RGB32);
        // The hue must stay below 360, so the width wraps: 64 gives hue 64 and 1024 gives 304. A
        // size of 0 still makes an image of one pixel, since a null one would count as a failure.
        image.fill(QColor::fromHsv(int(size.width() % 360), 255, 255));
        return image;
    }
    // Grants one load of the URL. Permits are counted, so a release may come before the load has
    // started. A URL marked as failing stays so for its later loads too.
    void release(const QUrl &url, bool succeed = true)
    {
        std::lock_guard lock(m_mutex);
        ++m_permits[url];
        if (!succeed)
            m_failing.insert(url);
        // The blocked loads share one condition but wait for different URLs, so waking a single
        // thread could wake the wrong one and leave the released load asleep.
        m_changed.notify_all();
    }
    // From here on loads pass without using up permits, both those waiting now and those that
    // start later.
    void openAll()
    {
        std::lock_guard lock(m_mutex);
        m_openAll = true;
        m_changed.notify_all();
    }
    // Copies of their own: a shared copy would be detached by the next load outside the lock.
    QList<QUrl> started() const
    {
        std::lock_guard lock(m_mutex);
        return QList<QUrl>(m_started.cbegin(), m_started.cend());
    }
    QList<QSize> sizes() const
    {
        std::lock_guard lock(m_mutex);
        return QList<QSize>(m_sizes.cbegin(), m_sizes.cend());
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QList<QUrl> m_started;
    QList<QSize> m_sizes;
    QHash<QUrl, int> m_permits;
    QSet<QUrl> m_failing;
    bool m_openAll = false;
};

// Keeps each delivery as a list of its own, so that tests can count deliveries as well as URLs. An
// empty delivery is recorded too.
class Recorder : public LHImageBrowserViewThumbnailCacheDelegate
{
public:
    void thumbnailCacheDidLoadThumbnailsForURLs(LHImageBrowserViewThumbnailCache *,
                                                QList<QUrl> &urls) override
    {
        deliveries.append(urls);
    }
    void thumbnailCacheDidFailToLoadThumbnailForURL(LHImageBrowserViewThumbnailCache *,
                                                    const QUrl &url) override
    {
        failures.append(url);
    }
    // Joins the deliveries in order and keeps duplicates, so comparing its size with the number of
    // requests shows a URL delivered twice.
    QList<QUrl> delivered() const
    {
        QList<QUrl> all;
        for (const QList<QUrl> &d : deliveries)
            all += d;
        return all;
    }
    QList<QList<QUrl>> deliveries;
    QList<QUrl> failures;
};

// These files need not exist: the gate never opens them, and the tests choose names whose type
// follows from the extension.
QUrl file(const QString &name)
{
    return QUrl::fromLocalFile(QStringLiteral("/nowhere/") + name);
}

QList<QUrl> files(int count, const QString &extension = QStringLiteral("png"))
{
    QList<QUrl> urls;
    for (int i = 1; i <= count; ++i)
        urls.append(file(QStringLiteral("f%1.%2").arg(i).arg(extension)));
    return urls;
}

// For comparing loads that run side by side and so start or end in no fixed order.
QSet<QUrl> asSet(const QList<QUrl> &urls)
{
    return QSet<QUrl>(urls.begin(), urls.end());
}

QImage sized(int edge)
{
    QImage image(edge, edge, QImage::Format_RGB32);
    image.fill(Qt::gray);
    return image;
}

} // namespace

class TestLHImageBrowserViewThumbnailCache : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void eightRequestsStartSixInRequestOrder();
    void aQueuedURLIsQueuedOnce();
    void deliveryWaitsUntilTwoArePending();
    void deliveriesAreCoalescedPerTurn();
    void failureIsReportedAndDelivers();
    void approximateSizeSnaps_data();
    void approximateSizeSnaps();
    void answersCleanStaleFallbackPlaceholder();
    void fallbackOrder_data();
    void fallbackOrder();
    void filesOfOneTypeShareOneEntry();
    void movedEntries();
    void evictionMakesKeysStale();
    void icnsEntryAnswersEverySize();
    void goneDelegateIsNotTold();
    void loadKeepsTheCacheUntilItReports();
    void realFilesThroughTheLoader_data();
    void realFilesThroughTheLoader();

private:
    void useGate();
    void request(const QList<QUrl> &urls);
    QString write(const QString &name, const QByteArray &data);

    fixtures::TestFolder m_home;
    // Shared, because a load under way holds the cache too and can outlive this pointer.
    std::shared_ptr<LHImageBrowserViewThumbnailCache> m_cache;
    // Null in tests that go through the cache's own loader.
    std::shared_ptr<Gate> m_gate;
    Recorder m_recorder;
};

void TestLHImageBrowserViewThumbnailCache::initTestCase()
{
    QVERIFY(m_home.isValid());
    // The shared thumbnail cache goes below a home of our own ($HOME/.qttest/cache in test mode).
    QVERIFY(fixtures::useAsHome(m_home.path()));
}

// The recorder is emptied in place, as the new cache is given its address again.
void TestLHImageBrowserViewThumbnailCache::init()
{
    m_recorder = Recorder();
    m_cache = LHImageBrowserViewThumbnailCache::create();
    m_cache->setDelegate(&m_recorder);
    m_gate.reset();
}

// The order matters: loads blocked in the gate would never end, and the pending list never empty,
// unless the gate opens first. Waiting for that list keeps old loads from reporting to the
// recorder during the next test.
void TestLHImageBrowserViewThumbnailCache::cleanup()
{
    if (m_gate)
        m_gate->openAll();
    if (m_cache)
        QTRY_VERIFY_WITH_TIMEOUT(m_cache->pendingThumbnailURLs().isEmpty(), 20000);
    m_cache.reset();
}

// Must run before the first request of a test, or that request would reach the cache's own
// providers. The lambdas hold the gate by shared pointer, so it lives on for them after init
// resets m_gate.
void TestLHImageBrowserViewThumbnailCache::useGate()
{
    m_gate = std::make_shared<Gate>();
    auto gate = m_gate;
    m_cache->_thumbnailProvider = [gate](const QUrl &url, const QSize &size, bool) {
        return gate->run(url, size);
    };
    // The icon provider gets a path rather than a URL; turning it back into a URL lets the tests
    // release and count icon loads in the same way as thumbnails.
    m_cache->_workspaceIconProvider = [gate](const QString &path, int size) {
        return gate->run(QUrl::fromLocalFile(path), QSize(size, size));
    };
}

// Meant for URLs with nothing to show yet, as it expects the placeholder each time. A failed
// comparison leaves this helper but not the calling test, which still ends as failed.
void TestLHImageBrowserViewThumbnailCache::request(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls)
        QCOMPARE(m_cache->loadThumbnailForURL(url), m_cache->placeHolderImage());
}

// Answers an empty path when the file cannot be written.
QString TestLHImageBrowserViewThumbnailCache::write(const QString &name, const QByteArray &data)
{
    return m_home.file(name, data) ? m_home.path(name) : QString();
}

void TestLHImageBrowserViewThumbnailCache::eightRequestsStartSixInRequestOrder()
{
    useGate();
    m_cache->setAppoxThumbnailSize(128);
    const QList<QUrl> urls = files(8);
    request(urls);
    // The pending list is filled by the requests themselves, before any event is handled, and
    // keeps their order.
    QCOMPARE(m_cache->pendingThumbnailURLs(), urls);

    // Six start at once (their threads reach the service in any order), the rest wait.
    QTRY_COMPARE(m_gate->started().size(), 6);
    QCOMPARE(asSet(m_gate->started()), asSet(urls.mid(0, 6)));
    QCOMPARE(m_cache->runningDocumentIDCount(), quint64(6));

    m_gate->release(urls[2]);
    QTRY_COMPARE(m_gate->started().size(), 7);
    // With one place freed just one load can start, so the last entry is certain here, unlike the
    // order of the first six.
    QCOMPARE(m_gate->started().last(), urls[6]);
    // Running loads stay first in the pending list, the waiting one behind them in order.
    QCOMPARE(m_cache->pendingThumbnailURLs(),
             (QList<QUrl> {urls[0], urls[1], urls[3], urls[4], urls[5], urls[6], urls[7]}));
    QCOMPARE(m_cache->runningDocumentIDCount(), quint64(6));

    m_gate->release(urls[0]);
    QTRY_COMPARE(m_gate->started().size(), 8);
    QCOMPARE(m_gate->started().last(), urls[7]);
}

void TestLHImageBrowserViewThumbnailCache::aQueuedURLIsQueuedOnce()
{
    useGate();
    m_cache->setAppoxThumbnailSize(64);
    const QUrl url = file(QStringLiteral("once.png"));
    for (int i = 0; i < 10; ++i)
        m_cache->loadThumbnailForURL(url);
    // Nothing has been delivered yet, so ten requests in one turn must collapse in the queue
    // itself.
    QCOMPARE(m_cache->pendingThumbnailURLs(), QList<QUrl> {url});
    QTRY_COMPARE(m_gate->started().size(), 1);
    // Asked again while it loads: still queued once.
    m_cache->loadThumbnailForURL(url);
    QCOMPARE(m_cache->pendingThumbnailURLs(), QList<QUrl> {url});
    m_gate->release(url);
    QTRY_VERIFY(m_cache->hasCleanThumbnailForURL(url));
    // Twelve calls later the provider has still been asked once, the last call being answered from
    // the cache.
    QCOMPARE(m_gate->started(), QList<QUrl> {url});
    QCOMPARE(m_cache->loadThumbnailForURL(url).size(), QSize(64, 64));
    QVERIFY(m_cache->pendingThumbnailURLs().isEmpty());
}

void TestLHImageBrowserViewThumbnailCache::deliveryWaitsUntilTwoArePending()
{
    useGate();
    m_cache->setAppoxThumbnailSize(64);
    const QList<QUrl> urls = files(8);
    request(urls);
    QTRY_COMPARE(m_gate->started().size(), 6);

    // Three quick successes while five more wait: gathered, not delivered.
    for (int i = 0; i < 3; ++i)
        m_gate->release(urls[i]);
    QTRY_COMPARE(m_cache->urlsNeedingReload().size(), 3);
    // Gives a delivery wrongly posted by now the chance to arrive, since otherwise the check below
    // could pass too early.
    QCoreApplication::processEvents();
    QVERIFY(m_recorder.deliveries.isEmpty());
    QCOMPARE(m_cache->pendingThumbnailURLs().size(), 5);

    // Down to two pending: one delivery with everything loaded so far.
    for (int i = 3; i < 6; ++i)
        m_gate->release(urls[i]);
    QTRY_VERIFY(!m_recorder.deliveries.isEmpty());
    // Six of eight loads are done, which leaves two pending and meets the limit. The three URLs
    // gathered earlier must come along with the newer three in the same list.
    QCOMPARE(m_recorder.deliveries.size(), 1);
    QCOMPARE(asSet(m_recorder.deliveries.first()), asSet(urls.mid(0, 6)));
    QVERIFY(m_cache->urlsNeedingReload().isEmpty());

    m_gate->release(urls[6]);
    m_gate->release(urls[7]);
    // The last two may come in one delivery or two, so the joined list is compared, and its size
    // then rules out repeats.
    QTRY_COMPARE(asSet(m_recorder.delivered()), asSet(urls));
    QCOMPARE(m_recorder.delivered().size(), urls.size());
}

// With two requests the pending count is within the limit from the start, so each finished load
// may ask for a delivery. The two must still arrive as one.
void TestLHImageBrowserViewThumbnailCache::deliveriesAreCoalescedPerTurn()
{
    useGate();
    m_cache->setAppoxThumbnailSize(64);
    const QList<QUrl> urls = files(2);
    request(urls);
    QTRY_COMPARE(m_gate->started().size(), 2);
    // Both loads end and report before the main thread turns again.
    m_gate->release(urls[0]);
    m_gate->release(urls[1]);
    // Blocks the main thread without handling events, so that both loads have ended before any
    // delivery can be made.
    m_cache->_thumbnailLoaderQueue->waitUntilAllOperationsAreFinished();
    QTRY_VERIFY(!m_recorder.deliveries.isEmpty());
    // One more turn, in which a second delivery would show up.
    QCoreApplication::processEvents();
    QCOMPARE(m_recorder.deliveries.size(), 1);
    QCOMPARE(asSet(m_recorder.deliveries.first()), asSet(urls));
}

void TestLHImageBrowserViewThumbnailCache::failureIsReportedAndDelivers()
{
    useGate();
    m_cache->setAppoxThumbnailSize(64);
    const QUrl url = file(QStringLiteral("broken.png"));
    request({url});
    QTRY_COMPARE(m_gate->started().size(), 1);
    m_gate->release(url, false);
    QTRY_COMPARE(m_recorder.failures, QList<QUrl> {url});
    // With two or fewer pending, a failure also delivers, here an empty list.
    QTRY_COMPARE(m_recorder.deliveries.size(), 1);
    QVERIFY(m_recorder.deliveries.first().isEmpty());
    QVERIFY(!m_cache->hasCleanThumbnailForURL(url));
    // A failure stores nothing, so no empty entry can hide the file from later requests.
    QCOMPARE(m_cache->thumbnailCache()->count(), 0);
    // The next request answers as before and tries again.
    QCOMPARE(m_cache->loadThumbnailForURL(url), m_cache->placeHolderImage());
    // This second load has no permit and stays blocked until cleanup opens the gate.
    QCOMPARE(m_cache->pendingThumbnailURLs(), QList<QUrl> {url});
}

// Sizes snap as in lhibvk_nearestICNSSizeFromSize, except that an unset size stays 0 where that
// function would give 16.
void TestLHImageBrowserViewThumbnailCache::approximateSizeSnaps_data()
{
    QTest::addColumn<qint64>("approximate");
    QTest::addColumn<int>("loadedAt");
    QTest::newRow("unset") << qint64(0) << 0;
    QTest::newRow("24") << qint64(24) << 32;
    QTest::newRow("23") << qint64(23) << 16;
    QTest::newRow("80") << qint64(80) << 64;
    QTest::newRow("95") << qint64(95) << 64;
    QTest::newRow("96") << qint64(96) << 128;
    QTest::newRow("1500") << qint64(1500) << 1024;
}

void TestLHImageBrowserViewThumbnailCache::approximateSizeSnaps()
{
    QFETCH(qint64, approximate);
    QFETCH(int, loadedAt);
    useGate();
    // Opened before the request, so the load passes at once and the test needs to look only at the
    // size it was asked for.
    m_gate->openAll();
    m_cache->setAppoxThumbnailSize(approximate);
    QCOMPARE(m_cache->appoxThumbnailSize(), approximate);
    // Before a size is set a thumbnail type finds nothing at size 0, not even a fallback.
    const QUrl url = file(QStringLiteral("snap.jpg"));
    QCOMPARE(m_cache->loadThumbnailForURL(url), m_cache->placeHolderImage());
    // One load, at the snapped size and square. The cache still reports the size it was given, as
    // checked above: 80 stays 80 while the load asks for 64.
    QTRY_COMPARE(m_gate->sizes(), QList<QSize> {QSize(loadedAt, loadedAt)});
}

// Takes one URL through its states in turn: a fallback of another size, clean, stale, invalidated
// and removed. Each step starts from what the step before left in the cache.
void TestLHImageBrowserViewThumbnailCache::answersCleanStaleFallbackPlaceholder()
{
    useGate();
    m_gate->openAll();
    const QUrl url = file(QStringLiteral("photo.jpg"));
    const QString key = LHCacheKeyForFileURL(url);
    m_cache->setAppoxThumbnailSize(128);
    // Puts an entry in by hand, without a load, so the key has an image but does not count as
    // clean.
    m_cache->thumbnailCache()->setObjectForKey(
        std::make_shared<LHCachedImageThumbnail>(sized(32), 32, true, key), key);

    // Only a 32 image at snapped size 128: that image, and a load at 128.
    QCOMPARE(m_cache->loadThumbnailForURL(url).size(), QSize(32, 32));
    QCOMPARE(m_cache->pendingThumbnailURLs(), QList<QUrl> {url});
    QTRY_VERIFY(m_cache->hasCleanThumbnailForURL(url));
    QCOMPARE(m_gate->sizes(), QList<QSize> {QSize(128, 128)});

    // Clean: the exact image, nothing loaded.
    QCOMPARE(m_cache->loadThumbnailForURL(url).size(), QSize(128, 128));
    QVERIFY(m_cache->pendingThumbnailURLs().isEmpty());

    // Stale: still shown, and reloaded; not clean until the reload ends.
    m_cache->markAllCachedImagesAsDirty();
    QVERIFY(!m_cache->hasCleanThumbnailForURL(url));
    QCOMPARE(m_cache->loadThumbnailForURL(url).size(), QSize(128, 128));
    QCOMPARE(m_cache->pendingThumbnailURLs(), QList<QUrl> {url});
    QTRY_VERIFY(m_cache->hasCleanThumbnailForURL(url));

    m_cache->invalidateCacheForURLs({url});
    QVERIFY(!m_cache->hasCleanThumbnailForURL(url));
    // Lets any load still under way finish first, as it could otherwise store the image again
    // after the removal below.
    QTRY_VERIFY(m_cache->pendingThumbnailURLs().isEmpty());

    // Removed: the placeholder again (custom, then the default once more).
    m_cache->removeThumbnailForURL(url);
    QImage custom = sized(7);
    m_cache->registerCustomPlaceholderImage(custom);
    QCOMPARE(m_cache->loadThumbnailForURL(url), custom);
    // A null image takes the custom placeholder away.
    m_cache->registerCustomPlaceholderImage(QImage());
    QCOMPARE(m_cache->placeHolderImage(),
             LHImageBrowserViewThumbnailCache::defaultPlaceholderImage());
    QVERIFY(!m_cache->placeHolderImage().isNull());
    QVERIFY(!LHImageBrowserViewThumbnailCache::defaultDarkModePlaceholderImage().isNull());
    // No key, no load.
    QCOMPARE(m_cache->loadThumbnailForURL(QUrl()), m_cache->placeHolderImage());
}

// The held sizes are often listed out of order, so that the answer cannot come from their
// position. Smaller neighbours may win over larger images: asked for 128 with 64 and 1024 held,
// the entry answers 64.
void TestLHImageBrowserViewThumbnailCache::fallbackOrder_data()
{
    QTest::addColumn<qint64>("asked");
    QTest::addColumn<QList<qint64>>("held");
    QTest::addColumn<qint64>("answered"); // 0: none
    QTest::newRow("16 prefers 32") << qint64(16) << QList<qint64> {1024, 32} << qint64(32);
    QTest::newRow("32 tries 64 before 16") << qint64(32) << QList<qint64> {16, 64} << qint64(64);
    QTest::newRow("32 takes 16 before 128") << qint64(32) << QList<qint64> {128, 16} << qint64(16);
    QTest::newRow("64 takes 32 first") << qint64(64) << QList<qint64> {16, 32, 128} << qint64(32);
    QTest::newRow("64 takes 16 last") << qint64(64) << QList<qint64> {16} << qint64(16);
    QTest::newRow("128 after 256, 512 comes 64")
        << qint64(128) << QList<qint64> {16, 32, 64, 1024} << qint64(64);
    QTest::newRow("128 takes 32 after 1024") << qint64(128) << QList<qint64> {16, 32} << qint64(32);
    // No fallback at all, although smaller images are held: the placeholder is preferred to a
    // strong enlargement.
    QTest::newRow("256 never below 128") << qint64(256) << QList<qint64> {64, 32} << qint64(0);
    QTest::newRow("512 takes 256 before 128")
        << qint64(512) << QList<qint64> {128, 256} << qint64(256);
    QTest::newRow("1024 takes 512") << qint64(1024) << QList<qint64> {128, 512} << qint64(512);
    // The fallback order is tied to the ICNS sizes, so 100 finds nothing even with 128 at hand.
    QTest::newRow("no ICNS size") << qint64(100) << QList<qint64> {128} << qint64(0);
}

void TestLHImageBrowserViewThumbnailCache::fallbackOrder()
{
    QFETCH(qint64, asked);
    QFETCH(QList<qint64>, held);
    QFETCH(qint64, answered);
    // Passing true makes an entry with an image per size, false one with a single image for any
    // size, as the icon entry below. The first held size is added again in the loop, which must do
    // no harm.
    LHCachedImageThumbnail entry(sized(int(held.first())), held.first(), true, QStringLiteral("k"));
    for (qint64 size : held)
        entry.addImageRepresentationForSize(sized(int(size)), size);
    QVERIFY(entry.imageRepresentationForSize(asked).isNull());
    // A null image has width 0, which is how the rows express that no fallback was found.
    QCOMPARE(qint64(entry.lookForFallbackImageNearSize(asked).width()), answered);

    // An icon entry answers every size with its one image.
    LHCachedImageThumbnail icon(sized(48), 0, false, QStringLiteral("text/plain"));
    QCOMPARE(icon.imageRepresentationForSize(asked).width(), 48);
    QCOMPARE(icon.thumbnailSizeCache(), nullptr);
}

// Text files are keyed by their type, text/plain, so the icon loaded for the first file also
// serves the second.
void TestLHImageBrowserViewThumbnailCache::filesOfOneTypeShareOneEntry()
{
    useGate();
    m_gate->openAll();
    m_cache->setAppoxThumbnailSize(64);
    const QUrl first = file(QStringLiteral("one.txt"));
    const QUrl second = file(QStringLiteral("two.txt"));
    m_cache->loadThumbnailForURL(first);
    QTRY_VERIFY(m_cache->hasCleanThumbnailForURL(first));
    QVERIFY(m_cache->hasCleanThumbnailForURL(second));
    QCOMPARE(m_cache->loadThumbnailForURL(second).size(), QSize(64, 64));
    QVERIFY(m_cache->pendingThumbnailURLs().isEmpty());
    QCOMPARE(m_gate->started(), QList<QUrl> {first});
    // Icon entries answer every size, so a new size loads nothing for them.
    m_cache->setAppoxThumbnailSize(256);
    QVERIFY(m_cache->hasCleanThumbnailForURL(second));
}

// A folder is keyed by its URL, so its entry can follow a rename. The image is then shown under
// the new URL at once but counts as stale there, so a load is queued, while the old entry stays
// clean.
void TestLHImageBrowserViewThumbnailCache::movedEntries()
{
    useGate();
    m_gate->openAll();
    m_cache->setAppoxThumbnailSize(64);
    const QUrl folder = m_home.folderURL();
    const QUrl renamed = QUrl::fromLocalFile(m_home.path() + QStringLiteral("-renamed/"));
    m_cache->loadThumbnailForURL(folder);
    QTRY_VERIFY(m_cache->hasCleanThumbnailForURL(folder));

    m_cache->movedImageCachedForURLAndCacheForNewURL(folder, renamed);
    QVERIFY(!m_cache->hasCleanThumbnailForURL(renamed));
    QCOMPARE(m_cache->loadThumbnailForURL(renamed).size(), QSize(64, 64));
    QCOMPARE(m_cache->pendingThumbnailURLs(), QList<QUrl> {renamed});
    QVERIFY(m_cache->hasCleanThumbnailForURL(folder));
    QTRY_VERIFY(m_cache->pendingThumbnailURLs().isEmpty());

    // Files keyed by their type have no entry of their own to move.
    const qsizetype entries = m_cache->thumbnailCache()->count();
    m_cache->loadThumbnailForURL(file(QStringLiteral("a.txt")));
    QTRY_VERIFY(m_cache->hasCleanThumbnailForURL(file(QStringLiteral("a.txt"))));
    m_cache->movedImageCachedForURLAndCacheForNewURL(file(QStringLiteral("a.txt")),
                                                     file(QStringLiteral("b.html")));
    // The one new entry is text/plain, stored by the load of a.txt. The move to b.html must not
    // add a text/html entry showing the icon of plain text.
    QCOMPARE(m_cache->thumbnailCache()->count(), entries + 1);
    QVERIFY(!m_cache->thumbnailCache()->objectForKey(QStringLiteral("text/html")).has_value());
}

// A key counted as clean must lose that mark when its image leaves the cache, whichever way it
// goes, or the file would never be loaded again.
void TestLHImageBrowserViewThumbnailCache::evictionMakesKeysStale()
{
    useGate();
    m_gate->openAll();
    m_cache->setAppoxThumbnailSize(64);
    const QList<QUrl> urls = files(3, QStringLiteral("jpg"));
    request(urls);
    QTRY_VERIFY(m_cache->hasCleanThumbnailForURL(urls[0]) &&
                m_cache->hasCleanThumbnailForURL(urls[1]) &&
                m_cache->hasCleanThumbnailForURL(urls[2]));

    m_cache->removeThumbnailsForURLsArray({urls[0]});
    QVERIFY(!m_cache->cleanURLStrings().contains(LHCacheKeyForFileURL(urls[0])));

    // Evicted by the memory cache itself, on the main thread: at once.
    m_cache->thumbnailCache()->removeObjectForKey(LHCacheKeyForFileURL(urls[1]));
    QVERIFY(!m_cache->cleanURLStrings().contains(LHCacheKeyForFileURL(urls[1])));

    // From another thread: on the main queue soon after.
    platform::SerialQueue queue(QStringLiteral("com.quillbox.test.evict"));
    auto cache = m_cache;
    const QString key = LHCacheKeyForFileURL(urls[2]);
    queue.sync([cache, key] { cache->thumbnailCache()->removeObjectForKey(key); });
    // The main thread has handled no events since the removal, so the key is still listed. This
    // check has to come before the waiting one, which runs the event loop.
    QVERIFY(m_cache->cleanURLStrings().contains(key));
    QTRY_VERIFY(!m_cache->cleanURLStrings().contains(key));
}

// Uses the cache's own loader on a file written here. The image is loaded while the size is 32,
// yet it comes back at its full 256 and stays clean at each ICNS size, so a change of size loads
// nothing.
void TestLHImageBrowserViewThumbnailCache::icnsEntryAnswersEverySize()
{
    QImage picture(256, 256, QImage::Format_ARGB32);
    picture.fill(Qt::darkCyan);
    const QString path = m_home.path(QStringLiteral("app.icns"));
    // The write fails if Qt has no image plugin for this format.
    QVERIFY(QImageWriter(path, "icns").write(picture));
    const QUrl url = QUrl::fromLocalFile(path);
    m_cache->setAppoxThumbnailSize(32);
    m_cache->loadThumbnailForURL(url);
    QTRY_VERIFY(m_cache->hasCleanThumbnailForURL(url));
    for (qint64 size : lhibvk_allPossibleICNSSizes()) {
        m_cache->setAppoxThumbnailSize(size);
        QVERIFY(m_cache->hasCleanThumbnailForURL(url));
        QCOMPARE(m_cache->loadThumbnailForURL(url).size(), QSize(256, 256));
    }
}

void TestLHImageBrowserViewThumbnailCache::goneDelegateIsNotTold()
{
    useGate();
    m_gate->openAll();
    m_cache->setAppoxThumbnailSize(64);
    auto *shortLived = new Recorder;
    m_cache->setDelegate(shortLived);
    QCOMPARE(m_cache->delegate(), shortLived);
    delete shortLived;
    // The cache notices that the delegate has been destroyed and answers null rather than a
    // dangling pointer.
    QCOMPARE(m_cache->delegate(), nullptr);
    const QUrl url = file(QStringLiteral("nobody.png"));
    m_cache->loadThumbnailForURL(url);
    QTRY_VERIFY(m_cache->hasCleanThumbnailForURL(url));
    // Delivered to nobody, and emptied all the same.
    QTRY_VERIFY(m_cache->urlsNeedingReload().isEmpty());
}

void TestLHImageBrowserViewThumbnailCache::loadKeepsTheCacheUntilItReports()
{
    useGate();
    m_cache->setAppoxThumbnailSize(64);
    const QUrl url = file(QStringLiteral("held.png"));
    m_cache->loadThumbnailForURL(url);
    QTRY_COMPARE(m_gate->started().size(), 1);
    std::weak_ptr<LHImageBrowserViewThumbnailCache> weak = m_cache;
    // Drops the test's own reference while the load is blocked, so what keeps the cache alive now
    // is the load. cleanup copes with the empty pointer.
    m_cache.reset();
    QVERIFY(!weak.expired());
    m_gate->release(url, false);
    QTRY_VERIFY(weak.expired());
    // The load reported before letting go: the delegate heard of it.
    QCOMPARE(m_recorder.failures, QList<QUrl> {url});
}

void TestLHImageBrowserViewThumbnailCache::realFilesThroughTheLoader_data()
{
    using namespace fixtures;
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QSize>("expected");
    // Twice as wide as high, so a thumbnail with its sides swapped or stretched to a square gives
    // a different size: fitted into 64, it becomes 64 by 32.
    const QImage picture = twoColourImage(400, 200);
    // Snapped size 64 (the owner asks for 80).
    const QSize wide(64, 32);
    QTest::newRow("png") << "real.png" << encode(picture, "png") << wide;
    // Orientation 6 means a quarter turn, so the upright thumbnail is 32 wide and 64 high.
    QTest::newRow("jpeg turned by its orientation tag")
        << "real.jpg" << withExifOrientation(encode(picture, "jpeg"), 6) << QSize(32, 64);
    QTest::newRow("webp") << "real.webp" << encode(picture, "webp") << wide;
    QTest::newRow("tiff") << "real.tiff" << encode(picture, "tiff") << wide;
    QTest::newRow("svg") << "real.svg" << svgOf(400, 200) << wide;
    QTest::newRow("pdf") << "real.pdf" << pdfOf(picture) << wide;
    QTest::newRow("jpeg 2000") << "real.jp2" << jpeg2000Of(picture, true) << wide;
    QTest::newRow("photoshop") << "real.psd" << psdOf(picture, PsdMode::Rgb) << wide;
    // A damaged image still shows its type's icon.
    QTest::newRow("damaged png") << "damaged.png" << truncated(encode(picture, "png"))
                                 << QSize(64, 64);
    QTest::newRow("damaged photoshop")
        << "damaged.psd" << corrupted(psdOf(picture, PsdMode::Rgb)) << QSize(64, 64);
}

// Runs the whole path for one file: placeholder first, then a clean entry, then the delivery, then
// the image itself. The long timeouts leave room for slow decoding.
void TestLHImageBrowserViewThumbnailCache::realFilesThroughTheLoader()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, data);
    QFETCH(QSize, expected);
    const QUrl url = QUrl::fromLocalFile(write(name, data));
    m_cache->setAppoxThumbnailSize(80);
    QCOMPARE(m_cache->loadThumbnailForURL(url), m_cache->placeHolderImage());
    QTRY_VERIFY_WITH_TIMEOUT(m_cache->hasCleanThumbnailForURL(url), 20000);
    // The thumbnail is clean before its delivery, which the cache gathers for a later turn.
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder.delivered(), QList<QUrl> {url}, 20000);
    QCOMPARE(m_cache->loadThumbnailForURL(url).size(), expected);
}

QTEST_MAIN(TestLHImageBrowserViewThumbnailCache)
#include "tst_lhimagebrowserviewthumbnailcache.moc"

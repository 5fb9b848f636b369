// The more-apps list against a server on the loopback address: which applications are listed
// and in what order, the store pages it opens, how it says that the list cannot be loaded, and
// how the icon cache schedules, limits and announces its downloads.
#include "LocalWebServer.h"
#include "UrlRecorder.h"
#include "support/Wait.h"

#include "newsletter/LHNewsletterNetwork.h"
#include "newsletter/LHSubscribeToNewsletterMoreAppsDisplayViewController.h"
#include "newsletter/LHSubscribeToNewsletterMoreAppsFetcher.h"
#include "newsletter/LHSubscribeToNewsletterMoreAppsThumbnailCache.h"
#include "newsletter/LHSubscribeToNewsletterSettings.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>
#include <QUrlQuery>

namespace {

// Drives the list view, the fetcher and the icon cache with lookup answers and pictures built here
// in memory. Each test gets reset settings and a server of its own from init(), sets its answers,
// and then creates the list or the cache, which fetches from that server. Server and client share
// the main thread, so nothing arrives until a wait runs the event loop, and checks placed before a
// wait see the state while loading. Held answers freeze downloads midway, so that the cache's
// queue can be examined at a known point.
QJsonObject macApp(qint64 trackId, const QString &name, const QString &icon = {},
                   const QString &page = {})
{
    QJsonObject app {{"wrapperType", "software"},
                     {"kind", "mac-software"},
                     {"trackId", trackId},
                     {"trackName", name}};
    if (!icon.isEmpty())
        app.insert("artworkUrl512", icon);
    if (!page.isEmpty())
        app.insert("trackViewUrl", page);
    return app;
}

// Wraps the entries in the envelope of a lookup reply; an empty array gives a valid reply that
// lists nothing.
QByteArray lookupAnswer(const QJsonArray &results)
{
    return QJsonDocument(QJsonObject {{"resultCount", results.size()}, {"results", results}})
        .toJson();
}

// One flat colour, so a test can recognise the picture by a single pixel even after it has been
// scaled.
QByteArray pngBytes(int side, QColor colour = Qt::darkCyan)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The checksum of a PNG chunk, big-endian.
QByteArray crc32(const QByteArray &data)
{
    // The usual bitwise CRC-32: start with all bits set, feed in each byte from its low end, and
    // invert at the end.
    quint32 crc = 0xffffffffu;
    for (const char c : data) {
        // Without the cast, a negative char such as 0xff would be sign-extended and flip the upper
        // 24 bits as well.
        crc ^= quint8(c);
        // 0u - (crc & 1u) is a mask: all ones when the lowest bit is set, so the polynomial is
        // mixed in, and zero otherwise, so the step is only a shift.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xffffffffu;
    const char bytes[4] = {char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc)};
    return QByteArray(bytes, 4);
}

// A list that has not loaded gives no names, just as an empty one does; a test that must tell them
// apart looks at apps() itself.
QStringList names(const LHSubscribeToNewsletterMoreAppsDisplayViewController &list)
{
    QStringList result;
    for (const auto &app : list.apps().value_or(LHSubscribeToNewsletterMoreAppsFetcher::AppList {}))
        result << app->appName();
    return result;
}

// Keeps each call as an entry of its own, so that one call with four addresses can be told from
// four calls with one each.
class RecordingDelegate : public LHSubscribeToNewsletterMoreAppsThumbnailCacheDelegate
{
public:
    void thumbnailCacheDidLoadThumbnailsForURLs(LHSubscribeToNewsletterMoreAppsThumbnailCache *,
                                                const QList<QUrl> &urls) override
    {
        calls.append(urls);
    }
    QList<QList<QUrl>> calls;
};

} // namespace

class tst_LHSubscribeToNewsletterMoreAppsThumbnailCache : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void lookupAddressCarriesTheSettings();
    void keepsOnlyDesktopApplications_data();
    void keepsOnlyDesktopApplications();
    void ordersAndExcludes_data();
    void ordersAndExcludes();
    void choosingARowOpensOnlySecureStorePages();
    void failureIsShownAsFailure_data();
    void failureIsShownAsFailure();
    void showsLoadedIconsInTheRows();

    void requestsForOneIconQueueItOnce();
    void runsAtMostFourDownloads();
    void loadsFinishingTogetherMakeOneAnnouncement();
    void failedIconKeepsPlaceholderAndIsTriedAgain_data();
    void failedIconKeepsPlaceholderAndIsTriedAgain();

private:
    // New for every test, so answers, request counts and held requests never carry over.
    std::unique_ptr<fixtures::LocalWebServer> m_server;
    // Lives as long as the test object, since it is registered with the desktop once for the whole
    // run; init() only empties its list.
    UrlRecorder m_urls;
};

// Runs once, before the first test: what is set here holds for all of them, while init() renews
// what a test may change.
void tst_LHSubscribeToNewsletterMoreAppsThumbnailCache::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    lhstn::setLoopbackHttpAllowedForTesting(true);
    m_urls.catchWebLinks();
}

void tst_LHSubscribeToNewsletterMoreAppsThumbnailCache::cleanupTestCase()
{
    m_urls.release();
}

void tst_LHSubscribeToNewsletterMoreAppsThumbnailCache::init()
{
    LHSubscribeToNewsletterSettings::reset();
    m_server = std::make_unique<fixtures::LocalWebServer>();
    // Comes after the server is created, because the address includes the port that server was
    // given.
    LHSubscribeToNewsletterSettings::setLookupEndpointURL(m_server->url("/lookup"));
    m_urls.opened.clear();
}

// The lists and caches are local to the test functions, so they are already destroyed when their
// server goes.
void tst_LHSubscribeToNewsletterMoreAppsThumbnailCache::cleanup()
{
    m_server.reset();
}

void tst_LHSubscribeToNewsletterMoreAppsThumbnailCache::lookupAddressCarriesTheSettings()
{
    // Drops the loopback address set by init(), so that the token compared next is the default
    // one.
    LHSubscribeToNewsletterSettings::reset();
    QCOMPARE(LHSubscribeToNewsletterSettings::affiliateToken(), QStringLiteral("q4Rz2m"));
    LHSubscribeToNewsletterSettings::setLookupEndpointURL(QUrl("https://store.example/lookup"));
    // Put into the address unescaped, the & would end the value after "42 " and start another
    // query item.
    LHSubscribeToNewsletterSettings::setArtistIdentifier("42 & 7");
    const QUrl url = LHSubscribeToNewsletterMoreAppsFetcher::lookupURL();
    QCOMPARE(url.scheme(), QStringLiteral("https"));
    QCOMPARE(url.path(), QStringLiteral("/lookup"));
    const QUrlQuery query(url);
    QCOMPARE(query.queryItemValue("at"), QStringLiteral("q4Rz2m"));
    // A value with query characters stays one value.
    QCOMPARE(query.queryItemValue("id", QUrl::FullyDecoded), QStringLiteral("42 & 7"));
    QCOMPARE(query.queryItemValue("entity"), QStringLiteral("software"));
    QCOMPARE(query.queryItemValue("country"), QStringLiteral("US"));
}

// Each refused row departs from an accepted entry in what its name says, apart from the artist,
// which is another kind of entry altogether.
void tst_LHSubscribeToNewsletterMoreAppsThumbnailCache::keepsOnlyDesktopApplications_data()
{
    QTest::addColumn<QJsonObject>("element");
    QTest::addColumn<QString>("appID");

    QTest::newRow("desktop application") << macApp(1444383602, "Atlas") << "1444383602";
    // Differs from a desktop application in `kind` alone; its wrapperType is still "software".
    QJsonObject mobile = macApp(5, "Phone");
    mobile.insert("kind", "software");
    QTest::newRow("mobile application") << mobile << QString();
    QJsonObject noWrapper = macApp(6, "Bare");
    noWrapper.remove("wrapperType");
    QTest::newRow("no wrapperType") << noWrapper << QString();
    QJsonObject artist {{"wrapperType", "artist"}, {"artistId", 1}};
    QTest::newRow("artist") << artist << QString();
    // This entry is still listed: a missing number leaves the application without an ID but does
    // not remove it.
    QJsonObject noTrack = macApp(0, "No number");
    noTrack.remove("trackId");
    QTest::newRow("no trackId") << noTrack << QString();
}

void tst_LHSubscribeToNewsletterMoreAppsThumbnailCache::keepsOnlyDesktopApplications()
{
    QFETCH(QJsonObject, element);
    QFETCH(QString, appID);
    // Parses the bytes directly, so no request is made and nothing has to be waited for.
    const auto apps =
        LHSubscribeToNewsletterMoreAppsFetcher::appsFromJSONData(lookupAnswer({element}));
    // Worked out from the element and not from appID, because an empty appID stands both for
    // refused entries and for the listed one without a trackId.
    const bool listed =
        element.value("kind") == "mac-software" && element.value("wrapperType") == "software";
    QCOMPARE(apps.size(), listed ? 1 : 0);
    if (listed) {
        QCOMPARE(apps.first()->appID(), appID);
        // QString compares null and empty as equal, so the comparison above would accept an empty
        // ID where a null one is expected.
        QCOMPARE(apps.first()->appID().isNull(), !element.contains("trackId"));
    }
}

void tst_LHSubscribeToNewsletterMoreAppsThumbnailCache::ordersAndExcludes_data()
{
    QTest::addColumn<QStringList>("exclude");
    QTest::addColumn<QStringList>("highPriority");
    QTest::addColumn<QStringList>("expected");

    // The answer lists A (1), C (3), B (2), and a mobile application in between.
    QTest::newRow("no rules") << QStringList() << QStringList() << QStringList {"A", "C", "B"};
    QTest::newRow("B, A first") << QStringList() << QStringList {"2", "1"}
                                << QStringList {"B", "A", "C"};
    // No application has the ID 9, so it takes no place: C (3) comes first, and A and B follow in
    // the order of the answer.
    QTest::newRow("missing one skipped")
        << QStringList() << QStringList {"9", "3"} << QStringList {"C", "A", "B"};
    QTest::newRow("excluded") << QStringList {"3"} << QStringList() << QStringList {"A", "B"};
    // Exclusion wins over priority: B (2) is in both lists and disappears, C (3) moves to the
    // front, and A stays behind it.
    QTest::newRow("excluded and high-priority")
        << QStringList {"2"} << QStringList {"2", "3"} << QStringList {"C", "A"};
}

void tst_LHSubscribeToNewsletterMoreAppsThumbnailCache::ordersAndExcludes()
{
    QFETCH(QStringList, exclude);
    QFETCH(QStringList, highPriority);
    QFETCH(QStringList, expected);
    // Sits between A and C in the answer, so a row wrongly kept for it would show up in the middle
    // of the names.
    QJsonObject phone = macApp(4, "Phone");
    phone.insert("kind", "software");
    m_server->setAnswer("/lookup",
                        {200, "application/json",
                         lookupAnswer({macApp(1, "A"), phone, macApp(3, "C"), macApp(2, "B")})});
    LHSubscribeToNewsletterMoreAppsDisplayViewController list(exclude, highPriority);
    list.show();
    // The server has had no chance to answer yet, as it needs the event loop of this same thread,
    // so the list must still show that it is loading.
    QVERIFY(list.isActivityIndicatorAnimating());
    QVERIFY(fixtures::waitUntil([&] { return list.apps().has_value(); }));
    QCOMPARE(names(list), expected);
    QCOMPARE(list.tableView()->rowCount(), expected.size());
    QVERIFY(!list.isActivityIndicatorAnimating());
    QVERIFY(list.activityIndicator()->isHidden());
    // Each row is one cell widget in column 0; the cast relies on the list putting its own cell
    // type there.
    auto *cell = static_cast<LHSubscribeToNewsletterMoreAppsDisplayTableViewCell *>(
        list.tableView()->cellWidget(0, 0));
    QCOMPARE(cell->titleLabel()->text(), expected.first());
}

void tst_LHSubscribeToNewsletterMoreAppsThumbnailCache::choosingARowOpensOnlySecureStorePages()
{
    // One page of each sort: https, plain http on the admitted loopback address, and a script.
    m_server->setAnswer("/lookup",
                        {200, "application/json",
                         lookupAnswer({macApp(1, "Secure", {}, "https://store.example/app/1"),
                                       macApp(2, "Plain", {}, m_server->url("/app/2").toString()),
                                       macApp(3, "Script", {}, "javascript:alert(1)")})});
    LHSubscribeToNewsletterMoreAppsDisplayViewController list;
    list.resize(300, 400);
    list.show();
    QVERIFY(fixtures::waitUntil([&] { return list.apps().has_value(); }));
    QTableWidget *table = list.tableView();

    // Selecting a row is what opens its page, and it happens within this call, so the check below
    // needs no wait.
    table->selectRow(0);
    QCOMPARE(m_urls.opened, QList<QUrl> {QUrl("https://store.example/app/1")});
    // The selection is dropped after each choice, so the same row can be chosen again and still
    // count as a change.
    QVERIFY(table->selectedItems().isEmpty());

    // Addresses from the downloaded list that are not https never reach the browser, even on
    // the loopback address the test hook admits for fetching.
    table->selectRow(1);
    table->selectRow(2);
    // Still the one address from row 0.
    QCOMPARE(m_urls.opened.size(), 1);
    QVERIFY(table->selectedItems().isEmpty());
}

// `fails` tells whether the user is shown an error. An answer that arrives in full with status 200
// but holds no usable results counts as an empty list, not as a failure.
void tst_LHSubscribeToNewsletterMoreAppsThumbnailCache::failureIsShownAsFailure_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("fails");
    QTest::newRow("no server") << "closed" << true;
    QTest::newRow("6 MiB answer") << "large" << true;
    QTest::newRow("server error") << "500" << true;
    QTest::newRow("not JSON") << "html" << false;
    QTest::newRow("no results") << "empty" << false;
}

void tst_LHSubscribeToNewsletterMoreAppsThumbnailCache::failureIsShownAsFailure()
{
    QFETCH(QString, kind);
    QFETCH(bool, fails);
    if (kind == "closed") {
        // Replaces the address from init() with one where the connection is refused, so no answer
        // of any status comes back.
        LHSubscribeToNewsletterSettings::setLookupEndpointURL(
            QUrl(QStringLiteral("http://127.0.0.1:%1/lookup")
                     .arg(fixtures::LocalWebServer::closedPort())));
    } else if (kind == "large") {
        // Valid JSON all the same: only its size refuses it.
        QByteArray body = lookupAnswer({macApp(1, "A")});
        // JSON allows trailing spaces, so 6,291,456 of them change the size and not the meaning.
        body.append(QByteArray(6 * 1024 * 1024, ' '));
        m_server->setAnswer("/lookup", {200, "application/json", body});
    } else if (kind == "500") {
        m_server->setAnswer("/lookup", {500, "text/plain", "down"});
    } else if (kind == "html") {
        m_server->setAnswer("/lookup", {200, "text/html", "<html>maintenance</html>"});
    } else {
        m_server->setAnswer("/lookup", {200, "application/json", "{\"resultCount\":0}"});
    }

    LHSubscribeToNewsletterMoreAppsDisplayViewController list;
    list.show();
    QVERIFY(list.isActivityIndicatorAnimating());
    // Waits for the indicator and not for apps(), which stays without a value when loading fails
    // and would let the wait run out.
    QVERIFY(fixtures::waitUntil([&] { return !list.isActivityIndicatorAnimating(); }));
    QVERIFY(list.activityIndicator()->isHidden());
    QCOMPARE(list.tableView()->rowCount(), 0);
    // Both outcomes have zero rows; only apps() separates "loaded, nothing in it" from "not
    // loaded".
    QCOMPARE(list.apps().has_value(), !fails);
    QCOMPARE(list.statusLabel()->isVisible(), fails);
    if (fails)
        QCOMPARE(list.statusLabel()->text(), QStringLiteral("Could not load."));
}

void tst_LHSubscribeToNewsletterMoreAppsThumbnailCache::showsLoadedIconsInTheRows()
{
    // Far larger than the 58-point cell, so the size check below also shows that the picture was
    // scaled down.
    m_server->setAnswer("/icon.png", {200, "image/png", pngBytes(512, Qt::red)});
    m_server->setAnswer("/lookup",
                        {200, "application/json",
                         lookupAnswer({macApp(1, "A", m_server->url("/icon.png").toString()),
                                       macApp(2, "B", "http://icons.example/b.png")})});
    LHSubscribeToNewsletterMoreAppsDisplayViewController list;
    list.show();
    QVERIFY(fixtures::waitUntil([&] { return list.apps().has_value(); }));
    // Looks the cell up on every call, so a reload that replaces the cell between two polls leaves
    // no stale pointer behind.
    auto image = [&](int row) {
        auto *cell = static_cast<LHSubscribeToNewsletterMoreAppsDisplayTableViewCell *>(
            list.tableView()->cellWidget(row, 0));
        return cell->imageView()->pixmap().toImage();
    };
    // The row exists before its icon does, so the centre pixel is polled until it changes from the
    // placeholder to red.
    QVERIFY(fixtures::waitUntil([&] {
        const QImage shown = image(0);
        return !shown.isNull() &&
            shown.pixelColor(shown.width() / 2, shown.height() / 2) == Qt::red;
    }));
    // The expected size is in device pixels: 58 at a scale of 1, 116 at 2, and 73 at 1.25, where
    // 72.5 is rounded up.
    const qreal scale = qApp->primaryScreen()->devicePixelRatio();
    QCOMPARE(image(0).size(), QSize(qRound(58 * scale), qRound(58 * scale)));
    // An icon address that is not secure is never fetched: the placeholder stays.
    QCOMPARE(image(1), QPixmap::fromImage(list.thumbnailCache()->placeholderImage()).toImage());
}

void tst_LHSubscribeToNewsletterMoreAppsThumbnailCache::requestsForOneIconQueueItOnce()
{
    // Held, so the download stays open while the same icon is asked for again.
    m_server->setAnswer("/a.png", {200, "image/png", pngBytes(64), true});
    LHSubscribeToNewsletterMoreAppsThumbnailCache cache;
    cache.registerThumbnailSize(QSizeF(58, 58));
    const QUrl url = m_server->url("/a.png");
    QCOMPARE(cache.loadThumbnailForURL(url), cache.placeholderImage());
    // Asked a second time while the first request is still pending: the placeholder comes back
    // again and the address is listed once.
    QCOMPARE(cache.loadThumbnailForURL(url), cache.placeholderImage());
    QCOMPARE(cache.pendingThumbnailURLs(), QList<QUrl> {url});
    QVERIFY(fixtures::waitUntil([&] { return m_server->requestCount("/a.png") == 1; }));
    // The third call comes while the server already has the request, which is a different moment
    // from the two calls above; it must not start another download either.
    cache.loadThumbnailForURL(url);
    m_server->releaseAll();
    QVERIFY(fixtures::waitUntil([&] { return cache.pendingThumbnailURLs().isEmpty(); }));
    QCOMPARE(m_server->requestCount("/a.png"), 1);
    // Now the picture comes from the cache, and the check after this one shows that asking for it
    // queued nothing.
    QVERIFY(cache.loadThumbnailForURL(url) != cache.placeholderImage());
    QVERIFY(cache.pendingThumbnailURLs().isEmpty());
}

// Six icons with held answers: four start, and each release lets exactly one more through, until
// all six have been asked for once.
void tst_LHSubscribeToNewsletterMoreAppsThumbnailCache::runsAtMostFourDownloads()
{
    QList<QUrl> urls;
    for (int i = 0; i < 6; ++i) {
        const QString path = QStringLiteral("/%1.png").arg(i);
        m_server->setAnswer(path, {200, "image/png", pngBytes(32), true});
        urls << m_server->url(path);
    }
    // Declared before the cache, which is given its address, and therefore destroyed after it.
    RecordingDelegate delegate;
    LHSubscribeToNewsletterMoreAppsThumbnailCache cache;
    cache.registerThumbnailSize(QSizeF(58, 58));
    cache.setDelegate(&delegate);
    for (const QUrl &url : urls)
        cache.loadThumbnailForURL(url);

    QVERIFY(fixtures::waitUntil([&] { return m_server->inFlight() == 4; }));
    // The cache's own count has to agree with what the server sees.
    QCOMPARE(cache.runningDocumentIDCount(), quint64(4));
    // The first four, in request order.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(m_server->requestCount(urls[i].path()), 1);

    // Frees one of the four places, which the fifth icon takes. The wait below looks at requests
    // received in all, 4 + 1, because that number never falls.
    m_server->releaseOne();
    QVERIFY(fixtures::waitUntil([&] { return m_server->requests().size() == 5; }));
    QCOMPARE(m_server->requestCount(urls[4].path()), 1);
    m_server->releaseOne();
    QVERIFY(fixtures::waitUntil([&] { return m_server->requests().size() == 6; }));
    // Answer the rest as they come.
    QVERIFY(fixtures::waitUntil([&] {
        // Released on every poll and not once, so that a request which is received after one round
        // is answered in the next.
        m_server->releaseAll();
        return cache.pendingThumbnailURLs().isEmpty();
    }));
    QCOMPARE(m_server->requests().size(), 6);
    // The peak over the whole test, so a fifth download that ran only for a moment would show here
    // even though the earlier checks missed it.
    QCOMPARE(m_server->mostInFlight(), 4);
    QCOMPARE(cache.runningDocumentIDCount(), quint64(0));
    QList<QUrl> announced;
    // Announcements may group the icons in any way and may come after the pending list is empty,
    // so the calls are joined anew on each poll until six addresses are there.
    QVERIFY(fixtures::waitUntil([&] {
        announced.clear();
        for (const auto &call : delegate.calls)
            announced += call;
        return announced.size() == 6;
    }));
    // Compared as sets, because the order of finishing is not fixed. Six entries that form the
    // same set as six different addresses also mean that none was announced twice.
    QCOMPARE(QSet<QUrl>(announced.begin(), announced.end()), QSet<QUrl>(urls.begin(), urls.end()));
}

void tst_LHSubscribeToNewsletterMoreAppsThumbnailCache::loadsFinishingTogetherMakeOneAnnouncement()
{
    // Four icons whose answers come back while the main thread is busy: their ends are handled
    // in one turn, and the table hears of them once.
    QList<QUrl> urls;
    for (int i = 0; i < 4; ++i) {
        const QString path = QStringLiteral("/t%1.png").arg(i);
        m_server->setAnswer(path, {200, "image/png", pngBytes(16), true});
        urls << m_server->url(path);
    }
    RecordingDelegate delegate;
    auto cache = std::make_unique<LHSubscribeToNewsletterMoreAppsThumbnailCache>();
    cache->registerThumbnailSize(QSizeF(58, 58));
    cache->setDelegate(&delegate);
    for (const QUrl &url : urls)
        cache->loadThumbnailForURL(url);
    // All four downloads must be running before their ends are reported by hand below.
    QVERIFY(fixtures::waitUntil([&] { return m_server->inFlight() == 4; }));

    // Blue, unlike the pictures the server holds, so the pixel check further down proves that this
    // image was the one stored.
    QImage icon(16, 16, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::blue);
    // Reports all four ends in a row without returning to the event loop, which is the case of
    // downloads finishing together.
    for (const QUrl &url : urls)
        cache->loadDidFinish(url, icon);
    // The announcement is put off to a later turn of the event loop; made inside loadDidFinish(),
    // it would come once for each icon.
    QVERIFY(delegate.calls.isEmpty());
    QVERIFY(fixtures::waitUntil([&] { return !delegate.calls.isEmpty(); }));
    // Gives a second announcement the chance to arrive, so that the count of one below means
    // something.
    QCoreApplication::processEvents();
    QCOMPARE(delegate.calls.size(), 1);
    // One call names all four icons, in the order in which they finished.
    QCOMPARE(delegate.calls.first(), urls);
    QCOMPARE(cache->loadThumbnailForURL(urls[2]).pixelColor(0, 0), QColor(Qt::blue));
    // The real answers never come back to a cache that is gone.
    cache.reset();
    // Sockets whose client went away with the cache may be null by now; releaseOne() skips those
    // and still empties the queue.
    m_server->releaseAll();
}

void tst_LHSubscribeToNewsletterMoreAppsThumbnailCache::
    failedIconKeepsPlaceholderAndIsTriedAgain_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("404") << 404 << QByteArray("gone");
    // A readable picture followed by 2 MiB of zero bytes: the size is the only thing wrong with
    // it.
    QByteArray large = pngBytes(8);
    large.append(QByteArray(2 * 1024 * 1024, '\0'));
    QTest::newRow("over 2 MiB") << 200 << large;
    QTest::newRow("not an image") << 200 << QByteArray("<html></html>");
    // A small file claiming a picture larger than the decoder may allocate.
    QByteArray huge = pngBytes(1);
    // Width and height are the two big-endian numbers at offsets 16 and 20 of a PNG. Both become
    // 65535, which at four bytes a pixel would need about 16 GiB.
    huge.replace(16, 8, QByteArray::fromHex("0000ffff0000ffff"));
    // The header chunk's checksum covers its type and data, 4 + 13 = 17 bytes from offset 12, and
    // is stored at 29. Left as it was, it would get the file refused as damaged before its size
    // mattered.
    huge.replace(29, 4, crc32(huge.mid(12, 17)));
    QTest::newRow("image too large to decode") << 200 << huge;
}

// Runs each bad answer through the whole list: the row must keep the placeholder, and the failure
// must not be remembered once a good answer is there.
void tst_LHSubscribeToNewsletterMoreAppsThumbnailCache::failedIconKeepsPlaceholderAndIsTriedAgain()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    m_server->setAnswer("/icon.png", {status, "image/png", body});
    m_server->setAnswer("/lookup",
                        {200, "application/json",
                         lookupAnswer({macApp(1, "A", m_server->url("/icon.png").toString())})});
    LHSubscribeToNewsletterMoreAppsDisplayViewController list;
    list.show();
    QVERIFY(fixtures::waitUntil([&] { return list.apps().has_value(); }));
    LHSubscribeToNewsletterMoreAppsThumbnailCache *cache = list.thumbnailCache();
    // Both conditions are needed: the pending list alone could be empty before the icon was
    // requested, and the request alone does not mean that its failure has been handled.
    QVERIFY(fixtures::waitUntil([&] {
        return m_server->requestCount("/icon.png") == 1 && cache->pendingThumbnailURLs().isEmpty();
    }));
    // A failed download has to give its place back, or four failures would block all later icons.
    QCOMPARE(cache->runningDocumentIDCount(), quint64(0));
    auto *cell = static_cast<LHSubscribeToNewsletterMoreAppsDisplayTableViewCell *>(
        list.tableView()->cellWidget(0, 0));
    QCOMPARE(cell->imageView()->pixmap().toImage(),
             QPixmap::fromImage(cache->placeholderImage()).toImage());

    // Now the icon is there: the next reload asks again and shows it.
    m_server->setAnswer("/icon.png", {200, "image/png", pngBytes(64, Qt::green)});
    list.reloadData();
    // A second request proves that the failed address was neither stored as loaded nor left marked
    // as pending.
    QVERIFY(fixtures::waitUntil([&] { return m_server->requestCount("/icon.png") == 2; }));
    QVERIFY(fixtures::waitUntil([&] {
        // The cell is looked up again because the reload may have replaced the one read above.
        auto *now = static_cast<LHSubscribeToNewsletterMoreAppsDisplayTableViewCell *>(
            list.tableView()->cellWidget(0, 0));
        const QImage shown = now->imageView()->pixmap().toImage();
        return shown.pixelColor(shown.width() / 2, shown.height() / 2) == Qt::green;
    }));
}

QTEST_MAIN(tst_LHSubscribeToNewsletterMoreAppsThumbnailCache)
#include "tst_lhsubscribetonewslettermoreapps.moc"

// The newsletter window on a real X server with the sign-up page served from the loopback
// address: the exclusion list, the subscription guess, an unreachable page, links that leave
// the site, the fixed divider and the closing notice.
#include "LocalWebServer.h"
#include "UrlRecorder.h"
#include "WebEngineTestSetup.h"
#include "support/Wait.h"

#include "newsletter/LHNewsletterNetwork.h"
#include "newsletter/LHSubscribeToNewsletterMoreAppsDisplayViewController.h"
#include "newsletter/LHSubscribeToNewsletterSettings.h"
#include "newsletter/LHSubscribeToNewsletterWindowController.h"
#include "platform/desktop/Alert.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QSplitter>
#include <QStandardPaths>
#include <QTest>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {

// Runs a real newsletter window controller against a small web server on the loopback address and
// checks what the user, the delegate and the server each get to see. Before every test init()
// starts a fresh server, points the settings at it and empties the logs; the test then makes its
// own controller and polls for the web engine's asynchronous results. Alerts and delegate calls go
// into the one list m_log, so their relative order can be compared, while links handed to the
// browser collect in m_urls. The hooks behind both are installed once, in initTestCase(), and
// removed in cleanupTestCase().
class RecordingDelegate : public LHSubscribeToNewsletterWindowControllerDelegate
{
public:
    explicit RecordingDelegate(QStringList *log)
        : m_log(log)
    { }
    void subscribeToNewsletterWindowControllerWillClose(
        LHSubscribeToNewsletterWindowController *controller) override
    {
        // Visibility is read during the call itself, so the entry tells whether the notice came
        // before or after the window was hidden.
        m_log->append(controller->window()->isVisible() ? "will close (visible)"
                                                        : "will close (hidden)");
    }
    void subscribeToNewsletterWindowControllerDidFailToConnectToServer(
        LHSubscribeToNewsletterWindowController *) override
    {
        m_log->append("failed to connect");
    }

private:
    // Borrowed: the list has to outlive this delegate. The tests pass their fixture's m_log.
    QStringList *m_log;
};

// The relative addresses load from whichever server delivers the page. The "away" link carries
// that server's own port under the name localhost, so following it inside the window would show up
// as a request for /elsewhere. The port fills the single %1, and another percent sign followed by
// a digit in this text would be taken as a placeholder too.
QByteArray signupPage(quint16 port)
{
    return QStringLiteral(
               "<html><head><link rel='stylesheet' href='/style.css'>"
               "<script src='/script.js'></script></head><body>"
               "<h1>Newsletter</h1><img src='/logo.png'>"
               "<form id='f' method='post' action='/subscribe'>"
               "<input name='email' value='a@example.org'></form>"
               "<a id='away' href='http://localhost:%1/elsewhere'>away</a>"
               "<a id='popup' target='_blank' href='https://shop.example/offer'>offer</a>"
               "</body></html>")
        .arg(port)
        .toUtf8();
}

} // namespace

class tst_LHSubscribeToNewsletterWindowController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void exclusionList_data();
    void exclusionList();
    void excludedHighPriorityIsNotPlacedFirst();
    void onlyRequestsAfterThePageLoadedCountAsSubscription();
    void unreachablePageIsReportedOnce();
    void linksToOtherSitesGoToTheBrowser();
    void downloadsAreRefused();
    void permissionRequestsAreRefused();
    void dividerDoesNotMove();
    void closingTellsTheDelegateOnceBeforeClosing();

private:
    void waitForPage(LHSubscribeToNewsletterWindowController &controller);

    // Replaced for each test. It is reset only in cleanup(), after the test function has returned
    // and its local controller is gone, so a window never outlives the server it talks to.
    std::unique_ptr<fixtures::LocalWebServer> m_server;
    UrlRecorder m_urls;
    // Written by both the alert responder and RecordingDelegate, which is what makes "alert first,
    // then delegate" testable.
    QStringList m_log;
};

void tst_LHSubscribeToNewsletterWindowController::initTestCase()
{
    // Sends the standard paths to test locations, away from the user's own settings.
    QStandardPaths::setTestModeEnabled(true);
    lhstn::setLoopbackHttpAllowedForTesting(true);
    m_urls.catchWebLinks();
    // Answers each alert at once with its first button, so no test waits for a click, and keeps
    // the text for comparison.
    platform::Alert::setResponder([this](const platform::Alert &alert) {
        m_log.append("alert: " + alert.messageText());
        return int(platform::Alert::FirstButtonReturn);
    });
}

void tst_LHSubscribeToNewsletterWindowController::cleanupTestCase()
{
    // The responder captured this object, so it must not stay installed once the tests are over.
    platform::Alert::setResponder({});
    m_urls.release();
}

void tst_LHSubscribeToNewsletterWindowController::init()
{
    // Comes first, because the two addresses set further down have to survive it.
    LHSubscribeToNewsletterSettings::reset();
    m_server = std::make_unique<fixtures::LocalWebServer>();
    // The page text contains the port, so the server has to exist before the page can be built.
    m_server->setAnswer("/newsletter/signup.html",
                        {200, "text/html", signupPage(m_server->port())});
    m_server->setAnswer("/style.css", {200, "text/css", "h1 { color: #333; }"});
    m_server->setAnswer("/script.js", {200, "text/javascript", "var loaded = true;"});
    m_server->setAnswer("/subscribe", {200, "text/html", "<html><body>Thanks</body></html>"});
    // By default the lookup finds no apps; a test that needs some replaces this answer before it
    // makes its controller.
    m_server->setAnswer("/lookup", {200, "application/json", "{\"results\":[]}"});
    LHSubscribeToNewsletterSettings::setSignupPageURL(m_server->url("/newsletter/signup.html"));
    LHSubscribeToNewsletterSettings::setLookupEndpointURL(m_server->url("/lookup"));
    // The link catcher and the log live for the whole run, so entries of the previous test are
    // dropped here.
    m_urls.opened.clear();
    m_log.clear();
}

void tst_LHSubscribeToNewsletterWindowController::cleanup()
{
    m_server.reset();
}

// Shows the window and returns once the controller itself reports its main frame as loaded, the
// state from which later requests and navigations are judged.
void tst_LHSubscribeToNewsletterWindowController::waitForPage(
    LHSubscribeToNewsletterWindowController &controller)
{
    controller.showWindow();
    QVERIFY(fixtures::waitUntil([&] { return controller.didLoadMainFrame(); }));
}

void tst_LHSubscribeToNewsletterWindowController::exclusionList_data()
{
    // The rows are derived from the built-in list instead of repeating its identifiers, so they
    // stay right when an identifier is exchanged.
    const QStringList builtIn = LHSubscribeToNewsletterSettings::builtInAppIdentifiersToExclude();
    QTest::addColumn<QStringList>("argument");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("none") << QStringList() << builtIn;
    QTest::newRow("a built-in one again") << QStringList {builtIn[2]} << builtIn;
    QTest::newRow("the program's own") << QStringList {"777"} << builtIn + QStringList {"777"};
    // Traced: "9" is new and appended, builtIn[0] is already there and dropped, "8" is appended,
    // and the second "9" is dropped. That leaves the built-in ones followed by "9", "8", in order
    // of first appearance.
    QTest::newRow("repeated, in order")
        << QStringList {"9", builtIn[0], "8", "9"} << builtIn + QStringList {"9", "8"};
}

void tst_LHSubscribeToNewsletterWindowController::exclusionList()
{
    QFETCH(QStringList, argument);
    QFETCH(QStringList, expected);
    QCOMPARE(LHSubscribeToNewsletterSettings::builtInAppIdentifiersToExclude().size(), 4);
    // The window is not shown: the merged list has to be ready as soon as the constructor returns.
    LHSubscribeToNewsletterWindowController controller(argument);
    QCOMPARE(controller.appIdentifiersToExclude(), expected);
}

// Excludes the first high-priority app and expects it to vanish twice, from the priority list and
// from the displayed apps, while the second one still moves to the front.
void tst_LHSubscribeToNewsletterWindowController::excludedHighPriorityIsNotPlacedFirst()
{
    const QStringList first = LHSubscribeToNewsletterSettings::builtInHighPriorityAppIdentifiers();
    QJsonArray results;
    // The ordinary app "5" is sent first on purpose. If the list merely kept the server's order,
    // "5" would stay in front and the last comparison would fail.
    for (const QString &id : QStringList {"5", first[0], first[1]})
        results.append(QJsonObject {{"wrapperType", "software"},
                                    {"kind", "mac-software"},
                                    {"trackId", id.toLongLong()},
                                    {"trackName", "app " + id}});
    m_server->setAnswer(
        "/lookup",
        {200, "application/json", QJsonDocument(QJsonObject {{"results", results}}).toJson()});
    LHSubscribeToNewsletterWindowController controller({first[0]});
    controller.showWindow();
    LHSubscribeToNewsletterMoreAppsDisplayViewController *list =
        controller.moreAppsTableViewController();
    QVERIFY(list);
    QCOMPARE(list->highPriorityAppIdentifiers(), first.mid(1));
    // apps() holds no value until the lookup has been answered, which is different from an empty
    // list, and it must not be dereferenced before that.
    QVERIFY(fixtures::waitUntil([&] { return list->apps().has_value(); }));
    QStringList ids;
    for (const auto &app : *list->apps())
        ids << app->appID();
    // Of "5", first[0] and first[1], the excluded first[0] is gone and first[1] has overtaken "5".
    QCOMPARE(ids, (QStringList {first[1], "5"}));
}

void tst_LHSubscribeToNewsletterWindowController::
    onlyRequestsAfterThePageLoadedCountAsSubscription()
{
    LHSubscribeToNewsletterWindowController controller;
    waitForPage(controller);
    // The page's own style sheet, script and image came before it finished.
    QVERIFY(m_server->requestCount("/style.css") == 1 && m_server->requestCount("/script.js") == 1);
    // Those early requests must not count, otherwise merely opening the window would pass for a
    // subscription.
    QVERIFY(!controller.didSubscribe());
    QVERIFY(!controller.isActivityIndicatorAnimating());

    controller.webView()->page()->runJavaScript("document.getElementById('f').submit();");
    QVERIFY(fixtures::waitUntil([&] { return m_server->requestCount("/subscribe") == 1; }));
    // Polled separately, since the server seeing the request and the controller raising its flag
    // are two events with no fixed delay between them.
    QVERIFY(fixtures::waitUntil([&] { return controller.didSubscribe(); }));
    QCOMPARE(m_server->requests().last().method, QByteArray("POST"));
    // No delegate is set here, so an empty log means that no alert was shown.
    QVERIFY(m_log.isEmpty());
}

void tst_LHSubscribeToNewsletterWindowController::unreachablePageIsReportedOnce()
{
    // Overrides the address from init() with a port on which nothing listens, so the connection
    // itself fails.
    LHSubscribeToNewsletterSettings::setSignupPageURL(
        QUrl(QStringLiteral("http://127.0.0.1:%1/newsletter/signup.html")
                 .arg(fixtures::LocalWebServer::closedPort())));
    LHSubscribeToNewsletterWindowController controller;
    RecordingDelegate delegate(&m_log);
    controller.setDelegate(&delegate);
    controller.showWindow();
    // Checked before any waiting, so the indicator has to be started by showWindow() itself.
    QVERIFY(controller.isActivityIndicatorAnimating());
    // Waits for the later of the two entries; the alert has to be in the log by then.
    QVERIFY(fixtures::waitUntil([&] { return m_log.contains("failed to connect"); }));
    // Presented first, then the delegate; once.
    QCOMPARE(m_log.size(), 2);
    QCOMPARE(m_log[0], QStringLiteral("alert: The newsletter page could not be loaded."));
    QCOMPARE(m_log[1], QStringLiteral("failed to connect"));
    QVERIFY(!controller.isActivityIndicatorAnimating());
    QVERIFY(controller.activityIndicator()->isHidden());
    QVERIFY(controller.statusLabel()->isVisible());
    QCOMPARE(controller.statusLabel()->text(), QStringLiteral("Could not load."));
    // Alone, not over the engine's own error page.
    QVERIFY(controller.webView()->isHidden());
    QVERIFY(!controller.didLoadMainFrame());
    // The delegate was declared after the controller and is destroyed before it, so the controller
    // must let go of it first.
    controller.setDelegate(nullptr);
}

void tst_LHSubscribeToNewsletterWindowController::linksToOtherSitesGoToTheBrowser()
{
    LHSubscribeToNewsletterWindowController controller;
    waitForPage(controller);
    // Remembered to prove at the end that none of the three attempts moved the page.
    const QUrl home = controller.webView()->page()->url();
    QWebEnginePage *page = controller.webView()->page();

    page->runJavaScript("document.getElementById('away').click();");
    // Each attempt is awaited before the next one starts, so the index in the list identifies the
    // attempt it came from.
    QVERIFY(fixtures::waitUntil([&] { return m_urls.opened.size() == 1; }));
    QCOMPARE(m_urls.opened[0],
             QUrl(QStringLiteral("http://localhost:%1/elsewhere").arg(m_server->port())));

    // A page asking for a new window.
    page->runJavaScript("document.getElementById('popup').click();");
    QVERIFY(fixtures::waitUntil([&] { return m_urls.opened.size() == 2; }));
    QCOMPARE(m_urls.opened[1], QUrl("https://shop.example/offer"));

    // A script sending the window somewhere else.
    page->runJavaScript("window.location.href = 'https://tracker.example/';");
    QVERIFY(fixtures::waitUntil([&] { return m_urls.opened.size() == 3; }));
    QCOMPARE(page->url(), home);
    // The link pointed at this very server's port, so a count of zero shows that the request was
    // stopped before it was sent.
    QCOMPARE(m_server->requestCount("/elsewhere"), 0);
    // A navigation turned away must not be mistaken for a failed load, which would raise the
    // alert.
    QVERIFY2(m_log.isEmpty(), qPrintable(m_log.join('|')));
}

void tst_LHSubscribeToNewsletterWindowController::downloadsAreRefused()
{
    m_server->setAnswer("/tool.zip", {200, "application/zip", QByteArray(4096, 'z')});
    // The attachment header makes the engine treat the answer as a download instead of a page to
    // show.
    m_server->setExtraHeaders("/tool.zip",
                              "Content-Disposition: attachment; filename=tool.zip\r\n");
    LHSubscribeToNewsletterWindowController controller;
    waitForPage(controller);
    QWebEnginePage *page = controller.webView()->page();
    QList<QWebEngineDownloadRequest::DownloadState> states;
    // Qt calls slots in the order they were connected. This one is added after the page has
    // loaded, so it records the state left by handlers connected earlier; with none of them
    // refusing, it would see a download that is merely requested.
    connect(page->profile(), &QWebEngineProfile::downloadRequested, this,
            [&](QWebEngineDownloadRequest *download) { states << download->state(); });
    // The address stays on the page's own site, so the rule for links to other sites does not step
    // in first.
    page->runJavaScript("window.location.href = '/tool.zip';");
    QVERIFY(fixtures::waitUntil([&] { return !states.isEmpty(); }));
    QCOMPARE(states.first(), QWebEngineDownloadRequest::DownloadCancelled);
    QCOMPARE(page->url(), LHSubscribeToNewsletterSettings::signupPageURL());
}

void tst_LHSubscribeToNewsletterWindowController::permissionRequestsAreRefused()
{
    LHSubscribeToNewsletterWindowController controller;
    waitForPage(controller);
    QWebEnginePage *page = controller.webView()->page();
    page->runJavaScript(
        "Notification.requestPermission().then(p => document.title = 'notify ' + p);"
        "navigator.geolocation.getCurrentPosition("
        "  () => document.title += ' located',"
        "  e => document.title += ' location ' + e.code);");
    // The notification answer assigns the title and the location answer appends to it, giving
    // "notify denied" and then " location 1". A granted position would append " located", which
    // does not contain "location", so the wait would run out and fail.
    QVERIFY(fixtures::waitUntil([&] { return page->title().contains("location"); }));
    // 1 is the refusal of permission.
    QCOMPARE(page->title(), QStringLiteral("notify denied location 1"));
}

void tst_LHSubscribeToNewsletterWindowController::dividerDoesNotMove()
{
    LHSubscribeToNewsletterWindowController controller;
    controller.showWindow();
    QSplitter *split = controller.splitView();
    // The splitter has its final sizes only once the window is laid out and on screen; sizes read
    // earlier could change without any drag.
    QVERIFY(QTest::qWaitForWindowExposed(controller.window()));
    const QList<int> sizes = split->sizes();
    // Handle 1 lies between the first and second widget; Qt keeps handle 0 hidden at the edge.
    QSplitterHandle *handle = split->handle(1);
    const QPoint centre = handle->rect().center();
    // Sends the event straight to the handle, so the real pointer is not involved. The buttons
    // argument is what is held after the event, hence none for the release.
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, handle->mapToGlobal(at), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(handle, &event);
    };
    send(QEvent::MouseButtonPress, centre, Qt::LeftButton);
    send(QEvent::MouseMove, centre - QPoint(150, 0), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, centre - QPoint(150, 0), Qt::NoButton);
    QCOMPARE(split->sizes(), sizes);
    // The separator line sits on the web view's right edge.
    const QWebEngineView *web = controller.webView();
    // A point at x equal to the width lies one pixel past the web view, so 1 is taken off: a view
    // 600 wide starting at 0 gives 599, its last column.
    QCOMPARE(controller.verticalSeparator()->x(),
             web->mapTo(controller.window(), QPoint(web->width(), 0)).x() - 1);
}

void tst_LHSubscribeToNewsletterWindowController::closingTellsTheDelegateOnceBeforeClosing()
{
    LHSubscribeToNewsletterWindowController controller;
    RecordingDelegate delegate(&m_log);
    controller.setDelegate(&delegate);
    controller.showWindow();
    QVERIFY(QTest::qWaitForWindowExposed(controller.window()));
    QVERIFY(controller.window()->close());
    QVERIFY(!controller.window()->isVisible());
    // Closing an already hidden window must not add a second entry.
    controller.window()->close();
    QCOMPARE(m_log, QStringList {"will close (visible)"});
}

int main(int argc, char **argv)
{
    // Has to stay above the application object, since the web engine needs part of its setup
    // before that exists.
    fixtures::prepareWebEngine();
    QApplication app(argc, argv);
    // Declared after the application, so the test object and its members are destroyed while the
    // application still exists.
    tst_LHSubscribeToNewsletterWindowController test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lhsubscribetonewsletterwindowcontroller.moc"

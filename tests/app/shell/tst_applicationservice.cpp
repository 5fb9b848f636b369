/*
 * Calls the ApplicationService over the session bus and checks what reaches the delegate's
 * partners, then covers how command-line arguments become the URIs such a call carries. One set of
 * partners, delegate and service is built in initTestCase and shared by all tests, so init clears
 * what earlier calls recorded. A request leaves through a second connection of the same process,
 * is answered on the same thread's event loop, and ends as a status item click, a path put to the
 * editors or a URL given to the listener.
 */
#include "StartupDoubles.h"

#include "shell/AppDelegate.h"
#include "shell/ApplicationService.h"
#include "shell/QBPopoverMenuBarItemPositionSynchronizer.h"
#include "shell/QBStatusItem.h"

#include "support/ByteNamedFolder.h"
#include "support/FolderFixtures.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <unistd.h>

using namespace doubles;

namespace {

// Qt's local name for the second connection, by which call() finds it again and cleanupTestCase()
// closes it. It is not a name on the bus.
const QLatin1String ClientConnectionName("quillbox-test-client");
const QLatin1String AccessDenied("org.freedesktop.DBus.Error.AccessDenied");

} // namespace

class TestApplicationService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void activateClicksTheStatusItem();
    void openSendsFilesToTheDelegateAndURLsToTheirHandler();
    void callsOfAnotherUserAreRefused_data();
    void callsOfAnotherUserAreRefused();
    void commandLineArgumentsBecomeURIs_data();
    void commandLineArgumentsBecomeURIs();
    void byteNamesReachTheDelegateAsThemselves_data();
    void byteNamesReachTheDelegateAsThemselves();

private:
    // Calls the service from another connection, as another program would.
    QDBusMessage call(const QString &method, const QVariantList &arguments);

    QTemporaryDir m_home;
    // Listed in order of dependence. Members are destroyed in reverse, so the service goes before
    // the delegate it points to, and the delegate before its partners.
    std::unique_ptr<Partners> m_partners;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<ApplicationService> m_service;
};

void TestApplicationService::initTestCase()
{
    QVERIFY(fixtures::useAsHome(m_home));
    QDBusConnection bus = QDBusConnection::sessionBus();
    QVERIFY2(bus.isConnected(), "run under dbus-run-session");
    m_partners = std::make_unique<Partners>();
    m_delegate = std::make_unique<AppDelegate>(m_partners->make());
    // Launching creates the status item that the click tests attach their spies to, so it comes
    // before the service is exported.
    m_delegate->applicationDidFinishLaunching();
    m_service = std::make_unique<ApplicationService>();
    m_service->setDelegate(m_delegate.get());
    QVERIFY(m_service->exportOn(bus));
    QVERIFY(QDBusConnection::connectToBus(QDBusConnection::SessionBus, ClientConnectionName)
                .isConnected());
}

// Resetting the uid lookup matters most: the one installed by the refusal test refers to a local
// variable of that test and would turn down every later call.
void TestApplicationService::init()
{
    m_service->setUidLookupForTesting({});
    m_partners->editors.askedPaths.clear();
    m_partners->urlListener->received.clear();
}

// The client leaves first, then the service, and the delegate last, because the service holds a
// plain pointer to it.
void TestApplicationService::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(ClientConnectionName);
    m_service.reset();
    m_delegate.reset();
}

QDBusMessage TestApplicationService::call(const QString &method, const QVariantList &arguments)
{
    // Addressed to the unique name of this process's main connection, so the tests need no
    // well-known name on the bus.
    QDBusMessage message =
        QDBusMessage::createMethodCall(QDBusConnection::sessionBus().baseService(),
                                       ApplicationObjectPath, ApplicationInterfaceName, method);
    message.setArguments(arguments);
    // The service answers on this thread's event loop: wait without blocking it.
    QDBusPendingCallWatcher watcher(
        QDBusConnection(ClientConnectionName).asyncCall(message, 30000));
    // If the wait gives up, the empty message returned has the type InvalidMessage, so the
    // callers' checks on the reply type fail.
    if (!fixtures::waitUntil([&] { return watcher.isFinished(); }))
        return {};
    return watcher.reply();
}

void TestApplicationService::activateClicksTheStatusItem()
{
    QSignalSpy clicks(m_delegate->menuBarItemPositionSynchronizer()->statusItem(),
                      &QBStatusItem::clicked);
    const QDBusMessage reply = call(QStringLiteral("Activate"), {QVariantMap()});
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    QCOMPARE(clicks.count(), 1);
}

// Of the four URIs, the first and third become paths, with %20 decoded and localhost taken as this
// machine. The second goes to the URL listener unchanged. The one naming another host is dropped,
// yet the call still succeeds.
void TestApplicationService::openSendsFilesToTheDelegateAndURLsToTheirHandler()
{
    const QString scheme = QStringLiteral("qbpmasdocumentcreator:?directory=/tmp&extension=md");
    const QStringList uris {QStringLiteral("file:///home/user/my%20notes.txt"), scheme,
                            QStringLiteral("file://localhost/home/user/b.txt"),
                            QStringLiteral("file://elsewhere/home/user/c.txt")};
    const QDBusMessage reply = call(QStringLiteral("Open"), {uris, QVariantMap()});
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);

    QCOMPARE(m_partners->editors.askedPaths,
             (QStringList {QStringLiteral("/home/user/my notes.txt"),
                           QStringLiteral("/home/user/b.txt")}));
    QCOMPARE(m_partners->urlListener->received, QList<QUrl> {QUrl(scheme)});
}

void TestApplicationService::callsOfAnotherUserAreRefused_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<bool>("busKnowsTheUser");
    const QVariantList open {QStringList {QStringLiteral("file:///home/user/a.txt")},
                             QVariantMap()};
    QTest::newRow("Activate") << QStringLiteral("Activate") << QVariantList {QVariantMap()} << true;
    QTest::newRow("Open") << QStringLiteral("Open") << open << true;
    QTest::newRow("ActivateAction")
        << QStringLiteral("ActivateAction")
        << QVariantList {QStringLiteral("quit"), QVariantList(), QVariantMap()} << true;
    // An unknown caller must be refused just like a foreign one, so a failed lookup does not let a
    // call through.
    QTest::newRow("Open, the bus does not say who calls")
        << QStringLiteral("Open") << open << false;
}

void TestApplicationService::callsOfAnotherUserAreRefused()
{
    QFETCH(QString, method);
    QFETCH(QVariantList, arguments);
    QFETCH(bool, busKnowsTheUser);
    QString askedAbout;
    m_service->setUidLookupForTesting(
        [&askedAbout, busKnowsTheUser](const QString &sender) -> std::optional<uint> {
            // Kept so that the test can confirm that the lookup was about the calling connection's
            // unique name.
            askedAbout = sender;
            if (!busKnowsTheUser)
                return std::nullopt;
            // One more than the own uid is certain to differ from it, whoever runs the test.
            return ::getuid() + 1;
        });
    QSignalSpy clicks(m_delegate->menuBarItemPositionSynchronizer()->statusItem(),
                      &QBStatusItem::clicked);

    const QDBusMessage reply = call(method, arguments);
    QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
    QCOMPARE(reply.errorName(), AccessDenied);
    QCOMPARE(askedAbout, QDBusConnection(ClientConnectionName).baseService());
    // The error reply alone would not show that the request had no effect, so clicks and asked
    // paths are checked too.
    QCOMPARE(clicks.count(), 0);
    QVERIFY(m_partners->editors.askedPaths.isEmpty());
}

void TestApplicationService::commandLineArgumentsBecomeURIs_data()
{
    QTest::addColumn<QString>("argument");
    // Either the URI handed over as it is, or the path the file URI must name.
    QTest::addColumn<QString>("expectedURI");
    QTest::addColumn<QString>("expectedPath");

    QTest::newRow("relative path")
        << QStringLiteral("notes/today.txt") << QString() << QStringLiteral("notes/today.txt");
    QTest::newRow("blank and hash")
        << QStringLiteral("my file #1?.txt") << QString() << QStringLiteral("my file #1?.txt");
    QTest::newRow("absolute path")
        << QStringLiteral("/etc/hosts") << QString() << QStringLiteral("/etc/hosts");
    QTest::newRow("web address") << QStringLiteral("https://example.org/a?b=c")
                                 << QStringLiteral("https://example.org/a?b=c") << QString();
    QTest::newRow("own scheme")
        << QStringLiteral("qbpmasdocumentcreator:?directory=/tmp&extension=txt")
        << QStringLiteral("qbpmasdocumentcreator:?directory=/tmp&extension=txt") << QString();
    QTest::newRow("file URI") << QStringLiteral("file:///tmp/a%20b")
                              << QStringLiteral("file:///tmp/a%20b") << QString();
    // The name parses as a URL with the scheme "notes". The test body creates a file of that name
    // in the working directory, and an existing file takes precedence over that reading.
    QTest::newRow("file whose name looks like a URL")
        << QStringLiteral("notes:today.txt") << QString() << QStringLiteral("notes:today.txt");
}

void TestApplicationService::commandLineArgumentsBecomeURIs()
{
    QFETCH(QString, argument);
    QFETCH(QString, expectedURI);
    QFETCH(QString, expectedPath);
    QTemporaryDir workingDirectory;
    QVERIFY(workingDirectory.isValid());
    QVERIFY(fixtures::writeFile(workingDirectory.filePath(QStringLiteral("notes:today.txt")), "x"));

    const QStringList uris = urisFromCommandLineArguments({argument}, workingDirectory.path());
    QCOMPARE(uris.size(), 1);
    // An empty expected URI marks the rows whose argument is a path. The others must come through
    // unchanged.
    if (!expectedURI.isEmpty()) {
        QCOMPARE(uris[0], expectedURI);
        return;
    }
    const QUrl url(uris[0]);
    QVERIFY(url.isLocalFile());
    // Going back through QUrl checks the escaping: were # left bare in "my file #1?.txt", the rest
    // would become a fragment and the path would end at "my file ". An absolute argument such as
    // /etc/hosts ignores the working directory.
    QCOMPARE(url.toLocalFile(), QDir(workingDirectory.path()).absoluteFilePath(expectedPath));
}

void TestApplicationService::byteNamesReachTheDelegateAsThemselves_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("lookAlike");
    QTest::addColumn<bool>("relative");
    // The byte e9 followed by a dot is not valid UTF-8, and ef bf bd encodes the replacement
    // character usually displayed for such bytes. The two names therefore look the same but belong
    // to different files.
    QTest::newRow("Latin-1") << QByteArray("caf\xe9.txt") << QByteArray("caf\xef\xbf\xbd.txt")
                             << false;
    QTest::newRow("lone 0xFF, relative")
        << QByteArray("report\xff.txt") << QByteArray("report\xef\xbf\xbd.txt") << true;
}

// A start hands its files over as URIs: the running instance opens the file the start named, not
// the one whose name shows the same.
void TestApplicationService::byteNamesReachTheDelegateAsThemselves()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, lookAlike);
    QFETCH(bool, relative);
    fixtures::ByteNamedFolder folder;
    QVERIFY(folder.isValid());
    // Both files exist, so a conversion that loses the original byte would find the look-alike
    // instead of failing visibly.
    QVERIFY(folder.makeFile(name) && folder.makeFile(lookAlike));

    const QString argument = relative ? platform::decodeFileName(name) : folder.path(name);
    const QStringList uris = urisFromCommandLineArguments({argument}, folder.path());
    QCOMPARE(uris.size(), 1);
    const QDBusMessage reply = call(QStringLiteral("Open"), {uris, QVariantMap()});
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    QCOMPARE(m_partners->editors.askedPaths.size(), 1);
    // Compared as bytes, because that is where the two names differ for certain.
    QCOMPARE(platform::encodeFileName(m_partners->editors.askedPaths.first()),
             folder.bytes() + '/' + name);
}

QTEST_MAIN(TestApplicationService)
#include "tst_applicationservice.moc"

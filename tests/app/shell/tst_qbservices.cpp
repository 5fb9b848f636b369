// The services over the session bus: a second connection calls them as another program would,
// the real move service moves files, and what the user is told is recorded.
#include "ServicesFixtures.h"

#include "shell/QBScreenCaptureTask.h"
#include "shell/QBServicesBusObject.h"

#include <QLabel>
#include <QScrollArea>

#include "filemanager/operations/LHChecksumViewerWindowController.h"

#include "filemanager/model/LHSimulatedFSEventDirectoryChangeNotificationCenter.h"
#include "platform/files/PrivateTemporaryFolder.h"
#include "support/ByteNamedFolder.h"
#include "support/FolderFixtures.h"
#include "support/Wait.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

using namespace services;
using namespace std::chrono_literals;

namespace {

// A connection of its own has its own unique bus name, so the service sees these calls coming from
// a different sender than itself. call uses it unless told otherwise.
const QLatin1String ClientConnectionName("quillbox-services-client");

// Answers what the services' reply would be after the move service said so.
class ScriptedMover : public QBPMoveFilesXPCServiceProtocol
{
public:
    // The defaults describe a move with nothing to report; a test changes them before handing the
    // mover to the service.
    bool success = true;
    QStringList failedItems;
    QStringList messages;
    int calls = 0;
    // Replies before returning and touches no file, so the sources stay where they are whatever
    // the script says.
    void moveFilesAtURLs(const QList<QByteArray> &, const QByteArray &, bool, Reply reply) override
    {
        ++calls;
        reply(success, failedItems, messages);
    }
};

// The desktop portal's screenshot, as a desktop serves it: the answer comes as a signal on the
// request's object, after the call.
class FakeScreenshotPortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")

public:
    // Replaced by the test with the connection the portal is registered on; the Response signal
    // must leave through that same connection.
    QDBusConnection bus {QString()};
    QString picture;
    // The code sent back in Response: 0 for a picture taken, 1 for a request the user cancelled.
    uint response = 0;
    QVariantMap lastOptions;

public Q_SLOTS:
    QDBusObjectPath Screenshot(const QString &, const QVariantMap &options,
                               const QDBusMessage &message)
    {
        lastOptions = options;
        // Builds the request path the portal interface prescribes, from the caller's unique name
        // and its token: ":1.42" with the token "t" ends in "request/1_42/t". The caller can work
        // out the same path and listen there before it calls.
        QString sender = message.service().mid(1);
        sender.replace(u'.', u'_');
        const QString path =
            QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                .arg(sender, options.value(QStringLiteral("handle_token")).toString());
        // Puts the signal off to a later turn of the event loop, after this slot has returned the
        // path. With this as context, the timer does nothing once the portal is destroyed.
        QTimer::singleShot(0, this, [this, path] {
            QDBusMessage signal = QDBusMessage::createSignal(
                path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
            // The code comes first, then the results. The uri is sent for a cancelled request too,
            // so a client that looked only at the map would take the file anyway.
            signal << response
                   << QVariantMap {
                          {QStringLiteral("uri"), QUrl::fromLocalFile(picture).toString()}};
            bus.send(signal);
        });
        return QDBusObjectPath(path);
    }
};

// True only if the file opened and took every byte. It is closed, and so flushed, when the
// function returns, which lets callers use the file at once.
bool writeFile(const QString &path, const QByteArray &data = "x")
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

} // namespace

// Calls go out on a second bus connection and are answered by the object exported on the first,
// both on this thread. initTestCase exports that object once; init then makes a folder with an
// empty "shown" inside and points a new provider at it. A test usually puts its sources beside
// "shown", sends a method by name through call, and compares the answer, what the recorder saw and
// what is on disk. The QBServices instance outlives each test, so cleanup takes back the scripted
// parts.
class TestQBServices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void moveHereMovesFilesIntoTheShownFolder();
    void aNameClashIsToldThenTheSoundPlays();
    void failedItemsGetOneAlertEach_data();
    void failedItemsGetOneAlertEach();
    void aFailedOperationNamesEverySource();
    void aMoverThatCannotStartStillEndsTheRequest();
    void aVanishedSourceGetsItsOwnAlert();
    void noSourceLeftGivesOneAlert();
    void pathsMustBeAbsoluteAndAreCleaned();
    void pathsBecomeTheURLsOfTheirCleanedForm_data();
    void pathsBecomeTheURLsOfTheirCleanedForm();
    void moveHereTakesByteNamesAsFileURIs_data();
    void moveHereTakesByteNamesAsFileURIs();
    void callersOfAnotherUserAreRefused();
    void eachCallerIsCheckedOnItsOwn();

    void checksumsListOnlyRegularFilesOnce_data();
    void checksumsListOnlyRegularFilesOnce();

    void showFilesOpensThePopoverWithoutActivating();
    void showFilesIsRefusedWhileEditing();
    void openFoldersInNewTabsSelectsTheLast();

    void screenshotNamesFollowTheDateAndTime();
    void fullScreenshotsOfTwoScreens();
    void aScreenshotClashGetsAChangedNameAndNoSound();
    void screenshotFailuresLeaveNoFolder_data();
    void screenshotFailuresLeaveNoFolder();
    void theDesktopPortalTakesTheScreenshot_data();
    void theDesktopPortalTakesTheScreenshot();

private:
    QString call(const QString &method, const QVariantList &arguments, QString *errorName = nullptr,
                 const QString &client = ClientConnectionName);
    QStringList temporaryFolders() const;

    QTemporaryDir m_home;
    QTemporaryDir m_temporaryRoot;
    std::unique_ptr<QTemporaryDir> m_folder;
    FakeProvider m_provider;
    QBServicesBusHost m_host;
    // Built with the address of m_host, so it has to stay declared after it; members are destroyed
    // in reverse order, which keeps the host alive for longer than the object.
    QBServicesBusObject m_object {&m_host};
    // The unique name of the exporting connection. Calls are addressed to it directly, so the
    // tests need no well-known service name on the bus.
    QString m_address;
};

void TestQBServices::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(fixtures::useAsHome(m_home));
    QDBusConnection bus = QDBusConnection::sessionBus();
    // A failure here skips the whole run, since Qt Test runs no test after a failed initTestCase.
    QVERIFY2(bus.isConnected(), "run under dbus-run-session");
    QVERIFY(m_object.exportOn(bus));
    // The object keeps this one pointer for the whole run. init therefore assigns over m_provider
    // and never replaces it with another object.
    m_object.setProvider(&m_provider);
    m_address = bus.baseService();
    QVERIFY(QDBusConnection::connectToBus(QDBusConnection::SessionBus, ClientConnectionName)
                .isConnected());
    platform::PrivateTemporaryFolder::setRootPathForTesting(m_temporaryRoot.path());
}

void TestQBServices::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("shown")));
    // Drops the calls and requests recorded by the test before. The folder is set after it, since
    // the assignment overwrites every field.
    m_provider = FakeProvider();
    m_provider.shownFolder =
        QUrl::fromLocalFile(m_folder->filePath(QStringLiteral("shown")) + u'/');
    // A test that stops at a failed check can leave a look-up that refers to its own locals. It is
    // replaced here before the next call can use it.
    m_object.setUidLookupForTesting({});
}

void TestQBServices::cleanup()
{
    QBServices::sharedServices()->setMoveServiceForTesting(nullptr);
    // The grabbers capture pictures on the test's stack by reference, so none may stay installed
    // once the test has returned.
    QBScreenCaptureTask::setScreenGrabberForTesting({});
    // Checked after every test: a move still pending here would run on into the next one.
    QCOMPARE(QBServices::sharedServices()->pendingMoveCount(), 0);
}

void TestQBServices::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(ClientConnectionName);
    platform::PrivateTemporaryFolder::setRootPathForTesting({});
}

// Folds every outcome into one string: the service's first return value, "<error>" for a D-Bus
// error, whose name goes to errorName if given, or "<no reply>" when the wait runs out. errorName
// is left untouched unless an error came back.
QString TestQBServices::call(const QString &method, const QVariantList &arguments,
                             QString *errorName, const QString &client)
{
    QDBusMessage message = QDBusMessage::createMethodCall(m_address, ApplicationObjectPath,
                                                          QBServicesInterfaceName, method);
    message.setArguments(arguments);
    // The bus timeout and the wait below are both 60 seconds, so a silent service shows up as
    // "<error>" or "<no reply>", depending on which ends first.
    QDBusPendingCall pending = QDBusConnection(client).asyncCall(message, 60000);
    // The service answers on this thread's event loop: serve it while waiting.
    if (!fixtures::waitUntil([&] { return pending.isFinished(); }, 60s))
        return QStringLiteral("<no reply>");
    const QDBusMessage reply = pending.reply();
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (errorName)
            *errorName = reply.errorName();
        return QStringLiteral("<error>");
    }
    // value(0) gives an empty string if the reply has no arguments, so such a reply reads the same
    // as a success with nothing to tell.
    return reply.arguments().value(0).toString();
}

QStringList TestQBServices::temporaryFolders() const
{
    // Without NoDotAndDotDot the list would hold "." and ".." and never be empty, and the tests
    // wait for it to become empty.
    return QDir(m_temporaryRoot.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
}

void TestQBServices::moveHereMovesFilesIntoTheShownFolder()
{
    TellingRecorder recorder;
    // The event stream leaves out this process's moves: the open views learn of them here.
    auto &centre = LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter();
    QList<QUrl> announcedFolders;
    // What the views are told: each record's kind, URL and folder flag.
    QStringList added;
    QStringList removed;
    // Given to the centre as the owner of the observer, which writes into the lists above by
    // reference. It is declared after them, so it is destroyed before they are.
    QObject owner;
    centre.addObserver(
        [&](const platform::Notification &note) {
            const auto *token =
                LHSimulatedFSEventDirectoryChangeNotificationCenter::tokenOfNotification(note);
            // Other notifications carry no token and have neither folder nor changes to record.
            if (!token)
                return;
            announcedFolders.append(token->parentDirectoryForEvent());
            for (const auto &change :
                 LHSimulatedFSEventDirectoryChangeNotificationCenter::changesOfNotification(note)) {
                // Both parts go in through one arg call, so a percent sign in a path is not taken
                // for a place marker.
                const QString entry = QStringLiteral("%1%2").arg(
                    change->URL().toLocalFile(),
                    change->isItemDirectory() ? QStringLiteral(" (folder)") : QString());
                if (change->changeType() == LHDirectoryWatcherChangeTypeFileAdded)
                    added.append(entry);
                else if (change->changeType() == LHDirectoryWatcherChangeTypeFileRemoved)
                    removed.append(entry);
            }
        },
        &owner);
    const QString a = m_folder->filePath(QStringLiteral("a.txt"));
    const QString b = m_folder->filePath(QStringLiteral("b.txt"));
    const QString c = m_folder->filePath(QStringLiteral("c"));
    QVERIFY(writeFile(a) && writeFile(b) && QDir().mkdir(c));
    QCOMPARE(call(QStringLiteral("MoveHere"), {QStringList {a, b, c}}), QString());
    // The announcement may arrive after the reply, hence the polling. The comparison is by URL, so
    // the folder must be announced with its closing slash, as shownFolder has it.
    QTRY_VERIFY_WITH_TIMEOUT(announcedFolders.contains(m_provider.shownFolder), 10000);
    // The reply comes with every file in place.
    QVERIFY(QFile::exists(m_folder->filePath(QStringLiteral("shown/a.txt"))));
    QVERIFY(QFile::exists(m_folder->filePath(QStringLiteral("shown/b.txt"))));
    QVERIFY(QFileInfo(m_folder->filePath(QStringLiteral("shown/c"))).isDir());
    QVERIFY(!QFile::exists(a) && !QFile::exists(b) && !QFile::exists(c));
    // Arrivals as added items (a folder in its folder form), departures as removed ones.
    QTRY_COMPARE_WITH_TIMEOUT(added.size(), 3, 10000);
    // The records have to come in the order of the request, and only the folder carries the
    // closing slash and the mark.
    QCOMPARE(added,
             (QStringList {m_folder->filePath(QStringLiteral("shown/a.txt")),
                           m_folder->filePath(QStringLiteral("shown/b.txt")),
                           m_folder->filePath(QStringLiteral("shown/c/")) +
                               QStringLiteral(" (folder)")}));
    QTRY_COMPARE_WITH_TIMEOUT(removed.size(), 3, 10000);
    // The files must match exactly. The folder is compared by its beginning only, so its departure
    // may be told with or without the closing slash and the mark.
    QCOMPARE(removed.mid(0, 2), (QStringList {a, b}));
    QVERIFY(removed.at(2).startsWith(c));
    // One sound for three items, and no beep or alert beside it, since the whole list is compared.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.kinds(), QStringList {QStringLiteral("sound")}, 10000);
}

void TestQBServices::aNameClashIsToldThenTheSoundPlays()
{
    TellingRecorder recorder;
    const QString a = m_folder->filePath(QStringLiteral("a.txt"));
    const QString b = m_folder->filePath(QStringLiteral("b.txt"));
    QVERIFY(writeFile(a, "new") && writeFile(b));
    // The two contents differ so that the check further down can tell a kept file from a replaced
    // one.
    QVERIFY(writeFile(m_folder->filePath(QStringLiteral("shown/a.txt")), "old"));
    // The caller hears of the item that stayed, as the alert tells it.
    const QString answer = call(QStringLiteral("MoveHere"), {QStringList {a, b}});
    // Only the first line is fixed. The rest is the text of the real move service, which the test
    // requires to be there but does not spell out.
    QVERIFY2(answer.startsWith(QLatin1String("Failed to move: a.txt\n")), qPrintable(answer));
    QTRY_COMPARE_WITH_TIMEOUT(
        recorder.kinds(),
        (QStringList {QStringLiteral("beep"), QStringLiteral("alert"), QStringLiteral("sound")}),
        10000);
    // The comparison above leaves the test unless there is exactly one alert, so constFirst cannot
    // meet an empty list here.
    const Told alert = recorder.alerts().constFirst();
    QCOMPARE(alert.message, QStringLiteral("Failed to move: a.txt"));
    QVERIFY2(!alert.informative.isEmpty(), "the service's message");
    // Nothing was replaced; the other file moved.
    QFile kept(m_folder->filePath(QStringLiteral("shown/a.txt")));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("old"));
    QVERIFY(QFile::exists(a));
    QVERIFY(QFile::exists(m_folder->filePath(QStringLiteral("shown/b.txt"))));
}

void TestQBServices::failedItemsGetOneAlertEach_data()
{
    QTest::addColumn<QStringList>("failedItems");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("informativeTexts");
    // Messages pair with items by position: "a" gets "m1", "b" gets "m2", and "c", past the end of
    // the messages, gets an alert without further text.
    QTest::newRow("three failures, two messages")
        << QStringList {"a", "b", "c"} << QStringList {"m1", "m2"} << QStringList {"m1", "m2", ""};
    QTest::newRow("one failure, no message")
        << QStringList {"a"} << QStringList {} << QStringList {""};
}

void TestQBServices::failedItemsGetOneAlertEach()
{
    QFETCH(QStringList, failedItems);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, informativeTexts);
    TellingRecorder recorder;
    auto mover = std::make_shared<ScriptedMover>();
    mover->failedItems = failedItems;
    mover->messages = messages;
    // Has to be in place before the call, or the real service would do the move. success stays
    // true, so this is a finished move with some items left behind.
    QBServices::sharedServices()->setMoveServiceForTesting(mover);
    const QString a = m_folder->filePath(QStringLiteral("a.txt"));
    // The source must exist to get as far as the mover. The alerts do not name it: they name the
    // items the mover reports, which here are no files at all.
    QVERIFY(writeFile(a));
    // The caller hears every alert's words.
    QStringList told;
    // Builds the expected answer the way the service joins it. The first row gives "Failed to
    // move: a", "m1", "Failed to move: b", "m2" and "Failed to move: c" on five lines; an item
    // without a message adds no blank line.
    for (qsizetype i = 0; i < failedItems.size(); ++i)
        told.append(QStringLiteral("Failed to move: ") + failedItems.at(i) +
                    (informativeTexts.at(i).isEmpty()
                         ? QString()
                         : QLatin1Char('\n') + informativeTexts.at(i)));
    QCOMPARE(call(QStringLiteral("MoveHere"), {QStringList {a}}), told.join(QLatin1Char('\n')));
    // One beep and one sound frame the alerts, however many there are: three failures make five
    // records, one failure makes three.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.kinds().size(), failedItems.size() + 2, 10000);
    QCOMPARE(recorder.kinds().constFirst(), QStringLiteral("beep"));
    QCOMPARE(recorder.kinds().constLast(), QStringLiteral("sound"));
    const QList<Told> alerts = recorder.alerts();
    QCOMPARE(alerts.size(), failedItems.size());
    for (qsizetype i = 0; i < alerts.size(); ++i) {
        QCOMPARE(alerts.at(i).message, QStringLiteral("Failed to move: ") + failedItems.at(i));
        QCOMPARE(alerts.at(i).informative, informativeTexts.at(i));
    }
}

void TestQBServices::aFailedOperationNamesEverySource()
{
    TellingRecorder recorder;
    auto mover = std::make_shared<ScriptedMover>();
    // A move that failed as a whole reports no items, so the names have to come from the request
    // itself.
    mover->success = false;
    QBServices::sharedServices()->setMoveServiceForTesting(mover);
    const QString a = m_folder->filePath(QStringLiteral("a.txt"));
    const QString b = m_folder->filePath(QStringLiteral("b.txt"));
    QVERIFY(writeFile(a) && writeFile(b));
    // One alert covers all sources, joined with a comma, where failed items of a finished move get
    // one alert each. No sound follows, as the list of kinds below shows.
    QCOMPARE(call(QStringLiteral("MoveHere"), {QStringList {a, b}}),
             QStringLiteral("Failed to move: a.txt, b.txt\nError moving files."));
    QTRY_COMPARE_WITH_TIMEOUT(
        recorder.kinds(), (QStringList {QStringLiteral("beep"), QStringLiteral("alert")}), 10000);
    QCOMPARE(recorder.alerts().constFirst().message,
             QStringLiteral("Failed to move: a.txt, b.txt"));
    QCOMPARE(recorder.alerts().constFirst().informative, QStringLiteral("Error moving files."));
}

void TestQBServices::aMoverThatCannotStartStillEndsTheRequest()
{
    TellingRecorder recorder;
    // With false as the second argument no move gets going, and the request has to end without any
    // reply from a mover.
    QBServices::sharedServices()->setMoveServiceForTesting(nullptr, false);
    const QString a = m_folder->filePath(QStringLiteral("a.txt"));
    QVERIFY(writeFile(a));
    QCOMPARE(call(QStringLiteral("MoveHere"), {QStringList {a}}),
             QStringLiteral("Failed to move: a.txt\nFailed to start move operation service."));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.alerts().size(), 1, 10000);
    QCOMPARE(recorder.alerts().constFirst().message, QStringLiteral("Failed to move: a.txt"));
    QCOMPARE(recorder.alerts().constFirst().informative,
             QStringLiteral("Failed to start move operation service."));
    // The request must not stay counted as running after the failed start, and the source must be
    // left where it was.
    QVERIFY(!QBServices::sharedServices()->hasRunningMoveToQuillboxPlusOperation());
    QVERIFY(QFile::exists(a));
}

void TestQBServices::aVanishedSourceGetsItsOwnAlert()
{
    TellingRecorder recorder;
    const QString a = m_folder->filePath(QStringLiteral("a.txt"));
    const QString gone = m_folder->filePath(QStringLiteral("gone.txt"));
    QVERIFY(writeFile(a));
    const QString answer = call(QStringLiteral("MoveHere"), {QStringList {a, gone}});
    // Only the beginning is fixed, as the service may add its own explanation after the name.
    QVERIFY2(answer.startsWith(QLatin1String("Failed to move: gone.txt")), qPrintable(answer));
    // Three records with a single alert among them: the missing file is told once, and the file
    // that exists still moves, as the last check shows.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.kinds().size(), 3, 10000);
    QCOMPARE(recorder.alerts().size(), 1);
    QCOMPARE(recorder.alerts().constFirst().message, QStringLiteral("Failed to move: gone.txt"));
    QVERIFY(QFile::exists(m_folder->filePath(QStringLiteral("shown/a.txt"))));
}

void TestQBServices::noSourceLeftGivesOneAlert()
{
    TellingRecorder recorder;
    const QString gone = m_folder->filePath(QStringLiteral("gone.txt"));
    // With no source left there are no names to give, so the text about the whole request is the
    // alert's message itself, not the smaller text under a "Failed to move" line. No sound is
    // played.
    QCOMPARE(call(QStringLiteral("MoveHere"), {QStringList {gone}}),
             QStringLiteral("Failed to start move operation service because source urls could "
                            "not be determined."));
    QTRY_COMPARE_WITH_TIMEOUT(
        recorder.kinds(), (QStringList {QStringLiteral("beep"), QStringLiteral("alert")}), 10000);
    QCOMPARE(recorder.alerts().constFirst().message,
             QStringLiteral("Failed to start move operation service because source urls could "
                            "not be determined."));
}

void TestQBServices::pathsMustBeAbsoluteAndAreCleaned()
{
    TellingRecorder recorder;
    // The folder has to exist so that the roundabout path below leads to a.txt as written too, and
    // not only after cleaning.
    QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("sub")));
    const QString a = m_folder->filePath(QStringLiteral("a.txt"));
    QVERIFY(writeFile(a));
    // A bus call carries no working folder, so a relative path could only be read against the
    // service's own. It is refused although a.txt exists in the test's folder.
    QCOMPARE(call(QStringLiteral("MoveHere"), {QStringList {QStringLiteral("a.txt")}}),
             QStringLiteral("Failed to detect source files."));
    // Cleaning drops "." and lets ".." cancel "sub", which leaves a.txt directly in the test's
    // folder.
    const QString roundabout = m_folder->filePath(QStringLiteral("sub/./../a.txt"));
    QCOMPARE(call(QStringLiteral("MoveHere"), {QStringList {roundabout}}), QString());
    QVERIFY(QFile::exists(m_folder->filePath(QStringLiteral("shown/a.txt"))));
}

// Only whole parts named "." or ".." and doubled or closing slashes are changed: "/a/../b" becomes
// "/b" and "/a//b" becomes "/a/b", while "/a/..b" and "/a/.../b" hold ordinary names and stay.
// "/a/%41" must keep its percent sign as part of the name and not be decoded to "/a/A".
void TestQBServices::pathsBecomeTheURLsOfTheirCleanedForm_data()
{
    QTest::addColumn<QString>("path");
    // Clean paths, which are taken as they are, and every kind of part that cleaning changes.
    for (const char *path : {"/",      "/a",       "/a/b.txt",     "/a/.hidden", "/a/..b",
                             "/a/b..", "/a/.../b", "/a/b c/ü.txt", "/a/%41",     "//a",
                             "/a//b",  "/a/./b",   "/a/../b",      "/./a",       "/../a",
                             "/a/.",   "/a/..",    "/a/b/",        "/a/b//",     "/.",
                             "/..",    "a",        "./a",          "",           ":/resource"})
        QTest::newRow(*path ? path : "(empty)") << QString::fromUtf8(path);
}

void TestQBServices::pathsBecomeTheURLsOfTheirCleanedForm()
{
    QFETCH(QString, path);
    // The expected value comes from Qt's own functions, so fileURLsOfPaths may take shortcuts but
    // has to agree with them for each path. A relative or empty path gives an empty list, and
    // ":/resource" goes whichever way isAbsolutePath judges it.
    const QList<QUrl> expected = QDir::isAbsolutePath(path)
        ? QList<QUrl> {QUrl::fromLocalFile(QDir::cleanPath(path))}
        : QList<QUrl> {};
    QCOMPARE(QBServicesBusObject::fileURLsOfPaths({path}), expected);
}

void TestQBServices::moveHereTakesByteNamesAsFileURIs_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("lookAlike");
    // The byte E9 is not valid UTF-8 here, and decoding would turn it into U+FFFD. The look-alike
    // holds that very character as EF BF BD, so a service that went through a decoded name would
    // move the wrong file.
    QTest::newRow("Latin-1") << QByteArray("caf\xe9.txt") << QByteArray("caf\xef\xbf\xbd.txt");
    QTest::newRow("lone 0xFF") << QByteArray("report\xff.txt")
                               << QByteArray("report\xef\xbf\xbd.txt");
}

// Bus strings are UTF-8, so a name that is not comes as a file URI whose escapes are its bytes;
// the file it names moves, and the one whose name shows the same stays.
void TestQBServices::moveHereTakesByteNamesAsFileURIs()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, lookAlike);
    TellingRecorder recorder;
    fixtures::ByteNamedFolder source;
    QVERIFY(source.isValid());
    QVERIFY(source.makeFile(name) && source.makeFile(lookAlike));
    // Encodes the raw bytes and keeps the slashes: the first name ends up as "caf%E9.txt". The
    // result is plain ASCII, so it passes over the bus unchanged.
    const QString uri = QStringLiteral("file://") +
        QString::fromLatin1((source.bytes() + '/' + name).toPercentEncoding("/"));

    QCOMPARE(call(QStringLiteral("MoveHere"), {QStringList {uri}}), QString());
    const QString shown = m_folder->filePath(QStringLiteral("shown"));
    // Compared as bytes, since the two names would look equal once decoded to strings.
    QCOMPARE(fixtures::entryBytes(shown), QList<QByteArray> {name});
    QCOMPARE(fixtures::entryBytes(source.path()), QList<QByteArray> {lookAlike});
}

void TestQBServices::callersOfAnotherUserAreRefused()
{
    // Any number but our own user's will do, and every sender gets the same answer.
    m_object.setUidLookupForTesting(
        [](const QString &) { return std::optional<uint>(::getuid() + 1); });
    const QString a = m_folder->filePath(QStringLiteral("a.txt"));
    QVERIFY(writeFile(a));
    // Goes through the list the bus object itself gives, so a service added to that list is tested
    // here as well.
    for (const QString &method : QBServicesBusObject::serviceNames()) {
        QString errorName;
        // SaveScreenshot takes a string and the others a list. Arguments of the wrong type could
        // bring a different D-Bus error and hide whether the caller was refused.
        const QVariantList arguments = method == QLatin1String("SaveScreenshot")
            ? QVariantList {QString()}
            : QVariantList {QStringList {a}};
        QCOMPARE(call(method, arguments, &errorName), QStringLiteral("<error>"));
        QCOMPARE(errorName, QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
    }
    // A refusal has to come before any work: the file has not moved, no checksum window is open
    // and no tab was asked for. The list of windows is shared by all tests, so this also needs
    // earlier ones to have left none.
    QVERIFY(QFile::exists(a));
    QVERIFY(QBServices::sharedServices()->checksumWindowControllers().isEmpty());
    QVERIFY(m_provider.newTabRequests.isEmpty());
}

void TestQBServices::eachCallerIsCheckedOnItsOwn()
{
    // A program of another user beside ours on the bus, both calling again and again: a caller
    // found to be ours is not asked about again, and that lets no other caller through.
    const QString otherClient = QStringLiteral("quillbox-services-other-user");
    QVERIFY(QDBusConnection::connectToBus(QDBusConnection::SessionBus, otherClient).isConnected());
    // A failed check returns from the test early; the guard closes the second client on that way
    // out too.
    const auto disconnect = qScopeGuard([&] { QDBusConnection::disconnectFromBus(otherClient); });
    const QString ours = QDBusConnection(ClientConnectionName).baseService();
    const QString theirs = QDBusConnection(otherClient).baseService();
    QStringList asked;
    // Notes every question, so the test can count how often each sender was looked up.
    m_object.setUidLookupForTesting([&](const QString &sender) {
        asked.append(sender);
        return std::optional<uint>(sender == ours ? ::getuid() : ::getuid() + 1);
    });
    // A missing file tells the two outcomes apart without opening a window: a caller let through
    // hears that no source was found, a refused one gets the access error.
    const QVariantList missing {QStringList {m_folder->filePath(QStringLiteral("missing.txt"))}};
    for (int round = 0; round < 3; ++round) {
        QString errorName;
        // The other user goes first in each round, so from the second round on it calls right
        // after ours has been accepted.
        QCOMPARE(call(QStringLiteral("ViewChecksums"), missing, &errorName, otherClient),
                 QStringLiteral("<error>"));
        QCOMPARE(errorName, QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
        QCOMPARE(call(QStringLiteral("ViewChecksums"), missing),
                 QBServicesText::failedToDetectSourceFiles());
    }
    // Three calls each: ours was looked up once and remembered, while a refusal is not remembered
    // and the question comes up every time.
    QCOMPARE(asked.count(ours), 1);
    QCOMPARE(asked.count(theirs), 3);

    // Callers remembered under one look-up are asked about again under another.
    m_object.setUidLookupForTesting([](const QString &) { return std::optional<uint>(); });
    QString errorName;
    // The same client that was accepted a moment ago is refused now. An unknown user, which is
    // what the empty optional stands for, counts as a stranger.
    QCOMPARE(call(QStringLiteral("ViewChecksums"), missing, &errorName), QStringLiteral("<error>"));
    QCOMPARE(errorName, QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
}

void TestQBServices::checksumsListOnlyRegularFilesOnce_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("listed");
    QTest::newRow("the same file twice") << QStringList {"a.txt", "a.txt"} << 1;
    // Opening a FIFO for reading waits until something writes to it, so reading one for a checksum
    // could hang. It has to be left out by its type and not by trying to read it.
    QTest::newRow("a FIFO and a folder skipped") << QStringList {"fifo", "folder", "a.txt"} << 1;
    QTest::newRow("a FIFO alone") << QStringList {"fifo"} << 0;
    // Reading /dev/zero never reaches an end. The absolute name is used as it is and not looked
    // for in the test's folder.
    QTest::newRow("a device") << QStringList {"/dev/zero"} << 0;
}

void TestQBServices::checksumsListOnlyRegularFilesOnce()
{
    QFETCH(QStringList, names);
    QFETCH(int, listed);
    QVERIFY(writeFile(m_folder->filePath(QStringLiteral("a.txt"))));
    QVERIFY(::mkfifo(QFile::encodeName(m_folder->filePath(QStringLiteral("fifo"))).constData(),
                     0600) == 0);
    QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("folder")));
    QStringList paths;
    for (const QString &name : names)
        paths.append(name.startsWith(u'/') ? name : m_folder->filePath(name));
    QBServices *services = QBServices::sharedServices();
    // The services object is shared by the whole run, so the test counts the difference and not
    // the total.
    const qsizetype before = services->checksumWindowControllers().size();
    const QString answer = call(QStringLiteral("ViewChecksums"), {paths});
    // With nothing to list the caller gets the error text, and no empty window may open.
    if (listed == 0) {
        QCOMPARE(answer, QStringLiteral("Failed to detect source files."));
        QCOMPARE(services->checksumWindowControllers().size(), before);
        return;
    }
    QCOMPARE(answer, QString());
    QCOMPARE(services->checksumWindowControllers().size(), before + 1);
    LHChecksumViewerWindowController *controller =
        services->checksumWindowControllers().constLast();
    // For the row with the same file twice this is 1 and not 2, so the duplicate was dropped
    // before the window got its list.
    QCOMPARE(controller->fileURLs().size(), listed);
    // Closing the window lets the controller go.
    services->checksumViewerWindowControllerDidClose(controller);
    QCOMPARE(services->checksumWindowControllers().size(), before);
}

void TestQBServices::showFilesOpensThePopoverWithoutActivating()
{
    const QString a = m_folder->filePath(QStringLiteral("a.txt"));
    QVERIFY(writeFile(a));
    QCOMPARE(call(QStringLiteral("ShowFiles"), {QStringList {a}}), QString());
    QCOMPARE(m_provider.showPopoverCalls, 1);
    // The file reaches the provider as one request with one URL, apart from the call that opens
    // the popover.
    QCOMPARE(m_provider.showRequests, (QList<QList<QUrl>> {{QUrl::fromLocalFile(a)}}));
    // Already shown: not shown again.
    QCOMPARE(call(QStringLiteral("ShowFiles"), {QStringList {a}}), QString());
    // The second call still passes its files on; only the opening of the popover is left out.
    QCOMPARE(m_provider.showPopoverCalls, 1);
    QCOMPARE(call(QStringLiteral("ShowFiles"), {QStringList {}}),
             QStringLiteral("Failed to detect source files."));
    // A missing item is left out; with nothing left there is nothing to show.
    const QString gone = m_folder->filePath(QStringLiteral("gone.txt"));
    QCOMPARE(call(QStringLiteral("ShowFiles"), {QStringList {gone}}),
             QStringLiteral("Failed to detect source files."));
    QCOMPARE(call(QStringLiteral("ShowFiles"), {QStringList {gone, a}}), QString());
    // Five calls were made and three got through: a.txt twice, then the mixed list. The empty list
    // and the missing file alone never reached the provider.
    QCOMPARE(m_provider.showRequests.size(), 3);
    QCOMPARE(m_provider.showRequests.constLast(), QList<QUrl> {QUrl::fromLocalFile(a)});
}

void TestQBServices::showFilesIsRefusedWhileEditing()
{
    // The file below exists, so the refusal can only come from the editing session. It must come
    // before the popover opens or any file is passed on.
    m_provider.editing = true;
    const QString a = m_folder->filePath(QStringLiteral("a.txt"));
    QVERIFY(writeFile(a));
    QCOMPARE(
        call(QStringLiteral("ShowFiles"), {QStringList {a}}),
        QStringLiteral("Cannot 'Show in Quillbox Plus' while editing session is taking place."));
    QCOMPARE(m_provider.showPopoverCalls, 0);
    QVERIFY(m_provider.showRequests.isEmpty());
}

void TestQBServices::openFoldersInNewTabsSelectsTheLast()
{
    QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("one")));
    QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("two")));
    const QString file = m_folder->filePath(QStringLiteral("a.txt"));
    QVERIFY(writeFile(file));
    const QString one = m_folder->filePath(QStringLiteral("one"));
    const QString two = m_folder->filePath(QStringLiteral("two"));
    // The plain file in the middle is left out without an error as long as a folder remains.
    QCOMPARE(call(QStringLiteral("OpenFoldersInNewTabs"), {QStringList {one, file, two}}),
             QString());
    // Both folders arrive in one request and in the order given, which is what makes "two" the
    // last one, the one to be selected.
    QCOMPARE(m_provider.newTabRequests,
             (QList<QList<QUrl>> {{QUrl::fromLocalFile(one), QUrl::fromLocalFile(two)}}));
    QCOMPARE(m_provider.newTabSelectLast, QList<bool> {true});
    QCOMPARE(call(QStringLiteral("OpenFoldersInNewTabs"), {QStringList {file}}),
             QStringLiteral("Failed to detect source files."));
}

void TestQBServices::screenshotNamesFollowTheDateAndTime()
{
    // A fixed moment and locale keep the result independent of the machine. The month and day are
    // single digits and the hour is past noon, which shows that 15:04:05 is written as 3.04.05 PM.
    const QDateTime moment(QDate(2026, 1, 2), QTime(15, 4, 5));
    const QString name = QBScreenCaptureTask::screenshotBaseName(
        moment, QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(name, QStringLiteral("Screen Shot 1-2-26 at 3.04.05 PM"));
    // A slash from the short date would split the name into folders, so dates get dashes, and the
    // colons of the time become dots.
    QVERIFY(!name.contains(u'/') && !name.contains(u':'));
}

void TestQBServices::fullScreenshotsOfTwoScreens()
{
    TellingRecorder recorder;
    // The two pictures differ in size, 40 by 30 and 20 by 10, so that each saved file can be
    // matched to its screen.
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    QImage blue(20, 10, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    QBScreenCaptureTask::setScreenGrabberForTesting([&] { return QList<QImage> {red, blue}; });
    QCOMPARE(call(QStringLiteral("SaveScreenshot"), {QStringLiteral("interactive")}), QString());
    // Sorted by name, the plain file comes first, because the dot of ".png" sorts before the "1"
    // of the second name.
    QStringList names =
        QDir(m_provider.shownFolder.toLocalFile()).entryList(QDir::Files, QDir::Name);
    QCOMPARE(names.size(), 2);
    // "<base>.png" and "<base>1.png", in screen order.
    QVERIFY(names.at(0).startsWith(QStringLiteral("Screen Shot ")));
    // Takes off the four characters of ".png" to get the common base of both names.
    const QString base = names.at(0).chopped(4);
    QCOMPARE(names.at(1), base + QStringLiteral("1.png"));
    QCOMPARE(QImage(QDir(m_provider.shownFolder.toLocalFile()).filePath(names.at(0))).size(),
             red.size());
    QCOMPARE(QImage(QDir(m_provider.shownFolder.toLocalFile()).filePath(names.at(1))).size(),
             blue.size());
    // The folder may be removed after the reply is sent, so its end is waited for.
    QTRY_VERIFY_WITH_TIMEOUT(temporaryFolders().isEmpty(), 10000);
    QVERIFY(recorder.told.isEmpty());
}

void TestQBServices::aScreenshotClashGetsAChangedNameAndNoSound()
{
    TellingRecorder recorder;
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QBScreenCaptureTask::setScreenGrabberForTesting([&] { return QList<QImage> {picture}; });
    // Whatever second the capture takes, its name is already taken.
    const QDir shown(m_provider.shownFolder.toLocalFile());
    // Read before the call, so the capture cannot fall before the first name made here.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList taken;
    // Covers the 30 names from now to 29 seconds later; the capture has to happen within that time
    // to meet one of them.
    for (int second = 0; second < 30; ++second) {
        taken.append(QBScreenCaptureTask::screenshotBaseName(now.addSecs(second)) +
                     QStringLiteral(".png"));
        QVERIFY(writeFile(shown.filePath(taken.constLast()), "taken"));
    }
    QCOMPARE(call(QStringLiteral("SaveScreenshot"), {QString()}), QString());
    QStringList names = shown.entryList(QDir::Files);
    // Each removal also checks that the taken file is still there. What is left over is the
    // capture's own file.
    for (const QString &name : std::as_const(taken))
        QVERIFY(names.removeOne(name));
    QCOMPARE(names.size(), 1);
    // The changed name has a space before the number. The picture of a second screen has none, as
    // in "<base>1.png", so the two cases can be told apart.
    QVERIFY2(names.constFirst().endsWith(QStringLiteral(" 1.png")), qPrintable(names.constFirst()));
    QVERIFY(recorder.told.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(temporaryFolders().isEmpty(), 10000);
}

void TestQBServices::screenshotFailuresLeaveNoFolder_data()
{
    QTest::addColumn<bool>("hasPicture");
    QTest::addColumn<bool>("destinationExists");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("told");
    // A failed capture gives a beep and the text to the caller, but no alert.
    QTest::newRow("nothing captured")
        << false << true << QStringLiteral("Failed to take screenshot.")
        << QStringList {QStringLiteral("beep")};
    // Here the picture was taken and only the move to the shown folder fails. The caller alone
    // hears of it: neither a beep nor an alert is recorded.
    QTest::newRow("destination gone")
        << true << false << QStringLiteral("Failed to start move operation service.")
        << QStringList {};
}

void TestQBServices::screenshotFailuresLeaveNoFolder()
{
    QFETCH(bool, hasPicture);
    QFETCH(bool, destinationExists);
    QFETCH(QString, answer);
    QFETCH(QStringList, told);
    TellingRecorder recorder;
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QBScreenCaptureTask::setScreenGrabberForTesting(
        [&] { return hasPicture ? QList<QImage> {picture} : QList<QImage> {}; });
    // init has just made this folder; it is removed before the call, so the task finds its
    // destination missing.
    if (!destinationExists)
        QVERIFY(QDir(m_provider.shownFolder.toLocalFile()).removeRecursively());
    QCOMPARE(call(QStringLiteral("SaveScreenshot"), {QString()}), answer);
    QCOMPARE(recorder.kinds(), told);
    // The picture may already have been written when the move fails, so this shows that the
    // failure path clears up as well.
    QTRY_VERIFY_WITH_TIMEOUT(temporaryFolders().isEmpty(), 10000);
}

void TestQBServices::theDesktopPortalTakesTheScreenshot_data()
{
    QTest::addColumn<uint>("response");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("told");
    QTest::newRow("taken") << 0u << QString() << QStringList {};
    // A cancelled request must look to the caller just like a capture that failed.
    QTest::newRow("cancelled") << 1u << QStringLiteral("Failed to take screenshot.")
                               << QStringList {QStringLiteral("beep")};
}

void TestQBServices::theDesktopPortalTakesTheScreenshot()
{
    QFETCH(uint, response);
    QFETCH(QString, answer);
    QFETCH(QStringList, told);
    TellingRecorder recorder;
    const QLatin1String portalConnection("quillbox-fake-portal");
    FakeScreenshotPortal portal;
    // The portal gets a third connection, so the service reaches it over the bus like a separate
    // program although it runs on this thread.
    portal.bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, portalConnection);
    // Fails if another program already owns the name, as a real portal in a desktop session would.
    // The test needs a bus of its own.
    QVERIFY(portal.bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    QVERIFY(portal.bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                      QDBusConnection::ExportAllSlots));
    portal.response = response;
    portal.picture = m_folder->filePath(QStringLiteral("Screenshot from the portal.png"));
    QImage picture(12, 9, QImage::Format_RGB32);
    picture.fill(Qt::magenta);
    // The picture must be on disk before the call, since the signal only passes its location. It
    // lies outside the shown folder, so it has to be moved to appear there.
    QVERIFY(picture.save(portal.picture));

    const QString reply = call(QStringLiteral("SaveScreenshot"), {QStringLiteral("Interactive")});
    // Released before the first comparison: a failed check returns at once, and the name would
    // otherwise stay taken for later captures in this run.
    portal.bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    QDBusConnection::disconnectFromBus(portalConnection);
    QCOMPARE(reply, answer);
    // The request must ask the portal for its interactive mode, whether or not the user then
    // cancels.
    QCOMPARE(portal.lastOptions.value(QStringLiteral("interactive")).toBool(), true);
    QCOMPARE(recorder.kinds(), told);
    const QStringList names = QDir(m_provider.shownFolder.toLocalFile()).entryList(QDir::Files);
    if (response == 0) {
        // The portal's file was taken over, under our name.
        QCOMPARE(names.size(), 1);
        QVERIFY(names.constFirst().startsWith(QStringLiteral("Screen Shot ")));
        QCOMPARE(
            QImage(QDir(m_provider.shownFolder.toLocalFile()).filePath(names.constFirst())).size(),
            picture.size());
        // The picture has to be moved and not copied, or a second one would stay where the portal
        // saved it.
        QVERIFY(!QFile::exists(portal.picture));
    } else {
        // The signal named a picture in this case too; nothing may arrive, because the code said
        // the request was cancelled.
        QVERIFY(names.isEmpty());
    }
    QTRY_VERIFY_WITH_TIMEOUT(temporaryFolders().isEmpty(), 10000);
}

QTEST_MAIN(TestQBServices)
#include "tst_qbservices.moc"

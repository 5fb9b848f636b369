/*
 * Checks that FileViewer shows files and folders through the file manager on the session bus, and
 * opens the folders with the default application when that manager fails or is absent.
 * FakeFileManager answers on a bus connection of its own and notes each call, while the fixture's
 * folder-opener entry records the folders it is started with. Each test first claims or releases
 * the service name and clears what was noted before, since the fake and the fixture are shared.
 * Results arrive later through a completion, so the tests wait for it before they look at either
 * record.
 */
#include "platform/desktop/FileViewer.h"
#include "platform/runtime/MainQueue.h"
#include "support/ByteNamedFolder.h"
#include "support/DesktopFixture.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusError>
#include <QTest>

#include <optional>

using namespace platform;

// Stands in for the desktop's file manager on the session bus; it can be told to fail.
class FakeFileManager : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // Makes take() answer with an error, but only after noting the call, so a failed call still
    // appears in calls.
    bool failing = false;
    QStringList calls;
    // Runs parallel to calls: the entry at an index holds the URIs of the call at that index.
    QList<QStringList> uris;

public Q_SLOTS:
    // The slot names and parameter types are what the bus exports as method names and signatures,
    // so renaming a slot or changing its parameters would keep calls from reaching it.
    void ShowFolders(const QStringList &uriList, const QString &startupId)
    {
        take(QStringLiteral("ShowFolders"), uriList, startupId);
    }
    void ShowItems(const QStringList &uriList, const QString &startupId)
    {
        take(QStringLiteral("ShowItems"), uriList, startupId);
    }
    void ShowItemProperties(const QStringList &uriList, const QString &startupId)
    {
        take(QStringLiteral("ShowItemProperties"), uriList, startupId);
    }

private:
    void take(const QString &method, const QStringList &uriList, const QString &)
    {
        calls.append(method);
        uris.append(uriList);
        // The error reply answers the D-Bus message being handled, so it works only while a slot
        // is running for a call from the bus.
        if (failing)
            sendErrorReply(QDBusError::Failed, QStringLiteral("the file manager is broken"));
    }
};

class TestFileViewer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void showsThroughTheFileManagerOrOpensTheFolders_data();
    void showsThroughTheFileManagerOrOpensTheFolders();
    void emptyListDoesNothing();
    void namesNotUTF8AreRefused();
    void cleanupTestCase();

private:
    static constexpr const char *FolderOpener = "folder-opener.desktop";

    DesktopFixture m_fixture;
    fixtures::TestFolder m_files;
    FakeFileManager m_fake;
    // Empty until initTestCase connects; cleanupTestCase relies on that when the setup stopped
    // early.
    std::optional<QDBusConnection> m_fakeConnection;
};

void TestFileViewer::initTestCase()
{
    QVERIFY(m_fixture.isValid());
    m_fixture.exportEnvironment();
    m_fixture.addApplication(QString::fromLatin1(FolderOpener), QStringLiteral("Folders"),
                             {QStringLiteral("inode/directory")});
    m_fixture.setAssociations(
        {{QStringLiteral("inode/directory"), QString::fromLatin1(FolderOpener)}}, {});
    QVERIFY(m_fixture.updateDatabases());

    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
    // A connection of its own, so that calls to the fake really cross the bus.
    m_fakeConnection = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                     QStringLiteral("fake-file-manager"));
    QVERIFY(m_fakeConnection->isConnected());
    // Only the object is registered here. The service name is left to the tests, which claim or
    // release it to make the file manager present or absent.
    QVERIFY(m_fakeConnection->registerObject(QString::fromLatin1(FileManagerPath), &m_fake,
                                             QDBusConnection::ExportAllSlots));

    QVERIFY(m_files.folder(QStringLiteral("one")));
    QVERIFY(m_files.folder(QStringLiteral("two words")));
    for (const char *name : {"one/a.txt", "one/b.txt", "two words/it's $(x).txt"})
        QVERIFY(fixtures::writeFile(m_files.path(QString::fromUtf8(name)), "x"));
}

void TestFileViewer::showsThroughTheFileManagerOrOpensTheFolders_data()
{
    QTest::addColumn<QString>("fileManager"); // "answers", "fails" or "absent"
    QTest::addColumn<QString>("method");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QStringList>("expectedFolders");
    // Two files share the folder "one" but are not neighbours. The fallback must open each parent
    // once, in the order first met: "one", then "two words".
    const QStringList files {"one/a.txt", "two words/it's $(x).txt", "one/b.txt"};
    const QStringList parents {"one", "two words"};
    // "one/" is expected to be opened as "one", without the slash. Folders are opened themselves,
    // not their parents.
    const QStringList folders {"two words", "one/"};
    // Three states and three methods make nine rows.
    for (const char *state : {"answers", "fails", "absent"}) {
        QTest::addRow("%s, properties", state) << state << "ShowItemProperties" << files << parents;
        QTest::addRow("%s, items", state) << state << "ShowItems" << files << parents;
        QTest::addRow("%s, folders", state)
            << state << "ShowFolders" << folders << QStringList {"two words", "one"};
    }
}

void TestFileViewer::showsThroughTheFileManagerOrOpensTheFolders()
{
    QFETCH(QString, fileManager);
    QFETCH(QString, method);
    QFETCH(QStringList, items);
    QFETCH(QStringList, expectedFolders);

    const QString service = QString::fromLatin1(FileManagerService);
    if (fileManager == QLatin1String("absent")) {
        // The name's release is waited for on the other connection, the default session bus, so
        // that the call below does not still find the fake.
        m_fakeConnection->unregisterService(service);
        QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(service));
    } else {
        // An earlier row or test may have left the name claimed, and then there is nothing to do.
        if (!QDBusConnection::sessionBus().interface()->isServiceRegistered(service))
            QVERIFY(m_fakeConnection->registerService(service));
    }
    // Everything noted by the previous row has to go, or its calls and launches would be taken for
    // this one's.
    m_fake.failing = fileManager == QLatin1String("fails");
    m_fake.calls.clear();
    m_fake.uris.clear();
    m_fixture.forgetRecording(QString::fromLatin1(FolderOpener));

    QList<QUrl> urls;
    QStringList expectedURIs;
    for (const QString &item : items) {
        urls.append(m_files.url(item));
        expectedURIs.append(urls.last().toString(QUrl::FullyEncoded));
    }
    std::optional<Error> result;
    const auto completion = [&](const Error &error) {
        // On failure QVERIFY returns from the lambda only. The result then stays empty, and the
        // wait below fails too.
        QVERIFY(isMainThread());
        result = error;
    };
    if (method == QLatin1String("ShowItemProperties"))
        FileViewer::showItemProperties(urls, completion);
    else if (method == QLatin1String("ShowItems"))
        FileViewer::showItems(urls, completion);
    else
        FileViewer::showFolders(urls, completion);
    // The completion must not run before the show call has returned, whichever way the request
    // goes.
    QVERIFY(!result);
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 20000);
    // Opening the folders instead counts as success, so the error is null in all three states.
    QVERIFY2(result->isNull(), qPrintable(result->localizedDescription()));

    if (fileManager == QLatin1String("absent")) {
        QVERIFY(m_fake.calls.isEmpty());
    } else {
        // A failing manager is asked exactly once, with the same encoded URIs in the same order;
        // there is no second try.
        QCOMPARE(m_fake.calls, QStringList {method});
        QCOMPARE(m_fake.uris.value(0), expectedURIs);
    }
    // When the manager has answered, the folders must not be opened as well.
    if (fileManager == QLatin1String("answers")) {
        QVERIFY(!m_fixture.hasRecorded(QString::fromLatin1(FolderOpener)));
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(m_fixture.hasRecorded(QString::fromLatin1(FolderOpener)), 10000);
    QStringList expectedPaths;
    for (const QString &folder : expectedFolders)
        expectedPaths.append(m_files.path(folder));
    // All folders arrive as the arguments of one launch, in the expected order.
    QCOMPARE(m_fixture.arguments(QString::fromLatin1(FolderOpener)), expectedPaths);
}

void TestFileViewer::emptyListDoesNothing()
{
    // The fake must be reachable here, otherwise an empty list of calls would prove nothing.
    QVERIFY(m_fakeConnection->registerService(QString::fromLatin1(FileManagerService)) ||
            QDBusConnection::sessionBus().interface()->isServiceRegistered(
                QString::fromLatin1(FileManagerService)));
    m_fake.calls.clear();
    m_fixture.forgetRecording(QString::fromLatin1(FolderOpener));
    std::optional<Error> result;
    FileViewer::showItemProperties({}, [&](const Error &error) { result = error; });
    // Even with nothing to do, the completion comes later and with a null error, so callers can
    // count on it.
    QVERIFY(!result);
    QTRY_VERIFY(result.has_value());
    QVERIFY(result->isNull());
    QVERIFY(m_fake.calls.isEmpty());
    QVERIFY(!m_fixture.hasRecorded(QString::fromLatin1(FolderOpener)));
}

void TestFileViewer::namesNotUTF8AreRefused()
{
    const QString service = QString::fromLatin1(FileManagerService);
    if (!QDBusConnection::sessionBus().interface()->isServiceRegistered(service))
        QVERIFY(m_fakeConnection->registerService(service));
    m_fake.failing = false;
    m_fake.calls.clear();
    fixtures::ByteNamedFolder odd;
    QVERIFY(odd.isValid());
    QVERIFY(odd.makeFile("caf\xe9.txt"));
    std::optional<Error> result;
    // The first file is fine, yet the manager must hear of neither: the list is refused as a
    // whole, and the refusal arrives through the completion.
    FileViewer::showItems(
        {m_files.url(QStringLiteral("one/a.txt")), QUrl::fromLocalFile(odd.path("caf\xe9.txt"))},
        [&](const Error &error) { result = error; });
    QTRY_VERIFY(result.has_value());
    QVERIFY(!result->isNull());
    QVERIFY2(result->localizedDescription().contains(u"“caf\uFFFD.txt”"_qs),
             qPrintable(result->localizedDescription()));
    QVERIFY(m_fake.calls.isEmpty());
}

void TestFileViewer::cleanupTestCase()
{
    // Unset when initTestCase failed before connecting; there is then nothing to undo.
    if (m_fakeConnection) {
        m_fakeConnection->unregisterObject(QString::fromLatin1(FileManagerPath));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-file-manager"));
    }
}

QTEST_GUILESS_MAIN(TestFileViewer)
#include "tst_fileviewer.moc"

/*
 * Checks that asking for the info windows of files ends as a ShowItemProperties call on the
 * session bus, carrying the files' encoded URLs. A recording object takes the file manager's
 * service name and path, and the tests compare what it recorded with what they asked for. The bus
 * set-up has to succeed first, and the test's steps share one growing record, so their order
 * matters.
 */
#include "filemanager/model/WorkspaceExtras.h"

#include "platform/desktop/FileViewer.h"
#include "support/DesktopFixture.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QStandardPaths>
#include <QTest>

#include <optional>

// Stands in for the desktop's file manager on the session bus.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList calls;
    QList<QStringList> uris;

public Q_SLOTS:
    // The second argument is ignored. This method and ShowItems are recorded too, so a request
    // sent to the wrong one shows up as a name mismatch.
    void ShowFolders(const QStringList &uriList, const QString &)
    {
        take(QStringLiteral("ShowFolders"), uriList);
    }
    void ShowItems(const QStringList &uriList, const QString &)
    {
        take(QStringLiteral("ShowItems"), uriList);
    }
    void ShowItemProperties(const QStringList &uriList, const QString &)
    {
        take(QStringLiteral("ShowItemProperties"), uriList);
    }

private:
    // Appends to both lists together, so calls[i] and uris[i] describe the same request.
    void take(const QString &method, const QStringList &uriList)
    {
        calls.append(method);
        uris.append(uriList);
    }
};

class TestWorkspaceExtrasGetInfo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void showsPropertiesOfTheItems();
    void cleanupTestCase();

private:
    DesktopFixture m_fixture;
    QTemporaryDir m_files;
    FakeFileManager m_fake;
    // Empty until initTestCase connects, as QDBusConnection has no default constructor.
    std::optional<QDBusConnection> m_fakeConnection;
};

void TestWorkspaceExtrasGetInfo::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_fixture.isValid());
    QVERIFY(m_files.isValid());
    // No real application may be started should the request fall back.
    m_fixture.exportEnvironment();
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
    m_fakeConnection = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                     QStringLiteral("fake-file-manager"));
    QVERIFY(m_fakeConnection->isConnected());
    QVERIFY(m_fakeConnection->registerObject(QString::fromLatin1(platform::FileManagerPath),
                                             &m_fake, QDBusConnection::ExportAllSlots));
    // The name is claimed after the object is registered, so a caller that finds the service also
    // finds the object.
    QVERIFY(m_fakeConnection->registerService(QString::fromLatin1(platform::FileManagerService)));
}

void TestWorkspaceExtrasGetInfo::showsPropertiesOfTheItems()
{
    // The space and the # need escaping: the encoded URL ends in "a%20%231.txt".
    const QUrl one = QUrl::fromLocalFile(m_files.filePath(QStringLiteral("a #1.txt")));
    const QUrl two = QUrl::fromLocalFile(m_files.filePath(QStringLiteral("folder")) + '/');

    // Nothing is asked for none; the next request is then the first the file manager gets.
    showFinderGetInfoWindowsForURLs({});
    showFinderGetInfoWindowForURL(one);
    // Runs the event loop while it waits, which the fake needs to receive calls in this same
    // thread.
    QTRY_COMPARE(m_fake.calls.size(), 1);
    QCOMPARE(m_fake.calls, QStringList {"ShowItemProperties"});
    QCOMPARE(m_fake.uris.value(0), QStringList {one.toString(QUrl::FullyEncoded)});

    showFinderGetInfoWindowsForURLs({two, one});
    QTRY_COMPARE(m_fake.calls.size(), 2);
    QCOMPARE(m_fake.calls.value(1), QStringLiteral("ShowItemProperties"));
    // Both items arrive in one call, in the order given.
    QCOMPARE(m_fake.uris.value(1),
             (QStringList {two.toString(QUrl::FullyEncoded), one.toString(QUrl::FullyEncoded)}));

    // Nothing to find or bring forward: there is no one file-viewer process.
    activateFinder();
    QCOMPARE(m_fake.calls.size(), 2);
}

void TestWorkspaceExtrasGetInfo::cleanupTestCase()
{
    // Still runs when initTestCase failed early, perhaps before there was a connection.
    if (m_fakeConnection) {
        m_fakeConnection->unregisterObject(QString::fromLatin1(platform::FileManagerPath));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-file-manager"));
    }
}

QTEST_MAIN(TestWorkspaceExtrasGetInfo)
#include "tst_workspaceextras_getinfo.moc"

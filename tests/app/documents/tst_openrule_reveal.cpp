// Revealing a newly made file: the desktop's file manager is asked to show it selected, and
// without one its folder opens; the answer is yes either way.
#include "documents/RVWorkspaceExtension.h"

#include "support/DesktopFixture.h"

#include "platform/desktop/FileViewer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTest>

#include <optional>

// Stands in for the desktop's file manager on the session bus.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // One entry per call, holding that call's URIs, so a reveal sent twice fails the comparison.
    QList<QStringList> shownItems;

public Q_SLOTS:
    void ShowItems(const QStringList &uriList, const QString &) { shownItems.append(uriList); }
    // These two record nothing: a reveal made through either of them would leave shownItems empty
    // and fail the row.
    void ShowFolders(const QStringList &, const QString &) { }
    void ShowItemProperties(const QStringList &, const QString &) { }
};

// Runs one reveal with the fake file manager on the session bus and one without. The fake object
// is exported once; the rows differ in whether its connection owns the service name. What happened
// is read from m_fake or from the recording of the folder opener.
class TestOpenRuleReveal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void reveal_data();
    void reveal();

private:
    static constexpr const char *FolderOpener = "folder-opener.desktop";

    DesktopFixture m_fixture;
    fixtures::TestFolder m_files;
    FakeFileManager m_fake;
    // A connection of its own, so that the fake is a separate client of the bus from sessionBus().
    // It is optional because it can be opened only once initTestCase() runs.
    std::optional<QDBusConnection> m_fakeConnection;
};

void TestOpenRuleReveal::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_fixture.isValid());
    m_fixture.exportEnvironment();
    m_fixture.addApplication(QString::fromLatin1(FolderOpener), QStringLiteral("Folders"),
                             {QStringLiteral("inode/directory")});
    m_fixture.setAssociations(
        {{QStringLiteral("inode/directory"), QString::fromLatin1(FolderOpener)}}, {});
    QVERIFY(m_fixture.updateDatabases());
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
    m_fakeConnection = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                     QStringLiteral("fake-file-manager"));
    QVERIFY(m_fakeConnection->isConnected());
    // The object is exported before the name is claimed in reveal(), so a caller that finds the
    // service also finds the object.
    QVERIFY(m_fakeConnection->registerObject(QString::fromLatin1(platform::FileManagerPath),
                                             &m_fake, QDBusConnection::ExportAllSlots));
    QVERIFY(m_files.folder(QStringLiteral("Desktop")));
    QVERIFY(fixtures::writeFile(m_files.path(QStringLiteral("Desktop/New Document.txt")), ""));
}

void TestOpenRuleReveal::reveal_data()
{
    QTest::addColumn<bool>("fileManagerRuns");
    QTest::newRow("file manager on the bus") << true;
    QTest::newRow("no file manager") << false;
}

void TestOpenRuleReveal::reveal()
{
    QFETCH(bool, fileManagerRuns);
    const QString service = QString::fromLatin1(platform::FileManagerService);
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    // Claimed only if the name is still free, so the row also works when run by itself or after
    // another.
    if (fileManagerRuns && !bus->isServiceRegistered(service))
        QVERIFY(m_fakeConnection->registerService(service));
    if (!fileManagerRuns) {
        m_fakeConnection->unregisterService(service);
        // Asks the bus itself, so the reveal starts when the name is really gone.
        QTRY_VERIFY(!bus->isServiceRegistered(service));
    }
    // Calls and recordings outlast a row, and either would be mistaken for the result of this one.
    m_fake.shownItems.clear();
    m_fixture.forgetRecording(QString::fromLatin1(FolderOpener));

    const QUrl url = m_files.url(QStringLiteral("Desktop/New Document.txt"));
    QVERIFY(
        RVWorkspaceExtension::sharedWorkspace()->useApplescriptToSelectFileOnDesktopAtURLinFinder(
            url));
    if (fileManagerRuns) {
        // The URI must arrive encoded: the space in "New Document.txt" is sent as "%20".
        QTRY_COMPARE_WITH_TIMEOUT(m_fake.shownItems,
                                  QList<QStringList> {{url.toString(QUrl::FullyEncoded)}}, 20000);
        QVERIFY(!m_fixture.hasRecorded(QString::fromLatin1(FolderOpener)));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(m_fixture.hasRecorded(QString::fromLatin1(FolderOpener)), 20000);
        // Without a file manager the opener gets the folder that holds the file, not the file.
        QCOMPARE(m_fixture.arguments(QString::fromLatin1(FolderOpener)),
                 QStringList {m_files.path(QStringLiteral("Desktop"))});
        QVERIFY(m_fake.shownItems.isEmpty());
    }
}

QTEST_MAIN(TestOpenRuleReveal)
#include "tst_openrule_reveal.moc"

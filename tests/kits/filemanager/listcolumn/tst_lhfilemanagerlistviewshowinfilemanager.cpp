// Showing the list's selection in the desktop's file manager, reached over the session bus: a
// stand-in takes the calls. Run under dbus-run-session.

#include "../display/PaneHost.h"
#include "support/FolderFixtures.h"
#include "support/Wait.h"

#include "filemanager/listcolumn/LHFileManagerListOutlineView.h"
#include "filemanager/listcolumn/LHFileManagerListViewController.h"
#include "filemanager/model/LHDirectoryTree.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <optional>

using namespace fixtures;

namespace {

// Records each call as the method's name followed by its URIs. The class info gives the exported
// slots the interface name that callers address; without it Qt would make up a name from the
// class, and the calls would not match. The unnamed second argument must stay, as it is part of
// the D-Bus signature.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList calls;

public Q_SLOTS:
    void ShowFolders(const QStringList &uris, const QString &)
    {
        calls << QStringLiteral("ShowFolders ") + uris.join(u' ');
    }
    void ShowItems(const QStringList &uris, const QString &)
    {
        calls << QStringLiteral("ShowItems ") + uris.join(u' ');
    }
    // Does nothing, and leaves no trace in calls, but keeps the interface complete.
    void ShowItemProperties(const QStringList &, const QString &) { }
};

} // namespace

class TestLHFileManagerListViewShowInFileManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void foldersAndItemsGoOneByOne();

private:
    // The directory is deleted with this object, so it is a member and lasts for the whole run.
    QTemporaryDir m_home;
    FakeFileManager m_fake;
    // Optional because QDBusConnection has no default constructor and the bus is first reached in
    // initTestCase.
    std::optional<QDBusConnection> m_connection;
};

void TestLHFileManagerListViewShowInFileManager::initTestCase()
{
    QVERIFY(useAsHome(m_home));
    if (!QDBusConnection::sessionBus().isConnected())
        QSKIP("run under dbus-run-session");
    // A connection with its own name, apart from the shared sessionBus(), makes the fake a
    // separate peer on the bus.
    m_connection = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                 QStringLiteral("fake-file-manager"));
    QVERIFY(m_connection->isConnected());
    // The object is registered before the service name, so whoever sees the name also finds the
    // object. Taking the name fails if another program owns it, as a running file manager would.
    QVERIFY(m_connection->registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &m_fake,
                                         QDBusConnection::ExportAllSlots));
    QVERIFY(m_connection->registerService(QStringLiteral("org.freedesktop.FileManager1")));
}

void TestLHFileManagerListViewShowInFileManager::foldersAndItemsGoOneByOne()
{
    QTemporaryDir dir;
    QVERIFY(makeFolder(dir.filePath(u"folder"_qs)) && makeFile(dir.filePath(u"file.txt"_qs)));
    Host host;
    auto tree = LHDirectoryTree::initWithRootURL(folderURL(dir.path()));
    tree->restoreState();
    auto controller = std::make_unique<LHFileManagerListViewController>(tree);
    auto *layout = new QVBoxLayout(&host);
    layout->addWidget(controller->view());
    host.show();
    tree->startScanning();
    LHFileManagerListOutlineView *outline = controller->outlineView();
    // Both conditions are needed: the scan has to be over and both rows present, or selectAll
    // could miss one.
    QVERIFY(waitUntil([&] { return !tree->isProcessing() && outline->numberOfRows() == 2; }));
    outline->selectAll();
    controller->showSelectedItemsInFinder(nullptr);
    // The calls arrive through the event loop, so they cannot be checked right after the request.
    QVERIFY(waitUntil([&] { return m_fake.calls.size() == 2; }));
    QStringList calls = m_fake.calls;
    // The order of the two calls is not part of what is tested.
    calls.sort();
    QCOMPARE(calls,
             (QStringList {u"ShowFolders "_qs + folderURL(dir.filePath(u"folder"_qs)).toString(),
                           u"ShowItems "_qs +
                               QUrl::fromLocalFile(dir.filePath(u"file.txt"_qs)).toString()}));
    // The controller goes while the tree is still there, then the watch ends, and only at the end
    // of the scope is the watched directory removed.
    controller.reset();
    tree->invalidateFolderWatch();
}

QTEST_MAIN(TestLHFileManagerListViewShowInFileManager)
#include "tst_lhfilemanagerlistviewshowinfilemanager.moc"

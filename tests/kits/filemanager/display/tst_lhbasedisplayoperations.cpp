// The display controller against real copies, moves and archives from the shared windows, two
// panes on different folders, and a stand-in for the desktop's file manager on the test's
// private session bus (run under dbus-run-session).
#include "PaneHost.h"
#include "support/FolderFixtures.h"
#include "support/Wait.h"

#include "filemanager/display/LHBaseDirectoryDisplayViewController.h"
#include "filemanager/model/LHDirectoryTree.h"
#include "filemanager/model/LHSimulatedFSEventDirectoryChangeNotificationCenter.h"
#include "filemanager/model/UrlExtras.h"
#include "filemanager/operations/LHCopyFilesProgressWindowController.h"
#include "filemanager/operations/LHFileManagementUndoManager.h"
#include "filemanager/operations/LHMovesFilesInBackgroundProgressWindowController.h"
#include "filemanager/operations/LHZipFilesProgressWindowController.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/FileViewer.h"
#include "platform/desktop/UndoMenuValidation.h"
#include "platform/runtime/NotificationCenter.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <optional>

namespace {

// Stands in for the desktop's file manager: records what it was asked to show.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // One entry per ShowItems call, each holding that call's whole URI list, so the size counts
    // calls and not files.
    QList<QStringList> shownItems;

public Q_SLOTS:
    // The two parameter types fix the D-Bus signature, a string array followed by a string; a
    // caller's message stops matching if either changes.
    void ShowItems(const QStringList &uriList, const QString &) { shownItems.append(uriList); }
    void ShowFolders(const QStringList &, const QString &) { }
    void ShowItemProperties(const QStringList &, const QString &) { }
};

// A folder view that records the hooks the base calls.
class RecordingController : public LHBaseDirectoryDisplayViewController
{
public:
    // One string per hook call, in call order, so comparing the whole list also catches an extra
    // or repeated call.
    QStringList hooks;

    // Records without running the base, unlike the undo and zip hooks below.
    void copyingFileAtURLDidFinishCopying(const QUrl &url, double, bool,
                                          const QString &token) override
    {
        hooks.append(QStringLiteral("copied(%1,%2)").arg(url.fileName(), token));
    }
    // Root-level names stand before the bar and deeper ones after it: a copy undone in the root
    // gives "undone(x.txt|)", one from a subfolder "undone(|x.txt)".
    void copiedFilesAtURLsWereUndoneRootLevel(const QList<QUrl> &root,
                                              const QList<QUrl> &deeper) override
    {
        hooks.append(QStringLiteral("undone(%1|%2)").arg(names(root), names(deeper)));
        LHBaseDirectoryDisplayViewController::copiedFilesAtURLsWereUndoneRootLevel(root, deeper);
    }
    void fileAtURLWasOverwrittenFromMove(const QUrl &url) override
    {
        hooks.append(QStringLiteral("overwritten(%1)").arg(url.fileName()));
    }
    // The base still runs after the recording, because the archive test goes on to check what the
    // desktop's file manager was asked to show.
    void fileWasCompressedAtURL(const QUrl &url, double seconds, const QString &token) override
    {
        hooks.append(QStringLiteral("zipped(%1,%2)").arg(url.fileName(), token));
        LHBaseDirectoryDisplayViewController::fileWasCompressedAtURL(url, seconds, token);
    }

    // Takes the last path component through QDir, which ignores a trailing slash: ".../A/sub/"
    // gives "sub", where QUrl::fileName() would give an empty string.
    static QString names(const QList<QUrl> &urls)
    {
        QStringList list;
        for (const QUrl &url : urls)
            list.append(QDir(url.toLocalFile()).dirName());
        return list.join(QLatin1Char(' '));
    }
};

// One browser pane: its window with the undo manager, its tree and its shown controller.
struct Pane
{
    // Expects the folder to exist already, so init() makes the directories first. The tree has to
    // be built before the controller receives it, and the pane ends up active; tests that need a
    // silent pane switch it off themselves.
    Pane(const QString &folder, const QString &token)
    {
        tree = LHDirectoryTree::initWithRootURL(
            URLByAppendingTrailingSlash(QUrl::fromLocalFile(folder)));
        // The layout makes the controller's view a child of the host widget.
        auto *layout = new QVBoxLayout(&host);
        layout->addWidget(controller.view());
        controller.setFileTree(tree);
        controller.setFilemanagerViewControllerContextToken(token);
        controller.setIsActiveViewController(true);
    }
    // Runs before any member is destroyed, so the folder watch is ended while the controller and
    // the host still exist.
    ~Pane() { tree->invalidateFolderWatch(); }

    // Declared first and therefore destroyed last: the tree reference goes first, then the
    // controller, then the window with its undo manager.
    Host host;
    RecordingController controller;
    LHDirectoryTree::Ptr tree;
};

QUrl folderURL(const QString &path)
{
    return URLByAppendingTrailingSlash(QUrl::fromLocalFile(path));
}

// One notification boiled down to what the rename test compares: a folder and the names that
// changed in it.
struct Announcement
{
    // Stays empty for a notification without changes; with several changes the last one decides.
    QString kind; // "created" or "removed"
    QString folder;
    bool hasSender = false;
    QStringList names;
};

} // namespace

class TestLHBaseDisplayOperations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void copyReachesOnlyThePaneOfItsFolder_data();
    void copyReachesOnlyThePaneOfItsFolder();
    void overwriteByAMoveReachesEveryController();
    void archiveIsRevealedOnlyForItsOwnPane();
    void copiesUndoneInTwoFoldersLandInTheirLists();
    void batchRenameAfterLeavingTheFolder();
    void urlsGroupIntoOneTokenPerFolder();

private:
    // Resolves against the current case's directory, so results must not be kept across cases. An
    // empty argument gives the directory itself, which the "above both roots" row uses.
    QString path(const QString &relative) const { return m_root->filePath(relative); }
    // Waits until the shared copy window announced `count` finished copies in all.
    bool waitForCopies(int count)
    {
        // The counter takes in copies into any folder, whichever pane they were started for.
        // init() zeroes it, so the count is per test case and per data row.
        return fixtures::waitUntil([this, count] { return m_copiesFinished >= count; });
    }

    // Lives for the whole run and serves as HOME; the directories of the single cases are created
    // inside it.
    QTemporaryDir m_dir;
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<Pane> m_a;
    std::unique_ptr<Pane> m_b;
    int m_copiesFinished = 0;
    // Kept because the observer's lambda captures this and has to be removed by token in
    // cleanupTestCase().
    platform::ObserverToken m_copyObserver;
    FakeFileManager m_fake;
    // Optional because QDBusConnection has no default constructor and the connection is not opened
    // until initTestCase().
    std::optional<QDBusConnection> m_fakeConnection;
};

void TestLHBaseDisplayOperations::initTestCase()
{
    // The test mode and the HOME override come before any pane or shared window is used, so that
    // paths derived from them lead into test locations and not the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    qputenv("HOME", QFile::encodeName(m_dir.path()));
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
    m_fakeConnection = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                     QStringLiteral("fake-file-manager"));
    QVERIFY(m_fakeConnection->isConnected());
    // The object is registered before the service name is claimed, so whoever sees the name appear
    // also finds the object behind it.
    QVERIFY(m_fakeConnection->registerObject(QString::fromLatin1(platform::FileManagerPath),
                                             &m_fake, QDBusConnection::ExportAllSlots));
    // Fails if another program already owns the name, which is why the test needs a private
    // session bus.
    QVERIFY(m_fakeConnection->registerService(QString::fromLatin1(platform::FileManagerService)));

    // A name clash is answered with "Replace"; anything else with its first button.
    platform::Alert::setResponder([](const platform::Alert &alert) {
        // indexOf() gives -1 when there is no such button and max() lifts that to 0, the first
        // button. With "Replace" at index 1 the answer is FirstButtonReturn + 1.
        const qsizetype replace = alert.buttonTitles().indexOf(QStringLiteral("Replace"));
        return int(platform::Alert::FirstButtonReturn + std::max<qsizetype>(replace, 0));
    });
    m_copyObserver = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(
            LHCopyFilesProgressWindowControllerDidCopyFileToDestinationNotification),
        nullptr, [this](const platform::Notification &) { ++m_copiesFinished; });
}

void TestLHBaseDisplayOperations::cleanupTestCase()
{
    platform::NotificationCenter::defaultCenter().removeObserver(m_copyObserver);
    platform::Alert::setResponder({});
    // The object is taken off the bus first. Disconnecting then drops the name, while the
    // connection itself stays open until m_fakeConnection lets go of its reference.
    m_fakeConnection->unregisterObject(QString::fromLatin1(platform::FileManagerPath));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-file-manager"));
}

// Runs before every test function and every data row. Directories and the source file come first,
// then the panes that open them, then the counters that must start at zero.
void TestLHBaseDisplayOperations::init()
{
    // Assigning the new directory deletes the previous case's one with its contents; cleanup() has
    // dropped the panes that watched it by then.
    m_root = std::make_unique<QTemporaryDir>(m_dir.filePath(QStringLiteral("case-XXXXXX")));
    QVERIFY(m_root->isValid());
    for (const char *folder : {"A/sub", "B", "source"})
        QVERIFY(QDir().mkpath(path(QString::fromLatin1(folder))));
    QVERIFY(fixtures::writeFile(path(QStringLiteral("source/x.txt")), "copy me"));
    m_a = std::make_unique<Pane>(path(QStringLiteral("A")), QStringLiteral("pane-A"));
    m_b = std::make_unique<Pane>(path(QStringLiteral("B")), QStringLiteral("pane-B"));
    m_copiesFinished = 0;
    m_fake.shownItems.clear();
}

void TestLHBaseDisplayOperations::cleanup()
{
    // The panes go while their folders still exist, since m_root is not replaced until the next
    // init().
    m_a.reset();
    m_b.reset();
}

void TestLHBaseDisplayOperations::copyReachesOnlyThePaneOfItsFolder_data()
{
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QStringList>("paneA");
    QTest::addColumn<QStringList>("paneB");
    // The token names the pane that started the copy, not the one that hears of it. All rows start
    // from pane A, so pane B's hook carries "pane-A" too.
    const QStringList copied {QStringLiteral("copied(x.txt,pane-A)")};
    QTest::newRow("into the root") << "A" << copied << QStringList {};
    QTest::newRow("into a subfolder of the root") << "A/sub" << copied << QStringList {};
    QTest::newRow("into the other pane's folder") << "B" << QStringList {} << copied;
    QTest::newRow("above both roots") << "" << QStringList {} << QStringList {};
}

void TestLHBaseDisplayOperations::copyReachesOnlyThePaneOfItsFolder()
{
    QFETCH(QString, destination);
    QFETCH(QStringList, paneA);
    QFETCH(QStringList, paneB);
    // The copy runs on after this call returns, hence the wait before anything is checked.
    LHCopyFilesProgressWindowController::sharedCopyFilesProgressWindowController()
        ->beginToCopyItemsAtURLs({QUrl::fromLocalFile(path(QStringLiteral("source/x.txt")))},
                                 folderURL(path(destination)), &m_a->host.manager,
                                 QStringLiteral("pane-A"));
    QVERIFY(waitForCopies(1));
    // For the empty destination this becomes "/x.txt" directly under the case directory, beside A
    // and B.
    QVERIFY(QFileInfo::exists(path(destination) + QStringLiteral("/x.txt")));
    QCOMPARE(m_a->controller.hooks, paneA);
    QCOMPARE(m_b->controller.hooks, paneB);
}

void TestLHBaseDisplayOperations::overwriteByAMoveReachesEveryController()
{
    // The existing file causes the name clash, which the responder from initTestCase() answers
    // with "Replace".
    QVERIFY(fixtures::writeFile(path(QStringLiteral("A/x.txt")), "older"));
    // A second controller of pane A that the pane does not show.
    RecordingController hidden;
    // Follows the order used in Pane, view before tree, but the controller is neither put into a
    // window nor made active.
    hidden.view();
    hidden.setFileTree(m_a->tree);
    m_b->controller.setIsActiveViewController(false);

    LHMovesFilesInBackgroundProgressWindowController::sharedMovesFilesProgressWindowController()
        ->moveFilesAtURLsToDirectory({QUrl::fromLocalFile(path(QStringLiteral("source/x.txt")))},
                                     folderURL(path(QStringLiteral("A"))), &m_a->host.manager,
                                     QStringLiteral("pane-A"));
    const QStringList overwritten {QStringLiteral("overwritten(x.txt)")};
    // Waiting on the hidden controller covers the least likely receiver; the other two are
    // expected to have their hook by then, pane B despite being inactive and showing another
    // folder.
    QVERIFY(fixtures::waitUntil([&] { return hidden.hooks == overwritten; }));
    QCOMPARE(m_a->controller.hooks, overwritten);
    QCOMPARE(m_b->controller.hooks, overwritten);
    // The source's text in place of "older" shows that the file was really replaced.
    QCOMPARE(fixtures::readFile(path(QStringLiteral("A/x.txt"))), QByteArray("copy me"));
}

void TestLHBaseDisplayOperations::archiveIsRevealedOnlyForItsOwnPane()
{
    QVERIFY(fixtures::writeFile(path(QStringLiteral("B/theirs.txt")), "b"));
    QVERIFY(fixtures::writeFile(path(QStringLiteral("A/ours.txt")), "a"));
    LHZipFilesProgressWindowController *zip =
        LHZipFilesProgressWindowController::sharedZipFilesProgressWindowController();

    // Pane B's archive, with only pane A listening: announced to A, not revealed.
    m_b->controller.setIsActiveViewController(false);
    zip->compressFileAtURL(QUrl::fromLocalFile(path(QStringLiteral("B/theirs.txt"))),
                           &m_b->host.manager, QStringLiteral("pane-B"));
    // Pane A's hook is the signal that the first archive is done. Starting the second one earlier
    // would lose the order that the reveal check relies on.
    QVERIFY(fixtures::waitUntil([this] { return !m_a->controller.hooks.isEmpty(); }));
    QCOMPARE(m_a->controller.hooks, QStringList {QStringLiteral("zipped(theirs.zip,pane-B)")});

    // Pane A's own archive is revealed; calls reach the fake in order, so the first archive's
    // reveal would have come before this one.
    zip->compressFileAtURL(QUrl::fromLocalFile(path(QStringLiteral("A/ours.txt"))),
                           &m_a->host.manager, QStringLiteral("pane-A"));
    // The request arrives over the bus, so it needs the event loop. A size of 1 afterwards proves
    // that the archive of pane B was not shown.
    QVERIFY(fixtures::waitUntil([this] { return !m_fake.shownItems.isEmpty(); }));
    QCOMPARE(m_fake.shownItems.size(), 1);
    QCOMPARE(m_fake.shownItems.first(),
             QStringList {QUrl::fromLocalFile(path(QStringLiteral("A/ours.zip"))).toString()});
}

void TestLHBaseDisplayOperations::copiesUndoneInTwoFoldersLandInTheirLists()
{
    LHFileManagementUndoManager &manager = m_a->host.manager;
    LHCopyFilesProgressWindowController *copy =
        LHCopyFilesProgressWindowController::sharedCopyFilesProgressWindowController();
    // Both copies go into one group, so that the single undo() below takes back both.
    manager.beginUndoGrouping();
    copy->beginToCopyItemsAtURLs({QUrl::fromLocalFile(path(QStringLiteral("source/x.txt")))},
                                 folderURL(path(QStringLiteral("A"))), &manager,
                                 QStringLiteral("pane-A"));
    copy->beginToCopyItemsAtURLs({QUrl::fromLocalFile(path(QStringLiteral("source/x.txt")))},
                                 folderURL(path(QStringLiteral("A/sub"))), &manager,
                                 QStringLiteral("pane-A"));
    manager.endUndoGrouping();
    // Both copies must have finished, and the manager must have something to undo, before undo()
    // is called.
    QVERIFY(waitForCopies(2));
    QVERIFY(fixtures::waitUntil([&] { return manager.canUndo(); }));
    // Drops the "copied" entries, so the size of 2 awaited below counts undo hooks alone.
    m_a->controller.hooks.clear();
    manager.undo();
    QVERIFY(fixtures::waitUntil([this] { return m_a->controller.hooks.size() == 2; }));
    QStringList hooks = m_a->controller.hooks;
    // The two folders may report in either order. Sorted, "undone(x.txt|)" comes first because 'x'
    // (0x78) is below '|' (0x7C).
    hooks.sort();
    QCOMPARE(hooks,
             (QStringList {QStringLiteral("undone(x.txt|)"), QStringLiteral("undone(|x.txt)")}));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("A/x.txt"))));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("A/sub/x.txt"))));
    QVERIFY(m_b->controller.hooks.isEmpty());
}

void TestLHBaseDisplayOperations::batchRenameAfterLeavingTheFolder()
{
    QList<Announcement> announced;
    auto &center = LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter();
    const platform::ObserverToken observer =
        center.addObserver([&announced](const platform::Notification &notification) {
            const auto *token =
                LHSimulatedFSEventDirectoryChangeNotificationCenter::tokenOfNotification(
                    notification);
            Announcement each;
            each.folder = QDir(token->parentDirectoryForEvent().toLocalFile()).dirName();
            each.hasSender = token->senderUniqueKey() != nullptr;
            for (const auto &change :
                 LHSimulatedFSEventDirectoryChangeNotificationCenter::changesOfNotification(
                     notification)) {
                // A change with bit 0x100 set counts as a creation, one without it as a removal.
                each.kind = (change->fsEventFlags() & 0x100) ? QStringLiteral("created")
                                                             : QStringLiteral("removed");
                each.names.append(change->URL().fileName());
            }
            announced.append(each);
        });

    // Nothing is renamed on disk and none of these files exist; the controller is just handed the
    // URLs and this record, whose action name is compared at the end.
    const auto record = std::make_shared<LHFileManagementUndoActionRenameFilesGroup>(
        LHFileManagementUndoActionRenameList {
            LHFileManagementUndoActionRename::renameActionWithSourceURL(
                QUrl::fromLocalFile(path(QStringLiteral("A/old.txt"))),
                QUrl::fromLocalFile(path(QStringLiteral("A/new.txt"))))},
        LHFileManagementUndoActionRenameList {}, false);
    const QList<QUrl> oldRoot {QUrl::fromLocalFile(path(QStringLiteral("A/old.txt")))};
    const QList<QUrl> newRoot {QUrl::fromLocalFile(path(QStringLiteral("A/new.txt")))};
    const QList<QUrl> oldDeep {QUrl::fromLocalFile(path(QStringLiteral("A/sub/old2.txt")))};
    const QList<QUrl> newDeep {QUrl::fromLocalFile(path(QStringLiteral("A/sub/new2.txt")))};

    // The rename ran for folder A, but the pane shows B by now.
    m_b->controller.batchRenamedItemsRootLevel(nullptr, folderURL(path(QStringLiteral("A"))),
                                               oldRoot, newRoot, oldDeep, newDeep, record);
    // Two folders, A and A/sub, with one removal and one creation each make four announcements.
    QVERIFY(fixtures::waitUntil([&] { return announced.size() == 4; }));
    // Pane B's undo manager must not take on a rename that belongs to a folder it no longer shows.
    QCOMPARE(m_b->host.manager.undoCount(), 0);
    for (const Announcement &each : std::as_const(announced))
        QVERIFY2(!each.hasSender, qPrintable(each.folder)); // every watcher applies them
    // Removals come before creations, and within both the subfolder comes before the root: old2,
    // old, new2, new.
    QCOMPARE(announced.at(0).kind, QStringLiteral("removed"));
    QCOMPARE(announced.at(0).names, QStringList {QStringLiteral("old2.txt")});
    QCOMPARE(announced.at(1).names, QStringList {QStringLiteral("old.txt")});
    QCOMPARE(announced.at(2).kind, QStringLiteral("created"));
    QCOMPARE(announced.at(2).names, QStringList {QStringLiteral("new2.txt")});
    QCOMPARE(announced.at(3).names, QStringList {QStringLiteral("new.txt")});

    // Still in the folder: announced with the tree as sender, and registered for undo.
    announced.clear();
    // Passing the tree's own root URL is what makes this the case of a pane that is still in the
    // folder.
    m_a->controller.batchRenamedItemsRootLevel(nullptr, m_a->tree->rootURL(), oldRoot, newRoot,
                                               oldDeep, newDeep, record);
    QVERIFY(fixtures::waitUntil([&] { return announced.size() == 4; }));
    for (const Announcement &each : std::as_const(announced))
        QVERIFY(each.hasSender);
    QCOMPARE(m_a->host.manager.undoCount(), 1);
    QCOMPARE(m_a->host.manager.undoActionName(), record->actionName());
    m_a->host.manager.removeAllActions();
    // The observer writes into the local list by reference, so it must be gone before the function
    // returns.
    center.removeObserver(observer);
}

void TestLHBaseDisplayOperations::urlsGroupIntoOneTokenPerFolder()
{
    const auto key = std::make_shared<LHSFSEventChangeNotificationTokenSenderUniqueKey>();
    // The folders are interleaved on purpose: B/1 and B/3 must meet in one group although A/2
    // stands between them, and A/sub/4 must not be folded into A.
    const QList<QUrl> urls {
        QUrl::fromLocalFile(path(QStringLiteral("B/1"))),
        QUrl::fromLocalFile(path(QStringLiteral("A/2"))),
        QUrl::fromLocalFile(path(QStringLiteral("B/3"))),
        QUrl::fromLocalFile(path(QStringLiteral("A/sub/4"))),
        QUrl::fromLocalFile(path(QStringLiteral("A/5"))),
    };
    const LHSimulatedEventGroups groups =
        m_a->controller.mappedAddOrRemoveEventsWithNotificationTokensForURLs(urls, key);
    QCOMPARE(groups.size(), 3);
    // Groups are expected in the order in which their folders first appear in the input, and
    // members keep their input order.
    const QStringList folders {QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("sub")};
    const QList<QStringList> members {{QStringLiteral("1"), QStringLiteral("3")},
                                      {QStringLiteral("2"), QStringLiteral("5")},
                                      {QStringLiteral("4")}};
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const auto &[token, group] = groups.at(i);
        QCOMPARE(QDir(token->parentDirectoryForEvent().toLocalFile()).dirName(), folders.at(i));
        // Compares shared pointers, so the token has to carry the very key that was passed in, not
        // an equal one.
        QCOMPARE(token->senderUniqueKey(), key);
        QStringList names;
        for (const QUrl &url : group)
            names.append(url.fileName());
        QCOMPARE(names, members.at(i));
    }
    // The two short forms group with the tree's own key.
    for (const auto &[token, group] :
         m_a->controller.mappedRemoveEventsWithNotificationTokensForRemovedURLs(urls))
        QCOMPARE(token->senderUniqueKey(), m_a->tree->simEventUniqueKey());
}

// Creates the application object before the test object, as the panes' widgets need one.
QTEST_MAIN(TestLHBaseDisplayOperations)
#include "tst_lhbasedisplayoperations.moc"

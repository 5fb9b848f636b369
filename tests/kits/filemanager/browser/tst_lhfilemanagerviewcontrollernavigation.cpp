// The pane's moves between folders over real folders (offscreen): its root watcher, the recovery
// steps, back and forward, the path bar, the path selector, the enclosing folder, "Go to
// Folder…" and the validation of the window's menus.
#include "PaneTestSupport.h"

#include "filemanager/display/LHPathControl.h"
#include "filemanager/display/LHPathSelectorButton.h"
#include "filemanager/display/LHSegmentedControl.h"
#include "filemanager/listcolumn/LHFileManagerColumnViewController.h"
#include "filemanager/listcolumn/LHFileManagerListOutlineView.h"
#include "filemanager/listcolumn/LHFileManagerListViewController.h"
#include "filemanager/listcolumn/LHFileSystemBrowser.h"
#include "platform/desktop/Sound.h"
#include "platform/desktop/ValidatedUserInterfaceItem.h"

#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QScopeGuard>
#include <QShortcutEvent>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <sys/stat.h>
#include <unistd.h>

using namespace panetest;

namespace {

// The smallest item the pane can be asked about: it carries an action name, and its tag is a fixed
// 0.
class Item : public platform::ValidatedUserInterfaceItem
{
public:
    explicit Item(QString action)
        : m_action(std::move(action))
    { }
    QString action() const override { return m_action; }
    qint64 tag() const override { return 0; }

private:
    QString m_action;
};

// Records the files the pane asks its host to open.
class OpeningHost : public RecoveringHost
{
public:
    void openSelectedFilesFileMangerViewController(const QList<QUrl> &urls, Pane *) override
    {
        // Appends URL by URL and opens nothing, so the size of the list counts files over all
        // calls since the host was made.
        opened.append(urls);
    }
    QList<QUrl> opened;
};

// A window holding the pane's view, as the tabbed window does.
struct Host
{
    QWidget window;
    std::unique_ptr<Pane> pane;
};

} // namespace

// The folders are real and are renamed and deleted on disk, so what the pane does about it starts
// from file system events that come in their own time; the tests wait with a limit. m_host records
// what the pane reports, and with its recover flag set it also has the recovery steps carried out.
// Two places are compared in the column tests: currentDirectoryURL() is the folder in column zero,
// while the navigation stack ends at the folder in the last column.
class TestPaneNavigation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Removes the variable that one row sets, also after a failure in the middle, so the panes of
    // later tests do not take themselves for sandboxed ones.
    void cleanup() { qunsetenv("_LHFileManagerApplicationKitSandboxedEnvironment"); }

    void rootWatcherExistsOnlyBelowTheRoot();
    void deletingTheRootBelowIsReportedOnce();
    void rootRenamedBeforeTheViewLoads_data();
    void rootRenamedBeforeTheViewLoads();
    void makingTheShownFolderTheRoot();
    void renamedRootIsFollowed_data();
    void renamedRootIsFollowed();
    void renamedShownFolderIsFollowed();
    void goingBackToTheNearestExistingFolder();
    void tabClosesOnlyWhenEveryStepFails();
    void backAndForwardInIconsAndList();
    void doubleClicksInTheList();
    void backInsideTheColumnsKeepsColumnZero();
    void realColumnsReportAndStepBack();
    void leavingTheColumnsShowsTheLastColumnsFolder_data();
    void leavingTheColumnsShowsTheLastColumnsFolder();
    void lastColumnReportPushesTheStack();
    void pathBarDoubleClicks();
    void pathSelectorAndEnclosingFolder();
    void goToFolderPanel();
    void menuValidation_data();
    void menuValidation();
    void menusAndShortcutsAreValidated();
    void userInterfaceValidation_data();
    void userInterfaceValidation();

private:
    std::unique_ptr<Pane> showPane(const QUrl &folder, qint64 count);
    // Goes into a folder through the icon view and comes back once the new folder is being
    // watched, so the caller may change the disk right away. The path need not be a child of the
    // shown folder.
    bool enter(Pane *pane, const QString &path, qint64 count);
    RecoveringHost m_host;
};

namespace {

// The shown folder's tree lists its items and watches the folder: changes made now are seen.
bool watching(Pane *pane, qint64 count)
{
    LHFileManagerImageBrowserViewController *icon = pane->iconViewController();
    // The items come first, then the watcher. A rename or deletion made before the stream runs
    // could go unreported, and the test would wait in vain.
    return fixtures::waitForItems(icon, count) && fixtures::waitUntil([icon] {
               const LHDirectoryTree::Ptr tree = icon->fileTree();
               return tree && tree->dirWatcher() && tree->dirWatcher()->isStreamRunning() &&
                   !tree->isProcessing();
           });
}

} // namespace

std::unique_ptr<Pane> TestPaneNavigation::showPane(const QUrl &folder, qint64 count)
{
    // Starts the records and the recover flag over, as the member outlives a single test.
    m_host = RecoveringHost();
    std::unique_ptr<Pane> pane(new Pane(folder));
    pane->setPaneDelegate(&m_host);
    QWidget *view = pane->view();
    view->resize(640, 480);
    view->show();
    if (!pane->iconViewController() || !watching(pane.get(), count))
        return nullptr;
    return pane;
}

bool TestPaneNavigation::enter(Pane *pane, const QString &path, qint64 count)
{
    LHFileManagerImageBrowserViewController *icon = pane->iconViewController();
    // The path is compared without waiting: entering a folder changes it within the call. Listing
    // and watching the folder take longer and are waited for.
    return icon->performClickIntoDirectory(itemAt(path)) &&
        pathOf(pane->currentDirectoryURL()) == path && watching(pane, count);
}

// The pane needs a root watcher of its own while the shown tree does not watch the root itself.
// This walks down two folders and back up, and checks at each step whether the watcher is there.
void TestPaneNavigation::rootWatcherExistsOnlyBelowTheRoot()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(u"R/A/B/x.txt"_qs));
    const auto pane = showPane(folder.folderURL(u"R"_qs), 1);
    QVERIFY(pane);
    // The tree watches the root it shows.
    QVERIFY(!pane->rootURLWatcher());

    QVERIFY(enter(pane.get(), folder.path(u"R/A"_qs), 1));
    // Kept for comparison. The test's own reference also keeps the object alive after the pane has
    // let go, so its state can be asked at the end.
    const auto watcher = pane->rootURLWatcher();
    QVERIFY(watcher);
    QCOMPARE(pathOf(watcher->fileURL()), folder.path(u"R"_qs));
    QVERIFY(enter(pane.get(), folder.path(u"R/A/B"_qs), 1));
    QCOMPARE(pane->rootURLWatcher(), watcher);

    pane->goBackward(nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(pathOf(pane->currentDirectoryURL()), folder.path(u"R/A"_qs), 10000);
    QCOMPARE(pane->rootURLWatcher(), watcher);
    pane->goBackward(nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(pathOf(pane->currentDirectoryURL()), folder.path(u"R"_qs), 10000);
    QVERIFY(!pane->rootURLWatcher());
    QVERIFY(watcher->hasBeenInvalidated());
}

void TestPaneNavigation::deletingTheRootBelowIsReportedOnce()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(u"R/A/x.txt"_qs));
    const auto pane = showPane(folder.folderURL(u"R"_qs), 1);
    QVERIFY(pane);
    QVERIFY(enter(pane.get(), folder.path(u"R/A"_qs), 1));
    const auto watcher = pane->rootURLWatcher();

    // Takes the shown folder along with the root, so two reports are on their way: one from the
    // pane's root watcher, one from the icon view.
    QVERIFY(QDir(folder.path(u"R"_qs)).removeRecursively());
    // The icon view reports its vanished folder too; by then the root watcher has spoken.
    QVERIFY(fixtures::waitUntil([&] { return !m_host.rootRemoved.isEmpty(); },
                                std::chrono::seconds(15)));
    QVERIFY(fixtures::waitUntil([&] { return !m_host.currentRemoved.isEmpty(); },
                                std::chrono::seconds(15)));
    QCOMPARE(m_host.rootRemoved.size(), 1);
    QCOMPARE(pathOf(m_host.rootRemoved.first()), folder.path(u"R"_qs));
    // One shot: the watcher that spoke is done, and none can watch a root that is gone.
    QVERIFY(watcher->hasBeenInvalidated());
    // Three outcomes are fine: no watcher, the spent one, or a new one that could not start. A
    // running watcher on a missing root is what must not be.
    const auto now = pane->rootURLWatcher();
    QVERIFY(!now || now == watcher || now->hasFailedToStartWatching());
}

void TestPaneNavigation::rootRenamedBeforeTheViewLoads_data()
{
    QTest::addColumn<bool>("sandboxedAndUnreadable");
    QTest::newRow("followed") << false;
    QTest::newRow("sandboxed, unreadable there: removed") << true;
}

void TestPaneNavigation::rootRenamedBeforeTheViewLoads()
{
    QFETCH(bool, sandboxedAndUnreadable);
    fixtures::TestFolder folder;
    QVERIFY(folder.file(u"R/x.txt"_qs));
    m_host = RecoveringHost();
    Pane pane(folder.folderURL(u"R"_qs));
    pane.setPaneDelegate(&m_host);
    // No tree exists yet to watch the root, so the pane has its own watcher although the root is
    // its folder.
    QVERIFY(pane.rootURLWatcher());

    if (sandboxedAndUnreadable) {
        qputenv("_LHFileManagerApplicationKitSandboxedEnvironment", "1");
        // Mode 0700 leaves the folder to its owner. That is what makes it unreadable for the other
        // user taken on below.
        QCOMPARE(::chmod(QFile::encodeName(folder.path(u"R"_qs)).constData(), 0700), 0);
    }
    QVERIFY(QDir().rename(folder.path(u"R"_qs), folder.path(u"Renamed"_qs)));
    if (sandboxedAndUnreadable) {
        // Readability is asked of the real user: as root everything is readable.
        QCOMPARE(::setreuid(65534, 0), 0);
        // The real user is now 65534 and the effective one is still 0. A check such as access()
        // goes by the real user and finds the folder closed, while the process can still switch
        // back. Changing the real user like this takes root.
        const bool reported = fixtures::waitUntil([&] { return !m_host.rootRemoved.isEmpty(); },
                                                  std::chrono::seconds(15));
        // Switched back before the result is checked. A failing QVERIFY returns from the function
        // at once, and the tests after it would run as the other user; so the result is kept in a
        // variable first.
        QCOMPARE(::setreuid(0, 0), 0);
        QVERIFY(reported);
        // The new place cannot be read, so the root is reported as removed and its URL stays at
        // the old path.
        QCOMPARE(pathOf(pane.rootURL()), folder.path(u"R"_qs));
        return;
    }
    QVERIFY(fixtures::waitUntil([&] { return pane.title() == u"Renamed"_qs; },
                                std::chrono::seconds(15)));
    QVERIFY(m_host.rootRemoved.isEmpty());
    QCOMPARE(pathOf(pane.rootURL()), folder.path(u"Renamed"_qs));
    QCOMPARE(pathOf(pane.currentDirectoryURL()), folder.path(u"Renamed"_qs));
    // The view is loaded only now, and its tree has to start at the new path, not at the one given
    // to the constructor.
    pane.view()->resize(640, 480);
    pane.view()->show();
    QVERIFY(fixtures::waitForItems(pane.iconViewController(), 1));
    QCOMPARE(pathOf(pane.iconViewController()->fileTree()->rootURL()), folder.path(u"Renamed"_qs));
}

void TestPaneNavigation::makingTheShownFolderTheRoot()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(u"R/A/x.txt"_qs));
    const auto pane = showPane(folder.folderURL(u"R"_qs), 1);
    QVERIFY(pane);
    // The shown folder is the root already, so the step has nothing to offer and says so, leaving
    // the root as it was.
    QVERIFY(!pane->handleRootDirectoryURLRemovedByMakingCurrentDirectoryNewRootIfPossible());
    QCOMPARE(pathOf(pane->rootURL()), folder.path(u"R"_qs));

    QVERIFY(enter(pane.get(), folder.path(u"R/A"_qs), 1));
    const LHDirectoryTree::Ptr tree = pane->iconViewController()->fileTree();
    QVERIFY(pane->rootURLWatcher());
    // Called directly, with R still on disk, so the step is tested without a file system event.
    // The root moves down from R to R/A, and as the tree shows that folder the separate watcher
    // goes.
    QVERIFY(pane->handleRootDirectoryURLRemovedByMakingCurrentDirectoryNewRootIfPossible());
    QCOMPARE(pathOf(pane->rootURL()), folder.path(u"R/A"_qs));
    // No reload: the same tree shows the same folder.
    QCOMPARE(pane->iconViewController()->fileTree(), tree);
    QVERIFY(!pane->rootURLWatcher());
}

void TestPaneNavigation::renamedRootIsFollowed_data()
{
    QTest::addColumn<bool>("rootShown");
    QTest::newRow("root shown: reloaded") << true;
    QTest::newRow("folder below shown") << false;
}

void TestPaneNavigation::renamedRootIsFollowed()
{
    QFETCH(bool, rootShown);
    fixtures::TestFolder folder;
    QVERIFY(folder.file(u"R/A/x.txt"_qs));
    const auto pane = showPane(folder.folderURL(u"R"_qs), 1);
    QVERIFY(pane);
    m_host.recover = true;
    if (!rootShown)
        QVERIFY(enter(pane.get(), folder.path(u"R/A"_qs), 1));
    // Taken before the rename, to show at the end that the pane replaced the tree and did not keep
    // one built on the old path.
    const LHDirectoryTree::Ptr tree = pane->iconViewController()->fileTree();
    QSignalSpy roots(pane.get(), &Pane::rootURLChanged);

    QVERIFY(QDir().rename(folder.path(u"R"_qs), folder.path(u"S"_qs)));
    QVERIFY(fixtures::waitUntil([&] { return pathOf(pane->rootURL()) == folder.path(u"S"_qs); },
                                std::chrono::seconds(15)));
    // The shown folder moved with its root: it is shown at its new place, not the root.
    const QString shown = folder.path(rootShown ? u"S"_qs : u"S/A"_qs);
    // The root URL and the shown folder may change one after the other, so each has its own wait.
    // Showing S in place of S/A would end in a failure that prints the path.
    const bool arrived = fixtures::waitUntil(
        [&] { return pathOf(pane->currentDirectoryURL()) == shown; }, std::chrono::seconds(15));
    QVERIFY2(arrived, qPrintable(pathOf(pane->currentDirectoryURL())));
    QVERIFY(fixtures::waitForItems(pane->iconViewController(), 1));
    QCOMPARE(pathOf(pane->iconViewController()->fileTree()->rootURL()), shown);
    QCOMPARE(pane->title(), QFileInfo(shown).fileName());
    QCOMPARE(m_host.tabsClosed, 0);
    QVERIFY(!roots.isEmpty());
    QVERIFY(pane->iconViewController()->fileTree() != tree);
    if (rootShown) {
        QVERIFY(!pane->rootURLWatcher());
        return;
    }
    // Below the root, the new root is watched; back leads to it.
    QVERIFY(pane->rootURLWatcher());
    QCOMPARE(pathOf(pane->rootURLWatcher()->fileURL()), folder.path(u"S"_qs));
    // The stack has to be rewritten as well. Had it kept R and R/A, back would lead to a folder
    // that no longer exists; now it holds S with S/A on top.
    QCOMPARE(pathOf(pane->navigationStack()->currentDirectoryURL()), shown);
    QVERIFY(pane->canNavigateBackward());
    pane->goBackward(nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(pathOf(pane->currentDirectoryURL()), folder.path(u"S"_qs), 10000);
    QCOMPARE(m_host.tabsClosed, 0);
}

void TestPaneNavigation::renamedShownFolderIsFollowed()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(u"R/A/x.txt"_qs));
    const auto pane = showPane(folder.folderURL(u"R"_qs), 1);
    QVERIFY(pane);
    m_host.recover = true;
    QVERIFY(enter(pane.get(), folder.path(u"R/A"_qs), 1));

    // Only the shown folder is renamed. The root stays in place, so its watcher has no rename to
    // report and the pane must find the new name from the shown folder's side.
    QVERIFY(QDir().rename(folder.path(u"R/A"_qs), folder.path(u"R/B"_qs)));
    const bool followed = fixtures::waitUntil(
        [&] { return pathOf(pane->currentDirectoryURL()) == folder.path(u"R/B"_qs); },
        std::chrono::seconds(15));
    QVERIFY(followed);
    QVERIFY(fixtures::waitForItems(pane->iconViewController(), 1));
    QCOMPARE(m_host.tabsClosed, 0);
    QCOMPARE(pathOf(pane->rootURL()), folder.path(u"R"_qs));
}

void TestPaneNavigation::goingBackToTheNearestExistingFolder()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(u"R/X/x.txt"_qs));
    QVERIFY(folder.file(u"R/Y/y.txt"_qs));
    const auto pane = showPane(folder.folderURL(u"R"_qs), 2);
    QVERIFY(pane);
    // Nothing to go back to at the root.
    QVERIFY(
        !pane->handleCurrentDirectoryErrorByGoingBackToNearestExistingDirectoryOnNavigationStackPossible());

    // The two folders are siblings, entered one after the other, so the stack reads R, X, Y.
    QVERIFY(enter(pane.get(), folder.path(u"R/X"_qs), 1));
    QVERIFY(enter(pane.get(), folder.path(u"R/Y"_qs), 1));
    QVERIFY(pane->canNavigateBackward());
    m_host.recover = true;
    // The folder before goes first, then the shown one.
    QVERIFY(QDir(folder.path(u"R/X"_qs)).removeRecursively());
    // By the time Y is reported missing, the folder just behind it is gone as well, so the step
    // back has to skip X and stop at R.
    QVERIFY(QDir(folder.path(u"R/Y"_qs)).removeRecursively());
    const bool shown = fixtures::waitUntil(
        [&] { return pathOf(pane->currentDirectoryURL()) == folder.path(u"R"_qs); },
        std::chrono::seconds(15));
    QVERIFY2(shown,
             qPrintable(pane->currentDirectoryURL().toString() + u' ' +
                        QString::number(m_host.tabsClosed) + u' ' +
                        QString::number(m_host.currentRemoved.size())));
    QCOMPARE(m_host.tabsClosed, 0);
    QVERIFY(fixtures::waitUntil([&] { return !pane->canNavigateBackward(); }));
    // Neither X nor Y may be left on the stack, behind or ahead, where the user could still step
    // to them.
    QVERIFY(!pane->canNavigateForward());
    QCOMPARE(pathOf(pane->navigationStack()->currentDirectoryURL()), folder.path(u"R"_qs));
}

void TestPaneNavigation::tabClosesOnlyWhenEveryStepFails()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(u"R/A/x.txt"_qs));
    const auto pane = showPane(folder.folderURL(u"R"_qs), 1);
    QVERIFY(pane);
    QVERIFY(enter(pane.get(), folder.path(u"R/A"_qs), 1));
    // The folder above R is still there, but it is not on the stack and is not taken as a place to
    // fall back to.
    m_host.recover = true;
    // Root and shown folder both gone: nothing is left to show.
    QVERIFY(QDir(folder.path(u"R"_qs)).removeRecursively());
    QVERIFY(fixtures::waitUntil([&] { return m_host.tabsClosed > 0; }, std::chrono::seconds(15)));
}

void TestPaneNavigation::backAndForwardInIconsAndList()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(u"R/A/x.txt"_qs));
    const auto pane = showPane(folder.folderURL(u"R"_qs), 1);
    QVERIFY(pane);
    StubDisplayController list;
    pane->setListViewController(&list);
    for (const qint64 type : {0, 1}) {
        pane->setViewType(type);
        // In the list round this still goes through the icon view, so the way into the folder is
        // the same; what differs is the view that back and forward find visible.
        QVERIFY(enter(pane.get(), folder.path(u"R/A"_qs), 1));
        pane->goBackward(nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(pathOf(pane->currentDirectoryURL()), folder.path(u"R"_qs), 10000);
        QVERIFY(pane->canNavigateForward());
        pane->goForward(nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(pathOf(pane->currentDirectoryURL()), folder.path(u"R/A"_qs),
                                  10000);
        pane->goBackward(nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(pathOf(pane->currentDirectoryURL()), folder.path(u"R"_qs), 10000);
    }
    pane->setViewType(0);
    pane->setListViewController(nullptr);
}

// The real list: a double click on a folder's row enters the folder, on a file's row opens it.
void TestPaneNavigation::doubleClicksInTheList()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(u"R/A/x.txt"_qs) && folder.file(u"R/b.txt"_qs));
    const auto pane = showPane(folder.folderURL(u"R"_qs), 2);
    QVERIFY(pane);
    OpeningHost host;
    pane->setPaneDelegate(&host);
    pane->setViewType(1);
    auto *list = qobject_cast<LHFileManagerListViewController *>(pane->listViewController());
    QVERIFY(list);
    LHFileManagerListOutlineView *outline = list->outlineView();
    // Finds the row by path, since the order of rows is the list's own affair, and waits for it
    // because rows appear when the folder is listed. Gives false when the row does not come in
    // time.
    const auto doubleClick = [&](const QString &path) {
        qint64 row = -1;
        if (!fixtures::waitUntil([&] {
                for (qint64 r = 0; r < outline->numberOfRows() && row < 0; ++r)
                    if (outline->itemAtRow(r) && pathOf(outline->itemAtRow(r)->fileURL()) == path)
                        row = r;
                return row >= 0;
            }))
            return false;
        const QPoint at = outline->visualRect(outline->indexForRow(row)).center();
        // A plain click goes first. It must neither open nor enter, as the counts below allow one
        // opening for each double click on a file.
        QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(outline->viewport(), Qt::LeftButton, {}, at);
        return true;
    };

    QVERIFY(doubleClick(folder.path(u"R/b.txt"_qs)));
    QCOMPARE(host.opened.size(), 1);
    QCOMPARE(pathOf(host.opened.first()), folder.path(u"R/b.txt"_qs));
    QCOMPARE(pathOf(pane->currentDirectoryURL()), folder.path(u"R"_qs));

    QVERIFY(doubleClick(folder.path(u"R/A"_qs)));
    QTRY_COMPARE_WITH_TIMEOUT(pathOf(pane->currentDirectoryURL()), folder.path(u"R/A"_qs), 10000);
    QCOMPARE(host.opened.size(), 1);
    QVERIFY(pane->canNavigateBackward());
    // The list now shows the entered folder.
    QVERIFY(doubleClick(folder.path(u"R/A/x.txt"_qs)));
    QCOMPARE(host.opened.size(), 2);
    pane->setViewType(0);
}

void TestPaneNavigation::backInsideTheColumnsKeepsColumnZero()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(u"R/A/B/x.txt"_qs));
    const auto pane = showPane(folder.folderURL(u"R"_qs), 1);
    QVERIFY(pane);
    FakeColumnController column;
    pane->setColumnViewController(&column);
    pane->setViewType(2);
    // The user goes two columns deep; the columns report each last folder.
    pane->parentForLastColumnDidChange(itemAt(folder.path(u"R/A"_qs)), &column);
    // The reports are made by hand in the fake's place. The stack now reads R, R/A, R/A/B, while
    // the pane's folder stays R, the one in column zero.
    pane->parentForLastColumnDidChange(itemAt(folder.path(u"R/A/B"_qs)), &column);
    QCOMPARE(pane->title(), u"B"_qs);
    QSignalSpy directories(pane.get(), &Pane::currentDirectoryURLChanged);

    pane->goBackward(nullptr);
    QCOMPARE(column.backInPlaceCalls, 1);
    QCOMPARE(pane->title(), u"A"_qs);
    // Back takes the stack from R/A/B to R/A and changes nothing about column zero, so no change
    // of folder is signalled.
    QCOMPARE(pathOf(pane->currentDirectoryURL()), folder.path(u"R"_qs));
    QCOMPARE(pathOf(pane->navigationStack()->currentDirectoryURL()), folder.path(u"R/A"_qs));
    QVERIFY(directories.isEmpty());
    QVERIFY(!pane->isColumnViewPerformingGoBackOrForwardAction());

    // The columns cannot go back: the icon view shows the stack's folder.
    column.inPlaceSucceeds = false;
    pane->goBackward(nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(pathOf(pane->currentDirectoryURL()), folder.path(u"R/A"_qs), 10000);
    pane->setViewType(0);
    pane->setColumnViewController(nullptr);
}

void TestPaneNavigation::realColumnsReportAndStepBack()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(u"R/A/B/x.txt"_qs));
    const auto pane = showPane(folder.folderURL(u"R"_qs), 1);
    QVERIFY(pane);
    LHPathControl pathControl;
    pane->setPathControl(&pathControl);
    pane->setViewType(2);
    auto *column =
        qobject_cast<LHFileManagerColumnBrowserViewController *>(pane->columnViewController());
    QVERIFY(column);
    LHFileSystemBrowserView *browser = column->browser();
    QVERIFY(browser);
    // Selecting a folder in one column opens the next, so choosing A in column 0 is done when the
    // last column is 1. The wait for that keeps the next selection from reaching a column that is
    // not there yet.
    const auto select = [&](const QString &name, qint64 col) {
        const auto rowOf = [&] {
            for (qint64 row = 0; row < browser->numberOfRowsInColumn(col); ++row)
                if (const ItemPtr item = browser->itemAtRow(row, col);
                    item && item->fileTitle() == name)
                    return row;
            return qint64(-1);
        };
        if (!fixtures::waitUntil([&] { return rowOf() >= 0; }))
            return false;
        browser->selectRow(rowOf(), col);
        return fixtures::waitUntil([&] { return browser->lastColumn() == col + 1; });
    };
    QVERIFY(select(u"A"_qs, 0));
    QVERIFY(select(u"B"_qs, 1));
    // The stack, the title and the path bar follow the last column; column zero stays.
    QTRY_COMPARE_WITH_TIMEOUT(pathOf(pane->navigationStack()->currentDirectoryURL()),
                              folder.path(u"R/A/B"_qs), 10000);
    QCOMPARE(pane->title(), u"B"_qs);
    QCOMPARE(pathOf(pathControl.URL()), folder.path(u"R/A/B"_qs));
    QCOMPARE(pathOf(pane->currentDirectoryURL()), folder.path(u"R"_qs));

    QSignalSpy directories(pane.get(), &Pane::currentDirectoryURLChanged);
    QVERIFY(pane->validateMenuItemWithAction(u"goBackward:"_qs));
    pane->goBackward(nullptr);
    // Checked without waiting: the columns step inside the call, unlike a change of folder in the
    // other views, which the tests wait for.
    QCOMPARE(pane->title(), u"A"_qs);
    QCOMPARE(pathOf(pane->navigationStack()->currentDirectoryURL()), folder.path(u"R/A"_qs));
    QCOMPARE(pathOf(pane->currentDirectoryURL()), folder.path(u"R"_qs));
    QVERIFY(directories.isEmpty());
    pane->goForward(nullptr);
    QCOMPARE(pane->title(), u"B"_qs);
    QCOMPARE(pathOf(pane->navigationStack()->currentDirectoryURL()), folder.path(u"R/A/B"_qs));
    pane->setViewType(0);
}

void TestPaneNavigation::leavingTheColumnsShowsTheLastColumnsFolder_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<qint64>("type");
    QTest::addColumn<bool>("foldersRestoreTheirType");
    const QList<std::pair<const char *, qint64>> types {
        {"icons", 0}, {"list", 1}, {"cover flow", 3}};
    for (int depth = 1; depth <= 3; ++depth)
        for (const auto &[name, type] : types)
            QTest::addRow("%d deep, to %s", depth, name) << depth << type << false;
    // With folders restoring their saved type, a new folder's (icons) must not override the
    // type the user chose.
    QTest::addRow("2 deep, to list, folders restore their type") << 2 << qint64(1) << true;
}

void TestPaneNavigation::leavingTheColumnsShowsTheLastColumnsFolder()
{
    QFETCH(int, depth);
    QFETCH(qint64, type);
    QFETCH(bool, foldersRestoreTheirType);
    // These settings are shared by all panes of the process. The guard puts them back even when a
    // failed check leaves the function early, so the tests after this one start from the same
    // values.
    const bool restored = Pane::shouldRestoreViewTypeWhenDirectoryChanges();
    const qint64 newFolderType = Pane::defaultViewTypeForNewDirectories();
    const auto settingsBack = qScopeGuard([&] {
        Pane::setShouldRestoreViewTypeWhenDirectoryChanges(restored);
        Pane::setDefaultViewTypeForNewDirectories(newFolderType);
    });
    Pane::setShouldRestoreViewTypeWhenDirectoryChanges(foldersRestoreTheirType);
    // Icons for new folders, so that in the row with restoring, the folder's type and the type
    // asked for, list, differ.
    Pane::setDefaultViewTypeForNewDirectories(0);
    fixtures::TestFolder folder;
    // One child on each level, so the wait for a single item below fits each depth: R/A shows B,
    // R/A/B shows C, and C shows x.txt.
    QVERIFY(folder.file(u"R/A/B/C/x.txt"_qs));
    const auto pane = showPane(folder.folderURL(u"R"_qs), 1);
    QVERIFY(pane);
    // Switched as Ctrl+1 to Ctrl+4 do, through the view-type control.
    LHSegmentedControl viewTypes;
    viewTypes.setSegmentCount(4);
    pane->setViewTypeSegmentedControl(&viewTypes);
    viewTypes.setSelectedSegment(2);
    QVERIFY(viewTypes.sendAction());
    QCOMPARE(pane->viewType(), 2);
    auto *column =
        qobject_cast<LHFileManagerColumnBrowserViewController *>(pane->columnViewController());
    QVERIFY(column);
    LHFileSystemBrowserView *browser = column->browser();
    QVERIFY(browser);
    const QStringList names {u"A"_qs, u"B"_qs, u"C"_qs};
    QString deepest = folder.path(u"R"_qs);
    for (int col = 0; col < depth; ++col) {
        const QString &name = names.at(col);
        // Set by the search inside the wait. Its loop runs on the outer variable, so after a match
        // it holds the row to select.
        qint64 row = -1;
        QVERIFY(fixtures::waitUntil([&] {
            for (row = 0; row < browser->numberOfRowsInColumn(col); ++row)
                if (const ItemPtr item = browser->itemAtRow(row, col);
                    item && item->fileTitle() == name)
                    return true;
            return false;
        }));
        browser->selectRow(row, col);
        QVERIFY(fixtures::waitUntil([&] { return browser->lastColumn() == col + 1; }));
        deepest += u'/' + name;
    }
    // The columns may report their last folder later. Switching before the stack has it would
    // leave the pane with an older folder to show.
    QTRY_COMPARE_WITH_TIMEOUT(pathOf(pane->navigationStack()->currentDirectoryURL()), deepest,
                              10000);
    // The folder that one step back must reach: R for depth 1, R/A/B for depth 3.
    const QString parent = QFileInfo(deepest).path();

    viewTypes.setSelectedSegment(type);
    QVERIFY(viewTypes.sendAction());
    // Type, control, tree and folder are compared straight after the action, so the switch has to
    // be complete when it returns.
    QCOMPARE(pane->viewType(), type);
    QCOMPARE(viewTypes.selectedSegment(), type);
    LHBaseDirectoryDisplayViewController *shown = pane->currentVisibleChildViewController();
    QVERIFY(shown && shown != column);
    QVERIFY(shown->fileTree());
    QCOMPARE(pathOf(shown->fileTree()->rootURL()), deepest);
    QCOMPARE(pathOf(pane->currentDirectoryURL()), deepest);
    QCOMPARE(pane->title(), names.at(depth - 1));
    QVERIFY(fixtures::waitForItems(pane->iconViewController(), 1));
    // The switch is no step of its own: the stack still ends at the deepest folder.
    QCOMPARE(pathOf(pane->navigationStack()->currentDirectoryURL()), deepest);
    QVERIFY(!pane->canNavigateForward());

    QVERIFY(pane->canNavigateBackward());
    // One step must be enough. If the switch had pushed the deepest folder again, back would stay
    // there.
    pane->goBackward(nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(pathOf(pane->currentDirectoryURL()), parent, 10000);
    QCOMPARE(pathOf(pane->navigationStack()->currentDirectoryURL()), parent);
    QCOMPARE(pathOf(pane->currentVisibleChildViewController()->fileTree()->rootURL()), parent);
    QCOMPARE(pane->title(), QFileInfo(parent).fileName());
    // The control is destroyed before the pane, so the pane lets go of it first.
    pane->setViewTypeSegmentedControl(nullptr);
    pane->setViewType(0);
}

void TestPaneNavigation::lastColumnReportPushesTheStack()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(u"R/A/B/x.txt"_qs));
    QVERIFY(folder.folder(u"R/C"_qs));
    const auto pane = showPane(folder.folderURL(u"R"_qs), 2);
    QVERIFY(pane);
    FakeColumnController column;
    pane->setColumnViewController(&column);
    LHPathControl pathControl;
    pane->setPathControl(&pathControl);
    LHDirectoryNavigationStack *stack = pane->navigationStack();

    // Only in the column view.
    pane->parentForLastColumnDidChange(itemAt(folder.path(u"R/A"_qs)), &column);
    QCOMPARE(pathOf(stack->currentDirectoryURL()), folder.path(u"R"_qs));

    pane->setViewType(2);
    pane->parentForLastColumnDidChange(itemAt(folder.path(u"R/A"_qs)), &column);
    QCOMPARE(pathOf(stack->currentDirectoryURL()), folder.path(u"R/A"_qs));
    QCOMPARE(pathOf(pathControl.URL()), folder.path(u"R/A"_qs));
    QCOMPARE(pane->title(), u"A"_qs);
    QVERIFY(pane->canNavigateBackward());

    // During a rename in the columns: the path bar follows, the stack does not.
    column.editing = true;
    // The stack stays at R/A, so a folder passed over while a name is being edited leaves no step
    // to go back to.
    pane->parentForLastColumnDidChange(itemAt(folder.path(u"R/A/B"_qs)), &column);
    QCOMPARE(pathOf(pathControl.URL()), folder.path(u"R/A/B"_qs));
    QCOMPARE(pathOf(stack->currentDirectoryURL()), folder.path(u"R/A"_qs));
    column.editing = false;

    // During back inside the columns the report changes nothing on the stack.
    column.duringStep = [&] {
        // Runs while the fake carries out the step. If this report were pushed, the stack would
        // end at R/C and lose R/A, which has to stay ahead.
        pane->parentForLastColumnDidChange(itemAt(folder.path(u"R/C"_qs)), &column);
    };
    pane->goBackward(nullptr);
    QCOMPARE(pathOf(stack->currentDirectoryURL()), folder.path(u"R"_qs));
    QVERIFY(pane->canNavigateForward());

    // No folder: the path bar shows column zero.
    pane->parentForLastColumnDidChange(nullptr, &column);
    QCOMPARE(pathOf(pathControl.URL()), folder.path(u"R"_qs));
    pane->setViewType(0);
    pane->setColumnViewController(nullptr);
}

void TestPaneNavigation::pathBarDoubleClicks()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(u"R/A/B/x.txt"_qs));
    const auto pane = showPane(folder.folderURL(u"R"_qs), 1);
    QVERIFY(pane);
    LHPathControl pathControl;
    pathControl.resize(900, 40);
    pane->setPathControl(&pathControl);
    pane->setCurrentDirectoryURL(pane->currentDirectoryURL());
    pathControl.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pathControl));
    const auto doubleClick = [&](const QString &path) {
        const QList<LHPathControlItem> items = pathControl.pathItems();
        // Looks the component up on each call, as the components change with the URL. Gives false
        // when none of them has the path.
        for (qsizetype i = 0; i < items.size(); ++i)
            if (pathOf(items.at(i).URL) == path) {
                QToolButton *button = pathControl.buttonForPathItemAtIndex(i);
                // A new URL lays its components out later.
                if (!fixtures::waitUntil(
                        [&] { return button->isVisible() && button->width() > 1; }))
                    return false;
                // As the window system delivers it: a click, then the second press as a
                // double-click.
                QTest::mouseClick(button, Qt::LeftButton);
                QTest::mouseDClick(button, Qt::LeftButton);
                return true;
            }
        return false;
    };

    // The last item is the shown folder.
    QSignalSpy directories(pane.get(), &Pane::currentDirectoryURLChanged);
    QVERIFY(doubleClick(folder.path(u"R"_qs)));
    // Handled once the event is over: wait until it has been.
    QVERIFY(fixtures::waitUntil([&] { return pathControl.clickedPathItem().has_value(); }));
    QCoreApplication::processEvents();
    QVERIFY(directories.isEmpty());

    // In columns, a folder inside the root selects its column.
    FakeColumnController column;
    pane->setColumnViewController(&column);
    pane->setViewType(2);
    // Puts the path bar where the columns would have it two levels down, since no report comes
    // from the fake here. R/A then is a component between the root and the last one.
    pathControl.setURL(folder.folderURL(u"R/A/B"_qs));
    QVERIFY(doubleClick(folder.path(u"R/A"_qs)));
    QTRY_COMPARE_WITH_TIMEOUT(column.selectedColumns.size(), 1, 10000);
    QCOMPARE(pathOf(column.selectedColumns.first()), folder.path(u"R/A"_qs));
    QVERIFY(directories.isEmpty());

    // Above the root the icon view enters it, in columns too.
    QVERIFY(doubleClick(folder.path()));
    QTRY_COMPARE_WITH_TIMEOUT(pathOf(pane->currentDirectoryURL()), folder.path(), 10000);
    QCOMPARE(column.selectedColumns.size(), 1);
    pane->setViewType(0);
    pane->setColumnViewController(nullptr);
}

void TestPaneNavigation::pathSelectorAndEnclosingFolder()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(u"R/A/x.txt"_qs));
    const auto pane = showPane(folder.folderURL(u"R/A"_qs), 1);
    QVERIFY(pane);
    LHPathSelectorButton selector;
    pane->setPathSelectorButton(&selector);
    pane->setCurrentDirectoryURL(pane->currentDirectoryURL());
    QCOMPARE(pathOf(selector.URL()), folder.path(u"R/A"_qs));
    QSignalSpy directories(pane.get(), &Pane::currentDirectoryURLChanged);
    pane->pathSelectorButtonAction(&selector);
    QVERIFY(directories.isEmpty());

    // Setting the URL stands for the user's choice; the action reads it from the button it is
    // given.
    selector.setURL(folder.folderURL(u"R"_qs));
    pane->pathSelectorButtonAction(&selector);
    QTRY_COMPARE_WITH_TIMEOUT(pathOf(pane->currentDirectoryURL()), folder.path(u"R"_qs), 10000);

    // Above the root is allowed.
    pane->goToEnclosingFolder(nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(pathOf(pane->currentDirectoryURL()), folder.path(), 10000);
    // Two levels up, from R/A over R to the test folder, and the root is still R/A: moving above
    // it does not change it.
    QCOMPARE(pathOf(pane->rootURL()), folder.path(u"R/A"_qs));
    QVERIFY(pane->validateMenuItemWithAction(u"goToEnclosingFolder:"_qs));

    // Disabled at "/".
    Pane atSlash(QUrl::fromLocalFile(u"/"_qs));
    QVERIFY(!atSlash.validateMenuItemWithAction(u"goToEnclosingFolder:"_qs));
}

void TestPaneNavigation::goToFolderPanel()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(u"R/A/x.txt"_qs));
    QVERIFY(QFile::link(folder.path(u"R"_qs), folder.path(u"link"_qs)));
    int beeps = 0;
    platform::setBeepHandlerForTesting([&] { ++beeps; });

    // No window: a beep.
    Pane unloaded(folder.folderURL(u"R"_qs));
    // The view was never put into a window, so there is nothing for the panel to belong to, and
    // the beep is the whole answer.
    unloaded.showOpenPanelForChangingCurrentDirectoryURL(nullptr);
    QCOMPARE(beeps, 1);
    QVERIFY(!unloaded.goToFolderPanel());

    m_host = RecoveringHost();
    // Declared before the pane, so it is destroyed after it and the view's parent is still there
    // when the pane goes.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    Pane pane(folder.folderURL(u"R"_qs));
    pane.setPaneDelegate(&m_host);
    layout->addWidget(pane.view());
    window.resize(640, 480);
    window.show();
    QVERIFY(fixtures::waitForItems(pane.iconViewController(), 1));
    QSignalSpy directories(&pane, &Pane::currentDirectoryURLChanged);

    // Opens the panel, checks that it hangs on the window and picks folders, and accepts a path as
    // the user would. Closing it is what starts the change of folder.
    const auto choose = [&](const QString &path) {
        pane.showOpenPanelForChangingCurrentDirectoryURL(nullptr);
        QFileDialog *panel = pane.goToFolderPanel();
        if (!panel || panel->parentWidget() != &window ||
            panel->fileMode() != QFileDialog::Directory)
            return false;
        panel->setDirectory(path);
        // QFileDialog makes done() protected while QDialog has it public. It is virtual, so the
        // call still runs the file dialog's version.
        static_cast<QDialog *>(panel)->done(QDialog::Accepted);
        return true;
    };
    QVERIFY(choose(folder.path(u"R"_qs)));
    // The link leads to R, which is shown already. Links have to be resolved before the
    // comparison, or this would count as a move.
    QVERIFY(choose(folder.path(u"link"_qs)));
    QVERIFY(directories.isEmpty());
    QVERIFY(choose(folder.path(u"R/A"_qs)));
    QTRY_COMPARE_WITH_TIMEOUT(pathOf(pane.currentDirectoryURL()), folder.path(u"R/A"_qs), 10000);
    QCOMPARE(beeps, 1);
    platform::setBeepHandlerForTesting({});
}

void TestPaneNavigation::menuValidation_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<qint64>("viewType");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<bool>("enabled");
    // The test enters R/A before it asks, so there is history behind the pane and none ahead. The
    // rows about the view type follow one rule: the type already shown is disabled, the others are
    // enabled.
    QTest::newRow("back with history") << u"goBackward:"_qs << qint64(0) << false << true;
    QTest::newRow("forward without") << u"goForward:"_qs << qint64(0) << false << false;
    QTest::newRow("icons while icons") << u"viewAsIcons:"_qs << qint64(0) << false << false;
    QTest::newRow("list while icons") << u"viewAsList:"_qs << qint64(0) << false << true;
    QTest::newRow("list while list") << u"viewAsList:"_qs << qint64(1) << false << false;
    QTest::newRow("icons while list") << u"viewAsIcons:"_qs << qint64(1) << false << true;
    QTest::newRow("columns while list") << u"viewAsColumns:"_qs << qint64(1) << false << true;
    QTest::newRow("cover flow while list") << u"viewAsCoverFlow:"_qs << qint64(1) << false << true;
    QTest::newRow("enclosing folder") << u"goToEnclosingFolder:"_qs << qint64(0) << false << true;
    QTest::newRow("go to folder") << u"showOpenPanelForChangingCurrentDirectoryURL:"_qs << qint64(0)
                                  << false << true;
    // A menu action the pane does not know is disabled, the opposite of what
    // userInterfaceValidation() expects for unknown actions.
    QTest::newRow("unknown action") << u"paste:"_qs << qint64(0) << false << false;
    QTest::newRow("go to folder while renaming")
        << u"showOpenPanelForChangingCurrentDirectoryURL:"_qs << qint64(0) << true << false;
    QTest::newRow("back while renaming") << u"goBackward:"_qs << qint64(0) << true << false;
}

void TestPaneNavigation::menuValidation()
{
    QFETCH(QString, action);
    QFETCH(qint64, viewType);
    QFETCH(bool, editing);
    QFETCH(bool, enabled);
    fixtures::TestFolder folder;
    QVERIFY(folder.file(u"R/A/x.txt"_qs));
    const auto pane = showPane(folder.folderURL(u"R"_qs), 1);
    QVERIFY(pane);
    QVERIFY(enter(pane.get(), folder.path(u"R/A"_qs), 1));
    StubDisplayController list;
    pane->setListViewController(&list);
    pane->setViewType(viewType);
    if (editing) {
        // The session belongs to the list, so the list has to say that it is editing, be the
        // visible view and announce the change. The row's own view type is overruled here.
        list.editing = true;
        pane->setViewType(1);
        Q_EMIT list.inEditingSessionChanged(true);
        QVERIFY(pane->inEditingSession());
    }
    QAction item;
    // The validation finds out what an item does from this property, so a plain QAction with it is
    // enough.
    item.setProperty("action", action);
    QCOMPARE(pane->validateMenuItem(&item), enabled);
    if (editing)
        Q_EMIT list.inEditingSessionChanged(false);
    pane->setViewType(0);
    pane->setListViewController(nullptr);
}

void TestPaneNavigation::menusAndShortcutsAreValidated()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(u"R/A/x.txt"_qs));
    const auto pane = showPane(folder.folderURL(u"R"_qs), 1);
    QVERIFY(pane);
    QMenu menu;
    QAction *back = menu.addAction(u"Back"_qs);
    back->setProperty("action", u"goBackward:"_qs);
    back->setShortcut(QKeySequence(u"Ctrl+["_qs));
    QAction *icons = menu.addAction(u"as Icons"_qs);
    icons->setProperty("action", u"viewAsIcons:"_qs);
    pane->installMenuValidation(&menu);
    QSignalSpy triggered(back, &QAction::triggered);
    const auto shortcut = [&] {
        // Sent straight to the action, so no window or keyboard focus is needed. The false says
        // that the key sequence is not ambiguous.
        QShortcutEvent event(back->shortcut(), false);
        QCoreApplication::sendEvent(back, &event);
    };

    // The menu is not opened; its signal alone runs the validation. In R there is no way back, and
    // the icons are already shown, so both items are disabled.
    Q_EMIT menu.aboutToShow();
    QVERIFY(!back->isEnabled());
    QVERIFY(!icons->isEnabled());
    Q_EMIT menu.aboutToHide();
    // A disabled QAction does not react to its shortcut. The items are therefore enabled again
    // when the menu closes, and validity is decided at the moment the keys arrive.
    QVERIFY(back->isEnabled());
    // Nothing to go back to: the shortcut is swallowed.
    shortcut();
    QVERIFY(triggered.isEmpty());

    // Now there is history. The menu's signals are sent once more, and the same keys pass through
    // exactly once.
    QVERIFY(enter(pane.get(), folder.path(u"R/A"_qs), 1));
    Q_EMIT menu.aboutToShow();
    QVERIFY(back->isEnabled());
    Q_EMIT menu.aboutToHide();
    shortcut();
    QCOMPARE(triggered.size(), 1);
}

void TestPaneNavigation::userInterfaceValidation_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("selection");
    QTest::addColumn<bool>("canShare");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<bool>("enabled");
    // Sharing needs three things at once, and the rows take them away one by one: a selection,
    // permission, and no rename under way.
    QTest::newRow("share with a selection") << u"shareAction:"_qs << true << true << false << true;
    QTest::newRow("share, nothing selected")
        << u"shareAction:"_qs << false << true << false << false;
    QTest::newRow("share not allowed") << u"shareAction:"_qs << true << false << false << false;
    QTest::newRow("share while renaming") << u"shareAction:"_qs << true << true << true << false;
    QTest::newRow("path selector")
        << u"pathSelectorButtonAction:"_qs << false << true << false << true;
    QTest::newRow("path selector while renaming")
        << u"pathSelectorButtonAction:"_qs << false << true << true << false;
    // What the pane does not know it leaves enabled here, even during a rename.
    QTest::newRow("unknown action, even renaming")
        << u"anything:"_qs << false << true << true << true;
}

void TestPaneNavigation::userInterfaceValidation()
{
    QFETCH(QString, action);
    QFETCH(bool, selection);
    QFETCH(bool, canShare);
    QFETCH(bool, editing);
    QFETCH(bool, enabled);
    fixtures::TestFolder folder;
    Pane pane(folder.folderURL());
    StubDisplayController list;
    list.selected = selection;
    list.editing = editing;
    pane.setListViewController(&list);
    pane.setViewType(1);
    pane.setCanShareFiles(canShare);
    QCOMPARE(pane.validateUserInterfaceItem(Item(action)), enabled);
}

QTEST_MAIN(TestPaneNavigation)
#include "tst_lhfilemanagerviewcontrollernavigation.moc"

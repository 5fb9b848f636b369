// The tabbed content over real panes and real folders: the first tab after restoring, the saved
// list following moves, the service requests queued while restoring and served afterwards, the
// in-place rename locking the tabs, removed folders, and the default-folder chooser.
#include "shell/LHHoverButton.h"
#include "shell/QBApplicationMenuBar.h"
#include "shell/RVPopoverWindow.h"
#include "tabs/LHTabBarView.h"
#include "tabs/QBDirectoryForNewTabsDoesNotExistErrorHandler.h"
#include "tabs/QBFileManagerViewController.h"
#include "tabs/QBFileManagerViewControllerLayoutManager.h"
#include "tabs/QBFileManagerViewControllerToolbarController.h"
#include "tabs/QBToolBar.h"
#include "tabs/TabItem.h"
#include "tabs/TabItemRestoration.h"

#include "filemanager/browser/LHFileManagerViewController.h"
#include "filemanager/display/LHPathControl.h"
#include "filemanager/iconflow/LHFileManagerImageBrowserViewController.h"

#include "documents/settings/QBSettingsTabsViewController.h"
#include "filemanager/model/LHUserDefaults.h"
#include "filemanager/operations/LHFileManagementUndoManager.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/FileViewer.h"
#include "platform/desktop/Sound.h"

#include "tests/support/Wait.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <optional>

using Content = QBFileManagerViewController;
using Restoration = QBFileManagerViewControllerTabsRestoration;

namespace {

// Upper limit of twenty seconds for each wait on work that ends through the event loop. The title
// check needs it as a bare int, so count() turns it into 20000 there.
constexpr std::chrono::milliseconds Patience(20000);

LHUserDefaults *store()
{
    return LHUserDefaults::standardUserDefaults();
}

QUrl folderURL(const QString &path)
{
    QUrl url = QUrl::fromLocalFile(path);
    if (!url.path().endsWith(QLatin1Char('/')))
        url.setPath(url.path() + QLatin1Char('/'));
    return url;
}

// The way back from folderURL: /tmp/a/ and /tmp/a// both become /tmp/a, so folders compare equal
// however their URLs end. The size check keeps the root as "/" instead of reducing it to nothing.
// A URL that is not a local file gives an empty string.
QString pathOf(const QUrl &url)
{
    QString path = url.toLocalFile();
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// Reads the folders from the tab bar itself, in visible order. The tests compare this with
// listFolders, because the bar and the list kept for saving are separate and must stay in step.
QStringList tabFolders(Content &content)
{
    QStringList folders;
    for (TabItem *tab : content.tabBarView()->tabViewItems())
        folders << pathOf(directoryRestorationObject(tab)->directoryURL());
    return folders;
}

// Reads the folders from the restoration's own list, in its order, without looking at the tab bar.
QStringList listFolders(Content &content)
{
    QStringList folders;
    for (const auto &item : content.tabRestoration()->tabRestoreInformation())
        folders << pathOf(item->directoryURL());
    return folders;
}

// Null when the tab's controller is of another class. The index must belong to an existing tab, as
// the item is dereferenced unchecked.
LHFileManagerViewController *paneAt(Content &content, int index)
{
    return qobject_cast<LHFileManagerViewController *>(
        content.tabBarView()->tabViewItemAtIndex(index)->viewController());
}

// Asks the bar for the position of its selected item, so the result follows the tab when others
// are moved or closed around it.
int selectedIndex(Content &content)
{
    return int(
        content.tabBarView()->indexOfTabViewItem(content.tabBarView()->selectedTabViewItem()));
}

} // namespace

// Stands in for the desktop's file manager, which shows Get Info's properties windows.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // One entry per call, holding that call's URIs. Comparing it with a list of one entry
    // therefore checks both that there was a single call and what it asked for.
    QList<QStringList> propertiesAsked;

public Q_SLOTS:
    // The slot's name and argument types make up the D-Bus method that callers look for, so
    // changing either one would leave the call unanswered. The second string is not needed here
    // and is ignored.
    void ShowItemProperties(const QStringList &uris, const QString &) { propertiesAsked << uris; }
};

// QtTest runs the private slots in the order declared, with init and cleanup around each test and
// each data row. Folders, settings and responders are set anew there, so no test may count on what
// an earlier one left behind.
class TestTabbedContent : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void nothingSavedOrRestoringOffGivesOneSelectedTabAtTheDefaultFolder_data();
    void nothingSavedOrRestoringOffGivesOneSelectedTabAtTheDefaultFolder();
    void savedTabsComeBackInOrderAndMovesReorderTheList();
    void requestsWhileRestoringRunAfterwardsNewTabsFirst();
    void newTabRequestsMakeTabsOnlyForExistingFolders();
    void newTabRequestWithoutSelectLastLeavesTheSelection();
    void showFilesSelectsAnOpenFolderOrOpensOneTabPerFolder();
    void onlyTabCannotBeClosedOrDraggedTwoCan();
    void renameInPlaceLocksTheTabsUntilItEnds();
    void removedFolderOfAnotherTabClosesOnlyThatTab();
    void removedDefaultFolderOfTheOnlyTabResetsToTheContainer();
    void chooserTakesTheCurrentDefaultFolder();
    void tabTitleFollowsThePaneIntoTheToolbar();
    void fileKeysReachTheShownPane_data();
    void fileKeysReachTheShownPane();
    void focusedSearchFieldKeepsItsOwnKeys();

private:
    // The name is relative to the test's temporary folder and may contain slashes.
    QString makeFolder(const QString &name, int files = 0);
    // A content whose view is loaded and whose restoring has ended.
    std::unique_ptr<Content> readyContent();
    // Has to run before the content's view is loaded, since loading starts the restoring that
    // reads this list.
    void saveTabs(const QList<QString> &folders);

    // The main menu, whose commands the popover takes as its window's shortcuts.
    std::unique_ptr<QBApplicationMenuBar> m_menu;
    // Replaced in init, which also deletes the folders of the test before.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Kept without a closing slash, so that it compares directly with what pathOf returns.
    QString m_default;
    // Message texts of the alerts raised during the current test, in order.
    QStringList m_alerts;
};

void TestTabbedContent::initTestCase()
{
    // One menu serves the whole run. It is made before any popover, because a popover finds the
    // commands for its shortcuts in it.
    m_menu = std::make_unique<QBApplicationMenuBar>();
    m_menu->awakeFromNib();
}

void TestTabbedContent::cleanupTestCase()
{
    m_menu.reset();
}

void TestTabbedContent::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // The defaults store is shared by the whole process, so tabs or a default folder stored by one
    // test would otherwise turn up in the next.
    for (const char *key : {QBTabsRestorationKey, QBDefaultLocalFolderPathKey})
        store()->removeObjectForKey(QString::fromLatin1(key));
    // Set outright because one data row switches restoring off and the value would outlast it.
    store()->setBoolForKey(true, QString::fromLatin1(LHRestoreTabsOnAppLaunchUserDefaultKey));
    // The default folder is also held in a cache, which removing the stored key does not touch. It
    // is dropped before the new default is set below.
    Restoration::resetDefaultRootDirectoryCacheForTesting();
    // Two files, file0.txt and file1.txt. Later tests wait for a count of two to know that the
    // pane has loaded, so changing this number breaks them.
    m_default = makeFolder(QStringLiteral("default"), 2);
    QVERIFY(Restoration::setDefaultRootDirectoryURLForNewTabsError(folderURL(m_default), nullptr));
    m_alerts.clear();
    // Answers alerts at once instead of letting a dialog block the run, and keeps their texts so
    // that a test can check which ones appeared, or that none did.
    platform::Alert::setResponder([this](const platform::Alert &alert) {
        m_alerts << alert.messageText();
        return 1000;
    });
    platform::setBeepHandlerForTesting([] {});
}

// QtTest calls this even when a check has failed and left the test early. That matters because
// some tests install handlers that refer to their own local variables, which no longer exist once
// the test has returned.
void TestTabbedContent::cleanup()
{
    platform::Alert::setResponder({});
    platform::setBeepHandlerForTesting({});
    QBDirectoryForNewTabsDoesNotExistErrorHandler::setOpenPanelResponder({});
}

QString TestTabbedContent::makeFolder(const QString &name, int files)
{
    const QString path = m_dir->filePath(name);
    // Creates missing parents too and accepts a folder that already exists, which is what lets
    // "default/inner" be made inside the default folder.
    QDir().mkpath(path);
    for (int i = 0; i < files; ++i) {
        // With path /t/p and i = 0 this is /t/p/file0.txt. The tests build the same names by hand,
        // so the numbering from zero must stay.
        QFile file(QStringLiteral("%1/file%2.txt").arg(path).arg(i));
        file.open(QIODevice::WriteOnly);
        file.write("x");
    }
    return path;
}

void TestTabbedContent::saveTabs(const QList<QString> &folders)
{
    QList<QUrl> urls;
    for (const QString &folder : folders)
        urls << folderURL(folder);
    // Stores the same archived form that the restoration reads back, so the tests do not depend on
    // its layout.
    store()->setObjectForKey(Restoration::archivedDataForDirectoryURLs(urls),
                             QString::fromLatin1(QBTabsRestorationKey));
}

// Returns null when restoring does not end in time. QVERIFY cannot be used here, as it returns
// without a value, so each caller checks the pointer itself before using it.
std::unique_ptr<Content> TestTabbedContent::readyContent()
{
    auto content = std::make_unique<Content>();
    // The first call to view() loads the view and so starts the restoring. Without it the wait
    // below would have nothing to wait for.
    content->view()->resize(800, 500);
    const bool ready = fixtures::waitUntil(
        [&] { return !content->tabRestoration()->isRestoringTabInformation(); }, Patience);
    return ready ? std::move(content) : nullptr;
}

void TestTabbedContent::nothingSavedOrRestoringOffGivesOneSelectedTabAtTheDefaultFolder_data()
{
    // The two rows reach the default folder by different routes: one has no list to restore, the
    // other has a list that must be ignored.
    QTest::addColumn<bool>("somethingSaved");
    QTest::addColumn<bool>("restoringOn");
    QTest::newRow("nothing saved") << false << true;
    QTest::newRow("restoring off") << true << false;
}

void TestTabbedContent::nothingSavedOrRestoringOffGivesOneSelectedTabAtTheDefaultFolder()
{
    QFETCH(bool, somethingSaved);
    QFETCH(bool, restoringOn);
    // Neither folder is the default one, so restoring them by mistake would give two tabs, a and
    // b, and fail the comparison below.
    if (somethingSaved)
        saveTabs({makeFolder(QStringLiteral("a")), makeFolder(QStringLiteral("b"))});
    store()->setBoolForKey(restoringOn,
                           QString::fromLatin1(LHRestoreTabsOnAppLaunchUserDefaultKey));
    auto content = readyContent();
    QVERIFY(content);
    QCOMPARE(tabFolders(*content), QStringList {m_default});
    QCOMPARE(listFolders(*content), QStringList {m_default});
    QCOMPARE(selectedIndex(*content), 0);
    QCOMPARE(content->selectedFileManagerViewController(), paneAt(*content, 0));
    QVERIFY(content->tabBarView()->enableAddNewTabButton());
}

void TestTabbedContent::savedTabsComeBackInOrderAndMovesReorderTheList()
{
    // The names are out of alphabetical order on purpose of the check: sorted, they would read
    // one, three, two, so a list that came back sorted would be noticed.
    const QStringList folders {makeFolder(QStringLiteral("one")), makeFolder(QStringLiteral("two")),
                               makeFolder(QStringLiteral("three"))};
    saveTabs(folders);
    auto content = std::make_unique<Content>();
    // Loads the view without waiting, unlike readyContent, so that the state in the middle of
    // restoring can be checked.
    content->view();
    // While restoring: the add button is off and nothing is saved.
    QVERIFY(content->tabRestoration()->isRestoringTabInformation());
    QVERIFY(!content->tabBarView()->enableAddNewTabButton());
    // A rename ending while restoring does not bring the add button back early.
    content->setInEditingSession(true);
    content->setInEditingSession(false);
    QVERIFY(!content->tabBarView()->enableAddNewTabButton());
    QVERIFY(fixtures::waitUntil(
        [&] { return !content->tabRestoration()->isRestoringTabInformation(); }, Patience));
    QCOMPARE(tabFolders(*content), folders);
    QCOMPARE(listFolders(*content), folders);
    QVERIFY(content->tabBarView()->enableAddNewTabButton());

    // The tab bar's move: tab 0 to index 2.
    LHTabBarView *tabBar = content->tabBarView();
    TabItem *first = tabBar->tabViewItemAtIndex(0);
    // The index counts places after the removal: one, two, three becomes two, three, and inserting
    // at 2 gives two, three, one. The content is then told of the move by hand, and that call is
    // what brings the saved list into line.
    tabBar->removeTabViewItem(first);
    tabBar->insertTabViewItemAtIndex(first, 2);
    content->tabViewDidMoveTabViewItemFromIndexToIndex(tabBar, first, 0, 2);
    const QStringList moved {folders.at(1), folders.at(2), folders.at(0)};
    QCOMPARE(tabFolders(*content), moved);
    QCOMPARE(listFolders(*content), moved);

    // Saved at quit and back at the next start in the visible order.
    content->updateTabInformationInBackground(false);
    // The first content is gone before the second is made, so the order found there can only have
    // come from the store.
    content.reset();
    auto again = readyContent();
    QVERIFY(again);
    QCOMPARE(tabFolders(*again), moved);
}

void TestTabbedContent::requestsWhileRestoringRunAfterwardsNewTabsFirst()
{
    const QString saved = makeFolder(QStringLiteral("saved"));
    saveTabs({saved});
    const QString a = makeFolder(QStringLiteral("a"));
    const QString b = makeFolder(QStringLiteral("b"));
    const QString c = makeFolder(QStringLiteral("c"), 1);

    Content content;
    // Before the view loads: queued.
    content.performShowInQuillboxPlusServiceWithURLs({QUrl::fromLocalFile(c + "/file0.txt")});
    // Asked for after the files but expected to run before them, which is what the order of the
    // tabs at the end shows.
    content.performMakeNewTabServiceWithDirectoriesSelectLast({folderURL(a)}, false);
    QVERIFY(content.pendingShowInQuillboxPlusURLs());
    // The folder is only noted so far; no tab can be made for it until restoring has ended.
    QCOMPARE(content.pendingMakeNewTabsDirectories()->size(), 1);
    content.view()->resize(800, 500);
    // While restoring: queued as well.
    QVERIFY(content.tabRestoration()->isRestoringTabInformation());
    content.performMakeNewTabServiceWithDirectoriesSelectLast({folderURL(b)}, false);
    // Quitting now leaves the stored list as it was.
    const std::optional<QByteArray> before =
        store()->dataForKey(QString::fromLatin1(QBTabsRestorationKey));
    // The list is still incomplete at this point. Writing it would replace the user's saved tabs
    // with whatever had been restored so far, so the stored bytes must stay identical.
    content.updateTabInformationInBackground(false);
    QCOMPARE(store()->dataForKey(QString::fromLatin1(QBTabsRestorationKey)), before);

    QVERIFY(fixtures::waitUntil(
        [&] { return !content.tabRestoration()->isRestoringTabInformation(); }, Patience));
    // The restored tab comes first, then a and b from the two new-tab requests in the order they
    // were made, then c for the file, although the file was asked for first of all.
    QCOMPARE(tabFolders(content), (QStringList {saved, a, b, c}));
    QCOMPARE(listFolders(content), (QStringList {saved, a, b, c}));
    // Both queues must be empty afterwards, or the same requests could be served a second time.
    QVERIFY(!content.pendingMakeNewTabsDirectories());
    QVERIFY(!content.pendingShowInQuillboxPlusURLs());
    // The show-files request came last and selected its tab.
    QCOMPARE(selectedIndex(content), 3);
}

void TestTabbedContent::newTabRequestsMakeTabsOnlyForExistingFolders()
{
    auto content = readyContent();
    QVERIFY(content);
    const QString folder = makeFolder(QStringLiteral("folder"), 1);
    const QString link = m_dir->filePath(QStringLiteral("link"));
    QVERIFY(QFile::link(folder, link));
    // Four candidates and one new tab: the plain file, the missing path and the web address are
    // passed over without stopping the rest, while the link to a folder counts as a folder.
    content->performMakeNewTabServiceWithDirectoriesSelectLast(
        {QUrl::fromLocalFile(folder + "/file0.txt"), QUrl::fromLocalFile(link),
         QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("gone"))),
         QUrl(QStringLiteral("https://example.org/"))},
        true);
    // A file handed in from outside is no pane's root; the link's folder is.
    QCOMPARE(tabFolders(*content), (QStringList {m_default, link}));
    // Select-last means the last tab made, not the last URL given: the final URL made no tab, so
    // the link's tab at index 1 is selected.
    QCOMPARE(selectedIndex(*content), 1);
}

void TestTabbedContent::newTabRequestWithoutSelectLastLeavesTheSelection()
{
    auto content = readyContent();
    QVERIFY(content);
    content->performMakeNewTabServiceWithDirectoriesSelectLast(
        {folderURL(makeFolder(QStringLiteral("x"))), folderURL(makeFolder(QStringLiteral("y")))},
        false);
    // The default folder's tab plus x and y.
    QCOMPARE(content->tabBarView()->numberOfTabViewItems(), 3);
    QCOMPARE(selectedIndex(*content), 0);
}

void TestTabbedContent::showFilesSelectsAnOpenFolderOrOpensOneTabPerFolder()
{
    auto content = readyContent();
    QVERIFY(content);
    // Taken while this is the only tab; the requests below must find this pane again instead of
    // opening its folder a second time.
    LHFileManagerViewController *pane = paneAt(*content, 0);
    // The default folder's pane shows its files once loaded.
    const QUrl file = QUrl::fromLocalFile(m_default + "/file1.txt");
    QVERIFY(fixtures::waitUntil([&] { return pane->attemptToSelectURLs({file}); }, Patience));
    const QString other = makeFolder(QStringLiteral("other"));
    // Moves the selection away to tab 1. Otherwise tab 0 would already be selected and the next
    // request would prove nothing.
    content->performMakeNewTabServiceWithDirectoriesSelectLast({folderURL(other)}, true);
    QCOMPARE(selectedIndex(*content), 1);

    content->performShowInQuillboxPlusServiceWithURLs({file});
    // Still two tabs: the file's folder was already open, so its tab was selected and none was
    // added.
    QCOMPARE(content->tabBarView()->numberOfTabViewItems(), 2);
    QCOMPARE(selectedIndex(*content), 0);

    // Files of two folders that no tab shows: two tabs, the one made last selected.
    const QString p = makeFolder(QStringLiteral("p"), 1);
    const QString q = makeFolder(QStringLiteral("q"), 1);
    content->performShowInQuillboxPlusServiceWithURLs(
        {QUrl::fromLocalFile(p + "/file0.txt"), QUrl::fromLocalFile(q + "/file0.txt")});
    // Two tabs before and one for each folder make four, so the one made last is at index 3.
    QCOMPARE(content->tabBarView()->numberOfTabViewItems(), 4);
    QCOMPARE(selectedIndex(*content), 3);
    QCOMPARE(tabFolders(*content).mid(2), (QStringList {p, q}));
}

void TestTabbedContent::onlyTabCannotBeClosedOrDraggedTwoCan()
{
    auto content = readyContent();
    QVERIFY(content);
    LHTabBarView *tabBar = content->tabBarView();
    TabItem *only = tabBar->tabViewItemAtIndex(0);
    QVERIFY(!content->tabViewCanCloseTabViewItem(tabBar, only));
    QVERIFY(!content->tabViewCanBeginDraggingTabViewItem(tabBar, only));
    // Goes through the bar's own closing, which has to respect the refusal checked above and
    // report false.
    QVERIFY(!tabBar->performCloseTabViewItem(only));
    QCOMPARE(tabBar->numberOfTabViewItems(), 1);

    content->newTabAction();
    QCOMPARE(tabBar->numberOfTabViewItems(), 2);
    // The same item that was refused before is now accepted, so the answer depends on the number
    // of tabs at the moment of asking.
    QVERIFY(content->tabViewCanBeginDraggingTabViewItem(tabBar, only));
    QVERIFY(tabBar->performCloseTabViewItem(only));
    QCOMPARE(tabBar->numberOfTabViewItems(), 1);
    // The new tab opened at the default folder as well, so one entry remains after the first is
    // closed. Two would mean that closing did not reach the saved list.
    QCOMPARE(listFolders(*content), QStringList {m_default});
    QCOMPARE(content->selectedFileManagerViewController(), paneAt(*content, 0));
}

void TestTabbedContent::renameInPlaceLocksTheTabsUntilItEnds()
{
    auto content = readyContent();
    QVERIFY(content);
    content->newTabAction();
    LHTabBarView *tabBar = content->tabBarView();
    // May be null, which is why the checks on it below are conditional.
    QToolButton *newDocument =
        content->toolbarController()->createNewTextDocumentToolbarPopUpButton();
    QCOMPARE(selectedIndex(*content), 1);

    content->setInEditingSession(true);
    // Asks for the other tab while the rename runs. The request has to be dropped, leaving tab 1
    // selected.
    tabBar->selectTabViewItemAtIndex(0);
    QCOMPARE(selectedIndex(*content), 1);
    QVERIFY(!content->tabViewCanCloseTabViewItem(tabBar, tabBar->tabViewItemAtIndex(0)));
    QVERIFY(!content->tabViewCanBeginDraggingTabViewItem(tabBar, tabBar->tabViewItemAtIndex(0)));
    // The optional must hold a null menu. An empty optional is a different answer and would fail
    // this comparison.
    QCOMPARE(content->tabViewMenuForEventOnTabViewItem(tabBar, {}, tabBar->tabViewItemAtIndex(0)),
             std::optional<QMenu *>(nullptr));
    QVERIFY(!tabBar->enableAddNewTabButton());
    if (newDocument)
        QVERIFY(!newDocument->isEnabled());

    content->setInEditingSession(false);
    // Repeats the call that was ignored above, showing that the lock and not the call itself held
    // the selection.
    tabBar->selectTabViewItemAtIndex(0);
    QCOMPARE(selectedIndex(*content), 0);
    QVERIFY(content->tabViewCanCloseTabViewItem(tabBar, tabBar->tabViewItemAtIndex(1)));
    QVERIFY(tabBar->enableAddNewTabButton());
    if (newDocument)
        QVERIFY(newDocument->isEnabled());
}

void TestTabbedContent::removedFolderOfAnotherTabClosesOnlyThatTab()
{
    auto content = readyContent();
    QVERIFY(content);
    const QString doomed = makeFolder(QStringLiteral("doomed"), 1);
    content->performMakeNewTabServiceWithDirectoriesSelectLast({folderURL(doomed)}, false);
    LHFileManagerViewController *pane = paneAt(*content, 1);
    // The tab was made without being selected, so its view is loaded by hand before the folder
    // goes away.
    pane->view();
    QVERIFY(QDir(doomed).removeRecursively());
    // Reports the removal directly, so that the check does not depend on when a change on disk is
    // noticed.
    content->rootDirectoryWasRemovedFileMangerViewController(folderURL(doomed), pane);
    QCOMPARE(tabFolders(*content), QStringList {m_default});
    QCOMPARE(listFolders(*content), QStringList {m_default});
    // Losing a folder while another tab remains closes the tab quietly, unlike the case of the
    // only tab.
    QVERIFY(m_alerts.isEmpty());
}

void TestTabbedContent::removedDefaultFolderOfTheOnlyTabResetsToTheContainer()
{
    auto content = readyContent();
    QVERIFY(content);
    LHFileManagerViewController *pane = paneAt(*content, 0);
    pane->view();
    QVERIFY(QDir(m_default).removeRecursively());
    // The only tab cannot simply be closed, so it has to move to a folder that exists, and the
    // default for new tabs must change with it.
    content->rootDirectoryWasRemovedFileMangerViewController(folderURL(m_default), pane);
    // Comparing the whole list also rules out a second alert.
    QCOMPARE(m_alerts, QStringList {QStringLiteral("Default Folder Moved")});
    const QString container = pathOf(Restoration::defaultQuillboxContainerDirectory());
    QCOMPARE(pathOf(Restoration::defaultRootDirectoryURLForNewTabs()), container);
    QCOMPARE(tabFolders(*content), QStringList {container});
    QCOMPARE(listFolders(*content), QStringList {container});
    QCOMPARE(selectedIndex(*content), 0);
}

void TestTabbedContent::chooserTakesTheCurrentDefaultFolder()
{
    auto content = readyContent();
    QVERIFY(content);
    // The container folder is the default and is gone: a new tab asks the user, who makes it
    // again and chooses it. Storing it answers no, as it already is the default.
    Restoration::setDefaultRootDirectoryURLForNewTabs(QUrl());
    // Read before the folder is deleted, since the responder needs the path to make it again.
    const QUrl container = Restoration::defaultRootDirectoryURLForNewTabs();
    QDir(container.toLocalFile()).removeRecursively();
    int asked = 0;
    QBDirectoryForNewTabsDoesNotExistErrorHandler::setOpenPanelResponder([&]() -> QUrl {
        // A loop ends here as a failure rather than as a hang.
        if (++asked > 3)
            return folderURL(makeFolder(QStringLiteral("escape")));
        QDir().mkpath(container.toLocalFile());
        return container;
    });
    content->newTabAction();
    // One question is enough: a chosen folder that exists must be accepted even though storing it
    // reports no change. Repeated asking would reach the escape folder on the fourth call and fail
    // here.
    QCOMPARE(asked, 1);
    QCOMPARE(tabFolders(*content).last(), pathOf(container));
}

void TestTabbedContent::tabTitleFollowsThePaneIntoTheToolbar()
{
    auto content = readyContent();
    QVERIFY(content);
    LHFileManagerViewController *pane = paneAt(*content, 0);
    const QString sub = makeFolder(QStringLiteral("default/inner"));
    pane->setRootURL(folderURL(sub));
    // The pane changes folder in its own time, so this check keeps the event loop running. The
    // three checks after it do not wait: label, toolbar and restoration entry must be up to date
    // once the title is.
    QTRY_COMPARE_WITH_TIMEOUT(content->title(), QStringLiteral("inner"), int(Patience.count()));
    QCOMPARE(content->tabBarView()->tabViewItemAtIndex(0)->label(), QStringLiteral("inner"));
    QCOMPARE(content->layoutManager()->toolbarView()->title(), QStringLiteral("inner"));
    QCOMPARE(pathOf(directoryRestorationObject(content->tabBarView()->tabViewItemAtIndex(0))
                        ->directoryURL()),
             sub);
}

void TestTabbedContent::fileKeysReachTheShownPane_data()
{
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<QString>("action");
    // The action text is not looked up as a command; it only selects the preparation and the check
    // in the test. A new row therefore needs a branch of its own there.
    const auto row = [](const char *name, QKeyCombination key, const char *action) {
        QTest::newRow(name) << QKeySequence(key) << QString::fromLatin1(action);
    };
    // The popover's own file keys.
    row("copy", Qt::CTRL | Qt::Key_C, "copy:");
    row("paste", Qt::CTRL | Qt::Key_V, "paste:");
    row("move to trash", Qt::CTRL | Qt::Key_Backspace, "moveSelectedItemsToTrash:");
    // The main menu's commands, shortcuts of the popover's window.
    row("get info", Qt::CTRL | Qt::Key_I, "getInfoForCurrentState:");
    row("go to folder", Qt::CTRL | Qt::SHIFT | Qt::Key_G, "goToFolderMenuItemAction:");
    row("move items here", Qt::CTRL | Qt::ALT | Qt::Key_V,
        "moveFilesOnPasteboardToCurrentDirectory:");
    row("copy path name", Qt::CTRL | Qt::ALT | Qt::Key_C,
        "copySelectedItemsAsFilePathsToClipboard:");
    row("path bar", Qt::CTRL | Qt::ALT | Qt::Key_P, "togglePathControlVisibility:");
}

void TestTabbedContent::fileKeysReachTheShownPane()
{
    QFETCH(QKeySequence, key);
    QFETCH(QString, action);
    // The content in a popover window, as the program shows it, with the focus in its icon view
    // and the first of the default folder's two files selected.
    auto content = readyContent();
    QVERIFY(content);
    // Declared after the content and so destroyed before it. The guard below runs earlier still,
    // also when a check fails, and takes the view out; otherwise the popover would delete its
    // child view while the content still owned it.
    RVPopoverWindow popover;
    popover.setGeometry(0, 0, 820, 520);
    content->view()->setParent(&popover);
    // The content ends its own view.
    const auto unparent = qScopeGuard([&] { content->view()->setParent(nullptr); });
    content->view()->move(10, 10);
    content->view()->show();
    popover.show();
    popover.activateWindow();
    // Shortcuts fire only in the active window, so a key sent earlier could be lost.
    QVERIFY(QTest::qWaitForWindowActive(&popover));
    // Checks that the menu's commands are attached to this window, so that a missing shortcut
    // shows up here and not as a key without effect.
    QVERIFY(popover.actions().contains(m_menu->getInfoMenuItem()));
    auto *icons = qobject_cast<LHFileManagerImageBrowserViewController *>(
        paneAt(*content, 0)->currentVisibleChildViewController());
    QVERIFY(icons);
    // Both files must be listed before one can be selected.
    QVERIFY(fixtures::waitUntil([&] { return icons->fileTree()->countOfItemsInRoot() == 2; },
                                Patience));
    LHImageBrowserCollectionView *grid = icons->imageBrowserView();
    grid->setFocus(Qt::OtherFocusReason);
    grid->setSelectionIndexPaths({platform::IndexPath(0, 0)});
    // Taken from the view, since its sorting decides which file comes first, and before the key is
    // pressed, since the file may then be gone.
    const QString first = pathOf(icons->fileTree()->objectAtIndex(0)->fileURL());
    // Replaces the silent handler from init. It refers to this local counter, and cleanup removes
    // it.
    int beeps = 0;
    platform::setBeepHandlerForTesting([&beeps] { ++beeps; });
    // A file of another folder on the clipboard, for the keys that paste or move it here.
    const QString elsewhere =
        makeFolder(QStringLiteral("elsewhere")) + QStringLiteral("/other.txt");
    {
        // The inner block closes the file before any key can paste or move it.
        QFile file(elsewhere);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The clipboard takes ownership of the data, so it is not deleted here.
    const auto putOnClipboard = [](const QString &path) {
        auto *data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(path)});
        QGuiApplication::clipboard()->setMimeData(data);
    };
    const auto folderHas = [this](const QString &name) {
        return QFile::exists(m_default + QLatin1Char('/') + name);
    };

    FakeFileManager fileManager;
    const QString busName = QStringLiteral("fake-file-manager");
    std::optional<QDBusConnection> bus;
    if (action == QLatin1String("getInfoForCurrentState:")) {
        // Get Info asks the desktop's file manager; without one a folder window would open.
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("Get Info needs a session bus: run under dbus-run-session");
        // A connection under its own name, so it can be dropped after the row without closing the
        // shared session connection.
        bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, busName);
        // The object goes up before the service name, so a caller that finds the name also finds
        // something to answer it.
        QVERIFY(bus->registerObject(QString::fromLatin1(platform::FileManagerPath), &fileManager,
                                    QDBusConnection::ExportAllSlots));
        // Fails when another program on the bus already holds the name, as a desktop's real file
        // manager would.
        QVERIFY(bus->registerService(QString::fromLatin1(platform::FileManagerService)));
    }
    // Declared after the fake, so it withdraws the fake from the bus before the fake is destroyed,
    // also on an early return.
    const auto dropBus = qScopeGuard([&] {
        if (bus) {
            bus->unregisterService(QString::fromLatin1(platform::FileManagerService));
            bus->unregisterObject(QString::fromLatin1(platform::FileManagerPath));
            QDBusConnection::disconnectFromBus(busName);
        }
    });
    if (action == QLatin1String("paste:") ||
        action == QLatin1String("moveFilesOnPasteboardToCurrentDirectory:"))
        putOnClipboard(elsewhere);
    LHPathControl *pathControl = content->layoutManager()->pathControl();
    QVERIFY(pathControl);
    // Remembered so that the check is for a change, whatever the bar's state at the start.
    const bool pathBarHidden = pathControl->isHidden();

    // Each row's sequence has a single combination, split here into key and modifiers:
    // Ctrl+Shift+G is sent as G with Ctrl and Shift held.
    QTest::keyClick(grid, Qt::Key(key[0].key()), key[0].keyboardModifiers());

    if (action == QLatin1String("copy:")) {
        const QMimeData *clipboard = QGuiApplication::clipboard()->mimeData();
        QVERIFY(clipboard);
        QCOMPARE(clipboard->urls(), QList<QUrl> {QUrl::fromLocalFile(first)});
    } else if (action == QLatin1String("paste:")) {
        QVERIFY(
            fixtures::waitUntil([&] { return folderHas(QStringLiteral("other.txt")); }, Patience));
        // The source must still be there, which tells pasting apart from moving.
        QVERIFY(QFile::exists(elsewhere));
    } else if (action == QLatin1String("moveSelectedItemsToTrash:")) {
        QVERIFY(fixtures::waitUntil([&] { return !QFile::exists(first); }, Patience));
        bool inTrash = false;
        // Searches the whole home folder, hidden folders included, because the trash usually lies
        // under one. The check thus needs no fixed place for it, only the usual Trash/files
        // ending.
        for (QDirIterator it(QDir::homePath(), QDir::Files | QDir::Hidden,
                             QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString path = it.next();
            inTrash = inTrash ||
                path.endsWith(QStringLiteral("/Trash/files/") + QFileInfo(first).fileName());
        }
        QVERIFY(inTrash);
    } else if (action == QLatin1String("getInfoForCurrentState:")) {
        // The call arrives through this process's own event loop, so it cannot be seen without
        // waiting.
        QVERIFY(
            fixtures::waitUntil([&] { return !fileManager.propertiesAsked.isEmpty(); }, Patience));
        QCOMPARE(fileManager.propertiesAsked,
                 QList<QStringList> {{QUrl::fromLocalFile(first).toString(QUrl::FullyEncoded)}});
    } else if (action == QLatin1String("goToFolderMenuItemAction:")) {
        QFileDialog *panel = nullptr;
        // The condition also stores the dialog it finds, so the pointer is set once the wait has
        // succeeded.
        QVERIFY(fixtures::waitUntil(
            [&] { return (panel = popover.findChild<QFileDialog *>()) && panel->isVisible(); },
            Patience));
        // Closes the panel without going anywhere, so that it does not outlive its row.
        panel->reject();
    } else if (action == QLatin1String("moveFilesOnPasteboardToCurrentDirectory:")) {
        QVERIFY(fixtures::waitUntil([&] { return !QFile::exists(elsewhere); }, Patience));
        QVERIFY(folderHas(QStringLiteral("other.txt")));
    } else if (action == QLatin1String("copySelectedItemsAsFilePathsToClipboard:")) {
        QCOMPARE(QGuiApplication::clipboard()->text(), first);
    } else if (action == QLatin1String("togglePathControlVisibility:")) {
        // The first press must flip the state and the second must bring it back.
        QCOMPARE(pathControl->isHidden(), !pathBarHidden);
        QTest::keyClick(grid, Qt::Key(key[0].key()), key[0].keyboardModifiers());
        QCOMPARE(pathControl->isHidden(), pathBarHidden);
    } else {
        // Keeps a row without a branch from passing with nothing checked.
        QFAIL("no check for this action");
    }
    QCOMPARE(beeps, 0);
}

void TestTabbedContent::focusedSearchFieldKeepsItsOwnKeys()
{
    auto content = readyContent();
    QVERIFY(content);
    QWidget *view = content->view();
    view->show();
    view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(view));
    auto *icons = qobject_cast<LHFileManagerImageBrowserViewController *>(
        paneAt(*content, 0)->currentVisibleChildViewController());
    QVERIFY(icons);
    QVERIFY(fixtures::waitUntil([&] { return icons->fileTree()->countOfItemsInRoot() == 2; },
                                Patience));
    // A file is selected on purpose: if Ctrl+C reached the pane instead of the field, its URL
    // would end up on the clipboard and the checks below would notice.
    icons->imageBrowserView()->setSelectionIndexPaths({platform::IndexPath(0, 0)});
    QLineEdit *search = content->toolbarController()->searchField();
    QVERIFY(search);
    search->setFocus(Qt::OtherFocusReason);
    search->setText(QStringLiteral("file"));
    // Copying takes only the selected text, so the whole word is selected first.
    search->selectAll();

    // Copying copies the field's text, not the selected file; pasting pastes it into the field.
    QTest::keyClick(search, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("file"));
    QVERIFY(QGuiApplication::clipboard()->mimeData()->urls().isEmpty());
    // Moving the cursor also clears the selection. Otherwise pasting would replace "file" with
    // "file" and look as if nothing had happened; now it gives "filefile".
    search->setCursorPosition(search->text().size());
    QTest::keyClick(search, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(search->text(), QStringLiteral("filefile"));
    // The folder still holds its two files, so the paste did not reach the pane as well.
    QCOMPARE(QDir(m_default).entryList(QDir::Files).size(), 2);
}

// The environment is changed before the application and the defaults store come into being, so
// settings and trashed files land in a temporary home and not in the user's. That folder is
// declared first and is therefore deleted last, after the test and the application are gone.
int main(int argc, char *argv[])
{
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    TestTabbedContent test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_qbfilemanagerviewcontroller.moc"

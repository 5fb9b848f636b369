/*
 * Runs a browser pane on real temporary folders and checks that the pane and its icon, list and
 * column views agree on folder, navigation, selection, status text, renames, capabilities and
 * appearance. Tests usually start from showPane(), which returns once the icon view lists the
 * expected items, then act on a child view and read the pane, or the reverse. A recording host
 * takes the pane's reports, and a stub can take the list view's place where a test needs to
 * control what that view says. The host is shared by the tests, so one that reads it resets it
 * first. Delayed calls are inspected and run by helpers instead of being waited for.
 */
#include "kits/filemanager/iconflow/IconViewFixture.h"

#include "filemanager/browser/LHFileManagerViewController.h"
#include "filemanager/display/LHBaseDirectoryDisplayViewController.h"
#include "filemanager/iconflow/LHFileManagerImageBrowserViewController.h"
#include "filemanager/listcolumn/LHFileManagerColumnViewController.h"
#include "filemanager/listcolumn/LHFileManagerListOutlineView.h"
#include "filemanager/listcolumn/LHFileManagerListViewController.h"
#include "filemanager/listcolumn/LHFileSystemBrowser.h"
#include "filemanager/operations/LHBatchRenameFilesWindowController.h"
#include "platform/desktop/Alert.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

#include <memory>

namespace {

using Pane = LHFileManagerViewController;
using ItemPtr = LHFileURLImageBrowserItemPtr;

// A display controller standing in for the list view: it reports its status and its renames.
class StubDisplayController : public LHBaseDirectoryDisplayViewController
{
    Q_OBJECT
public:
    using LHBaseDirectoryDisplayViewController::LHBaseDirectoryDisplayViewController;
Q_SIGNALS:
    // Emitted by a test in place of a real view's rename. The signal needs moc, and as the class
    // lives in a source file the generated code is included at the end.
    void inEditingSessionChanged(bool inEditingSession);
};

// Keeps what the pane reports in plain members, so that assigning a new RecordingHost clears all
// of it at once.
class RecordingHost : public LHFileManagerViewControllerDelegate
{
public:
    void openSelectedFilesFileMangerViewController(const QList<QUrl> &urls, Pane *) override
    {
        opened.append(urls);
    }
    void userRequestedPreferencesInterfaceFromFileManagerViewController(Pane *) override
    {
        ++settingsRequests;
    }
    void currentDirectoryWasRemovedFileMangerViewController(const QUrl &url, Pane *) override
    {
        removed.append(url);
    }
    void rootDirectoryWasRemovedFileMangerViewController(const QUrl &, Pane *) override { }

    // One inner list for each call, so two reports of one file differ from one report of two
    // files.
    QList<QList<QUrl>> opened;
    QList<QUrl> removed;
    int settingsRequests = 0;
};

// Folder URLs come with and without a closing slash. Cutting it makes them comparable: "/tmp/A/"
// and "/tmp/A" both give "/tmp/A". The size check keeps the root "/" from becoming empty.
QString pathOf(const QUrl &url)
{
    QString path = url.toLocalFile();
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

} // namespace

class TestLHFileManagerViewController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the first test, so standard locations already lead to the test
    // folders when a pane is made.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void notedURLsAreSelectedOnceLoaded_data();
    void notedURLsAreSelectedOnceLoaded();
    void enteringAndGoingBack();
    void deletedFolderItemIsRemovedAndNothingElseChanges();
    void symlinkedFolderIsPushedAsTheLinkAndResolvedAgain();
    void setViewTypeSwitchesOnlyAmongExistingControllers_data();
    void setViewTypeSwitchesOnlyAmongExistingControllers();
    void statusTextFollowsOnlyTheVisibleChild();
    void selectionStaysAcrossViewSwitches_data();
    void selectionStaysAcrossViewSwitches();
    void folderSummaryShowsInAViewMadeOnTheSwitch_data();
    void folderSummaryShowsInAViewMadeOnTheSwitch();
    void aViewShowingTheSelectionAlreadyStaysWhereItWasLeft();
    void aFolderHandedToTheColumnViewIsNoStepOfNavigation();
    void renameInTheVisibleViewPausesTheWatcher();
    void undoAfterTheBatchRenameSheetReachesThePane();
    void reportsReachTheHost();
    void capabilitiesReachTheIconView_data();
    void capabilitiesReachTheIconView();
    void iconViewTeardownIsScheduledAfterFourSeconds();
    void theAppearanceReachesEveryView();

private:
    // A shown pane on `folder` whose icon view lists `count` items.
    std::unique_ptr<Pane> showPane(const QUrl &folder, qint64 count, const QList<QUrl> &noted = {});
    // Given to panes as their delegate by address. It belongs to the test object and so outlives
    // the panes, which are local to each test.
    RecordingHost m_host;
};

// Returns null when the icon view is missing or does not reach `count` items in time, and callers
// have to check for it. QVERIFY would not compile here, since on failure it returns without a
// value.
std::unique_ptr<Pane> TestLHFileManagerViewController::showPane(const QUrl &folder, qint64 count,
                                                                const QList<QUrl> &noted)
{
    std::unique_ptr<Pane> pane(Pane::initWithURLNoteURLsForShowInFileViewer(folder, noted));
    // Set before the view is first asked for, so the host is in place for anything reported while
    // the folder loads.
    pane->setPaneDelegate(&m_host);
    QWidget *view = pane->view();
    view->resize(640, 480);
    view->show();
    if (!pane->iconViewController() || !fixtures::waitForItems(pane->iconViewController(), count))
        return nullptr;
    return pane;
}

void TestLHFileManagerViewController::notedURLsAreSelectedOnceLoaded_data()
{
    QTest::addColumn<QStringList>("noted");
    QTest::addColumn<QStringList>("selected");
    // The expected names are in sorted order, as the test sorts what it reads before comparing.
    QTest::newRow("two noted files")
        << QStringList {u"b.txt"_qs, u"c.txt"_qs} << QStringList {u"b.txt"_qs, u"c.txt"_qs};
    QTest::newRow("empty list: as without") << QStringList {} << QStringList {};
}

void TestLHFileManagerViewController::notedURLsAreSelectedOnceLoaded()
{
    QFETCH(QStringList, noted);
    QFETCH(QStringList, selected);
    fixtures::TestFolder folder;
    for (const QString &name : {u"a.txt"_qs, u"b.txt"_qs, u"c.txt"_qs})
        QVERIFY(folder.file(name));
    QList<QUrl> urls;
    for (const QString &name : noted)
        urls.append(folder.url(name));
    const auto pane = showPane(folder.folderURL(), 3, urls);
    QVERIFY(pane);

    LHFileManagerImageBrowserViewController *icon = pane->iconViewController();
    // Sorted because the order in which the view returns its selected items is not what is tested.
    const auto names = [&] {
        QStringList list;
        for (const ItemPtr &item : icon->selectedItems())
            list.append(item->fileURL().fileName());
        list.sort();
        return list;
    };
    // Being listed and being selected are separate steps, so the selection is waited for after
    // showPane(). The names joined in the message show what was selected when the wait ran out.
    QVERIFY2(fixtures::waitUntil([&] { return names() == selected; }),
             qPrintable(names().join(u',')));
    // Noting files selects them and does nothing more: the pane is on the folder it was given, in
    // the icon view, type 0.
    QCOMPARE(pane->currentDirectoryURL(), folder.folderURL());
    QCOMPARE(pane->title(), QDir(folder.path()).dirName());
    QCOMPARE(pane->viewType(), 0);
}

void TestLHFileManagerViewController::enteringAndGoingBack()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.folder(u"A/B"_qs));
    QVERIFY(folder.file(u"A/B/inside.txt"_qs));
    // A holds only B, and B only inside.txt, so both list one item. The paths and titles below,
    // not the count, tell which folder is shown.
    const auto pane = showPane(folder.folderURL(u"A"_qs), 1);
    QVERIFY(pane);
    LHFileManagerImageBrowserViewController *icon = pane->iconViewController();
    QVERIFY(!pane->canNavigateBackward());
    // Made after the first load, so that the size of 1 below counts the step into B alone.
    QSignalSpy directories(pane.get(), &Pane::currentDirectoryURLChanged);

    QVERIFY(icon->performClickIntoDirectory(
        LHFileURLImageBrowserItem::itemWithFileURL(folder.folderURL(u"A/B"_qs))));
    QVERIFY(fixtures::waitForItems(icon, 1));
    QCOMPARE(pathOf(pane->currentDirectoryURL()), folder.path(u"A/B"_qs));
    QCOMPARE(pane->title(), u"B"_qs);
    QCOMPARE(pane->selectionStatusDisplayString(), u"1 item"_qs);
    QCOMPARE(directories.size(), 1);
    QVERIFY(pane->canNavigateBackward());
    QVERIFY(!pane->canNavigateForward());
    // The pane and its stack each answer for the current folder, and both have to have moved.
    QCOMPARE(pathOf(pane->navigationStack()->currentDirectoryURL()), folder.path(u"A/B"_qs));

    // Going back is asked of the icon view, yet the title and both directions are read from the
    // pane, which has to follow.
    icon->goBackward();
    QVERIFY(fixtures::waitForItems(icon, 1));
    QCOMPARE(pathOf(pane->currentDirectoryURL()), folder.path(u"A"_qs));
    QCOMPARE(pane->title(), u"A"_qs);
    QVERIFY(!pane->canNavigateBackward());
    QVERIFY(pane->canNavigateForward());
}

void TestLHFileManagerViewController::deletedFolderItemIsRemovedAndNothingElseChanges()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.folder(u"A/Gone"_qs));
    QVERIFY(folder.file(u"A/kept.txt"_qs));
    const auto pane = showPane(folder.folderURL(u"A"_qs), 2);
    QVERIFY(pane);
    LHFileManagerImageBrowserViewController *icon = pane->iconViewController();
    // Held on to so that the comparison after the click can show that the tree is still the same
    // object, not a new one on the same folder.
    const LHDirectoryTree::Ptr tree = icon->fileTree();
    // The folder goes while the tree still lists it.
    tree->pauseWatch();
    const auto all = tree->allItemsInRoot();
    const ItemPtr gone = all->at(all->indexOfURL(folder.folderURL(u"A/Gone"_qs)));
    QVERIFY(gone);
    QVERIFY(QDir(folder.path(u"A/Gone"_qs)).removeRecursively());

    // The click finds the folder missing, returns false and takes the stale item out of the tree
    // itself. The paused watcher cannot have done it.
    QVERIFY(!icon->performClickIntoDirectory(gone));
    QCOMPARE(icon->fileTree(), tree);
    QVERIFY(!tree->allItemsInRoot()->containsURL(gone->fileURL()));
    QVERIFY(tree->allItemsInRoot()->containsURL(folder.url(u"A/kept.txt"_qs)));
    QCOMPARE(pathOf(pane->currentDirectoryURL()), folder.path(u"A"_qs));
    // A failed click must not leave a step on the stack, or going back would lead from A to A.
    QVERIFY(!pane->canNavigateBackward());
    tree->resumeWatch();
}

void TestLHFileManagerViewController::symlinkedFolderIsPushedAsTheLinkAndResolvedAgain()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.folder(u"A"_qs));
    QVERIFY(folder.file(u"First/one.txt"_qs));
    QVERIFY(folder.file(u"Second/two.txt"_qs));
    QVERIFY(folder.file(u"Second/three.txt"_qs));
    QVERIFY(QFile::link(folder.path(u"First"_qs), folder.path(u"A/Link"_qs)));
    const auto pane = showPane(folder.folderURL(u"A"_qs), 1);
    QVERIFY(pane);
    LHFileManagerImageBrowserViewController *icon = pane->iconViewController();

    // The link is the only entry of A, so it is at index 0.
    const ItemPtr link = icon->fileTree()->objectAtIndex(0);
    QVERIFY(link->isAliasFile());
    QVERIFY(icon->performClickIntoDirectory(link));
    QVERIFY(fixtures::waitForItems(icon, 1));
    // The tree lists the folder the link leads to, while the checks below show that the stack
    // holds the link's own path.
    QCOMPARE(pathOf(icon->fileTree()->rootURL()), folder.path(u"First"_qs));
    // The stack keeps the link, not where it led.
    QVERIFY(pane->navigationStack()->isCurrentAlias());
    QCOMPARE(pathOf(pane->navigationStack()->URLForCurrentAliasUnresolvedOrNil()),
             folder.path(u"A/Link"_qs));

    icon->goBackward();
    QVERIFY(fixtures::waitForItems(icon, 1));
    // The link is pointed elsewhere while the pane is back in A. First has one file and Second
    // two, so the wait for two items after going forward passes only if the link is resolved anew;
    // a remembered target would list one.
    QVERIFY(QFile::remove(folder.path(u"A/Link"_qs)));
    QVERIFY(QFile::link(folder.path(u"Second"_qs), folder.path(u"A/Link"_qs)));
    icon->goForward();
    QVERIFY(fixtures::waitForItems(icon, 2));
    QCOMPARE(pathOf(icon->fileTree()->rootURL()), folder.path(u"Second"_qs));
}

// `type` is what is asked for and `shown` what the pane must report afterwards. Numbers that are
// no view type, 7 and -1, leave it at 0.
void TestLHFileManagerViewController::setViewTypeSwitchesOnlyAmongExistingControllers_data()
{
    QTest::addColumn<bool>("withList");
    QTest::addColumn<qint64>("type");
    QTest::addColumn<qint64>("shown");
    QTest::newRow("the current type") << true << qint64(0) << qint64(0);
    QTest::newRow("7") << true << qint64(7) << qint64(0);
    QTest::newRow("-1") << true << qint64(-1) << qint64(0);
    QTest::newRow("list, none made yet: made now") << false << qint64(1) << qint64(1);
    QTest::newRow("list") << true << qint64(1) << qint64(1);
    QTest::newRow("list with cover flow") << true << qint64(3) << qint64(3);
}

void TestLHFileManagerViewController::setViewTypeSwitchesOnlyAmongExistingControllers()
{
    QFETCH(bool, withList);
    QFETCH(qint64, type);
    QFETCH(qint64, shown);
    fixtures::TestFolder folder;
    QVERIFY(folder.file(u"a.txt"_qs));
    const auto pane = showPane(folder.folderURL(), 1);
    QVERIFY(pane);
    LHFileManagerImageBrowserViewController *icon = pane->iconViewController();
    StubDisplayController list;
    // Without the stub the pane has no list view yet and has to make one when asked for type 1.
    if (withList)
        pane->setListViewController(&list);
    QCOMPARE(pane->viewType(), 0);

    pane->setViewType(type);
    QCOMPARE(pane->viewType(), shown);
    // Types 1 and 3 are both shown by the list controller; cover flow has none of its own.
    const bool listShown = shown == 1 || shown == 3;
    QCOMPARE(icon->view()->isVisible(), !listShown);
    QCOMPARE(icon->isActiveViewController(), !listShown);
    LHBaseDirectoryDisplayViewController *const listController =
        withList ? &list : pane->listViewController();
    QCOMPARE(pane->currentVisibleChildViewController(), listShown ? listController : icon);
    // Switching to the list must not make the column view as well.
    QVERIFY(!pane->columnViewController());
    if (!withList) {
        // The pane made a list view of its own on the switch to it.
        QVERIFY(listController && listController != &list);
        QCOMPARE(listController->view()->parentWidget(), pane->view());
    } else {
        QCOMPARE(list.view()->isVisible(), listShown);
        QCOMPARE(list.isActiveViewController(), listShown);
        QCOMPARE(list.view()->parentWidget(), pane->view());
    }
    // The icon view is told the type even while it is hidden, since it keeps the value for the
    // restorable state.
    QCOMPARE(icon->viewTypeForRestorableState(), shown);
    // The stub is declared after the pane and so destroyed before it. Taking it out first keeps
    // the pane from holding a pointer to a destroyed controller.
    pane->setListViewController(nullptr);
}

void TestLHFileManagerViewController::statusTextFollowsOnlyTheVisibleChild()
{
    fixtures::TestFolder folder;
    for (const QString &name : {u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs, u"e"_qs})
        QVERIFY(folder.file(name + u".txt"_qs));
    const auto pane = showPane(folder.folderURL(), 5);
    QVERIFY(pane);
    LHFileManagerImageBrowserViewController *icon = pane->iconViewController();
    StubDisplayController list;
    pane->setListViewController(&list);

    // Items 1 and 3 of the five files, hence "2 of 5 selected".
    icon->imageBrowserView()->setSelectionIndexPaths(
        {platform::IndexPath(0, 1), platform::IndexPath(0, 3)});
    QCOMPARE(pane->selectionStatusDisplayString(), u"2 of 5 selected"_qs);
    // The hidden list's text does not reach the pane.
    list._updateStatusDisplayStringWithNumberOfItems(5, 0);
    QCOMPARE(pane->selectionStatusDisplayString(), u"2 of 5 selected"_qs);

    // After a switch the pane takes the shown view's text at once, then follows only it.
    pane->setViewType(1);
    // The text is the one the stub worked out from (5, 0) while it was hidden; nothing was
    // reported after the switch.
    QCOMPARE(pane->selectionStatusDisplayString(), u"5 items"_qs);
    // The icon view is the hidden one now, so its change from two items to one must not show until
    // it is back.
    icon->imageBrowserView()->setSelectionIndexPaths({platform::IndexPath(0, 0)});
    QCOMPARE(pane->selectionStatusDisplayString(), u"5 items"_qs);
    // The arguments are the number of items and then of selected ones, so 5 and 4 read "4 of 5
    // selected".
    list._updateStatusDisplayStringWithNumberOfItems(5, 4);
    QCOMPARE(pane->selectionStatusDisplayString(), u"4 of 5 selected"_qs);
    pane->setViewType(0);
    // The selection made while the icon view was hidden was kept by that view and appears with it.
    QCOMPARE(pane->selectionStatusDisplayString(), u"1 of 5 selected"_qs);
    pane->setListViewController(nullptr);
}

namespace {

// The names a view shows selected, read from its own widget: the grid, the outline's rows or the
// browser's selected column.
QStringList namesShownSelected(LHBaseDirectoryDisplayViewController *child)
{
    LHFileURLImageBrowserItemArray items;
    if (auto *icon = qobject_cast<LHFileManagerImageBrowserViewController *>(child)) {
        items = icon->selectedItems();
    } else if (auto *list = qobject_cast<LHFileManagerListViewController *>(child)) {
        items = list->outlineView()->selectedItems();
    } else if (auto *column = qobject_cast<LHFileManagerColumnBrowserViewController *>(child)) {
        LHFileSystemBrowserView *columns = column->browser();
        const qint64 at = columns->selectedColumn();
        // A negative column means that nothing is selected, and the rows must not be asked for
        // then.
        if (at >= 0)
            for (const qint64 row : columns->selectedRowIndexesInColumn(at))
                items.append(columns->itemAtRow(row, at));
    }
    QStringList names;
    // A null item adds an empty name instead of being skipped, so that the comparison with the
    // expected names fails on it.
    for (const ItemPtr &item : items)
        names.append(item ? QFileInfo(pathOf(item->fileURL())).fileName() : QString());
    names.sort();
    return names;
}

} // namespace

void TestLHFileManagerViewController::selectionStaysAcrossViewSwitches_data()
{
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("status");
    QTest::newRow("one file") << QStringList {u"b.txt"_qs} << u"1 of 3 selected"_qs;
    // The file between the two is left out, so a view that selects a range from first to last
    // would show b.txt too and fail.
    QTest::newRow("two files apart")
        << QStringList {u"a.txt"_qs, u"c.txt"_qs} << u"2 of 3 selected"_qs;
}

void TestLHFileManagerViewController::selectionStaysAcrossViewSwitches()
{
    QFETCH(QStringList, selected);
    QFETCH(QString, status);
    fixtures::TestFolder folder;
    for (const QString &name : {u"a.txt"_qs, u"b.txt"_qs, u"c.txt"_qs})
        QVERIFY(folder.file(name));
    const auto pane = showPane(folder.folderURL(), 3);
    QVERIFY(pane);
    LHFileManagerImageBrowserViewController *icon = pane->iconViewController();
    LHFileURLImageBrowserItemArray items;
    // These items are made from URLs and are not the tree's own objects, so selecting them works
    // only if the view matches them by URL.
    for (const QString &name : selected)
        items.append(LHFileURLImageBrowserItem::itemWithFileURL(folder.url(name)));
    QVERIFY(icon->attemptToSelectItems(items));
    QCOMPARE(namesShownSelected(icon), selected);
    QCOMPARE(pane->selectionStatusDisplayString(), status);

    // Icons, list (made on this switch), columns (made on this one), cover flow, icons again.
    for (const qint64 type : {1, 2, 3, 0, 2, 1}) {
        // The order covers a view's first switch and later ones: list, columns and cover flow
        // follow each other, then the icons, and the columns and the list are entered again after
        // they were made.
        pane->setViewType(type);
        QCOMPARE(pane->viewType(), type);
        LHBaseDirectoryDisplayViewController *shown = pane->currentVisibleChildViewController();
        QVERIFY(shown);
        // Retried because a view made on this switch may still be loading its rows when
        // setViewType() returns.
        QTRY_COMPARE_WITH_TIMEOUT(namesShownSelected(shown), selected, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(pane->selectionStatusDisplayString(), status, 10000);
    }

    // A selection changed in the list is the one the icon view shows next.
    auto *list = qobject_cast<LHFileManagerListViewController *>(pane->listViewController());
    QVERIFY(list);
    // The selection so far came from the icon view. This one starts in the list, to show that a
    // switch carries it from whichever view was visible.
    list->outlineView()->attemptToSelectItems(
        {LHFileURLImageBrowserItem::itemWithFileURL(folder.url(u"c.txt"_qs))});
    QCOMPARE(namesShownSelected(list), QStringList {u"c.txt"_qs});
    pane->setViewType(0);
    // Compared at once, without a retry: the icon view has the items loaded, and the selection is
    // handed over during the switch.
    QCOMPARE(namesShownSelected(icon), QStringList {u"c.txt"_qs});
    QTRY_COMPARE_WITH_TIMEOUT(pane->selectionStatusDisplayString(), u"1 of 3 selected"_qs, 10000);
}

void TestLHFileManagerViewController::folderSummaryShowsInAViewMadeOnTheSwitch_data()
{
    QTest::addColumn<qint64>("type");
    QTest::newRow("list") << qint64(1);
    QTest::newRow("columns") << qint64(2);
}

void TestLHFileManagerViewController::folderSummaryShowsInAViewMadeOnTheSwitch()
{
    QFETCH(qint64, type);
    // A folder listed by the icon view, nothing selected: the view switched to is made over a
    // tree that has nothing more to load, and nothing else happens that would count its items.
    fixtures::TestFolder folder;
    for (const QString &name : {u"a.txt"_qs, u"b.txt"_qs, u"c.txt"_qs})
        QVERIFY(folder.file(name));
    const auto pane = showPane(folder.folderURL(), 3);
    QVERIFY(pane);
    // Makes sure that the count is in place before the switch, so that what is checked later comes
    // from the view switched to.
    QTRY_COMPARE_WITH_TIMEOUT(pane->selectionStatusDisplayString(), u"3 items"_qs, 10000);

    pane->setViewType(type);
    QVERIFY(pane->currentVisibleChildViewController() != pane->iconViewController());
    QTRY_COMPARE_WITH_TIMEOUT(pane->selectionStatusDisplayString(), u"3 items"_qs, 10000);
    // Asks the new view itself as well, since the pane could still be showing the text left from
    // the icon view.
    QTRY_COMPARE_WITH_TIMEOUT(
        pane->currentVisibleChildViewController()->selectionStatusDisplayString(), u"3 items"_qs,
        10000);
    // Back in the icon view, its own count.
    pane->setViewType(0);
    QCOMPARE(pane->selectionStatusDisplayString(), u"3 items"_qs);
}

void TestLHFileManagerViewController::aViewShowingTheSelectionAlreadyStaysWhereItWasLeft()
{
    constexpr int Count = 300;
    fixtures::TestFolder folder;
    // Three digits with leading zeros, f000.txt to f299.txt, so that the order by name is also the
    // order by number.
    for (int i = 0; i < Count; ++i)
        QVERIFY(folder.file(QStringLiteral("f%1.txt").arg(i, 3, 10, QLatin1Char('0'))));
    const auto pane = showPane(folder.folderURL(), Count);
    QVERIFY(pane);
    LHFileManagerImageBrowserViewController *icon = pane->iconViewController();
    // The first and the last file: their span is taller than the grid.
    const QStringList selected {u"f000.txt"_qs, u"f299.txt"_qs};
    LHFileURLImageBrowserItemArray items;
    for (const QString &name : selected)
        items.append(LHFileURLImageBrowserItem::itemWithFileURL(folder.url(name)));
    QVERIFY(icon->attemptToSelectItems(items));
    QScrollBar *scroll = icon->imageBrowserView()->verticalScrollBar();
    // The range stays 0 until the grid is laid out, and half of 0 would be no position to lose.
    QTRY_VERIFY_WITH_TIMEOUT(scroll->maximum() > 0, 10000);
    // Halfway down, neither the first nor the last file is in sight. Selecting them anew would
    // bring one into view and so move the grid.
    scroll->setValue(scroll->maximum() / 2);
    const int left = scroll->value();

    pane->setViewType(1);
    // Waits until the list has the selection too, so that the switch back hands the icon view
    // exactly what it shows already.
    QTRY_COMPARE_WITH_TIMEOUT(namesShownSelected(pane->currentVisibleChildViewController()),
                              selected, 10000);
    pane->setViewType(0);
    QCOMPARE(namesShownSelected(icon), selected);
    // The same value as before the two switches: a view that has the selection already is left
    // alone.
    QCOMPARE(scroll->value(), left);
    QTRY_COMPARE_WITH_TIMEOUT(pane->selectionStatusDisplayString(), u"2 of 300 selected"_qs, 10000);
}

void TestLHFileManagerViewController::aFolderHandedToTheColumnViewIsNoStepOfNavigation()
{
    fixtures::TestFolder folder;
    // Two entries at the top, A and b.txt, and one inside A. The difference tells the status texts
    // of the two folders apart below.
    QVERIFY(folder.folder(u"A"_qs) && folder.file(u"A/inner.txt"_qs) && folder.file(u"b.txt"_qs));
    const auto pane = showPane(folder.folderURL(), 2);
    QVERIFY(pane);
    LHFileManagerImageBrowserViewController *icon = pane->iconViewController();
    const QString title = pane->title();
    QVERIFY(icon->attemptToSelectItems(
        {LHFileURLImageBrowserItem::itemWithFileURL(folder.folderURL(u"A"_qs))}));

    // The columns show A selected and open; the pane stays on its folder with its title.
    pane->setViewType(2);
    QTRY_COMPARE_WITH_TIMEOUT(namesShownSelected(pane->columnViewController()),
                              QStringList {u"A"_qs}, 10000);
    // The columns count what is in the opened folder A, its one file, whereas the icon view says
    // "1 of 2 selected" for the same selection.
    QTRY_COMPARE_WITH_TIMEOUT(pane->selectionStatusDisplayString(), u"1 item"_qs, 10000);
    QCOMPARE(pane->currentDirectoryURL(), folder.folderURL());
    // The stack is checked as well as the pane, since opening A in a column must not be recorded
    // as entering it.
    QCOMPARE(pane->navigationStack()->currentDirectoryURL(), folder.folderURL());
    QCOMPARE(pane->title(), title);
    QVERIFY(!pane->canNavigateBackward());

    pane->setViewType(0);
    QCOMPARE(namesShownSelected(icon), QStringList {u"A"_qs});
    QCOMPARE(pane->selectionStatusDisplayString(), u"1 of 2 selected"_qs);
    QCOMPARE(pane->title(), title);
}

void TestLHFileManagerViewController::renameInTheVisibleViewPausesTheWatcher()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(u"a.txt"_qs));
    const auto pane = showPane(folder.folderURL(), 1);
    QVERIFY(pane);
    LHFileManagerImageBrowserViewController *icon = pane->iconViewController();
    LHImageBrowserCollectionView *grid = icon->imageBrowserView();
    const LHDirectoryTree::Ptr tree = icon->fileTree();
    // Plain widgets are enough in place of the real controls, because only their enabled state is
    // read.
    QWidget navigation, zoom, search, viewTypes;
    pane->setNavigationSegmentedControl(&navigation);
    pane->setZoomSlider(&zoom);
    pane->setSearchField(&search);
    pane->setViewTypeSegmentedControl(&viewTypes);
    const QList<QWidget *> controls {&navigation, &zoom, &search, &viewTypes};
    // True only if all four agree, so controlsEnabled(false) means that every control is disabled,
    // not merely that one is.
    const auto controlsEnabled = [&](bool enabled) {
        return std::all_of(controls.begin(), controls.end(),
                           [&](QWidget *w) { return w->isEnabled() == enabled; });
    };
    StubDisplayController list;
    pane->setListViewController(&list);

    // A rename in the hidden view changes nothing.
    Q_EMIT list.inEditingSessionChanged(true);
    QVERIFY(!pane->inEditingSession());
    QVERIFY(controlsEnabled(true));
    Q_EMIT list.inEditingSessionChanged(false);
    // Ending a rename in a hidden view must not schedule the watcher's resume either, as that call
    // belongs to a rename that paused it.
    QVERIFY(fixtures::pendingPerforms(tree->performTarget()).isEmpty());

    // Calls what the grid reports to its controller when a title is edited, so no editor is opened
    // and nothing is renamed on disk.
    const auto beginRename = [&] {
        icon->collectionViewShouldBeginEditingTitleForItemAtIndexPath(grid,
                                                                      platform::IndexPath(0, 0));
    };
    const auto endRename = [&] { icon->collectionViewTitleEditingSessionFinished(grid); };
    beginRename();
    QVERIFY(pane->inEditingSession());
    QVERIFY(controlsEnabled(false));
    QVERIFY(tree->dirWatcher()->isWatcherPaused());

    endRename();
    QVERIFY(!pane->inEditingSession());
    QVERIFY(controlsEnabled(true));
    // The controls come back at once, but the watcher stays paused until the resume, which is due
    // 1000 milliseconds after the rename ends.
    QVERIFY(tree->dirWatcher()->isWatcherPaused());
    QCOMPARE(fixtures::pendingPerformIntervals(tree->performTarget()), QList<int>({1000}));

    // A second rename within that second: the first resume must not fire in its middle.
    beginRename();
    // Beginning again cancels the resume that was waiting. Were it left, it would start the
    // watcher while the title is being edited.
    QVERIFY(fixtures::pendingPerforms(tree->performTarget()).isEmpty());
    QVERIFY(tree->dirWatcher()->isWatcherPaused());
    endRename();
    // One entry, not two: each end of a rename leaves a single resume behind.
    QCOMPARE(fixtures::pendingPerformIntervals(tree->performTarget()), QList<int>({1000}));
    QVERIFY(tree->dirWatcher()->isWatcherPaused());
    // Runs the waiting call now, which spares the test the second and shows that it is this call
    // that resumes the watcher.
    QVERIFY(fixtures::runPendingPerforms(tree->performTarget()));
    QVERIFY(!tree->dirWatcher()->isWatcherPaused());
    pane->setListViewController(nullptr);
}

void TestLHFileManagerViewController::undoAfterTheBatchRenameSheetReachesThePane()
{
    int alerts = 0;
    // Answers an alert with its first button, so that none can block the test, and counts it; the
    // rename and its undo are expected to raise none.
    platform::Alert::setResponder([&alerts](const platform::Alert &) {
        ++alerts;
        return platform::Alert::FirstButtonReturn;
    });
    // The responder refers to the local counter, so it has to be gone when the function is left,
    // also when a failed check returns early.
    const auto noResponder = qScopeGuard([] { platform::Alert::setResponder({}); });
    fixtures::TestFolder folder;
    const QStringList drafts {u"draft-1.txt"_qs, u"draft-2.txt"_qs, u"draft-3.txt"_qs};
    const QStringList finals {u"final-1.txt"_qs, u"final-2.txt"_qs, u"final-3.txt"_qs};
    for (const QString &name : drafts)
        QVERIFY(folder.file(name));
    // Reads the folder on disk in name order, so the rename and the undo are judged by the files
    // and not by what a view lists.
    const auto names = [&folder] { return QDir(folder.path()).entryList(QDir::Files, QDir::Name); };
    const auto pane = showPane(folder.folderURL(), 3);
    QVERIFY(pane);
    QWidget *window = pane->view()->window();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    LHFileManagerImageBrowserViewController *icon = pane->iconViewController();
    QWidget *grid = icon->mainControlView();
    grid->setFocus(Qt::OtherFocusReason);
    // The focus may sit in a child of the grid's widget, which counts as well.
    const auto inGrid = [grid] {
        QWidget *focus = QApplication::focusWidget();
        return focus && (focus == grid || grid->isAncestorOf(focus));
    };
    QVERIFY(inGrid());
    // Undo as the program's window answers Ctrl+Z: a shortcut of the window, which only a key
    // that reaches one of the window's widgets sets off.
    QShortcut undo(QKeySequence(Qt::CTRL | Qt::Key_Z), window);
    undo.setContext(Qt::WindowShortcut);
    connect(&undo, &QShortcut::activated, pane.get(),
            [&pane] { pane->fileManagementUndoManager()->undo(); });

    // All three renamed through the sheet, which has the keyboard while it shows.
    icon->imageBrowserView()->setSelectionIndexPaths(
        {platform::IndexPath(0, 0), platform::IndexPath(0, 1), platform::IndexPath(0, 2)});
    icon->renameSelectedItems(nullptr);
    LHBatchRenameFilesWindowController *sheet = icon->batchRenameWindowController();
    QVERIFY(sheet && sheet->isWindowLoaded() && sheet->window()->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(sheet->window()));
    // The mode is chosen first, as the two fields belong to it. Replacing "draft" by "final" turns
    // draft-1.txt into final-1.txt.
    sheet->chooseRenameMode(LHBatchRenameModeReplaceText);
    sheet->replaceTextModeViewController()->textToFindTextField()->setText(u"draft"_qs);
    sheet->replaceTextModeViewController()->textToReplaceTextField()->setText(u"final"_qs);
    sheet->renameButtonAction();
    QTRY_COMPARE_WITH_TIMEOUT(names(), finals, 10000);
    // The sheet has to be closed before the focus is looked at, since it has the keyboard until
    // then.
    QTRY_VERIFY_WITH_TIMEOUT(!sheet->window()->isVisible(), 10000);

    // The keyboard is back in the view the sheet was opened from, and Ctrl+Z undoes the rename.
    QTRY_VERIFY_WITH_TIMEOUT(inGrid(), 10000);
    // The key goes to whichever window has the keyboard, not to the grid directly. Sent to the
    // grid it would work even if the focus had not come back.
    QWindow *keyboard = QGuiApplication::focusWindow();
    QVERIFY2(keyboard, "no window has the keyboard");
    QTest::keyClick(keyboard, Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(names(), drafts, 10000);
    QCOMPARE(alerts, 0);
}

void TestLHFileManagerViewController::reportsReachTheHost()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(u"notes.txt"_qs));
    // Earlier tests use the same host, so their reports are cleared before this one counts its
    // own.
    m_host = RecordingHost();
    const auto pane = showPane(folder.folderURL(), 1);
    QVERIFY(pane);
    LHFileManagerImageBrowserViewController *icon = pane->iconViewController();

    icon->collectionViewDidDoubleClickOnItemAtIndexPath(icon->imageBrowserView(),
                                                        platform::IndexPath(0, 0));
    // One call with one URL: double-clicking a file is passed to the host, and the URL is the one
    // the tree holds.
    QCOMPARE(m_host.opened, QList<QList<QUrl>>({{icon->fileTree()->objectAtIndex(0)->fileURL()}}));
    icon->showSettings(nullptr);
    QCOMPARE(m_host.settingsRequests, 1);
    // The icon view shares the pane's token and undo manager.
    QCOMPARE(icon->filemanagerViewControllerContextToken(), pane->senderContextToken());
    // The undo manager is made when it is first asked for. This check therefore comes before the
    // next line, which asks for it and makes it exist.
    QVERIFY(!pane->fileManagementUndoManagerExists());
    QCOMPARE(icon->fileManagementUndoManager(), pane->fileManagementUndoManager());
    QVERIFY(pane->fileManagementUndoManagerExists());
}

void TestLHFileManagerViewController::capabilitiesReachTheIconView_data()
{
    QTest::addColumn<bool>("setBeforeLoading");
    QTest::newRow("set before the view loads") << true;
    QTest::newRow("set while shown") << false;
}

void TestLHFileManagerViewController::capabilitiesReachTheIconView()
{
    QFETCH(bool, setBeforeLoading);
    fixtures::TestFolder folder;
    QVERIFY(folder.file(u"a.txt"_qs));
    std::unique_ptr<Pane> pane;
    if (setBeforeLoading) {
        // Built directly because showPane() loads the view, and these values have to be set while
        // there is no icon view to pass them to.
        pane = std::make_unique<Pane>(folder.folderURL());
        pane->setCanRenameFiles(false);
        pane->setIncludeHiddenFilesPolicy(2);
        pane->view()->show();
        QVERIFY(fixtures::waitForItems(pane->iconViewController(), 1));
    } else {
        pane = showPane(folder.folderURL(), 1);
        QVERIFY(pane);
        // The defaults are read before anything is changed, so the later checks prove a change and
        // not a value that was there from the start.
        LHFileManagerImageBrowserViewController *icon = pane->iconViewController();
        // A fresh pane's defaults are the icon view's.
        QVERIFY(icon->canRenameFiles());
        QVERIFY(icon->canTrashFiles());
        QVERIFY(icon->canShowQuicklookPreviewPanel());
        QVERIFY(!icon->canCreateTextFiles());
        pane->setCanRenameFiles(false);
        pane->setIncludeHiddenFilesPolicy(2);
    }
    LHFileManagerImageBrowserViewController *icon = pane->iconViewController();
    QVERIFY(!icon->canRenameFiles());
    QCOMPARE(icon->includeHiddenFilesPolicy(), 2);
    // The policy has to go one step further than the icon view, to the tree that does the listing.
    QCOMPARE(icon->fileTree()->includeHiddenFilesPolicy(), 2);
    QCOMPARE(icon->filemanagerViewControllerContextToken(), pane->senderContextToken());
}

void TestLHFileManagerViewController::iconViewTeardownIsScheduledAfterFourSeconds()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(u"a.txt"_qs));
    const auto pane = showPane(folder.folderURL(), 1);
    QVERIFY(pane);
    LHFileManagerImageBrowserViewController *icon = pane->iconViewController();
    StubDisplayController list;
    pane->setListViewController(&list);
    // Leaves the icon view first, so that the type of 0 after prepareForDeallocation() shows a
    // switch back and not a type that never changed.
    pane->setViewType(1);

    pane->prepareForDeallocation();
    QCOMPARE(pane->viewType(), 0);
    // The tree outlives the call itself; it is released only by the delayed call, 4000
    // milliseconds later.
    QVERIFY(icon->fileTree());
    QCOMPARE(fixtures::pendingPerformIntervals(pane.get()), QList<int>({4000}));
    // Runs the delayed call at once. That the tree is gone right after it ties the teardown to
    // this call.
    QVERIFY(fixtures::runPendingPerforms(pane.get()));
    QVERIFY(!icon->fileTree());
    pane->setListViewController(nullptr);
}

// Needs only the class declaration, so a test may be defined after it. The macro makes the
// application object that the widgets need.
QTEST_MAIN(TestLHFileManagerViewController)
// A change of appearance reaches the list and column views already made, not only those made
// after it: the column view's preview then draws its dates on the dark background.
void TestLHFileManagerViewController::theAppearanceReachesEveryView()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(u"a.txt"_qs));
    const auto pane = showPane(folder.folderURL(), 1);
    QVERIFY(pane);
    // The two switches make the list and then the columns, so that when the appearance changes the
    // list exists but is hidden and the columns are shown.
    pane->setViewType(1);
    pane->setViewType(2);
    auto *list = dynamic_cast<LHFileManagerListViewController *>(pane->listViewController());
    auto *column =
        dynamic_cast<LHFileManagerColumnBrowserViewController *>(pane->columnViewController());
    QVERIFY(list && column);
    // Both start light, so the checks after the change cannot pass on a value set when the views
    // were made.
    QVERIFY(!list->darkModeEnabled() && !column->darkModeEnabled());

    pane->setDarkModeEnabled(true);
    QVERIFY(list->darkModeEnabled());
    QVERIFY(column->darkModeEnabled());
    QVERIFY(pane->iconViewController()->darkModeEnabled());
    // The border view is tested for null before it is asked. It can be visible here only because
    // the columns are the view on show.
    QVERIFY(column->coverBorderDarkModeTopView() &&
            column->coverBorderDarkModeTopView()->isVisible());

    pane->setDarkModeEnabled(false);
    QVERIFY(!list->darkModeEnabled());
    QVERIFY(!column->darkModeEnabled());
    // isHidden() tells that the border itself was hidden, whereas a view that is not visible could
    // owe that to a hidden parent.
    QVERIFY(column->coverBorderDarkModeTopView()->isHidden());
}

#include "tst_lhfilemanagerviewcontroller.moc"

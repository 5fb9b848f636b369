/*
 * Drives a live icon view controller over folders built for each test, then checks what its grid,
 * its directory tree and its delegate hold afterwards. Most tests get their controller from
 * showFolder, which ties it to the one shared recording delegate and hands it over only when the
 * expected items are on screen. They then call the controller's callbacks directly or send events
 * to the grid. Work the controller defers is looked up and run through the fixture's pending
 * performs, so those tests need not sit out the interval. The delegate's records, the saved font
 * size and the shared preview panel outlive a test, so cleanup resets them.
 */
#include "IconViewFixture.h"

#include "filemanager/display/LHFileMenu.h"
#include "filemanager/iconflow/LHFileManagerImageBrowserViewController.h"
#include "filemanager/model/CopyFileInBackgroundProgress.h"
#include "filemanager/model/LHDirectoryStateRestoreDatabase.h"
#include "filemanager/model/LHDirectoryTree_p.h"
#include "filemanager/model/LHUserDefaults.h"

#include "platform/desktop/PreviewPanel.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>

#include <map>
#include <memory>

using namespace std::chrono_literals;

namespace {

using Controller = LHFileManagerImageBrowserViewController;
using ItemPtr = LHFileURLImageBrowserItemPtr;

// Records what the icon view tells its pane.
class RecordingDelegate : public LHFileManagerImageBrowserViewControllerDelegate
{
public:
    void fileManagerImageBrowserViewControllerDidSelectDirectory(Controller *,
                                                                 const QUrl &url) override
    {
        selected.append(url);
    }
    void currentDirectoryWasRemovedFileManagerImageBrowserViewController(const QUrl &url,
                                                                         Controller *) override
    {
        removed.append(url);
    }
    QUrl initialRootDirectoryForFileManagerImageBrowserViewController(Controller *) override
    {
        return root;
    }
    void openSelectedItemsForFileManagerImageBrowserViewController(
        const LHFileURLImageBrowserItemArray &items, Controller *) override
    {
        // One call becomes one inner list in `opened`, so a test can tell a single request for two
        // files from two requests for one file each.
        QList<QUrl> urls;
        for (const ItemPtr &item : items)
            urls.append(item->fileURL());
        opened.append(urls);
    }
    void
    fileManagerImageBrowserViewControllerDetectedRootURLPermissionsChanged(Controller *) override
    { }

    QUrl root;
    QList<QUrl> selected;
    QList<QUrl> removed;
    QList<QList<QUrl>> opened;
};

// Puts each number in section 0 as an item index: paths({0, 2}) holds (0,0) and (0,2). The result
// is a set, so the order of the arguments has no meaning in a comparison.
platform::IndexPathSet paths(std::initializer_list<qint64> items)
{
    platform::IndexPathSet set;
    for (qint64 item : items)
        set.insert(platform::IndexPath(0, item));
    return set;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, initTestCase once at the start
// and cleanup after each test or data row. A slot ending in _data feeds the slot whose name stands
// before the suffix, so the two must be renamed together.
class TestLHFileManagerImageBrowserViewController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void oldTreesAreReleasedAtOnceUpToTheThreshold_data();
    void oldTreesAreReleasedAtOnceUpToTheThreshold();
    void savedScrollPositionIsRestoredAtFirstAppearance_data();
    void savedScrollPositionIsRestoredAtFirstAppearance();
    void emptyFolderLabel_data();
    void emptyFolderLabel();
    void treeUpdateDuringRenameShowsAfterItEnds();
    void fontSizeChangeDuringRenameAppliesAfterItEnds();
    void stateFileIsWrittenAtQuit();
    void attemptToSelectItemsSkipsItemsNotInTheFolder_data();
    void attemptToSelectItemsSkipsItemsNotInTheFolder();
    void doubleClick_data();
    void doubleClick();
    void selectionLeavesOutItemsBeingCopied();
    void countFollowsACopyThatBeginsAndIsStopped_data();
    void countFollowsACopyThatBeginsAndIsStopped();
    void rightClickTitleFollowsTheItems_data();
    void rightClickTitleFollowsTheItems();
    void spaceTogglesThePreviewPanel_data();
    void spaceTogglesThePreviewPanel();
    void arrowsMoveTheSelectionUnderThePanel();
    void metadataChangesLeaveTheGridAloneWhileAnotherViewIsActive_data();
    void metadataChangesLeaveTheGridAloneWhileAnotherViewIsActive();
    void goingBackToADeletedFolderDoesNothing();
    void appearingAgainKeepsTheScrollPositionAndTheSelection();
    void aSortGivesTheKeyboardBackToTheView_data();
    void aSortGivesTheKeyboardBackToTheView();

private:
    // A controller on `folder`, its view shown, its `count` items on screen.
    std::unique_ptr<Controller> showFolder(const QUrl &folder, qint64 count);
    // Controllers get a plain pointer to this object. It belongs to the test class and so outlives
    // them, as they are locals of the test functions.
    RecordingDelegate m_delegate;
};

void TestLHFileManagerImageBrowserViewController::initTestCase()
{
    // Comes before anything else, so that paths asked of QStandardPaths from here on lead to its
    // test directories and not to the user's own.
    QStandardPaths::setTestModeEnabled(true);
    // The font size test expects 13 before it changes anything. A size saved under this key by an
    // earlier run would make that first check fail.
    LHUserDefaults::standardUserDefaults()->removeObjectForKey(
        QString::fromLatin1(Controller::FontSizeKey));
}

void TestLHFileManagerImageBrowserViewController::cleanup()
{
    // Assigning a fresh delegate empties the records but keeps the object's address, so one row's
    // selections and openings cannot be counted in the next.
    m_delegate = RecordingDelegate();
    // The panel is shared by the whole process. The row "selection: opens" leaves it open, and the
    // row after it expects a space to find it closed and leave it so.
    if (platform::PreviewPanel::sharedPreviewPanelExists())
        platform::PreviewPanel::sharedPreviewPanel()->orderOut();
    LHUserDefaults::standardUserDefaults()->removeObjectForKey(
        QString::fromLatin1(Controller::FontSizeKey));
}

// Returns null when the items do not turn up in time, and the controller is destroyed with it.
// Callers must therefore check the result with QVERIFY before they use it.
std::unique_ptr<Controller>
TestLHFileManagerImageBrowserViewController::showFolder(const QUrl &folder, qint64 count)
{
    auto controller = std::make_unique<Controller>(folder, 0);
    controller->setDelegate(&m_delegate);
    // A controller that is not active leaves its grid alone when metadata changes. Tests start
    // from the active state, and the one about another view turns it off for itself.
    controller->setIsActiveViewController(true);
    controller->setCanShowQuicklookPreviewPanel(true);
    QWidget *view = controller->view();
    view->resize(640, 480);
    view->show();
    if (!fixtures::waitForItems(controller.get(), count))
        return nullptr;
    return controller;
}

void TestLHFileManagerImageBrowserViewController::oldTreesAreReleasedAtOnceUpToTheThreshold_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("releasedAtOnce");
    // The two rows sit on either side of the limit: 4000 children are still released before the
    // call's effects are checked, and 4001 is the first count for which they are not.
    QTest::newRow("4000 items: at once") << 4000 << true;
    QTest::newRow("4001 items: later, on the worker") << 4001 << false;
}

// Weak pointers watch the root and the first child without keeping them alive. The inner block
// drops the test's own references, so anything alive after it is held by the code under test:
// nothing with 4000 children, both items with 4001.
void TestLHFileManagerImageBrowserViewController::oldTreesAreReleasedAtOnceUpToTheThreshold()
{
    QFETCH(int, count);
    QFETCH(bool, releasedAtOnce);
    fixtures::TestFolder folder;
    // Short enough that the final wait ends soon, yet long enough that the checks just after the
    // block still find the 4001 items alive. The delay is not set on one tree but through a free
    // function, so the last line of the test sets it to 10000 ms again for the tests that follow.
    directorytree::setBackgroundReleaseDelayForTesting(50ms);

    std::weak_ptr<LHFileURLImageBrowserItem> first;
    std::weak_ptr<LHFileURLImageBrowserItem> root;
    {
        LHFileURLImageBrowserItemArray children;
        // The items are made from URLs alone; none of the files named here is created on disk.
        for (int i = 0; i < count; ++i)
            children.append(LHFileURLImageBrowserItem::itemWithFileURL(
                folder.url(QStringLiteral("item-%1").arg(i))));
        const ItemPtr rootItem = LHFileURLImageBrowserItem::itemWithFileURL(folder.folderURL());
        first = children.first();
        root = rootItem;
        Controller::unloadOldRootItemAndChildrenInBackgroundIfNecessary(rootItem, children);
    }
    QCOMPARE(first.expired(), releasedAtOnce);
    QCOMPARE(root.expired(), releasedAtOnce);
    // Holds for both rows: a deferred release must still come, or the 4001 items would stay in
    // memory for good.
    QVERIFY(fixtures::waitUntil([&] { return first.expired() && root.expired(); }));
    directorytree::setBackgroundReleaseDelayForTesting(10000ms);
}

void TestLHFileManagerImageBrowserViewController::
    savedScrollPositionIsRestoredAtFirstAppearance_data()
{
    QTest::addColumn<QPointF>("savedOrigin");
    QTest::addColumn<bool>("waitsToRestore");
    // The grid starts at the top anyway, so a saved origin of (0,0) gives it nothing to wait for.
    QTest::newRow("origin (0,0): no restore") << QPointF(0, 0) << false;
    QTest::newRow("scrolled down: restored") << QPointF(0, 600) << true;
}

void TestLHFileManagerImageBrowserViewController::savedScrollPositionIsRestoredAtFirstAppearance()
{
    QFETCH(QPointF, savedOrigin);
    QFETCH(bool, waitsToRestore);
    fixtures::TestFolder folder;
    // The number is padded to three digits, so 7 gives file-007.txt. The 300 items make the
    // content taller than the 480 pixel view, so the saved offset of 600 can be reached.
    for (int i = 0; i < 300; ++i)
        QVERIFY(folder.file(QStringLiteral("file-%1.txt").arg(i, 3, 10, QLatin1Char('0'))));
    {
        // What an earlier visit left: written at quit.
        auto tree = LHDirectoryTree::initWithRootURL(folder.folderURL());
        tree->restoreState();
        tree->updateRestorableStateWithIconViewDocumentVisibleRect(
            QRectF(savedOrigin, QSizeF(640, 480)), 0.5, QSizeF(), 0, false);
        tree->invalidateFolderWatch();
    }

    // Built by hand rather than with showFolder, which shows the view at once. This test needs the
    // moment when the folder is loaded but the view has not yet appeared.
    Controller controller(folder.folderURL(), 0);
    controller.setDelegate(&m_delegate);
    QWidget *view = controller.view();
    // The same size as the visible rectangle saved above, so the saved offset is applied to a grid
    // of the same width.
    view->resize(640, 480);
    // Loaded but not shown yet: the first reload decides whether a restore waits.
    QVERIFY(fixtures::waitUntil([&] {
        return controller.fileTree()->countOfItemsInRoot() == 300 &&
            !controller.fileTree()->isProcessing();
    }));
    controller.imageBrowserView()->reloadData();
    QCOMPARE(controller.isWaitingToRestoreScrollPosition(), waitsToRestore);
    // The restore hangs on the view's appearance and not on a timer, so nothing may be pending
    // while the view is hidden.
    QCOMPARE(fixtures::pendingPerformIntervals(&controller), QList<int>());

    view->show();
    QVERIFY(fixtures::waitUntil([&] { return !controller.isWaitingToRestoreScrollPosition(); }));
    // The grid may reach the saved offset only after the flag clears, so 600 is polled for. In the
    // other row the grid never leaves 0 and can be compared at once.
    if (waitsToRestore)
        QTRY_COMPARE(controller.imageBrowserView()->visibleRect().top(), savedOrigin.y());
    else
        QCOMPARE(controller.imageBrowserView()->visibleRect().top(), 0.0);
}

void TestLHFileManagerImageBrowserViewController::emptyFolderLabel_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("scanning");
    // An empty string here means that the label must be hidden, not that it is shown without text.
    QTest::addColumn<QString>("label");
    QTest::newRow("empty folder") << 0 << QString() << false
                                  << QStringLiteral("Empty Folder\n\nDrag and drop files here.");
    QTest::newRow("search without hits")
        << 3 << QStringLiteral("zzz") << false << QStringLiteral("No Results");
    QTest::newRow("folder with items") << 3 << QString() << false << QString();
    // While a scan runs, a count of zero does not yet prove the folder empty, so neither text may
    // be shown.
    QTest::newRow("empty folder still scanning") << 0 << QString() << true << QString();
}

void TestLHFileManagerImageBrowserViewController::emptyFolderLabel()
{
    QFETCH(int, files);
    QFETCH(QString, filter);
    QFETCH(bool, scanning);
    QFETCH(QString, label);
    fixtures::TestFolder folder;
    for (int i = 0; i < files; ++i)
        QVERIFY(folder.file(QStringLiteral("report-%1.txt").arg(i)));
    const auto controller = showFolder(folder.folderURL(), files);
    QVERIFY(controller);
    const LHDirectoryTree::Ptr tree = controller->fileTree();
    if (!filter.isEmpty()) {
        // "zzz" matches none of report-0.txt to report-2.txt. The wait matters because the label
        // stays hidden while the tree is processing, as the scanning row shows, and "No Results"
        // would be missed.
        tree->setSearchFilterString(filter);
        QVERIFY(fixtures::waitUntil([&] { return !tree->isProcessing(); }));
    }
    // The flag is set by hand once the real scan is over, because the scan of an empty folder ends
    // too soon to be caught in the middle.
    if (scanning)
        tree->setIsProcessing(true);
    // Reloading after the filter or the flag has changed makes the label answer to the state this
    // row describes, and not to the one showFolder left.
    controller->imageBrowserView()->reloadData();

    QLabel *emptyLabel = controller->emptyFolderLabel();
    QCOMPARE(emptyLabel->isVisible(), !label.isEmpty());
    if (!label.isEmpty()) {
        QCOMPARE(emptyLabel->text(), label);
        // Centred over the grid.
        const QPoint centre = emptyLabel->geometry().center();
        const QSize grid = controller->scrollView()->size();
        // One pixel is allowed for integer rounding. A QRect that starts at 0 and is 640 wide has
        // its centre at (0 + 639) / 2 = 319, while 640 / 2 is 320.
        QVERIFY(qAbs(centre.x() - grid.width() / 2) <= 1);
        QVERIFY(qAbs(centre.y() - grid.height() / 2) <= 1);
    }
}

// Follows one new file through three stages: the tree counts it at once, the grid holds it back
// during the rename and for a short interval afterwards, and only the deferred call brings it on
// screen.
void TestLHFileManagerImageBrowserViewController::treeUpdateDuringRenameShowsAfterItEnds()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(QStringLiteral("a.txt")));
    const auto controller = showFolder(folder.folderURL(), 1);
    QVERIFY(controller);
    LHImageBrowserCollectionView *grid = controller->imageBrowserView();

    QVERIFY(controller->collectionViewShouldBeginEditingTitleForItemAtIndexPath(
        grid, platform::IndexPath(0, 0)));
    // The session is only a flag here. No title editor opens, so the test decides exactly when the
    // rename begins and ends.
    grid->setInEditingSession(true);
    QVERIFY(folder.file(QStringLiteral("b.txt")));
    // A rescan, so that the test does not depend on when the folder's watcher started.
    controller->reload();
    QVERIFY(fixtures::waitUntil([&] { return controller->fileTree()->countOfItemsInRoot() == 2; }));
    // The tree has the new file; the grid keeps what it showed while the title is edited.
    controller->directoryTreeDidUpdate(controller->fileTree().get(), false);
    // Still 1 although the tree counts 2. Reloading the grid now would pull the title being edited
    // from under the user.
    QCOMPARE(grid->numberOfItemsInSection(0), 1);

    // The flag goes down before the controller is told, so the session is already over from the
    // grid's side when the controller handles its end.
    grid->setInEditingSession(false);
    controller->collectionViewTitleEditingSessionFinished(grid);
    // Ending the rename only schedules the update, with an interval of 250, so the grid still
    // shows one item on the next line. runPendingPerforms then carries it out without the wait.
    QCOMPARE(fixtures::pendingPerformIntervals(controller.get()), QList<int>({250}));
    QCOMPARE(grid->numberOfItemsInSection(0), 1);
    QVERIFY(fixtures::runPendingPerforms(controller.get()));
    QCOMPARE(grid->numberOfItemsInSection(0), 2);
}

void TestLHFileManagerImageBrowserViewController::fontSizeChangeDuringRenameAppliesAfterItEnds()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(QStringLiteral("a.txt")));
    const auto controller = showFolder(folder.folderURL(), 1);
    QVERIFY(controller);
    LHImageBrowserCollectionView *grid = controller->imageBrowserView();
    // 13 is the size used when none is saved, which is why the key is removed before the first
    // test and after each one.
    QCOMPARE(controller->fontSize(), quint64(13));

    grid->setInEditingSession(true);
    // This is a static call, made on the class and not on the controller. The controller under
    // test has to pick the change up by itself, and during a rename it must keep 13.
    Controller::setClassFontSize(15);
    QCOMPARE(controller->fontSize(), quint64(13));
    grid->setInEditingSession(false);
    controller->collectionViewTitleEditingSessionFinished(grid);
    // Just one call is pending. The interval is 500, while a held tree update would show 250, so
    // this is the font change alone.
    QCOMPARE(fixtures::pendingPerformIntervals(controller.get()), QList<int>({500}));
    QVERIFY(fixtures::runPendingPerforms(controller.get()));
    QCOMPARE(controller->fontSize(), quint64(15));

    // Outside a rename a change applies at once; out-of-range sizes are ignored.
    Controller::setClassFontSize(9);
    Controller::setClassFontSize(17);
    // Neither 9 nor 17 was taken, and no rename is open that could have held them back. The 12
    // that follows is accepted and shows at once, with no pending call to run.
    QCOMPARE(controller->fontSize(), quint64(15));
    Controller::setClassFontSize(12);
    QCOMPARE(controller->fontSize(), quint64(12));
}

// Checks that the save at quit is finished by the time the signal returns, since a process that is
// ending may not get round to work left for later.
void TestLHFileManagerImageBrowserViewController::stateFileIsWrittenAtQuit()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(QStringLiteral("a.txt")));
    const auto controller = showFolder(folder.folderURL(), 1);
    QVERIFY(controller);
    const QString container =
        LHDirectoryStateRestoreDatabase::stateRestoreDatabaseContainerDirectory().toLocalFile();
    // Whatever an earlier save left goes, so that only the save at quit can bring a file back.
    if (const QString earlier =
            LHDirectoryStateRestoreDatabase::stateFileNameOfDirectory(folder.folderURL());
        !earlier.isEmpty())
        QFile::remove(QDir(container).filePath(earlier));

    // aboutToQuit is a private signal that other classes cannot emit, so it is invoked by name.
    // With a direct connection its directly connected slots run inside this call, and the
    // application itself goes on running.
    QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection));
    // Written before the signal returns: the folder names its state file and the file is there.
    const QString name =
        LHDirectoryStateRestoreDatabase::stateFileNameOfDirectory(folder.folderURL());
    QVERIFY(!name.isEmpty());
    QVERIFY(QFileInfo(QDir(container).filePath(name)).isFile());
}

void TestLHFileManagerImageBrowserViewController::
    attemptToSelectItemsSkipsItemsNotInTheFolder_data()
{
    QTest::addColumn<QStringList>("names");
    // Given in name order, because the test sorts what it finds: the row that asks for c.txt and
    // then a.txt expects a.txt and then c.txt.
    QTest::addColumn<QStringList>("selectedNames");
    QTest::newRow("two of the folder")
        << QStringList {u"b.txt"_qs, u"c.txt"_qs} << QStringList {u"b.txt"_qs, u"c.txt"_qs};
    QTest::newRow("one not in the folder is skipped")
        << QStringList {u"elsewhere.txt"_qs, u"a.txt"_qs} << QStringList {u"a.txt"_qs};
    QTest::newRow("none in the folder: empty selection")
        << QStringList {u"elsewhere.txt"_qs} << QStringList {};
    QTest::newRow("apart and out of order")
        << QStringList {u"c.txt"_qs, u"a.txt"_qs} << QStringList {u"a.txt"_qs, u"c.txt"_qs};
    QTest::newRow("the one already selected stays")
        << QStringList {u"a.txt"_qs} << QStringList {u"a.txt"_qs};
}

void TestLHFileManagerImageBrowserViewController::attemptToSelectItemsSkipsItemsNotInTheFolder()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, selectedNames);
    fixtures::TestFolder folder;
    // A second folder makes elsewhere.txt a real file with a real item, so it is skipped for being
    // outside the shown folder and not for being missing.
    fixtures::TestFolder other;
    for (const QString &name : {u"a.txt"_qs, u"b.txt"_qs, u"c.txt"_qs})
        QVERIFY(folder.file(name));
    QVERIFY(other.file(QStringLiteral("elsewhere.txt")));
    const auto controller = showFolder(folder.folderURL(), 3);
    QVERIFY(controller);
    // a.txt selected beforehand (the grid's order is the folder's arrangement, not the names').
    const qsizetype first = controller->fileTree()->allItemsInRoot()->indexOf(
        *LHFileURLImageBrowserItem::itemWithFileURL(folder.url(u"a.txt"_qs)));
    // A negative index means that a.txt was not found, and the index path and the modulo below
    // need a real one.
    QVERIFY(first >= 0);
    controller->imageBrowserView()->setSelectionIndexPaths(paths({first}));
    LHImageBrowserCollectionView *grid = controller->imageBrowserView();
    // Moves the focus to another item without touching the selection; with a.txt at 2, (2 + 1) % 3
    // gives 0. Without this the row where a.txt is already selected could pass the focus check at
    // the end without the focus ever having been set.
    grid->selectionModel()->setCurrentIndex(grid->model()->index(int(first + 1) % 3, 0),
                                            QItemSelectionModel::NoUpdate);

    LHFileURLImageBrowserItemArray items;
    for (const QString &name : names)
        items.append(LHFileURLImageBrowserItem::itemWithFileURL(
            name == u"elsewhere.txt"_qs ? other.url(name) : folder.url(name)));
    // True is expected in each row, even when none of the items is in the folder and the selection
    // ends up empty.
    QVERIFY(controller->attemptToSelectItems(items));

    QStringList selected;
    for (const ItemPtr &item : controller->selectedItems())
        selected.append(item->fileURL().fileName());
    selected.sort();
    QCOMPARE(selected, selectedNames);
    // The tree's selection is the grid's, with no index that names nothing.
    QCOMPARE(controller->fileTree()->selectedIndexPaths(),
             controller->imageBrowserView()->selectionIndexPaths());
    for (const platform::IndexPath &path : controller->fileTree()->selectedIndexPaths())
        QVERIFY(path.item >= 0 && path.item < 3);
    // The focus is on the last item selected, whether the grid had it selected already or not.
    if (!selectedNames.isEmpty()) {
        // "Last" means the highest index in the grid, not the last name passed in. If c.txt is at
        // 0 and a.txt at 2, the focus belongs on row 2 whichever was named first.
        qint64 last = -1;
        for (const platform::IndexPath &path : controller->fileTree()->selectedIndexPaths())
            last = std::max(last, path.item);
        QCOMPARE(controller->imageBrowserView()->currentIndex().row(), int(last));
    }
}

void TestLHFileManagerImageBrowserViewController::doubleClick_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("beingCopied");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("opened");
    QTest::newRow("folder: entered") << u"Folder"_qs << false << u"Folder"_qs << QString();
    QTest::newRow("file: opened by the pane")
        << u"notes.txt"_qs << false << QString() << u"notes.txt"_qs;
    QTest::newRow("folder being copied: ignored") << u"Folder"_qs << true << QString() << QString();
    // The empty name stands for no item at all; the test then clicks on index 99 in a folder of
    // two.
    QTest::newRow("index past the end: nothing") << QString() << false << QString() << QString();
}

void TestLHFileManagerImageBrowserViewController::doubleClick()
{
    QFETCH(QString, name);
    QFETCH(bool, beingCopied);
    QFETCH(QString, entered);
    QFETCH(QString, opened);
    fixtures::TestFolder folder;
    // A copy into the folder announced before the folder is listed, as the copy window does.
    std::unique_ptr<CopyFileInBackgroundProgressPoster> copy;
    if (beingCopied)
        copy = std::make_unique<CopyFileInBackgroundProgressPoster>(
            QUrl::fromLocalFile(folder.path(u"Folder"_qs)));
    QVERIFY(folder.folder(QStringLiteral("Folder")));
    QVERIFY(folder.file(QStringLiteral("notes.txt")));
    const auto controller = showFolder(folder.folderURL(), 2);
    QVERIFY(controller);
    const QUrl before = controller->fileTree()->rootURL();

    // Kept only in the row without a name. The other rows replace it with the position of their
    // item, which has to be looked up because the grid's order is not that of the names.
    qint64 index = 99;
    if (!name.isEmpty())
        index = controller->fileTree()->allItemsInRoot()->indexOfURL(
            name == u"Folder"_qs ? folder.folderURL(name) : folder.url(name));
    if (beingCopied) {
        const ItemPtr item = controller->fileTree()->objectAtIndex(index);
        QVERIFY(item);
        // The item counts as being copied only once progress has reached it. Without the wait the
        // double click could come first, and the folder would be entered like any other.
        copy->postProgress(0.3);
        QVERIFY(fixtures::waitUntil([&] { return item->isFileURLCurrentlyBeingCopied(); }));
    }
    // Loading the folder may already have reported a selection. Clearing the list leaves only what
    // the double click causes.
    m_delegate.selected.clear();
    controller->collectionViewDidDoubleClickOnItemAtIndexPath(controller->imageBrowserView(),
                                                              platform::IndexPath(0, index));

    if (!entered.isEmpty()) {
        QCOMPARE(controller->fileTree()->rootURL().toLocalFile(),
                 folder.folderURL(entered).toLocalFile());
        // Entering a folder reports it to the delegate exactly once and leaves the previous folder
        // in the history, so going back becomes possible.
        QCOMPARE(m_delegate.selected.size(), 1);
        QVERIFY(controller->canNavigateBackward());
    } else {
        QCOMPARE(controller->fileTree()->rootURL(), before);
        QVERIFY(m_delegate.selected.isEmpty());
    }
    // Expects one call with one URL. A folder that is entered must not be handed to the pane for
    // opening as well.
    if (!opened.isEmpty())
        QCOMPARE(m_delegate.opened, QList<QList<QUrl>>({{folder.url(opened)}}));
    else
        QVERIFY(m_delegate.opened.isEmpty());
}

void TestLHFileManagerImageBrowserViewController::selectionLeavesOutItemsBeingCopied()
{
    fixtures::TestFolder folder;
    // Copies announced for all three; the one that ends up in the middle makes progress.
    std::map<QString, std::unique_ptr<CopyFileInBackgroundProgressPoster>> copies;
    for (const QString &name : {u"a.txt"_qs, u"b.txt"_qs, u"c.txt"_qs}) {
        copies[name] = std::make_unique<CopyFileInBackgroundProgressPoster>(
            QUrl::fromLocalFile(folder.path(name)));
        QVERIFY(folder.file(name));
    }
    const auto controller = showFolder(folder.folderURL(), 3);
    QVERIFY(controller);
    LHImageBrowserCollectionView *grid = controller->imageBrowserView();
    // Which file sits in the middle depends on the folder's arrangement, so the item is taken by
    // index and its name then picks the matching poster.
    const ItemPtr middle = controller->fileTree()->objectAtIndex(1);
    // Only this copy reports progress. The other two are merely announced, which does not stop
    // their items from being selected below.
    copies[middle->fileURL().fileName()]->postProgress(0.5);
    QVERIFY(fixtures::waitUntil([&] { return middle->isFileURLCurrentlyBeingCopied(); }));

    // A click on the first item, then a shift-click on the last.
    grid->layoutIfNeeded();
    // Layout frames are in content coordinates and mouse events in viewport coordinates, so the
    // scroll offset is taken off: with the grid scrolled down by 600, a centre at y = 700 is
    // clicked at y = 100.
    const auto pointOf = [&](qint64 item) {
        const QRectF frame =
            *grid->layoutAttributesForItemAtIndexPath(platform::IndexPath(0, item));
        return (frame.center() - grid->visibleRect().topLeft()).toPoint();
    };
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, pointOf(0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, pointOf(2));

    // The shift-click spans items 0 to 2, but item 1 is left out as it is being copied. Grid and
    // tree must agree on that.
    QCOMPARE(grid->selectionIndexPaths(), paths({0, 2}));
    QCOMPARE(controller->fileTree()->selectedIndexPaths(), paths({0, 2}));
    // The total still counts the item being copied, although it cannot be selected.
    QCOMPARE(controller->selectionStatusDisplayString(), QStringLiteral("2 of 3 selected"));
}

void TestLHFileManagerImageBrowserViewController::countFollowsACopyThatBeginsAndIsStopped_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("whileCopying");
    QTest::addColumn<QString>("afterStop");
    // The total follows the copy up from 2 to 3 and back to 2. In the row below, the number of
    // selected items stays 1 throughout.
    QTest::newRow("nothing selected") << false << u"3 items"_qs << u"2 items"_qs;
    QTest::newRow("an item selected") << true << u"1 of 3 selected"_qs << u"1 of 2 selected"_qs;
}

void TestLHFileManagerImageBrowserViewController::countFollowsACopyThatBeginsAndIsStopped()
{
    QFETCH(bool, selected);
    QFETCH(QString, whileCopying);
    QFETCH(QString, afterStop);
    fixtures::TestFolder folder;
    QVERIFY(folder.file(QStringLiteral("a.txt")));
    QVERIFY(folder.file(QStringLiteral("b.txt")));
    const auto controller = showFolder(folder.folderURL(), 2);
    QVERIFY(controller);
    LHImageBrowserCollectionView *grid = controller->imageBrowserView();
    // A real click is used and not a call that sets the selection, so the selection comes about
    // the way a user makes it. The layout must be done first, or there would be no frame to aim
    // at.
    if (selected) {
        grid->layoutIfNeeded();
        const QRectF frame = *grid->layoutAttributesForItemAtIndexPath(platform::IndexPath(0, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                          (frame.center() - grid->visibleRect().topLeft()).toPoint());
        QCOMPARE(grid->selectionIndexPaths(), paths({0}));
    }

    // The copy window's notices, as a paste into the folder begins and is stopped.
    const QUrl copy = folder.url(QStringLiteral("c.txt"));
    // c.txt is never created on disk, so the third item can only come from this notice. The grid
    // must show it before the call returns, as the next line does not wait.
    controller->copyingFileDidAppearAtURL(copy);
    QCOMPARE(grid->numberOfItemsInSection(0), 3);
    QCOMPARE(controller->selectionStatusDisplayString(), whileCopying);

    // The stopped copy's item goes at once, and the status text has to be worked out again from
    // the two files that remain.
    controller->copyfileToURLWasCancelled(copy, false);
    QCOMPARE(grid->numberOfItemsInSection(0), 2);
    QCOMPARE(controller->selectionStatusDisplayString(), afterStop);
}

void TestLHFileManagerImageBrowserViewController::rightClickTitleFollowsTheItems_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("title");
    // The first title needs every selected item to be a plain folder; a single file among them, as
    // in the next row, brings the other.
    QTest::newRow("plain folders")
        << QStringList {u"One"_qs, u"Two"_qs} << u"Open in File Manager Window"_qs;
    QTest::newRow("a folder and a file")
        << QStringList {u"One"_qs, u"notes.txt"_qs} << u"Show in File Manager"_qs;
}

void TestLHFileManagerImageBrowserViewController::rightClickTitleFollowsTheItems()
{
    QFETCH(QStringList, names);
    QFETCH(QString, title);
    fixtures::TestFolder folder;
    QVERIFY(folder.folder(QStringLiteral("One")));
    QVERIFY(folder.folder(QStringLiteral("Two")));
    QVERIFY(folder.file(QStringLiteral("notes.txt")));
    const auto controller = showFolder(folder.folderURL(), 3);
    QVERIFY(controller);
    const auto all = controller->fileTree()->allItemsInRoot();
    platform::IndexPathSet selection;
    for (const QString &name : names) {
        // The suffix tells files from folders, because the two are looked up with differently
        // built URLs.
        const QUrl url = name.endsWith(u".txt"_qs) ? folder.url(name) : folder.folderURL(name);
        selection.insert(platform::IndexPath(0, all->indexOfURL(url)));
    }
    LHImageBrowserCollectionView *grid = controller->imageBrowserView();
    grid->setSelectionIndexPaths(selection);

    // The click lands on an item that is already selected. The selection must therefore stay
    // whole, and the title must answer for both items and not just for the one clicked.
    controller->collectionViewDidRightClickOnItemAtIndexPathWithEvent(grid, *selection.begin(),
                                                                      nullptr);
    LHFileMenu *menu = controller->rightClickMenu();
    // The entry is found by its action type, since its text is the very thing that changes.
    QCOMPARE(menu->menuItemForActionType(LHFileMenuActionTypeShowInFinder)->text(), title);
    QCOMPARE(controller->fileTree()->selectedIndexPaths(), selection);
    menu->close();
}

void TestLHFileManagerImageBrowserViewController::spaceTogglesThePreviewPanel_data()
{
    // The first four columns describe the state before the key is pressed. The last two are the
    // outcome: whether the controller keeps the key for itself, and whether the panel is open
    // afterwards.
    QTest::addColumn<bool>("editing");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<bool>("selection");
    QTest::addColumn<bool>("panelOpen");
    QTest::addColumn<bool>("consumed");
    QTest::addColumn<bool>("panelOpenAfter");
    QTest::newRow("selection: opens") << false << true << true << false << true << true;
    QTest::newRow("no selection: stays closed")
        << false << true << false << false << false << false;
    // Closing needs no selection, only opening does. Otherwise a panel whose selection had been
    // cleared could not be closed with the key that opened it.
    QTest::newRow("open panel, no selection: closes")
        << false << true << false << true << true << false;
    // The key must be reported as not consumed, so that a space typed into a title is not taken
    // for the panel's shortcut.
    QTest::newRow("during a rename: nothing") << true << true << true << false << false << false;
    QTest::newRow("not allowed: nothing") << false << false << true << false << false << false;
}

void TestLHFileManagerImageBrowserViewController::spaceTogglesThePreviewPanel()
{
    QFETCH(bool, editing);
    QFETCH(bool, allowed);
    QFETCH(bool, selection);
    QFETCH(bool, panelOpen);
    QFETCH(bool, consumed);
    QFETCH(bool, panelOpenAfter);
    fixtures::TestFolder folder;
    QVERIFY(folder.file(QStringLiteral("a.txt")));
    const auto controller = showFolder(folder.folderURL(), 1);
    QVERIFY(controller);
    LHImageBrowserCollectionView *grid = controller->imageBrowserView();
    // Replaces the permission showFolder has just given, so the row that does not allow the panel
    // is really tested.
    controller->setCanShowQuicklookPreviewPanel(allowed);
    if (selection)
        grid->setSelectionIndexPaths(paths({0}));
    platform::PreviewPanel *panel = platform::PreviewPanel::sharedPreviewPanel();
    if (panelOpen)
        panel->show();
    grid->setInEditingSession(editing);

    // The event goes straight to the controller's handler, so the result does not depend on which
    // widget has the keyboard.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCOMPARE(controller->swallowCollectionViewKeyDownEvent(grid, &space), consumed);
    QCOMPARE(panel->isVisible(), panelOpenAfter);
    grid->setInEditingSession(false);
}

void TestLHFileManagerImageBrowserViewController::arrowsMoveTheSelectionUnderThePanel()
{
    fixtures::TestFolder folder;
    for (const QString &name : {u"a.txt"_qs, u"b.txt"_qs, u"c.txt"_qs})
        QVERIFY(folder.file(name));
    const auto controller = showFolder(folder.folderURL(), 3);
    QVERIFY(controller);
    LHImageBrowserCollectionView *grid = controller->imageBrowserView();
    grid->setSelectionIndexPaths(paths({0}));
    platform::PreviewPanel *panel = platform::PreviewPanel::sharedPreviewPanel();

    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    // The panel offers its key events to the controller. An arrow is taken and moves the grid's
    // selection from item 0 to item 1, and the previewed item has to move with it.
    QVERIFY(controller->previewPanelHandleEvent(panel, &right));
    QCOMPARE(grid->selectionIndexPaths(), paths({1}));
    // One selected item gives one preview item, so 0 is the only valid index for the next call.
    QCOMPARE(controller->numberOfPreviewItemsInPreviewPanel(panel), 1);
    QVERIFY(controller->previewPanelPreviewItemAtIndex(panel, 0));
    QVERIFY(controller->currentQuicklookPreviewItems().contains(
        controller->fileTree()->objectAtIndex(1)->fileURL()));

    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // A key that is no arrow is handed back as not handled, and the selection stays where it was.
    QVERIFY(!controller->previewPanelHandleEvent(panel, &letter));
    QCOMPARE(grid->selectionIndexPaths(), paths({1}));
    // Giving up control of the panel empties the list of previewed items, so nothing from this
    // selection is carried over.
    controller->endPreviewPanelControl(panel);
    QVERIFY(controller->currentQuicklookPreviewItems().isEmpty());
}

void TestLHFileManagerImageBrowserViewController::
    metadataChangesLeaveTheGridAloneWhileAnotherViewIsActive_data()
{
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("rootLevel");
    QTest::addColumn<bool>("followsTree");
    // The grid follows the tree only when both conditions hold; each of the other rows takes one
    // of them away.
    QTest::newRow("icon view active") << true << true << true;
    QTest::newRow("another view active") << false << true << false;
    QTest::newRow("below the root") << true << false << false;
}

void TestLHFileManagerImageBrowserViewController::
    metadataChangesLeaveTheGridAloneWhileAnotherViewIsActive()
{
    QFETCH(bool, active);
    QFETCH(bool, rootLevel);
    QFETCH(bool, followsTree);
    fixtures::TestFolder folder;
    QVERIFY(folder.file(QStringLiteral("a.txt")));
    QVERIFY(folder.file(QStringLiteral("b.txt")));
    const auto controller = showFolder(folder.folderURL(), 2);
    QVERIFY(controller);
    LHImageBrowserCollectionView *grid = controller->imageBrowserView();
    // Grid and tree are made to disagree on purpose, item 0 against item 1. Whichever one the grid
    // shows at the end tells whether it took over the tree's selection.
    grid->setSelectionIndexPaths(paths({0}));
    // Another view of the pane selected the other item.
    controller->fileTree()->setSelectedIndexPaths(paths({1}));
    controller->setIsActiveViewController(active);

    controller->receivedMetadataChangeEventForItemsAtURLs({folder.url(u"a.txt"_qs)}, rootLevel,
                                                          false);
    QCOMPARE(grid->selectionIndexPaths(), followsTree ? paths({1}) : paths({0}));
}

void TestLHFileManagerImageBrowserViewController::goingBackToADeletedFolderDoesNothing()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.folder(QStringLiteral("A")));
    QVERIFY(folder.folder(QStringLiteral("B")));
    const auto controller = showFolder(folder.folderURL(u"A"_qs), 0);
    QVERIFY(controller);
    // Moving on to B puts A into the history, which is what goBackward will try to return to.
    QVERIFY(controller->performClickIntoDirectory(
        LHFileURLImageBrowserItem::itemWithFileURL(folder.folderURL(u"B"_qs))));
    QVERIFY(QDir(folder.path(u"A"_qs)).removeRecursively());

    // A is still the previous entry but no longer exists on disk. The tree and the title must both
    // stay on B; changing only one of them would leave the pane naming a folder it does not show.
    controller->goBackward();
    QCOMPARE(controller->fileTree()->rootURL().toLocalFile(),
             folder.folderURL(u"B"_qs).toLocalFile());
    QCOMPARE(controller->title(), u"B"_qs);
}

void TestLHFileManagerImageBrowserViewController::
    appearingAgainKeepsTheScrollPositionAndTheSelection()
{
    fixtures::TestFolder folder;
    for (int i = 0; i < 300; ++i)
        QVERIFY(folder.file(QStringLiteral("file-%1.txt").arg(i, 3, 10, QLatin1Char('0'))));
    const auto controller = showFolder(folder.folderURL(), 300);
    QVERIFY(controller);
    LHImageBrowserCollectionView *grid = controller->imageBrowserView();
    // Fixes the starting point: the grid is at the top, so the same check at the end means that
    // nothing scrolled in between.
    QCOMPARE(grid->visibleRect().top(), 0.0);
    QWidget *view = controller->view();
    view->hide();
    // Another view of the pane selected the last item, far below what the grid shows.
    controller->fileTree()->setSelectedIndexPaths(paths({299}));

    view->show();
    // Appearing again takes over the selection made meanwhile, but must not scroll to it: item 299
    // is selected while the top stays at 0.
    QCOMPARE(grid->selectionIndexPaths(), paths({299}));
    QCOMPARE(grid->visibleRect().top(), 0.0);
}

void TestLHFileManagerImageBrowserViewController::aSortGivesTheKeyboardBackToTheView_data()
{
    QTest::addColumn<bool>("underASheet");
    QTest::addColumn<bool>("userMovesFocus");
    QTest::newRow("focus where the hiding left it") << false << false;
    QTest::newRow("focus the user moved meanwhile") << false << true;
    // The window is not active when the sort begins; the sheet closes and the window is made
    // active while the view is still hidden, which puts the keyboard on the next widget.
    QTest::newRow("window made active again while hidden") << true << false;
}

// Hiding the grid for a sort makes Qt pass the keyboard to another widget. The controller has to
// give it back when the grid returns, unless the user has put it somewhere else in the meantime.
void TestLHFileManagerImageBrowserViewController::aSortGivesTheKeyboardBackToTheView()
{
    QFETCH(bool, underASheet);
    QFETCH(bool, userMovesFocus);
    fixtures::TestFolder folder;
    QVERIFY(folder.file(QStringLiteral("a.txt")));
    const auto controller = showFolder(folder.folderURL(), 1);
    QVERIFY(controller);
    // The view in a window with a widget after it, where the keyboard goes when it hides (as to
    // the sidebar's list in the program), and another one a user may click.
    QWidget window;
    // The order of the widgets matters: `next` comes right after the view and so receives the
    // keyboard when the grid is hidden, while `other` can only get it by being chosen.
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(controller->view());
    auto *next = new QLineEdit(&window);
    auto *other = new QLineEdit(&window);
    layout->addWidget(next);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    // Focus can only be relied on in an active window, and activation comes from the window system
    // some time after the request.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    LHImageBrowserCollectionView *grid = controller->imageBrowserView();
    grid->setFocus(Qt::OtherFocusReason);
    QVERIFY(grid->hasFocus());

    // A window-modal sheet on the window, its field typed in, has the keyboard while the sort
    // begins.
    QWidget sheet(&window, Qt::Dialog);
    sheet.setWindowModality(Qt::WindowModal);
    auto *field = new QLineEdit(&sheet);
    new QVBoxLayout(&sheet);
    sheet.layout()->addWidget(field);
    if (underASheet) {
        sheet.show();
        sheet.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&sheet));
        // With the field focused, the application's focus widget is not the grid when the sort
        // begins. The grid is only the widget its own window would return to, and that has to be
        // enough for it to get the keyboard back.
        QTRY_COMPARE(QApplication::focusWidget(), field);
    }

    // Hides the grid before it returns. Here Qt moves the focus while hiding; in the sheet's row
    // that happens when the window becomes active again.
    controller->directoryTreeWillBeginSorting(controller->fileTree().get());
    QVERIFY(!grid->isVisible());
    if (underASheet) {
        // Ended as the program ends its sheets: hidden, then its own window again.
        sheet.hide();
        sheet.setParent(nullptr, Qt::Dialog);
        window.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &window);
    }
    // The rows reach this point by different routes, but in each of them the keyboard is now on
    // `next`, without the user having asked for it.
    QCOMPARE(QApplication::focusWidget(), next);
    // Stands for a click on another field during the sort. That choice must survive the grid's
    // return.
    if (userMovesFocus)
        other->setFocus(Qt::MouseFocusReason);
    // Called directly to mark the end of the sort. It has to show the grid first, since a hidden
    // widget cannot take the keyboard.
    controller->directoryTreeDidUpdate(controller->fileTree().get(), false);
    QVERIFY(grid->isVisible());
    // The casts give both branches one type; the two classes are siblings under QWidget, and the
    // conditional operator would not find a common pointer type by itself.
    QCOMPARE(QApplication::focusWidget(),
             userMovesFocus ? static_cast<QWidget *>(other) : static_cast<QWidget *>(grid));
}

// Supplies main() with an application object and runs this one test class. The moc file is
// included below because the class with Q_OBJECT is declared in this .cpp and not in a header.
QTEST_MAIN(TestLHFileManagerImageBrowserViewController)
#include "tst_lhfilemanagerimagebrowserviewcontroller.moc"

// The list's drag and drop with synthetic drags over real folders: which URLs a drop may carry,
// which rows and spaces take drops, what a read-only folder allows, and the three ways a drop is
// carried out (copy window, move window off the start-up volume, immediate move with undo).

#include "../display/PaneHost.h"
#include "../operations/CopyJobFixtures.h"
#include "ListPane.h"
#include "support/DragEvents.h"
#include "support/FolderFixtures.h"
#include "support/TmpfsMount.h"
#include "support/Wait.h"

#include "filemanager/listcolumn/LHFileManagerListOutlineView.h"
#include "filemanager/listcolumn/LHFileManagerListViewController.h"
#include "filemanager/listcolumn/LHFileManagerListViewControllerDragAndDropHandler.h"
#include "filemanager/model/LHDirectoryTree.h"
#include "filemanager/operations/LHMovesFilesInBackgroundProgressWindowController.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"

#include <QMimeData>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <sys/mount.h>

#include <memory>
#include <optional>

using namespace fixtures;
using Controller = LHFileManagerListViewController;
using Handler = LHFileManagerListViewControllerDragAndDropHandler;
using ItemPtr = LHFileURLImageBrowserItemPtr;

namespace {

// The token set here names this pane to the controller, and it is set in the callback passed to
// the base so that it is part of the pane's construction. Tests reach the code under test either
// through handler() directly or through drag events sent to the outline's viewport.
struct Pane : listfixtures::ListPane
{
    explicit Pane(const QString &folder)
        : ListPane(folder, true, [](Controller &controller) {
            controller.setFilemanagerViewControllerContextToken(QStringLiteral("pane"));
        })
    { }

    Handler *handler() const { return controller->dragAndDropHandler(); }
    // Goes from name to row to model index to rectangle. visualRect answers in viewport
    // coordinates, which is why the synthetic drags are sent to the viewport and not to the
    // outline itself. The name must have a row in the list.
    QPoint rowCentre(const QString &name) const
    {
        return outline()->visualRect(outline()->indexForRow(rowOf(name))).center();
    }
    // Five pixels above the lower edge of the viewport. The point is free of rows only while the
    // rows do not reach the bottom, so it suits folders with a handful of entries.
    QPoint emptySpace() const { return QPoint(10, outline()->viewport()->height() - 5); }
};

// The caller keeps ownership: drags and handler calls get the bare pointer from get(), so the
// returned object has to outlive the DragEvents built on it.
std::unique_ptr<QMimeData> filesData(const QList<QUrl> &urls)
{
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
}

} // namespace

// Each test lays out real files below m_dir, opens a Pane over them and then either plays a drag
// through DragEvents or asks the handler for its verdict. The outcome is read from the handler's
// answer and from the files on disk.
class TestLHFileManagerListViewControllerDragAndDropHandler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void gatherValidDropURLs_data();
    void gatherValidDropURLs();
    void readOnlyFolderOnlyLetsCopiesOut();
    void rowsThatRefuseDrops();
    void dragEnteringOverARefusingRowReachesAFolderRow();
    void folderHeldUnderADragSpringsOpen();
    void localMoveIntoOwnFolderIsRefusedCopyAllowed();
    void filterNeedsAFolderRow();
    void itemsThatCannotBeDragged();
    void dropFromElsewhereMovesAtOnceWithOneUndoStep();
    void dropOffTheStartupVolumeGoesToTheMoveWindow();

private:
    QString path(const QString &relative) const { return m_dir->filePath(relative); }
    QUrl url(const QString &relative) const { return QUrl::fromLocalFile(path(relative)); }

    // One home for the whole run. It is declared before m_dir because the test folders lie inside
    // it and members are destroyed in reverse order, so the inner folder goes first.
    QTemporaryDir m_home;
    // Optional so that init() can replace it: emplace destroys the previous QTemporaryDir, which
    // removes its folder, and then makes a new one.
    std::optional<QTemporaryDir> m_dir;
    // Message texts of the alerts raised during the current test, in order. A test can check both
    // that an alert came and that no second one did.
    QStringList m_alerts;
};

// Runs once before the first test. The home is redirected before any pane exists, so nothing a
// test does reaches the real user's folders.
void TestLHFileManagerListViewControllerDragAndDropHandler::initTestCase()
{
    QVERIFY(m_home.isValid());
    copyfixtures::usePrivateHome(m_home);
    platform::setBeepHandlerForTesting([] {});
    // Answers an alert in code, so no test stops at a dialog waiting for a click. The answer is
    // the first button, which in the prompt about a name clash is Cancel.
    platform::Alert::setResponder([this](const platform::Alert &alert) {
        m_alerts << alert.messageText();
        return int(platform::Alert::FirstButtonReturn);
    });
}

// Qt Test calls this before each test and also before each data row, so every row of
// gatherValidDropURLs starts with an empty folder and no recorded alerts.
void TestLHFileManagerListViewControllerDragAndDropHandler::init()
{
    m_dir.emplace(m_home.path() + QStringLiteral("/dnd-XXXXXX"));
    QVERIFY(m_dir->isValid());
    m_alerts.clear();
}

// The paths in these rows are not created by the test, so the expected lists have to follow from
// the URLs alone. A trailing slash marks a folder.
void TestLHFileManagerListViewControllerDragAndDropHandler::gatherValidDropURLs_data()
{
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QStringList>("proposed");
    QTest::addColumn<QStringList>("kept");
    // /a/b/x already has /a/b/ as its parent, so dropping it there would change nothing and it is
    // left out, while /c/y from another folder stays.
    QTest::newRow("already there")
        << u"/a/b/"_qs << QStringList {u"/a/b/x"_qs, u"/c/y"_qs} << QStringList {u"/c/y"_qs};
    QTest::newRow("the folder itself") << u"/a/b/"_qs << QStringList {u"/a/b/"_qs} << QStringList();
    // A folder cannot go into its own descendant: both /a/b/ and /a/ contain /a/b/c/, so nothing
    // is left to drop.
    QTest::newRow("a folder holding it")
        << u"/a/b/c/"_qs << QStringList {u"/a/b/"_qs, u"/a/"_qs} << QStringList();
    // "/a/b" is a textual prefix of "/a/bc/" but not a folder holding it. A comparison that
    // ignored the path separator would wrongly refuse this drop.
    QTest::newRow("a sibling with a longer name")
        << u"/a/bc/"_qs << QStringList {u"/a/b"_qs} << QStringList {u"/a/b"_qs};
    // The names are deliberately out of alphabetical order, so a result that had been sorted or
    // passed through a set would fail.
    QTest::newRow("order kept") << u"/d/"_qs << QStringList {u"/z"_qs, u"/a"_qs, u"/m"_qs}
                                << QStringList {u"/z"_qs, u"/a"_qs, u"/m"_qs};
}

void TestLHFileManagerListViewControllerDragAndDropHandler::gatherValidDropURLs()
{
    QFETCH(QString, destination);
    QFETCH(QStringList, proposed);
    QFETCH(QStringList, kept);
    QList<QUrl> urls;
    for (const QString &p : proposed)
        urls << QUrl::fromLocalFile(p);
    // A web address is added to every row and to no expected list, so each row also checks that
    // URLs which are not local files are filtered out.
    urls << QUrl(u"https://example.org/page"_qs);
    QList<QUrl> expected;
    for (const QString &p : kept)
        expected << QUrl::fromLocalFile(p);
    QCOMPARE(Handler::doGatherValidatedDropURLsForDropInDirectory(QUrl::fromLocalFile(destination),
                                                                  urls),
             expected);
    // The overload taking mime data must agree with the one taking a list, so it gets the same
    // URLs and the same expectation.
    const auto data = filesData(urls);
    QCOMPARE(Handler::doGatherValidatedDropURLsForDropInDirectory(QUrl::fromLocalFile(destination),
                                                                  data.get()),
             expected);
}

void TestLHFileManagerListViewControllerDragAndDropHandler::readOnlyFolderOnlyLetsCopiesOut()
{
    // Mounting needs root. Without it the test is skipped, because a folder merely stripped of its
    // write permission is not the same as a read-only file system.
    TmpfsMount volume;
    if (!volume.isMounted())
        QSKIP("needs root to mount a second file system");
    // The contents have to be written before the remount below, after which the volume takes no
    // more files.
    QVERIFY(makeFolder(volume.path() + u"/folder"_qs));
    QVERIFY(makeFile(volume.path() + u"/file.txt"_qs));
    // MS_REMOUNT changes the flags of the mount already at this path, which is why source, type
    // and data can all be null.
    QVERIFY(mount(nullptr, QFile::encodeName(volume.path()).constData(), nullptr,
                  MS_REMOUNT | MS_RDONLY, nullptr) == 0);
    // This file lies in the ordinary test folder, so a refused drop can only be due to the
    // destination.
    QVERIFY(makeFile(path(u"outside.txt"_qs)));
    Pane pane(volume.path());
    QVERIFY(pane.load(2));
    QVERIFY(!pane.tree->isRootURLWritable());
    // Both operations are offered and only copy comes back, since a move would have to delete its
    // source from the read-only volume.
    QCOMPARE(pane.handler()->sourceOperationMask(platform::DragOperationCopy |
                                                 platform::DragOperationMove),
             platform::DragOperationCopy);
    // With a single operation left, the modifier keys have nothing to choose between.
    QVERIFY(pane.handler()->ignoreModifierKeysForDraggingSession());

    const auto data = filesData({url(u"outside.txt"_qs)});
    DragEvents drag(pane.outline()->viewport(), data.get());
    // Even a folder row, normally a valid target, refuses while the volume is read-only, and so
    // does the empty space below the rows.
    drag.over(pane.rowCentre(u"folder"_qs));
    QVERIFY(!drag.accepted);
    QVERIFY(!drag.drop(pane.emptySpace()));
    // The refused drop must also have left its source in place.
    QVERIFY(QFile::exists(path(u"outside.txt"_qs)));
}

void TestLHFileManagerListViewControllerDragAndDropHandler::rowsThatRefuseDrops()
{
    // The && matters: "shown" is made first, and the folder inside it only if that worked.
    QVERIFY(makeFolder(path(u"shown"_qs)) && makeFolder(path(u"shown/folder"_qs)));
    QVERIFY(makeFolder(path(u"shown/Bundle.app"_qs)));
    // elsewhere.txt lies beside the shown folder and not in it. Otherwise a drop could be refused
    // simply because the file is already there.
    QVERIFY(makeFile(path(u"shown/file.txt"_qs)) && makeFile(path(u"elsewhere.txt"_qs)));
    Pane pane(path(u"shown"_qs));
    QVERIFY(pane.load(3));
    const auto data = filesData({url(u"elsewhere.txt"_qs)});
    DragEvents drag(pane.outline()->viewport(), data.get());
    drag.over(pane.rowCentre(u"file.txt"_qs));
    QVERIFY(!drag.accepted);
    // The same drag goes on to a folder row, which shows that the refusal belonged to the file's
    // row and not to the dragged data.
    drag.over(pane.rowCentre(u"folder"_qs));
    QVERIFY(drag.accepted);

    // A folder being dragged is no target for its own drag.
    pane.handler()->draggingSessionWillBegin({pane.item(u"folder"_qs)});
    // A child index of -1 means a drop on the item itself, as opposed to a position between its
    // children.
    Handler::DropTarget target {pane.item(u"folder"_qs), -1};
    // The data names elsewhere.txt, which could go into the folder. The refusal therefore comes
    // from the folder being among the items registered by draggingSessionWillBegin.
    QCOMPARE(pane.handler()->validateDrop(data.get(), true, platform::DragOperationMove, target),
             platform::DragOperationNone);
    // Ending the session has to empty the list of dragged items, or the folder would go on
    // refusing drops in later drags.
    pane.handler()->draggingSessionEnded(platform::DragOperationNone);
    QVERIFY(pane.handler()->draggingItems().isEmpty());
}

void TestLHFileManagerListViewControllerDragAndDropHandler::
    dragEnteringOverARefusingRowReachesAFolderRow()
{
    QVERIFY(makeFile(path(u"a.txt"_qs)) && makeFolder(path(u"folder"_qs)));
    Pane pane(m_dir->path());
    QVERIFY(pane.load(2));
    // A drag that enters over a row taking no drop (a file; a row dragged from the list starts
    // over itself): the list still takes the entry, without which Qt sends it none of the moves
    // that follow.
    const auto data = filesData({url(u"a.txt"_qs)});
    // The drag proposes a move, and a.txt already lies in the shown folder, so the only useful
    // target here is the folder row.
    DragEvents drag(pane.outline()->viewport(), data.get(), Qt::MoveAction);
    drag.enter(pane.rowCentre(u"a.txt"_qs));
    QVERIFY(drag.accepted);
    drag.move(pane.rowCentre(u"a.txt"_qs));
    // Accepting the entry is no promise of a drop: the first move over the same row is still
    // refused.
    QVERIFY(!drag.accepted);
    drag.move(pane.rowCentre(u"folder"_qs));
    QVERIFY(drag.accepted);
    QVERIFY(drag.drop(pane.rowCentre(u"folder"_qs)));
    // The move may finish after drop() has returned, so the test waits for the file to arrive
    // before it checks that the source is gone.
    QVERIFY(waitUntil([&] { return QFile::exists(path(u"folder/a.txt"_qs)); }));
    QVERIFY(!QFile::exists(path(u"a.txt"_qs)));
}

void TestLHFileManagerListViewControllerDragAndDropHandler::folderHeldUnderADragSpringsOpen()
{
    QVERIFY(makeFolder(path(u"shown"_qs)) && makeFolder(path(u"shown/folder"_qs)));
    QVERIFY(makeFile(path(u"shown/folder/inside.txt"_qs)) && makeFile(path(u"elsewhere.txt"_qs)));
    Pane pane(path(u"shown"_qs));
    // Only "folder" is listed at first. inside.txt gives it something to show once it opens.
    QVERIFY(pane.load(1));
    const auto data = filesData({url(u"elsewhere.txt"_qs)});
    DragEvents drag(pane.outline()->viewport(), data.get());
    drag.over(pane.rowCentre(u"folder"_qs));
    QVERIFY(drag.accepted);
    const QModelIndex folder = pane.outline()->indexForRow(pane.rowOf(u"folder"_qs));
    // No further event is sent after the accepted one, so the folder has to open by itself while
    // the drag rests on it.
    QVERIFY(waitUntil([&] { return pane.outline()->isExpanded(folder); }));
}

void TestLHFileManagerListViewControllerDragAndDropHandler::
    localMoveIntoOwnFolderIsRefusedCopyAllowed()
{
    QVERIFY(makeFile(path(u"a.txt"_qs)) && makeFolder(path(u"folder"_qs)));
    Pane pane(m_dir->path());
    QVERIFY(pane.load(2));
    // Registers a.txt as dragged from this very list, matching the true passed to validateDrop
    // below.
    pane.handler()->draggingSessionWillBegin({pane.item(u"a.txt"_qs)});
    const auto data = filesData({url(u"a.txt"_qs)});
    // A target left at its defaults stands for the list's own folder. a.txt lies there already, so
    // moving it there is refused.
    Handler::DropTarget space;
    QCOMPARE(pane.handler()->validateDrop(data.get(), true, platform::DragOperationMove, space),
             platform::DragOperationNone);
    // A gap between two top-level rows. A copy is allowed because it makes a second file, but rows
    // cannot be ordered by hand, so the drop is turned into one on the whole list.
    Handler::DropTarget between {nullptr, 1};
    QCOMPARE(pane.handler()->validateDrop(data.get(), true, platform::DragOperationCopy, between),
             platform::DragOperationCopy);
    // validateDrop takes the target by reference and rewrites it: the index 1 passed in comes back
    // as -1.
    QCOMPARE(between.childIndex, -1);
    // Moving into a subfolder does change the file's parent, so here the same drag is accepted as
    // a move.
    Handler::DropTarget folder {pane.item(u"folder"_qs), -1};
    QCOMPARE(pane.handler()->validateDrop(data.get(), true, platform::DragOperationMove, folder),
             platform::DragOperationMove);
    pane.handler()->draggingSessionEnded(platform::DragOperationNone);
}

void TestLHFileManagerListViewControllerDragAndDropHandler::filterNeedsAFolderRow()
{
    QVERIFY(makeFolder(path(u"shown"_qs)) && makeFolder(path(u"shown/folder"_qs)));
    QVERIFY(makeFile(path(u"shown/file.txt"_qs)) && makeFile(path(u"elsewhere.txt"_qs)));
    Pane pane(path(u"shown"_qs));
    QVERIFY(pane.load(2));
    // "fol" matches "folder" but not "file.txt". The filter runs in the background, so the test
    // waits for the tree to settle before it asks about drops.
    pane.tree->setSearchFilterString(u"fol"_qs);
    QVERIFY(pane.tree->areCurrentResultsFiltered());
    QTRY_VERIFY_WITH_TIMEOUT(!pane.tree->isProcessing(), 10000);
    const auto data = filesData({url(u"elsewhere.txt"_qs)});
    // Under a filter the space between rows no longer stands for one folder, so only a drop on a
    // folder's own row is accepted.
    Handler::DropTarget space;
    QCOMPARE(pane.handler()->validateDrop(data.get(), false, platform::DragOperationMove, space),
             platform::DragOperationNone);
    Handler::DropTarget folder {pane.tree->rootItem(), -1};
    // The item is made from its URL and replaces the root item given above, so the check does not
    // depend on which row the filtered list shows.
    folder.item = LHFileURLImageBrowserItem::itemWithFileURL(folderURL(path(u"shown/folder"_qs)));
    QCOMPARE(pane.handler()->validateDrop(data.get(), false, platform::DragOperationMove, folder),
             platform::DragOperationMove);
}

void TestLHFileManagerListViewControllerDragAndDropHandler::itemsThatCannotBeDragged()
{
    QVERIFY(makeFile(path(u"a.txt"_qs)) && makeFile(path(u".secret"_qs)));
    Pane pane(m_dir->path());
    // One row is expected although there are two files, because the name .secret begins with a dot
    // and is not listed.
    QVERIFY(pane.load(1));
    const ItemPtr plain = pane.item(u"a.txt"_qs);
    QCOMPARE(pane.handler()->pasteboardWriterForItem(plain), url(u"a.txt"_qs));
    // The hidden file has no row to be looked up by, so its item is made straight from the URL.
    const ItemPtr hidden = LHFileURLImageBrowserItem::itemWithFileURL(url(u".secret"_qs));
    pane.controller->setAllowFileOperationsOnHiddenItems(false);
    pane.tree->setIncludeHiddenFilesPolicy(1);
    // An empty URL means the item cannot be dragged. That is expected only while the handler
    // reports hidden items as shown, hence the condition.
    if (pane.handler()->isShowingHiddenItems())
        QVERIFY(pane.handler()->pasteboardWriterForItem(hidden).isEmpty());
    pane.controller->setAllowFileOperationsOnHiddenItems(true);
    QCOMPARE(pane.handler()->pasteboardWriterForItem(hidden), url(u".secret"_qs));
}

void TestLHFileManagerListViewControllerDragAndDropHandler::
    dropFromElsewhereMovesAtOnceWithOneUndoStep()
{
    QVERIFY(makeFolder(path(u"shown"_qs)) && makeFolder(path(u"source"_qs)));
    QVERIFY(makeFile(path(u"shown/stays.txt"_qs)));
    QVERIFY(writeFile(path(u"source/one.txt"_qs), "1") &&
            writeFile(path(u"source/two.txt"_qs), "2"));
    // The name stays.txt exists on both sides, which causes the clash. The source holds "new" so
    // that an overwritten or moved file could be told apart.
    QVERIFY(writeFile(path(u"source/stays.txt"_qs), "new"));
    Pane pane(path(u"shown"_qs));
    QVERIFY(pane.load(1));
    // A precondition for the checks below: since the background queue is not recommended,
    // acceptDrop finishes the moves before it returns and the results are read without waiting.
    QVERIFY(!pane.tree->doesRootRecommendBackgroundQueueForFileOperations());
    // The clashing file stands in the middle, so the test covers a move before the refusal and one
    // after it.
    const auto data = filesData(
        {url(u"source/one.txt"_qs), url(u"source/stays.txt"_qs), url(u"source/two.txt"_qs)});
    Handler::DropTarget space;
    // The clash is refused (the prompt answers Cancel): the others move regardless.
    QVERIFY(pane.handler()->acceptDrop(data.get(), false, platform::DragOperationMove, space));
    QCOMPARE(readFile(path(u"shown/one.txt"_qs)), QByteArray("1"));
    QCOMPARE(readFile(path(u"shown/two.txt"_qs)), QByteArray("2"));
    QCOMPARE(readFile(path(u"source/stays.txt"_qs)), QByteArray("new"));
    QCOMPARE(m_alerts.size(), 1);
    // Only the files that really moved are selected. The extra parentheses keep the commas inside
    // the braces from splitting the macro's arguments.
    QCOMPARE(pane.selectedNames(), (QStringList {u"one.txt"_qs, u"two.txt"_qs}));
    // Two files were moved but one step was recorded, so a single undo has to bring both back.
    QCOMPARE(pane.host.manager.undoStackLocal().size(), 1);

    pane.host.manager.undo();
    QVERIFY(waitUntil([&] {
        return QFile::exists(path(u"source/one.txt"_qs)) &&
            QFile::exists(path(u"source/two.txt"_qs));
    }));
    QVERIFY(!QFile::exists(path(u"shown/one.txt"_qs)));
}

void TestLHFileManagerListViewControllerDragAndDropHandler::
    dropOffTheStartupVolumeGoesToTheMoveWindow()
{
    TmpfsMount volume;
    if (!volume.isMounted())
        QSKIP("needs root to mount a second file system");
    QVERIFY(makeFile(volume.path() + u"/there.txt"_qs));
    QVERIFY(writeFile(path(u"moved.txt"_qs), "m"));
    Pane pane(volume.path());
    QVERIFY(pane.load(1));
    // A precondition of this test, and the opposite of the one above: on this volume the root does
    // recommend the background queue.
    QVERIFY(pane.tree->doesRootRecommendBackgroundQueueForFileOperations());
    const auto data = filesData({url(u"moved.txt"_qs)});
    // The gap before the first row. As with a local drag, validateDrop turns it into a drop on the
    // whole list.
    Handler::DropTarget between {nullptr, 0};
    QCOMPARE(pane.handler()->validateDrop(data.get(), false, platform::DragOperationMove, between),
             platform::DragOperationMove);
    QCOMPARE(between.childIndex, -1);
    // True here means that the drop was taken on, not that the file has arrived.
    QVERIFY(pane.handler()->acceptDrop(data.get(), false, platform::DragOperationMove, between));
    // The move window does it in the background.
    QVERIFY(waitUntil([&] { return readFile(volume.path() + u"/moved.txt"_qs) == "m"; }));
    // Between two file systems a move is a copy followed by a deletion, so the source can still
    // exist when the copy is complete and gets a wait of its own.
    QVERIFY(waitUntil([&] { return !QFile::exists(path(u"moved.txt"_qs)); }));
}

// Supplies main() with an application object. The include after it is needed because the Q_OBJECT
// class is declared in a .cpp file, so its generated code has to be compiled in here.
QTEST_MAIN(TestLHFileManagerListViewControllerDragAndDropHandler)
#include "tst_lhfilemanagerlistviewcontrollerdraganddrophandler.moc"

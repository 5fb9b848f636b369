// The icon view's file actions over real folders (offscreen): renames in place with their name and
// extension rules, the Trash, creations, the clipboard, results of background jobs and undo.
#include "IconViewFixture.h"

#include "filemanager/iconflow/LHFileManagerImageBrowserViewController.h"
#include "filemanager/iconflow/LHFileManagerImageBrowserViewControllerDragAndDropHandler.h"
#include "filemanager/operations/LHFileManagementUndoManager.h"

#include "platform/desktop/Alert.h"
#include "platform/files/ExtendedAttributes.h"
#include "platform/files/FileFacts.h"
#include "platform/files/Trash.h"

#include "support/TmpfsMount.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mount.h>

namespace {

using Controller = LHFileManagerImageBrowserViewController;
using ItemPtr = LHFileURLImageBrowserItemPtr;

// Stands in for the owner of the pane. It keeps the URLs it is asked to open, in order of arrival,
// and ignores the other notifications; asked for an initial root, it answers with an empty URL.
class RecordingDelegate : public LHFileManagerImageBrowserViewControllerDelegate
{
public:
    void fileManagerImageBrowserViewControllerDidSelectDirectory(Controller *,
                                                                 const QUrl &) override
    { }
    void currentDirectoryWasRemovedFileManagerImageBrowserViewController(const QUrl &,
                                                                         Controller *) override
    { }
    QUrl initialRootDirectoryForFileManagerImageBrowserViewController(Controller *) override
    {
        return {};
    }
    void openSelectedItemsForFileManagerImageBrowserViewController(
        const LHFileURLImageBrowserItemArray &items, Controller *) override
    {
        for (const ItemPtr &item : items)
            opened.append(item->fileURL());
    }
    void
    fileManagerImageBrowserViewControllerDetectedRootURLPermissionsChanged(Controller *) override
    { }
    QList<QUrl> opened;
};

// A file that cannot be opened reads as empty. Callers therefore compare with non-empty contents,
// which a missing file cannot match.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The presence of the attribute is what counts here, not its value: a file with the attribute set
// to anything has its extension hidden.
bool hiddenExtension(const QString &path)
{
    return platform::ExtendedAttributes::value(
               path, QLatin1String(platform::FileFacts::HiddenExtensionAttribute))
        .has_value();
}

// Hidden entries are listed too, so a leftover temporary file would make a comparison fail.
// QDir::System adds links whose target is gone. The plain sort puts capitals before small letters
// and does not depend on the locale.
QStringList namesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                               QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

// The expected title of the alert for a name with a leading period, kept in one place and compared
// word for word.
QString leadingDotTitle()
{
    // Worded, never the key it is looked up by.
    return QStringLiteral(
        "A name can’t be empty or begin with a period (“.”). Please choose another name.");
}

} // namespace

// Tests call the controller's methods directly, as the grid would, and then look at the disk, the
// tree, the grid's selection, the recorded alerts and the undo manager. Home folder, alert
// records, delegate and undo manager are fresh for each test function and data row, through init()
// and cleanup().
class TestIconViewFileActions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void renameInPlace_data();
    void renameInPlace();
    void renameOntoATakenNameChangesNeither();
    void renameOfAVanishedItemTakesItOutOfTheView();
    void renameThatMovesTheItemSelectsItAtItsNewPlace();
    void renameUndoesAndRedoesThreeTimesOver();

    void trashedBatchUndoesInOneStep();
    void trashWithoutUsableTrashDeletesOnlyWhenConfirmed_data();
    void trashWithoutUsableTrashDeletesOnlyWhenConfirmed();
    void itemThatCannotBeTrashedStaysAndIsNamed();

    void newFoldersAreNumberedAndEditedOnlyWhenActive_data();
    void newFoldersAreNumberedAndEditedOnlyWhenActive();
    void newFolderFinishingAfterTheRootChangedStillUndoes();
    void newFolderUndoRemovesOnlyAnEmptyFolder_data();
    void newFolderUndoRemovesOnlyAnEmptyFolder();
    void newFolderInAReadOnlyFolderShowsTheError();
    void newTextDocumentsAreNumberedAndOpened();
    void aliasesAreLinksToTheItem();
    void openWithAnApplicationThatCannotStartShowsTheError();
    void pathsAreCopiedExactly();

    void movedFilesAreSelectedOnlyForThisPane_data();
    void movedFilesAreSelectedOnlyForThisPane();
    void finishedDuplicateIsSelectedOnlyForThisPane_data();
    void finishedDuplicateIsSelectedOnlyForThisPane();
    void batchRenameUndoneInAnotherViewReselectsItsItems_data();
    void batchRenameUndoneInAnotherViewReselectsItsItems();

    void ownItemsDroppedOnAFolderMoveAtOnceInOneUndoStep();
    void fileCreatedDuringTheDragDoesNotMove();
    void filesGoneBeforeTheDropAreLeftOut_data();
    void filesGoneBeforeTheDropAreLeftOut();
    void dropIntoADraggedFolderAfterASpringIsRefused_data();
    void dropIntoADraggedFolderAfterASpringIsRefused();
    void reorderInManualOrder_data();
    void reorderInManualOrder();
    void dropWithTheRootOffTheStartUpVolumeUsesTheMoveWindow();
    void draggedItemsTravelAsFileURLs();
    void foreignFilesDroppedOnTheBackgroundMoveAtOnceAndAreSelected();
    void replaceChosenDuringAMoveAtOnceCountsForUndo();
    void fileFromAnotherVolumeIsMovedAtOnceWhole();
    void noDragStartsWithMetaOrWhileTheFolderLoads();

private:
    std::unique_ptr<Controller> showFolder(const QUrl &folder, qint64 count);
    void answerAlerts(QList<int> answers);
    bool select(Controller *controller, const QString &name);

    // Replaced in init(), so the trash and the data folder of one test are not seen by the next.
    std::unique_ptr<QTemporaryDir> m_home;
    RecordingDelegate m_delegate;
    // Made by the first showFolder() of a test and shared by the panes of that test, then deleted
    // in cleanup(). Controllers are local to the test functions and are gone by then.
    LHFileManagementUndoManager *m_undo = nullptr;
    QStringList m_alertTitles;
    QStringList m_alertTexts;
};

void TestIconViewFileActions::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

// Runs before each test function and each data row. The environment has to be set before a
// controller is made, since the paths of the trash are looked up afterwards.
void TestIconViewFileActions::init()
{
    // Trashed items go to a trash of this test's own.
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("HOME", QFile::encodeName(m_home->path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home->path() + QLatin1String("/data")));
    m_alertTitles.clear();
    m_alertTexts.clear();
    // An empty list means that alerts are answered with their first button until a test asks for
    // something else.
    answerAlerts({});
}

// Runs after a failed test as well. The responder is taken away first, then the records and the
// undo manager, so no undo step passes from one test to the next.
void TestIconViewFileActions::cleanup()
{
    platform::Alert::setResponder({});
    m_delegate = RecordingDelegate();
    delete m_undo;
    m_undo = nullptr;
}

// Replaces the responder; the texts recorded so far stay. The lambda owns a copy of the list and
// takes one answer per alert, falling back to the first button when the list is used up. With one
// second-button answer, the first alert gets the second button and the next one the first.
void TestIconViewFileActions::answerAlerts(QList<int> answers)
{
    platform::Alert::setResponder([this, answers](const platform::Alert &alert) mutable {
        m_alertTitles.append(alert.messageText());
        m_alertTexts.append(alert.informativeText());
        return answers.isEmpty() ? int(platform::Alert::FirstButtonReturn) : answers.takeFirst();
    });
}

// Makes a visible, active pane and waits until it shows the expected number of items. A null
// result means the count was not reached, which callers must check before using the controller.
// The caller owns the controller, while the delegate and the undo manager remain with the test
// class.
std::unique_ptr<Controller> TestIconViewFileActions::showFolder(const QUrl &folder, qint64 count)
{
    auto controller = std::make_unique<Controller>(folder, 0);
    controller->setDelegate(&m_delegate);
    controller->setIsActiveViewController(true);
    // Tests pass "pane-1" when a finished job should count as this pane's own, and "pane-2" when
    // it should count as another's.
    controller->setFilemanagerViewControllerContextToken(QStringLiteral("pane-1"));
    QWidget *view = controller->view();
    // A second pane in the same test gets the same manager, so a step registered through either
    // pane can be undone from one place.
    if (!m_undo)
        m_undo = new LHFileManagementUndoManager;
    view->setProperty("undoManager", QVariant::fromValue<QObject *>(m_undo));
    view->resize(640, 480);
    view->show();
    if (!fixtures::waitForItems(controller.get(), count))
        return nullptr;
    return controller;
}

// Selects the first item whose shown title or real file name matches; the two can differ, for
// instance when an extension is hidden. The previous selection is replaced. Without a match the
// selection stays as it was and the result is false.
bool TestIconViewFileActions::select(Controller *controller, const QString &name)
{
    const auto all = controller->fileTree()->allItemsInRoot();
    for (qsizetype i = 0; i < all->count(); ++i)
        if (all->at(i)->fileTitle() == name ||
            QFileInfo(all->at(i)->fileURL().toLocalFile()).fileName() == name) {
            controller->imageBrowserView()->setSelectionIndexPaths({platform::IndexPath(0, i)});
            return true;
        }
    return false;
}

// An empty alert title means that no alert may appear. In such rows the answer column has no
// effect.
void TestIconViewFileActions::renameInPlace_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("alertTitle");
    QTest::addColumn<QString>("expectedName");
    QTest::addColumn<bool>("expectedHidden");

    // For the question about extensions the first button keeps the old extension and the second
    // one uses the typed one.
    const int keep = platform::Alert::FirstButtonReturn;
    const int use = platform::Alert::SecondButtonReturn;
    const QString noAlert;
    const QString invalid = QStringLiteral("Invalid Filename");
    const QString ask = QStringLiteral("Are you sure you want to change the file extension?");
    // A leading period is refused with an alert, and the file keeps its name.
    QTest::newRow("leading period")
        << "plain" << false << ".x" << keep << leadingDotTitle() << "plain" << false;
    // A colon is an ordinary character in a Linux file name, whereas the slash of the next row
    // separates folders and cannot be part of a name.
    QTest::newRow("colon is a valid name")
        << "plain" << false << "a:b" << keep << noAlert << "a:b" << false;
    QTest::newRow("slash is invalid")
        << "plain" << false << "a/b" << keep << invalid << "plain" << false;
    QTest::newRow("same title") << "plain" << false << "plain" << keep << noAlert << "plain"
                                << false;
    // The wording of the leading-period alert also speaks of an empty name, yet an empty or blank
    // title is dropped silently and the old name stays.
    QTest::newRow("empty title") << "plain" << false << "" << keep << noAlert << "plain" << false;
    QTest::newRow("blank title") << "plain" << false << "  \t" << keep << noAlert << "plain"
                                 << false;
    QTest::newRow("other extension, second answer")
        << "Report.pdf" << false << "Report.txt" << use << ask << "Report.txt" << false;
    // Keeping ".pdf" with the unchanged stem "Report" gives the old name again, so nothing is
    // renamed.
    QTest::newRow("other extension, first answer keeps it shown")
        << "Report.pdf" << false << "Report.txt" << keep << ask << "Report.pdf" << false;
    // The answer concerns the extension alone. The typed stem is still used, so "Summary.txt"
    // becomes "Summary.pdf" and the extension stays hidden.
    QTest::newRow("hidden extension, first answer keeps it hidden")
        << "Report.pdf" << true << "Summary.txt" << keep << ask << "Summary.pdf" << true;
    // With a hidden extension the user edits just the stem. The ".pdf" is put back without a
    // question, since none was typed.
    QTest::newRow("hidden extension, no extension typed")
        << "Report.pdf" << true << "Summary" << keep << noAlert << "Summary.pdf" << true;
    // "zzqq" is not taken for an extension but for a part of the stem. The old extension is added
    // after it, which gives "Summary.zzqq.pdf" without a question.
    QTest::newRow("unknown extension typed, the old one shown after it")
        << "Report.pdf" << false << "Summary.zzqq" << keep << noAlert << "Summary.zzqq.pdf"
        << false;
    // The new name has no extension that could be hidden, so the attribute set beforehand is gone
    // after the rename.
    QTest::newRow("no extension to hide, flag set before")
        << "plain" << true << "plain2" << keep << noAlert << "plain2" << false;
    // "pdf" and "PDF" count as the same extension, so no question is asked, but the file on disk
    // does take the new case.
    QTest::newRow("case-only change renames at once")
        << "Report.pdf" << false << "Report.PDF" << keep << noAlert << "Report.PDF" << false;
}

void TestIconViewFileActions::renameInPlace()
{
    QFETCH(QString, name);
    QFETCH(bool, hidden);
    QFETCH(QString, title);
    QFETCH(int, answer);
    QFETCH(QString, alertTitle);
    QFETCH(QString, expectedName);
    QFETCH(bool, expectedHidden);

    fixtures::TestFolder folder;
    QVERIFY(folder.file(name, "contents"));
    // The attribute is set before the folder is shown, so the item is read with its extension
    // already hidden.
    if (hidden)
        QVERIFY(platform::ExtendedAttributes::setValue(
            folder.path(name), QLatin1String(platform::FileFacts::HiddenExtensionAttribute), "1"));
    answerAlerts({answer});
    auto controller = showFolder(folder.folderURL(), 1);
    QVERIFY(controller);
    LHImageBrowserCollectionView *grid = controller->imageBrowserView();
    const platform::IndexPath first(0, 0);
    // Editing is begun and committed through the same two calls for all rows, with the index path
    // of the single file.
    QVERIFY(controller->collectionViewShouldBeginEditingTitleForItemAtIndexPath(grid, first));
    controller->collectionViewCommitEditingTitleForItemAtIndexPath(grid, title, first);

    // Read without waiting: a rename in place has to be finished when the commit returns.
    QCOMPARE(namesIn(folder.path()), QStringList {expectedName});
    QCOMPARE(readAll(folder.path(expectedName)), QByteArray("contents"));
    QCOMPARE(hiddenExtension(folder.path(expectedName)), expectedHidden);
    QCOMPARE(m_alertTitles.isEmpty() ? QString() : m_alertTitles.first(), alertTitle);
    // The tree must already hold the new name too, without waiting for the folder watch. Rows that
    // keep the name have nothing to compare here.
    if (expectedName != name)
        QCOMPARE(
            QFileInfo(controller->fileTree()->objectAtIndex(0)->fileURL().toLocalFile()).fileName(),
            expectedName);
}

// A rename must not overwrite another file. Both files are given different contents, so the checks
// below would notice a swap or an overwrite and not just a missing name.
void TestIconViewFileActions::renameOntoATakenNameChangesNeither()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(QStringLiteral("a.txt"), "first"));
    QVERIFY(folder.file(QStringLiteral("b.txt"), "second"));
    auto controller = showFolder(folder.folderURL(), 2);
    QVERIFY(controller);
    LHImageBrowserCollectionView *grid = controller->imageBrowserView();
    QVERIFY(select(controller.get(), QStringLiteral("a.txt")));
    const platform::IndexPath path = grid->selectionIndexPathsInAscendingOrder().first();
    controller->collectionViewShouldBeginEditingTitleForItemAtIndexPath(grid, path);
    QVERIFY(!controller->collectionViewCommitEditingTitleForItemAtIndexPath(
        grid, QStringLiteral("b.txt"), path));
    QCOMPARE(m_alertTitles, QStringList {QStringLiteral("The file could not be renamed.")});
    // The alert's text has to tell which name was taken.
    QVERIFY(m_alertTexts.first().contains(QLatin1String("b.txt")));
    QCOMPARE(readAll(folder.path(QStringLiteral("a.txt"))), QByteArray("first"));
    QCOMPARE(readAll(folder.path(QStringLiteral("b.txt"))), QByteArray("second"));
    // A rename that failed leaves no undo step behind; undoing it would act on a file that was not
    // renamed.
    QVERIFY(!m_undo->canUndo());
}

// Covers a file deleted by someone else while its title is being edited. The view has to drop the
// item instead of keeping an entry without a file.
void TestIconViewFileActions::renameOfAVanishedItemTakesItOutOfTheView()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(QStringLiteral("gone.txt")));
    QVERIFY(folder.file(QStringLiteral("kept.txt")));
    auto controller = showFolder(folder.folderURL(), 2);
    QVERIFY(controller);
    LHImageBrowserCollectionView *grid = controller->imageBrowserView();
    QVERIFY(select(controller.get(), QStringLiteral("gone.txt")));
    const platform::IndexPath path = grid->selectionIndexPathsInAscendingOrder().first();
    controller->collectionViewShouldBeginEditingTitleForItemAtIndexPath(grid, path);
    // Removed after editing began and before it is committed, so the controller has already
    // accepted the item when the file disappears.
    QVERIFY(QFile::remove(folder.path(QStringLiteral("gone.txt"))));
    QVERIFY(!controller->collectionViewCommitEditingTitleForItemAtIndexPath(
        grid, QStringLiteral("new.txt"), path));
    QCOMPARE(m_alertTitles.size(), 1);
    // Tree and grid must agree on the one item left as soon as the commit returns. If their counts
    // differed, index paths from the grid would point at the wrong tree item or past the end.
    QCOMPARE(controller->fileTree()->countOfItemsInRoot(), 1);
    QCOMPARE(grid->numberOfItemsInSection(0), 1);
    // The vanished item was the selected one. Its selection must not slide over to the item that
    // moves up into its place.
    QVERIFY(grid->selectionIndexPaths().isEmpty());
    QVERIFY(!QFileInfo::exists(folder.path(QStringLiteral("new.txt"))));
}

// With files a, b and c sorted by name, renaming a to z sends the item from index 0 to index 2.
// The selection has to follow the item and not stay with the index.
void TestIconViewFileActions::renameThatMovesTheItemSelectsItAtItsNewPlace()
{
    fixtures::TestFolder folder;
    for (const char *name : {"a", "b", "c"})
        QVERIFY(folder.file(QString::fromLatin1(name)));
    auto controller = showFolder(folder.folderURL(), 3);
    QVERIFY(controller);
    controller->arrangeFilesByName(nullptr);
    // The first listing already comes in name order: wait for the sort itself to finish.
    QVERIFY(fixtures::waitUntil([&] {
        return controller->fileTree()->arrangeFilesPolicy() == 1 &&
            controller->fileTree()->isSortClean();
    }));
    LHImageBrowserCollectionView *grid = controller->imageBrowserView();
    const platform::IndexPath first(0, 0);
    controller->collectionViewShouldBeginEditingTitleForItemAtIndexPath(grid, first);
    // The result is false here although the rename succeeds, so false alone does not mean failure.
    // The item is no longer at the index path that was edited, and the checks below find it
    // elsewhere.
    QVERIFY(!controller->collectionViewCommitEditingTitleForItemAtIndexPath(
        grid, QStringLiteral("z"), first));
    const qsizetype index = controller->fileTree()->indexOfItemUnfiltered(
        LHFileURLImageBrowserItem::itemWithFileURL(folder.url(QStringLiteral("z"))));
    // With a gone, b and c move up to 0 and 1, which leaves index 2 for z.
    QCOMPARE(index, qsizetype(2));
    QCOMPARE(grid->selectionIndexPaths(), platform::IndexPathSet {platform::IndexPath(0, 2)});
    // Grid and tree keep a selection each. They have to be changed together, because a later
    // action may read either one.
    QCOMPARE(controller->fileTree()->selectedIndexPaths(), grid->selectionIndexPaths());
}

// One round would pass even if a redo forgot to register its own undo. Repeating the pair shows
// that each direction registers the opposite one again.
void TestIconViewFileActions::renameUndoesAndRedoesThreeTimesOver()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(QStringLiteral("before.txt"), "kept"));
    auto controller = showFolder(folder.folderURL(), 1);
    QVERIFY(controller);
    LHImageBrowserCollectionView *grid = controller->imageBrowserView();
    const platform::IndexPath first(0, 0);
    controller->collectionViewShouldBeginEditingTitleForItemAtIndexPath(grid, first);
    controller->collectionViewCommitEditingTitleForItemAtIndexPath(
        grid, QStringLiteral("after.txt"), first);
    // The rename itself is complete on return, while undo and redo below are given up to ten
    // seconds.
    QCOMPARE(namesIn(folder.path()), QStringList {QStringLiteral("after.txt")});
    for (int round = 0; round < 3; ++round) {
        QVERIFY(m_undo->canUndo());
        m_undo->undo();
        QTRY_COMPARE_WITH_TIMEOUT(namesIn(folder.path()),
                                  QStringList {QStringLiteral("before.txt")}, 10000);
        QVERIFY(m_undo->canRedo());
        m_undo->redo();
        QTRY_COMPARE_WITH_TIMEOUT(namesIn(folder.path()), QStringList {QStringLiteral("after.txt")},
                                  10000);
    }
    QCOMPARE(readAll(folder.path(QStringLiteral("after.txt"))), QByteArray("kept"));
    // The tree has to follow the renames made by undo and redo, not just the one typed in the
    // grid.
    QCOMPARE(
        QFileInfo(controller->fileTree()->objectAtIndex(0)->fileURL().toLocalFile()).fileName(),
        QStringLiteral("after.txt"));
}

// Two of three files go to the Trash in one call, and a single undo must bring back both with
// their contents.
void TestIconViewFileActions::trashedBatchUndoesInOneStep()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(QStringLiteral("one.txt"), "1"));
    QVERIFY(folder.file(QStringLiteral("two.txt"), "2"));
    QVERIFY(folder.file(QStringLiteral("stays.txt"), "3"));
    auto controller = showFolder(folder.folderURL(), 3);
    QVERIFY(controller);
    controller->moveItemsToTheTrash(LHFileURLImageBrowserItemArray {
        LHFileURLImageBrowserItem::itemWithFileURL(folder.url(QStringLiteral("one.txt"))),
        LHFileURLImageBrowserItem::itemWithFileURL(folder.url(QStringLiteral("two.txt")))});
    // The files have left the folder and the tree when the call returns; no wait is needed here,
    // unlike after the undo.
    QCOMPARE(namesIn(folder.path()), QStringList {QStringLiteral("stays.txt")});
    QCOMPARE(controller->fileTree()->countOfItemsInRoot(), 1);
    QVERIFY(m_alertTitles.isEmpty());
    QVERIFY(m_undo->canUndo());
    m_undo->undo();
    QTRY_COMPARE_WITH_TIMEOUT(namesIn(folder.path()),
                              (QStringList {QStringLiteral("one.txt"), QStringLiteral("stays.txt"),
                                            QStringLiteral("two.txt")}),
                              10000);
    QCOMPARE(readAll(folder.path(QStringLiteral("one.txt"))), QByteArray("1"));
    QCOMPARE(readAll(folder.path(QStringLiteral("two.txt"))), QByteArray("2"));
    // Nothing is left to undo after one step, which shows that the two files were not registered
    // separately.
    QVERIFY(!m_undo->canUndo());
}

void TestIconViewFileActions::trashWithoutUsableTrashDeletesOnlyWhenConfirmed_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("confirmed: deleted") << true;
    QTest::newRow("cancelled: stays") << false;
}

// Mixes two files that can be trashed with one on a volume that offers no trash folder. The third
// is deleted for good only after a confirmation, and the answer must not affect the other two.
void TestIconViewFileActions::trashWithoutUsableTrashDeletesOnlyWhenConfirmed()
{
    QFETCH(bool, confirm);
    // A separate file system is needed because the files in the test folder can go to the home
    // trash. Mounting takes root, so the test is skipped without it.
    TmpfsMount volume;
    if (!volume.isMounted())
        QSKIP("needs root to mount a second file system");
    // The volume's own trash folder cannot be made: a plain file has its name.
    QVERIFY(QFile(volume.path() + QStringLiteral("/.Trash-%1").arg(getuid()))
                .open(QIODevice::WriteOnly));
    // The freedesktop trash rules know two places on a volume, ".Trash" and ".Trash-" followed by
    // the user id. Both names are taken by plain files, so neither can serve as a folder.
    QVERIFY(QFile(volume.path() + QStringLiteral("/.Trash")).open(QIODevice::WriteOnly));
    const QString third = volume.path() + QLatin1String("/third.txt");
    QVERIFY(QFile(third).open(QIODevice::WriteOnly));
    fixtures::TestFolder folder;
    QVERIFY(folder.file(QStringLiteral("one.txt")));
    QVERIFY(folder.file(QStringLiteral("two.txt")));
    auto controller = showFolder(folder.folderURL(), 2);
    QVERIFY(controller);
    // The second button confirms the deletion and the first one cancels it.
    answerAlerts({confirm ? int(platform::Alert::SecondButtonReturn)
                          : int(platform::Alert::FirstButtonReturn)});
    controller->moveItemsToTheTrash(LHFileURLImageBrowserItemArray {
        LHFileURLImageBrowserItem::itemWithFileURL(folder.url(QStringLiteral("one.txt"))),
        LHFileURLImageBrowserItem::itemWithFileURL(folder.url(QStringLiteral("two.txt"))),
        LHFileURLImageBrowserItem::itemWithFileURL(QUrl::fromLocalFile(third))});
    // Holds in both rows: the two files of the ordinary folder are in the home trash whether or
    // not the third one was given up.
    QVERIFY(namesIn(folder.path()).isEmpty());
    QCOMPARE(namesIn(platform::Trash::homeTrashPath() + QLatin1String("/files")),
             (QStringList {QStringLiteral("one.txt"), QStringLiteral("two.txt")}));
    // One question for the batch, about the one file that has no trash.
    QCOMPARE(m_alertTitles.size(), 1);
    // With confirmation the third file is gone; without it, it remains on the volume.
    QCOMPARE(QFileInfo::exists(third), !confirm);
    // This batch offers no undo in either row, even though two of its files did reach the Trash.
    QVERIFY(!m_undo->canUndo());
}

// One item fails and the other succeeds. The failure must not stop the batch, and the alert must
// name the failed item alone.
void TestIconViewFileActions::itemThatCannotBeTrashedStaysAndIsNamed()
{
    if (geteuid() != 0)
        QSKIP("needs root to mount a file system");
    fixtures::TestFolder folder;
    QVERIFY(folder.file(QStringLiteral("short.txt")));
    // A mount point in the folder, of the folder's own file system: it is busy, so it cannot be
    // moved to the Trash, though the Trash is there.
    const QString source = m_home->path() + QLatin1String("/bound");
    const QString mounted = folder.path(QStringLiteral("mounted"));
    QVERIFY(QDir().mkpath(mounted) && QDir().mkpath(source));
    QVERIFY(mount(QFile::encodeName(source).constData(), QFile::encodeName(mounted).constData(),
                  nullptr, MS_BIND, nullptr) == 0);
    // Detaches the mount even when it is still in use. The guard is declared after the test
    // folder, so it runs before that folder is removed; otherwise the removal would meet a busy
    // mount point.
    const auto unmount =
        qScopeGuard([&] { umount2(QFile::encodeName(mounted).constData(), MNT_DETACH); });
    // Written through the mount point. It serves as proof later that the contents were not deleted
    // when the move failed.
    QVERIFY(QFile(mounted + QLatin1String("/inside.txt")).open(QIODevice::WriteOnly));
    auto controller = showFolder(folder.folderURL(), 2);
    QVERIFY(controller);
    // The item that fails comes first in the list, so the trashing of short.txt shows that the
    // loop went on.
    controller->moveItemsToTheTrash(LHFileURLImageBrowserItemArray {
        LHFileURLImageBrowserItem::itemWithFileURL(folder.folderURL(QStringLiteral("mounted"))),
        LHFileURLImageBrowserItem::itemWithFileURL(folder.url(QStringLiteral("short.txt")))});
    QVERIFY(QFileInfo::exists(mounted + QLatin1String("/inside.txt")));
    QCOMPARE(namesIn(folder.path()), QStringList {QStringLiteral("mounted")});
    QCOMPARE(m_alertTitles.size(), 1);
    // The whole path is expected in the text, not just the name. On failure the alert itself is
    // printed, which shows what was said instead.
    QVERIFY2(m_alertTexts.first().contains(mounted),
             qPrintable(m_alertTitles.first() + QLatin1Char(' ') + m_alertTexts.first()));
    QVERIFY(!m_alertTexts.first().contains(QLatin1String("short.txt")));
    QCOMPARE(controller->fileTree()->countOfItemsInRoot(), 1);
    // As in the test with the volume that has no trash, a batch that was carried out in part
    // offers no undo.
    QVERIFY(!m_undo->canUndo());
}

void TestIconViewFileActions::newFoldersAreNumberedAndEditedOnlyWhenActive_data()
{
    QTest::addColumn<bool>("active");
    QTest::newRow("icon view active: edited") << true;
    QTest::newRow("another view active: not edited") << false;
}

// A new folder opens for renaming only in the active pane; otherwise typing meant for another view
// would end up in this one's title field.
void TestIconViewFileActions::newFoldersAreNumberedAndEditedOnlyWhenActive()
{
    QFETCH(bool, active);
    fixtures::TestFolder folder;
    auto controller = showFolder(folder.folderURL(), 0);
    QVERIFY(controller);
    // showFolder() made the pane active, so the row for an inactive pane has to switch it off
    // again.
    controller->setIsActiveViewController(active);
    controller->createNewUntitledDirectory(nullptr);
    // The folder is made by a worker, so the item appears in the tree some time after the call has
    // returned.
    QTRY_COMPARE_WITH_TIMEOUT(controller->fileTree()->countOfItemsInRoot(), 1, 10000);
    QVERIFY(QFileInfo(folder.path(QStringLiteral("untitled folder"))).isDir());
    QCOMPARE(controller->imageBrowserView()->inEditingSession(), active);
    controller->createNewUntitledDirectory(nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(controller->fileTree()->countOfItemsInRoot(), 2, 10000);
    // The first folder has no number and the next one gets 2, as the plain name is already taken.
    // In the active row the first title may still be in editing when this one is asked for.
    QVERIFY(QFileInfo(folder.path(QStringLiteral("untitled folder 2"))).isDir());
}

// The answer of the worker arrives when the pane already shows another folder. It must not add the
// item to the wrong tree, yet the undo step must still be registered.
void TestIconViewFileActions::newFolderFinishingAfterTheRootChangedStillUndoes()
{
    fixtures::TestFolder folder;
    QVERIFY(QDir().mkpath(folder.path(QStringLiteral("elsewhere"))));
    auto controller = showFolder(folder.folderURL(), 1);
    QVERIFY(controller);
    // A second pane stays on the old folder. It shows when the new folder has appeared there,
    // which the first pane can no longer tell.
    auto other = showFolder(folder.folderURL(), 1);
    QVERIFY(other);
    controller->createNewUntitledDirectory(nullptr);
    // The pane moves on before the worker's answer comes back.
    QVERIFY(controller->changeCurrentDirectoryWithItemModifyNavyStack(
        LHFileURLImageBrowserItem::itemWithFileURL(folder.folderURL(QStringLiteral("elsewhere"))),
        false));
    // "elsewhere" is empty, so the first pane goes to 0 items. The other pane goes from 1 item to
    // 2, "elsewhere" and the new folder.
    QVERIFY(fixtures::waitForItems(controller.get(), 0));
    QVERIFY(fixtures::waitForItems(other.get(), 2));
    // Checked again after the new folder is known to exist, when a late answer could have put it
    // into this tree by mistake.
    QCOMPARE(controller->fileTree()->countOfItemsInRoot(), 0);
    QVERIFY(QFileInfo(folder.path(QStringLiteral("untitled folder"))).isDir());
    QVERIFY(m_undo->canUndo());
    m_undo->undo();
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(folder.path(QStringLiteral("untitled folder"))),
                             10000);
    QVERIFY(m_alertTitles.isEmpty());
}

void TestIconViewFileActions::newFolderUndoRemovesOnlyAnEmptyFolder_data()
{
    QTest::addColumn<bool>("receivesFile");
    QTest::newRow("empty: removed") << false;
    QTest::newRow("received a file: kept") << true;
}

// Undoing a creation means removing the folder. That is right for an empty one, but would destroy
// data once something has been put into it.
void TestIconViewFileActions::newFolderUndoRemovesOnlyAnEmptyFolder()
{
    QFETCH(bool, receivesFile);
    fixtures::TestFolder folder;
    auto controller = showFolder(folder.folderURL(), 0);
    QVERIFY(controller);
    // Keeps the pane from opening the new folder's title for editing, which has no part in this
    // test.
    controller->setIsActiveViewController(false);
    controller->createNewUntitledDirectory(nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(controller->fileTree()->countOfItemsInRoot(), 1, 10000);
    const QString made = folder.path(QStringLiteral("untitled folder"));
    // The file is put into the folder after the undo step was registered, so the emptiness has to
    // be checked when undoing and not when creating.
    if (receivesFile)
        QVERIFY(folder.file(QStringLiteral("untitled folder/inside.txt"), "keep me"));
    if (receivesFile) {
        // Whatever Undo offers now, the folder and what it received stay.
        if (m_undo->canUndo())
            m_undo->undo();
        // Passes whether Undo was withdrawn beforehand or was offered and then refused. Either way
        // no step may remain, and the file must still be there.
        QTRY_VERIFY_WITH_TIMEOUT(!m_undo->canUndo(), 10000);
        QCOMPARE(readAll(made + QLatin1String("/inside.txt")), QByteArray("keep me"));
        QCOMPARE(controller->fileTree()->countOfItemsInRoot(), 1);
    } else {
        QVERIFY(m_undo->canUndo());
        m_undo->undo();
        // Read at once: removing an empty folder is finished when undo() returns, and the tree is
        // already without it.
        QVERIFY(!QFileInfo::exists(made));
        QCOMPARE(controller->fileTree()->countOfItemsInRoot(), 0);
        QVERIFY(m_alertTitles.isEmpty());
        QVERIFY(m_undo->canRedo());
    }
}

void TestIconViewFileActions::newFolderInAReadOnlyFolderShowsTheError()
{
    TmpfsMount volume;
    if (!volume.isMounted())
        QSKIP("needs root to mount a second file system");
    // The volume is mounted writable and then switched to read-only, so that creating a folder
    // fails even for root, whom plain permission bits would not stop.
    QVERIFY(mount(nullptr, QFile::encodeName(volume.path()).constData(), nullptr,
                  MS_REMOUNT | MS_RDONLY, nullptr) == 0);
    auto controller = showFolder(fixtures::folderURL(volume.path()), 0);
    QVERIFY(controller);
    controller->createNewUntitledDirectory(nullptr);
    // The error comes back from the worker, so the alert is waited for. Exactly one is expected,
    // and the folder must have stayed empty.
    QTRY_COMPARE_WITH_TIMEOUT(m_alertTitles.size(), 1, 10000);
    QVERIFY(namesIn(volume.path()).isEmpty());
}

// A new document is handed to the delegate to be opened once it exists. The recorded URLs thus
// show both the chosen names and the order.
void TestIconViewFileActions::newTextDocumentsAreNumberedAndOpened()
{
    fixtures::TestFolder folder;
    auto controller = showFolder(folder.folderURL(), 0);
    QVERIFY(controller);
    controller->createNewTXTDocument(nullptr);
    // The first document must be finished before the second is asked for. Both would otherwise
    // look for a free name at the same time, and the expected numbering would not be certain.
    QTRY_COMPARE_WITH_TIMEOUT(m_delegate.opened.size(), 1, 10000);
    controller->createNewTXTDocument(nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(m_delegate.opened.size(), 2, 10000);
    // The number goes before the extension, "Untitled 2.txt", so the document keeps its type.
    QCOMPARE(m_delegate.opened,
             (QList<QUrl> {folder.url(QStringLiteral("Untitled.txt")),
                           folder.url(QStringLiteral("Untitled 2.txt"))}));
    QCOMPARE(controller->fileTree()->countOfItemsInRoot(), 2);
    controller->createNewRTFDDocument(nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(m_delegate.opened.size(), 3, 10000);
    // An RTFD document is a package, which is a folder on disk and not a single file.
    QVERIFY(QFileInfo(m_delegate.opened.last().toLocalFile()).isDir());
}

void TestIconViewFileActions::aliasesAreLinksToTheItem()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(QStringLiteral("Report.pdf"), "pdf"));
    auto controller = showFolder(folder.folderURL(), 1);
    QVERIFY(controller);
    // The loop variable is the number of items expected after the round: the report and one alias
    // make 2, with the second alias 3.
    for (int made = 2; made <= 3; ++made) {
        // The original is selected anew in each round, so the second alias is made from the report
        // even if the selection moved after the first one.
        QVERIFY(select(controller.get(), QStringLiteral("Report.pdf")));
        controller->makeAliasFilesForSelectedItems(nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(controller->fileTree()->countOfItemsInRoot(), made, 10000);
    }
    int links = 0;
    // Symbolic links to files count as files for QDir, and QDir::System would list a broken one as
    // well. The report itself is passed over, as it is no link.
    for (const QFileInfo &info : QDir(folder.path()).entryInfoList(QDir::Files | QDir::System)) {
        if (!info.isSymLink())
            continue;
        ++links;
        // Both links must lead straight to the report; a link to the other alias would break when
        // that one is deleted.
        QCOMPARE(info.symLinkTarget(),
                 QFileInfo(folder.path(QStringLiteral("Report.pdf"))).absoluteFilePath());
    }
    QCOMPARE(links, 2);
}

void TestIconViewFileActions::openWithAnApplicationThatCannotStartShowsTheError()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(QStringLiteral("a.txt")));
    auto controller = showFolder(folder.folderURL(), 1);
    QVERIFY(controller);
    QVERIFY(select(controller.get(), QStringLiteral("a.txt")));
    platform::ApplicationInfo missing;
    // The id belongs to no installed desktop entry, so the launch fails and the failure has to
    // reach the user as an alert.
    missing.desktopId = QStringLiteral("no.such.application.desktop");
    controller->openSelectedItemsWithSpecificApplicationAtURL(missing);
    QCOMPARE(m_alertTitles.size(), 1);
}

// Spaces at the start or end of a name are part of it. Trimming anywhere on the way to the
// clipboard would give a path to a file that does not exist.
void TestIconViewFileActions::pathsAreCopiedExactly()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(QStringLiteral(" a")));
    QVERIFY(folder.file(QStringLiteral("b ")));
    auto controller = showFolder(folder.folderURL(), 2);
    QVERIFY(controller);
    controller->imageBrowserView()->setSelectionIndexPaths(
        {platform::IndexPath(0, 0), platform::IndexPath(0, 1)});
    controller->copySelectedItemsAsFilePathsToClipboard(nullptr);
    QStringList lines = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'));
    // The order of the lines is not under test, so both sides are compared in sorted order.
    lines.sort();
    QCOMPARE(lines,
             (QStringList {folder.path(QStringLiteral(" a")), folder.path(QStringLiteral("b "))}));
}

// The rows stand on both sides of the limit: 5000 moved files are still selected, 5001 are not.
// The third row is far below the limit, so there only the token makes the difference.
void TestIconViewFileActions::movedFilesAreSelectedOnlyForThisPane_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("selected");
    QTest::newRow("own pane, 5000") << 5000 << "pane-1" << true;
    QTest::newRow("own pane, 5001") << 5001 << "pane-1" << false;
    QTest::newRow("another pane") << 3 << "pane-2" << false;
}

void TestIconViewFileActions::movedFilesAreSelectedOnlyForThisPane()
{
    QFETCH(int, count);
    QFETCH(QString, token);
    QFETCH(bool, selected);
    fixtures::TestFolder folder;
    QList<QUrl> urls;
    for (int i = 0; i < count; ++i) {
        // The number is padded to five digits, so file 42 is named "f00042" and the names sort in
        // the order in which they are made.
        const QString name = QStringLiteral("f%1").arg(i, 5, 10, QLatin1Char('0'));
        QVERIFY(folder.file(name));
        urls.append(folder.url(name));
    }
    auto controller = showFolder(folder.folderURL(), count);
    QVERIFY(controller);
    // The report of a finished move is given directly. The files are already in the folder and in
    // the tree, so the selection is the only thing that can change.
    controller->filesWereMovedToURLs(urls, token);
    // It is all or nothing: above the limit the selection stays empty and is not cut off at 5000.
    QCOMPARE(controller->imageBrowserView()->selectionIndexPaths().size(),
             selected ? qsizetype(count) : qsizetype(0));
    QCOMPARE(controller->fileTree()->selectedIndexPaths(),
             controller->imageBrowserView()->selectionIndexPaths());
}

// Two conditions have to hold together, this pane's token and a copy made within one folder. The
// second and third rows each break one of them.
void TestIconViewFileActions::finishedDuplicateIsSelectedOnlyForThisPane_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("sameFolder");
    QTest::addColumn<bool>("selected");
    QTest::newRow("own duplicate") << "pane-1" << true << true;
    QTest::newRow("another pane's duplicate") << "pane-2" << true << false;
    QTest::newRow("copy from elsewhere") << "pane-1" << false << false;
}

void TestIconViewFileActions::finishedDuplicateIsSelectedOnlyForThisPane()
{
    QFETCH(QString, token);
    QFETCH(bool, sameFolder);
    QFETCH(bool, selected);
    fixtures::TestFolder folder;
    QVERIFY(folder.file(QStringLiteral("a.txt")));
    // The finished copy is on disk before the pane is shown, so the call below has an item in the
    // tree to select.
    QVERIFY(folder.file(QStringLiteral("a copy.txt")));
    auto controller = showFolder(folder.folderURL(), 2);
    QVERIFY(controller);
    controller->copyingFileAtURLDidFinishCopying(folder.url(QStringLiteral("a copy.txt")), 0.1,
                                                 sameFolder, token);
    // The position is looked up and not assumed, as the order of the two names depends on how the
    // tree is arranged.
    const qsizetype index = controller->fileTree()->indexOfItemUnfiltered(
        LHFileURLImageBrowserItem::itemWithFileURL(folder.url(QStringLiteral("a copy.txt"))));
    QCOMPARE(controller->imageBrowserView()->selectionIndexPaths(),
             selected ? platform::IndexPathSet {platform::IndexPath(0, index)}
                      : platform::IndexPathSet {});
    QCOMPARE(controller->fileTree()->selectedIndexPaths(),
             controller->imageBrowserView()->selectionIndexPaths());
}

// The folder in which the batch ran decides. A batch from another folder must not touch what is
// selected here.
void TestIconViewFileActions::batchRenameUndoneInAnotherViewReselectsItsItems_data()
{
    QTest::addColumn<bool>("sameRoot");
    QTest::newRow("ran in the folder shown: reselected") << true;
    QTest::newRow("ran elsewhere: selection left alone") << false;
}

void TestIconViewFileActions::batchRenameUndoneInAnotherViewReselectsItsItems()
{
    QFETCH(bool, sameRoot);
    fixtures::TestFolder folder;
    for (const char *name : {"x1", "x2", "other"})
        QVERIFY(folder.file(QString::fromLatin1(name)));
    auto controller = showFolder(folder.folderURL(), 3);
    QVERIFY(controller);
    // A third file is selected first. This selection is neither empty nor part of the batch, so it
    // shows clearly whether it was replaced or left alone.
    QVERIFY(select(controller.get(), QStringLiteral("other")));
    const platform::IndexPathSet before = controller->imageBrowserView()->selectionIndexPaths();
    // The list view undid a batch rename and reports the items it named back.
    auto group = std::make_shared<LHFileManagementUndoActionRenameFilesGroup>(
        LHFileManagementUndoActionRenameList {}, LHFileManagementUndoActionRenameList {}, false);
    group->setContextHintValueForKey(
        sameRoot ? folder.folderURL() : QUrl::fromLocalFile(QStringLiteral("/elsewhere/")),
        LHFileManagementUndoActionRenameGroupRootURLWhenPerformedContextHintKey);
    // The items are handed over as a hint on the group. The two rename lists above are empty, so
    // the selection has to come from this hint.
    group->setContextHintValueForKey(
        QVariant::fromValue(LHFileURLImageBrowserItemArray {
            LHFileURLImageBrowserItem::itemWithFileURL(folder.url(QStringLiteral("x1"))),
            LHFileURLImageBrowserItem::itemWithFileURL(folder.url(QStringLiteral("x2")))}),
        LHFileManagementUndoActionGroupItemsRenamedInRootContextHintKey);
    // Stands for a list view in the same window that performed the undo and tells the icon view
    // about it.
    controller->forwardUndoActionPerformedByOtherControllerInSameContext(group);

    platform::IndexPathSet expected = before;
    if (sameRoot) {
        expected.clear();
        for (const char *name : {"x1", "x2"})
            expected.insert(platform::IndexPath(0,
                                                controller->fileTree()->indexOfItemUnfiltered(
                                                    LHFileURLImageBrowserItem::itemWithFileURL(
                                                        folder.url(QString::fromLatin1(name))))));
    }
    QCOMPARE(controller->imageBrowserView()->selectionIndexPaths(), expected);
    // The root hint has been used up by the forwarding and is gone in both rows, also when the
    // root did not match and the selection was left alone.
    QVERIFY(!group
                 ->getContextHintValueForKey(
                     LHFileManagementUndoActionRenameGroupRootURLWhenPerformedContextHintKey)
                 .isValid());
}

namespace {

// A drag of `urls` as the grid would describe it at the drop.
struct Drag
{
    // A null source stands for a drag from another program, the grid for a drag of the pane's own
    // items. Both copy and move are offered, so the modifiers and the target decide between them.
    // The info is given the address of a member, so the object has to stay in place while it is in
    // use.
    Drag(const QList<QUrl> &urls, QObject *source, Qt::KeyboardModifiers modifiers = {})
    {
        data.setUrls(urls);
        info.setDraggingPasteboard(&data);
        info.setDraggingSource(source);
        info.setPossibleActions(Qt::CopyAction | Qt::MoveAction);
        info.setModifiers(modifiers);
    }
    // Declared before the info that points to it, and therefore destroyed after it.
    QMimeData data;
    LHDraggingInfo info;
};

// Finds the present position of a URL in the tree. It has to be asked right before use, since an
// added, removed or renamed file can shift the index. Callers pass the folder form of the URL for
// folders.
platform::IndexPath pathOf(Controller *controller, const QUrl &url)
{
    return platform::IndexPath(0,
                               controller->fileTree()->indexOfItemUnfiltered(
                                   LHFileURLImageBrowserItem::itemWithFileURL(url)));
}

} // namespace

// A drag within the pane is carried out during the drop itself, without a progress window, and
// both files share one undo step.
void TestIconViewFileActions::ownItemsDroppedOnAFolderMoveAtOnceInOneUndoStep()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(QStringLiteral("a.txt"), "A"));
    QVERIFY(folder.file(QStringLiteral("b.txt"), "B"));
    QVERIFY(QDir().mkpath(folder.path(QStringLiteral("box"))));
    auto controller = showFolder(folder.folderURL(), 3);
    QVERIFY(controller);
    // The grid as source marks the files as the pane's own items.
    Drag drag({folder.url(QStringLiteral("a.txt")), folder.url(QStringLiteral("b.txt"))},
              controller->imageBrowserView());
    QVERIFY(controller->collectionViewAcceptDropIndexPathDropOperation(
        controller->imageBrowserView(), drag.info,
        pathOf(controller.get(), folder.folderURL(QStringLiteral("box"))), LHCollectionViewDropOn));
    // Read straight after the drop was accepted: with this kind of move the files have arrived
    // when the call returns.
    QCOMPARE(namesIn(folder.path(QStringLiteral("box"))),
             (QStringList {QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    // The view is updated at once, before any event arrives.
    QCOMPARE(controller->fileTree()->countOfItemsInRoot(), 1);
    QCOMPARE(controller->imageBrowserView()->numberOfItemsInSection(0), 1);
    // The files are in place already, but the undo step may be registered later, so it gets a wait
    // of its own.
    QTRY_VERIFY_WITH_TIMEOUT(m_undo->canUndo(), 10000);
    m_undo->undo();
    QTRY_COMPARE_WITH_TIMEOUT(
        namesIn(folder.path()),
        (QStringList {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("box")}),
        10000);
    QCOMPARE(readAll(folder.path(QStringLiteral("a.txt"))), QByteArray("A"));
    QVERIFY(namesIn(folder.path(QStringLiteral("box"))).isEmpty());
}

// The drag has to be tied to files and not to positions. A file that appears during the drag
// shifts the indexes, and a drop that went by the old index could move the newcomer in place of
// b.txt.
void TestIconViewFileActions::fileCreatedDuringTheDragDoesNotMove()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(QStringLiteral("b.txt")));
    QVERIFY(QDir().mkpath(folder.path(QStringLiteral("box"))));
    auto controller = showFolder(folder.folderURL(), 2);
    QVERIFY(controller);
    // The drag is described while b.txt and the folder are the only two items, and this
    // description is still used when there are three.
    Drag drag({folder.url(QStringLiteral("b.txt"))}, controller->imageBrowserView());
    // The view hears of the new file only once its watch is up.
    QVERIFY(fixtures::waitUntil([&] {
        const LHDirectoryWatcher::Ptr watcher = controller->fileTree()->dirWatcher();
        return watcher && watcher->isStreamRunning();
    }));
    // A file that sorts before the dragged one appears while the drag runs.
    QVERIFY(folder.file(QStringLiteral("a.txt")));
    QVERIFY(fixtures::waitForItems(controller.get(), 3));
    QVERIFY(controller->collectionViewAcceptDropIndexPathDropOperation(
        controller->imageBrowserView(), drag.info,
        pathOf(controller.get(), folder.folderURL(QStringLiteral("box"))), LHCollectionViewDropOn));
    // The dragged file alone has moved; the newcomer is still where it was made.
    QCOMPARE(namesIn(folder.path(QStringLiteral("box"))), QStringList {QStringLiteral("b.txt")});
    QVERIFY(QFileInfo::exists(folder.path(QStringLiteral("a.txt"))));
}

// The modifiers travel as int and are turned back into flags in the test. The Ctrl row asks for a
// copy, which must refuse an empty rest just as the move does.
void TestIconViewFileActions::filesGoneBeforeTheDropAreLeftOut_data()
{
    QTest::addColumn<QStringList>("gone");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("move at once, one of two gone")
        << QStringList {QStringLiteral("a.txt")} << int(Qt::NoModifier);
    QTest::newRow("move at once, both gone")
        << QStringList {QStringLiteral("a.txt"), QStringLiteral("b.txt")} << int(Qt::NoModifier);
    QTest::newRow("copy (Ctrl), both gone")
        << QStringList {QStringLiteral("a.txt"), QStringLiteral("b.txt")}
        << int(Qt::ControlModifier);
}

void TestIconViewFileActions::filesGoneBeforeTheDropAreLeftOut()
{
    QFETCH(QStringList, gone);
    QFETCH(int, modifiers);
    fixtures::TestFolder folder;
    QVERIFY(folder.file(QStringLiteral("a.txt")));
    QVERIFY(folder.file(QStringLiteral("b.txt"), "B"));
    QVERIFY(QDir().mkpath(folder.path(QStringLiteral("box"))));
    auto controller = showFolder(folder.folderURL(), 3);
    QVERIFY(controller);
    Drag drag({folder.url(QStringLiteral("a.txt")), folder.url(QStringLiteral("b.txt"))},
              controller->imageBrowserView(), Qt::KeyboardModifiers(modifiers));
    // Removed after the drag was described, so its list still names files that no longer exist at
    // the drop.
    for (const QString &name : std::as_const(gone))
        QVERIFY(QFile::remove(folder.path(name)));
    // With one of two files gone the drop is still worth accepting. With both gone it has to be
    // refused, and the returned value must say so.
    const bool anyLeft = gone.size() < 2;
    QCOMPARE(controller->collectionViewAcceptDropIndexPathDropOperation(
                 controller->imageBrowserView(), drag.info,
                 pathOf(controller.get(), folder.folderURL(QStringLiteral("box"))),
                 LHCollectionViewDropOn),
             anyLeft);
    // Nothing is said of the files that went away meanwhile.
    QVERIFY(m_alertTitles.isEmpty());
    QCOMPARE(namesIn(folder.path(QStringLiteral("box"))),
             anyLeft ? QStringList {QStringLiteral("b.txt")} : QStringList {});
    // A refused drop has moved nothing, so there is no step to undo.
    if (!anyLeft)
        return;
    QTRY_VERIFY_WITH_TIMEOUT(m_undo->canUndo(), 10000);
    m_undo->undo();
    // The undo brings back b.txt alone. The file deleted before the drop is not expected back, as
    // it was not part of the move.
    QTRY_COMPARE_WITH_TIMEOUT(namesIn(folder.path()),
                              (QStringList {QStringLiteral("b.txt"), QStringLiteral("box")}),
                              10000);
    QCOMPARE(readAll(folder.path(QStringLiteral("b.txt"))), QByteArray("B"));
}

// A copy is covered as well as a move, since copying a folder into itself makes no more sense than
// moving it there.
void TestIconViewFileActions::dropIntoADraggedFolderAfterASpringIsRefused_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::newRow("move") << int(Qt::NoModifier);
    QTest::newRow("copy (Ctrl)") << int(Qt::ControlModifier);
}

// While dragging a folder the user can hover over it until it opens in the same pane. All drop
// places now shown lie inside the dragged folder, and a drop there would put the folder into
// itself.
void TestIconViewFileActions::dropIntoADraggedFolderAfterASpringIsRefused()
{
    QFETCH(int, modifiers);
    fixtures::TestFolder folder;
    QVERIFY(QDir().mkpath(folder.path(QStringLiteral("box/inner"))));
    QVERIFY(folder.file(QStringLiteral("box/kept.txt")));
    auto controller = showFolder(folder.folderURL(), 1);
    QVERIFY(controller);
    Drag drag({folder.folderURL(QStringLiteral("box"))}, controller->imageBrowserView(),
              Qt::KeyboardModifiers(modifiers));
    controller->collectionViewPerformSpringLoadOnItemAtIndexPath(
        controller->imageBrowserView(),
        pathOf(controller.get(), folder.folderURL(QStringLiteral("box"))));
    // The pane now shows the inside of "box", which has two items, the inner folder and the kept
    // file.
    QVERIFY(fixtures::waitForItems(controller.get(), 2));
    QCOMPARE(controller->dragAndDropHandler()->springLoadSessionSpringCount(), quint64(1));
    // First place: on a folder inside the dragged one, two levels below the original root.
    QVERIFY(!controller->collectionViewAcceptDropIndexPathDropOperation(
        controller->imageBrowserView(), drag.info,
        pathOf(controller.get(), folder.folderURL(QStringLiteral("box/inner"))),
        LHCollectionViewDropOn));
    // Second place: between the items, which means the root of the pane and thus the dragged
    // folder itself.
    QVERIFY(!controller->collectionViewAcceptDropIndexPathDropOperation(
        controller->imageBrowserView(), drag.info, platform::IndexPath(0, 0),
        LHCollectionViewDropBefore));
    QVERIFY(namesIn(folder.path(QStringLiteral("box/inner"))).isEmpty());
    QCOMPARE(namesIn(folder.path(QStringLiteral("box"))),
             (QStringList {QStringLiteral("inner"), QStringLiteral("kept.txt")}));
}

// The target counts positions before the dragged items are taken out, so each dragged item in
// front of it lowers the landing place by one. For [0,1] before 5 both lie in front: 5 - 2 = 3, so
// they land at 3 and 4. For [2,10] just one does: 5 - 1 = 4, so they land at 4 and 5.
void TestIconViewFileActions::reorderInManualOrder_data()
{
    QTest::addColumn<QList<qint64>>("dragged");
    QTest::addColumn<qint64>("target");
    QTest::addColumn<QList<qint64>>("landed");
    QTest::newRow("[0,1] before 5") << QList<qint64> {0, 1} << qint64(5) << QList<qint64> {3, 4};
    QTest::newRow("[2,10] before 5") << QList<qint64> {2, 10} << qint64(5) << QList<qint64> {4, 5};
}

void TestIconViewFileActions::reorderInManualOrder()
{
    QFETCH(QList<qint64>, dragged);
    QFETCH(qint64, target);
    QFETCH(QList<qint64>, landed);
    fixtures::TestFolder folder;
    for (int i = 0; i < 12; ++i)
        QVERIFY(folder.file(QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0'))));
    auto controller = showFolder(folder.folderURL(), 12);
    QVERIFY(controller);
    // Policy 0 is the manual order. A drop between two items can set a position only there,
    // because a sorted view would put the items back.
    controller->arrangeFilesByNoPolicy(nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(controller->fileTree()->arrangeFilesPolicy(), qint64(0), 10000);
    // The URLs are noted before the drop, as the indexes in the row no longer name the same files
    // afterwards.
    QList<QUrl> urls;
    for (qint64 index : dragged)
        urls.append(controller->fileTree()->objectAtIndex(index)->fileURL());
    Drag drag(urls, controller->imageBrowserView());
    QVERIFY(controller->collectionViewAcceptDropIndexPathDropOperation(
        controller->imageBrowserView(), drag.info, platform::IndexPath(0, target),
        LHCollectionViewDropBefore));
    platform::IndexPathSet expected;
    for (qsizetype i = 0; i < urls.size(); ++i) {
        // Items that were apart end up side by side and in the order in which they were dragged.
        QCOMPARE(controller->fileTree()->objectAtIndex(landed.at(i))->fileURL(), urls.at(i));
        expected.insert(platform::IndexPath(0, landed.at(i)));
    }
    QCOMPARE(controller->imageBrowserView()->selectionIndexPaths(), expected);
    // Reordering changes the view alone; no file may have been moved or renamed on disk.
    QCOMPARE(namesIn(folder.path()).size(), 12);
}

void TestIconViewFileActions::dropWithTheRootOffTheStartUpVolumeUsesTheMoveWindow()
{
    fixtures::TestFolder folder;
    fixtures::TestFolder elsewhere;
    QVERIFY(elsewhere.file(QStringLiteral("from-elsewhere.txt"), "E"));
    QVERIFY(QDir().mkpath(folder.path(QStringLiteral("box"))));
    auto controller = showFolder(folder.folderURL(), 1);
    QVERIFY(controller);
    // The flag is set by hand, which sends the drop the way of a root on another volume without
    // the need to mount one.
    controller->fileTree()->setDoesRootRecommendBackgroundQueueForFileOperations(true);
    Drag drag({elsewhere.url(QStringLiteral("from-elsewhere.txt"))}, nullptr);
    QVERIFY(controller->collectionViewAcceptDropIndexPathDropOperation(
        controller->imageBrowserView(), drag.info,
        pathOf(controller.get(), folder.folderURL(QStringLiteral("box"))), LHCollectionViewDropOn));
    // This time the files are waited for: the move runs in the background, so accepting the drop
    // does not mean that it is done.
    QTRY_COMPARE_WITH_TIMEOUT(namesIn(folder.path(QStringLiteral("box"))),
                              QStringList {QStringLiteral("from-elsewhere.txt")}, 10000);
    QVERIFY(namesIn(elsewhere.path()).isEmpty());
}

// The grid asks for one writer per dragged item, and the file's URL in it is what another program
// receives.
void TestIconViewFileActions::draggedItemsTravelAsFileURLs()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(QStringLiteral("plain.txt")));
    auto controller = showFolder(folder.folderURL(), 1);
    QVERIFY(controller);
    QCOMPARE(controller
                 ->collectionViewPasteboardWriterForItemAtIndexPath(controller->imageBrowserView(),
                                                                    platform::IndexPath(0, 0))
                 .url,
             folder.url(QStringLiteral("plain.txt")));
    // An index the tree no longer has drags nothing.
    QVERIFY(controller
                ->collectionViewPasteboardWriterForItemAtIndexPath(controller->imageBrowserView(),
                                                                   platform::IndexPath(0, 1))
                .isNull());
}

// Files from elsewhere that are dropped between the items go into the pane's root. One file of the
// drag already lies there and must be neither moved nor selected.
void TestIconViewFileActions::foreignFilesDroppedOnTheBackgroundMoveAtOnceAndAreSelected()
{
    fixtures::TestFolder folder;
    fixtures::TestFolder elsewhere;
    QVERIFY(folder.file(QStringLiteral("m.txt")));
    QVERIFY(elsewhere.file(QStringLiteral("a.txt"), "A"));
    QVERIFY(elsewhere.file(QStringLiteral("z.txt"), "Z"));
    auto controller = showFolder(folder.folderURL(), 1);
    QVERIFY(controller);
    controller->arrangeFilesByName(nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(controller->fileTree()->arrangeFilesPolicy(), qint64(1), 10000);
    // Another program's drag: no source in this process.
    Drag drag({elsewhere.url(QStringLiteral("a.txt")), elsewhere.url(QStringLiteral("z.txt")),
               folder.url(QStringLiteral("m.txt"))},
              nullptr);
    // Index 1 is the place behind the single item. As the view is sorted by name, it says nothing
    // about where the new files will stand.
    QVERIFY(controller->collectionViewAcceptDropIndexPathDropOperation(
        controller->imageBrowserView(), drag.info, platform::IndexPath(0, 1),
        LHCollectionViewDropBefore));
    QCOMPARE(
        namesIn(folder.path()),
        (QStringList {QStringLiteral("a.txt"), QStringLiteral("m.txt"), QStringLiteral("z.txt")}));
    QVERIFY(namesIn(elsewhere.path()).isEmpty());
    QCOMPARE(controller->fileTree()->countOfItemsInRoot(), 3);
    // The new files stand on either side of m.txt, so the selection has a gap in the middle. A
    // selection made from the drop index and the number of files would get this wrong.
    QCOMPARE(
        controller->imageBrowserView()->selectionIndexPaths(),
        (platform::IndexPathSet {pathOf(controller.get(), folder.url(QStringLiteral("a.txt"))),
                                 pathOf(controller.get(), folder.url(QStringLiteral("z.txt")))}));
    QTRY_VERIFY_WITH_TIMEOUT(m_undo->canUndo(), 10000);
    m_undo->undo();
    QTRY_COMPARE_WITH_TIMEOUT(namesIn(elsewhere.path()),
                              (QStringList {QStringLiteral("a.txt"), QStringLiteral("z.txt")}),
                              10000);
    // The undo takes back the two files that came from outside; m.txt stays, since it was not
    // moved in the first place.
    QCOMPARE(namesIn(folder.path()), QStringList {QStringLiteral("m.txt")});
}

// The target already holds a file of the same name. When the user chooses to replace it, the move
// must still be registered for undo like one without a conflict.
void TestIconViewFileActions::replaceChosenDuringAMoveAtOnceCountsForUndo()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(QStringLiteral("a.txt"), "new"));
    QVERIFY(folder.file(QStringLiteral("box/a.txt"), "old"));
    auto controller = showFolder(folder.folderURL(), 2);
    QVERIFY(controller);
    answerAlerts({platform::Alert::SecondButtonReturn}); // Replace
    Drag drag({folder.url(QStringLiteral("a.txt"))}, controller->imageBrowserView());
    QVERIFY(controller->collectionViewAcceptDropIndexPathDropOperation(
        controller->imageBrowserView(), drag.info,
        pathOf(controller.get(), folder.folderURL(QStringLiteral("box"))), LHCollectionViewDropOn));
    QCOMPARE(m_alertTitles.size(), 1);
    // The text "new" in the box shows that the dragged file took the place of the old one and was
    // not dropped or renamed beside it.
    QCOMPARE(readAll(folder.path(QStringLiteral("box/a.txt"))), QByteArray("new"));
    QCOMPARE(controller->fileTree()->countOfItemsInRoot(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(m_undo->canUndo(), 10000);
    m_undo->undo();
    QTRY_COMPARE_WITH_TIMEOUT(readAll(folder.path(QStringLiteral("a.txt"))), QByteArray("new"),
                              10000);
}

// Same immediate path as for a drop within one volume, but with the contents copied in between, so
// both the contents and the removal of the source are checked.
void TestIconViewFileActions::fileFromAnotherVolumeIsMovedAtOnceWhole()
{
    TmpfsMount volume;
    if (!volume.isMounted())
        QSKIP("needs root to mount a tmpfs");
    fixtures::TestFolder folder;
    QVERIFY(QDir().mkpath(folder.path(QStringLiteral("box"))));
    const QString offered = volume.path() + QStringLiteral("/far.txt");
    {
        // The inner block closes the file before the drag, so that all its bytes are written when
        // the move reads it. The write must report 8, the length of "far away".
        QFile file(offered);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("far away") == 8);
    }
    auto controller = showFolder(folder.folderURL(), 1);
    QVERIFY(controller);
    // No rename reaches across volumes: the file is copied whole, then its source goes.
    Drag drag({QUrl::fromLocalFile(offered)}, nullptr);
    QVERIFY(controller->collectionViewAcceptDropIndexPathDropOperation(
        controller->imageBrowserView(), drag.info,
        pathOf(controller.get(), folder.folderURL(QStringLiteral("box"))), LHCollectionViewDropOn));
    // Copy and removal are both complete when the drop returns, even across volumes.
    QCOMPARE(readAll(folder.path(QStringLiteral("box/far.txt"))), QByteArray("far away"));
    QVERIFY(!QFileInfo::exists(offered));
    QVERIFY(m_alertTitles.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(m_undo->canUndo(), 10000);
    m_undo->undo();
    // The way back crosses the volumes as well and is waited for by contents, so a file that is
    // only partly written does not count.
    QTRY_COMPARE_WITH_TIMEOUT(readAll(offered), QByteArray("far away"), 10000);
    // The copy in the box goes only once the file is back whole, a moment later.
    QTRY_VERIFY_WITH_TIMEOUT(namesIn(folder.path(QStringLiteral("box"))).isEmpty(), 10000);
}

void TestIconViewFileActions::noDragStartsWithMetaOrWhileTheFolderLoads()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(QStringLiteral("plain.txt")));
    auto controller = showFolder(folder.folderURL(), 1);
    QVERIFY(controller);
    // The grid starts a drag only with writers for its items.
    LHFileManagerImageBrowserViewControllerDragAndDropHandler *handler =
        controller->dragAndDropHandler();
    // Ctrl and Shift choose what a drop does and must not prevent a drag, whereas Meta does so on
    // its own.
    QVERIFY(handler->canDragItemsWithModifiers(Qt::ControlModifier | Qt::ShiftModifier));
    QVERIFY(!handler->canDragItemsWithModifiers(Qt::MetaModifier));
    // The loading state is set by hand, so the test does not depend on catching a folder in the
    // middle of its listing.
    controller->fileTree()->setIsBatchLoading(true);
    QVERIFY(!handler->canDragItemsWithModifiers({}));
    // Index 0 does exist here. The writer is null because of the loading state and not because the
    // item is missing.
    QVERIFY(controller
                ->collectionViewPasteboardWriterForItemAtIndexPath(controller->imageBrowserView(),
                                                                   platform::IndexPath(0, 0))
                .isNull());
    // Put back so that the controller is not torn down in a state of loading that would never end.
    controller->fileTree()->setIsBatchLoading(false);
}

QTEST_MAIN(TestIconViewFileActions)
#include "tst_iconviewfileactions.moc"

// The list's actions on real files: open, trash (with its undo step and failures), copy as paths,
// paste, tags, new folders and documents, and what the list selects after operations it started.
// The Trash lies in the test's own home.

#include "../operations/CopyJobFixtures.h"
#include "ListPane.h"
#include "support/FolderFixtures.h"
#include "support/TmpfsMount.h"
#include "support/Wait.h"

#include "filemanager/display/LHFileMenu.h"
#include "filemanager/display/LHFinderTagKit.h"
#include "filemanager/listcolumn/LHFileManagerListOutlineView.h"
#include "filemanager/listcolumn/LHFileManagerListViewController.h"
#include "filemanager/model/LHDirectoryTree.h"
#include "filemanager/model/UrlExtras.h"
#include "filemanager/operations/LHFileManagementUndoActionMoveToTrash.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/Applications.h"
#include "platform/desktop/Clipboard.h"
#include "platform/desktop/Sound.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <sys/mount.h>

#include <memory>
#include <optional>

using namespace fixtures;
using Controller = LHFileManagerListViewController;
using ItemPtr = LHFileURLImageBrowserItemPtr;

namespace {

// The token "pane" is what the tests later pass along with finished operations; the list reacts to
// results carrying its own token.
struct Pane : listfixtures::ListPane
{
    explicit Pane(const QString &folder)
        : ListPane(folder, true, [](Controller &controller) {
            controller.setFilemanagerViewControllerContextToken(QStringLiteral("pane"));
        })
    { }

    // Opens a folder row and returns once its children have rows. The result is false if the name
    // has no row, and also for an empty folder, since the last wait then never sees a child.
    bool expand(const QString &folderName)
    {
        const ItemPtr folder = outline()->itemAtRow(rowOf(folderName));
        if (!folder)
            return false;
        // Called for its effect, not its result: it makes the item read its folder, which the next
        // line waits for.
        folder->children();
        if (!waitUntil([&] { return !folder->isProcessingChildren(); }))
            return false;
        // The index is looked up only after the wait, because rows may have changed meanwhile and
        // an older index could be stale.
        const QModelIndex index = outline()->indexForRow(rowOf(folderName));
        outline()->expand(index);
        return waitUntil([&] {
            // The children may be known to the item before the model has rows for them, so the
            // item is reloaded until they show up.
            if (outline()->model()->rowCount(index) == 0)
                outline()->reloadItem(folder, true);
            return outline()->model()->rowCount(index) > 0;
        });
    }
};

} // namespace

// Each test fills m_dir with real files, loads a Pane over it and calls the controller as a menu
// command would. It then compares rows, selection, undo stack, alerts and beeps with what lies on
// disk.
class TestLHFileManagerListViewFileActions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void open_data();
    void open();
    void trashingTwoFilesIsOneUndoStep();
    void trashLeavesHiddenListAlone();
    void fileGoneMeanwhileLeavesTheList();
    void onlyItemsWithoutATrashAreOfferedForDeletion();
    void copyAsPathsJoinsByNewline();
    void paste_data();
    void paste();
    void pasteWithoutFilesDoesNothing();
    void tagChangeKeepsOtherTags();
    void openWithAnApplicationThatIsGoneSaysSo();

    void newFolderIsSelectedAndEdited();
    void newFolderUnderAFilterIsNotSelected();
    void newDocumentIsSelectedAndOpened();
    void aliasesWithoutSelectionBeep();
    void movedItemsAreSelectedUpToALimit_data();
    void movedItemsAreSelectedUpToALimit();
    void movedItemsAreSelectedOnlyInsideTheRootWithoutAMenu();
    void copiesIntoTheirOwnFolderEndSelectedTogether();
    void folderFromTheSelectionStartsEditingUnlessRenaming();
    void aliasAppearsBesideItsFileInAnExpandedFolder();
    void folderThatCannotBeMadeBeepsAndSays();

private:
    QString path(const QString &relative) const { return m_dir->filePath(relative); }
    // The Trash belongs to the home and is not emptied between tests, so it can hold files from
    // earlier ones. Tests therefore ask whether a name is contained and do not compare the whole
    // list.
    QStringList trashedNames() const
    {
        return QDir(m_home.path() + QStringLiteral("/data/Trash/files"))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir m_home;
    std::optional<QTemporaryDir> m_dir;
    QStringList m_alerts;
    QStringList m_informative;
    // Returned for every alert. A test may change it before it acts, and init() puts the first
    // button back.
    int m_alertAnswer = int(platform::Alert::FirstButtonReturn);
    int m_beeps = 0;
};

void TestLHFileManagerListViewFileActions::initTestCase()
{
    QVERIFY(m_home.isValid());
    copyfixtures::usePrivateHome(m_home);
    // Counts beeps instead of sounding them, so that a test can tell one beep from none or from
    // two.
    platform::setBeepHandlerForTesting([this] { ++m_beeps; });
    platform::Alert::setResponder([this](const platform::Alert &alert) {
        m_alerts << alert.messageText();
        m_informative << alert.informativeText();
        return m_alertAnswer;
    });
}

// Runs before each test and each data row, so the counts and lists hold only what the current one
// caused.
void TestLHFileManagerListViewFileActions::init()
{
    m_dir.emplace(m_home.path() + QStringLiteral("/list-XXXXXX"));
    QVERIFY(m_dir->isValid());
    m_alerts.clear();
    m_informative.clear();
    m_alertAnswer = int(platform::Alert::FirstButtonReturn);
    m_beeps = 0;
}

// ---- open ----

void TestLHFileManagerListViewFileActions::open_data()
{
    QTest::addColumn<QStringList>("selected");
    // One inner list for each request to open, holding the names that were passed together.
    // "entered" lists the folders the pane went into instead.
    QTest::addColumn<QList<QStringList>>("requests");
    QTest::addColumn<QStringList>("entered");
    // The single folder is entered, while the two files are asked for separately, which gives two
    // requests of one name each.
    QTest::newRow("one folder among files")
        << QStringList {u"a.txt"_qs, u"folder"_qs, u"z.txt"_qs}
        << QList<QStringList> {{u"a.txt"_qs}, {u"z.txt"_qs}} << QStringList {u"folder"_qs};
    // A pane cannot go into two folders at once, so both are handed on in one request and none is
    // entered.
    QTest::newRow("two folders") << QStringList {u"folder"_qs, u"other"_qs}
                                 << QList<QStringList> {{u"folder"_qs, u"other"_qs}}
                                 << QStringList();
    // An empty selection still produces one request, with no names in it.
    QTest::newRow("nothing") << QStringList() << QList<QStringList> {QStringList()}
                             << QStringList();
}

void TestLHFileManagerListViewFileActions::open()
{
    QFETCH(QStringList, selected);
    QFETCH(QList<QStringList>, requests);
    QFETCH(QStringList, entered);
    QVERIFY(makeFile(path(u"a.txt"_qs)) && makeFile(path(u"z.txt"_qs)));
    QVERIFY(makeFolder(path(u"folder"_qs)) && makeFolder(path(u"other"_qs)));
    Pane pane(m_dir->path());
    QVERIFY(pane.load(4));
    pane.select(selected);
    pane.controller->openSelectedItems(nullptr);
    // Requests follow the rows' order, which the folder's sorting decides.
    for (QStringList &request : pane.openRequests)
        request.sort();
    // The requests are sorted among themselves as well, so {a.txt} and {z.txt} match in whichever
    // order their rows stood.
    std::sort(pane.openRequests.begin(), pane.openRequests.end());
    QCOMPARE(pane.openRequests, requests);
    QCOMPARE(pane.entered, entered);
}

// ---- trash ----

void TestLHFileManagerListViewFileActions::trashingTwoFilesIsOneUndoStep()
{
    QVERIFY(writeFile(path(u"one.txt"_qs), "1") && writeFile(path(u"two.txt"_qs), "2"));
    QVERIFY(makeFile(path(u"stays.txt"_qs)));
    Pane pane(m_dir->path());
    QVERIFY(pane.load(3));
    pane.select({u"one.txt"_qs, u"two.txt"_qs});
    // Taken before the trashing, after which these rows no longer exist. The undo records are
    // compared with this list below.
    const LHFileURLImageBrowserItemArray selected = pane.outline()->selectedItems();
    pane.controller->moveSelectedItemsToTrash(nullptr);

    QVERIFY(!QFile::exists(path(u"one.txt"_qs)) && !QFile::exists(path(u"two.txt"_qs)));
    // Read without waiting: the rows have to be gone by the time the command returns.
    QCOMPARE(pane.outline()->numberOfRows(), 1);
    QCOMPARE(pane.rowOf(u"stays.txt"_qs), 0);
    const auto stack = pane.host.manager.undoStackLocal();
    QCOMPARE(stack.size(), 1);
    // The single step must hold a group. For any other kind of action the cast gives null and the
    // next check fails.
    const auto group = std::dynamic_pointer_cast<LHFileManagementUndoActionMoveToTrashGroup>(
        stack.last()->undoAction());
    QVERIFY(group);
    const auto records = group->moveToTrashActions();
    QCOMPARE(records.size(), 2);
    // The records follow the order of the selection, which is the rows' order and need not be the
    // order in which the names were passed to select().
    QCOMPARE(records.at(0)->sourceURL(), selected.at(0)->fileURL());
    QCOMPARE(records.at(1)->sourceURL(), selected.at(1)->fileURL());
    QVERIFY(records.at(0)->destinationURL().path().contains(u"/Trash/files/"_qs));
    QVERIFY(m_alerts.isEmpty());

    pane.host.manager.undo();
    // Undo finishes later, so the test waits. Comparing contents also shows that each file came
    // back under its own name.
    QVERIFY(waitUntil([&] {
        return readFile(path(u"one.txt"_qs)) == "1" && readFile(path(u"two.txt"_qs)) == "2";
    }));
}

void TestLHFileManagerListViewFileActions::trashLeavesHiddenListAlone()
{
    // File managers read .hidden as a list of names to leave out, so secret.txt is not shown and
    // one row is expected of the two ordinary files.
    QVERIFY(writeFile(path(u".hidden"_qs), "secret.txt\n"));
    QVERIFY(writeFile(path(u"secret.txt"_qs), "s") && makeFile(path(u"seen.txt"_qs)));
    Pane pane(m_dir->path());
    QVERIFY(pane.load(1));
    // The hidden file has no row that could be selected, so its item is made from the URL and
    // passed in directly.
    pane.controller->moveItemsToTheTrash(
        {LHFileURLImageBrowserItem::itemWithFileURL(QUrl::fromLocalFile(path(u"secret.txt"_qs)))});
    QVERIFY(!QFile::exists(path(u"secret.txt"_qs)));
    QVERIFY(trashedNames().contains(u"secret.txt"_qs));
    // The entry must survive the trashing, so that a file brought back under this name is hidden
    // as before.
    QCOMPARE(readFile(path(u".hidden"_qs)), QByteArray("secret.txt\n"));
}

void TestLHFileManagerListViewFileActions::fileGoneMeanwhileLeavesTheList()
{
    QVERIFY(makeFile(path(u"gone.txt"_qs)) && makeFile(path(u"here.txt"_qs)));
    Pane pane(m_dir->path());
    QVERIFY(pane.load(2));
    pane.select({u"gone.txt"_qs});
    // The items are held from before the deletion, as they would be by a command that began while
    // the file still existed.
    const LHFileURLImageBrowserItemArray items = pane.outline()->selectedItems();
    // Gone before the watcher could tell the list.
    pane.tree->invalidateFolderWatch();
    // The watch was dropped first, so only the trash command itself can discover that the file is
    // gone.
    QVERIFY(QFile::remove(path(u"gone.txt"_qs)));
    pane.controller->moveItemsToTheTrash(items);
    // -1 means that no row has this name. A missing file counts as already dealt with: its row
    // goes, with neither an alert nor an undo step, as nothing reached the Trash.
    QCOMPARE(pane.rowOf(u"gone.txt"_qs), -1);
    QVERIFY(pane.rowOf(u"here.txt"_qs) >= 0);
    QVERIFY(pane.host.manager.undoStackLocal().isEmpty());
    QVERIFY(m_alerts.isEmpty());
}

void TestLHFileManagerListViewFileActions::onlyItemsWithoutATrashAreOfferedForDeletion()
{
    TmpfsMount volume;
    if (!volume.isMounted())
        QSKIP("needs root to mount a second file system");
    QVERIFY(makeFile(path(u"first.txt"_qs)) && makeFile(path(u"third.txt"_qs)));
    // An ordinary folder that makes up the third entry; the volume is mounted elsewhere.
    QVERIFY(makeFolder(path(u"stick"_qs)));
    // A read-only volume has no usable trash.
    QVERIFY(writeFile(volume.path() + u"/second.txt"_qs, "kept"));
    // Remounted only after second.txt has been written. Source and type may be null because the
    // mount already exists.
    QVERIFY(mount(nullptr, QFile::encodeName(volume.path()).constData(), nullptr,
                  MS_REMOUNT | MS_RDONLY, nullptr) == 0);
    Pane pane(m_dir->path());
    QVERIFY(pane.load(3));
    pane.select({u"first.txt"_qs, u"third.txt"_qs});
    LHFileURLImageBrowserItemArray items = pane.outline()->selectedItems();
    // Put between the two others, so that the failing file has one before it and one after it.
    // Both of those must still be trashed.
    items.insert(1,
                 LHFileURLImageBrowserItem::itemWithFileURL(
                     QUrl::fromLocalFile(volume.path() + u"/second.txt"_qs)));
    m_alertAnswer = int(platform::Alert::FirstButtonReturn); // Cancel
    pane.controller->moveItemsToTheTrash(items);

    QVERIFY(!QFile::exists(path(u"first.txt"_qs)));
    QVERIFY(!QFile::exists(path(u"third.txt"_qs)));
    QVERIFY(trashedNames().contains(u"first.txt"_qs));
    QVERIFY(trashedNames().contains(u"third.txt"_qs));
    // One alert for three files, and it names only the one that could not be trashed.
    QCOMPARE(m_alerts.size(), 1);
    QVERIFY2(m_alerts.first().contains(u"second.txt"_qs), qPrintable(m_alerts.first()));
    QCOMPARE(readFile(volume.path() + u"/second.txt"_qs), QByteArray("kept"));
    // Two files did reach the Trash, yet a run in which some item failed records no undo step.
    QVERIFY(pane.host.manager.undoStackLocal().isEmpty());
    // The rows of the trashed files leave the list although the run as a whole was not a full
    // success.
    QCOMPARE(pane.rowOf(u"first.txt"_qs), -1);
    QCOMPARE(pane.rowOf(u"third.txt"_qs), -1);
}

// ---- clipboard ----

void TestLHFileManagerListViewFileActions::copyAsPathsJoinsByNewline()
{
    QVERIFY(makeFile(path(u"a.txt"_qs)) && makeFile(path(u"b.txt"_qs)));
    Pane pane(m_dir->path());
    QVERIFY(pane.load(2));
    pane.select({u"a.txt"_qs, u"b.txt"_qs});
    // Read back from the outline, because the paths come in the order of the rows and not in that
    // of the names passed to select().
    const LHFileURLImageBrowserItemArray selected = pane.outline()->selectedItems();
    pane.controller->copySelectedItemsAsFilePathsToClipboard(nullptr);
    // The separator stands between the paths only: there is none after the last.
    QCOMPARE(QGuiApplication::clipboard()->text(),
             selected.at(0)->fileURL().toLocalFile() + QLatin1Char('\n') +
                 selected.at(1)->fileURL().toLocalFile());
}

void TestLHFileManagerListViewFileActions::paste_data()
{
    QTest::addColumn<bool>("rowSelected");
    // Holds the file names expected in the shown folder, plus the word "shown", which the test
    // itself adds to the listing before comparing.
    QTest::addColumn<QStringList>("expected");
    // Nothing selected: everything lands in the list's folder, even its own file.
    QTest::newRow("no row selected")
        << false << QStringList {u"in.txt"_qs, u"in copy 1.txt"_qs, u"out.txt"_qs, u"shown"_qs};
    // A selected row and a pasted file of the list's folder: each is copied into its own folder.
    QTest::newRow("row selected") << true
                                  << QStringList {u"in.txt"_qs, u"in copy 1.txt"_qs, u"shown"_qs};
}

// Pastes the same two files both times, one from the shown folder and one from outside. What
// differs is only whether a row is selected, which decides where the copies go.
void TestLHFileManagerListViewFileActions::paste()
{
    QFETCH(bool, rowSelected);
    QFETCH(QStringList, expected);
    QVERIFY(makeFolder(path(u"shown"_qs)) && makeFolder(path(u"elsewhere"_qs)));
    QVERIFY(makeFile(path(u"shown/in.txt"_qs)) && makeFile(path(u"elsewhere/out.txt"_qs)));
    Pane pane(path(u"shown"_qs));
    QVERIFY(pane.load(1));
    QVERIFY(platform::Clipboard::general()->writeFileURLs(
        {QUrl::fromLocalFile(path(u"shown/in.txt"_qs)),
         QUrl::fromLocalFile(path(u"elsewhere/out.txt"_qs))}));
    if (rowSelected)
        pane.select({u"in.txt"_qs});
    pane.controller->performPasteFilesOperation(nullptr);
    // With a row selected, each file is duplicated where it lies: out.txt becomes "out copy 1.txt"
    // in its own folder and does not arrive in the shown one. The selection is cleared by the
    // paste.
    if (rowSelected) {
        QVERIFY(pane.outline()->selectedItems().isEmpty());
        QVERIFY(waitUntil([&] { return QFile::exists(path(u"elsewhere/out copy 1.txt"_qs)); }));
    }
    // Expected in both cases, since in.txt meets itself in its own folder and the copy needs a new
    // name. On failure the message lists both folders.
    QVERIFY2(waitUntil([&] { return QFile::exists(path(u"shown/in copy 1.txt"_qs)); }),
             qPrintable(QDir(path(u"shown"_qs)).entryList().join(u'|') + u" / "_qs +
                        QDir(path(u"elsewhere"_qs)).entryList().join(u'|')));
    QStringList all = QDir(path(u"shown"_qs)).entryList(QDir::Files | QDir::NoDotAndDotDot);
    if (!rowSelected)
        QVERIFY(waitUntil([&] { return QFile::exists(path(u"shown/out.txt"_qs)); }));
    // Listed only after the waits, so that files still arriving are included.
    all = QDir(path(u"shown"_qs)).entryList(QDir::Files | QDir::NoDotAndDotDot);
    all << u"shown"_qs;
    all.sort();
    // Both lists are sorted, as the rows above are written for the reader: by code point "in copy
    // 1.txt" comes before "in.txt", because a space is lower than a dot.
    expected.sort();
    QCOMPARE(all, expected);
}

void TestLHFileManagerListViewFileActions::pasteWithoutFilesDoesNothing()
{
    QVERIFY(makeFile(path(u"a.txt"_qs)));
    Pane pane(m_dir->path());
    QVERIFY(pane.load(1));
    // The clipboard has contents but no file URLs. The command then has to do nothing at all,
    // without even a beep.
    QGuiApplication::clipboard()->setText(u"just text"_qs);
    pane.controller->performPasteFilesOperation(nullptr);
    QCOMPARE(m_beeps, 0);
    QVERIFY(m_alerts.isEmpty());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList {u"a.txt"_qs});
}

// ---- tags ----

void TestLHFileManagerListViewFileActions::tagChangeKeepsOtherTags()
{
    QVERIFY(makeFile(path(u"a.txt"_qs)) && makeFile(path(u"b.txt"_qs)));
    Pane pane(m_dir->path());
    QVERIFY(pane.load(2));
    const ItemPtr a = pane.outline()->itemAtRow(pane.rowOf(u"a.txt"_qs));
    const ItemPtr b = pane.outline()->itemAtRow(pane.rowOf(u"b.txt"_qs));
    // The two files start with different tags, so simply writing the chooser's tags to both would
    // lose "work" and "home".
    a->setFileTagNames({u"work"_qs});
    b->setFileTagNames({u"home"_qs});
    pane.select({u"a.txt"_qs, u"b.txt"_qs});
    // The chooser shows no tags for items whose tags differ; the user turns Red on.
    QVERIFY(pane.controller->rightClickMenu());
    LHFinderTagMenuItem *chooser = pane.controller->rightClickMenu()->tagChooserControlMenuItem();
    QVERIFY(chooser);
    // Clearing first and then toggling leaves Red as the only change the user has made, and that
    // change alone is to be applied to each file.
    chooser->setSelectedTags({});
    chooser->toggleTag(u"Red"_qs);
    pane.controller->tagSelectedItems(nullptr);
    // Asks an item newly requested from the URL, so the result does not rest on what a and b
    // themselves remember.
    const auto fresh = [](const ItemPtr &item) {
        return LHFileURLImageBrowserItem::itemWithFileURL(item->fileURL())->fileTagNames();
    };
    // The existing tag stays in front and Red is added behind it, separately for each file.
    QCOMPARE(fresh(a), (QStringList {u"work"_qs, u"Red"_qs}));
    QCOMPARE(fresh(b), (QStringList {u"home"_qs, u"Red"_qs}));
}

void TestLHFileManagerListViewFileActions::openWithAnApplicationThatIsGoneSaysSo()
{
    QVERIFY(makeFile(path(u"a.txt"_qs)));
    Pane pane(m_dir->path());
    QVERIFY(pane.load(1));
    pane.select({u"a.txt"_qs});
    // Listed in the menu, its desktop entry removed since.
    platform::ApplicationInfo gone;
    // No desktop entry with this id is installed, so the application cannot be found when it is to
    // be started.
    gone.desktopId = u"qb-removed-editor.desktop"_qs;
    gone.name = u"Removed Editor"_qs;
    pane.controller->openSelectedItemsWithSpecificApplicationAtURL(gone);
    // The id may appear in the alert's message or in its smaller text, so both are searched. The
    // failure can be reported after the call has returned, hence the wait.
    QVERIFY2(waitUntil([&] {
                 return (m_alerts + m_informative).join(u' ').contains(u"qb-removed-editor"_qs);
             }),
             qPrintable((m_alerts + m_informative).join(u" | "_qs)));
}

// ---- new items ----

void TestLHFileManagerListViewFileActions::newFolderIsSelectedAndEdited()
{
    QVERIFY(makeFile(path(u"a.txt"_qs)));
    Pane pane(m_dir->path());
    QVERIFY(pane.load(1));
    pane.controller->createNewUntitledDirectory(nullptr);
    // Waits for the row and not for the folder on disk, because selecting and editing need a row.
    QVERIFY(waitUntil([&] { return pane.rowOf(u"untitled folder"_qs) >= 0; }));
    QVERIFY(QFileInfo(path(u"untitled folder"_qs)).isDir());
    QCOMPARE(pane.selectedNames(), QStringList {u"untitled folder"_qs});
    QVERIFY(pane.outline()->inEditingSession());
    // The title editor must really exist, beyond the outline saying that a rename is in progress.
    QVERIFY(pane.outline()->titleEditor());
    QVERIFY(!pane.host.manager.undoStackLocal().isEmpty());
}

void TestLHFileManagerListViewFileActions::newFolderUnderAFilterIsNotSelected()
{
    QVERIFY(makeFile(path(u"a.txt"_qs)) && makeFile(path(u"b.txt"_qs)));
    Pane pane(m_dir->path());
    QVERIFY(pane.load(2));
    // "a" matches a.txt but neither b.txt nor "untitled folder", so the folder about to be made
    // gets no row.
    pane.tree->setSearchFilterString(u"a"_qs);
    QVERIFY(pane.tree->areCurrentResultsFiltered());
    QTRY_VERIFY_WITH_TIMEOUT(!pane.tree->isProcessing(), 10000);
    pane.controller->createNewUntitledDirectory(nullptr);
    // There is no row to wait for under the filter, so the test watches the disk instead.
    QVERIFY(waitUntil([&] { return QFileInfo(path(u"untitled folder"_qs)).isDir(); }));
    // The two checks below expect that nothing happens. Work still queued is run first, otherwise
    // they would pass merely by coming too early.
    QVERIFY(drainMainQueue());
    QVERIFY(pane.outline()->selectedItems().isEmpty());
    QVERIFY(!pane.outline()->inEditingSession());
}

void TestLHFileManagerListViewFileActions::newDocumentIsSelectedAndOpened()
{
    QVERIFY(makeFolder(path(u"folder"_qs)) && makeFile(path(u"folder/inner.txt"_qs)));
    Pane pane(m_dir->path());
    QVERIFY(pane.load(1));
    // An expanded folder puts a second level into the list. The document still has to land in the
    // list's own folder, as the path below shows.
    QVERIFY(pane.expand(u"folder"_qs));
    pane.controller->createNewTXTDocument(nullptr);
    QVERIFY(waitUntil([&] { return pane.rowOf(u"Untitled.txt"_qs) >= 0; }));
    QVERIFY(QFile::exists(path(u"Untitled.txt"_qs)));
    QCOMPARE(pane.selectedNames(), QStringList {u"Untitled.txt"_qs});
    // Exactly one request, for the new file alone: it is opened once, and nothing else with it.
    QCOMPARE(pane.openRequests, QList<QStringList> {{u"Untitled.txt"_qs}});
}

void TestLHFileManagerListViewFileActions::aliasesWithoutSelectionBeep()
{
    QVERIFY(makeFile(path(u"a.txt"_qs)));
    Pane pane(m_dir->path());
    QVERIFY(pane.load(1));
    pane.controller->makeAliasFilesForSelectedItems(nullptr);
    QCOMPARE(m_beeps, 1);
    // An alias is a symbolic link. QDir::System is included so that even a link whose target is
    // missing would be listed.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::System), QStringList {u"a.txt"_qs});
}

// ---- results of operations ----

void TestLHFileManagerListViewFileActions::movedItemsAreSelectedUpToALimit_data()
{
    QTest::addColumn<int>("moved");
    QTest::addColumn<bool>("selected");
    // The limit is inclusive: 5000 items are selected, while with 5001 none are, rather than the
    // first 5000.
    QTest::newRow("5000") << 5000 << true;
    QTest::newRow("5001") << 5001 << false;
}

void TestLHFileManagerListViewFileActions::movedItemsAreSelectedUpToALimit()
{
    QFETCH(int, moved);
    QFETCH(bool, selected);
    QVERIFY(makeFiles(m_dir->path(), moved));
    Pane pane(m_dir->path());
    QVERIFY(pane.load(moved));
    QList<QUrl> urls;
    // The URLs come from the rows themselves, so each one is certain to have a row and only the
    // number can decide the outcome.
    for (qint64 row = 0; row < pane.outline()->numberOfRows(); ++row)
        urls << pane.outline()->itemAtRow(row)->fileURL();
    // Another pane's move changes nothing.
    pane.controller->filesWereMovedToURLs(urls, u"other pane"_qs);
    QVERIFY(pane.outline()->selectedItems().isEmpty());
    pane.controller->filesWereMovedToURLs(urls, u"pane"_qs);
    // The same URLs selected nothing under another pane's token, so the match of tokens is what
    // makes the difference here.
    QCOMPARE(pane.outline()->selectedItems().size(), selected ? moved : 0);
}

void TestLHFileManagerListViewFileActions::movedItemsAreSelectedOnlyInsideTheRootWithoutAMenu()
{
    // The path of "b" is a textual prefix of "bc/x.txt". Without regard to the separator, a file
    // in "bc" would be taken for one inside the shown folder.
    QVERIFY(makeFolder(path(u"b"_qs)) && makeFolder(path(u"bc"_qs)));
    QVERIFY(makeFile(path(u"b/x.txt"_qs)) && makeFile(path(u"bc/x.txt"_qs)));
    Pane pane(path(u"b"_qs));
    QVERIFY(pane.load(1));
    // The outside file comes first, and with it in the list even b/x.txt, which has a row, is not
    // selected.
    pane.controller->filesWereMovedToURLs(
        {QUrl::fromLocalFile(path(u"bc/x.txt"_qs)), QUrl::fromLocalFile(path(u"b/x.txt"_qs))},
        u"pane"_qs);
    QVERIFY(pane.outline()->selectedItems().isEmpty());
    // Nothing changes while a context menu is open.
    pane.controller->rightClickMenu()->menuWillOpen();
    pane.controller->filesWereMovedToURLs({QUrl::fromLocalFile(path(u"b/x.txt"_qs))}, u"pane"_qs);
    QVERIFY(pane.outline()->selectedItems().isEmpty());
    // Closing the menu lifts the block, but the earlier result is not caught up on: the move has
    // to be reported again.
    pane.controller->rightClickMenu()->menuDidClose();
    pane.controller->filesWereMovedToURLs({QUrl::fromLocalFile(path(u"b/x.txt"_qs))}, u"pane"_qs);
    QCOMPARE(pane.selectedNames(), QStringList {u"x.txt"_qs});
}

void TestLHFileManagerListViewFileActions::copiesIntoTheirOwnFolderEndSelectedTogether()
{
    // These files stand for finished copies. The test makes them itself and then reports them as a
    // copy operation would.
    const QStringList names {u"a copy 1.txt"_qs, u"b copy 1.txt"_qs, u"c copy 1.txt"_qs};
    for (const QString &name : names)
        QVERIFY(makeFile(path(name)));
    Pane pane(m_dir->path());
    QVERIFY(pane.load(3));
    // A copy whose source lay elsewhere selects nothing.
    pane.controller->copyingFileAtURLDidFinishCopying(QUrl::fromLocalFile(path(names.at(0))), 0,
                                                      false, u"pane"_qs);
    QVERIFY(pane.outline()->selectedItems().isEmpty());
    // Copies are reported one at a time. Each report has to add to the selection, for if it
    // replaced it only the third file would remain selected.
    for (const QString &name : names) {
        pane.controller->copyingFileAtURLDidFinishCopying(QUrl::fromLocalFile(path(name)), 0, true,
                                                          u"pane"_qs);
    }
    QCOMPARE(pane.selectedNames(), names);
}

void TestLHFileManagerListViewFileActions::folderFromTheSelectionStartsEditingUnlessRenaming()
{
    QVERIFY(makeFolder(path(u"New Folder With Items"_qs)) && makeFolder(path(u"other"_qs)));
    Pane pane(m_dir->path());
    QVERIFY(pane.load(2));
    // The folder already has a row, so selection and editing can begin within this call and are
    // checked without waiting.
    pane.controller->newFolderWithFileURLsWasCreatedAtURL(
        QUrl::fromLocalFile(path(u"New Folder With Items"_qs)), u"pane"_qs);
    QVERIFY(pane.outline()->inEditingSession());
    QVERIFY(pane.outline()->titleEditor());
    QCOMPARE(pane.outline()->titleEditor()->text(), u"New Folder With Items"_qs);
    // A rename already running is left alone.
    pane.controller->newFolderWithFileURLsWasCreatedAtURL(QUrl::fromLocalFile(path(u"other"_qs)),
                                                          u"pane"_qs);
    // Had the second report been followed, the editor would now show "other" and the user's
    // unfinished name would be lost.
    QCOMPARE(pane.outline()->titleEditor()->text(), u"New Folder With Items"_qs);
}

void TestLHFileManagerListViewFileActions::aliasAppearsBesideItsFileInAnExpandedFolder()
{
    QVERIFY(makeFolder(path(u"folder"_qs)) && makeFile(path(u"folder/inner.txt"_qs)));
    Pane pane(m_dir->path());
    QVERIFY(pane.load(1));
    QVERIFY(pane.expand(u"folder"_qs));
    // The selected file is one level down, so its alias belongs in "folder" and not in the list's
    // own folder.
    pane.select({u"inner.txt"_qs});
    pane.controller->makeAliasFilesForSelectedItems(nullptr);
    // The alias drops the extension: inner.txt gives "inner alias".
    QVERIFY(waitUntil([&] { return pane.rowOf(u"inner alias"_qs) >= 0; }));
    QVERIFY(QFileInfo(path(u"folder/inner alias"_qs)).isSymLink());
    const ItemPtr alias = pane.outline()->itemAtRow(pane.rowOf(u"inner alias"_qs));
    // Checks the place in the outline as well as on disk: the new row must hang under "folder",
    // without the list being loaded again.
    QCOMPARE(pane.outline()->parentForItem(alias)->fileTitle(), u"folder"_qs);
    QCOMPARE(pane.selectedNames(), QStringList {u"inner alias"_qs});
    QCOMPARE(m_beeps, 0);
}

void TestLHFileManagerListViewFileActions::folderThatCannotBeMadeBeepsAndSays()
{
    TmpfsMount volume;
    if (!volume.isMounted())
        QSKIP("needs root to mount a second file system");
    QVERIFY(makeFile(volume.path() + u"/file.txt"_qs));
    // After this remount any attempt to make a folder fails, even for root, whom permissions alone
    // would not stop.
    QVERIFY(mount(nullptr, QFile::encodeName(volume.path()).constData(), nullptr,
                  MS_REMOUNT | MS_RDONLY, nullptr) == 0);
    Pane pane(volume.path());
    QVERIFY(pane.load(1));
    pane.controller->createNewUntitledDirectory(nullptr);
    // Beep and alert are awaited together, since the failure is reported after the command has
    // been started. Exactly one of each is expected.
    QVERIFY(waitUntil([&] { return m_beeps == 1 && m_alerts.size() == 1; }));
    QVERIFY(!QFile::exists(volume.path() + u"/untitled folder"_qs));
    // The row of file.txt is the only one, so no row was left behind for the folder that could not
    // be made.
    QCOMPARE(pane.outline()->numberOfRows(), 1);
}

QTEST_MAIN(TestLHFileManagerListViewFileActions)
#include "tst_lhfilemanagerlistviewfileactions.moc"

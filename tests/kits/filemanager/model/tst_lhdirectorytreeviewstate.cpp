// A directory tree's view state: the folder's record loaded on demand and shared by the trees on
// the folder, its arrange policy checked on load, the fields the views read and write, saves in
// the background and at quit, the manual order of the root list, and the class settings.
#include "filemanager/model/LHDirectoryStateRestoreDatabase.h"
#include "filemanager/model/LHDirectoryStateRestoreInMemoryCache.h"
#include "filemanager/model/LHDirectoryTree.h"
#include "filemanager/model/LHUserDefaults.h"

#include "platform/files/ExtendedAttributes.h"

#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <tuple>

namespace {

using fixtures::folderURL;
using fixtures::makeFile;
using fixtures::useAsHome;
using fixtures::waitUntil;

using Tree = LHDirectoryTree;
using Database = LHDirectoryStateRestoreDatabase;
using Widths = LHDirectoryTreeListViewColumnWidths;

// In milliseconds, for the wait on a save that runs in the background.
constexpr int Timeout = 30000;

// The state file that the folder's attribute names; empty when there is none yet.
QString stateFileOf(const QString &folder)
{
    // The link from folder to state file is this name, kept in an extended attribute of the
    // folder.
    const QString name = Database::stateFileNameOfDirectory(folderURL(folder));
    if (name.isEmpty())
        return {};
    // cleanPath drops a trailing slash from the container's path, so the join has exactly one
    // separator.
    return QDir::cleanPath(Database::stateRestoreDatabaseContainerDirectory().toLocalFile()) +
        u'/' + name;
}

// Decodes the file on disk and goes past the record the trees share in memory, so it shows what
// was really saved. Null means that the folder names no state file or that the file cannot be
// opened; tests use that as proof that nothing was written.
LHDirectoryStateRestorePtr recordInStateFile(const QString &folder)
{
    const QString path = stateFileOf(folder);
    if (path.isEmpty())
        return nullptr;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    return LHDirectoryStateRestore::stateRestoreFromData(file.readAll(), true);
}

QStringList titles(const std::shared_ptr<LHFileItemOrderedSet> &set)
{
    QStringList names;
    for (LHFileURLImageBrowserItem *item : set->rawItems())
        names << LHArrangeFilesComparator::titleOfKey(item->urlKeyString()).toString();
    return names;
}

// A tree as the icon view controller holds one; invalidated when it goes.
struct TreeOn
{
    // Neither loads the record nor scans. Tests call restoreState() and scanned() themselves,
    // which lets them check a tree that holds nothing yet.
    explicit TreeOn(const QString &folder)
        : tree(Tree::initWithRootURL(folderURL(folder)))
    { }
    // Also gives the tree's hold on the shared record back. Without it the record would stay in
    // the cache and cleanup would fail.
    ~TreeOn() { tree->invalidateFolderWatch(); }
    bool scanned()
    {
        tree->startScanning();
        return waitUntil([this] { return !tree->isDoingHardScan() && !tree->isProcessing(); });
    }
    // Rectangle, item size and view type are the same in every call. The zoom value differs where
    // a test needs to tell which save reached the file.
    void save(double zoom, bool inBackground)
    {
        tree->updateRestorableStateWithIconViewDocumentVisibleRect(
            QRectF(0, 40, 800, 600), zoom, QSizeF(150, 150), 1, inBackground);
    }
    Tree::Ptr tree;
};

} // namespace

// init and cleanup run around every test and every data row, so each starts with an empty folder,
// an empty record cache and manual order as the default.
class TestLHDirectoryTreeViewState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void newFolderHasANewRecordsValues();
    void arrangePolicyIsCheckedOnLoad_data();
    void arrangePolicyIsCheckedOnLoad();
    void treesOnOneFolderShareOneRecord();
    void settingStoredValuesLeavesTheRecordClean_data();
    void settingStoredValuesLeavesTheRecordClean();
    void viewStateRoundTripsThroughTheStateFile();
    void manualOrderReturnsInANewTreesFirstScan();
    void readOnlyFolderSavesNothing();
    void defaultViewTypeIsReadOnce();

private:
    QTemporaryDir m_home;
    // Optional so that init can replace the folder for each test while the home folder stays the
    // same for the whole run.
    std::optional<fixtures::TestFolder> m_dir;
};

void TestLHDirectoryTreeViewState::initTestCase()
{
    // The home has to be redirected before the database is initialised, or its container could be
    // set up in the real home.
    QVERIFY(useAsHome(m_home));
    Database::initialize();
    QTemporaryDir probe;
    // Without user extended attributes a folder cannot name its state file, so no save could be
    // found again. Skipping here skips every test of the class.
    if (!platform::ExtendedAttributes::setValue(probe.path(), QStringLiteral("probe"), "1"))
        QSKIP("the temporary folder's file system keeps no user extended attributes");
}

void TestLHDirectoryTreeViewState::init()
{
    // Making a new folder discards the old one, and with it the attribute that named its state
    // file. The default policy is set back because arrangePolicyIsCheckedOnLoad leaves it at 5.
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
    Tree::setDefaultArrangeFilesPolicy(0);
}

void TestLHDirectoryTreeViewState::cleanup()
{
    // Background saves must end before the count is taken and before the next init removes the
    // folder they belong to. The trees are local to the tests, so they are gone by now.
    Database::waitUntilAllWritesAreFinishedForTesting();
    // Every tree of the test gave its record back.
    QCOMPARE(LHDirectoryStateRestoreInMemoryCache::sharedStateRestoreInMemoryCache()->count(), 0);
}

void TestLHDirectoryTreeViewState::newFolderHasANewRecordsValues()
{
    TreeOn t(m_dir->path());
    // Before a load nothing is held, and a setter has nothing to change.
    t.tree->setZoomValue(0.9);
    // The set value 0.9 is dropped: with no record loaded the getter answers the default, and the
    // setter does not load one as a side effect.
    QCOMPARE(t.tree->zoomValue(), LHDirectoryStateRestore::DefaultZoomValue);
    QCOMPARE(LHDirectoryStateRestoreInMemoryCache::sharedStateRestoreInMemoryCache()->count(), 0);

    t.tree->restoreState();
    const LHDirectoryStateRestorePtr record = t.tree->stateRestore();
    QVERIFY(record);
    // Asking again must return the same object, not load a second one.
    QCOMPARE(t.tree->stateRestore(), record);
    QCOMPARE(t.tree->zoomValue(), 0.1);
    QCOMPARE(t.tree->itemSizeInIconView(), QSizeF(124, 124));
    // The getter above falls back to 124 by 124, while this one tells whether a size was ever
    // saved. The visible rectangle is different again: it is present but empty. The view type uses
    // -1 for none.
    QVERIFY(!t.tree->dearchivedItemSizeInIconViewValue());
    QCOMPARE(t.tree->documentVisibleRectValue(), std::optional<QRectF>(QRectF()));
    QCOMPARE(t.tree->defaultViewType(), -1);
    QCOMPARE(t.tree->listViewColumnWidths(), Widths());
    QVERIFY(t.tree->hideDateCreatedListViewColumn());
    QVERIFY(t.tree->hideDateLastOpenedListViewColumn());
    QVERIFY(!t.tree->hideDateModifiedListViewColumn());
    QVERIFY(!t.tree->hideFileSizeListViewColumn());
    QVERIFY(!t.tree->hideFileKindListViewColumn());
    QVERIFY(!t.tree->hideDateAddedListViewColumn());
    QCOMPARE(t.tree->persistedColumnViewWidthForColumnAtURL(m_dir->folderURL()), 0.0);
    QCOMPARE(t.tree->arrangeFilesPolicy(), 0);
    QCOMPARE(record->arrangeFilesPolicy(), 0);
    // None of the reads above, nor the load itself, may count as a change; otherwise merely
    // opening a folder would lead to a save.
    QVERIFY(!record->isDirty());
}

void TestLHDirectoryTreeViewState::arrangePolicyIsCheckedOnLoad_data()
{
    QTest::addColumn<qint64>("saved");
    QTest::addColumn<qint64>("expected");

    // The default is 3 here.
    QTest::newRow("8") << qint64(8) << qint64(3);
    QTest::newRow("20") << qint64(20) << qint64(3);
    QTest::newRow("28") << qint64(28) << qint64(3);
    QTest::newRow("none saved (-1)") << qint64(-1) << qint64(3);
    QTest::newRow("0 kept") << qint64(0) << qint64(0);
    QTest::newRow("7 kept") << qint64(7) << qint64(7);
    QTest::newRow("21 kept") << qint64(21) << qint64(21);
    QTest::newRow("27 kept") << qint64(27) << qint64(27);
}

void TestLHDirectoryTreeViewState::arrangePolicyIsCheckedOnLoad()
{
    QFETCH(qint64, saved);
    QFETCH(qint64, expected);

    const QUrl url = m_dir->folderURL();
    const LHDirectoryStateRestorePtr written =
        LHDirectoryStateRestore::stateRestoreFileInDirectory(url, false);
    // The value is stored unchecked, so an invalid one can reach the file. Marking the record
    // dirty makes the update write it.
    written->setArrangeFilesPolicy(saved);
    written->markRestorableStateDirty();
    written->updateStateOrder(QList<QUrl>(), url, QRectF(), 0.3, QSizeF(124, 124), saved, -1,
                              false);
    // Proves that the file exists before the tree loads it. Without a file the tree would take the
    // default too, and the rows for invalid values would pass for the wrong reason.
    QCOMPARE(recordInStateFile(m_dir->path())->zoomValue(), 0.3);

    Tree::setDefaultArrangeFilesPolicy(3);
    TreeOn t(m_dir->path());
    t.tree->restoreState();
    QCOMPARE(t.tree->arrangeFilesPolicy(), expected);
    // The corrected value goes into the record as well, so tree and record do not disagree. The
    // default 3 is none of the kept values, which tells a fallback from a kept policy.
    QCOMPARE(t.tree->stateRestore()->arrangeFilesPolicy(), expected);
    // A second load changes nothing.
    Tree::setDefaultArrangeFilesPolicy(5);
    // With the default now 5, a second load that checked or replaced the policy again would show
    // as 5 where 3 is expected.
    t.tree->restoreState();
    QCOMPARE(t.tree->arrangeFilesPolicy(), expected);
}

void TestLHDirectoryTreeViewState::treesOnOneFolderShareOneRecord()
{
    LHDirectoryStateRestoreInMemoryCache *cache =
        LHDirectoryStateRestoreInMemoryCache::sharedStateRestoreInMemoryCache();
    // Held by pointer so that this tree can be dropped halfway while the second lives on.
    auto first = std::make_unique<TreeOn>(m_dir->path());
    TreeOn second(m_dir->path());
    first->tree->restoreState();
    second.tree->restoreState();
    const LHDirectoryStateRestorePtr record = first->tree->stateRestore();
    QCOMPARE(second.tree->stateRestore(), record);
    // Each tree that loads the record counts once, and this count decides below whether a
    // background save may write.
    QCOMPARE(record->discardableContentReferenceCount(), 2);
    first->tree->setZoomValue(0.5);
    QCOMPARE(second.tree->zoomValue(), 0.5);

    // While both show the folder, leaving it in the background writes nothing...
    first->save(0.5, true);
    Database::waitUntilAllWritesAreFinishedForTesting();
    QVERIFY(!recordInStateFile(m_dir->path()));
    QVERIFY(record->isDirty());
    // ...but the save at quit writes what they changed.
    second.save(0.6, false);
    // A save that is not in the background is finished when the call returns, so the file can be
    // read without a wait.
    QVERIFY(!record->isDirty());
    QCOMPARE(recordInStateFile(m_dir->path())->zoomValue(), 0.6);

    // One tree goes; giving its count back twice does not take the other's.
    first->tree->invalidateFolderWatch();
    first->tree->decrementStateRestoreReferenceCount();
    QCOMPARE(cache->stateRestoreForURLKey(m_dir->folderURL()), record);
    // The count went from 2 to 1 when the watch was invalidated, and the extra decrement did not
    // take it to 0. At 0 the cache could let go of a record the second tree still uses. The reset
    // below invalidates once more, with the same rule.
    QCOMPARE(record->discardableContentReferenceCount(), 1);
    QCOMPARE(first->tree->stateRestore(), record);
    first.reset();

    // The last tree saves in the background again.
    second.save(0.7, true);
    // With a count of 1 the background save is allowed again. It ends at some later time, so the
    // test waits for the record to become clean before it reads the file.
    QTRY_VERIFY_WITH_TIMEOUT(!record->isDirty(), Timeout);
    QCOMPARE(recordInStateFile(m_dir->path())->zoomValue(), 0.7);
}

void TestLHDirectoryTreeViewState::settingStoredValuesLeavesTheRecordClean_data()
{
    using Set = std::function<void(Tree &, bool changed)>;
    using Get = std::function<QString(Tree &)>;
    // The functions travel as test data. The test must fetch them under the same types, which is
    // why both methods repeat the two aliases.
    QTest::addColumn<Set>("set");
    QTest::addColumn<Get>("get");
    QTest::addColumn<bool>("changed");

    // Turns each flag into a string, so that flags and column widths can share one getter type and
    // one comparison.
    const auto flag = [](bool (Tree::*getter)()) {
        return Get([getter](Tree &tree) { return QString::number((tree.*getter)()); });
    };
    // For every field, changed = false must store what a new record already has. The created and
    // last opened columns are hidden at first, so their setters take !changed where the others
    // take changed.
    const QList<std::tuple<const char *, Set, Get>> fields {
        {"list widths",
         [](Tree &tree, bool changed) {
             tree.setListViewColumnWidths(changed ? Widths {200, 120, 80, 100, 120, 120, 120}
                                                  : Widths());
         },
         [](Tree &tree) {
             return NSStringFromLHDirectoryTreeListViewColumnWidths(tree.listViewColumnWidths());
         }},
        {"date modified",
         [](Tree &tree, bool changed) { tree.setHideDateModifiedListViewColumn(changed); },
         flag(&Tree::hideDateModifiedListViewColumn)},
        {"date created",
         [](Tree &tree, bool changed) { tree.setHideDateCreatedListViewColumn(!changed); },
         flag(&Tree::hideDateCreatedListViewColumn)},
        {"date last opened",
         [](Tree &tree, bool changed) { tree.setHideDateLastOpenedListViewColumn(!changed); },
         flag(&Tree::hideDateLastOpenedListViewColumn)},
        {"file size", [](Tree &tree, bool changed) { tree.setHideFileSizeListViewColumn(changed); },
         flag(&Tree::hideFileSizeListViewColumn)},
        {"file kind", [](Tree &tree, bool changed) { tree.setHideFileKindListViewColumn(changed); },
         flag(&Tree::hideFileKindListViewColumn)},
        {"date added",
         [](Tree &tree, bool changed) { tree.setHideDateAddedListViewColumn(changed); },
         flag(&Tree::hideDateAddedListViewColumn)},
    };
    // Seven fields with two rows each give 14 rows. Fields of the same kind are listed one by one
    // so that a setter wired to the wrong field shows up by name.
    for (const auto &[name, set, get] : fields) {
        QTest::addRow("%s: the stored value", name) << set << get << false;
        QTest::addRow("%s: another value", name) << set << get << true;
    }
}

void TestLHDirectoryTreeViewState::settingStoredValuesLeavesTheRecordClean()
{
    using Set = std::function<void(Tree &, bool changed)>;
    using Get = std::function<QString(Tree &)>;
    QFETCH(Set, set);
    QFETCH(Get, get);
    QFETCH(bool, changed);

    TreeOn t(m_dir->path());
    t.tree->restoreState();
    const LHDirectoryStateRestorePtr record = t.tree->stateRestore();
    const QString before = get(*t.tree);
    set(*t.tree, changed);
    // Both checks follow the same flag. A setter that marks the record without need fails the
    // first, and one that ignores a new value fails the second.
    QCOMPARE(record->isDirty(), changed);
    QCOMPARE(get(*t.tree) != before, changed);

    // The icon view's values are stored as they come, without marking the record.
    t.tree->setZoomValue(0.45);
    t.tree->setItemSizeInIconView(QSizeF(200, 210));
    t.tree->setDocumentVisibleRectValue(QRectF(0, 10, 20, 30));
    t.tree->setDefaultViewType(2);
    QCOMPARE(record->zoomValue(), 0.45);
    QCOMPARE(record->itemSizeInIconView(), QSizeF(200, 210));
    QCOMPARE(record->documentVisibleRectValue(), std::optional<QRectF>(QRectF(0, 10, 20, 30)));
    QCOMPARE(record->defaultViewType(), 2);
    // Still the value from before the four setters, so they neither marked a clean record nor
    // cleared a dirty one.
    QCOMPARE(record->isDirty(), changed);
}

void TestLHDirectoryTreeViewState::viewStateRoundTripsThroughTheStateFile()
{
    const QUrl column = m_dir->folderURL(QStringLiteral("sub"));
    const Widths widths {260, 150, 80, 120, 90, 125, 100};
    {
        // The block ends the first tree's life, and with it the hold on the record. The second
        // tree then has to read the state file instead of finding the record in memory.
        TreeOn t(m_dir->path());
        t.tree->restoreState();
        t.tree->setListViewColumnWidths(widths);
        t.tree->setHideFileKindListViewColumn(true);
        t.tree->setHideDateCreatedListViewColumn(false);
        t.tree->persistColumnViewWidthForRestorableColumnViewWidthObject({230, column});
        // Values such as the widths went into the record earlier, while zoom, size, rectangle and
        // view type come in with this call. One save has to carry both kinds to the file.
        t.tree->updateRestorableStateWithIconViewDocumentVisibleRect(
            QRectF(0, 1200, 800, 600), 0.35, QSizeF(180, 170), 2, false);
        QVERIFY(!t.tree->stateRestore()->isDirty());
    }

    TreeOn t(m_dir->path());
    t.tree->restoreState();
    QCOMPARE(t.tree->zoomValue(), 0.35);
    QCOMPARE(t.tree->itemSizeInIconView(), QSizeF(180, 170));
    // Null for a new record, present here because a size was read from the file.
    QVERIFY(t.tree->dearchivedItemSizeInIconViewValue());
    QCOMPARE(t.tree->documentVisibleRectValue(), std::optional<QRectF>(QRectF(0, 1200, 800, 600)));
    QCOMPARE(t.tree->defaultViewType(), 2);
    QCOMPARE(t.tree->listViewColumnWidths(), widths);
    QVERIFY(t.tree->hideFileKindListViewColumn());
    QVERIFY(!t.tree->hideDateCreatedListViewColumn());
    QCOMPARE(t.tree->persistedColumnViewWidthForColumnAtURL(column), 230.0);
    QCOMPARE(t.tree->arrangeFilesPolicy(), 0);
}

void TestLHDirectoryTreeViewState::manualOrderReturnsInANewTreesFirstScan()
{
    const QStringList names {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                             QStringLiteral("d")};
    for (const QString &name : names)
        QVERIFY(makeFile(m_dir->path(name)));
    // Differs from the order by name, so a list that was merely sorted could not pass.
    const QStringList arranged {QStringLiteral("d"), QStringLiteral("b"), QStringLiteral("a"),
                                QStringLiteral("c")};
    {
        TreeOn t(m_dir->path());
        t.tree->restoreState();
        QVERIFY(t.scanned());
        QCOMPARE(t.tree->allItemsInRootUnfiltered()->count(), 4);
        // Leaves the record clean with zoom 0.1 already saved. The later save passes the same view
        // values, so the new order is its one reason to write.
        t.save(0.1, false);
        const LHDirectoryStateRestorePtr record = t.tree->stateRestore();
        QVERIFY(!record->isDirty());

        // The user drags the items into a new order; that alone makes the next save write.
        LHFileURLImageBrowserItemArray moved;
        // Collects the listed items themselves. The array also keeps them while they are out of
        // the tree, between the removal and the insert at 0.
        for (const QString &name : arranged)
            moved.append(t.tree->allItemsInRootUnfiltered()->itemForURL(m_dir->url(name)));
        t.tree->removeItems(moved);
        t.tree->insertItemsAtIndex(moved, 0);
        QVERIFY(record->isDirty());
        t.save(0.1, false);
        QVERIFY(!record->isDirty());
    }
    // The file holds plain names in list order, not full paths.
    QCOMPARE(recordInStateFile(m_dir->path())->filePathsOrdered(), arranged);

    // A file that came meanwhile goes after the saved ones.
    QVERIFY(makeFile(m_dir->path(QStringLiteral("0 new"))));
    TreeOn t(m_dir->path());
    t.tree->restoreState();
    QVERIFY(t.scanned());
    // By name "0 new" would come first. It stands last, which shows that the saved order leads and
    // that unknown files are appended: d, b, a, c, 0 new.
    QCOMPARE(titles(t.tree->allItemsInRootUnfiltered()), arranged + QStringList {"0 new"});
}

void TestLHDirectoryTreeViewState::readOnlyFolderSavesNothing()
{
    TreeOn t(m_dir->path());
    t.tree->restoreState();
    const LHDirectoryStateRestorePtr record = t.tree->stateRestore();
    // The folder on disk stays writable. The flag alone has to stop the saves, both the direct one
    // and the one in the background.
    t.tree->setIsRootURLWritable(false);

    t.save(0.8, false);
    t.save(0.8, true);
    Database::waitUntilAllWritesAreFinishedForTesting();
    // The refused save does not even reach the record in memory: zoom is still the initial 0.1,
    // not 0.8.
    QCOMPARE(record->zoomValue(), 0.1);
    QVERIFY(!recordInStateFile(m_dir->path()));
    // The list view's settings still change the record in memory.
    t.tree->setHideFileSizeListViewColumn(true);
    QVERIFY(record->hideFileSizeListViewColumn());

    // Writable again: the same save lands.
    t.tree->setIsRootURLWritable(true);
    t.save(0.8, false);
    QCOMPARE(recordInStateFile(m_dir->path())->zoomValue(), 0.8);
    // The column setting made while saving was off was kept in memory and goes out with the first
    // save that is allowed.
    QVERIFY(recordInStateFile(m_dir->path())->hideFileSizeListViewColumn());
}

void TestLHDirectoryTreeViewState::defaultViewTypeIsReadOnce()
{
    LHUserDefaults *defaults = LHUserDefaults::standardUserDefaults();
    const QString key = QString::fromLatin1(Tree::DefaultViewTypeOnApplicationLaunchKey);
    QCOMPARE(key, QStringLiteral("DefaultViewTypeOnApplicationLaunch"));
    // Has to be stored before the first read of the default view type in this process, because
    // that read fixes the value.
    defaults->setIntegerForKey(2, key);
    QCOMPARE(Tree::defaultViewTypeForNewDirectories(), 2);
    // Changed behind the tree's back: the kept value stands.
    defaults->setIntegerForKey(3, key);
    QCOMPARE(Tree::defaultViewTypeForNewDirectories(), 2);
    Tree::setDefaultViewTypeForNewDirectories(1);
    QCOMPARE(Tree::defaultViewTypeForNewDirectories(), 1);
    // The setter changes both the kept value and the stored setting: 1 replaces the 3 written
    // directly.
    QCOMPARE(defaults->integerForKey(key), 1);

    // Starts from whatever is set and flips it, so the check holds for either initial value. The
    // tree and the record class must answer alike, as they share one setting.
    const bool restore = Tree::shouldRestoreViewTypeWhenDirectoryChanges();
    Tree::setShouldRestoreViewTypeWhenDirectoryChanges(!restore);
    QCOMPARE(LHDirectoryStateRestore::shouldRestoreViewTypeWhenDirectoryChanges(), !restore);
    QCOMPARE(Tree::shouldRestoreViewTypeWhenDirectoryChanges(), !restore);
}

// No GUI is needed, but the event loop is, for scans and background saves.
QTEST_GUILESS_MAIN(TestLHDirectoryTreeViewState)
#include "tst_lhdirectorytreeviewstate.moc"

// A directory tree's root list as the program's own operations edit it: reads with and without
// the search filter, inserts at the sorted place or at a given index, replacements, removals,
// copies that begin, are cancelled or undone, and renames in manual and sorted order.
#include "filemanager/model/LHDirectoryStateRestoreInMemoryCache.h"
#include "filemanager/model/LHDirectoryTree.h"

#include "platform/files/SelfChangeRegistry.h"
#include "platform/runtime/MainQueue.h"

#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>

namespace {

using namespace fixtures;

using Tree = LHDirectoryTree;
using ItemPtr = LHFileURLImageBrowserItemPtr;
using Items = LHFileURLImageBrowserItemArray;

// In milliseconds. It limits the wait for filter results, which arrive some time after the filter
// string is set.
constexpr int Timeout = 30000;

// Takes the titles from the URL keys in list order, so a placeholder with no file on disk has a
// title too. A folder's trailing slash does not show: an item made as "sub/" reads "sub", and a
// test that cares about the slash has to compare URLs.
QStringList titles(const std::shared_ptr<LHFileItemOrderedSet> &set)
{
    QStringList names;
    for (LHFileURLImageBrowserItem *item : set->rawItems())
        names << LHArrangeFilesComparator::titleOfKey(item->urlKeyString()).toString();
    return names;
}

// Goes through an ordered set so that both overloads derive a title in the same way.
QStringList titles(const Items &items)
{
    return titles(std::make_shared<LHFileItemOrderedSet>(items));
}

// A tree on a temporary folder. The files named at creation exist on disk before the tree
// watches the folder; other items are placeholders the test puts into the root list itself.
struct Fixture
{
    // A failed check inside a constructor could not stop the calling test, so failures are
    // gathered in ok. Each test therefore checks ok before it relies on the files or the tree.
    explicit Fixture(const QStringList &files = {})
    {
        for (const QString &name : files)
            ok = ok && makeFile(dir.path(name));
        tree = Tree::initWithRootURL(dir.folderURL());
    }
    // The destructor body runs before the members go, so the folder watch ends while both the tree
    // and its folder still exist.
    ~Fixture() { tree->invalidateFolderWatch(); }

    // Needs no file on disk. Folder names are passed with a trailing slash, as in "sub/", and the
    // slash becomes part of the URL.
    ItemPtr item(const QString &name) const
    {
        return LHFileURLImageBrowserItem::itemWithFileURL(dir.url(name));
    }
    Items items(const QStringList &names) const
    {
        Items result;
        for (const QString &name : names)
            result.append(item(name));
        return result;
    }

    // Loads the saved state (a new record: the manual order) and forgets its changes so far.
    LHDirectoryStateRestorePtr loadCleanState()
    {
        // A record is clean when its change count equals the last saved one. Setting them equal
        // makes it clean without writing a state file, so a later isDirty() answers for the edits
        // made after this point.
        const LHDirectoryStateRestorePtr record = tree->stateRestore();
        record->setLastSavedChangeCount(record->changeCount());
        return record;
    }
    // Lists the folder under a sorting policy and waits for the sorted list.
    bool loadSorted(qint64 policy)
    {
        tree->setArrangeFilesPolicy(policy);
        // The three conditions have to hold together. With the scan over but the sort still
        // running, the list could already be filled and yet be out of order, and the index checks
        // in the tests would depend on timing.
        return waitUntil([this] {
            return !tree->isDoingHardScan() && !tree->isProcessing() && tree->isSortClean();
        });
    }
    // Reads the unfiltered list, so the answer stays complete while a search filter is set.
    QStringList rootTitles() const { return titles(tree->allItemsInRootUnfiltered()); }

    // The order of these members matters. The initial value of ok reads dir, so dir must come
    // first, and tree comes last so that it is released before the folder it works on.
    TestFolder dir;
    bool ok = dir.isValid();
    Tree::Ptr tree;
};

} // namespace

// Each test builds its own Fixture, so no test sees another's root list. What they share is set
// once in initTestCase: the home folder and the default arrange policy.
class TestLHDirectoryTreeRootLevel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void indexesOutOfRangeAreSkippedOrClamped();
    void insertAtInsertionIndex_data();
    void insertAtInsertionIndex();
    void editsMarkOnlyTheManualOrderDirty_data();
    void editsMarkOnlyTheManualOrderDirty();
    void replacingAnItem_data();
    void replacingAnItem();
    void indexOfItemUnfilteredFindsAnItemWhoseDateChanged();
    void filteredReadsFollowTheResults();

    void copyBeginsAtTheRootLevelOnly();
    void cancelledCopyRemovesThePlaceholder_data();
    void cancelledCopyRemovesThePlaceholder();
    void listingThatSawACancelledCopyDoesNotBringItBack();
    void listingStartedBeforeTheStoppedCopyTookItsFileBack();
    void finishedCopyShowsTheWholeFile();
    void undoneCopiesLeaveTheRootList();

    void renamesInManualOrder_data();
    void renamesInManualOrder();
    void renamesUnderASortingPolicy();

private:
    // Belongs to the test object and not to initTestCase, because the folder must outlast every
    // tree that keeps its state below this home.
    QTemporaryDir m_home;
};

void TestLHDirectoryTreeRootLevel::initTestCase()
{
    // Runs before any tree exists, so saved state and settings go to a temporary home. With the
    // default policy 0, a tree whose folder has no saved policy starts in manual order. The other
    // policies used here are 1 (by name), 2 (by date) and 21 (by name descending).
    QVERIFY(useAsHome(m_home));
    Tree::setDefaultArrangeFilesPolicy(0);
}

void TestLHDirectoryTreeRootLevel::indexesOutOfRangeAreSkippedOrClamped()
{
    // The list grows as [b, c], then [b, c, d] from index 99, then [a, b, c, d] from index -3. The
    // last insert at 4 adds e once and leaves a where it is.
    Fixture f;
    QVERIFY(f.ok);
    f.tree->insertItemsAtIndex(f.items({QStringLiteral("b"), QStringLiteral("c")}), 0);
    // Past the end goes to the end, below zero to the start.
    f.tree->insertItemAtIndex(f.item(QStringLiteral("d")), 99);
    f.tree->insertItemAtIndex(f.item(QStringLiteral("a")), -3);
    // An item given twice, or one already listed, goes in once.
    f.tree->insertItemsAtIndex(
        f.items({QStringLiteral("e"), QStringLiteral("e"), QStringLiteral("a")}), 4);
    // A null item is skipped and leaves no gap in the list.
    f.tree->insertItemAtIndex(nullptr, 0);
    QCOMPARE(f.rootTitles(), QStringList({"a", "b", "c", "d", "e"}));

    // Five items make 0 to 4 the valid indexes. Reads do not clamp as inserts do: -1 and 5 give
    // null, and of {1, 3, 5, 700} the last two are left out, which leaves b and d.
    QCOMPARE(f.tree->countOfItemsInRoot(), 5);
    QVERIFY(!f.tree->objectAtIndex(-1));
    QVERIFY(!f.tree->objectAtIndex(5));
    QCOMPARE(f.tree->objectAtIndex(4)->fileURL(), f.dir.url(QStringLiteral("e")));
    QCOMPARE(titles(f.tree->objectsAtIndexes({1, 3, 5, 700})), QStringList({"b", "d"}));
    QVERIFY(f.tree->objectsAtIndexes({}).isEmpty());
}

void TestLHDirectoryTreeRootLevel::insertAtInsertionIndex_data()
{
    QTest::addColumn<qint64>("policy");
    QTest::addColumn<bool>("sortClean");
    QTest::addColumn<qsizetype>("expectedIndex");
    QTest::addColumn<bool>("marksDirty");

    // Each row inserts b2 into a list of b1, b3 and b5. Manual order appends it at 3. By name it
    // goes between b1 and b3, at 1. Descending, the list is [b5, b3, b1] and b2 goes before b1, at
    // 2.
    QTest::newRow("manual order: at the end") << qint64(0) << true << qsizetype(3) << true;
    QTest::newRow("by name: in its place") << qint64(1) << true << qsizetype(1) << false;
    QTest::newRow("by name descending: in its place")
        << qint64(21) << true << qsizetype(2) << false;
    // A sort still running: the list is not in order yet.
    QTest::newRow("by name, sort not clean: at the end")
        << qint64(1) << false << qsizetype(3) << false;
}

void TestLHDirectoryTreeRootLevel::insertAtInsertionIndex()
{
    QFETCH(qint64, policy);
    QFETCH(bool, sortClean);
    QFETCH(qsizetype, expectedIndex);
    QFETCH(bool, marksDirty);

    Fixture f({QStringLiteral("b1"), QStringLiteral("b3"), QStringLiteral("b5")});
    QVERIFY(f.ok);
    const LHDirectoryStateRestorePtr record = f.loadCleanState();
    // No scan has filled the list in the manual case, so the test inserts the items itself. That
    // insert counts as a change, hence the second reset of the saved count; without it the record
    // would be dirty before the insert under test.
    if (policy == 0) {
        f.tree->insertItemsAtIndex(
            f.items({QStringLiteral("b1"), QStringLiteral("b3"), QStringLiteral("b5")}), 0);
        record->setLastSavedChangeCount(record->changeCount());
    } else {
        QVERIFY(f.loadSorted(policy));
    }
    // The flag is set after the list has loaded. In the "not clean" row the items are in fact in
    // order, so the flag alone moves the result from index 1 to index 3.
    f.tree->setIsSortClean(sortClean);
    const QStringList before = f.rootTitles();
    QCOMPARE(before.size(), 3);

    // The result tells whether the item went in and at which index it now stands. The next checks
    // compare that index with the list itself, so a right number with a wrong place would fail
    // too.
    const LHDirectoryTreeInsertItemResult inserted =
        f.tree->insertItemAtInsertionIndex(f.item(QStringLiteral("b2")));
    QVERIFY(inserted.didInsert);
    QCOMPARE(inserted.insertionIndex, expectedIndex);
    QCOMPARE(f.tree->objectAtIndex(expectedIndex)->fileURL(), f.dir.url(QStringLiteral("b2")));
    QCOMPARE(record->isDirty(), marksDirty);

    // The same URL again (a new item object): nothing changes, the listed item's place answers.
    record->setLastSavedChangeCount(record->changeCount());
    const QStringList after = f.rootTitles();
    const LHDirectoryTreeInsertItemResult again =
        f.tree->insertItemAtInsertionIndex(f.item(QStringLiteral("b3")));
    QVERIFY(!again.didInsert);
    // The expected place is looked up in the list because it differs by row: by name, [b1, b2, b3,
    // b5] has b3 at 2, while in manual order [b1, b3, b5, b2] has it at 1.
    QCOMPARE(again.insertionIndex, after.indexOf(QStringLiteral("b3")));
    QCOMPARE(f.rootTitles(), after);
    QVERIFY(!record->isDirty());
}

void TestLHDirectoryTreeRootLevel::editsMarkOnlyTheManualOrderDirty_data()
{
    QTest::addColumn<qint64>("policy");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("marksDirty");

    // Policy 0 expects every edit to mark the record, policy 2 expects none to. Removing an item
    // that is not listed changes nothing, so its row expects a clean record under both.
    for (const qint64 policy : {0, 2}) {
        const bool manual = policy == 0;
        // The joined row name is a temporary, which is fine because newRow copies its text.
        const QByteArray order = manual ? "manual order: " : "by date: ";
        QTest::newRow(order + "insert at index") << policy << "insertAt" << manual;
        QTest::newRow(order + "insert several") << policy << "insertSeveral" << manual;
        QTest::newRow(order + "remove") << policy << "remove" << manual;
        QTest::newRow(order + "remove several") << policy << "removeSeveral" << manual;
        QTest::newRow(order + "replace") << policy << "replace" << manual;
        QTest::newRow(order + "remove an unlisted item") << policy << "removeUnlisted" << false;
    }
}

void TestLHDirectoryTreeRootLevel::editsMarkOnlyTheManualOrderDirty()
{
    QFETCH(qint64, policy);
    QFETCH(QString, edit);
    QFETCH(bool, marksDirty);

    const QStringList names {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    Fixture f(names);
    QVERIFY(f.ok);
    // The record has to be loaded before the edits, since its dirty state is what the test
    // watches.
    const LHDirectoryStateRestorePtr record = f.loadCleanState();
    if (policy == 0)
        f.tree->insertItemsAtIndex(f.items(names), 0);
    else
        QVERIFY(f.loadSorted(policy));
    QCOMPARE(f.rootTitles().size(), 3);
    // Filling the list may itself have counted as a change. Resetting here, after the setup and
    // right before the edit, leaves the edit as the only thing that can make the record dirty.
    record->setLastSavedChangeCount(record->changeCount());

    // The names x, y, bb and zz have no file on disk, so the edits work on the list alone. The
    // replace case also checks its index, because a replacement that found nothing to replace
    // would return -1 and prove nothing about the dirty state.
    if (edit == QLatin1String("insertAt"))
        f.tree->insertItemAtIndex(f.item(QStringLiteral("x")), 1);
    else if (edit == QLatin1String("insertSeveral"))
        f.tree->insertItemsAtIndex(f.items({QStringLiteral("x"), QStringLiteral("y")}), 0);
    else if (edit == QLatin1String("remove"))
        f.tree->removeItem(f.item(QStringLiteral("b")));
    else if (edit == QLatin1String("removeSeveral"))
        f.tree->removeItems(f.items({QStringLiteral("a"), QStringLiteral("c")}));
    else if (edit == QLatin1String("replace"))
        QVERIFY(f.tree->returnInsertionIndexForReplacingItemWithItem(
                    f.item(QStringLiteral("b")), f.item(QStringLiteral("bb"))) >= 0);
    else if (edit == QLatin1String("removeUnlisted"))
        f.tree->removeItem(f.item(QStringLiteral("zz")));
    QCOMPARE(record->isDirty(), marksDirty);
}

void TestLHDirectoryTreeRootLevel::replacingAnItem_data()
{
    QTest::addColumn<qint64>("policy");
    QTest::addColumn<QString>("oldName");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<qsizetype>("expectedIndex");
    QTest::addColumn<QStringList>("expectedTitles");
    QTest::addColumn<bool>("rescans");

    // Manual order [c, a, b].
    QTest::newRow("manual order: in the old place")
        << qint64(0) << "a"
        << "z" << qsizetype(1) << QStringList {"c", "z", "b"} << false;
    // With no old place to take, the new item is not inserted and the answer is -1. A rescan is
    // left to find out what the folder holds.
    QTest::newRow("manual order: old item not listed")
        << qint64(0) << "q"
        << "z" << qsizetype(-1) << QStringList {"c", "a", "b"} << true;
    // "a" goes and "b", listed already, is not added a second time. The index is that of "b" after
    // the removal: it moves from 2 to 1.
    QTest::newRow("manual order: new item listed elsewhere")
        << qint64(0) << "a"
        << "b" << qsizetype(1) << QStringList {"c", "b"} << true;
    // By name [a, b, c].
    QTest::newRow("by name: in the sorted place")
        << qint64(1) << "a"
        << "bb" << qsizetype(1) << QStringList {"b", "bb", "c"} << false;
    // Without "a" the list is [b, c], so the answer is 1, the place of the "c" that was there
    // before.
    QTest::newRow("by name: new item listed already")
        << qint64(1) << "a"
        << "c" << qsizetype(1) << QStringList {"b", "c"} << true;
}

void TestLHDirectoryTreeRootLevel::replacingAnItem()
{
    QFETCH(qint64, policy);
    QFETCH(QString, oldName);
    QFETCH(QString, newName);
    QFETCH(qsizetype, expectedIndex);
    QFETCH(QStringList, expectedTitles);
    QFETCH(bool, rescans);

    Fixture f({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    QVERIFY(f.ok);
    // In manual order the list comes from the test and not from a scan. Any scan seen at the end
    // was therefore started by the replacement.
    if (policy == 0)
        f.tree->insertItemsAtIndex(
            f.items({QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")}), 0);
    else
        QVERIFY(f.loadSorted(policy));

    // Kept in a variable so that the list can be checked for this very item further down, not just
    // for one with the same URL.
    const ItemPtr newItem = f.item(newName);
    const qsizetype index =
        f.tree->returnInsertionIndexForReplacingItemWithItem(f.item(oldName), newItem);
    QCOMPARE(index, expectedIndex);
    QCOMPARE(f.rootTitles(), expectedTitles);
    // Not checked when a rescan is due, because the index may then be -1 or belong to an item that
    // was listed before the call.
    if (!rescans)
        QCOMPARE(f.tree->objectAtIndex(index), newItem);
    // Read right after the call, with no event loop turn between, so a scan the replacement asked
    // for is still running and has not yet changed the titles compared above.
    QCOMPARE(f.tree->isDoingHardScan(), rescans);
}

void TestLHDirectoryTreeRootLevel::indexOfItemUnfilteredFindsAnItemWhoseDateChanged()
{
    const QStringList names {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                             QStringLiteral("d"), QStringLiteral("e")};
    Fixture f(names);
    QVERIFY(f.ok);
    // Files made one after another can share a time stamp. Steps of 1000 seconds, from 1000000 for
    // "a" to 1004000 for "e", fix the order by date, oldest first, as a to e.
    for (qsizetype i = 0; i < names.size(); ++i)
        QVERIFY(setModificationTime(f.dir.path(names.at(i)),
                                    QDateTime::fromSecsSinceEpoch(1000000 + i * 1000)));
    QVERIFY(f.loadSorted(2));
    QCOMPARE(f.rootTitles(), names);

    // "b" is now the newest on disk; the list still has it second until the next sort.
    QVERIFY(setModificationTime(f.dir.path(QStringLiteral("b")),
                                QDateTime::fromSecsSinceEpoch(9000000)));
    // Drops the old date, so a comparison now puts "b" after "e" while the list still holds it at
    // index 1. A lookup that trusted the sorted order alone would search near the end and miss it.
    f.item(QStringLiteral("b"))->invalidateCachedFacts();
    for (qsizetype i = 0; i < names.size(); ++i)
        QCOMPARE(f.tree->indexOfItemUnfiltered(f.item(names.at(i))), i);
    // An item that is not listed and a null item give the same answer, so callers need one check.
    QCOMPARE(f.tree->indexOfItemUnfiltered(f.item(QStringLiteral("absent"))),
             LHFileItemOrderedSet::NotFound);
    QCOMPARE(f.tree->indexOfItemUnfiltered(nullptr), LHFileItemOrderedSet::NotFound);
}

void TestLHDirectoryTreeRootLevel::filteredReadsFollowTheResults()
{
    const QStringList names {QStringLiteral("annual report.pdf"), QStringLiteral("b.txt"),
                             QStringLiteral("Report 2.txt"), QStringLiteral("z.txt")};
    Fixture f(names);
    QVERIFY(f.ok);
    QVERIFY(f.loadSorted(1));
    // The full order is read from the tree and kept, to compare with after the filter is on.
    const QStringList all = f.rootTitles();

    // The match ignores case and may lie anywhere in the name: "report" finds both "annual
    // report.pdf" and "Report 2.txt".
    f.tree->setSearchFilterString(QStringLiteral("report"));
    if (!f.tree->areCurrentResultsFiltered())
        QSKIP("the search filter is not built in this tree");
    // Results arrive later than the call that sets the filter, so reading counts before this wait
    // could catch an unfinished result.
    QTRY_VERIFY_WITH_TIMEOUT(f.tree->filterContentsController()->hasFilteredContents(), Timeout);

    QCOMPARE(f.tree->countOfItemsInRoot(), 2);
    QCOMPARE(titles(f.tree->allItemsInRoot()), QStringList({"annual report.pdf", "Report 2.txt"}));
    // Under a filter, indexes count within the results. Index 1 is the second match, and index 2
    // is past the end although the whole list has four items. In the bulk read, 2 and 3 are
    // skipped in the same way.
    QCOMPARE(f.tree->objectAtIndex(1)->fileURL(), f.dir.url(QStringLiteral("Report 2.txt")));
    QVERIFY(!f.tree->objectAtIndex(2));
    QCOMPARE(titles(f.tree->objectsAtIndexes({0, 1, 2, 3})),
             QStringList({"annual report.pdf", "Report 2.txt"}));
    // The unfiltered reads see the whole list.
    QCOMPARE(f.rootTitles(), all);
    QCOMPARE(f.tree->indexOfItemUnfiltered(f.item(QStringLiteral("Report 2.txt"))),
             all.indexOf(QStringLiteral("Report 2.txt")));

    // A removed item leaves the results at once.
    f.tree->removeItem(f.item(QStringLiteral("annual report.pdf")));
    // Compared directly and not with a waiting check, so the results must already be updated when
    // removeItem returns: 2 matches become 1, and the 4 items of the whole list become 3.
    QCOMPARE(f.tree->countOfItemsInRoot(), 1);
    QCOMPARE(f.tree->allItemsInRootUnfiltered()->count(), 3);
}

// Copies

void TestLHDirectoryTreeRootLevel::copyBeginsAtTheRootLevelOnly()
{
    Fixture f;
    QVERIFY(f.ok);
    // "sub" is a real folder, so the copy to "sub/inner.bin" has an existing parent and is left
    // out for its level alone.
    QVERIFY(QDir(f.dir.path()).mkdir(QStringLiteral("sub")));
    f.tree->insertItemsAtIndex(f.items({QStringLiteral("a"), QStringLiteral("sub/")}), 0);

    f.tree->didBeginCopyingFileToDestination(f.dir.url(QStringLiteral("copy.bin")));
    f.tree->didBeginCopyingFileToDestination(f.dir.url(QStringLiteral("folder copy/")));
    // Below the root, and the root itself: not root-level items.
    f.tree->didBeginCopyingFileToDestination(f.dir.url(QStringLiteral("sub/inner.bin")));
    f.tree->didBeginCopyingFileToDestination(folderURL(f.dir.path()));
    // Twice the same destination: one item.
    f.tree->didBeginCopyingFileToDestination(f.dir.url(QStringLiteral("copy.bin")));
    // In manual order new placeholders go to the end in the order the copies began. Five calls add
    // two items, since the copy below the root, the one onto the root and the repeated one add
    // none.
    QCOMPARE(f.rootTitles(), QStringList({"a", "sub", "copy.bin", "folder copy"}));
    // Titles hide the slash, so the URL is compared to show that the folder placeholder kept it.
    QCOMPARE(f.tree->objectAtIndex(3)->fileURL(), f.dir.url(QStringLiteral("folder copy/")));
}

void TestLHDirectoryTreeRootLevel::cancelledCopyRemovesThePlaceholder_data()
{
    QTest::addColumn<QString>("listed");
    QTest::addColumn<QString>("reported");
    QTest::addColumn<bool>("isDirectory");
    QTest::addColumn<bool>("removed");

    // "listed" is the form the placeholder has in the root list, "reported" the form the cancelled
    // copy names. For a folder the two may differ by the trailing slash and still mean the same
    // item.
    QTest::newRow("folder listed with slash, reported without") << "f/"
                                                                << "f" << true << true;
    QTest::newRow("folder listed without slash, reported with") << "f"
                                                                << "f/" << true << true;
    QTest::newRow("folder in the same form") << "f/"
                                             << "f/" << true << true;
    QTest::newRow("file") << "f"
                          << "f" << false << true;
    // A file is exactly its URL.
    QTest::newRow("file reported with a slash") << "f"
                                                << "f/" << false << false;
}

void TestLHDirectoryTreeRootLevel::cancelledCopyRemovesThePlaceholder()
{
    QFETCH(QString, listed);
    QFETCH(QString, reported);
    QFETCH(bool, isDirectory);
    QFETCH(bool, removed);

    Fixture f;
    QVERIFY(f.ok);
    f.tree->insertItemsAtIndex(f.items({QStringLiteral("a"), listed, QStringLiteral("z")}), 0);
    // The item after the placeholder is selected; its position follows the removal.
    f.tree->setSelectedIndexPaths({platform::IndexPath(0, 2)});

    f.tree->copyfileToURLWasCancelled(f.dir.url(reported), isDirectory);
    // The list is [a, f, z] with z selected at 2. Taking out the placeholder moves z to 1 and the
    // selection must move with it; otherwise index 2 would point past the end.
    if (removed) {
        QCOMPARE(f.rootTitles(), QStringList({"a", "z"}));
        QCOMPARE(f.tree->selectedIndexPaths(), platform::IndexPathSet({platform::IndexPath(0, 1)}));
    } else {
        QCOMPARE(f.rootTitles().size(), 3);
        QCOMPARE(f.tree->selectedIndexPaths(), platform::IndexPathSet({platform::IndexPath(0, 2)}));
    }
    // Holds in both cases: whether or not the index moved, the selected item is still z.
    QCOMPARE(titles(f.tree->selectedItems()), QStringList({"z"}));

    // A copy cancelled below the root leaves the root list alone.
    const QStringList before = f.rootTitles();
    f.tree->copyfileToURLWasCancelled(f.dir.url(QStringLiteral("z/inner")), false);
    QCOMPARE(f.rootTitles(), before);
}

void TestLHDirectoryTreeRootLevel::listingThatSawACancelledCopyDoesNotBringItBack()
{
    Fixture f({QStringLiteral("a")});
    QVERIFY(f.ok);
    QVERIFY(f.loadSorted(1));
    QCOMPARE(f.rootTitles(), QStringList({"a"}));

    // A listing runs while a copy's partial file is there, before the copy's placeholder is
    // listed; its result reaches the tree only after the copy was stopped and the file removed.
    const QString partial = f.dir.path(QStringLiteral("big.bin"));
    QVERIFY(makeFile(partial));
    f.tree->startScanning();
    // One turn of the event loop lets the scan get going. The wait that follows blocks this thread
    // without running the loop, so the listing has read "big.bin" from disk but has not delivered
    // its result yet.
    QCoreApplication::processEvents();
    f.tree->fileTreeScanQueue().waitUntilAllOperationsAreFinished();
    f.tree->didBeginCopyingFileToDestination(f.dir.url(QStringLiteral("big.bin")));
    QVERIFY(QFile::remove(partial));
    f.tree->copyfileToURLWasCancelled(f.dir.url(QStringLiteral("big.bin")), false);

    // Waiting here runs the event loop again, and the held listing is delivered. It names a file
    // that is gone, and the tree has to leave it out.
    QVERIFY(waitUntil([&f] { return !f.tree->isDoingHardScan() && !f.tree->isProcessing(); }));
    QCOMPARE(f.rootTitles(), QStringList({"a"}));

    // A file of that name made again later is listed as any other.
    QVERIFY(makeFile(partial));
    // The name must not stay barred for good: a scan begun after the cancellation reports a file
    // that is really there.
    f.tree->startScanning();
    QVERIFY(waitUntil([&f] { return f.rootTitles().size() == 2; }));
    QCOMPARE(f.rootTitles(), QStringList({"a", "big.bin"}));
}

void TestLHDirectoryTreeRootLevel::listingStartedBeforeTheStoppedCopyTookItsFileBack()
{
    Fixture f({QStringLiteral("a")});
    QVERIFY(f.ok);
    QVERIFY(f.loadSorted(1));

    // The copy is stopped while no listing runs; one starts in the moment before the copy has
    // removed its partial file, and delivers once the file is gone.
    const QString partial = f.dir.path(QStringLiteral("big.bin"));
    QVERIFY(makeFile(partial));
    f.tree->didBeginCopyingFileToDestination(f.dir.url(QStringLiteral("big.bin")));
    // The partial file is still on disk at this point. The cancellation takes the placeholder out
    // at once, as the next check shows without waiting.
    f.tree->copyfileToURLWasCancelled(f.dir.url(QStringLiteral("big.bin")), false);
    QCOMPARE(f.rootTitles(), QStringList({"a"}));
    // Differs from the test above in order: this scan starts after the cancellation, so
    // remembering which scans were running when the copy stopped would not be enough to drop the
    // file.
    f.tree->startScanning();
    QCoreApplication::processEvents();
    f.tree->fileTreeScanQueue().waitUntilAllOperationsAreFinished();
    // Must fall between the end of the listing and its delivery. Removed earlier, the file would
    // not be in the listing at all, and the test would pass without showing anything.
    QVERIFY(QFile::remove(partial));

    QVERIFY(waitUntil([&f] { return !f.tree->isDoingHardScan() && !f.tree->isProcessing(); }));
    QCOMPARE(f.rootTitles(), QStringList({"a"}));
}

void TestLHDirectoryTreeRootLevel::finishedCopyShowsTheWholeFile()
{
    Fixture f({QStringLiteral("a")});
    QVERIFY(f.ok);
    QVERIFY(f.loadSorted(1));
    // Listed while the copy had written nothing yet; its facts are read, and kept.
    const QString path = f.dir.path(QStringLiteral("big.bin"));
    const QUrl url = f.dir.url(QStringLiteral("big.bin"));
    QVERIFY(makeFile(path));
    f.tree->startScanning();
    QVERIFY(waitUntil([&f] { return f.rootTitles().size() == 2 && !f.tree->isProcessing(); }));
    // Looks the item up afresh on each call, because a refresh may put another object in its
    // place. It gives null when the URL is not listed, so callers check that first.
    const auto listed = [&] { return f.tree->allItemsInRootUnfiltered()->itemForURL(url); };
    QVERIFY(listed());
    QCOMPARE(listed()->sortFacts().size, quint64(0));

    // The rest is written as this process's copy writes, which the watcher leaves out.
    platform::SelfChangeRegistry::shared().noteChange(path);
    const QByteArray rest(5000, 'x');
    {
        // The inner block closes the file, which writes out what QFile still buffers. The size on
        // disk is then the full 5000 bytes before the copy is reported as finished.
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        QCOMPARE(file.write(rest), rest.size());
    }
    f.tree->didFinishCopyingFileToDestination(url);
    // The size has to go from the kept 0 to 5000, so the finish notice must drop the old facts and
    // not just confirm that the item is listed.
    QVERIFY(waitUntil([&] { return listed() && listed()->sortFacts().size == quint64(5000); }));
    QCOMPARE(f.rootTitles(), QStringList({"a", "big.bin"}));
}

void TestLHDirectoryTreeRootLevel::undoneCopiesLeaveTheRootList()
{
    Fixture f;
    QVERIFY(f.ok);
    f.tree->insertItemsAtIndex(f.items({QStringLiteral("a"), QStringLiteral("b copy"),
                                        QStringLiteral("c"), QStringLiteral("d copy/")}),
                               0);
    f.tree->setSelectedIndexPaths({platform::IndexPath(0, 1), platform::IndexPath(0, 2)});

    // The first list holds copies at the root level, the second those below it. From [a, b copy,
    // c, d copy] the two root copies go. "b copy" leaves the selection with its item, and "c"
    // stays selected while its index falls from 2 to 1.
    f.tree->copiedFilesAtURLsWereUndoneRootLevel(
        {f.dir.url(QStringLiteral("b copy")), f.dir.url(QStringLiteral("d copy/"))},
        {f.dir.url(QStringLiteral("a/inner copy"))});
    QCOMPARE(f.rootTitles(), QStringList({"a", "c"}));
    QCOMPARE(titles(f.tree->selectedItems()), QStringList({"c"}));
    QCOMPARE(f.tree->selectedIndexPaths(), platform::IndexPathSet({platform::IndexPath(0, 1)}));

    // Nothing to undo: nothing changes.
    f.tree->copiedFilesAtURLsWereUndoneRootLevel({}, {});
    QCOMPARE(f.rootTitles(), QStringList({"a", "c"}));
}

// Renames

void TestLHDirectoryTreeRootLevel::renamesInManualOrder_data()
{
    // Old and new names pair up by position, so in the first row b becomes x, a becomes y and c
    // becomes z, each at its old index.
    QTest::addColumn<QStringList>("oldNames");
    QTest::addColumn<QStringList>("newNames");
    QTest::addColumn<QStringList>("expectedTitles");

    // The list is [d, b, a, c].
    QTest::newRow("three renamed keep their places")
        << QStringList {"b", "a", "c"} << QStringList {"x", "y", "z"}
        << QStringList {"d", "x", "y", "z"};
    // Both new names are still listed as old ones when the rename arrives. Handled one pair after
    // the other, b to a would collide with the a not yet renamed, so the places have to be settled
    // for the pairs together.
    QTest::newRow("names swapped")
        << QStringList {"b", "a"} << QStringList {"a", "b"} << QStringList {"d", "a", "b", "c"};
    // "d" becomes "e" in place at 0. "q" has no place to hand on, so "r" goes to the end.
    QTest::newRow("old item not listed: appended")
        << QStringList {"q", "d"} << QStringList {"r", "e"}
        << QStringList {"e", "b", "a", "c", "r"};
    // Without a partner for each name no place can be passed on: b and a are removed, which leaves
    // [d, c], and x is appended.
    QTest::newRow("unequal lengths: new items at the end")
        << QStringList {"b", "a"} << QStringList {"x"} << QStringList {"d", "c", "x"};
    QTest::newRow("nothing renamed")
        << QStringList {} << QStringList {} << QStringList {"d", "b", "a", "c"};
}

void TestLHDirectoryTreeRootLevel::renamesInManualOrder()
{
    QFETCH(QStringList, oldNames);
    QFETCH(QStringList, newNames);
    QFETCH(QStringList, expectedTitles);

    Fixture f;
    QVERIFY(f.ok);
    const LHDirectoryStateRestorePtr record = f.loadCleanState();
    f.tree->insertItemsAtIndex(f.items({QStringLiteral("d"), QStringLiteral("b"),
                                        QStringLiteral("a"), QStringLiteral("c")}),
                               0);
    f.tree->setSelectedIndexPaths({platform::IndexPath(0, 0)});
    // Clears the change made by filling the list, so the last check speaks for the rename alone.
    // Unlike inserts and removals in manual order, a rename leaves the record clean.
    record->setLastSavedChangeCount(record->changeCount());

    f.tree->informTreeThatRootLevelItemsWereRenamedToItems(f.items(oldNames), f.items(newNames));
    QCOMPARE(f.rootTitles(), expectedTitles);
    // The selection and the saved state are the caller's business here.
    QCOMPARE(f.tree->selectedIndexPaths(), platform::IndexPathSet({platform::IndexPath(0, 0)}));
    QVERIFY(!record->isDirty());
}

void TestLHDirectoryTreeRootLevel::renamesUnderASortingPolicy()
{
    Fixture f({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
    QVERIFY(f.ok);
    QVERIFY(f.loadSorted(1));
    QCOMPARE(f.rootTitles(), QStringList({"a", "b", "c", "d"}));

    // Each new item goes to its sorted place.
    f.tree->informTreeThatRootLevelItemsWereRenamedToItems(
        f.items({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d")}),
        f.items({QStringLiteral("e"), QStringLiteral("bb"), QStringLiteral("0")}));
    QCOMPARE(f.rootTitles(), QStringList({"0", "bb", "c", "e"}));

    // Renames below the root are changes for the loaded columns, not for the root list.
    f.tree->informTreeThatDescendantsAtURLsWereRenamedToDescendantURLs(
        {f.dir.url(QStringLiteral("c/old"))}, {f.dir.url(QStringLiteral("c/new"))});
    QCOMPARE(f.rootTitles(), QStringList({"0", "bb", "c", "e"}));
}

// Supplies a main function with an event loop but no GUI, which the waits above need to receive
// scan results. The moc file is included below because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TestLHDirectoryTreeRootLevel)
#include "tst_lhdirectorytreerootlevel.moc"

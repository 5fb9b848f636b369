/*
 * Exercises how a directory tree keeps track of the folder items whose children are loaded, one
 * group for ordinary folders and another for folders opened through aliases. Each tree test builds
 * a fixture with recording views, registers items, and tells the views which items they show. It
 * then edits children, hands over change events, evicts cache entries or alters real folders, and
 * checks the children, the groups and the shared call log. The tree's own watcher is paused, so a
 * change below the root reaches the tree when a test passes it on, whereas alias targets are
 * watched for real.
 */
#include "DirectoryTreeTestViews.h"

#include "filemanager/model/LHDirectoryTree.h"
#include "filemanager/model/LHDirectoryTree_p.h"
#include "filemanager/model/LHFileURLImageBrowserItemAliasDirectoryTracker.h"
#include "filemanager/model/LHFileURLImageBrowserItem_RootTreeItem.h"

#include "imagebrowser/LHCachedImageThumbnail.h"
#include "imagebrowser/LHImageBrowserCollectionView.h"

#include "platform/runtime/MainQueue.h"

#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace fixtures;

using Tree = LHDirectoryTree;
using Item = LHFileURLImageBrowserItem;
using ItemPtr = LHFileURLImageBrowserItemPtr;
using ItemArray = LHFileURLImageBrowserItemArray;
using Tracker = LHFileURLImageBrowserItemAliasDirectoryTracker;

// Milliseconds, as the QTRY macros expect. It is an upper bound and not a delay: they poll and go
// on as soon as the condition holds, so a large value costs time only when a test fails.
constexpr int Timeout = 30000;
// Background releases come this long after the hand-off here, not the application's ten seconds.
constexpr std::chrono::milliseconds ReleaseDelay(100);

// Builds the event a watcher would deliver, so a test can choose the flags and the URL freely,
// even for paths that do not exist on disk.
LHDirectoryWatcherChangePtr change(quint32 flags, const QUrl &url)
{
    return LHDirectoryWatcherChange::changeWithFSEventFlags(flags, url, false);
}

// Items that note on which thread they end.
std::atomic<int> g_probesEndedOnMainThread {0};
// Both counters are atomic because a destructor may run on a background thread while the main
// thread polls the value.
std::atomic<int> g_probesEndedElsewhere {0};

// Derives from the item so that it can sit in an ordinary item array. The factory itemWithFileURL
// yields plain items, which is why this type hands the construction tag to the base class itself
// and is created with make_shared.
class ProbeItem : public LHFileURLImageBrowserItem
{
public:
    explicit ProbeItem(const QUrl &url)
        : LHFileURLImageBrowserItem(ConstructionTag(), url)
    { }
    // Runs on whichever thread drops the last shared pointer, so the counter that rises tells
    // where the release took place.
    ~ProbeItem() override
    {
        ++(platform::isMainThread() ? g_probesEndedOnMainThread : g_probesEndedElsewhere);
    }
};

// Plain items for files that need not exist: "/nowhere/<prefix>00000" and on.
ItemArray syntheticItems(int count, const QString &prefix = QStringLiteral("f"))
{
    ItemArray items;
    items.reserve(count);
    // The number is padded to five digits, so that 12 becomes "f00012" and the order by name
    // equals the order by number. That holds for counts up to 100,000.
    for (int i = 0; i < count; ++i)
        items.append(Item::itemWithFileURL(QUrl::fromLocalFile(
            QStringLiteral("/nowhere/%1%2").arg(prefix).arg(i, 5, 10, QLatin1Char('0')))));
    return items;
}

// Takes weak references, so a test can see whether items live on without keeping them alive
// itself. The caller must still drop its own strong array before counting.
QList<std::weak_ptr<Item>> weakly(const ItemArray &items)
{
    QList<std::weak_ptr<Item>> weak;
    for (const ItemPtr &item : items)
        weak.append(item);
    return weak;
}

// An item counts as alive while anybody still holds a strong pointer to it, including a release
// that has been put off.
int countAlive(const QList<std::weak_ptr<Item>> &items)
{
    return int(std::count_if(items.cbegin(), items.cend(),
                             [](const std::weak_ptr<Item> &each) { return !each.expired(); }));
}

// Gives the names in the order of the collection. A folder URL ends in a slash, and its fileName()
// would be empty, so the slash is stripped first: "/nowhere/d/" gives "d". A folder with no
// collection and one with an empty collection both give an empty list; tests that care also ask
// isChildrenCacheInstantiated().
QStringList childNames(const ItemPtr &item)
{
    QStringList names;
    if (const auto children = item->childrenCache()) {
        for (LHFileURLImageBrowserItem *child : children->rawItems())
            names << child->fileURL().adjusted(QUrl::StripTrailingSlash).fileName();
    }
    return names;
}

// For comparisons where the order of the children is not what is being tested, such as after a
// folder has been listed from disk.
QStringList sortedChildNames(const ItemPtr &item)
{
    QStringList names = childNames(item);
    names.sort();
    return names;
}

// A tree on "root" of a temporary folder, with the list and column views and their controllers
// recording into one log. The tree's own watcher is paused: the tests hand it changes themselves.
struct Fixture : DirectoryTreeTestViewSet, TestFolder
{
    // Leaving out a view means the tree is never told of it; the view object itself still exists
    // in the base class. Tests use this to run the same edit with both views, with the list alone,
    // or with none.
    explicit Fixture(bool withBrowser = true, bool withOutline = true)
    {
        // The folder has to exist before the tree is rooted on it. A failure is only logged, since
        // a constructor cannot end the test function that is creating the fixture.
        if (!folder(QStringLiteral("root")))
            qWarning("No root folder for the tree");
        tree = Tree::initWithRootURL(folderURL(QStringLiteral("root")));
        tree->setDelegate(&delegate);
        if (withOutline)
            tree->setOutlineView(&outline);
        if (withBrowser)
            tree->setBrowser(&browser);
        // Paused before any test touches the disk; otherwise the same change could arrive twice,
        // once from the watcher and once from the test.
        tree->pauseWatch();
        // A watcher stopped while its thread still starts up races inside Qt's event loop, out
        // of ThreadSanitizer's sight: let it settle first.
        const bool running = waitUntil(
            [this] { return tree->dirWatcher() && tree->dirWatcher()->isStreamRunning(); });
        if (!running)
            qWarning("The tree's watcher did not start");
    }
    // Runs before the base classes are destroyed, so the views, the delegate and the temporary
    // folder still exist while the watch is shut down. It also runs when a failed check returns
    // early from a test.
    ~Fixture() { tree->invalidateFolderWatch(); }

    // What the views were sent, without the owner's calls.
    QStringList viewCalls() const
    {
        // The log is shared with the controllers, whose entries begin with "list." or "column.".
        // Keeping only the two view prefixes preserves the order of the calls among the views.
        QStringList calls;
        for (const QString &call : log.calls) {
            if (call.startsWith(QLatin1String("browser.")) ||
                call.startsWith(QLatin1String("outline.")))
                calls << call;
        }
        return calls;
    }

    // A folder below the root whose children are loaded, the tree being its loading delegate.
    ItemPtr loadedFolder(const QString &relative, const QStringList &files = {})
    {
        // Returns null if a folder or file cannot be made or if the loading does not finish in
        // time, so callers check the result before using it.
        if (!folder(relative))
            return nullptr;
        for (const QString &file : files) {
            if (!makeFile(path(relative + u'/' + file)))
                return nullptr;
        }
        ItemPtr item = Item::itemWithFileURL(folderURL(relative));
        // Comes before children(), so that the item already has its loading delegate when the
        // listing starts.
        item->isLeafItemSettingChildLoaderDelegateIfNO(tree);
        // The return value is ignored because the listing goes on after the call. The folder
        // counts as loaded once the collection exists and processing has ended; checking only one
        // of the two could accept a folder that is still being read.
        item->children();
        const auto loaded = [&item] {
            return item->isChildrenCacheInstantiated() && !item->isProcessingChildren();
        };
        if (!waitUntil(loaded))
            return nullptr;
        return item;
    }

    // A folder item whose children are set directly.
    static ItemPtr folderWithChildren(const QString &path, const ItemArray &children)
    {
        // The added slash makes this a folder URL, the same form that folderURL() items have. No
        // listing takes place, so the path need not exist and the children keep the order given.
        ItemPtr item = Item::itemWithFileURL(QUrl::fromLocalFile(path + u'/'));
        item->setChildrenCache(std::make_shared<LHFileItemOrderedSet>(children));
        return item;
    }

    // Being a member of the derived class, this pointer is released before the base classes that
    // own the views and the log.
    Tree::Ptr tree;
};

} // namespace

// Qt Test calls each private slot as a test. initTestCase() runs once, init() runs before every
// test and every data row, and a slot ending in _data supplies the rows for the test of the same
// name.
class TestLHDirectoryTreeLoadedColumns : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    // The group and the lists derived from it
    void registrationKeepsEachItemOnceAtTheEnd();
    void visibleListsFollowTheViews();

    // Editing the children of a column item
    void addingAndRemovingChildren_data();
    void addingAndRemovingChildren();
    void insertingFallsBackToARescanWhenNoViewShowsTheColumn_data();
    void insertingFallsBackToARescanWhenNoViewShowsTheColumn();
    void replacingAChild_data();
    void replacingAChild();

    // Changes below the root
    void changesWithoutColumnItemsDoNothing();
    void mustScanSubdirectoriesOnHiddenAndShownColumns_data();
    void mustScanSubdirectoriesOnHiddenAndShownColumns();
    void removedFolderLeavesTheGroupAndUpdatesFanOut();
    void hardResetDropsGoneColumnsAndEmptiesAnUnseenGroup();
    void loadedChildrenReachTheOutlineAndTheBrowser_data();
    void loadedChildrenReachTheOutlineAndTheBrowser();

    // Memory
    void eviction_data();
    void eviction();
    void evictionOffTheMainThreadIsDecidedOnIt();
    void largeArrayThreshold_data();
    void largeArrayThreshold();
    void largeArraysAreReleasedLaterOffTheMainThread();

    // Services
    void thumbnailRemovalThreshold_data();
    void thumbnailRemovalThreshold();
    void attributeChangesReachEveryControllerUntilInvalidation();
    void processingFlagFollowsShownColumns();

    // Alias folders
    void aliasTargetDeletedTurnsTheAliasIntoALeaf();
    void aliasTargetMovedIsFollowed();
    void aliasChangesGoToTheColumnsOfTheirOwnAlias();
    void removedAliasesTakeTheirColumnsAlong();
    void copyNoticesReachTheAliasColumnsHoldingTheFolder();
};

// The check of the default delay must come before the line that replaces it. The short delay then
// applies to the whole run, which keeps the tests that wait for a background release fast.
void TestLHDirectoryTreeLoadedColumns::initTestCase()
{
    // Redirects the standard locations to test folders, so nothing is read from or written to the
    // user's own settings or caches.
    QStandardPaths::setTestModeEnabled(true);
    // The application's own delay stays as it is.
    QVERIFY(directorytree::backgroundReleaseDelay() == std::chrono::seconds(10));
    directorytree::setBackgroundReleaseDelayForTesting(ReleaseDelay);
}

// Both settings are static and outlive a fixture. A failed check returns from a test before its
// own clean-up lines, so they are reset here, ahead of the next test.
void TestLHDirectoryTreeLoadedColumns::init()
{
    Item::setCanLoadAliasFolderChildren(false);
    Tracker::setWillStopWatchingHookForTesting(nullptr);
}

// Checks the group and its cache together: adding an item again must neither duplicate it nor
// leave it at its old position.
void TestLHDirectoryTreeLoadedColumns::registrationKeepsEachItemOnceAtTheEnd()
{
    Fixture f;
    const ItemArray items = syntheticItems(3, QStringLiteral("d"));
    // A separate object with the URL of items[0], as happens when the same folder is opened again
    // through a new item.
    const ItemPtr twin = Item::itemWithFileURL(items[0]->fileURL());
    f.tree->addItemToColumnsWithLoadedChildrenGroup(items[0]);
    f.tree->addItemToColumnsWithLoadedChildrenGroup(items[1]);
    f.tree->addItemToColumnsWithLoadedChildrenGroup(items[0]);
    // Adding 0, 1, 0 gives the order 1, 0: the second registration moves the item to the end. The
    // cache holds two entries and not three, so it stays in step with the list.
    QCOMPARE(f.tree->columnItemsWithLoadedChildren(), (ItemArray {items[1], items[0]}));
    QCOMPARE(f.tree->columnItemsWithLoadedChildrenCache().count(), 2);
    QCOMPARE(f.tree->columnItemsWithLoadedChildrenCache().name(),
             QLatin1String(Tree::ColumnItemsCacheName));

    // An equal item takes the place of the one registered before it.
    f.tree->addItemToColumnsWithLoadedChildrenGroup(twin);
    QCOMPARE(f.tree->columnItemsWithLoadedChildren(), (ItemArray {items[1], twin}));

    // Alias-expanded items have a list of their own, by identity.
    items[2]->setIsItemExpandedInColumnViewFromAliasDirectory(true);
    f.tree->addItemToColumnsWithLoadedChildrenGroup(items[2]);
    f.tree->addItemToColumnsWithLoadedChildrenGroup(items[2]);
    QCOMPARE(f.tree->aliasExpanded_columnItemsWithLoadedChildren(), ItemArray {items[2]});
    QCOMPARE(f.tree->columnItemsWithLoadedChildren().size(), 2);

    // One call takes an ordinary item and an alias-expanded one, so the removal has to look in
    // both lists. Of the ordinary items only twin is left.
    f.tree->removeItemsFromColumnsWithLoadedChildrenGroup({items[1], items[2]});
    QCOMPARE(f.tree->columnItemsWithLoadedChildren(), ItemArray {twin});
    QVERIFY(f.tree->aliasExpanded_columnItemsWithLoadedChildren().isEmpty());
}

// An ordinary item counts as visible if the browser has a column for it or the outline has an
// expanded row for it. The results keep the order of registration.
void TestLHDirectoryTreeLoadedColumns::visibleListsFollowTheViews()
{
    Fixture f;
    const ItemArray items = syntheticItems(4, QStringLiteral("d"));
    const ItemArray aliases = syntheticItems(2, QStringLiteral("a"));
    for (const ItemPtr &item : items)
        f.tree->addItemToColumnsWithLoadedChildrenGroup(item);
    for (const ItemPtr &alias : aliases) {
        alias->setIsItemExpandedInColumnViewFromAliasDirectory(true);
        f.tree->addItemToColumnsWithLoadedChildrenGroup(alias);
    }
    // items[0] is shown as a column, items[1] as an expanded row and items[2] as a collapsed row,
    // while items[3] and aliases[0] appear nowhere. Each way of being shown or hidden is thus
    // covered once.
    f.browser.columns.insert(items[0].get(), 1);
    f.outline.rows.insert(items[1].get(), 3);
    f.outline.expanded.insert(items[1].get());
    f.outline.rows.insert(items[2].get(), 4); // a row, but collapsed
    f.browser.columns.insert(aliases[1].get(), 2);

    QCOMPARE(f.tree->visibleColumnItemsWithLoadedChildren(), (ItemArray {items[0], items[1]}));
    QCOMPARE(f.tree->aliasExpanded_visibleColumnItemsWithLoadedChildren(), ItemArray {aliases[1]});

    // Without a browser only expanded rows count, and no alias column is shown.
    f.tree->setBrowser(nullptr);
    QCOMPARE(f.tree->visibleColumnItemsWithLoadedChildren(), ItemArray {items[1]});
    QVERIFY(f.tree->aliasExpanded_visibleColumnItemsWithLoadedChildren().isEmpty());
}

// The column starts as a, c; then d is added, and after it b. With policy 1 and a clean sort, b
// goes between a and c. In the other rows each new child goes to the end, which leaves d ahead of
// b.
void TestLHDirectoryTreeLoadedColumns::addingAndRemovingChildren_data()
{
    QTest::addColumn<qint64>("columnPolicy");
    QTest::addColumn<bool>("sortClean");
    QTest::addColumn<QStringList>("afterAdd");

    QTest::newRow("sorted by name") << qint64(1) << true << QStringList {"a", "b", "c", "d"};
    QTest::newRow("manual order appends") << qint64(0) << true << QStringList {"a", "c", "d", "b"};
    QTest::newRow("unsorted appends") << qint64(1) << false << QStringList {"a", "c", "d", "b"};
}

void TestLHDirectoryTreeLoadedColumns::addingAndRemovingChildren()
{
    // Each QFETCH must use the name and the type given to addColumn; Qt Test aborts on a mismatch.
    QFETCH(qint64, columnPolicy);
    QFETCH(bool, sortClean);
    QFETCH(QStringList, afterAdd);

    Fixture f;
    // The tree's policy is 1 in every row, while the column's own policy varies. The manual-order
    // row therefore shows that the column's policy decides where a child goes.
    f.tree->setArrangeFilesPolicy(1);
    const auto file = [](const QString &name) {
        return Item::itemWithFileURL(QUrl::fromLocalFile(QStringLiteral("/nowhere/d/") + name));
    };
    const ItemPtr a = file(QStringLiteral("a"));
    const ItemPtr c = file(QStringLiteral("c"));
    const ItemPtr column = Fixture::folderWithChildren(QStringLiteral("/nowhere/d"), {a, c});
    column->setArrangeFilesPolicy(columnPolicy);
    column->setIsSortClean(sortClean);
    // Shown in both views at once, so each edit has to reload both the browser column and the
    // outline row.
    f.browser.columns.insert(column.get(), 2);
    f.outline.rows.insert(column.get(), 5);
    f.log.clear();

    const ItemPtr b = file(QStringLiteral("b"));
    const ItemPtr d = file(QStringLiteral("d"));
    f.tree->addItemAsChildInColumnItem(d, column);
    f.tree->addItemsAsChildrenInColumnItem({b}, column);
    QCOMPARE(childNames(column), afterAdd);
    // Two calls, two pairs of entries: the views are told after each edit, the browser first.
    QCOMPARE(f.log.calls,
             (QStringList {"browser.reloadColumn", "outline.reloadItem", "browser.reloadColumn",
                           "outline.reloadItem"}));
    QCOMPARE(f.browser.reloadedColumns, (QList<qint64> {2, 2}));
    QCOMPARE(f.outline.reloadedItems.last(), qMakePair(column, true));

    // A removed child that was itself an open folder leaves the group.
    f.tree->addItemToColumnsWithLoadedChildrenGroup(b);
    f.log.clear();
    // The first call removes two children and the second removes one. The counts below are 2 and
    // not 3, since the views reload once per call rather than once per child.
    f.tree->removeItemsAsChildrenInColumnItem({b, c}, column);
    f.tree->removeItemAsChildInColumnItem(a, column);
    QCOMPARE(childNames(column), QStringList {"d"});
    QVERIFY(f.tree->columnItemsWithLoadedChildren().isEmpty());
    QCOMPARE(f.log.count(QStringLiteral("browser.reloadColumn")), 2);
    QCOMPARE(f.log.count(QStringLiteral("outline.reloadItem")), 2);
}

// A column or row of -1 means that the view does not show the item. Only a tree with both views,
// neither of which shows the column, rescans; with a view missing, not being shown is no reason to
// do so.
void TestLHDirectoryTreeLoadedColumns::insertingFallsBackToARescanWhenNoViewShowsTheColumn_data()
{
    QTest::addColumn<bool>("withBrowser");
    QTest::addColumn<bool>("withOutline");
    QTest::addColumn<qint64>("column");
    QTest::addColumn<qint64>("row");
    QTest::addColumn<bool>("rescans");

    QTest::newRow("shown as a column") << true << true << qint64(1) << qint64(-1) << false;
    QTest::newRow("shown as a row") << true << true << qint64(-1) << qint64(2) << false;
    QTest::newRow("both views, shown nowhere") << true << true << qint64(-1) << qint64(-1) << true;
    QTest::newRow("list view only, not shown")
        << false << true << qint64(-1) << qint64(-1) << false;
    QTest::newRow("no view") << false << false << qint64(-1) << qint64(-1) << false;
}

// The children are edited in every row of the table, including the one that rescans. The rescan
// comes on top of the edit and does not replace it, unlike in replacingAChild().
void TestLHDirectoryTreeLoadedColumns::insertingFallsBackToARescanWhenNoViewShowsTheColumn()
{
    QFETCH(bool, withBrowser);
    QFETCH(bool, withOutline);
    QFETCH(qint64, column);
    QFETCH(qint64, row);
    QFETCH(bool, rescans);

    Fixture f(withBrowser, withOutline);
    const ItemArray children = syntheticItems(2);
    const ItemPtr columnItem = Fixture::folderWithChildren(QStringLiteral("/nowhere/d"), children);
    if (column != -1)
        f.browser.columns.insert(columnItem.get(), column);
    if (row != -1)
        f.outline.rows.insert(columnItem.get(), row);

    const ItemArray added = syntheticItems(2, QStringLiteral("n"));
    // Index 1 puts the pair behind f00000 in the given order. The next call passes 99 for a
    // collection of four, and the item lands at the end: an index past the end is cut back rather
    // than refused.
    f.tree->insertItemsAsChildrenInColumnItemAtIndex(added, columnItem, 1);
    f.tree->insertItemAsChildInColumnItemAtIndex(syntheticItems(1, QStringLiteral("z")).first(),
                                                 columnItem, 99);
    QCOMPARE(childNames(columnItem),
             (QStringList {"f00000", "n00000", "n00001", "f00001", "z00000"}));
    // A rescan shows itself through the delegate, which is told that an update is about to begin.
    QCOMPARE(f.delegate.willBeginUpdate > 0, rescans);
    // One reload for each of the two insertions, and only in the view that shows the column.
    QCOMPARE(f.log.count(QStringLiteral("browser.reloadColumn")), column != -1 ? 2 : 0);
    QCOMPARE(f.log.count(QStringLiteral("outline.reloadItem")), row != -1 ? 2 : 0);
}

// An expected index of NotFound stands for a replacement that was not made: the children stay b,
// d, f, no view is called, and the tree rescans instead.
void TestLHDirectoryTreeLoadedColumns::replacingAChild_data()
{
    QTest::addColumn<bool>("withBrowser");
    QTest::addColumn<bool>("withOutline");
    QTest::addColumn<qint64>("column");
    QTest::addColumn<qint64>("row");
    QTest::addColumn<qint64>("columnPolicy");
    QTest::addColumn<bool>("oldIsAChild");
    QTest::addColumn<qsizetype>("expectedIndex");
    QTest::addColumn<QStringList>("expectedChildren");
    QTest::addColumn<QStringList>("expectedCalls");

    const QStringList untouched {"b", "d", "f"};
    QTest::newRow("in place, shown as a column")
        << true << true << qint64(3) << qint64(-1) << qint64(0) << true << qsizetype(1)
        << QStringList {"b", "z", "f"} << QStringList {"browser.reloadColumn"};
    QTest::newRow("sorted, shown as a row")
        << true << true << qint64(-1) << qint64(4) << qint64(1) << true << qsizetype(0)
        << QStringList {"a", "b", "f"} << QStringList {"outline.reloadData"};
    QTest::newRow("both views, shown nowhere: rescan")
        << true << true << qint64(-1) << qint64(-1) << qint64(0) << true
        << qsizetype(LHFileItemOrderedSet::NotFound) << untouched << QStringList {};
    QTest::newRow("list view only, not shown: applied")
        << false << true << qint64(-1) << qint64(-1) << qint64(0) << true << qsizetype(1)
        << QStringList {"b", "z", "f"} << QStringList {};
    QTest::newRow("no view: applied")
        << false << false << qint64(-1) << qint64(-1) << qint64(0) << true << qsizetype(1)
        << QStringList {"b", "z", "f"} << QStringList {};
    QTest::newRow("old item not a child: rescan")
        << true << true << qint64(3) << qint64(-1) << qint64(0) << false
        << qsizetype(LHFileItemOrderedSet::NotFound) << untouched << QStringList {};
}

// The returned index, the children, the view calls and the rescan have to agree with one another:
// either the child was replaced and its index returned, or nothing was changed and a rescan began.
void TestLHDirectoryTreeLoadedColumns::replacingAChild()
{
    QFETCH(bool, withBrowser);
    QFETCH(bool, withOutline);
    QFETCH(qint64, column);
    QFETCH(qint64, row);
    QFETCH(qint64, columnPolicy);
    QFETCH(bool, oldIsAChild);
    QFETCH(qsizetype, expectedIndex);
    QFETCH(QStringList, expectedChildren);
    QFETCH(QStringList, expectedCalls);

    Fixture f(withBrowser, withOutline);
    const auto file = [](const QString &name) {
        return Item::itemWithFileURL(QUrl::fromLocalFile(QStringLiteral("/nowhere/d/") + name));
    };
    const ItemPtr d = file(QStringLiteral("d"));
    const ItemPtr columnItem = Fixture::folderWithChildren(
        QStringLiteral("/nowhere/d"), {file(QStringLiteral("b")), d, file(QStringLiteral("f"))});
    columnItem->setArrangeFilesPolicy(columnPolicy);
    columnItem->setIsSortClean(true);
    if (column != -1)
        f.browser.columns.insert(columnItem.get(), column);
    if (row != -1)
        f.outline.rows.insert(columnItem.get(), row);
    // The old item was an open folder of its own.
    f.tree->addItemToColumnsWithLoadedChildrenGroup(d);
    f.log.clear();

    const ItemPtr oldItem = oldIsAChild ? d : file(QStringLiteral("x"));
    // The names make the two ways distinguishable. Sorted, "a" moves to index 0 and gives a, b, f.
    // Unsorted, "z" takes over index 1 from d and gives b, z, f, an order that sorting would not
    // produce.
    const ItemPtr newItem = file(columnPolicy == 1 ? QStringLiteral("a") : QStringLiteral("z"));
    QCOMPARE(
        f.tree->returnInsertionIndex_replaceChildItemInColumnWithItem(oldItem, columnItem, newItem),
        expectedIndex);
    QCOMPARE(childNames(columnItem), expectedChildren);
    QCOMPARE(f.viewCalls(), expectedCalls);
    QCOMPARE(f.delegate.willBeginUpdate > 0,
             expectedIndex == qsizetype(LHFileItemOrderedSet::NotFound));
    // The old item leaves the group even when the replacement falls back to a rescan. When x is
    // passed as the old item, d is not concerned and stays registered.
    QCOMPARE(f.tree->columnItemsWithLoadedChildren().isEmpty(), oldIsAChild);
}

// With an empty group there is no column to apply a change to, so even a must-scan flag causes
// neither a view call nor a rescan.
void TestLHDirectoryTreeLoadedColumns::changesWithoutColumnItemsDoNothing()
{
    Fixture f;
    QVERIFY(makeFile(f.path(QStringLiteral("root/sub-file"))));
    f.tree->processChangesDetectedInDescendantDirectory(
        {change(LHFSEventFlagItemCreated | LHFSEventFlagMustScanSubDirs,
                f.url(QStringLiteral("root/d/x"))),
         change(LHFSEventFlagItemRemoved, f.url(QStringLiteral("root/d")))});
    QVERIFY(f.log.calls.isEmpty());
    QCOMPARE(f.delegate.willBeginUpdate, 0);
}

// The two flags span all four cases; the test body tells three outcomes apart, since a plain
// change is applied the same way to a hidden and a shown column.
void TestLHDirectoryTreeLoadedColumns::mustScanSubdirectoriesOnHiddenAndShownColumns_data()
{
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("mustScan");

    QTest::newRow("hidden, plain change") << false << false;
    QTest::newRow("hidden, must scan") << false << true;
    QTest::newRow("shown, plain change") << true << false;
    QTest::newRow("shown, must scan") << true << true;
}

void TestLHDirectoryTreeLoadedColumns::mustScanSubdirectoriesOnHiddenAndShownColumns()
{
    QFETCH(bool, shown);
    QFETCH(bool, mustScan);

    Fixture f;
    const ItemPtr folder = f.loadedFolder(QStringLiteral("root/d"), {QStringLiteral("old")});
    // A second folder that no view shows, with a plain change in the same call.
    const ItemPtr other = f.loadedFolder(QStringLiteral("root/e"));
    QVERIFY(folder && other);
    // Registered ahead of the other folder, and the later comparison with {other, folder} relies
    // on this order.
    f.tree->addItemToColumnsWithLoadedChildrenGroup(other);
    f.tree->addItemToColumnsWithLoadedChildrenGroup(folder);
    if (shown)
        f.browser.columns.insert(folder.get(), 1);
    // Created after both folders were loaded. With the watcher paused, the tree cannot know of
    // these files until the changes are handed over below.
    QVERIFY(makeFile(f.path(QStringLiteral("root/d/new"))));
    QVERIFY(makeFile(f.path(QStringLiteral("root/e/new"))));
    f.log.clear();

    // Only the change in root/d gets the must-scan flag; the one in root/e is plain in every row,
    // which shows how one event affects another in the same call.
    const quint32 flags =
        quint32(LHFSEventFlagItemCreated) | (mustScan ? quint32(LHFSEventFlagMustScanSubDirs) : 0u);
    f.tree->processChangesDetectedInDescendantDirectory(
        {change(flags, f.url(QStringLiteral("root/d/new"))),
         change(LHFSEventFlagItemCreated, f.url(QStringLiteral("root/e/new")))});

    // The must-scan flag costs a hidden column its children and its place in the group, but the
    // plain change for the other folder is still applied.
    if (!shown && mustScan) {
        // Dropped: it lists its folder afresh when shown again.
        QVERIFY(!folder->isChildrenCacheInstantiated());
        QCOMPARE(f.tree->columnItemsWithLoadedChildren(), ItemArray {other});
        QCOMPARE(childNames(other), QStringList {"new"});
    } else if (shown && mustScan) {
        // Every shown column is listed again; nothing else of the call is applied.
        QCOMPARE(childNames(other), QStringList {});
        // The new listing arrives later, hence the wait. The other folder was compared at once,
        // right after the call. Both folders remain registered in their old order.
        QTRY_COMPARE_WITH_TIMEOUT(sortedChildNames(folder), (QStringList {"new", "old"}), Timeout);
        QCOMPARE(f.tree->columnItemsWithLoadedChildren(), (ItemArray {other, folder}));
    } else {
        // A plain change is applied within the call, so no waiting is needed. A view is told only
        // if it shows the column.
        QCOMPARE(sortedChildNames(folder), (QStringList {"new", "old"}));
        QCOMPARE(childNames(other), QStringList {"new"});
        QCOMPARE(f.viewCalls(), shown ? QStringList {"browser.reloadColumn"} : QStringList {});
    }
}

// Sends a removal and an attribute change in one call. The removal must change the children and
// the group, while the attribute change must only notify the controllers.
void TestLHDirectoryTreeLoadedColumns::removedFolderLeavesTheGroupAndUpdatesFanOut()
{
    Fixture f;
    QVERIFY(f.folder(QStringLiteral("root/d/inner")));
    const ItemPtr folder = f.loadedFolder(QStringLiteral("root/d"), {QStringLiteral("file")});
    QVERIFY(folder);
    f.tree->addItemToColumnsWithLoadedChildrenGroup(folder);
    // The very child object is the column item of the inner folder.
    const ItemPtr innerChild =
        folder->childrenCache()->itemForURL(f.folderURL(QStringLiteral("root/d/inner")));
    QVERIFY(innerChild);
    // The inner folder is thus both a child of one column and a column item itself, and its
    // removal has to be carried out in both places.
    f.tree->addItemToColumnsWithLoadedChildrenGroup(innerChild);
    f.outline.rows.insert(folder.get(), 0);
    f.outline.expanded.insert(folder.get());

    // The folder is really gone before the removal is reported, so the event and the disk agree
    // when the tree handles it.
    QVERIFY(QDir(f.path(QStringLiteral("root/d/inner"))).removeRecursively());
    f.log.clear();
    f.tree->processChangesDetectedInDescendantDirectory(
        {change(LHFSEventFlagItemRemoved | LHFSEventFlagItemIsDir,
                f.folderURL(QStringLiteral("root/d/inner"))),
         change(LHFSEventFlagItemXattrMod, f.url(QStringLiteral("root/d/file")))});

    QCOMPARE(childNames(folder), QStringList {"file"});
    QCOMPARE(f.tree->columnItemsWithLoadedChildren(), ItemArray {folder});
    // The outline is reloaded once for the whole call and keeps its selection.
    QCOMPARE(f.log.count(QStringLiteral("outline.reloadDataAndAttemptToPreserveSelectedItems")), 1);
    // Only the file with the changed attribute is reported, not the removed folder. The event is
    // marked as not being at root level because it comes from a folder below the root, and both
    // controllers get it once.
    QCOMPARE(f.listController.metadataEvents.size(), 1);
    QCOMPARE(f.listController.metadataEvents.first().urls,
             QList<QUrl> {f.url(QStringLiteral("root/d/file"))});
    QCOMPARE(f.listController.metadataEvents.first().rootLevel, false);
    QCOMPARE(f.columnController.metadataEvents.size(), 1);
}

// Covers both ways a hard reset can go: with a column on show, gone folders are dropped and shown
// ones are listed again; with nothing on show, the whole group is given up.
void TestLHDirectoryTreeLoadedColumns::hardResetDropsGoneColumnsAndEmptiesAnUnseenGroup()
{
    Fixture f;
    const ItemPtr kept = f.loadedFolder(QStringLiteral("root/kept"), {QStringLiteral("a")});
    const ItemPtr gone = f.loadedFolder(QStringLiteral("root/gone"));
    const ItemPtr hidden = f.loadedFolder(QStringLiteral("root/hidden"), {QStringLiteral("h")});
    QVERIFY(kept && gone && hidden);
    // The order is hidden, kept, gone; once the last has been dropped, the first two must remain
    // in that order.
    for (const ItemPtr &item : {hidden, kept, gone})
        f.tree->addItemToColumnsWithLoadedChildrenGroup(item);
    f.browser.columns.insert(kept.get(), 1);
    f.browser.columns.insert(gone.get(), 2);
    // One file appears and one folder disappears on disk without any event, so only the reset
    // itself can find out.
    QVERIFY(makeFile(f.path(QStringLiteral("root/kept/b"))));
    QVERIFY(QDir(f.path(QStringLiteral("root/gone"))).removeRecursively());
    f.log.clear();

    f.tree->_hardResetAllVisibleColumnsData();
    QCOMPARE(f.tree->columnItemsWithLoadedChildren(), (ItemArray {hidden, kept}));
    // A single browser reload, and not a forced one.
    QCOMPARE(f.browser.forcedReloads, QList<bool> {false});
    QCOMPARE(f.log.count(QStringLiteral("outline.reloadData")), 1);
    QTRY_COMPARE_WITH_TIMEOUT(childNames(kept), (QStringList {"a", "b"}), Timeout);
    // As long as some column is shown, a hidden one keeps the children it has already loaded.
    QCOMPARE(childNames(hidden), QStringList {"h"});

    // Nothing shown: every column item lets its children go and the group empties.
    f.browser.columns.clear();
    // The outline has no rows here either, so clearing the browser's columns leaves nothing
    // visible at all.
    f.tree->_hardResetAllVisibleColumnsData();
    QVERIFY(f.tree->columnItemsWithLoadedChildren().isEmpty());
    // The list and the cache must empty together; an entry left in the cache would refer to an
    // item the group no longer has.
    QCOMPARE(f.tree->columnItemsWithLoadedChildrenCache().count(), 0);
    QVERIFY(!kept->isChildrenCacheInstantiated());
    QVERIFY(!hidden->isChildrenCacheInstantiated());
}

// If the notice carries the inserted indexes, the outline adds just those rows between
// beginUpdates and endUpdates, and the status is refreshed. Without them it has to reload
// everything and restore the selection.
void TestLHDirectoryTreeLoadedColumns::loadedChildrenReachTheOutlineAndTheBrowser_data()
{
    QTest::addColumn<bool>("withIndexes");
    QTest::addColumn<QStringList>("expectedCalls");

    QTest::newRow("inserted indexes")
        << true
        << QStringList {"outline.beginUpdates", "outline.insertItems", "outline.endUpdates",
                        "list.updateStatus", "browser.reloadColumn"};
    QTest::newRow("no indexes") << false
                                << QStringList {
                                       "outline.reloadDataAndAttemptToPreserveSelectedItems",
                                       "browser.reloadColumn"};
}

// The column is shown in both views, so one notice must reach the outline and then the browser.
void TestLHDirectoryTreeLoadedColumns::loadedChildrenReachTheOutlineAndTheBrowser()
{
    QFETCH(bool, withIndexes);
    QFETCH(QStringList, expectedCalls);

    Fixture f;
    const ItemPtr column =
        Fixture::folderWithChildren(QStringLiteral("/nowhere/d"), syntheticItems(3));
    f.outline.rows.insert(column.get(), 2);
    f.outline.expanded.insert(column.get());
    // With nine rows and two of them selected, the status update is expected to carry the pair 9
    // and 2.
    f.outline.rowCount = 9;
    f.outline.selectedRows = platform::IndexSet {0, 1};
    f.browser.columns.insert(column.get(), 1);
    QVariantMap userInfo;
    // Without the key the map stays empty, and that is how the tree tells the two cases apart.
    if (withIndexes)
        userInfo.insert(
            QLatin1String(LHFileURLBrowserItemLoadedChildrenInsertedIndexesNotificationUserInfoKey),
            QVariant::fromValue((platform::IndexSet {1, 2})));

    f.tree->processDescendantLoadedChildren(column, userInfo);
    QCOMPARE(f.log.calls, expectedCalls);
    if (withIndexes) {
        QCOMPARE(f.outline.insertions.first().first, (platform::IndexSet {1, 2}));
        QCOMPARE(f.outline.insertions.first().second, column);
        QCOMPARE(f.listController.statusCounts.first(), qMakePair(qint64(9), qint64(2)));
    }

    // A collapsed row gets nothing; the column still reloads.
    f.outline.expanded.clear();
    f.log.clear();
    f.tree->processDescendantLoadedChildren(column, userInfo);
    QCOMPARE(f.log.calls, QStringList {"browser.reloadColumn"});
}

// The last column matters only for evicted rows. It tells whether the children are still alive
// right after the eviction, waiting for the background release, or already gone.
void TestLHDirectoryTreeLoadedColumns::eviction_data()
{
    QTest::addColumn<int>("childCount");
    QTest::addColumn<bool>("withBrowser");
    QTest::addColumn<bool>("shownAsColumn");
    QTest::addColumn<bool>("shownAsExpandedRow");
    QTest::addColumn<bool>("invalidated");
    QTest::addColumn<bool>("evicted");
    QTest::addColumn<bool>("childrenHeldForLater");

    QTest::newRow("3,999 children, not shown: let go at once")
        << 3999 << true << false << false << false << true << false;
    // In this path 4,000 children are already enough for a late release.
    // doUnloadLargeItemArrayInBackground() draws its line one higher, as largeArrayThreshold()
    // shows, so the two limits must not be mixed up.
    QTest::newRow("4,000 children, not shown: released later")
        << 4000 << true << false << false << false << true << true;
    QTest::newRow("parent of a column: stays")
        << 10 << true << true << false << false << false << false;
    QTest::newRow("expanded row: stays") << 10 << true << false << true << false << false << false;
    QTest::newRow("list only, row under a collapsed parent: evicted")
        << 10 << false << false << false << false << true << false;
    // An invalidated tree does not ask whether the column is shown, and the children are held for
    // later although there are only ten of them.
    QTest::newRow("invalidated tree, shown: children go all the same")
        << 10 << true << true << true << true << true << true;
}

// Emptying the cache sets off the decision for each entry: a column that is shown keeps its
// children and its place in the group, and one that is not shown loses both.
void TestLHDirectoryTreeLoadedColumns::eviction()
{
    QFETCH(int, childCount);
    QFETCH(bool, withBrowser);
    QFETCH(bool, shownAsColumn);
    QFETCH(bool, shownAsExpandedRow);
    QFETCH(bool, invalidated);
    QFETCH(bool, evicted);
    QFETCH(bool, childrenHeldForLater);

    Fixture f(withBrowser, true);
    ItemArray children = syntheticItems(childCount);
    const QList<std::weak_ptr<Item>> weakChildren = weakly(children);
    const ItemPtr column = Fixture::folderWithChildren(QStringLiteral("/nowhere/d"), children);
    // The test's own strong pointers would keep every child alive and make the counts below
    // meaningless.
    children.clear();
    f.tree->addItemToColumnsWithLoadedChildrenGroup(column);
    if (shownAsColumn)
        f.browser.columns.insert(column.get(), 1);
    if (shownAsExpandedRow) {
        f.outline.rows.insert(column.get(), 0);
        f.outline.expanded.insert(column.get());
    }
    if (invalidated)
        f.tree->setHasDirectoryTreeBeenInvalidated(true);

    // Memory is short: the cache lets its entries go.
    f.tree->columnItemsWithLoadedChildrenCache().removeAllObjects();

    QCOMPARE(column->isChildrenCacheInstantiated(), !evicted);
    // For an invalidated tree only the fate of the children is checked, not the state of the
    // group.
    if (!invalidated)
        QCOMPARE(f.tree->columnItemsWithLoadedChildren().isEmpty(), evicted);
    // Counted at once, without letting the release delay pass: children held for later must all
    // still be there, for example 4,000 of 4,000, and the others must have dropped to 0.
    if (evicted)
        QCOMPARE(countAlive(weakChildren), childrenHeldForLater ? childCount : 0);
    else
        QCOMPARE(countAlive(weakChildren), childCount);
}

// A cache may drop an entry on any thread, but the group, the views and the children belong to the
// main thread. The decision has to travel there before anything is changed.
void TestLHDirectoryTreeLoadedColumns::evictionOffTheMainThreadIsDecidedOnIt()
{
    Fixture f;
    const ItemPtr column =
        Fixture::folderWithChildren(QStringLiteral("/nowhere/d"), syntheticItems(3));
    f.tree->addItemToColumnsWithLoadedChildrenGroup(column);
    // Copied beforehand, so the other thread needs nothing from the item itself.
    const QString key = column->cacheKey();
    // Joined at once: the removal is over, but the main thread has not yet returned to its event
    // loop. Nothing may have changed in the checks that follow, and only the waiting check lets
    // the decision run.
    std::thread([&f, key] {
        f.tree->columnItemsWithLoadedChildrenCache().removeObjectForKey(key);
    }).join();
    // Nothing of the tree was touched on the other thread.
    QCOMPARE(f.tree->columnItemsWithLoadedChildren(), ItemArray {column});
    QVERIFY(column->isChildrenCacheInstantiated());
    QTRY_VERIFY_WITH_TIMEOUT(!column->isChildrenCacheInstantiated(), Timeout);
    QVERIFY(f.tree->columnItemsWithLoadedChildren().isEmpty());
}

// Exactly 4,000 items still go at once; the late release begins with one more.
void TestLHDirectoryTreeLoadedColumns::largeArrayThreshold_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("heldForLater");

    QTest::newRow("4,000: let go at once") << 4000 << false;
    QTest::newRow("4,001: released later") << 4001 << true;
}

// The function is static, so no tree is needed. Whatever is alive after the call is held by the
// hand-off alone.
void TestLHDirectoryTreeLoadedColumns::largeArrayThreshold()
{
    QFETCH(int, count);
    QFETCH(bool, heldForLater);

    ItemArray items = syntheticItems(count);
    const QList<std::weak_ptr<Item>> weak = weakly(items);
    Tree::doUnloadLargeItemArrayInBackground(items);
    // The last strong references outside the hand-off. For 4,000 items this line destroys them on
    // the spot; for 4,001 it must leave all of them alive.
    items.clear();
    QCOMPARE(countAlive(weak), heldForLater ? count : 0);
}

// Follows a large array from the hand-off to the end of its last item. Items may be destroyed in
// the background, but a directory watcher must be stopped on the main thread, so any trackers have
// to be stopped before the array leaves it.
void TestLHDirectoryTreeLoadedColumns::largeArraysAreReleasedLaterOffTheMainThread()
{
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("target"))));
    QVERIFY(
        QFile::link(dir.filePath(QStringLiteral("target")), dir.filePath(QStringLiteral("link"))));
    std::atomic<int> stopsOnMainThread {0};
    std::atomic<int> stopsElsewhere {0};
    // Called for each tracker about to stop its watcher; it counts by thread, in the same way as
    // the probe items do.
    Tracker::setWillStopWatchingHookForTesting([&](const LHDirectoryWatcher &) {
        ++(platform::isMainThread() ? stopsOnMainThread : stopsElsewhere);
    });
    // Has to be on before the alias is asked whether it is a leaf, as the answer below depends on
    // it.
    Item::setCanLoadAliasFolderChildren(true);

    g_probesEndedOnMainThread = 0;
    g_probesEndedElsewhere = 0;
    ItemArray items;
    // 4,001 is the smallest count that is held for later, so the probes alone already pass the
    // limit.
    for (int i = 0; i < 4001; ++i)
        items.append(std::make_shared<ProbeItem>(
            QUrl::fromLocalFile(QStringLiteral("/nowhere/p%1").arg(i))));
    // An expanded alias among them: its tracker watches the target folder.
    // The target lies beside the tree's root, so the alias may be expanded.
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("root"))));
    auto delegate = Tree::initWithRootURL(folderURL(dir.filePath(QStringLiteral("root"))));
    ItemPtr alias =
        Item::itemWithFileURL(QUrl::fromLocalFile(dir.filePath(QStringLiteral("link"))));
    // This question also sets the alias up: once the answer is no, it has a tracker for its
    // target, as the next check confirms.
    QVERIFY(!alias->isLeafItemSettingChildLoaderDelegateIfNO(delegate));
    QVERIFY(alias->aliasDirectoryTracker());
    // The watcher must really be running, otherwise there would be no running stream for the
    // hand-off to stop.
    QTRY_VERIFY_WITH_TIMEOUT(
        alias->aliasDirectoryTracker()->aliasDirectoryWatcher() &&
            alias->aliasDirectoryTracker()->aliasDirectoryWatcher()->isStreamRunning(),
        Timeout);
    items.append(alias);
    const std::weak_ptr<Item> weakAlias = alias;

    Tree::doUnloadLargeItemArrayInBackground(items);
    // The tracker stopped at the hand-off, here on the main thread.
    QCOMPARE(stopsOnMainThread.load(), 1);
    // From here on only the hand-off holds the items. No probe may have ended yet, on either
    // thread, and the alias must still be alive.
    items.clear();
    alias.reset();
    QCOMPARE(g_probesEndedOnMainThread.load() + g_probesEndedElsewhere.load(), 0);
    QVERIFY(!weakAlias.expired());

    // All 4,001 probes end off the main thread. The alias is no probe and is not in this count, so
    // it is followed through its weak pointer.
    QTRY_COMPARE_WITH_TIMEOUT(g_probesEndedElsewhere.load(), 4001, Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(weakAlias.expired(), Timeout);
    QCOMPARE(g_probesEndedOnMainThread.load(), 0);
    // The alias was destroyed in the background without stopping a watcher there, because its
    // tracker had already been stopped at the hand-off.
    QCOMPARE(stopsElsewhere.load(), 0);
    delegate->invalidateFolderWatch();
    // The hook refers to counters local to this function and must be gone before they are.
    Tracker::setWillStopWatchingHookForTesting(nullptr);
    Item::setCanLoadAliasFolderChildren(false);
}

// Up to 3,999 removed files the thumbnails are taken out one by one. From 4,000 on they stay in
// the cache and are only marked dirty.
void TestLHDirectoryTreeLoadedColumns::thumbnailRemovalThreshold_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("urlByURL");

    QTest::newRow("3,999: URL by URL") << 3999 << true;
    QTest::newRow("4,000: all marked dirty") << 4000 << false;
}

// The cache is filled by hand, and the test looks at which keys still have an entry after the
// call.
void TestLHDirectoryTreeLoadedColumns::thumbnailRemovalThreshold()
{
    QFETCH(int, count);
    QFETCH(bool, urlByURL);

    Fixture f;
    LHImageBrowserCollectionView grid;
    f.tree->setAttachedCollectionViewForOffscreenUpdates(&grid);
    const ItemArray removed = syntheticItems(count);
    auto *cache = grid.thumbnailCache()->thumbnailCache();
    // The key is the fully encoded URL, the form under which the tree must look for the thumbnail;
    // with another form the entry would not be found.
    const auto seed = [cache](const QUrl &url) {
        const QString key = url.toString(QUrl::FullyEncoded);
        cache->setObjectForKey(std::make_shared<LHCachedImageThumbnail>(
                                   QImage(4, 4, QImage::Format_ARGB32), 32, false, key),
                               key);
        return key;
    };
    // Only the first and the last file get a thumbnail, which is enough to show that the whole
    // list is worked through.
    const QString first = seed(removed.first()->fileURL());
    const QString last = seed(removed.last()->fileURL());
    const QString unrelated = seed(QUrl::fromLocalFile(QStringLiteral("/elsewhere/x")));

    f.tree->doRemoveCachedThumbsFromImageBrowserCache(removed);
    QCOMPARE(cache->objectForKey(first).has_value(), !urlByURL);
    QCOMPARE(cache->objectForKey(last).has_value(), !urlByURL);
    QVERIFY(cache->objectForKey(unrelated).has_value());

    // An empty list of removed files must not touch the cache.
    f.tree->doRemoveCachedThumbsFromImageBrowserCache({});
    QVERIFY(cache->objectForKey(unrelated).has_value());
    // The grid is declared after the fixture and is destroyed before it, so the tree has to let go
    // of the pointer first.
    f.tree->setAttachedCollectionViewForOffscreenUpdates(nullptr);
}

// One call has to reach the icon, column and list controllers in this order, and none of them once
// the tree has been invalidated.
void TestLHDirectoryTreeLoadedColumns::attributeChangesReachEveryControllerUntilInvalidation()
{
    Fixture f;
    LHImageBrowserCollectionView grid;
    // The icon controller writes to the fixture's log, so its calls can be ordered against those
    // of the other two. The tree finds it through the grid it is set on.
    TestDisplayViewController iconController(QStringLiteral("icon"), &f.log);
    lhfmk_setDirectoryViewController(&grid, &iconController);
    f.tree->setAttachedCollectionViewForOffscreenUpdates(&grid);
    f.log.clear();

    const QList<QUrl> urls {f.url(QStringLiteral("root/a")), f.url(QStringLiteral("root/b"))};
    f.tree->doInvokeAttributesChangesEventForFileAtURLs(urls, true, false);
    QCOMPARE(f.log.calls,
             (QStringList {"icon.receivedMetadataChangeEvent", "column.receivedMetadataChangeEvent",
                           "list.receivedMetadataChangeEvent"}));
    QCOMPARE(f.listController.metadataEvents.first().urls, urls);
    // The two flags arrive as passed, true and then false; since they differ, swapping them would
    // be noticed.
    QCOMPARE(f.listController.metadataEvents.first().rootLevel, true);
    QCOMPARE(f.listController.metadataEvents.first().hadOtherTypesOfChangesRequiringReload, false);

    // The fixture's destructor makes this call again, so invalidating twice has to be harmless.
    f.tree->invalidateFolderWatch();
    f.log.clear();
    f.tree->doInvokeAttributesChangesEventForFileAtURLs(urls, false, true);
    QVERIFY(f.log.calls.isEmpty());
}

// The tree counts as busy while a column that is shown loads its children. The flag is not updated
// by itself here; the test asks for a new evaluation after each step.
void TestLHDirectoryTreeLoadedColumns::processingFlagFollowsShownColumns()
{
    Fixture f;
    QVERIFY(f.folder(QStringLiteral("root/d")));
    const ItemPtr folder = Item::itemWithFileURL(f.folderURL(QStringLiteral("root/d")));
    folder->isLeafItemSettingChildLoaderDelegateIfNO(f.tree);
    f.tree->addItemToColumnsWithLoadedChildrenGroup(folder);
    f.browser.columns.insert(folder.get(), 1);
    // Starts the listing. The checks that follow run before the event loop does, so the folder is
    // still loading when the flag is evaluated.
    folder->children();
    QVERIFY(folder->isProcessingChildren());
    f.tree->doSetIsProcessingFlagToNoIfAllConditionsAreMetIfNotSetToYes();
    QVERIFY(f.tree->isProcessing());
    QTRY_VERIFY_WITH_TIMEOUT(!folder->isProcessingChildren(), Timeout);
    f.tree->doSetIsProcessingFlagToNoIfAllConditionsAreMetIfNotSetToYes();
    QVERIFY(!f.tree->isProcessing());

    // A hidden column's loading does not count.
    f.browser.columns.clear();
    // Starts another listing, this time for a folder that no view shows, so the tree must not
    // become busy.
    folder->_doHardChildrenResyncWithDirectory();
    f.tree->doSetIsProcessingFlagToNoIfAllConditionsAreMetIfNotSetToYes();
    QCOMPARE(f.tree->isProcessing(), false);

    QVERIFY(!f.tree->isOutlineOrBrowserInEditingSession());
    // Either view is enough for an editing session. The outline's flag is cleared before the
    // browser's is set, so that each is tested alone.
    f.outline.editing = true;
    QVERIFY(f.tree->isOutlineOrBrowserInEditingSession());
    f.outline.editing = false;
    f.browser.editing = true;
    QVERIFY(f.tree->isOutlineOrBrowserInEditingSession());
}

// Runs against a real link and a real watcher on its target: list the target, see a new file
// arrive, then delete the target and watch the alias close.
void TestLHDirectoryTreeLoadedColumns::aliasTargetDeletedTurnsTheAliasIntoALeaf()
{
    Fixture f;
    Item::setCanLoadAliasFolderChildren(true);
    // The target lies outside the root, so the alias may be expanded.
    QVERIFY(f.folder(QStringLiteral("target/sub")));
    QVERIFY(QFile::link(f.path(QStringLiteral("target")), f.path(QStringLiteral("root/link"))));
    const ItemPtr alias = Item::itemWithFileURL(f.url(QStringLiteral("root/link")));
    QVERIFY(!alias->isLeafItemSettingChildLoaderDelegateIfNO(f.tree));
    QVERIFY(alias->isItemExpandedInColumnViewFromAliasDirectory());
    // The alias is the top of its own chain, so it refers to itself; columns opened below it would
    // refer to it as well. Changes from the target are handed to columns by this reference.
    alias->setRootAliasDirectoryItemExpandedBackRef(alias);
    f.tree->addItemToColumnsWithLoadedChildrenGroup(alias);
    f.browser.columns.insert(alias.get(), 1);
    QVERIFY(alias->children());
    QTRY_COMPARE_WITH_TIMEOUT(childNames(alias), QStringList {"sub"}, Timeout);
    // A change made before the stream runs could go unnoticed, and the waits below would then run
    // out.
    QTRY_VERIFY_WITH_TIMEOUT(
        alias->aliasDirectoryTracker()->aliasDirectoryWatcher() &&
            alias->aliasDirectoryTracker()->aliasDirectoryWatcher()->isStreamRunning(),
        Timeout);

    // A file made in the target reaches the alias's column.
    f.log.clear();
    QVERIFY(outside([&] { return makeFile(f.path(QStringLiteral("target/made"))); }));
    // The new file comes after "sub", since the change is added to the existing children.
    QTRY_COMPARE_WITH_TIMEOUT(childNames(alias), (QStringList {"sub", "made"}), Timeout);
    QVERIFY(f.log.count(QStringLiteral("browser.reloadColumn")) > 0);

    QVERIFY(outside([&] { return QDir(f.path(QStringLiteral("target"))).removeRecursively(); }));
    // Turning into a leaf and leaving the group are waited for separately, so the test does not
    // depend on which of them comes first.
    QTRY_VERIFY_WITH_TIMEOUT(alias->isLeafItem(), Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(f.tree->aliasExpanded_columnItemsWithLoadedChildren().isEmpty(),
                             Timeout);
    QVERIFY(!alias->isChildrenCacheInstantiated());
    Item::setCanLoadAliasFolderChildren(false);
}

// Moving the target must not close the alias, in contrast to deleting it: the item and its tracker
// have to take over the new place.
void TestLHDirectoryTreeLoadedColumns::aliasTargetMovedIsFollowed()
{
    Fixture f;
    Item::setCanLoadAliasFolderChildren(true);
    QVERIFY(f.folder(QStringLiteral("target/sub")));
    QVERIFY(QFile::link(f.path(QStringLiteral("target")), f.path(QStringLiteral("root/link"))));
    const ItemPtr alias = Item::itemWithFileURL(f.url(QStringLiteral("root/link")));
    QVERIFY(!alias->isLeafItemSettingChildLoaderDelegateIfNO(f.tree));
    alias->setRootAliasDirectoryItemExpandedBackRef(alias);
    f.tree->addItemToColumnsWithLoadedChildrenGroup(alias);
    f.browser.columns.insert(alias.get(), 1);
    QVERIFY(alias->children());
    QTRY_COMPARE_WITH_TIMEOUT(childNames(alias), QStringList {"sub"}, Timeout);
    // Kept across the move, so the checks below ask the same tracker about its watcher before and
    // after.
    const auto tracker = alias->aliasDirectoryTracker();
    QTRY_VERIFY_WITH_TIMEOUT(tracker->aliasDirectoryWatcher() &&
                                 tracker->aliasDirectoryWatcher()->isStreamRunning(),
                             Timeout);

    f.log.clear();
    QVERIFY(outside([&] {
        return renamePath(f.path(QStringLiteral("target")), f.path(QStringLiteral("moved")));
    }));
    const QUrl moved = f.folderURL(QStringLiteral("moved"));
    // The item's record of its target and the folder being watched are separate pieces of state,
    // and both have to change to the new place.
    QTRY_COMPARE_WITH_TIMEOUT(alias->originalURLIfAliasDirectoryOrNil(), moved, Timeout);
    QTRY_COMPARE_WITH_TIMEOUT(tracker->aliasDirectoryWatcher()->urlBeingWatched(), moved, Timeout);
    // Still an open column, shown afresh.
    QCOMPARE(f.tree->aliasExpanded_columnItemsWithLoadedChildren(), ItemArray {alias});
    QVERIFY(!alias->isLeafItem());
    QTRY_VERIFY_WITH_TIMEOUT(f.log.count(QStringLiteral("browser.reloadColumn")) > 0, Timeout);

    // The old place's children are let go. A symlink does not follow its target, so the
    // column cannot list the new place by itself; given a collection, the changes made there
    // reach it through the tree.
    QVERIFY(!alias->isChildrenCacheInstantiated());
    alias->setChildrenCache(std::make_shared<LHFileItemOrderedSet>());
    // The watcher now looks at another folder, so its stream has to be running again before a file
    // is made there.
    QTRY_VERIFY_WITH_TIMEOUT(tracker->aliasDirectoryWatcher()->isStreamRunning(), Timeout);
    f.log.clear();
    QVERIFY(outside([&] { return makeFile(f.path(QStringLiteral("moved/after"))); }));
    // Only "after" appears, although the moved folder also holds "sub". The column got this one
    // change and was not listed afresh.
    QTRY_COMPARE_WITH_TIMEOUT(childNames(alias), QStringList {"after"}, Timeout);
    QVERIFY(f.log.count(QStringLiteral("browser.reloadColumn")) > 0);
    Item::setCanLoadAliasFolderChildren(false);
}

// Tests the sorting of changes alone, with made-up paths and no watcher. A change belongs to the
// column of its direct parent folder, provided that column was opened below the given alias.
void TestLHDirectoryTreeLoadedColumns::aliasChangesGoToTheColumnsOfTheirOwnAlias()
{
    Fixture f;
    // Without a back reference the new item refers to itself and so becomes the top of a chain.
    // The alias flag is set before the registration because it decides which list the item enters.
    const auto aliasExpanded = [&f](const QString &path, const ItemPtr &backRef) {
        ItemPtr item = Item::itemWithFileURL(QUrl::fromLocalFile(path));
        item->setIsItemExpandedInColumnViewFromAliasDirectory(true);
        item->setRootAliasDirectoryItemExpandedBackRef(backRef ? backRef : item);
        f.tree->addItemToColumnsWithLoadedChildrenGroup(item);
        return item;
    };
    const ItemPtr alias = aliasExpanded(QStringLiteral("/nowhere/link"), nullptr);
    const ItemPtr otherAlias = aliasExpanded(QStringLiteral("/nowhere/other"), nullptr);
    // The same folder opened below two aliases: each alias's changes go to its own column.
    aliasExpanded(QStringLiteral("/nowhere/link/sub/"), otherAlias);
    // Has the same URL as the column registered just before, but another back reference. The alias
    // list goes by identity and keeps both, so only the reference can tell them apart.
    const ItemPtr sub = aliasExpanded(QStringLiteral("/nowhere/link/sub/"), alias);
    const ItemPtr deeper = aliasExpanded(QStringLiteral("/nowhere/link/sub/deeper/"), alias);

    const LHDirectoryWatcherChangePtr inSub = std::make_shared<LHDirectoryWatcherChange>(
        LHFSEventFlagItemCreated, QUrl::fromLocalFile(QStringLiteral("/nowhere/link/sub/a")),
        false);
    const LHDirectoryWatcherChangePtr inDeeper = std::make_shared<LHDirectoryWatcherChange>(
        LHFSEventFlagItemRemoved, QUrl::fromLocalFile(QStringLiteral("/nowhere/link/sub/deeper/b")),
        false);
    const LHDirectoryWatcherChangePtr inSubAgain = std::make_shared<LHDirectoryWatcherChange>(
        LHFSEventFlagItemRemoved, QUrl::fromLocalFile(QStringLiteral("/nowhere/link/sub/c")),
        false);
    const LHDirectoryWatcherChangePtr elsewhere = std::make_shared<LHDirectoryWatcherChange>(
        LHFSEventFlagItemCreated, QUrl::fromLocalFile(QStringLiteral("/nowhere/else/d")), false);

    const LHDirectoryTreeColumnItemChanges map =
        f.tree->aliasExpandedParentsMapForDescendantLevelChanges(
            {inSub, inDeeper, elsewhere, inSubAgain}, alias);
    // Four changes give two entries. The two in "sub" are gathered under one column in their
    // original order although another lies between them, "deeper/b" goes to the deeper column and
    // not to "sub", and the change elsewhere is left out.
    QCOMPARE(map.size(), 2);
    QCOMPARE(map[0].first, sub);
    QCOMPARE(map[0].second, (LHDirectoryWatcherChangeArray {inSub, inSubAgain}));
    QCOMPARE(map[1].first, deeper);
    QCOMPARE(map[1].second, LHDirectoryWatcherChangeArray {inDeeper});
}

// Removing an alias must also remove the columns opened below it and leave other aliases alone.
void TestLHDirectoryTreeLoadedColumns::removedAliasesTakeTheirColumnsAlong()
{
    Fixture f;
    ItemArray aliases;
    for (const QString &name : {QStringLiteral("link"), QStringLiteral("other")}) {
        ItemPtr alias =
            Item::itemWithFileURL(QUrl::fromLocalFile(QStringLiteral("/nowhere/") + name));
        alias->setIsItemExpandedInColumnViewFromAliasDirectory(true);
        alias->setRootAliasDirectoryItemExpandedBackRef(alias);
        aliases.append(alias);
    }
    // Its path, "/nowhere/below00000", does not lie under "/nowhere/link". Only the back reference
    // ties it to the alias, so the removal has to go by that and not by the URL.
    const ItemPtr below = syntheticItems(1, QStringLiteral("below")).first();
    below->setIsItemExpandedInColumnViewFromAliasDirectory(true);
    below->setRootAliasDirectoryItemExpandedBackRef(aliases[0]);
    // Registered between the two aliases, so the removal has to pick the right items out of the
    // list rather than cut off its end.
    for (const ItemPtr &item : {aliases[0], below, aliases[1]})
        f.tree->addItemToColumnsWithLoadedChildrenGroup(item);

    // An equal item (not the same object) counts as the removed alias.
    f.tree->evictRemovedItemsFromAliasExpandedColumnsWithLoadedChildrenAndAllUnderneath(
        {Item::itemWithFileURL(aliases[0]->fileURL())});
    QCOMPARE(f.tree->aliasExpanded_columnItemsWithLoadedChildren(), ItemArray {aliases[1]});
}

// Covers the direct notices about a copy and its undoing, which must update alias columns without
// waiting for a watcher.
void TestLHDirectoryTreeLoadedColumns::copyNoticesReachTheAliasColumnsHoldingTheFolder()
{
    Fixture f;
    QVERIFY(f.folder(QStringLiteral("target")));
    // An alias column by its target folder, and a column opened below an alias by its own URL.
    const ItemPtr alias = Item::itemWithFileURL(f.url(QStringLiteral("root/link")));
    alias->setIsItemExpandedInColumnViewFromAliasDirectory(true);
    // Set by hand, with no link on disk. The copied file lies in "target" while the alias's own
    // URL is "root/link", so the column can be found only through this value.
    alias->setOriginalURLIfAliasDirectoryOrNil(f.folderURL(QStringLiteral("target")));
    // An empty collection marks the column as loaded and gives the notice something to add to.
    alias->setChildrenCache(std::make_shared<LHFileItemOrderedSet>());
    const ItemPtr unrelated = Item::itemWithFileURL(f.folderURL(QStringLiteral("root/else")));
    unrelated->setIsItemExpandedInColumnViewFromAliasDirectory(true);
    unrelated->setChildrenCache(std::make_shared<LHFileItemOrderedSet>());
    for (const ItemPtr &item : {alias, unrelated})
        f.tree->addItemToColumnsWithLoadedChildrenGroup(item);
    f.browser.columns.insert(alias.get(), 2);

    // The file exists before the notice is given, as it would during a copy, and it is deleted
    // again before the undo is reported.
    QVERIFY(makeFile(f.path(QStringLiteral("target/copied"))));
    const QUrl copied = f.url(QStringLiteral("target/copied"));
    f.tree->aliasExpandedCheckIn_didBeginCopyingFileToDestinationAddChange(
        change(LHFSEventFlagItemCreated, copied));
    QCOMPARE(childNames(alias), QStringList {"copied"});
    QCOMPARE(childNames(unrelated), QStringList {});
    // Only column 2 is reloaded: the other item neither holds the folder nor is shown.
    QCOMPARE(f.browser.reloadedColumns, QList<qint64> {2});

    QVERIFY(QFile::remove(f.path(QStringLiteral("target/copied"))));
    f.tree->aliasExpandedCheckIn_copyfileToURLsActionWereUndoneForRemoveChanges(
        {change(LHFSEventFlagItemRemoved, copied)});
    QCOMPARE(childNames(alias), QStringList {});
    // One more reload for the undo, so each notice causes exactly one.
    QCOMPARE(f.browser.reloadedColumns, (QList<qint64> {2, 2}));
}

// Supplies main() with an application object, whose event loop the waiting checks need. The class
// is declared in a source file, so the generated meta-object code has to be included after it.
QTEST_MAIN(TestLHDirectoryTreeLoadedColumns)
#include "tst_lhdirectorytreeloadedcolumns.moc"

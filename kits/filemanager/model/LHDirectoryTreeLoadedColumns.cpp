// The directory tree's loaded columns: the folders below the root that the list and column views
// have opened, the changes below the root, and the small services the rest of the tree uses
// (the processing flag, the editing-session test, thumbnails, attribute-change fan-out).

#include "LHDirectoryTree.h"
#include "LHDirectoryTree_p.h"

#include "LHFileURLImageBrowserItemQueries_p.h"
#include "LHFileURLImageBrowserItem_RootTreeItem.h"

#include "imagebrowser/LHImageBrowserCollectionView.h"

#include "platform/files/Paths.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/OperationQueue.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>

namespace {

// Linux gives no memory-pressure signal, so the column-items cache lets the least recently
// registered folders go past this many. Far more columns and expanded rows than anyone keeps
// open; the decision still keeps every folder a view shows.
constexpr qsizetype ColumnItemsCacheCountLimit = 1000;

using ItemPtr = LHFileURLImageBrowserItemPtr;
using ItemArray = LHFileURLImageBrowserItemArray;

using fileitems::containsEqual;
using fileitems::containsIdentical;

// Removes each entry that compares equal through isEqual, not just the same object, so an item
// built afresh for a folder also displaces an older one. The null test is needed because the item
// is dereferenced below.
void removeEqual(ItemArray &items, const ItemPtr &item)
{
    if (!item)
        return;
    items.removeIf([&item](const ItemPtr &each) { return each && each->isEqual(*item); });
}

// A folder URL in its trailing-slash form, so that "/a/b" and "/a/b/" name one folder.
QString folderKey(const QUrl &url)
{
    // Fully encoded, so the text can be turned back into a URL: syncWatchedLoadedFolders calls
    // QUrl(key) to stop watching a folder.
    return platform::asFolderURL(url).toString(QUrl::FullyEncoded);
}

// The folder that holds the file at `url`, in trailing-slash form.
QString parentFolderKey(const QUrl &url)
{
    return platform::parentFolderURL(url).toString(QUrl::FullyEncoded);
}

// Groups changes per column item, in the order the items first receive one.
class ChangesByColumnItem
{
public:
    // Groups by object identity, not by isEqual: two equal items that are different objects get
    // separate groups.
    void add(const ItemPtr &item, const LHDirectoryWatcherChangePtr &change)
    {
        auto it = m_index.constFind(item.get());
        if (it == m_index.cend()) {
            // The size is read before the append on the next line, so it is the position the new
            // group is about to take. With two groups present the new one is stored as index 2.
            m_index.insert(item.get(), m_groups.size());
            m_groups.append({item, {change}});
        } else {
            m_groups[it.value()].second.append(change);
        }
    }
    bool isEmpty() const { return m_groups.isEmpty(); }
    const LHDirectoryTreeColumnItemChanges &groups() const { return m_groups; }

private:
    // Holds a shared pointer to each item, which keeps the raw pointers used as keys in the index
    // valid.
    LHDirectoryTreeColumnItemChanges m_groups;
    // Maps an item to its position in the groups. Positions stay right because groups are only
    // appended, never removed or reordered.
    QHash<const LHFileURLImageBrowserItem *, qsizetype> m_index;
};

platform::SerialQueue &backgroundReleaseQueue()
{
    // Lives as long as the process: pending releases may still be queued at exit.
    static auto *queue =
        new platform::SerialQueue(QLatin1String(LHDirectoryTree::BackgroundReleaseQueueLabel));
    return *queue;
}

// Stored as a bare count of milliseconds. Relaxed loads and stores are enough, since the number
// stands alone and no other data is published through it.
std::atomic<std::chrono::milliseconds::rep> g_backgroundReleaseDelay {
    std::chrono::milliseconds(LHDirectoryTree::BackgroundReleaseDelay).count()};

} // namespace

std::chrono::milliseconds directorytree::backgroundReleaseDelay()
{
    return std::chrono::milliseconds(g_backgroundReleaseDelay.load(std::memory_order_relaxed));
}

void directorytree::setBackgroundReleaseDelayForTesting(std::chrono::milliseconds delay)
{
    g_backgroundReleaseDelay.store(delay.count(), std::memory_order_relaxed);
}

// _LHDirTreeFindAllParentsAliasExpandedInArrayForChangeAtURLIsEqualCompare: the items of `items`
// that hold the file at `url`: an alias by its target folder, any other item by its own URL.
static ItemArray
_LHDirTreeFindAllParentsAliasExpandedInArrayForChangeAtURLIsEqualCompare(const ItemArray &items,
                                                                         const QUrl &url)
{
    // Can return several items, since the same folder may be open both directly and through one or
    // more aliases. For an alias only the target is compared, so a change beside the alias file
    // itself does not match it.
    ItemArray found;
    const QString parent = parentFolderKey(url);
    for (const ItemPtr &item : items) {
        const QUrl original = item->originalURLIfAliasDirectoryOrNil();
        const QUrl folder = original.isEmpty() ? item->fileURL() : original;
        if (folderKey(folder) == parent)
            found.append(item);
    }
    return found;
}

// Registration

void LHDirectoryTree::addItemToColumnsWithLoadedChildrenGroup(const ItemPtr &item)
{
    if (!item)
        return;
    // Items opened through an alias live in a list of their own, matched by identity. They enter
    // neither the cache nor the set of watched folders, so nothing below this branch applies to
    // them.
    if (item->isItemExpandedInColumnViewFromAliasDirectory()) {
        ItemArray &aliasItems = aliasExpanded_columnItemsWithLoadedChildren();
        if (!containsIdentical(aliasItems, item))
            aliasItems.append(item);
        return;
    }
    ItemArray &items = columnItemsWithLoadedChildren();
    // An equal item is taken out before the append, so the list holds one entry per folder, the
    // newest object stands for it, and the latest registration is last.
    removeEqual(items, item);
    items.append(item);
    // Registering may push the cache over its count limit, and the eviction callback can then take
    // other items out of the group. The watched folders are therefore compared with the list after
    // this call, not before it.
    columnItemsWithLoadedChildrenCache().setObjectForKey(item, item->cacheKey());
    syncWatchedLoadedFolders();
}

void LHDirectoryTree::removeItemFromColumnsWithLoadedChildrenGroup(const ItemPtr &item)
{
    if (!item)
        return;
    if (item->isItemExpandedInColumnViewFromAliasDirectory()) {
        // removeAll on shared pointers compares the pointers, so another alias item for the same
        // folder stays registered.
        aliasExpanded_columnItemsWithLoadedChildren().removeAll(item);
        return;
    }
    // The list entry goes first, then the cache entry. The cache's report ends in
    // _doHandleIfItemCanBeEvicted, which leaves the children alone if a view still shows the item,
    // so a folder on screen keeps its content even though it is no longer registered.
    removeEqual(columnItemsWithLoadedChildren(), item);
    // The cache reports the removal: an item that no view shows loses its children here. An item
    // without a key was never cached: making one (a random UUID) per removed file only to find
    // nothing was most of the cost of removing many files.
    if (item->hasCacheKey())
        columnItemsWithLoadedChildrenCache().removeObjectForKey(item->cacheKey());
    syncWatchedLoadedFolders();
}

void LHDirectoryTree::removeItemsFromColumnsWithLoadedChildrenGroup(const ItemArray &items)
{
    // As one removal after another, but the watched folders are brought up to date once for all
    // of them, and an item never given a cache key (most of thousands of moved files) is in no
    // cache, so none is made for it. A copy: `items` may be one of the lists this changes.
    bool removed = false;
    for (const ItemPtr &item : ItemArray(items)) {
        if (!item)
            continue;
        if (item->isItemExpandedInColumnViewFromAliasDirectory()) {
            aliasExpanded_columnItemsWithLoadedChildren().removeAll(item);
            continue;
        }
        removeEqual(columnItemsWithLoadedChildren(), item);
        if (item->hasCacheKey())
            columnItemsWithLoadedChildrenCache().removeObjectForKey(item->cacheKey());
        // Set only for ordinary items: the alias list does not feed the watched folders, so a
        // batch made up of alias items needs no sync.
        removed = true;
    }
    if (removed)
        syncWatchedLoadedFolders();
}

void LHDirectoryTree::syncWatchedLoadedFolders()
{
    // The watcher follows only the root unless told of the folders below it that views show;
    // without this, another program's changes inside an open column never arrive.
    QSet<QString> wanted;
    // Keeps the item's own URL beside its key, so that the folder is added to the watcher with the
    // URL the item uses.
    QHash<QString, QUrl> urlByKey;
    for (const ItemPtr &item : std::as_const(m_columnItemsWithLoadedChildren)) {
        // An alias folder's target has its own tracker.
        if (!item || !item->originalURLIfAliasDirectoryOrNil().isEmpty())
            continue;
        const QUrl url = item->fileURL();
        if (!url.isLocalFile())
            continue;
        const QString key = folderKey(url);
        wanted.insert(key);
        urlByKey.insert(key, url);
    }
    // Makes the call cheap to repeat after every edit of the list: when the set of folders is
    // unchanged, the watcher is not touched.
    if (wanted == m_watchedLoadedFolders)
        return;
    // Once the tree has been invalidated the watcher is not asked for at all; the loops below then
    // only skip, and the remembered set ends up empty.
    const LHDirectoryWatcher::Ptr watcher =
        hasDirectoryTreeBeenInvalidated() ? nullptr : dirWatcher();
    // Only differences reach the watcher. If a and b were watched and b and c are wanted, a is
    // removed here, c is added further down, and b is left undisturbed.
    for (const QString &key : std::as_const(m_watchedLoadedFolders)) {
        if (!wanted.contains(key) && watcher)
            watcher->removeWatchedFolder(QUrl(key));
    }
    // Parents first, as the watcher asks: a shorter key never lies below a longer one.
    QStringList added;
    for (const QString &key : std::as_const(wanted)) {
        if (!m_watchedLoadedFolders.contains(key))
            added.append(key);
    }
    std::sort(added.begin(), added.end(),
              [](const QString &a, const QString &b) { return a.size() < b.size(); });
    for (const QString &key : std::as_const(added)) {
        if (watcher)
            watcher->addWatchedFolder(urlByKey.value(key));
    }
    // Without a watcher nothing was registered, so nothing is remembered. The next call that does
    // find a watcher then sees every wanted folder as new and adds them all.
    m_watchedLoadedFolders = watcher ? wanted : QSet<QString>();
}

ItemArray &LHDirectoryTree::columnItemsWithLoadedChildren()
{
    return m_columnItemsWithLoadedChildren;
}

ItemArray &LHDirectoryTree::aliasExpanded_columnItemsWithLoadedChildren()
{
    return m_aliasExpanded_columnItemsWithLoadedChildren;
}

platform::Cache<QString, ItemPtr> &LHDirectoryTree::columnItemsWithLoadedChildrenCache()
{
    // Created on first use. The callback needs weak_from_this, so the tree must already be owned
    // by a shared pointer when this first runs; it cannot be called from the constructor.
    if (!m_columnItemsWithLoadedChildrenCache) {
        m_columnItemsWithLoadedChildrenCache =
            std::make_unique<platform::Cache<QString, ItemPtr>>(ColumnItemsCacheCountLimit);
        m_columnItemsWithLoadedChildrenCache->setName(QString::fromLatin1(ColumnItemsCacheName));
        // Held weakly: the cache must never keep its tree alive, nor call into a dying one.
        const std::weak_ptr<LHDirectoryTree> weakTree = weak_from_this();
        m_columnItemsWithLoadedChildrenCache->setEvictionCallback(
            [weakTree](const QString &, const ItemPtr &item) {
                // The handler reads the views and edits the tree's lists, which is main-thread
                // work. Off that thread the job is queued, and the captured item keeps the folder
                // alive until it runs, while a tree that has died by then is simply skipped.
                if (!platform::isMainThread()) {
                    platform::mainQueue().async([weakTree, item] {
                        if (const Ptr tree = weakTree.lock())
                            tree->_doHandleIfItemCanBeEvicted(item);
                    });
                    return;
                }
                if (const Ptr tree = weakTree.lock())
                    tree->cacheWillEvictObject(item);
            });
    }
    return *m_columnItemsWithLoadedChildrenCache;
}

ItemArray LHDirectoryTree::visibleColumnItemsWithLoadedChildren() const
{
    const ItemArray items = m_columnItemsWithLoadedChildren;
    ItemArray visible;
    const LHFileSystemBrowser *columnBrowser = browser();
    const LHDirectoryTreeListOutlineView *outline = outlineView();
    // A folder counts as visible if it heads a browser column or is an expanded outline row. A
    // collapsed row is not enough, since none of its children are on screen. The else keeps an
    // item shown by both views from being listed twice.
    for (const ItemPtr &item : items) {
        if (columnBrowser && columnBrowser->columnIndexForParentItemPointerCompare(item) >= 0)
            visible.append(item);
        else if (outline && outline->rowForItem(item) >= 0 && outline->isItemExpanded(item))
            visible.append(item);
    }
    return visible;
}

ItemArray LHDirectoryTree::aliasExpanded_visibleColumnItemsWithLoadedChildren() const
{
    // Only the column view is asked: the outline has no part in showing alias-expanded items, so
    // without a browser the answer is empty.
    const LHFileSystemBrowser *columnBrowser = browser();
    if (!columnBrowser)
        return {};
    const ItemArray items = m_aliasExpanded_columnItemsWithLoadedChildren;
    ItemArray visible;
    for (const ItemPtr &item : items) {
        if (columnBrowser->columnIndexForParentItemPointerCompare(item) >= 0)
            visible.append(item);
    }
    return visible;
}

void LHDirectoryTree::unassignCacheDelegateProperty()
{
    // Tests the pointer instead of calling the accessor, which would create a cache just to detach
    // it. After this, entries leaving the cache no longer reach the tree.
    if (m_columnItemsWithLoadedChildrenCache)
        m_columnItemsWithLoadedChildrenCache->setEvictionCallback(nullptr);
}

// Editing the children of a column item

namespace {

// Whether the column item's children are kept in the order of its arrange policy.
bool keepsSortedChildren(const LHFileURLImageBrowserItem &columnItem)
{
    // Both conditions matter: an insertion index worked out by a comparator means something only
    // if the existing children already stand in that order. Callers that get false append, or keep
    // the old position.
    return columnItem.arrangeFilesPolicy() != 0 && columnItem.isSortClean();
}

qsizetype clampedIndex(qsizetype index, const LHFileItemOrderedSet &set)
{
    // Count itself is allowed and means the end. With 5 children, index 9 becomes 5 and index -1
    // becomes 0.
    return std::clamp<qsizetype>(index, 0, set.count());
}

} // namespace

// Reloads what shows the column item: its browser column and its outline row with children.
static void refreshColumnItem(LHDirectoryTree &tree, const ItemPtr &columnItem)
{
    // Unlike doReloadUserInterfaceElementsForChangedColumnItem, this never starts a scan: if
    // neither view shows the folder, the edit already made to its children is all that happens.
    if (LHFileSystemBrowser *columnBrowser = tree.browser()) {
        const qint64 column = columnBrowser->columnIndexForParentItemPointerCompare(columnItem);
        if (column != -1)
            columnBrowser->reloadColumn(column);
    }
    if (LHDirectoryTreeListOutlineView *outline = tree.outlineView()) {
        if (outline->rowForItem(columnItem) != -1)
            outline->reloadItem(columnItem, true);
    }
}

void LHDirectoryTree::addItemAsChildInColumnItem(const ItemPtr &item, const ItemPtr &columnItem)
{
    // Here and in the sibling methods below, a null column item means the root, whose items are
    // edited through the tree's own methods and not through a children cache.
    if (!columnItem || columnItem == rootItem()) {
        insertItemAtInsertionIndex(item);
        return;
    }
    addItemsAsChildrenInColumnItem({item}, columnItem);
}

void LHDirectoryTree::addItemsAsChildrenInColumnItem(const ItemArray &items,
                                                     const ItemPtr &columnItem)
{
    if (!columnItem || columnItem == rootItem()) {
        for (const ItemPtr &item : items)
            insertItemAtInsertionIndex(item);
        return;
    }
    // A folder whose children are not loaded gets nothing inserted; the views are still refreshed
    // below.
    if (const auto children = columnItem->childrenCache()) {
        const std::optional<LHArrangeFilesComparator> comparator = keepsSortedChildren(*columnItem)
            ? comparatorForCurentArrangeFilesPolicy()
            : std::nullopt;
        // The index is worked out afresh for each item, against a list that already holds the ones
        // inserted before it, so several new items also end up in order among themselves.
        for (const ItemPtr &item : items) {
            if (!item)
                continue;
            if (comparator)
                children->insert(comparator->insertionIndex(*children, *item), item);
            else
                children->append(item);
        }
    }
    refreshColumnItem(*this, columnItem);
}

void LHDirectoryTree::removeItemAsChildInColumnItem(const ItemPtr &item, const ItemPtr &columnItem)
{
    if (!columnItem || columnItem == rootItem()) {
        removeItem(item);
        return;
    }
    removeItemsAsChildrenInColumnItem({item}, columnItem);
}

void LHDirectoryTree::removeItemsAsChildrenInColumnItem(const ItemArray &items,
                                                        const ItemPtr &columnItem)
{
    if (!columnItem || columnItem == rootItem()) {
        removeItems(items);
        return;
    }
    // The views are refreshed before the items leave the loaded-columns group. Leaving the group
    // can make the cache ask whether a view still shows the item, and a removed folder should no
    // longer be on show by then.
    if (const auto children = columnItem->childrenCache())
        children->removeItems(items);
    refreshColumnItem(*this, columnItem);
    removeItemsFromColumnsWithLoadedChildrenGroup(items);
}

void LHDirectoryTree::insertItemAsChildInColumnItemAtIndex(const ItemPtr &item,
                                                           const ItemPtr &columnItem,
                                                           qsizetype index)
{
    if (!columnItem || columnItem == rootItem()) {
        insertItemAtIndex(item, index);
        return;
    }
    insertItemsAsChildrenInColumnItemAtIndex({item}, columnItem, index);
}

void LHDirectoryTree::insertItemsAsChildrenInColumnItemAtIndex(const ItemArray &items,
                                                               const ItemPtr &columnItem,
                                                               qsizetype index)
{
    if (!columnItem || columnItem == rootItem()) {
        insertItemsAtIndex(items, index);
        return;
    }
    if (const auto children = columnItem->childrenCache()) {
        // Nulls are dropped first, so the rest goes in as one block at the clamped index, in the
        // caller's order.
        ItemArray present;
        for (const ItemPtr &item : items) {
            if (item)
                present.append(item);
        }
        children->insertItems(clampedIndex(index, *children), present);
    }
    doReloadUserInterfaceElementsForChangedColumnItem(columnItem, true);
}

qsizetype LHDirectoryTree::returnInsertionIndex_replaceChildItemInColumnWithItem(
    const ItemPtr &oldItem, const ItemPtr &columnItem, const ItemPtr &newItem)
{
    if (!columnItem || columnItem == rootItem())
        return returnInsertionIndexForReplacingItemWithItem(oldItem, newItem);

    // The old item loses its registration before anything else, so it is gone from the group on
    // every path below, including those that give up and rescan.
    removeItemFromColumnsWithLoadedChildrenGroup(oldItem);
    LHFileSystemBrowser *columnBrowser = browser();
    LHDirectoryTreeListOutlineView *outline = outlineView();
    const qint64 column =
        columnBrowser ? columnBrowser->columnIndexForParentItemPointerCompare(columnItem) : -1;
    const qint64 row = outline ? outline->rowForItem(columnItem) : -1;
    // Both views exist and neither shows the folder, so there is no display to edit in place: a
    // scan is started and the caller is told that there is no index.
    if (columnBrowser && outline && column == -1 && row == -1) {
        startScanning();
        return LHFileItemOrderedSet::NotFound;
    }

    const auto children = columnItem->childrenCache();
    qsizetype index = LHFileItemOrderedSet::NotFound;
    if (children && oldItem && newItem) {
        const std::optional<LHArrangeFilesComparator> comparator = keepsSortedChildren(*columnItem)
            ? LHFileURLImageBrowserItem::comparatorForArrangeFilesPolicy(
                  columnItem->arrangeFilesPolicy())
            : std::nullopt;
        if (comparator) {
            // The old item must go before the index is computed, or it would be counted. Replacing
            // a with d in a, c, e leaves c, e; d then belongs at 1, which is its final position.
            // With a still there the answer would have been 2.
            children->remove(*oldItem);
            const qsizetype insertion = comparator->insertionIndex(*children, *newItem);
            // A refused insert means the set already holds an equal item, so the index of that one
            // is returned.
            index = children->insert(insertion, newItem) ? insertion : children->indexOf(*newItem);
        } else if (const qsizetype oldIndex = children->indexOf(*oldItem);
                   oldIndex != LHFileItemOrderedSet::NotFound) {
            // Unsorted children keep their layout: the new item takes over the exact slot of the
            // old one.
            if (children->replaceAt(oldIndex, newItem)) {
                index = oldIndex;
            } else {
                // The new item is already a child elsewhere: the old one just goes.
                children->removeAt(oldIndex);
                index = children->indexOf(*newItem);
            }
        }
    }
    if (index == LHFileItemOrderedSet::NotFound) {
        // The old item is not a child (or there are no children to edit): the column no longer
        // matches the disk, so list the folder again rather than guess where the new item goes.
        startScanning();
        return LHFileItemOrderedSet::NotFound;
    }

    if (columnBrowser && column != -1)
        columnBrowser->reloadColumn(column);
    if (outline && row != -1)
        outline->reloadData();
    return index;
}

void LHDirectoryTree::deepRemoveItems(const ItemArray &items)
{
    // Walks every loaded folder because the items may lie at any depth. Only the children lists
    // and the views are edited; taking the items out of the loaded-columns group is left to the
    // caller, as _hardResetAllVisibleColumnsData does. The list is copied so that the loop does
    // not depend on it staying unchanged.
    for (const ItemPtr &columnItem : ItemArray(columnItemsWithLoadedChildren())) {
        if (const auto children = columnItem->childrenCache())
            children->removeItems(items);
    }
    if (LHFileSystemBrowser *columnBrowser = browser())
        columnBrowser->forceReloadEveryColumnAndInvalidateChildrenCache(false);
    if (LHDirectoryTreeListOutlineView *outline = outlineView())
        outline->reloadData();
}

void LHDirectoryTree::doReloadUserInterfaceElementsForChangedColumnItem(
    const ItemPtr &item, bool startScanningIfFailedToFind)
{
    LHFileSystemBrowser *columnBrowser = browser();
    LHDirectoryTreeListOutlineView *outline = outlineView();
    bool reloaded = false;
    if (columnBrowser) {
        const qint64 column = columnBrowser->columnIndexForParentItemPointerCompare(item);
        if (column != -1) {
            columnBrowser->reloadColumn(column);
            reloaded = true;
        }
    }
    if (outline && outline->rowForItem(item) != -1) {
        outline->reloadItem(item, true);
        reloaded = true;
    }
    // The scan is a fallback for when both views exist and neither had the item. With only one
    // view attached, a miss does nothing.
    if (startScanningIfFailedToFind && columnBrowser && outline && !reloaded)
        startScanning();
}

// Changes below the root

void LHDirectoryTree::processChangesDetectedInDescendantDirectory(
    const LHDirectoryWatcherChangeArray &changes)
{
    if (columnItemsWithLoadedChildren().isEmpty())
        return;

    const ItemArray visible = visibleColumnItemsWithLoadedChildren();
    const ItemArray all = columnItemsWithLoadedChildren();
    // Raw pointers are enough here: the two arrays above hold the items for the length of the
    // method.
    QSet<const LHFileURLImageBrowserItem *> visibleSet;
    for (const ItemPtr &item : visible)
        visibleSet.insert(item.get());
    // The first column item of each folder, by its trailing-slash URL.
    QHash<QString, ItemPtr> columnItemByFolder;
    for (const ItemPtr &item : all) {
        const QString key = folderKey(item->fileURL());
        if (!columnItemByFolder.contains(key))
            columnItemByFolder.insert(key, item);
    }

    ChangesByColumnItem visibleChanges;
    ChangesByColumnItem hiddenChanges;
    for (const LHDirectoryWatcherChangePtr &change : changes) {
        if (!change)
            continue;
        // A change belongs to the folder that directly holds the file: one at /r/a/x.txt goes to
        // the item for /r/a/, and not to one for /r/. If that folder is not loaded there is
        // nothing to update, and the change is passed over.
        const ItemPtr columnItem = columnItemByFolder.value(parentFolderKey(change->URL()));
        if (!columnItem)
            continue;
        (visibleSet.contains(columnItem.get()) ? visibleChanges : hiddenChanges)
            .add(columnItem, change);
    }
    if (visibleChanges.isEmpty() && hiddenChanges.isEmpty())
        return;

    // A hidden folder whose subfolders must be scanned again just forgets its children: it
    // lists them afresh when a view shows it again.
    QSet<const LHFileURLImageBrowserItem *> dropped;
    for (const auto &[columnItem, itemChanges] : hiddenChanges.groups()) {
        if (!LHDoesArrayOfChangesContainChangeWithScanSubDirectoriesFlag(itemChanges))
            continue;
        columnItem->invalidateChildrenCache();
        // Out of the cache as well, so that it holds no folder the group has let go.
        removeItemFromColumnsWithLoadedChildrenGroup(columnItem);
        dropped.insert(columnItem.get());
    }

    // One change that asks for a subfolder scan in a visible folder is enough to replace
    // item-by-item updates with a resync of everything shown. This must be settled before any
    // change is applied below.
    for (const auto &[columnItem, itemChanges] : visibleChanges.groups()) {
        if (LHDoesArrayOfChangesContainChangeWithScanSubDirectoriesFlag(itemChanges)) {
            _hardResetAllVisibleColumnsData();
            return;
        }
    }

    // Hidden folders that were not dropped get their changes too, so their loaded children are
    // current when a view shows them again.
    LHDirectoryTreeColumnItemChanges toApply = visibleChanges.groups();
    for (const auto &group : hiddenChanges.groups()) {
        if (!dropped.contains(group.first.get()))
            toApply.append(group);
    }

    ItemArray removedItems;
    for (const auto &[columnItem, itemChanges] : toApply) {
        // The completion writes to removedItems, a local captured by reference, and the code after
        // the loop reads it. It therefore relies on processChanges calling the completion before
        // it returns.
        columnItem->processChanges(
            itemChanges,
            [this, &removedItems](const ItemArray &removed, const ItemArray &,
                                  const QList<QUrl> &updatedURLs, const QList<QUrl> &,
                                  bool changed) {
                removedItems.append(removed);
                if (!updatedURLs.isEmpty())
                    doInvokeAttributesChangesEventForFileAtURLs(updatedURLs, false, changed);
            });
    }

    // A removed item may itself be a loaded folder, or an alias with folders open beneath it, so
    // both groups are cleared of it before the views are reloaded.
    if (!removedItems.isEmpty()) {
        removeItemsFromColumnsWithLoadedChildrenGroup(removedItems);
        evictRemovedItemsFromAliasExpandedColumnsWithLoadedChildrenAndAllUnderneath(removedItems);
    }

    LHFileSystemBrowser *columnBrowser = browser();
    LHDirectoryTreeListOutlineView *outline = outlineView();
    bool reloadOutline = false;
    for (const auto &group : toApply) {
        const ItemPtr &columnItem = group.first;
        // A folder that was itself removed has no column worth reloading.
        if (containsEqual(removedItems, columnItem))
            continue;
        if (columnBrowser) {
            const qint64 column = columnBrowser->columnIndexForParentItemPointerCompare(columnItem);
            if (column != -1)
                columnBrowser->reloadColumn(column);
        }
        if (outline && outline->rowForItem(columnItem) != -1)
            reloadOutline = true;
    }
    // One reload of the whole outline shows every changed row.
    if (reloadOutline)
        outline->reloadDataAndAttemptToPreserveSelectedItems();
}

void LHDirectoryTree::_hardResetAllVisibleColumnsData()
{
    ItemArray shown = visibleColumnItemsWithLoadedChildren();
    shown.append(aliasExpanded_visibleColumnItemsWithLoadedChildren());

    if (!shown.isEmpty()) {
        ItemArray gone;
        ItemArray existing;
        // Shown folders are split by whether they still exist on disk. The missing ones are taken
        // out of their parents' children and then unregistered; the others list their content
        // again.
        for (const ItemPtr &item : std::as_const(shown))
            (item->doesFileURLExistAtPath() ? existing : gone).append(item);
        if (!gone.isEmpty()) {
            deepRemoveItems(gone);
            removeItemsFromColumnsWithLoadedChildrenGroup(gone);
        }
        for (const ItemPtr &item : std::as_const(existing))
            item->_doHardChildrenResyncWithDirectory();
        return;
    }

    // Nothing is on screen, so no folder needs a new listing now: each one forgets its children.
    // They are collected before the invalidation, so that the references held here let a large
    // number of them be freed in the background.
    ItemArray toRelease;
    for (const ItemArray *list :
         {&m_columnItemsWithLoadedChildren, &m_aliasExpanded_columnItemsWithLoadedChildren}) {
        for (const ItemPtr &item : ItemArray(*list)) {
            if (item->isChildrenCacheInstantiated()) {
                if (const auto children = item->childrenCache())
                    toRelease.append(children->toList());
            }
            item->invalidateChildrenCache();
        }
    }
    // The list is emptied before the sync, which then finds no wanted folders and stops watching
    // all of them.
    columnItemsWithLoadedChildren().clear();
    syncWatchedLoadedFolders();
    // The group is empty now: the cache lets its entries go too, so it holds no stale folder.
    if (m_columnItemsWithLoadedChildrenCache)
        m_columnItemsWithLoadedChildrenCache->removeAllObjects();
    doUnloadLargeItemArrayInBackground(toRelease);
}

void LHDirectoryTree::processDescendantLoadedChildren(const ItemPtr &item,
                                                      const QVariantMap &userInfo)
{
    if (!item)
        return;
    if (LHDirectoryTreeListOutlineView *outline = outlineView();
        outline && outline->rowForItem(item) != -1 && outline->isItemExpanded(item)) {
        // When the notification carries the inserted indexes, just those rows are added under the
        // parent. Without them, or with a value of another type, the outline is reloaded as a
        // whole and tries to keep the selection.
        const QVariant inserted = userInfo.value(QLatin1String(
            LHFileURLBrowserItemLoadedChildrenInsertedIndexesNotificationUserInfoKey));
        if (inserted.isValid() && inserted.canConvert<platform::IndexSet>()) {
            outline->beginUpdates();
            outline->insertItemsAtIndexesInParent(inserted.value<platform::IndexSet>(), item);
            outline->endUpdates();
            if (LHDirectoryTreeDisplayController *controller = outline->directoryViewController())
                controller->_updateStatusDisplayStringWithNumberOfItems(
                    outline->numberOfRows(), outline->selectedRowIndexes().count());
        } else {
            outline->reloadDataAndAttemptToPreserveSelectedItems();
        }
    }
    // Runs whether or not the outline showed the item, since the column view may show it
    // independently.
    _pingReloadColumnItemInBrowser(item);
}

void LHDirectoryTree::processAliasExpandedDescendantLoadedChildren(const ItemPtr &item,
                                                                   const QVariantMap &)
{
    _pingReloadColumnItemInBrowser(item);
}

// Alias folders

void LHDirectoryTree::processChangesDetectedInDescendantAliasDirectory(
    const LHDirectoryWatcherChangeArray &changes, const ItemPtr &aliasItem, bool descendantLevel)
{
    if (!aliasItem)
        return;
    ItemArray removedItems;
    const LHProcessChangesCompletionBlock completion =
        [this, &removedItems](const ItemArray &removed, const ItemArray &,
                              const QList<QUrl> &updatedURLs, const QList<QUrl> &, bool changed) {
            // Compared by pointer, so only the removed object itself leaves the alias group.
            for (const ItemPtr &item : removed)
                aliasExpanded_columnItemsWithLoadedChildren().removeAll(item);
            if (!updatedURLs.isEmpty())
                doInvokeAttributesChangesEventForFileAtURLs(updatedURLs, false, changed);
            removedItems.append(removed);
        };

    // At the top level the changes lie directly in the alias's folder and go to the alias item. At
    // descendant level they are first sorted by the opened folder that holds each one, and each of
    // those folders is updated and reloaded separately.
    if (!descendantLevel) {
        aliasItem->processChanges(changes, completion);
        _pingReloadColumnItemInBrowser(aliasItem);
    } else {
        const LHDirectoryTreeColumnItemChanges map =
            aliasExpandedParentsMapForDescendantLevelChanges(changes, aliasItem);
        for (const auto &[columnItem, itemChanges] : map) {
            columnItem->processChanges(itemChanges, completion);
            _pingReloadColumnItemInBrowser(columnItem);
        }
    }
    // Released only after all folders have been processed, so an item removed by one folder stays
    // alive while the others are handled. The release goes to the background whatever the count.
    if (!removedItems.isEmpty())
        doUnloadAnyObjectInBackground(removedItems);
}

LHDirectoryTreeColumnItemChanges LHDirectoryTree::aliasExpandedParentsMapForDescendantLevelChanges(
    const LHDirectoryWatcherChangeArray &changes, const ItemPtr &rootAliasItem)
{
    ChangesByColumnItem map;
    const ItemArray aliasItems = aliasExpanded_columnItemsWithLoadedChildren();
    for (const LHDirectoryWatcherChangePtr &change : changes) {
        if (!change)
            continue;
        const QString parent = parentFolderKey(change->URL());
        for (const ItemPtr &item : aliasItems) {
            // The URL alone is not enough: two aliases can lead to the same folder, each with
            // column items of its own. The back reference picks the one opened through this alias,
            // and the break gives each change a single receiver.
            if (folderKey(item->fileURL()) == parent &&
                item->rootAliasDirectoryItemExpandedBackRef() == rootAliasItem) {
                map.add(item, change);
                break;
            }
        }
    }
    return map.groups();
}

void LHDirectoryTree::evictRemovedItemsFromAliasExpandedColumnsWithLoadedChildrenAndAllUnderneath(
    const ItemArray &items)
{
    ItemArray &aliasItems = aliasExpanded_columnItemsWithLoadedChildren();
    if (aliasItems.isEmpty() || items.isEmpty())
        return;
    // Holds the doomed items while the group is edited, so they outlive the removal below and can
    // then be handed to the background release.
    ItemArray collected;
    for (const ItemPtr &aliasItem : std::as_const(aliasItems)) {
        const ItemPtr backRef = aliasItem->rootAliasDirectoryItemExpandedBackRef();
        // An alias item goes if it was removed itself or if the alias it was opened through was.
        // Removing one alias thus also clears every folder opened beneath it.
        if (containsEqual(items, aliasItem) || (backRef && containsEqual(items, backRef)))
            collected.append(aliasItem);
    }
    if (collected.isEmpty())
        return;
    aliasItems.removeIf(
        [&collected](const ItemPtr &each) { return containsIdentical(collected, each); });
    doUnloadLargeItemArrayInBackground(collected);
}

static void applyChangeToAliasExpandedHolders(LHDirectoryTree &tree,
                                              const LHDirectoryWatcherChangePtr &change)
{
    const ItemArray &aliasItems = tree.aliasExpanded_columnItemsWithLoadedChildren();
    if (aliasItems.isEmpty() || !change)
        return;
    const ItemArray holders =
        _LHDirTreeFindAllParentsAliasExpandedInArrayForChangeAtURLIsEqualCompare(aliasItems,
                                                                                 change->URL());
    for (const ItemPtr &holder : holders) {
        // The completion does nothing: the removed and updated lists are not used here, and the
        // column reload below is all that follows.
        holder->processChanges({change},
                               [](const ItemArray &, const ItemArray &, const QList<QUrl> &,
                                  const QList<QUrl> &, bool) {});
        tree._pingReloadColumnItemInBrowser(holder);
    }
}

void LHDirectoryTree::aliasExpandedCheckIn_didBeginCopyingFileToDestinationAddChange(
    const LHDirectoryWatcherChangePtr &change)
{
    applyChangeToAliasExpandedHolders(*this, change);
}

void LHDirectoryTree::aliasExpandedCheckIn_copyfileToURLWasCancelledRemovedChange(
    const LHDirectoryWatcherChangePtr &change)
{
    applyChangeToAliasExpandedHolders(*this, change);
}

void LHDirectoryTree::aliasExpandedCheckIn_copyfileToURLsActionWereUndoneForRemoveChanges(
    const LHDirectoryWatcherChangeArray &changes)
{
    if (changes.isEmpty() || aliasExpanded_columnItemsWithLoadedChildren().isEmpty())
        return;
    // Taken one at a time because the changes may lie in different folders, and the holders are
    // looked up for each change.
    for (const LHDirectoryWatcherChangePtr &change : changes)
        aliasExpandedCheckIn_copyfileToURLWasCancelledRemovedChange(change);
}

void LHDirectoryTree::_pingReloadColumnItemInBrowser(const ItemPtr &item)
{
    if (LHFileSystemBrowser *columnBrowser = browser()) {
        const qint64 column = columnBrowser->columnIndexForParentItemPointerCompare(item);
        if (column != -1)
            columnBrowser->reloadColumn(column);
    }
}

// Memory

void LHDirectoryTree::cacheWillEvictObject(const ItemPtr &item)
{
    if (platform::isMainThread()) {
        _doHandleIfItemCanBeEvicted(item);
        return;
    }
    const std::weak_ptr<LHDirectoryTree> weakTree = weak_from_this();
    platform::mainQueue().async([weakTree, item] {
        if (const Ptr tree = weakTree.lock())
            tree->_doHandleIfItemCanBeEvicted(item);
    });
}

void LHDirectoryTree::_doHandleIfItemCanBeEvicted(const ItemPtr &item)
{
    if (!item)
        return;
    // An invalidated tree has no views to protect, so the children go without asking whether the
    // item is shown, and the tree's lists are left as they are.
    if (hasDirectoryTreeBeenInvalidated()) {
        item->cancelAllOperations();
        if (const auto children = item->childrenCache()) {
            const ItemArray setAside = children->toList();
            item->invalidateChildrenCache();
            doUnloadAnyObjectInBackground(setAside);
        }
        return;
    }
    // A folder on show keeps its children and its place in the group even though the cache has let
    // it go. The group can therefore hold items that the cache does not.
    if (const LHDirectoryTreeListOutlineView *outline = outlineView();
        outline && outline->rowForItem(item) != -1 && outline->isItemExpanded(item))
        return;
    if (const LHFileSystemBrowser *columnBrowser = browser();
        columnBrowser && columnBrowser->columnIndexForParentItemPointerCompare(item) != -1)
        return;

    // Unregistering comes first, so that the watcher stops following the folder; then running work
    // is cancelled, and only then are the children dropped.
    columnItemsWithLoadedChildren().removeAll(item);
    syncWatchedLoadedFolders();
    item->cancelAllOperations();
    ItemArray setAside;
    // From the threshold upwards, a copy of the list is taken before the invalidation. It holds
    // the last references, so the children are not freed on the main thread; a smaller list is
    // freed on the spot.
    if (const auto children = item->childrenCache();
        children && children->count() >= EvictionBackgroundReleaseThreshold)
        setAside = children->toList();
    item->invalidateChildrenCache();
    if (!setAside.isEmpty())
        doUnloadAnyObjectInBackground(setAside);
}

void LHDirectoryTree::doUnloadLargeItemArrayInBackground(const ItemArray &items)
{
    // Strictly more than the threshold: a list of exactly that size, or a smaller one, is freed as
    // soon as the caller lets go of it.
    if (items.size() > BackgroundReleaseThreshold)
        doUnloadAnyObjectInBackground(items);
}

void LHDirectoryTree::doUnloadAnyObjectInBackground(const ItemArray &items)
{
    if (items.isEmpty())
        return;
    // Trackers and their watchers belong to the main thread: stop them here, so that the
    // release on the queue only frees memory.
    lhfmk_prepareItemsForBackgroundRelease(items);
    // The timer needs an application object. Without one nothing is deferred, and the items are
    // freed when the caller drops them.
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return;
    // A copy of our own (not one sharing the caller's list), so the queue holds the last
    // reference once the caller lets go.
    auto holder = std::make_shared<ItemArray>(items.cbegin(), items.cend());
    // The holder is moved, not copied, into the queued job; a copy left in the timer's callback
    // could be the last one and free the items on the main thread. Hence both lambdas are mutable.
    QTimer::singleShot(directorytree::backgroundReleaseDelay(), application, [holder]() mutable {
        backgroundReleaseQueue().async([array = std::move(holder)]() mutable { array.reset(); });
    });
}

// Small services of the tree

void LHDirectoryTree::doSetIsProcessingFlagToNoIfAllConditionsAreMetIfNotSetToYes()
{
    // Sets the flag either way, whatever the name suggests: true while any one of the four kinds
    // of work is going on, false once none is.
    setIsProcessing(hasColumnItemCurrentlyProcessingChildren() || isDoingHardScan() ||
                    isBatchLoading() || isFiltering());
}

bool LHDirectoryTree::hasColumnItemCurrentlyProcessingChildren() const
{
    // Only folders on show are asked, so one that is still loading out of sight does not keep the
    // processing flag set.
    for (const ItemPtr &item : visibleColumnItemsWithLoadedChildren()) {
        if (item->isProcessingChildren())
            return true;
    }
    for (const ItemPtr &item : aliasExpanded_visibleColumnItemsWithLoadedChildren()) {
        if (item->isProcessingChildren())
            return true;
    }
    return false;
}

bool LHDirectoryTree::isOutlineOrBrowserInEditingSession() const
{
    // A browser that is not editing does not settle the matter: the outline is asked next, and
    // with neither view the answer is false.
    if (LHFileSystemBrowser *view = browser(); view && view->inEditingSession())
        return true;
    if (LHDirectoryTreeListOutlineView *view = outlineView())
        return view->inEditingSession();
    return false;
}

void LHDirectoryTree::doRemoveCachedThumbsFromImageBrowserCache(const ItemArray &items)
{
    if (items.isEmpty())
        return;
    LHImageBrowserCollectionView *grid = attachedCollectionViewForOffscreenUpdates();
    if (!grid)
        return;
    // Beyond the threshold, marking the whole cache dirty replaces building and looking up a long
    // list of URLs. A list of exactly the threshold size is still handled URL by URL.
    if (items.size() > MarkAllThumbnailsDirtyThreshold) {
        grid->markAllCachedImagesAsDirty();
        return;
    }
    QList<QUrl> urls;
    urls.reserve(items.size());
    for (const ItemPtr &item : items) {
        if (!item)
            continue;
        if (const QUrl url = item->fileURL(); !url.isEmpty())
            urls.append(url);
    }
    if (!urls.isEmpty())
        grid->removeCachedThumbnailsForURLs(urls);
}

void LHDirectoryTree::doInvokeAttributesChangesEventForFileAtURLs(
    const QList<QUrl> &urls, bool rootLevel, bool hadOtherTypesOfChangesRequiringReload)
{
    if (hasDirectoryTreeBeenInvalidated())
        return;
    // One entry per view, null where the view or its controller is missing; the loop below skips
    // those.
    LHDirectoryTreeDisplayController *controllers[] = {
        lhfmk_directoryViewController(attachedCollectionViewForOffscreenUpdates()),
        browser() ? browser()->directoryViewController() : nullptr,
        outlineView() ? outlineView()->directoryViewController() : nullptr,
    };
    for (LHDirectoryTreeDisplayController *controller : controllers) {
        if (controller)
            controller->receivedMetadataChangeEventForItemsAtURLs(
                urls, rootLevel, hadOtherTypesOfChangesRequiringReload);
    }
}

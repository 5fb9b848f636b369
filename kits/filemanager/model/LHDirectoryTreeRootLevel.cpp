// Root-level reads and edits of the directory tree, and the entry points of copies and renames
// in progress. The program's own file operations put their results into the root list at once
// rather than waiting for the watcher; the views learn of each edit through the root item.

#include "LHDirectoryTree.h"

#include "LHArrangeFilesComparator.h"
#include "LHFileURLImageBrowserItem_RootTreeItem.h"

#include "platform/files/Paths.h"
#include "platform/runtime/MainQueue.h"

#include <algorithm>
#include <utility>

namespace {

using platform::localPathWithoutTrailingSlashes;

// The URL as a plain path URL: no query or fragment, the trailing slash kept.
QUrl filePathURL(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
}

LHDirectoryWatcherChangePtr changeFor(quint32 flags, const QUrl &url)
{
    return LHDirectoryWatcherChange::changeWithFSEventFlags(flags, url, false);
}

LHFileURLImageBrowserItemArray itemsForURLs(const QList<QUrl> &urls)
{
    LHFileURLImageBrowserItemArray items;
    items.reserve(urls.size());
    for (const QUrl &url : urls) {
        if (LHFileURLImageBrowserItemPtr item = LHFileURLImageBrowserItem::itemWithFileURL(url))
            items.append(item);
    }
    return items;
}

LHFileURLImageBrowserItemArray withoutNulls(const LHFileURLImageBrowserItemArray &items)
{
    LHFileURLImageBrowserItemArray result;
    result.reserve(items.size());
    for (const LHFileURLImageBrowserItemPtr &item : items) {
        if (item)
            result.append(item);
    }
    return result;
}

} // namespace

// Reads

qsizetype LHDirectoryTree::countOfItemsInRoot() const
{
    return allItemsInRoot()->count();
}

LHFileURLImageBrowserItemPtr LHDirectoryTree::objectAtIndex(qsizetype index) const
{
    const auto items = allItemsInRoot();
    if (index < 0 || index >= items->count())
        return nullptr;
    return items->at(index);
}

LHFileURLImageBrowserItemArray
LHDirectoryTree::objectsAtIndexes(const platform::IndexSet &indexes) const
{
    const auto items = allItemsInRoot();
    LHFileURLImageBrowserItemArray result;
    for (const qint64 index : indexes) {
        if (index >= 0 && index < items->count())
            result.append(items->at(index));
    }
    return result;
}

std::shared_ptr<LHFileItemOrderedSet> LHDirectoryTree::allItemsInRoot() const
{
    if (_filterContentsController && _filterContentsController->hasFilteredContents()) {
        if (auto results = _filterContentsController->filteredResults())
            return results;
    }
    return allItemsInRootUnfiltered();
}

std::shared_ptr<LHFileItemOrderedSet> LHDirectoryTree::allItemsInRootUnfiltered() const
{
    return _itemsInCurrentDirectory;
}

qsizetype LHDirectoryTree::indexOfItemUnfiltered(const LHFileURLImageBrowserItemPtr &item) const
{
    // By the set's hash index, sorted or not: a binary search picks a neighbour when keys tie and
    // misses an item whose date changed since the sort.
    if (!item)
        return LHFileItemOrderedSet::NotFound;
    return _itemsInCurrentDirectory->indexOf(*item);
}

bool LHDirectoryTree::isRootListSorted() const
{
    return arrangeFilesPolicy() != 0 && isSortClean();
}

qsizetype LHDirectoryTree::insertionIndexForItem(const LHFileURLImageBrowserItemPtr &item) const
{
    const qsizetype count = _itemsInCurrentDirectory->count();
    if (!item || !isRootListSorted())
        return count;
    const auto comparator = comparatorForCurentArrangeFilesPolicy();
    if (!comparator)
        return count;
    const qsizetype index = comparator->insertionIndex(*_itemsInCurrentDirectory, *item);
    if (index < 0 || index > count)
        return count;
    return index;
}

// Edits

void LHDirectoryTree::markRestorableStateDirtyIfManualOrder()
{
    if (arrangeFilesPolicy() == 0)
        markRestorableStateDirty();
}

LHDirectoryTreeInsertItemResult
LHDirectoryTree::insertItemAtInsertionIndex(const LHFileURLImageBrowserItemPtr &item)
{
    LHDirectoryTreeInsertItemResult result;
    if (!item)
        return result;
    const qsizetype existing = _itemsInCurrentDirectory->indexOf(*item);
    if (existing != LHFileItemOrderedSet::NotFound) {
        result.insertionIndex = existing;
        return result;
    }
    const qsizetype index = insertionIndexForItem(item);
    result.didInsert = _itemsInCurrentDirectory->insert(index, item);
    result.insertionIndex = result.didInsert ? index : _itemsInCurrentDirectory->indexOf(*item);
    if (!result.didInsert)
        return result;
    if (_filterContentsController)
        _filterContentsController->itemsWereAddedToTree();
    _rootItem->syncChildren();
    markRestorableStateDirtyIfManualOrder();
    return result;
}

void LHDirectoryTree::insertItemAtIndex(const LHFileURLImageBrowserItemPtr &item, qsizetype index)
{
    if (!item)
        return;
    insertItemsAtIndex({item}, index);
}

void LHDirectoryTree::insertItemsAtIndex(const LHFileURLImageBrowserItemArray &items,
                                         qsizetype index)
{
    const qsizetype at = std::clamp<qsizetype>(index, 0, _itemsInCurrentDirectory->count());
    // Through a set of their own first, so that an item given twice goes in once.
    const LHFileURLImageBrowserItemArray distinct =
        LHFileItemOrderedSet(withoutNulls(items)).toList();
    if (_itemsInCurrentDirectory->insertItems(at, distinct) == 0)
        return;
    if (_filterContentsController)
        _filterContentsController->itemsWereAddedToTree();
    _rootItem->syncChildren();
    markRestorableStateDirtyIfManualOrder();
}

void LHDirectoryTree::replacementStepsForItem(const LHFileURLImageBrowserItemPtr &oldItem,
                                              const LHFileURLImageBrowserItemPtr &newItem)
{
    removeItemFromColumnsWithLoadedChildrenGroup(oldItem);
    if (_filterContentsController)
        _filterContentsController->itemWasReplacedWithItem(oldItem, newItem);
    _rootItem->syncChildren();
}

qsizetype LHDirectoryTree::returnInsertionIndexForReplacingItemWithItem(
    const LHFileURLImageBrowserItemPtr &oldItem, const LHFileURLImageBrowserItemPtr &newItem)
{
    if (!oldItem || !newItem)
        return LHFileItemOrderedSet::NotFound;
    LHFileItemOrderedSet &items = *_itemsInCurrentDirectory;

    if (isRootListSorted()) {
        items.remove(*oldItem);
        const qsizetype index = insertionIndexForItem(newItem);
        const bool inserted = items.insert(index, newItem);
        replacementStepsForItem(oldItem, newItem);
        if (inserted)
            return index;
        // The new item was listed already: the list no longer matches the disk as we thought.
        startScanning();
        return items.indexOf(*newItem);
    }

    const qsizetype index = items.indexOf(*oldItem);
    if (index == LHFileItemOrderedSet::NotFound) {
        startScanning();
        return LHFileItemOrderedSet::NotFound;
    }
    if (!items.replaceAt(index, newItem)) {
        // The new item is listed elsewhere: drop the old one instead of listing the URL twice,
        // and let a rescan settle the order.
        items.removeAt(index);
        replacementStepsForItem(oldItem, newItem);
        markRestorableStateDirtyIfManualOrder();
        startScanning();
        return items.indexOf(*newItem);
    }
    replacementStepsForItem(oldItem, newItem);
    markRestorableStateDirtyIfManualOrder();
    return index;
}

void LHDirectoryTree::removeItem(const LHFileURLImageBrowserItemPtr &item)
{
    if (item)
        removeItems({item});
}

void LHDirectoryTree::removeItems(const LHFileURLImageBrowserItemArray &items)
{
    const LHFileURLImageBrowserItemArray present = withoutNulls(items);
    if (present.isEmpty())
        return;
    const LHFileURLImageBrowserItemArray removed = _itemsInCurrentDirectory->removeItems(present);
    if (present.size() == 1)
        removeItemFromColumnsWithLoadedChildrenGroup(present.first());
    else
        removeItemsFromColumnsWithLoadedChildrenGroup(present);
    if (_filterContentsController)
        _filterContentsController->removeItems(present);
    _rootItem->syncChildren();
    doRemoveCachedThumbsFromImageBrowserCache(present);
    if (!removed.isEmpty())
        markRestorableStateDirtyIfManualOrder();
}

// Copies

bool LHDirectoryTree::isURLAtRootLevel(const QUrl &url) const
{
    const QString parent = platform::parentPath(url.toLocalFile());
    return !parent.isEmpty() && parent == localPathWithoutTrailingSlashes(rootURL());
}

void LHDirectoryTree::didBeginCopyingFileToDestination(const QUrl &url)
{
    if (url.isEmpty())
        return;
    if (isURLAtRootLevel(url)) {
        // The item shows the copy's progress by itself.
        insertItemAtInsertionIndex(LHFileURLImageBrowserItem::itemWithFileURL(filePathURL(url)));
        return;
    }
    const LHDirectoryWatcherChangePtr change = changeFor(LHFSEventFlagItemCreated, url);
    processChangesDetectedInDescendantDirectory({change});
    aliasExpandedCheckIn_didBeginCopyingFileToDestinationAddChange(change);
}

void LHDirectoryTree::didFinishCopyingFileToDestination(const QUrl &url)
{
    if (url.isEmpty() || _hasDirectoryTreeBeenInvalidated)
        return;
    // A paste of many items ends one item after another: their rows are refreshed together, on
    // the next turn of the main loop, not each with a reload of the views.
    const bool first = m_finishedCopyURLs.isEmpty();
    m_finishedCopyURLs.append(url);
    if (!first)
        return;
    const std::weak_ptr<LHDirectoryTree> weak = weak_from_this();
    platform::mainQueue().async([weak] {
        const auto tree = weak.lock();
        if (!tree)
            return;
        const QList<QUrl> urls = std::exchange(tree->m_finishedCopyURLs, {});
        if (tree->_hasDirectoryTreeBeenInvalidated)
            return;
        LHDirectoryWatcherChangeArray rootLevel;
        LHDirectoryWatcherChangeArray descendants;
        for (const QUrl &finished : urls) {
            (tree->isURLAtRootLevel(finished) ? rootLevel : descendants)
                .append(changeFor(LHFSEventFlagItemInodeMetaMod, finished));
        }
        if (!rootLevel.isEmpty())
            tree->scanDirectoryWithChangesDetectedHints(rootLevel);
        if (!descendants.isEmpty())
            tree->processChangesDetectedInDescendantDirectory(descendants);
    });
}

void LHDirectoryTree::copyfileToURLWasCancelled(const QUrl &url, bool wasDirectory)
{
    if (url.isEmpty())
        return;
    if (isURLAtRootLevel(url)) {
        // A listing may see the partial file before the copy has taken it back, whether it runs
        // now or starts in the moment until then.
        m_cancelledCopyKeys.insert(LHFileURLImageBrowserItem::urlKeyForURL(url).string);
        if (wasDirectory)
            m_cancelledCopyKeys.insert(
                LHFileURLImageBrowserItem::urlKeyForURL(
                    QUrl::fromLocalFile(localPathWithoutTrailingSlashes(url)))
                    .string);
        LHFileURLImageBrowserItemArray items;
        if (wasDirectory) {
            // The placeholder may be listed in either form; whichever is there goes.
            items = itemsForURLs({platform::folderURL(url.toLocalFile()),
                                  QUrl::fromLocalFile(localPathWithoutTrailingSlashes(url))});
            removeItems(items);
        } else {
            items = itemsForURLs({url});
            removeItem(items.value(0));
        }
        _updateSelectionIndexPathsAfterProcessingWithAddedItems({}, items, false);
        return;
    }
    const LHDirectoryWatcherChangePtr change = changeFor(LHFSEventFlagItemRemoved, url);
    change->setIsItemDirectory(wasDirectory);
    processChangesDetectedInDescendantDirectory({change});
    aliasExpandedCheckIn_copyfileToURLWasCancelledRemovedChange(change);
}

void LHDirectoryTree::copiedFilesAtURLsWereUndoneRootLevel(const QList<QUrl> &rootLevelURLs,
                                                           const QList<QUrl> &descendantLevelUndone)
{
    if (!descendantLevelUndone.isEmpty()) {
        LHDirectoryWatcherChangeArray changes;
        changes.reserve(descendantLevelUndone.size());
        for (const QUrl &url : descendantLevelUndone)
            changes.append(changeFor(LHFSEventFlagItemRemoved, url));
        processChangesDetectedInDescendantDirectory(changes);
        aliasExpandedCheckIn_copyfileToURLsActionWereUndoneForRemoveChanges(changes);
    }
    if (!rootLevelURLs.isEmpty()) {
        const LHFileURLImageBrowserItemArray items = itemsForURLs(rootLevelURLs);
        removeItems(items);
        _updateSelectionIndexPathsAfterProcessingWithAddedItems({}, items, false);
    }
}

// Renames done by the program itself

void LHDirectoryTree::informTreeThatRootLevelItemsWereRenamedToItems(
    const LHFileURLImageBrowserItemArray &oldItems, const LHFileURLImageBrowserItemArray &newItems)
{
    if (oldItems.isEmpty() && newItems.isEmpty())
        return;
    LHFileItemOrderedSet &items = *_itemsInCurrentDirectory;
    if (arrangeFilesPolicy() == 0 && oldItems.size() == newItems.size()) {
        // The manual order stays: each new item takes its predecessor's place. All old items
        // leave first, so that names swapped among the renamed items cannot collide.
        QList<QPair<qsizetype, LHFileURLImageBrowserItemPtr>> places;
        LHFileURLImageBrowserItemArray unlisted;
        for (qsizetype i = 0; i < oldItems.size(); ++i) {
            const LHFileURLImageBrowserItemPtr &oldItem = oldItems.at(i);
            const LHFileURLImageBrowserItemPtr &newItem = newItems.at(i);
            const qsizetype index =
                oldItem ? items.indexOf(*oldItem) : LHFileItemOrderedSet::NotFound;
            if (index != LHFileItemOrderedSet::NotFound)
                places.append({index, newItem});
            else if (newItem)
                unlisted.append(newItem);
        }
        std::sort(places.begin(), places.end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
        items.removeItems(withoutNulls(oldItems));
        // In ascending order each place is where it was before the removal, less the places
        // whose new item could not go in (a URL listed already).
        qsizetype skipped = 0;
        for (const auto &[index, newItem] : std::as_const(places)) {
            if (!newItem || !items.insert(index - skipped, newItem))
                ++skipped;
        }
        for (const LHFileURLImageBrowserItemPtr &newItem : std::as_const(unlisted))
            items.append(newItem);
    } else {
        items.removeItems(withoutNulls(oldItems));
        for (const LHFileURLImageBrowserItemPtr &newItem : newItems) {
            if (newItem)
                items.insert(insertionIndexForItem(newItem), newItem);
        }
    }
    if (!oldItems.isEmpty()) {
        const LHFileURLImageBrowserItemArray old = withoutNulls(oldItems);
        removeItemsFromColumnsWithLoadedChildrenGroup(old);
        if (_filterContentsController)
            _filterContentsController->removeItems(old);
        doRemoveCachedThumbsFromImageBrowserCache(old);
    }
    if (!newItems.isEmpty() && _filterContentsController)
        _filterContentsController->itemsWereAddedToTree();
    _rootItem->syncChildren();
}

void LHDirectoryTree::informTreeThatDescendantsAtURLsWereRenamedToDescendantURLs(
    const QList<QUrl> &oldURLs, const QList<QUrl> &newURLs)
{
    if (!oldURLs.isEmpty()) {
        LHDirectoryWatcherChangeArray removed;
        removed.reserve(oldURLs.size());
        for (const QUrl &url : oldURLs)
            removed.append(changeFor(LHFSEventFlagItemRemoved, url));
        processChangesDetectedInDescendantDirectory(removed);
    }
    if (!newURLs.isEmpty()) {
        LHDirectoryWatcherChangeArray created;
        created.reserve(newURLs.size());
        for (const QUrl &url : newURLs)
            created.append(changeFor(LHFSEventFlagItemCreated, url));
        processChangesDetectedInDescendantDirectory(created);
    }
}

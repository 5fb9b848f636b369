// The directory tree's arrange policy and background sort, the hidden-files policy, the
// selection and how it follows its items across changes, the hold of batches during an inline
// rename, and the tree's answers as its file items' children-loading delegate.

#include "LHDirectoryTree.h"

#include "LHFileURLImageBrowserItemQueries_p.h"
#include "LHFileURLImageBrowserItem_RootTreeItem.h"
#include "LHUserDefaults.h"

#include "platform/files/Paths.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/OperationQueue.h"

#include <algorithm>
#include <thread>
#include <vector>

// The flag, not the value, tells whether the setting was read, because 0 is both the initial value
// and a valid policy.
bool LHDirectoryTree::s_didCacheDefaultArrangeFilesPolicy = false;
qint64 LHDirectoryTree::s_cachedDefaultArrangeFilesPolicy = 0;

namespace {

using fileitems::containsEqual;
using fileitems::containsIdentical;
using platform::localPathWithoutTrailingSlashes;

// 0 to 7, and 21 to 27 (the same keys descending).
bool isArrangeFilesPolicy(qint64 policy)
{
    // So 7 and 21 pass, while 8, 20 and 28 are refused. defaultArrangeFilesPolicy() turns a
    // refused value into 0 and setDefaultArrangeFilesPolicy() ignores it.
    return (policy >= 0 && policy <= 7) || (policy >= 21 && policy <= 27);
}

// From this many items on, a sort takes its keys and sorts runs of them on several threads and
// then merges the runs; below, one thread does it all.
constexpr qsizetype ParallelSortThreshold = 20000;
constexpr int MaxSortThreads = 4;

// The members of `items` in the comparator's order. The keys are taken once per item; the order
// is total, so the result does not depend on the runs.
std::vector<LHFileURLImageBrowserItem *> sortedItems(const LHArrangeFilesComparator &comparator,
                                                     const LHFileItemOrderedSet &items)
{
    using Key = LHArrangeFilesComparator::SortKey;
    // A reference into the set, read by all the sorting threads at once, so `items` must not
    // change until this function returns.
    const std::vector<LHFileURLImageBrowserItem *> &raw = items.rawItems();
    const qsizetype count = items.count();
    // hardware_concurrency() may answer 0 when the number is not known; the clamp makes that one
    // thread.
    const int threads = count < ParallelSortThreshold
        ? 1
        : std::clamp(int(std::thread::hardware_concurrency()), 1, MaxSortThreads);
    // Full size from the start: each thread writes only the slots of its own run, so the vector
    // needs no lock and never moves while threads write to it.
    std::vector<Key> keys(static_cast<size_t>(count));
    std::vector<qsizetype> bounds;
    // Multiplying before dividing spreads the remainder and makes the last bound exactly `count`:
    // 20002 items on 4 threads give 0, 5000, 10001, 15001 and 20002.
    for (int run = 0; run <= threads; ++run)
        bounds.push_back(count * run / threads);
    const auto less = [&comparator](const Key &a, const Key &b) {
        return comparator.compareKeys(a, b) < 0;
    };
    // Each thread takes the keys of its own run: the file facts behind dates and sizes are
    // sharded, so the threads seldom meet on a lock.
    const auto sortRun = [&](int run) {
        const qsizetype from = bounds[size_t(run)];
        const qsizetype to = bounds[size_t(run) + 1];
        for (qsizetype i = from; i < to; ++i) {
            keys[size_t(i)] = comparator.sortKeyForItem(*raw[size_t(i)]);
            comparator.addNamePrefix(keys[size_t(i)]);
        }
        std::sort(keys.begin() + from, keys.begin() + to, less);
    };
    std::vector<std::thread> helpers;
    // Run 0 is sorted on the calling thread, so with one thread no helper is created. All helpers
    // are joined before the merging starts, since a merge needs both of its runs sorted.
    for (int run = 1; run < threads; ++run)
        helpers.emplace_back(sortRun, run);
    sortRun(0);
    for (std::thread &helper : helpers)
        helper.join();
    // The merges of one round touch disjoint ranges, so they run side by side.
    for (int width = 1; width < threads; width *= 2) {
        // Merges the runs from `run` with the ones `width` further on. Four runs take two rounds:
        // 0 with 1 beside 2 with 3, then the two halves. With three runs, the first round merges 0
        // with 1 and leaves run 2 alone; in the second, min() cuts the end from 4 to 3.
        const auto merge = [&](int run) {
            std::inplace_merge(
                keys.begin() + bounds[size_t(run)], keys.begin() + bounds[size_t(run + width)],
                keys.begin() + bounds[size_t(std::min(run + 2 * width, threads))], less);
        };
        // The threads of the last round were joined above; destroying one that is still joinable
        // would end the program.
        helpers.clear();
        // Starts at the second pair because this thread merges the first one itself. A run without
        // a partner at the end is skipped and waits for a wider round.
        for (int run = 2 * width; run + width < threads; run += 2 * width)
            helpers.emplace_back(merge, run);
        merge(0);
        for (std::thread &helper : helpers)
            helper.join();
    }
    std::vector<LHFileURLImageBrowserItem *> sorted;
    sorted.reserve(size_t(count));
    // The keys point to const items, but the same pointers came from the set as non-const, so the
    // cast only gives back what was there.
    for (const Key &key : keys)
        sorted.push_back(const_cast<LHFileURLImageBrowserItem *>(key.item));
    return sorted;
}

// Sorts `items`, a set of the worker's own, in place.
void sortInPlace(const LHArrangeFilesComparator &comparator, LHFileItemOrderedSet &items)
{
    // sortedItems() has finished reading the set's raw items before reorder() begins to change the
    // set.
    items.reorder(sortedItems(comparator, items));
}

} // namespace

// Arrange policy

qint64 LHDirectoryTree::arrangeFilesPolicy() const
{
    // Can be called without m_lock: the acquire pairs with the release store in
    // setArrangeFilesPolicy().
    return _arrangeFilesPolicy.load(std::memory_order_acquire);
}

// Setting the policy the tree already has does nothing, not even a rescan. A caller that needs a
// new order under the same policy must call startScanning() itself, as the folders-on-top handler
// does.
void LHDirectoryTree::setArrangeFilesPolicy(qint64 policy)
{
    {
        std::lock_guard lock(m_lock);
        // Relaxed is enough here, since this method stores the policy under the same lock.
        if (_arrangeFilesPolicy.load(std::memory_order_relaxed) == policy)
            return;
        _arrangeFilesPolicy.store(policy, std::memory_order_release);
        // Cleared in the same locked step as the store, so code holding m_lock cannot see the new
        // policy together with the old claim that the list is sorted.
        setIsSortClean(false);
        // Now equal to the policy, so the next selection update does not take the switch to 0 for
        // a change that needs new index paths.
        if (policy == 0)
            _lastArrangeFilesPolicyWhenComputingSelectionIndexPaths = 0;
    }
    // Out of the lock: a rescan posts notifications and calls the delegate.
    if (policy != 0)
        startScanning();
    else
        _rootItem->sortPolicyDidChangeToNone();
}

// Empty for a policy that has no comparator; doSortInBackgroundWithCompletion() takes the same
// answer to mean that the order is left as it is.
std::optional<LHArrangeFilesComparator>
LHDirectoryTree::comparatorForCurentArrangeFilesPolicy() const
{
    return LHFileURLImageBrowserItem::comparatorForArrangeFilesPolicy(arrangeFilesPolicy());
}

// Reads the setting on the first call and answers from the cache afterwards, so a change made to
// the stored setting by other means shows only after resetCachedDefaultArrangeFilesPolicy().
qint64 LHDirectoryTree::defaultArrangeFilesPolicy()
{
    if (s_didCacheDefaultArrangeFilesPolicy)
        return s_cachedDefaultArrangeFilesPolicy;
    s_didCacheDefaultArrangeFilesPolicy = true;
    const qint64 stored = LHUserDefaults::standardUserDefaults()->integerForKey(
        QString::fromLatin1(DefaultArrangeFilesPolicyKey));
    // A stored value outside the ranges, such as 15, counts as 0; the setting itself is not
    // rewritten.
    s_cachedDefaultArrangeFilesPolicy = isArrangeFilesPolicy(stored) ? stored : 0;
    return s_cachedDefaultArrangeFilesPolicy;
}

// An unknown policy leaves both the cache and the setting untouched. Trees that have already taken
// a policy are not changed: the default is used when a folder's record holds no valid one.
void LHDirectoryTree::setDefaultArrangeFilesPolicy(qint64 policy)
{
    if (!isArrangeFilesPolicy(policy))
        return;
    s_didCacheDefaultArrangeFilesPolicy = true;
    s_cachedDefaultArrangeFilesPolicy = policy;
    LHUserDefaults::standardUserDefaults()->setIntegerForKey(
        policy, QString::fromLatin1(DefaultArrangeFilesPolicyKey));
}

// Makes the next defaultArrangeFilesPolicy() read the setting again.
void LHDirectoryTree::resetCachedDefaultArrangeFilesPolicy()
{
    s_didCacheDefaultArrangeFilesPolicy = false;
    s_cachedDefaultArrangeFilesPolicy = 0;
}

// The flag changes the order without changing the policy, so setArrangeFilesPolicy() would return
// early; the rescan is started directly. Under any policy but 1 the flag is ignored.
void LHDirectoryTree::keepFoldersOnTopWhenSortingByNameFlagDidChangeNotification(
    const platform::Notification &notification)
{
    if (notification.name !=
        QLatin1String(
            LHFileURLBrowserItemKeepFoldersOnTopWhenSortingByNameFlagDidChangeNotification))
        return;
    if (arrangeFilesPolicy() != 1)
        return;
    // 0 differs from the current policy 1, which forces the next selection update to look the
    // positions up again.
    _lastArrangeFilesPolicyWhenComputingSelectionIndexPaths = 0;
    startScanning();
}

// The background sort

void LHDirectoryTree::doSortInBackgroundWithCompletion(
    const LHDirectoryTreeSortCompletionBlock &completion)
{
    // Copies the lists on the main thread, sorts the copies on the scan queue and brings them up
    // to date on the main thread again. Without a comparator the completion gets the live list at
    // once. A cancelled sort, or one whose tree is gone, never calls it. The policy is read once,
    // so the comparator and the later check speak of the same one.
    const qint64 policy = arrangeFilesPolicy();
    const auto comparator = LHFileURLImageBrowserItem::comparatorForArrangeFilesPolicy(policy);
    if (!comparator) {
        completion(_itemsInCurrentDirectory);
        return;
    }
    if (LHDirectoryTreeDelegate *owner = delegate())
        owner->directoryTreeWillBeginSorting(this);
    postNotification(LHDirectoryTreeWillBeginSortingNotification);

    struct Column
    {
        LHFileURLImageBrowserItemPtr item;
        // The worker's own copy of the children, sorted in place.
        std::shared_ptr<LHFileItemOrderedSet> sorted;
        // The set the copy was taken from and its mutation count at that moment. If either differs
        // when the sort comes back, the copy is out of date.
        std::shared_ptr<LHFileItemOrderedSet> live;
        quint64 mark = 0;
    };
    auto columns = std::make_shared<QList<Column>>();
    for (const auto &[item, children] : _prepareVisibleDescendantsWithLoadedChildrenForSorting()) {
        const auto live = item->childrenCache();
        // Copy and count are taken in one pass on the main thread with no edit in between, so the
        // same set with the same count later proves that nothing has changed.
        columns->append({item, children, live, live ? live->mutationCount() : 0});
    }
    // Holding the old set also keeps its address from being used again, so the pointer comparison
    // at the end is a sure sign of whether the list was replaced.
    const std::shared_ptr<LHFileItemOrderedSet> live = _itemsInCurrentDirectory;
    const quint64 mark = live->mutationCount();
    // A copy of the set, index and all: the sort only reorders it, so no item is hashed again.
    // The live set changes only on the main thread; the worker touches nothing but its copies.
    const auto sorted = std::make_shared<LHFileItemOrderedSet>(*live);

    // Weak, so that a long sort does not keep a closed tree alive.
    const std::weak_ptr<LHDirectoryTree> weak = weak_from_this();
    // Filled right after the operation is added, before any result can reach the main thread.
    auto cell = std::make_shared<std::shared_ptr<platform::Operation>>();
    *cell = _fileTreeScanQueue->addCancellableOperation(
        [weak, comparator, policy, columns, sorted, live, mark, completion,
         cell](const platform::Operation &operation) {
            // Cancelling is noticed between lists, not inside one: a sort that has begun on a
            // large list runs to its end, and its result is then thrown away.
            for (Column &column : *columns) {
                if (operation.isCancelled())
                    return;
                sortInPlace(*comparator, *column.sorted);
            }
            if (operation.isCancelled())
                return;
            sortInPlace(*comparator, *sorted);
            if (operation.isCancelled())
                return;
            platform::mainQueue().async(
                [weak, comparator, policy, columns, sorted, live, mark, completion, cell] {
                    // The operation's function holds the cell and the cell holds the operation;
                    // emptying the cell breaks that ring. Asking again here also stops results
                    // whose sort was cancelled after the worker had finished.
                    const auto sort = std::exchange(*cell, nullptr);
                    if (!sort || sort->isCancelled())
                        return;
                    const auto tree = weak.lock();
                    if (!tree)
                        return;
                    // The policy may have changed while the sort ran. The children are then still
                    // handed over, but not marked as sorted by it.
                    const bool policyUnchanged = tree->arrangeFilesPolicy() == policy;
                    for (Column &column : *columns) {
                        const auto current = column.item->childrenCache();
                        // Children that were let go meanwhile stay gone.
                        if (!current)
                            continue;
                        // Another set object or a moved count means edits were made meanwhile.
                        // Without this step the older copy would undo them when it replaces the
                        // current children.
                        if (current != column.live || current->mutationCount() != column.mark)
                            comparator->reconcileSortedCopy(*column.sorted, *current);
                        column.item->setChildrenCache(column.sorted);
                        if (policyUnchanged) {
                            column.item->setArrangeFilesPolicy(policy);
                            column.item->setIsSortClean(true);
                        }
                    }
                    // Edits made while the sort ran (inserts, removals, renames, watcher changes)
                    // are carried into the sorted list instead of being lost with the old one.
                    const auto current = tree->_itemsInCurrentDirectory;
                    if (current != live || current->mutationCount() != mark)
                        comparator->reconcileSortedCopy(*sorted, *current);
                    // The root list is only handed over, not stored in the tree here; putting it
                    // in place is up to the completion.
                    completion(sorted);
                });
        });
}

LHDirectoryTreeColumnItemChildren
LHDirectoryTree::_prepareVisibleDescendantsWithLoadedChildrenForSorting()
{
    // Lets go of the children of columns that are no longer visible, so that no time goes into
    // sorting them, and returns a private copy of the children of each visible one.
    const LHFileURLImageBrowserItemArray visible = visibleColumnItemsWithLoadedChildren();
    const LHFileURLImageBrowserItemArray all = columnItemsWithLoadedChildren();
    LHFileURLImageBrowserItemArray toRelease;
    // `all` is a list of its own, so taking items out of the group inside the loop does not
    // disturb the iteration.
    for (const LHFileURLImageBrowserItemPtr &item : all) {
        // Ordinary columns are matched by equality, alias-expanded ones by identity, here and in
        // the children-loading methods below. Keep the two apart when adding a check.
        if (containsEqual(visible, item))
            continue;
        // Collected before the cache is dropped: this list keeps the children alive so that the
        // background queue, not the main thread, pays for releasing them.
        if (const auto children = item->childrenCache())
            toRelease.append(children->toList());
        item->invalidateChildrenCache();
        removeItemFromColumnsWithLoadedChildrenGroup(item);
    }
    const LHFileURLImageBrowserItemArray aliasVisible =
        aliasExpanded_visibleColumnItemsWithLoadedChildren();
    const LHFileURLImageBrowserItemArray aliasAll = aliasExpanded_columnItemsWithLoadedChildren();
    for (const LHFileURLImageBrowserItemPtr &item : aliasAll) {
        if (containsIdentical(aliasVisible, item))
            continue;
        if (const auto children = item->childrenCache())
            toRelease.append(children->toList());
        item->invalidateChildrenCache();
        removeItemFromColumnsWithLoadedChildrenGroup(item);
    }
    if (!toRelease.isEmpty())
        doUnloadLargeItemArrayInBackground(toRelease);

    // Ordinary columns come first, then alias-expanded ones. A column whose cache is gone by now
    // is left out.
    LHDirectoryTreeColumnItemChildren pairs;
    for (const LHFileURLImageBrowserItemArray *list : {&visible, &aliasVisible}) {
        for (const LHFileURLImageBrowserItemPtr &item : *list) {
            if (const auto children = item->childrenCache())
                pairs.append({item, std::make_shared<LHFileItemOrderedSet>(*children)});
        }
    }
    return pairs;
}

// Hidden files

qint64 LHDirectoryTree::includeHiddenFilesPolicy() const
{
    // While there is a watcher its value counts; the tree's own field answers only without one.
    if (const auto watcher = dirWatcher())
        return watcher->includeHiddenFilesPolicy();
    return m_includeHiddenFilesPolicy;
}

void LHDirectoryTree::setIncludeHiddenFilesPolicy(qint64 policy)
{
    // Compared with the watcher's value when there is one, not with the field.
    if (policy == includeHiddenFilesPolicy())
        return;
    // The field is set as well, so the choice holds when the tree has no watcher. The watcher
    // follows before any folder is listed again, so that its next batches are filtered by the same
    // policy as the new listings.
    m_includeHiddenFilesPolicy = policy;
    if (const auto watcher = dirWatcher())
        watcher->setIncludeHiddenFilesPolicy(policy);
    // Loops over a copy, because a resync may change the group of loaded columns.
    for (const LHFileURLImageBrowserItemPtr &item :
         LHFileURLImageBrowserItemArray(columnItemsWithLoadedChildren())) {
        item->setIncludeHiddenFilesPolicy(policy);
        // A folder without a children cache has nothing to list again and only takes over the
        // policy.
        if (item->isChildrenCacheInstantiated())
            item->_doHardChildrenResyncWithDirectory();
    }
    for (const LHFileURLImageBrowserItemPtr &item :
         LHFileURLImageBrowserItemArray(aliasExpanded_columnItemsWithLoadedChildren())) {
        item->setIncludeHiddenFilesPolicy(policy);
        item->informAliasDirectoryOfHiddenFilesPolicyChange();
        if (item->isChildrenCacheInstantiated())
            item->_doHardChildrenResyncWithDirectory();
    }
    startScanning();
}

// Selection

void LHDirectoryTree::setSelectedIndexPaths(const platform::IndexPathSet &indexPaths)
{
    // Kept as given, including positions the list does not have. _selectedItems holds just the
    // items that were found, so the two can differ in size.
    _selectedIndexPaths = indexPaths;
    _selectedItems.clear();
    if (indexPaths.isEmpty())
        return;
    // The items in list order: positions are marked, then read in one pass (no sort of a
    // select-all's 100,000 positions). A position the list does not have selects nothing.
    const qsizetype count = _itemsInCurrentDirectory->count();
    // With 5 items and the paths 4, 1 and 9, positions 1 and 4 are marked, 9 is ignored and
    // `found` is 2; the loop below then appends item 1 and item 4 and stops.
    std::vector<bool> selected(size_t(count), false);
    qsizetype found = 0;
    for (const platform::IndexPath &path : indexPaths) {
        // Only the item number is looked at. Two paths with the same number in different sections
        // must count once, or `found` would be too high for the early stop and the reserve.
        if (path.item >= 0 && path.item < count && !selected[size_t(path.item)]) {
            selected[size_t(path.item)] = true;
            ++found;
        }
    }
    _selectedItems.reserve(found);
    for (qsizetype item = 0; item < count && _selectedItems.size() < found; ++item) {
        if (selected[size_t(item)])
            _selectedItems.append(_itemsInCurrentDirectory->at(item));
    }
}

void LHDirectoryTree::_updateSelectionIndexPathsAfterProcessingWithAddedItems(
    const LHFileURLImageBrowserItemArray &addedItems,
    const LHFileURLImageBrowserItemArray &removedItems, bool forceRecomputeIndexPaths)
{
    // Works from the selected items, not from the old positions, because an insert, a removal or a
    // sort moves positions while the items stay the same. Positions are looked up again after a
    // policy change, a removal, an addition under a sorting policy, or on demand.
    if (_selectedItems.isEmpty())
        return;
    const qint64 policy = arrangeFilesPolicy();
    bool recompute = false;
    if (_lastArrangeFilesPolicyWhenComputingSelectionIndexPaths != policy) {
        _lastArrangeFilesPolicyWhenComputingSelectionIndexPaths = policy;
        recompute = true;
    }
    if (!removedItems.isEmpty()) {
        // Built once as a hashed set, so each selected item costs one lookup instead of a walk
        // through all the removed items.
        const LHFileItemOrderedSet removed(removedItems);
        _selectedItems.removeIf([&removed](const LHFileURLImageBrowserItemPtr &item) {
            return removed.contains(*item);
        });
        // With every selected item gone, the index paths must be emptied too, or they would point
        // to whatever items moved up into those places.
        if (_selectedItems.isEmpty()) {
            setSelectedIndexPaths({});
            return;
        }
        recompute = true;
    }
    if (!addedItems.isEmpty() && policy != 0)
        recompute = true;
    if (!forceRecomputeIndexPaths && !recompute)
        return;
    // Looked up by URL in the list's hash index: equal sort keys or a date read afresh cannot
    // make a binary search miss or pick a neighbour.
    platform::IndexPathSet paths;
    // An item that is no longer in the list yields no path and so drops out of the selection when
    // the items are rebuilt from the paths.
    for (const LHFileURLImageBrowserItemPtr &item : std::as_const(_selectedItems)) {
        const qsizetype index = _itemsInCurrentDirectory->indexOf(*item);
        if (index != LHFileItemOrderedSet::NotFound)
            paths.insert(platform::IndexPath(0, index));
    }
    // Also rebuilds _selectedItems, which puts them into the list's present order.
    setSelectedIndexPaths(paths);
}

// Editing sessions

void LHDirectoryTree::browserOrOutlineEditingSessonFinished()
{
    // Replays, in the order they came, the batches that shouldImageBrowserItem() held back during
    // the rename.
    if (_gatheredItemsDuringEditingSessionCacheTable.count() == 0)
        return;
    const LHDirectoryTreeProcessedEventDuringEditingSessionArray events =
        _gatheredItemsDuringEditingSessionCacheTable.allEvents();
    // Emptied before the replay: a batch held back while these are committed belongs to a later
    // session and must not be wiped.
    _gatheredItemsDuringEditingSessionCacheTable.removeAllEvents();
    // Keeps the tree alive should a commit make its owner let go of it.
    const Ptr self = shared_from_this();
    for (const LHDirectoryTreeProcessedEventDuringEditingSession::Ptr &event : events) {
        // An event without a parent item belongs to the tree's own root list; any other goes to
        // the folder whose children it changes.
        if (const LHFileURLImageBrowserItemPtr &parent = event->parentItem())
            parent->_commitHardSyncBatchWithRemovedItems(event->removedItems(), event->addedItems(),
                                                         event->finishedFlag());
        else
            _commitHardSyncBatchWithRemovedItems(event->removedItems(), event->addedItems(),
                                                 event->finishedFlag());
    }
}

// True tells the caller to commit its batch now. False means the batch has been stored and must
// not be committed by the caller, since browserOrOutlineEditingSessonFinished() will do so.
bool LHDirectoryTree::shouldImageBrowserItem(const LHFileURLImageBrowserItemPtr &item,
                                             const LHFileURLImageBrowserItemArray &removedItems,
                                             const LHFileURLImageBrowserItemArray &addedItems,
                                             bool finished)
{
    if (!isOutlineOrBrowserInEditingSession())
        return true;
    _gatheredItemsDuringEditingSessionCacheTable.addEvent(
        LHDirectoryTreeProcessedEventDuringEditingSession::eventWithRemovedItems(
            removedItems, addedItems, item, finished));
    return false;
}

// Children loading

void LHDirectoryTree::imageBrowserItemWillStartLoadingChildren(
    const LHFileURLImageBrowserItemPtr &item)
{
    // Only ordinary columns switch the tree to processing here. A complete load or a cancelled one
    // asks for the state to be ended.
    if (!containsEqual(columnItemsWithLoadedChildren(), item))
        return;
    setIsProcessing(true);
    postNotification(LHDirectoryTreeWillBeginUpdatingNotification);
    if (LHDirectoryTreeDelegate *owner = delegate())
        owner->directoryTreeWillBeginUpdate(this);
}

void LHDirectoryTree::imageBrowserItemDidLoadChildren(const LHFileURLImageBrowserItemPtr &item,
                                                      const QVariantMap &userInfo)
{
    if (!item)
        return;
    // The item must still be in the group that fits how it was expanded. Children that arrive
    // after their column was taken out are ignored.
    const bool fromAlias = item->isItemExpandedInColumnViewFromAliasDirectory();
    if (fromAlias && containsIdentical(aliasExpanded_columnItemsWithLoadedChildren(), item))
        processAliasExpandedDescendantLoadedChildren(item, userInfo);
    else if (!fromAlias && containsEqual(columnItemsWithLoadedChildren(), item))
        processDescendantLoadedChildren(item, userInfo);
    else
        return;
    // Children may come in several batches; only the one marked complete may end the processing
    // state.
    if (userInfo
            .value(
                QLatin1String(LHFileURLBrowserItemDidCompletelyLoadChildrenNotificationUserInfoKey))
            .toBool())
        doSetIsProcessingFlagToNoIfAllConditionsAreMetIfNotSetToYes();
}

void LHDirectoryTree::imageBrowserItemLoadChildrenOperationWasCancelled(
    const LHFileURLImageBrowserItemPtr &item)
{
    // A cancelled load sends no complete batch, so the processing state has to be given its chance
    // to end here.
    if (containsIdentical(aliasExpanded_columnItemsWithLoadedChildren(), item) ||
        containsEqual(columnItemsWithLoadedChildren(), item))
        doSetIsProcessingFlagToNoIfAllConditionsAreMetIfNotSetToYes();
}

void LHDirectoryTree::imageBrowserItemRepresentingAliasDirectoryAliasDidMoveToURL(
    const LHFileURLImageBrowserItemPtr &item, const QUrl &url)
{
    if (!item)
        return;
    LHFileURLImageBrowserItemArray setAside;
    if (const auto children = item->childrenCache())
        setAside = children->toList();
    item->invalidateChildrenCache();
    // Read before the branches below, which may take the item out of the group that is asked here.
    const bool visible =
        containsIdentical(aliasExpanded_visibleColumnItemsWithLoadedChildren(), item);
    // With a new place, a visible column is reloaded and a hidden one just leaves the group.
    // Without one the column always leaves, and the browser is reset if it was on show.
    if (!url.isEmpty()) {
        if (!visible)
            removeItemFromColumnsWithLoadedChildrenGroup(item);
        else
            doReloadUserInterfaceElementsForChangedColumnItem(item, false);
    } else {
        removeItemFromColumnsWithLoadedChildrenGroup(item);
        if (visible)
            _rootItem->resetBrowser();
    }
    if (!setAside.isEmpty())
        doUnloadAnyObjectInBackground(setAside);
}

void LHDirectoryTree::imageBrowserItemRepresentingAliasDirectoryProcessChanges(
    const LHFileURLImageBrowserItemPtr &item, const LHDirectoryWatcherChangeArray &changes,
    bool descendantLevel)
{
    if (!item)
        return;
    // Both sides are compared without trailing slashes, since a folder's URL may come with or
    // without one.
    const QString target =
        localPathWithoutTrailingSlashes(item->originalURLIfAliasDirectoryOrNil());
    for (const LHDirectoryWatcherChangePtr &change : changes) {
        // One record saying that the alias's target folder itself changed makes the whole batch be
        // ignored, including the records before it.
        if (change->changeType() == LHDirectoryWatcherChangeTypeRootChanged &&
            localPathWithoutTrailingSlashes(change->URL()) == target)
            return;
    }
    processChangesDetectedInDescendantAliasDirectory(changes, item, descendantLevel);
}

// Refuses a target the tree already shows. With the root /a, the targets /a and /a/b are refused,
// while /a/b/c is allowed unless it is an expanded column already.
bool LHDirectoryTree::shouldImageBrowserItemRepresentingAliasDirectoryAllowBranchExpansion(
    const LHFileURLImageBrowserItemPtr &, const QUrl &originalURL)
{
    if (originalURL.isEmpty())
        return false;
    const QString target = localPathWithoutTrailingSlashes(originalURL);
    const QString root = localPathWithoutTrailingSlashes(rootURL());
    if (target.isEmpty() || target == root || platform::parentPath(target) == root)
        return false;
    for (const LHFileURLImageBrowserItemPtr &column : columnItemsWithLoadedChildren()) {
        if (localPathWithoutTrailingSlashes(column->fileURL()) == target)
            return false;
    }
    return true;
}

// Children loading: the first load in batches, the hard resync, and the background sort. Every
// change of the children, the flags and every delegate message happen on the main thread; the
// listing, the making of items and the sorting run on the shared loading queue.

#include "LHFileURLImageBrowserItem.h"

#include "FileManagerExtras.h"
#include "LHFileURLImageBrowserItemQueries_p.h"
#include "LHFileURLImageBrowserItem_p.h"
#include "UrlExtras.h"

#include "platform/files/FileFacts.h"
#include "platform/runtime/MainQueue.h"

#include <QSet>

namespace {

// Which entries a listing leaves out. It is worked out on the main thread and copied into the
// operation, so a policy change during a listing does not alter the batches still to come.
struct EnumerationFlags
{
    bool includeHiddenFiles = false;
    bool includeFilesWithPeriodPrefix = false;
};

// Policy 1 gives {true, false}: hidden files, but no names with a leading period. Policy 2 gives
// {true, true}. Any other value, 0 included, gives {false, false}, so period names are never asked
// for without hidden files.
EnumerationFlags enumerationFlagsForPolicy(qint64 policy)
{
    return {policy == 1 || policy == 2, policy == 2};
}

bool isFolderOrAliasToFolder(const LHFileURLImageBrowserItem &item)
{
    return item.doesFileURLRepresentDirectoryButNotPackage() ||
        item.isURLResolvedFromAliasFileDirectoryButNotPackage();
}

// The folder to list for an item: its own, or its alias's target; empty when that cannot be
// resolved.
QUrl folderToList(const QUrl &url)
{
    // An alias is resolved anew on each call, so a load and a later resync may list different
    // targets. Callers must test the result for empty before they list it.
    return isURLFileAlias(url) ? URLByResolvingAliasFileURL(url) : url;
}

using fileitems::beginsWithPeriod;

} // namespace

// Null means that nothing was ever requested or that the children were let go. An empty set means
// that a load began or that the folder has no children. Callers rely on the difference.
std::shared_ptr<LHFileItemOrderedSet> LHFileURLImageBrowserItem::childrenCache() const
{
    return m_extras ? m_extras->children.childrenCache : nullptr;
}

void LHFileURLImageBrowserItem::setChildrenCache(
    const std::shared_ptr<LHFileItemOrderedSet> &children)
{
    // Clearing what was never set must not create the extras just to hold a null.
    if (!children && !m_extras)
        return;
    extras().children.childrenCache = children;
}

// False during a first load until a batch with items is committed, although
// isChildrenCacheInstantiated() is true by then.
bool LHFileURLImageBrowserItem::hasLoadedChildren() const
{
    const auto cache = childrenCache();
    return cache && !cache->isEmpty();
}

// True from the moment startFirstLoad() installs its empty set, before a single file is listed.
bool LHFileURLImageBrowserItem::isChildrenCacheInstantiated() const
{
    return childrenCache() != nullptr;
}

// The pointer is borrowed from the shared cache. A finished sort or invalidateChildrenCache()
// replaces that set, so don't keep the pointer beyond the current main-thread step. It is null
// when no children are loaded, and change processing then works on a temporary set.
LHFileItemOrderedSet *
LHFileURLImageBrowserItem::mutableChildrenCollectionToUseWhenProcessingChanges()
{
    return childrenCache().get();
}

// The extras hold the operation weakly, so this turns null by itself once nothing else keeps the
// operation alive.
std::shared_ptr<platform::Operation> LHFileURLImageBrowserItem::loadingChildrenOperation() const
{
    return m_extras ? m_extras->children.loadingChildrenOperation.lock() : nullptr;
}

std::shared_ptr<platform::Operation> LHFileURLImageBrowserItem::sortChildrenOperation() const
{
    return m_extras ? m_extras->children.sortChildrenOperation.lock() : nullptr;
}

// The work of the children: each load, resync or sort belongs to a generation; calling the work
// off starts a new one, so that results of the old work that are still on their way are dropped.

quint64 LHFileURLImageBrowserItem::beginChildrenWork()
{
    ChildrenLoad &c = extras().children;
    // Raising the number is what makes older callbacks stale: if work 4 is running and this
    // returns 5, everything still posted for 4 fails isCurrentChildrenWork(4).
    ++c.generation;
    c.working = true;
    setMainFlag(ProcessingChildrenFlag, true);
    return c.generation;
}

// Both tests are needed. The number rejects results of earlier work, and `working` rejects late
// results of the same work after it ended, since ending does not raise the number.
bool LHFileURLImageBrowserItem::isCurrentChildrenWork(quint64 generation) const
{
    return m_extras && m_extras->children.working && m_extras->children.generation == generation;
}

void LHFileURLImageBrowserItem::endChildrenWork(quint64 generation)
{
    // Stale work must not lower the processing flag that newer work has raised.
    if (!isCurrentChildrenWork(generation))
        return;
    m_extras->children.working = false;
    setMainFlag(ProcessingChildrenFlag, false);
}

void LHFileURLImageBrowserItem::callOffChildrenWork()
{
    if (!m_extras)
        return;
    ChildrenLoad &c = m_extras->children;
    // Both operations are cancelled before the `working` test, so one that outlived its work stops
    // too.
    if (auto sort = c.sortChildrenOperation.lock())
        sort->cancel();
    if (auto load = c.loadingChildrenOperation.lock())
        load->cancel();
    // With no work under way there is nothing to report, so repeated calls send the delegate one
    // cancellation at most for each piece of work.
    if (!c.working)
        return;
    // However the work ends, the processing flag goes down with it and the delegate hears.
    ++c.generation;
    c.working = false;
    setMainFlag(ProcessingChildrenFlag, false);
    reportCancellation();
}

void LHFileURLImageBrowserItem::reportCancellation()
{
    // Posted rather than called directly, so the delegate hears after the caller has finished its
    // own changes; in invalidateChildrenCache() the cache is gone by then. The delegate is looked
    // up on delivery, and `self` keeps the item alive until then.
    auto self = shared_from_this();
    platform::mainQueue().async([self] {
        if (const auto delegate = self->childrenLoaderDelegate())
            delegate->imageBrowserItemLoadChildrenOperationWasCancelled(self);
    });
}

void LHFileURLImageBrowserItem::sendDidLoadChildren(bool completely,
                                                    const platform::IndexSet *insertedIndexes)
{
    const auto delegate = childrenLoaderDelegate();
    if (!delegate)
        return;
    QVariantMap userInfo {
        {QLatin1String(LHFileURLBrowserItemDidCompletelyLoadChildrenNotificationUserInfoKey),
         completely}};
    // The key is left out when there are no indexes, which a receiver can tell apart from an empty
    // index set.
    if (insertedIndexes)
        userInfo.insert(
            QLatin1String(LHFileURLBrowserItemLoadedChildrenInsertedIndexesNotificationUserInfoKey),
            QVariant::fromValue(*insertedIndexes));
    delegate->imageBrowserItemDidLoadChildren(shared_from_this(), userInfo);
}

// The first load

std::shared_ptr<LHFileItemOrderedSet> LHFileURLImageBrowserItem::children()
{
    // Null here means that the item cannot have children; no load is started and nothing is
    // stored.
    if (!isLocalFileURL() || m_key.isEmpty())
        return nullptr;
    // This is the live set, possibly still empty or partly filled while a load runs. Testing it
    // before the folder check spares loaded items a repeated alias test.
    if (auto cache = childrenCache())
        return cache;
    if (!isFolderOrAliasToFolder(*this))
        return nullptr;
    // Only starts the load: the caller gets the empty set at once, and the batches fill it later.
    startFirstLoad();
    return childrenCache();
}

void LHFileURLImageBrowserItem::startFirstLoad()
{
    // Installed before the work begins: a second children() call then finds a set and starts no
    // second load, and commitLoadedBatch() drops batches when there is no set.
    setChildrenCache(std::make_shared<LHFileItemOrderedSet>());
    const quint64 generation = beginChildrenWork();
    // Policy, URL and order are read here on the main thread; the operation works with copies.
    const EnumerationFlags flags = enumerationFlagsForPolicy(includeHiddenFilesPolicy());
    auto self = shared_from_this();
    const QUrl url = fileURL();
    // Without an arrangement the children come in name order rather than in the file system's
    // own (hash) order, which nobody chose.
    const std::optional<LHArrangeFilesComparator> listedOrder = arrangeFilesPolicy() == 0
        ? LHArrangeFilesComparator::forPolicy(1, keepFoldersOnTopWhenSortingByName())
        : std::nullopt;
    extras()
        .children.loadingChildrenOperation = LoadChildrenOperationQueue().addCancellableOperation(
        [self, url, flags, generation, listedOrder](const platform::Operation &operation) {
            // Posted before the listing starts, so the main queue delivers it ahead of this load's
            // first batch.
            platform::mainQueue().async([self, generation] {
                if (!self->isCurrentChildrenWork(generation))
                    return;
                if (const auto delegate = self->childrenLoaderDelegate())
                    delegate->imageBrowserItemWillStartLoadingChildren(self);
            });
            const QUrl folder = folderToList(url);
            if (folder.isEmpty()) {
                platform::mainQueue().async([self, generation] {
                    if (!self->isCurrentChildrenWork(generation))
                        return;
                    self->endChildrenWork(generation);
                    self->reportCancellation();
                });
                return;
            }
            // The block captures by reference, so it must not be called after this operation's
            // function has returned.
            batchLoadShallowSearchForFilesInDirectoryIncludeHiddenFilesIncludeFilesWithPeriodPrefixResultBlock(
                folder, flags.includeHiddenFiles, flags.includeFilesWithPeriodPrefix,
                [&](const QList<QUrl> &batch, bool isLast, qsizetype, bool *stop) {
                    // Cancellation is reported by whoever cancelled, on the main thread.
                    if (operation.isCancelled()) {
                        *stop = true;
                        return;
                    }
                    LHFileURLImageBrowserItemArray added;
                    added.reserve(batch.size());
                    for (const QUrl &childURL : batch) {
                        if (operation.isCancelled()) {
                            *stop = true;
                            return;
                        }
                        added.append(itemWithListedFileURL(childURL));
                    }
                    if (listedOrder)
                        listedOrder->sortItems(added);
                    // Batches are posted one by one in listing order, so the one with `isLast` is
                    // committed after the others.
                    platform::mainQueue().async([self, generation, added, isLast] {
                        self->commitLoadedBatch(generation, added, isLast);
                    });
                });
        });
}

void LHFileURLImageBrowserItem::commitLoadedBatch(quint64 generation,
                                                  const LHFileURLImageBrowserItemArray &added,
                                                  bool finished)
{
    if (!isCurrentChildrenWork(generation))
        return;
    auto self = shared_from_this();
    if (const auto delegate = childrenLoaderDelegate()) {
        // A refusal commits nothing and does not end the work: the generation stays current and
        // the processing flag stays up.
        if (!delegate->shouldImageBrowserItem(self, {}, added, finished))
            return;
    }
    // The delegate may have called the work off or let the children go.
    const auto cache = childrenCache();
    if (!cache || !isCurrentChildrenWork(generation))
        return;
    // Cleared before the append, because processChanges() places arrivals by comparison when the
    // sort counts as clean, and that needs a set that is in order.
    setIsSortClean(false);
    // The places the items actually took: a child the watcher added meanwhile is not appended
    // twice, and the positions after it are not where a plain count would put them.
    const platform::IndexSet inserted = cache->appendItems(added);
    if (!finished) {
        sendDidLoadChildren(false, &inserted);
        return;
    }
    // Noted before the sort goes to the background, so that its completion can tell whether the
    // user chose another arrangement meanwhile.
    const qint64 notedPolicy = arrangeFilesPolicy();
    sortChildrenForWork(generation, notedPolicy, inserted);
}

// Closes a load or resync: sorts, swaps the result in, lowers the processing flag and sends the
// final message. `inserted` holds the last batch's positions, if the caller has them.
void LHFileURLImageBrowserItem::sortChildrenForWork(
    quint64 generation, qint64 notedPolicy, const std::optional<platform::IndexSet> &inserted)
{
    auto self = shared_from_this();
    doSortInBackgroundWithCompletion(
        [self, generation, notedPolicy,
         inserted](const std::shared_ptr<LHFileItemOrderedSet> &sorted, bool didSort) {
            if (!self->isCurrentChildrenWork(generation))
                return;
            // Ended before the delegate is told, so that it sees the flag down when the final
            // message arrives.
            self->endChildrenWork(generation);
            // The sorted copy is a different object. Code that still holds the earlier set no
            // longer sees the item's children.
            if (didSort && sorted)
                self->setChildrenCache(sorted);
            // If the policy went from 1 to 2 during the sort, the set is in order 1 and must not
            // count as clean for 2.
            if (self->arrangeFilesPolicy() == notedPolicy)
                self->setIsSortClean(true);
            // Positions taken before a sort are void after it: items appended at 10 to 19 may now
            // be anywhere. They are passed on only if nothing was sorted.
            self->sendDidLoadChildren(true, !didSort && inserted ? &*inserted : nullptr);
        });
}

// The background sort

void LHFileURLImageBrowserItem::doSortInBackgroundWithCompletion(
    const LHChildrenSortCompletionBlock &completion)
{
    const auto comparator = comparatorForCurentArrangeFilesPolicy();
    const auto live = childrenCache();
    // Without a comparator or a set the completion runs at once, inside this call, with `didSort`
    // false; `live` may be null then.
    if (!comparator || !live) {
        completion(live, false);
        return;
    }
    // The worker sorts this list and never touches the live set, which the main thread goes on
    // changing. The mutation count is read in the same step, so it describes exactly this
    // snapshot.
    LHFileURLImageBrowserItemArray snapshot = live->toList();
    const quint64 mark = live->mutationCount();
    auto self = shared_from_this();
    // Filled right after the operation is added, before any result can reach the main thread.
    auto cell = std::make_shared<std::shared_ptr<platform::Operation>>();
    *cell = LoadChildrenOperationQueue().addCancellableOperation(
        [self, comparator, snapshot, live, mark, completion,
         cell](const platform::Operation &operation) mutable {
            comparator->sortItems(snapshot);
            // The worker asks `operation`, not the cell, because the cell may not be filled yet
            // when it starts.
            if (operation.isCancelled())
                return;
            auto sorted = std::make_shared<LHFileItemOrderedSet>(snapshot);
            if (operation.isCancelled())
                return;
            platform::mainQueue().async([self, comparator, sorted, live, mark, completion, cell] {
                // Emptying the cell also breaks the ring in which the operation holds this
                // closure's cell and the cell holds the operation.
                const auto sort = std::exchange(*cell, nullptr);
                // The work may be called off between posting and delivery. The completion is then
                // not called at all; whoever cancelled has already dealt with flag and delegate.
                if (!sort || sort->isCancelled())
                    return;
                // If the mark was 7 and the watcher added a file meanwhile, the count differs, and
                // swapping in the plain copy would lose that file.
                if (live->mutationCount() != mark)
                    comparator->reconcileSortedCopy(*sorted, *live);
                completion(sorted, true);
            });
        });
    extras().children.sortChildrenOperation = *cell;
}

// Calling work off

void LHFileURLImageBrowserItem::cancelAllOperations()
{
    // Keeps the children loaded so far, so a later children() call returns them and does not
    // restart the load.
    callOffChildrenWork();
}

void LHFileURLImageBrowserItem::invalidateChildrenCache()
{
    // Called off first, so batches already posted are stale by the time the set goes. The next
    // children() call loads afresh.
    callOffChildrenWork();
    setChildrenCache(nullptr);
}

// The hard resync

void LHFileURLImageBrowserItem::_doHardChildrenResyncWithDirectory()
{
    if (!isLocalFileURL() || !isFolderOrAliasToFolder(*this))
        return;
    // Checked before anything is touched: if an alias's target cannot be found, the present
    // children stay and no message is sent.
    if (folderToList(fileURL()).isEmpty())
        return;
    // Raised now, so the item already counts as processing while the resync waits for its turn on
    // the main queue.
    setMainFlag(ProcessingChildrenFlag, true);
    auto self = shared_from_this();
    platform::mainQueue().async([self] { self->startHardResync(); });
}

void LHFileURLImageBrowserItem::startHardResync()
{
    const auto cache = childrenCache();
    callOffChildrenWork();
    // callOffChildrenWork() leaves the flag alone when no work was running, so the one raised at
    // the request has to be lowered here.
    if (!cache) {
        // The children were let go meanwhile: the next request loads them afresh.
        setMainFlag(ProcessingChildrenFlag, false);
        return;
    }
    const quint64 generation = beginChildrenWork();
    // The listing is compared with this copy, as the live set may change under the watcher while
    // the worker runs.
    const LHFileURLImageBrowserItemArray oldChildren = cache->toList();
    const EnumerationFlags flags = enumerationFlagsForPolicy(includeHiddenFilesPolicy());
    auto self = shared_from_this();
    const QUrl url = fileURL();
    extras()
        .children.loadingChildrenOperation = LoadChildrenOperationQueue().addCancellableOperation(
        [self, url, oldChildren, flags, generation](const platform::Operation &operation) {
            const QUrl folder = folderToList(url);
            if (folder.isEmpty()) {
                platform::mainQueue().async([self, generation] {
                    if (!self->isCurrentChildrenWork(generation))
                        return;
                    self->endChildrenWork(generation);
                    self->reportCancellation();
                });
                return;
            }
            // Built once for all batches, so each listed URL costs one look-up instead of a walk
            // through the old children.
            QSet<QString> oldKeys;
            oldKeys.reserve(oldChildren.size());
            for (const LHFileURLImageBrowserItemPtr &child : oldChildren)
                oldKeys.insert(child->urlKeyString());
            batchLoadShallowSearchForFilesInDirectoryIncludeHiddenFilesIncludeFilesWithPeriodPrefixResultBlock(
                folder, flags.includeHiddenFiles, flags.includeFilesWithPeriodPrefix,
                [&](const QList<QUrl> &batch, bool isLast, qsizetype total, bool *stop) {
                    LHFileURLImageBrowserItemArray removed;
                    LHFileURLImageBrowserItemArray added;
                    // Sets the search's stop flag as well, so leaving the block also ends the
                    // listing.
                    const auto cancelled = [&] {
                        if (operation.isCancelled())
                            *stop = true;
                        return *stop;
                    };
                    if (oldChildren.isEmpty()) {
                        for (const QUrl &childURL : batch) {
                            if (cancelled())
                                return;
                            added.append(itemWithListedFileURL(childURL));
                        }
                    } else if (isLast && total == 0) {
                        // Nothing was listed at all, so the old children go without a look at the
                        // disk for each.
                        removed = oldChildren;
                    } else {
                        // Runs for every batch, so `removed` may name children that an earlier
                        // batch already took out.
                        for (const LHFileURLImageBrowserItemPtr &child : oldChildren) {
                            if (cancelled())
                                return;
                            const QString path = child->factsPath();
                            // A child goes if it left the disk or the policy now excludes it.
                            // After a change from policy 2 to 1 the flags are {true, false}:
                            // period names go although the files still exist, and other hidden
                            // files stay.
                            if (path.isEmpty() || !platform::FileFacts::read(path).exists() ||
                                (!flags.includeHiddenFiles && child->isHiddenFile()) ||
                                (!flags.includeFilesWithPeriodPrefix && beginsWithPeriod(*child)))
                                removed.append(child);
                        }
                        for (const QUrl &childURL : batch) {
                            if (cancelled())
                                return;
                            // Known children keep their item objects; only URLs without a member
                            // get a new item.
                            if (!oldKeys.contains(urlKeyForURL(childURL).string))
                                added.append(itemWithListedFileURL(childURL));
                        }
                    }
                    if (cancelled())
                        return;
                    platform::mainQueue().async([self, generation, removed, added, isLast] {
                        if (!self->isCurrentChildrenWork(generation))
                            return;
                        if (const auto delegate = self->childrenLoaderDelegate()) {
                            if (!delegate->shouldImageBrowserItem(self, removed, added, isLast))
                                return;
                        }
                        self->_commitHardSyncBatchWithRemovedItems(removed, added, isLast);
                    });
                });
        });
}

void LHFileURLImageBrowserItem::_commitHardSyncBatchWithRemovedItems(
    const LHFileURLImageBrowserItemArray &removedItems,
    const LHFileURLImageBrowserItemArray &addedItems, bool didFinish)
{
    auto cache = childrenCache();
    if (!cache) {
        cache = std::make_shared<LHFileItemOrderedSet>();
        setChildrenCache(cache);
    }
    setIsSortClean(false);
    // Removal comes first, so a URL in both lists ends up present as the added item.
    cache->removeItems(removedItems);
    cache->appendItems(addedItems);
    if (!didFinish) {
        // No indexes are given, because removals shift the rows as well and insert positions alone
        // would not describe the change.
        sendDidLoadChildren(false, nullptr);
        return;
    }
    const qint64 notedPolicy = arrangeFilesPolicy();
    // With an arrangement the final message waits for the background sort, so the changes are
    // announced now as incomplete. With policy 0 the closing message is the only one.
    if (notedPolicy != 0)
        sendDidLoadChildren(false, nullptr);
    // A batch replayed after its work ended sorts as work of its own.
    const ChildrenLoad &c = extras().children;
    const quint64 generation = c.working ? c.generation : beginChildrenWork();
    sortChildrenForWork(generation, notedPolicy, std::nullopt);
}

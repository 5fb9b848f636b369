// The directory tree itself: creation, the hard resync in batches on the scan queue, the commits
// of its batches, the watcher's root-level changes, the processing flag, the root's writability,
// invalidation and teardown. Work that runs on the scan queue holds the tree only weakly and
// never takes a strong reference there, so the tree always ends on the main thread.

#include "LHDirectoryTree.h"

#include "FileManagerExtras.h"
#include "LHArrangeFilesComparator.h"
#include "LHFileURLImageBrowserItemQueries_p.h"
#include "LHFileURLImageBrowserItem_RootTreeItem.h"

#include "platform/files/FileFacts.h"
#include "platform/files/FileNames.h"
#include "platform/files/FileOps.h"
#include "platform/files/Paths.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/OperationQueue.h"

#include <QSet>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const char LHDirectoryTreeWillBeginUpdatingNotification[] =
    "LHDirectoryTreeWillBeginUpdatingNotification";
const char LHDirectoryTreeDidFinishUpdatingNotification[] =
    "LHDirectoryTreeDidFinishUpdatingNotification";
const char LHDirectoryTreeWillBeginSortingNotification[] =
    "LHDirectoryTreeWillBeginSortingNotification";
const char LHDirectoryTreeProcessingPropertyValueDidChangeNotification[] =
    "LHDirectoryTreeProcessingPropertyValueDidChangeNotification";
const char LHDirectoryTreeWasUpdateNotificationPostedDueToFilterPredicateChangeUserInfoKey[] =
    "LHDirectoryTreeWasUpdateNotificationPostedDueToFilterPredicateChangeUserInfoKey";
const char LHDirectoryTreeProcessingPropertyValueNotificationUserInfoKey[] =
    "LHDirectoryTreeProcessingPropertyValueNotificationUserInfoKey";

LHDirectoryTreeDelegate::~LHDirectoryTreeDelegate() = default;

namespace {

using platform::localPathWithoutTrailingSlashes;

// A URL without a local path counts as a root that does not exist.
bool rootPathExists(const QUrl &url)
{
    const QString path = localPathWithoutTrailingSlashes(url);
    return !path.isEmpty() && platform::FileFacts::read(path).exists();
}

// The folder's writability; nothing when it cannot be read.
std::optional<bool> readWritable(const QUrl &url)
{
    const QString path = localPathWithoutTrailingSlashes(url);
    // The stat comes first to tell "cannot be read" from "not writable": a vanished folder gives
    // nothing, while an existing folder without write permission gives false. Callers treat the
    // two differently.
    struct stat st;
    if (path.isEmpty() || ::stat(platform::encodeFileName(path).constData(), &st) != 0)
        return std::nullopt;
    return ::access(platform::encodeFileName(path).constData(), W_OK) == 0;
}

// Why the folder cannot be listed; no error when it can, or when it is gone (the watcher
// reports a vanished root on its own).
platform::Error treeRootListingReadError(const QUrl &folder)
{
    const QString path = localPathWithoutTrailingSlashes(folder);
    if (path.isEmpty())
        return {};
    // Opening the folder as a directory asks the system for the very right a listing needs.
    // Something that is not a directory fails here too and is reported as an error.
    const int fd =
        ::open(platform::encodeFileName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    // Taken at once, before a later call can overwrite errno.
    const int err = errno;
    if (err == ENOENT)
        return {};
    return platform::FileOps::errorForErrno(err, path, platform::FileOps::Access::Read);
}

using fileitems::beginsWithPeriod;

} // namespace

// Creation

LHDirectoryTree::Ptr
LHDirectoryTree::initWithRootURL(const QUrl &rootURL, qint64 includeHiddenFilesPolicy,
                                 const LHFileURLImageBrowserItemArray &noteItemsForShowInFileViewer)
{
    // Two steps, because shared_from_this() works only once a shared pointer owns the tree. The
    // constructor therefore makes just the parts that need no reference back, and setUp() makes
    // the root item, the filter controller and the watcher.
    auto tree = std::make_shared<LHDirectoryTree>(ConstructionTag(), rootURL);
    tree->setUp(includeHiddenFilesPolicy, noteItemsForShowInFileViewer);
    return tree;
}

LHDirectoryTree::LHDirectoryTree(ConstructionTag, const QUrl &rootURL)
    : m_rootURL(rootURL)
    , _itemsInCurrentDirectory(std::make_shared<LHFileItemOrderedSet>())
    , _fileTreeScanQueue(
          std::make_unique<platform::OperationQueue>(QString::fromLatin1(ScanQueueLabel), 1))
    , m_performTarget(std::make_unique<QObject>())
{ }

void LHDirectoryTree::setUp(qint64 includeHiddenFilesPolicy,
                            const LHFileURLImageBrowserItemArray &noteItemsForShowInFileViewer)
{
    const Ptr self = shared_from_this();
    const std::weak_ptr<LHDirectoryTree> weak = self;
    _selectedIndexPaths.clear();
    _rootItem = LHFileURLImageBrowserItem_RootTreeItem::initWithFileURL(m_rootURL, self);
    _notedItemsForPerformingShowInFileViewer = noteItemsForShowInFileViewer;
    _filterContentsController = LHDirectoryTreeFilterContentsController::initWithFileTree(self);
    _filterContentsController->setDelegate(
        std::weak_ptr<LHDirectoryTreeFilterContentsControllerDelegate>(self));
    m_includeHiddenFilesPolicy = includeHiddenFilesPolicy;

    // The callback holds the tree until invalidateFolderWatch() stops the watcher.
    auto watcher = LHDirectoryWatcher::initWithDirectoryURL(
        m_rootURL, true, includeHiddenFilesPolicy,
        [self](const LHDirectoryWatcherChangeArray &changes) {
            self->scanDirectoryWithChangesDetectedHints(changes);
            return true;
        });
    // Stored before it is started, so that a change reported at once finds dirWatcher() set.
    // Without a watcher doHardResyncWithDirectory() returns without listing anything.
    setDirWatcher(watcher);
    watcher->start();

    platform::NotificationCenter &center = platform::NotificationCenter::defaultCenter();
    // Both observers hold the tree weakly, so the notification center does not keep it alive. This
    // one hears only this tree's watcher; the next one passes no sender, as the folders-on-top
    // flag is not tied to one tree.
    m_descendantChangesObserver = center.addObserver(
        QString::fromLatin1(LHDirectoryWatcherDetectedChangeInDescendantDirectoryNotification),
        watcher.get(), [weak](const platform::Notification &notification) {
            if (const auto tree = weak.lock())
                tree->gotChangesInDescendantDirectoryNotification(notification);
        });
    m_keepFoldersOnTopObserver = center.addObserver(
        QString::fromLatin1(
            LHFileURLBrowserItemKeepFoldersOnTopWhenSortingByNameFlagDidChangeNotification),
        nullptr, [weak](const platform::Notification &notification) {
            if (const auto tree = weak.lock())
                tree->keepFoldersOnTopWhenSortingByNameFlagDidChangeNotification(notification);
        });

    _gatheredItemsDuringEditingSessionCacheTable.removeAllEvents();
    // A root that cannot be read counts as writable to begin with. The field is set directly, not
    // through setIsRootURLWritable(), so the delegate hears nothing of the first value.
    _isRootURLWritable = readWritable(m_rootURL).value_or(true);
    _refreshFileOperationsBackgrounQueueRecommendation(m_rootURL);
}

// Compares device numbers. With "/" on device 1 and the home folder on device 2, a root on device
// 2 gives false and a root on device 3 gives true. When the root or "/" cannot be read, the flag
// keeps the value it had.
void LHDirectoryTree::_refreshFileOperationsBackgrounQueueRecommendation(const QUrl &rootURL)
{
    // Off the start-up volume: not on the device of "/" nor on that of the home folder.
    const QString path = localPathWithoutTrailingSlashes(rootURL);
    struct stat root;
    if (path.isEmpty() || ::stat(platform::encodeFileName(path).constData(), &root) != 0)
        return;
    struct stat system;
    if (::stat("/", &system) != 0)
        return;
    struct stat home;
    // HOME's own bytes, as the system names the folder.
    const QByteArray homePath = qgetenv("HOME");
    // With HOME unset or empty "/" stands in, so the second comparison merely repeats the first.
    // If HOME names a folder that cannot be read, only the system's device counts.
    const bool hasHome = ::stat(homePath.isEmpty() ? "/" : homePath.constData(), &home) == 0;
    _doesRootRecommendBackgroundQueueForFileOperations =
        root.st_dev != system.st_dev && (!hasHome || root.st_dev != home.st_dev);
}

// Runs once no strong hold is left, the watcher's callback included, so after
// invalidateFolderWatch() the watcher is already null here. The observers must be removed by their
// tokens, since the notification center would otherwise keep their blocks for a tree that is gone.
LHDirectoryTree::~LHDirectoryTree()
{
    unassignCacheDelegateProperty();
    if (_dirWatcher)
        _dirWatcher->stopWatching();
    platform::NotificationCenter &center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(m_descendantChangesObserver);
    center.removeObserver(m_keepFoldersOnTopObserver);
    for (const LHFileURLImageBrowserItemPtr &item : std::as_const(m_columnItemsWithLoadedChildren))
        item->cancelAllOperations();
    // Work still queued holds the tree only weakly; nothing of it commits now.
    _fileTreeScanQueue->cancelAllOperations();
}

// Facts

QUrl LHDirectoryTree::rootURL() const
{
    // The root item's URL wins; the URL given at construction serves only while there is no root
    // item.
    return _rootItem ? _rootItem->fileURL() : m_rootURL;
}

LHFileURLImageBrowserItemPtr LHDirectoryTree::rootItem() const
{
    return _rootItem;
}

bool LHDirectoryTree::isProcessing() const
{
    std::lock_guard lock(m_lock);
    return _isProcessing;
}

// Posts only on a real change. The lock is released before the notification goes out, because an
// observer may well ask isProcessing(), which takes the same lock.
void LHDirectoryTree::setIsProcessing(bool processing)
{
    {
        std::lock_guard lock(m_lock);
        if (_isProcessing == processing)
            return;
        _isProcessing = processing;
    }
    postNotification(LHDirectoryTreeProcessingPropertyValueDidChangeNotification,
                     {{QLatin1String(LHDirectoryTreeProcessingPropertyValueNotificationUserInfoKey),
                       processing}});
}

bool LHDirectoryTree::isRootURLWritable() const
{
    std::lock_guard lock(m_lock);
    return _isRootURLWritable;
}

// Follows the pattern of setIsProcessing(): compare and store under the lock, then tell the
// delegate outside it, so that the delegate can call isRootURLWritable() from its handler.
void LHDirectoryTree::setIsRootURLWritable(bool writable)
{
    {
        std::lock_guard lock(m_lock);
        if (_isRootURLWritable == writable)
            return;
        _isRootURLWritable = writable;
    }
    if (LHDirectoryTreeDelegate *owner = delegate())
        owner->directoryTreeDetectedRootURLPermissionsChanged(this);
}

bool LHDirectoryTree::isRootURLOnLocalHardDisk() const
{
    const auto watcher = dirWatcher();
    return watcher && watcher->isURLBeingWatchedOnLocalHardDisk();
}

LHSFSEventSenderKeyPtr LHDirectoryTree::simEventUniqueKey() const
{
    // The watcher object itself is the key, so the key is null once invalidateFolderWatch() has
    // dropped the watcher.
    return dirWatcher();
}

bool LHDirectoryTree::hasColumnItemCurrentlyBatchLoading() const
{
    return hasColumnItemCurrentlyProcessingChildren();
}

LHImageBrowserCollectionView *LHDirectoryTree::attachedCollectionViewForOffscreenUpdates() const
{
    return _rootItem ? _rootItem->attachedCollectionView() : nullptr;
}

void LHDirectoryTree::setAttachedCollectionViewForOffscreenUpdates(
    LHImageBrowserCollectionView *view)
{
    if (_rootItem)
        _rootItem->setAttachedCollectionView(view);
}

// Returns a shared pointer, not a reference, so a caller keeps its watcher alive even when
// setDirWatcher() replaces it meanwhile. Callers have to test it: it is null after invalidation.
LHDirectoryWatcher::Ptr LHDirectoryTree::dirWatcher() const
{
    std::lock_guard lock(m_watcherLock);
    return _dirWatcher;
}

void LHDirectoryTree::setDirWatcher(const LHDirectoryWatcher::Ptr &watcher)
{
    std::lock_guard lock(m_watcherLock);
    _dirWatcher = watcher;
}

void LHDirectoryTree::setItemsInCurrentDirectory(const std::shared_ptr<LHFileItemOrderedSet> &items)
{
    // A null list becomes an empty one. The other methods dereference _itemsInCurrentDirectory
    // without a test and rely on this.
    _itemsInCurrentDirectory = items ? items : std::make_shared<LHFileItemOrderedSet>();
}

QString LHDirectoryTree::description() const
{
    QStringList parts;
    parts.reserve(_itemsInCurrentDirectory->count());
    for (LHFileURLImageBrowserItem *item : _itemsInCurrentDirectory->rawItems())
        parts.append(item->description());
    return QLatin1Char('(') + parts.join(QLatin1String(", ")) + QLatin1Char(')');
}

void LHDirectoryTree::postNotification(const char *name, const QVariantMap &userInfo)
{
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(name), this, userInfo);
}

// Scanning

void LHDirectoryTree::startScanning()
{
    stopScanning();
    doHardResyncWithDirectory();
}

// Cancels listings but leaves the processing flags as they are. A listing that already runs ends
// where it next tests operation.isCancelled(), and batches it has already handed to the main queue
// still arrive.
void LHDirectoryTree::stopScanning()
{
    _fileTreeScanQueue->cancelAllOperations();
}

// Starts a full relisting of the watched folder. The flags, the notification and the delegate call
// happen at once, on every request, while the listing itself waits for a later turn of the main
// queue. Does nothing without a watcher.
void LHDirectoryTree::doHardResyncWithDirectory()
{
    const auto watcher = dirWatcher();
    const QUrl folder = watcher ? watcher->urlBeingWatched() : QUrl();
    if (folder.isEmpty())
        return;
    _isDoingHardScan = true;
    setIsProcessing(true);
    postNotification(LHDirectoryTreeWillBeginUpdatingNotification);
    if (LHDirectoryTreeDelegate *owner = delegate())
        owner->directoryTreeWillBeginUpdate(this);

    // Policy 1 takes in hidden files but leaves out names that begin with a period, policy 2 takes
    // in both, and any other value neither. Both answers are worked out here so that the scan
    // queue need not ask the tree.
    const qint64 hiddenPolicy = includeHiddenFilesPolicy();
    const bool includeHiddenFiles = hiddenPolicy == 1 || hiddenPolicy == 2;
    const bool includeFilesWithPeriodPrefix = hiddenPolicy == 2;
    // Each request takes the next number, and only the block holding the latest one goes on. Three
    // requests in one turn starting from 4 take 5, 6 and 7; the blocks with 5 and 6 return, and 7
    // lists the folder.
    const quint64 generation = ++m_scanGeneration;
    const std::weak_ptr<LHDirectoryTree> weak = weak_from_this();
    // On a later turn, so that several requests before it leave one listing: the last one's.
    // A listing already running is not stopped by the queue, so each extra request would list
    // the whole folder once more.
    platform::mainQueue().async([weak, generation, folder, includeHiddenFiles,
                                 includeFilesWithPeriodPrefix] {
        const auto tree = weak.lock();
        // The tree may have been invalidated between the request and this turn, even though
        // someone still holds it.
        if (!tree || tree->_hasDirectoryTreeBeenInvalidated || generation != tree->m_scanGeneration)
            return;
        tree->runListing(folder, includeHiddenFiles, includeFilesWithPeriodPrefix);
    });
}

void LHDirectoryTree::runListing(const QUrl &folder, bool includeHiddenFiles,
                                 bool includeFilesWithPeriodPrefix)
{
    // Copied before the work goes to the scan queue, because the list itself may change while the
    // listing runs. An empty snapshot means a first load: everything listed is new and there is
    // nothing to compare with.
    const LHFileURLImageBrowserItemArray snapshot = _itemsInCurrentDirectory->toList();
    const bool isFirstLoad = snapshot.isEmpty();
    const qint64 policy = arrangeFilesPolicy();
    // The listing holds the tree weakly and never takes a strong hold on the scan queue: the
    // tree's end there would wait for the queue it runs on.
    const std::weak_ptr<LHDirectoryTree> weak = weak_from_this();

    auto listing = [weak, snapshot, isFirstLoad, policy, folder, includeHiddenFiles,
                    includeFilesWithPeriodPrefix](const platform::Operation &operation) {
        // A folder that cannot be read lists as empty; the views say why.
        platform::Error unreadable = treeRootListingReadError(folder);
        // Sent before any batch of this listing, and sent also when there is no error, so that the
        // tree learns of a folder that has become readable again.
        platform::mainQueue().async([weak, unreadable = std::move(unreadable)] {
            if (const auto tree = weak.lock())
                tree->setRootReadError(unreadable);
        });
        // The saved manual order only matters in the manual order.
        const LHDirectoryStateRestorePtr savedState = policy == 0
            ? LHDirectoryStateRestore::stateRestoreFileInDirectory(folder, true)
            : nullptr;
        // Linux lists a folder in the file system's own order (a hash order on ext4 and most
        // others), which nobody chose: a folder shown for the first time without a saved manual
        // order starts in name order, and that order becomes its manual order.
        const std::optional<LHArrangeFilesComparator> firstOrder =
            policy == 0 && isFirstLoad && (!savedState || savedState->filePathsOrdered().isEmpty())
            ? LHArrangeFilesComparator::forPolicy(
                  1, LHFileURLImageBrowserItem::keepFoldersOnTopWhenSortingByName())
            : std::nullopt;
        // The keys turn "is this file already shown?" into a hash lookup for each listed URL,
        // instead of a walk through the snapshot.
        QSet<QString> snapshotKeys;
        if (!isFirstLoad) {
            snapshotKeys.reserve(snapshot.size());
            for (const LHFileURLImageBrowserItemPtr &item : snapshot)
                snapshotKeys.insert(item->urlKeyString());
        }
        // The items that left the folder are the same for every batch: found once, reported by
        // each batch.
        std::optional<LHFileURLImageBrowserItemArray> vanished;

        // The block captures `vanished`, `snapshotKeys` and the other locals by reference, so it
        // may run only during this call and must not be kept for later.
        batchLoadShallowSearchForFilesInDirectoryIncludeHiddenFilesIncludeFilesWithPeriodPrefixResultBlock(
            folder, includeHiddenFiles, includeFilesWithPeriodPrefix,
            [&](const QList<QUrl> &batch, bool isLast, qsizetype total, bool *stop) {
                // Setting *stop tells the lister to end, and returning it makes the block itself
                // leave early. It is tested inside the loops too, since one batch may mean many
                // file reads.
                const auto cancelled = [&] {
                    if (operation.isCancelled())
                        *stop = true;
                    return *stop;
                };
                if (cancelled())
                    return;
                // A saved manual order is applied to each batch on its own; the batches themselves
                // still arrive in the lister's order.
                const QList<QUrl> ordered = savedState
                    ? savedState->sortedFilesBasedOnCurrentStateOrderForFileURLS(batch)
                    : batch;
                LHFileURLImageBrowserItemArray removed;
                LHFileURLImageBrowserItemArray added;
                added.reserve(ordered.size());
                if (isFirstLoad) {
                    for (const QUrl &url : ordered) {
                        if (cancelled())
                            return;
                        added.append(LHFileURLImageBrowserItem::itemWithListedFileURL(url));
                    }
                    if (firstOrder)
                        firstOrder->sortItems(added);
                } else if (isLast && total == 0) {
                    // Nothing was listed at all, so the whole snapshot goes without a look at each
                    // item. This also covers a folder that cannot be read, which lists as empty
                    // although its files may still exist.
                    removed = snapshot;
                } else {
                    if (!vanished) {
                        // An item leaves when it has no path, when its file is gone, or when the
                        // policy now hides it. After a change from policy 2 to 0, ".profile" is
                        // removed although the file is still there. A cancel midway leaves the
                        // list incomplete, but then nothing more is delivered.
                        vanished.emplace();
                        for (const LHFileURLImageBrowserItemPtr &item : snapshot) {
                            if (cancelled())
                                return;
                            const QString path = item->factsPath();
                            if (path.isEmpty() || !platform::FileFacts::read(path).exists() ||
                                (!includeHiddenFiles && item->isHiddenFile()) ||
                                (!includeFilesWithPeriodPrefix && beginsWithPeriod(*item)))
                                vanished->append(item);
                        }
                    }
                    removed = *vanished;
                    for (const QUrl &url : ordered) {
                        if (cancelled())
                            return;
                        // Only URLs with unknown keys become items, so files already shown keep
                        // their item objects. With a, b and c shown and b, c and d in the folder,
                        // `removed` holds a and `added` holds d.
                        if (!snapshotKeys.contains(
                                LHFileURLImageBrowserItem::urlKeyForURL(url).string))
                            added.append(LHFileURLImageBrowserItem::itemWithListedFileURL(url));
                    }
                }
                if (cancelled())
                    return;
                // A batch is delivered even when both lists are empty, because the last one must
                // arrive to end the scan. The lists are captured by value, as the block outlives
                // this callback.
                platform::mainQueue().async([weak, removed, added, isLast] {
                    if (const auto tree = weak.lock())
                        tree->deliverListedBatch(removed, added, isLast);
                });
            });
    };
    // Cancelled just before the new listing is added, so that of all listings queued only the
    // newest is still wanted.
    _fileTreeScanQueue->cancelAllOperations();
    _fileTreeScanQueue->addCancellableOperation(std::move(listing));
}

// Takes one batch on the main thread, drops items of stopped copies whose files are gone, and then
// either commits the batch or keeps it for later.
void LHDirectoryTree::deliverListedBatch(const LHFileURLImageBrowserItemArray &removedItems,
                                         const LHFileURLImageBrowserItemArray &addedItems,
                                         bool finished)
{
    // Set as each batch arrives rather than as it is listed, so that the flag tells the truth
    // about the list the views show: a listing runs ahead of the commits.
    setIsBatchLoading(!finished);
    LHFileURLImageBrowserItemArray added = addedItems;
    if (!m_cancelledCopyKeys.isEmpty()) {
        // The listing may have run while a stopped copy's partial file was still there: an item
        // without a file would stay for good, its removal taken for the copy's own.
        added.removeIf([this](const LHFileURLImageBrowserItemPtr &item) {
            // Both tests are needed: a key noted for a stopped copy may since belong to a real
            // file of the same name, and that file has to stay in the list.
            return m_cancelledCopyKeys.contains(item->urlKeyString()) &&
                !platform::FileFacts::read(item->factsPath()).exists();
        });
        // A partial file that is gone now cannot be listed by a later listing; one still there
        // is taken back by its copy, which announces it, and a listing that saw it before may
        // still deliver.
        if (finished)
            m_cancelledCopyKeys.removeIf([](const QString &key) {
                return !platform::FileFacts::read(platform::pathWithoutTrailingSlashes(key))
                            .exists();
            });
    }
    // During an editing session the batch is stored as an event and the list stays unchanged. The
    // batch-loading flag above has been updated all the same.
    if (isOutlineOrBrowserInEditingSession()) {
        _gatheredItemsDuringEditingSessionCacheTable.addEvent(
            LHDirectoryTreeProcessedEventDuringEditingSession::eventWithRemovedItems(
                removedItems, added, nullptr, finished));
        return;
    }
    _commitHardSyncBatchWithRemovedItems(removedItems, added, finished);
}

// Applies one batch to the list and to everything that mirrors it. A batch that is not the last is
// shown as it stands; the last one starts the background sort, and finishHardScanWithSortedList()
// completes the scan.
void LHDirectoryTree::_commitHardSyncBatchWithRemovedItems(
    const LHFileURLImageBrowserItemArray &removedItems,
    const LHFileURLImageBrowserItemArray &addedItems, bool didFinish)
{
    // New items go to the end of the list, so it is no longer known to be in the chosen order.
    // Only finishHardScanWithSortedList() marks it clean again on this path.
    setIsSortClean(false);
    if (!removedItems.isEmpty())
        _itemsInCurrentDirectory->removeItems(removedItems);
    if (!addedItems.isEmpty())
        _itemsInCurrentDirectory->appendItems(addedItems);
    if (!removedItems.isEmpty()) {
        // The filter controller, the loaded columns and the thumbnail cache keep items of their
        // own, so each has to be told or it would go on holding items that have left the folder.
        if (_filterContentsController)
            _filterContentsController->removeItems(removedItems);
        removeItemsFromColumnsWithLoadedChildrenGroup(removedItems);
        doRemoveCachedThumbsFromImageBrowserCache(removedItems);
    }

    // Sorting waits for the last batch. With batches of 100, 100 and 50 new files, the views show
    // 100, then 200, and the sort runs once over all 250.
    if (!didFinish) {
        _rootItem->syncChildren();
        _updateSelectionIndexPathsAfterProcessingWithAddedItems(addedItems, removedItems, false);
        if (LHDirectoryTreeDelegate *owner = delegate())
            owner->directoryTreeDidUpdate(this, false);
        postNotification(LHDirectoryTreeDidFinishUpdatingNotification);
        // A change came in while the listing ran, so it is started afresh instead of being read to
        // its end. The request flag is cleared first, or the next batch would restart the scan
        // again.
        if (_didGetScanRequestWhileBatchLoadingOrDoingHardScan) {
            _didGetScanRequestWhileBatchLoadingOrDoingHardScan = false;
            // The cancelled listing may never deliver its last batch, which is what would
            // otherwise clear this flag.
            setIsBatchLoading(false);
            startScanning();
        }
        return;
    }

    const qint64 notedPolicy = arrangeFilesPolicy();
    if (notedPolicy != 0) {
        // The unsorted result first, so that the folder shows while it sorts.
        if (!removedItems.isEmpty()) {
            // Built as a set so that each selected item is looked up in it, rather than compared
            // with every removed item.
            const LHFileItemOrderedSet removed(removedItems);
            _selectedItems.removeIf([&removed](const LHFileURLImageBrowserItemPtr &item) {
                return removed.contains(*item);
            });
        }
        // Index paths are positions in the old list: with the item at 2 removed, the one selected
        // at 5 now sits at 4. They are dropped here and worked out again when the sorted list
        // arrives.
        if (!addedItems.isEmpty() || !removedItems.isEmpty())
            _selectedIndexPaths.clear();
        _rootItem->syncChildren();
        if (LHDirectoryTreeDelegate *owner = delegate())
            owner->directoryTreeDidUpdate(this, false);
        postNotification(LHDirectoryTreeDidFinishUpdatingNotification);
    }

    // The generation and the policy are noted now, because both may have changed by the time the
    // sort is done; finishHardScanWithSortedList() compares them with the current values.
    const quint64 generation = m_scanGeneration;
    const std::weak_ptr<LHDirectoryTree> weak = weak_from_this();
    doSortInBackgroundWithCompletion([weak, generation, notedPolicy, addedItems, removedItems](
                                         const std::shared_ptr<LHFileItemOrderedSet> &sorted) {
        if (const auto tree = weak.lock())
            tree->finishHardScanWithSortedList(sorted, generation, notedPolicy, addedItems,
                                               removedItems);
    });
}

// Puts the sorted list in place and closes the scan. The list is replaced first, since the
// selection, the root item's children and the delegate's views are all brought up to date from it.
void LHDirectoryTree::finishHardScanWithSortedList(
    const std::shared_ptr<LHFileItemOrderedSet> &sorted, quint64 generation, qint64 notedPolicy,
    const LHFileURLImageBrowserItemArray &addedItems,
    const LHFileURLImageBrowserItemArray &removedItems)
{
    setItemsInCurrentDirectory(sorted);
    // A batch of a listing that a newer one replaced does not end the newer one's scan.
    if (generation == m_scanGeneration)
        _isDoingHardScan = false;
    // If the policy was 1 when the sort began and is 2 now, the list is in the old order and stays
    // marked as not clean.
    if (arrangeFilesPolicy() == notedPolicy)
        setIsSortClean(true);
    _updateSelectionIndexPathsAfterProcessingWithAddedItems(addedItems, removedItems, false);
    _rootItem->syncChildren();
    // Comes after the scan flag has been cleared above, so that this check sees the scan as ended.
    doSetIsProcessingFlagToNoIfAllConditionsAreMetIfNotSetToYes();
    if (LHDirectoryTreeDelegate *owner = delegate())
        owner->directoryTreeDidUpdate(this, false);
    postNotification(LHDirectoryTreeDidFinishUpdatingNotification);
    // However many changes came in during the scan, they lead to a single further resync. The flag
    // is cleared before it, so that only changes from here on ask for another.
    if (_didGetScanRequestWhileBatchLoadingOrDoingHardScan) {
        _didGetScanRequestWhileBatchLoadingOrDoingHardScan = false;
        doHardResyncWithDirectory();
    }
    // The resync requested above only queues its listing, so the list just put in place is still
    // the one shown here. Clearing the noted items makes this happen once, not after every later
    // scan.
    if (!_notedItemsForPerformingShowInFileViewer.isEmpty()) {
        _rootItem->attemptToPerformShowInFileViewerFunctionalityForAttachedControls();
        _notedItemsForPerformingShowInFileViewer.clear();
    }
}

// Watching

void LHDirectoryTree::scanDirectoryWithChangesDetectedHints(
    const LHDirectoryWatcherChangeArray &changes)
{
    // Entry point for the watcher's callback. Changes go one of three ways: the root changed and
    // exists, so it is listed again; the root is gone, so the owner is told; otherwise the changes
    // are applied item by item.
    if (changes.isEmpty() || _hasDirectoryTreeBeenInvalidated)
        return;
    const QString rootPath = localPathWithoutTrailingSlashes(rootURL());
    bool rootChanged = false;
    for (const LHDirectoryWatcherChangePtr &change : changes) {
        // A demand to scan subfolders counts as a root change only when it names the root itself.
        // For the root /a/b, a change at /a/b/ counts because trailing slashes are ignored, while
        // one at /a/b/c does not.
        if (change->changeType() == LHDirectoryWatcherChangeTypeRootChanged ||
            (change->mustScanSubDirectories() &&
             localPathWithoutTrailingSlashes(change->URL()) == rootPath)) {
            rootChanged = true;
            break;
        }
    }
    if (rootChanged) {
        if (rootPathExists(rootURL())) {
            // The folder is there, so should it vanish again later, that will be reported anew.
            m_didReportVanishedRoot = false;
            if (LHDoesArrayOfChangesContainChangeWithScanSubDirectoriesFlag(changes))
                _hardResetAllVisibleColumnsData();
            // The other changes of this group are not applied one by one, because the new listing
            // compares the whole folder with the list anyway.
            doHardResyncWithDirectory();
            return;
        }
        // The owner decides what a vanished folder means; it hears of it once.
        if (m_didReportVanishedRoot)
            return;
        // Set before the delegate is called, so that a change arriving during that call does not
        // report the loss a second time. The list of items is left as it was.
        m_didReportVanishedRoot = true;
        if (LHDirectoryTreeDelegate *owner = delegate())
            owner->directoryTreeDidUpdate(this, false);
        return;
    }

    // A hold of its own, captured by the block as well, so the root item outlives the processing
    // even if the tree lets go of it.
    const auto root = _rootItem;
    root->processChanges(
        changes,
        [this, root](const LHFileURLImageBrowserItemArray &removedItems,
                     const LHFileURLImageBrowserItemArray &addedItems,
                     const QList<QUrl> &updatedURLs, const QList<QUrl> &ownerChangedURLs,
                     bool changed) {
            // The same clean-up as in _commitHardSyncBatchWithRemovedItems(); the two have to stay
            // in step.
            if (!removedItems.isEmpty()) {
                doRemoveCachedThumbsFromImageBrowserCache(removedItems);
                removeItemsFromColumnsWithLoadedChildrenGroup(removedItems);
                if (_filterContentsController)
                    _filterContentsController->removeItems(removedItems);
            }
            if (!removedItems.isEmpty() || !addedItems.isEmpty() || changed) {
                _updateSelectionIndexPathsAfterProcessingWithAddedItems(
                    addedItems, removedItems,
                    root->doesCurrentArrangeByFilesPolicyRequireResortWhenMetadataChanges());
                // Without `changed` the selection is still brought up to date, but neither the
                // delegate nor the observers are told and the children are not synced.
                if (changed) {
                    if (LHDirectoryTreeDelegate *owner = delegate())
                        owner->directoryTreeDidUpdate(this, false);
                    postNotification(LHDirectoryTreeDidFinishUpdatingNotification);
                    root->syncChildren();
                }
            }
            if (!updatedURLs.isEmpty())
                doInvokeAttributesChangesEventForFileAtURLs(updatedURLs, true, changed);
            const QString rootFolder = localPathWithoutTrailingSlashes(rootURL());
            // Only an ownership change of the root itself can alter the answer of
            // isRootURLWritable(). One match is enough, because the folder is read afresh rather
            // than taken from the change.
            for (const QUrl &url : ownerChangedURLs) {
                if (localPathWithoutTrailingSlashes(url) != rootFolder)
                    continue;
                // A root that cannot be read leaves the known value in place, unlike in setUp(),
                // where there is no earlier value to keep.
                if (const std::optional<bool> writable = readWritable(rootURL()))
                    setIsRootURLWritable(*writable);
                break;
            }
        });
    // The running listing may have read the folder before these changes and compares it with an
    // older snapshot, so its result cannot be relied on to include them. The flag asks for one
    // more scan once a batch or the sort is committed.
    if (_isDoingHardScan || isBatchLoading())
        _didGetScanRequestWhileBatchLoadingOrDoingHardScan = true;
}

void LHDirectoryTree::gotChangesInDescendantDirectoryNotification(
    const platform::Notification &notification)
{
    const auto watcher = dirWatcher();
    // A notification still under way from a watcher that has since been replaced or dropped is
    // ignored.
    if (!watcher || notification.object != watcher.get())
        return;
    // Without the key, or with a value of another type, this gives an empty array.
    const auto changes =
        notification.userInfo.value(QLatin1String(LHDirectoryWatcherDetectedChangesUserInfoKey))
            .value<LHDirectoryWatcherChangeArray>();
    processChangesDetectedInDescendantDirectory(changes);
}

// Does nothing once the tree has been invalidated, as there is no watcher then; the same holds for
// resumeWatch().
void LHDirectoryTree::pauseWatch()
{
    if (const auto watcher = dirWatcher())
        watcher->pauseWatch();
}

void LHDirectoryTree::resumeWatch()
{
    if (const auto watcher = dirWatcher())
        watcher->resumeWatch();
}

// The end

void LHDirectoryTree::invalidateFolderWatch()
{
    // Set before anything is torn down, so that a listing waiting on the main queue and changes
    // still coming from the watcher return early instead of starting new work.
    _hasDirectoryTreeBeenInvalidated = true;
    platform::cancelPreviousPerformRequests(m_performTarget.get());
    setAttachedCollectionViewForOffscreenUpdates(nullptr);
    setDelegate(nullptr);
    // Stopping the watcher drops its callback, the last strong hold on the tree but its owner's.
    if (const auto watcher = dirWatcher()) {
        // The caller must hold the tree itself during this method: once the callback is gone,
        // nothing the tree set up keeps it alive for the steps below. The local pointer keeps the
        // watcher alive until it has stopped.
        watcher->stopWatching();
        setDirWatcher(nullptr);
    }
    // Comes after the watcher has stopped, so that no new change can queue a listing behind the
    // cancelled ones.
    stopScanning();
    columnItemsWithLoadedChildren().clear();
    columnItemsWithLoadedChildrenCache().removeAllObjects();
    LHFileURLImageBrowserItemArray &aliasItems = aliasExpanded_columnItemsWithLoadedChildren();
    if (!aliasItems.isEmpty()) {
        // Handed over before the array is emptied, as the items are reached through it; an empty
        // array starts no background work.
        doUnloadLargeItemArrayInBackground(aliasItems);
        aliasItems.clear();
    }
    decrementStateRestoreReferenceCount();
}

// The model of one displayed folder: its root item and the list of the items directly inside it
// (the root list), kept true to the disk by batched background rescans and the folder's watcher;
// the subfolders that the list and column views have opened (loaded columns); the search filter,
// the arrange policy, the selection and the folder's saved view state. Every folder view of a
// browser pane reads it. Main thread, except where a method says otherwise.
//
// A tree is always held by a std::shared_ptr: its file items hold it weakly as their
// children-loading delegate, and its watcher's callback holds it strongly until
// invalidateFolderWatch(), which the owner must call before letting the tree go.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "LHDirectoryDisplayServices.h"
#include "LHDirectoryStateRestore.h"
#include "LHDirectoryTreeEditingSession.h"
#include "LHDirectoryTreeFileManagerListOutlineViewDataEventSource.h"
#include "LHDirectoryTreeFilterContentsController.h"
#include "LHDirectoryWatcher.h"
#include "LHFileItemOrderedSet.h"
#include "LHFileURLImageBrowserItem.h"

#include "platform/runtime/Cache.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/IndexPath.h"
#include "platform/runtime/IndexSet.h"
#include "platform/runtime/NotificationCenter.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {
class OperationQueue;
} // namespace platform

class LHColumnBrowserViewWidthRestore;
class LHDirectoryTree;
class LHDirectoryTreeOutlineDataSource;
class LHFileURLImageBrowserItem_RootTreeItem;
class LHImageBrowserCollectionView;

// Notification names and user-info keys (each value is its name), posted on the default centre
// with the tree as object.
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char LHDirectoryTreeWillBeginUpdatingNotification[];
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char LHDirectoryTreeDidFinishUpdatingNotification[];
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char LHDirectoryTreeWillBeginSortingNotification[];
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char
    LHDirectoryTreeProcessingPropertyValueDidChangeNotification[];
// A bool: true on the update notifications of a filter run.
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char
    LHDirectoryTreeWasUpdateNotificationPostedDueToFilterPredicateChangeUserInfoKey[];
// A bool: the new value of isProcessing().
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char
    LHDirectoryTreeProcessingPropertyValueNotificationUserInfoKey[];

// What a tree tells its owner (the icon view controller). Sent on the main thread, never while
// the tree holds its lock.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHDirectoryTreeDelegate
{
public:
    virtual ~LHDirectoryTreeDelegate();
    virtual void directoryTreeWillBeginUpdate(LHDirectoryTree *tree) = 0;
    virtual void directoryTreeDidUpdate(LHDirectoryTree *tree, bool wasUpdateDueFromFiltering) = 0;
    virtual void directoryTreeWillBeginSorting(LHDirectoryTree *tree) = 0;
    virtual void directoryTreeDetectedRootURLPermissionsChanged(LHDirectoryTree *tree) = 0;
};

// The result of insertItemAtInsertionIndex().
struct LHDirectoryTreeInsertItemResult
{
    // The list grew (the item was not in it before).
    bool didInsert = false;
    // Where the item now stands.
    qsizetype insertionIndex = LHFileItemOrderedSet::NotFound;
};

// Completion of the background sort: the sorted root list.
using LHDirectoryTreeSortCompletionBlock =
    std::function<void(const std::shared_ptr<LHFileItemOrderedSet> &sorted)>;
// A column item and its changes, in the order the changes arrived.
using LHDirectoryTreeColumnItemChanges =
    QList<QPair<LHFileURLImageBrowserItemPtr, LHDirectoryWatcherChangeArray>>;
// A column item and a sorted copy of its children.
using LHDirectoryTreeColumnItemChildren =
    QList<QPair<LHFileURLImageBrowserItemPtr, std::shared_ptr<LHFileItemOrderedSet>>>;

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHDirectoryTree
    : public LHFileURLImageBrowserItemChildrenLoaderDelegate,
      public LHDirectoryTreeFilterContentsControllerDelegate,
      public std::enable_shared_from_this<LHDirectoryTree>
{
    struct ConstructionTag
    {
        explicit ConstructionTag() = default;
    };

public:
    using Ptr = std::shared_ptr<LHDirectoryTree>;

    // ---------------------------------------------------------------------------------------
    // (a) Creation, scanning, watching and facts
    // ---------------------------------------------------------------------------------------

    static constexpr const char *ScanQueueLabel = "qb.filetree.scanner.queue";

    // initWithRootURL:includeHiddenFilesPolicy:noteItemsForShowInFileViewer:. The tree does not
    // scan by itself: set the delegate, restoreState(), then startScanning().
    static Ptr
    initWithRootURL(const QUrl &rootURL, qint64 includeHiddenFilesPolicy = 0,
                    const LHFileURLImageBrowserItemArray &noteItemsForShowInFileViewer = {});
    LHDirectoryTree(ConstructionTag, const QUrl &rootURL);
    ~LHDirectoryTree() override;

    LHDirectoryTree(const LHDirectoryTree &) = delete;
    LHDirectoryTree &operator=(const LHDirectoryTree &) = delete;

    // Cancels any running listing or sort and runs a hard resync.
    void startScanning();
    // Cancels every operation of the scan queue; cancelled work commits nothing.
    void stopScanning();
    // Lists the folder again in batches on the scan queue; nothing after invalidation.
    void doHardResyncWithDirectory();
    // The watcher's callback with the root-level changes.
    void scanDirectoryWithChangesDetectedHints(const LHDirectoryWatcherChangeArray &changes);
    // Applies one batch of a hard resync (also replayed after an editing session).
    void _commitHardSyncBatchWithRemovedItems(const LHFileURLImageBrowserItemArray &removedItems,
                                              const LHFileURLImageBrowserItemArray &addedItems,
                                              bool didFinish);
    void gotChangesInDescendantDirectoryNotification(const platform::Notification &notification);
    void pauseWatch();
    void resumeWatch();
    // Ends the tree's life: no watcher, no delegate, no more scans. Call before letting go.
    void invalidateFolderWatch();
    // Delayed performs aimed at the tree (the pane's resume after a rename) are scheduled on
    // this object; invalidateFolderWatch() cancels them.
    QObject *performTarget() const { return m_performTarget.get(); }

    QUrl rootURL() const;
    LHFileURLImageBrowserItemPtr rootItem() const;
    std::shared_ptr<LHFileURLImageBrowserItem_RootTreeItem> rootTreeItem() const
    {
        return _rootItem;
    }
    LHDirectoryTreeDelegate *delegate() const { return _delegate.get(); }
    void setDelegate(LHDirectoryTreeDelegate *delegate) { _delegate.reset(delegate); }

    // Any thread: these take the tree's lock. The setters notify after unlocking.
    bool isProcessing() const;
    void setIsProcessing(bool processing);
    bool isRootURLWritable() const;
    void setIsRootURLWritable(bool writable);

    bool isRootURLOnLocalHardDisk() const;
    bool doesRootRecommendBackgroundQueueForFileOperations() const
    {
        return _doesRootRecommendBackgroundQueueForFileOperations;
    }
    void setDoesRootRecommendBackgroundQueueForFileOperations(bool recommend)
    {
        _doesRootRecommendBackgroundQueueForFileOperations = recommend;
    }
    // The sender key of the tree for simulated events: its watcher; null after invalidation.
    LHSFSEventSenderKeyPtr simEventUniqueKey() const;
    bool hasColumnItemCurrentlyBatchLoading() const;
    LHImageBrowserCollectionView *attachedCollectionViewForOffscreenUpdates() const;
    void setAttachedCollectionViewForOffscreenUpdates(LHImageBrowserCollectionView *view);

    // A hard resync has delivered a batch and more are coming. Any thread.
    bool isBatchLoading() const { return _isBatchLoading.load(std::memory_order_acquire); }
    void setIsBatchLoading(bool loading)
    {
        _isBatchLoading.store(loading, std::memory_order_release);
    }
    bool isDoingHardScan() const { return _isDoingHardScan; }
    void setIsDoingHardScan(bool scanning) { _isDoingHardScan = scanning; }
    bool didGetScanRequestWhileBatchLoadingOrDoingHardScan() const
    {
        return _didGetScanRequestWhileBatchLoadingOrDoingHardScan;
    }
    void setDidGetScanRequestWhileBatchLoadingOrDoingHardScan(bool requested)
    {
        _didGetScanRequestWhileBatchLoadingOrDoingHardScan = requested;
    }
    bool isSortClean() const { return _isSortClean.load(std::memory_order_acquire); }
    void setIsSortClean(bool clean) { _isSortClean.store(clean, std::memory_order_release); }
    bool isFiltering() const { return _isFiltering; }
    void setIsFiltering(bool filtering) { _isFiltering = filtering; }
    bool hasDirectoryTreeBeenInvalidated() const { return _hasDirectoryTreeBeenInvalidated; }
    void setHasDirectoryTreeBeenInvalidated(bool invalidated)
    {
        _hasDirectoryTreeBeenInvalidated = invalidated;
    }
    // Why the last listing could not read the root folder (no permission, say); no error when
    // it could. Set before that listing's batches arrive. Main thread.
    const platform::Error &rootReadError() const { return m_rootReadError; }

    LHDirectoryWatcher::Ptr dirWatcher() const;
    void setDirWatcher(const LHDirectoryWatcher::Ptr &watcher);
    // The root list, unfiltered, in display order (the live set).
    std::shared_ptr<LHFileItemOrderedSet> itemsInCurrentDirectory() const
    {
        return _itemsInCurrentDirectory;
    }
    void setItemsInCurrentDirectory(const std::shared_ptr<LHFileItemOrderedSet> &items);
    LHDirectoryTreeAddedRemovedItemsGatheredDuringEditingSessionCacheTable &
    gatheredItemsDuringEditingSessionCacheTable()
    {
        return _gatheredItemsDuringEditingSessionCacheTable;
    }
    LHDirectoryTreeFilterContentsController::Ptr filterContentsController() const
    {
        return _filterContentsController;
    }
    LHFileURLImageBrowserItemArray notedItemsForPerformingShowInFileViewer() const
    {
        return _notedItemsForPerformingShowInFileViewer;
    }
    void setNotedItemsForPerformingShowInFileViewer(const LHFileURLImageBrowserItemArray &items)
    {
        _notedItemsForPerformingShowInFileViewer = items;
    }
    platform::OperationQueue &fileTreeScanQueue() const { return *_fileTreeScanQueue; }
    // The description of the root list.
    QString description() const;

    // ---------------------------------------------------------------------------------------
    // (b) Sorting, selection, editing sessions, hidden files, children-loading delegate
    // ---------------------------------------------------------------------------------------

    static constexpr const char *DefaultArrangeFilesPolicyKey =
        "LHFMAK.DefaultArrangeFilesPolicyKey.LHDirectoryStateRestore";

    // Any thread (the lock). Setting a new sorting policy rescans; 0 keeps the current order.
    qint64 arrangeFilesPolicy() const;
    void setArrangeFilesPolicy(qint64 policy);
    // Null for 0 and for numbers that name no policy.
    std::optional<LHArrangeFilesComparator> comparatorForCurentArrangeFilesPolicy() const;
    // Sorts the root list and the visible loaded columns on the scan queue.
    void doSortInBackgroundWithCompletion(const LHDirectoryTreeSortCompletionBlock &completion);
    LHDirectoryTreeColumnItemChildren _prepareVisibleDescendantsWithLoadedChildrenForSorting();
    static qint64 defaultArrangeFilesPolicy();
    static void setDefaultArrangeFilesPolicy(qint64 policy);
    // Forgets the cached default, so that the next read goes to the settings store (tests).
    static void resetCachedDefaultArrangeFilesPolicy();
    void keepFoldersOnTopWhenSortingByNameFlagDidChangeNotification(
        const platform::Notification &notification);

    qint64 includeHiddenFilesPolicy() const;
    void setIncludeHiddenFilesPolicy(qint64 policy);

    // Section 0, positions in the unfiltered root list.
    platform::IndexPathSet selectedIndexPaths() const { return _selectedIndexPaths; }
    void setSelectedIndexPaths(const platform::IndexPathSet &indexPaths);
    LHFileURLImageBrowserItemArray &selectedItems() { return _selectedItems; }
    void _updateSelectionIndexPathsAfterProcessingWithAddedItems(
        const LHFileURLImageBrowserItemArray &addedItems,
        const LHFileURLImageBrowserItemArray &removedItems, bool forceRecomputeIndexPaths);

    // Replays what was held back while an inline rename was open.
    void browserOrOutlineEditingSessonFinished();

    // The children-loading delegate.
    bool shouldImageBrowserItem(const LHFileURLImageBrowserItemPtr &item,
                                const LHFileURLImageBrowserItemArray &removedItems,
                                const LHFileURLImageBrowserItemArray &addedItems,
                                bool finished) override;
    void
    imageBrowserItemWillStartLoadingChildren(const LHFileURLImageBrowserItemPtr &item) override;
    void imageBrowserItemDidLoadChildren(const LHFileURLImageBrowserItemPtr &item,
                                         const QVariantMap &userInfo) override;
    void imageBrowserItemLoadChildrenOperationWasCancelled(
        const LHFileURLImageBrowserItemPtr &item) override;
    void imageBrowserItemRepresentingAliasDirectoryAliasDidMoveToURL(
        const LHFileURLImageBrowserItemPtr &item, const QUrl &url) override;
    void imageBrowserItemRepresentingAliasDirectoryProcessChanges(
        const LHFileURLImageBrowserItemPtr &item, const LHDirectoryWatcherChangeArray &changes,
        bool descendantLevel) override;
    bool shouldImageBrowserItemRepresentingAliasDirectoryAllowBranchExpansion(
        const LHFileURLImageBrowserItemPtr &item, const QUrl &originalURL) override;

    // ---------------------------------------------------------------------------------------
    // (c) Root-level reads and edits, copies and renames
    // ---------------------------------------------------------------------------------------

    // Reads that follow the search filter while it has results.
    qsizetype countOfItemsInRoot() const;
    // Null when the index is out of range.
    LHFileURLImageBrowserItemPtr objectAtIndex(qsizetype index) const;
    // Indexes out of range are skipped.
    LHFileURLImageBrowserItemArray objectsAtIndexes(const platform::IndexSet &indexes) const;
    std::shared_ptr<LHFileItemOrderedSet> allItemsInRoot() const;

    // Reads that ignore the filter.
    std::shared_ptr<LHFileItemOrderedSet> allItemsInRootUnfiltered() const;
    // LHFileItemOrderedSet::NotFound when absent.
    qsizetype indexOfItemUnfiltered(const LHFileURLImageBrowserItemPtr &item) const;
    qsizetype insertionIndexForItem(const LHFileURLImageBrowserItemPtr &item) const;

    // Edits; the views learn of them through the root item's syncChildren(). Indexes past the
    // end are clamped to the end.
    LHDirectoryTreeInsertItemResult
    insertItemAtInsertionIndex(const LHFileURLImageBrowserItemPtr &item);
    void insertItemAtIndex(const LHFileURLImageBrowserItemPtr &item, qsizetype index);
    void insertItemsAtIndex(const LHFileURLImageBrowserItemArray &items, qsizetype index);
    // The new item's index; NotFound when a rescan was started instead.
    qsizetype
    returnInsertionIndexForReplacingItemWithItem(const LHFileURLImageBrowserItemPtr &oldItem,
                                                 const LHFileURLImageBrowserItemPtr &newItem);
    void removeItem(const LHFileURLImageBrowserItemPtr &item);
    void removeItems(const LHFileURLImageBrowserItemArray &items);

    void didBeginCopyingFileToDestination(const QUrl &url);
    // A copy into the destination completed. Its writes are this process's own, which the
    // watcher leaves out: the item's facts and the views' rows are refreshed as after another
    // program's change, so that no size or date read while the copy ran stays.
    void didFinishCopyingFileToDestination(const QUrl &url);
    void copyfileToURLWasCancelled(const QUrl &url, bool wasDirectory);
    void copiedFilesAtURLsWereUndoneRootLevel(const QList<QUrl> &rootLevelURLs,
                                              const QList<QUrl> &descendantLevelUndone);
    void
    informTreeThatRootLevelItemsWereRenamedToItems(const LHFileURLImageBrowserItemArray &oldItems,
                                                   const LHFileURLImageBrowserItemArray &newItems);
    void informTreeThatDescendantsAtURLsWereRenamedToDescendantURLs(const QList<QUrl> &oldURLs,
                                                                    const QList<QUrl> &newURLs);

    // ---------------------------------------------------------------------------------------
    // (d) Loaded columns and descendant folders
    // ---------------------------------------------------------------------------------------

    static constexpr qsizetype EvictionBackgroundReleaseThreshold = 4000;
    static constexpr qsizetype BackgroundReleaseThreshold = 4000;
    static constexpr qsizetype MarkAllThumbnailsDirtyThreshold = 3999;
    static constexpr std::chrono::seconds BackgroundReleaseDelay {10};
    static constexpr const char *BackgroundReleaseQueueLabel = "com.dumpitems.fromcachequeue";
    static constexpr const char *ColumnItemsCacheName =
        "com.lhdirectorytree.columnswithloadedchildrecache";

    // The views, each held weakly; a missing view shows nothing.
    LHFileSystemBrowser *browser() const { return m_browser.get(); }
    void setBrowser(LHFileSystemBrowser *browser) { m_browser.reset(browser); }
    // The state of the tree's column-browser delegate side, which the column view's layer owns
    // and keeps here so that it lives exactly as long as the tree.
    std::shared_ptr<void> &fileSystemBrowserDelegateState()
    {
        return m_fileSystemBrowserDelegateState;
    }
    LHDirectoryTreeListOutlineView *outlineView() const { return m_outlineView.get(); }
    // Set by registerTreeAsDatasourceOfOutlineView().
    void setOutlineView(LHDirectoryTreeListOutlineView *outlineView)
    {
        m_outlineView.reset(outlineView);
    }

    void addItemToColumnsWithLoadedChildrenGroup(const LHFileURLImageBrowserItemPtr &item);
    void removeItemFromColumnsWithLoadedChildrenGroup(const LHFileURLImageBrowserItemPtr &item);
    void removeItemsFromColumnsWithLoadedChildrenGroup(const LHFileURLImageBrowserItemArray &items);
    LHFileURLImageBrowserItemArray &columnItemsWithLoadedChildren();
    LHFileURLImageBrowserItemArray &aliasExpanded_columnItemsWithLoadedChildren();
    platform::Cache<QString, LHFileURLImageBrowserItemPtr> &columnItemsWithLoadedChildrenCache();
    LHFileURLImageBrowserItemArray visibleColumnItemsWithLoadedChildren() const;
    LHFileURLImageBrowserItemArray aliasExpanded_visibleColumnItemsWithLoadedChildren() const;
    void unassignCacheDelegateProperty();

    // A null column item means the root item: the root-level edit of (c) runs instead.
    void addItemAsChildInColumnItem(const LHFileURLImageBrowserItemPtr &item,
                                    const LHFileURLImageBrowserItemPtr &columnItem);
    void addItemsAsChildrenInColumnItem(const LHFileURLImageBrowserItemArray &items,
                                        const LHFileURLImageBrowserItemPtr &columnItem);
    void removeItemAsChildInColumnItem(const LHFileURLImageBrowserItemPtr &item,
                                       const LHFileURLImageBrowserItemPtr &columnItem);
    void removeItemsAsChildrenInColumnItem(const LHFileURLImageBrowserItemArray &items,
                                           const LHFileURLImageBrowserItemPtr &columnItem);
    void insertItemAsChildInColumnItemAtIndex(const LHFileURLImageBrowserItemPtr &item,
                                              const LHFileURLImageBrowserItemPtr &columnItem,
                                              qsizetype index);
    void insertItemsAsChildrenInColumnItemAtIndex(const LHFileURLImageBrowserItemArray &items,
                                                  const LHFileURLImageBrowserItemPtr &columnItem,
                                                  qsizetype index);
    // The new item's index; NotFound when a rescan was started instead.
    qsizetype returnInsertionIndex_replaceChildItemInColumnWithItem(
        const LHFileURLImageBrowserItemPtr &oldItem, const LHFileURLImageBrowserItemPtr &columnItem,
        const LHFileURLImageBrowserItemPtr &newItem);

    void deepRemoveItems(const LHFileURLImageBrowserItemArray &items);
    void doReloadUserInterfaceElementsForChangedColumnItem(const LHFileURLImageBrowserItemPtr &item,
                                                           bool startScanningIfFailedToFind);
    void processChangesDetectedInDescendantDirectory(const LHDirectoryWatcherChangeArray &changes);
    void _hardResetAllVisibleColumnsData();
    void processDescendantLoadedChildren(const LHFileURLImageBrowserItemPtr &item,
                                         const QVariantMap &userInfo);
    void processAliasExpandedDescendantLoadedChildren(const LHFileURLImageBrowserItemPtr &item,
                                                      const QVariantMap &userInfo);
    void
    processChangesDetectedInDescendantAliasDirectory(const LHDirectoryWatcherChangeArray &changes,
                                                     const LHFileURLImageBrowserItemPtr &aliasItem,
                                                     bool descendantLevel);
    LHDirectoryTreeColumnItemChanges aliasExpandedParentsMapForDescendantLevelChanges(
        const LHDirectoryWatcherChangeArray &changes,
        const LHFileURLImageBrowserItemPtr &rootAliasItem);
    void evictRemovedItemsFromAliasExpandedColumnsWithLoadedChildrenAndAllUnderneath(
        const LHFileURLImageBrowserItemArray &items);
    void aliasExpandedCheckIn_didBeginCopyingFileToDestinationAddChange(
        const LHDirectoryWatcherChangePtr &change);
    void aliasExpandedCheckIn_copyfileToURLWasCancelledRemovedChange(
        const LHDirectoryWatcherChangePtr &change);
    void aliasExpandedCheckIn_copyfileToURLsActionWereUndoneForRemoveChanges(
        const LHDirectoryWatcherChangeArray &changes);
    void _pingReloadColumnItemInBrowser(const LHFileURLImageBrowserItemPtr &item);
    // The column-items cache let `item` go; any thread.
    void cacheWillEvictObject(const LHFileURLImageBrowserItemPtr &item);
    void _doHandleIfItemCanBeEvicted(const LHFileURLImageBrowserItemPtr &item);
    // Main thread: stops the items' trackers, then lets the array go on a background queue.
    static void doUnloadLargeItemArrayInBackground(const LHFileURLImageBrowserItemArray &items);
    static void doUnloadAnyObjectInBackground(const LHFileURLImageBrowserItemArray &items);

    // Processing flag: up while a visible column loads, a hard scan or batch load runs, or a
    // filter runs; down otherwise.
    void doSetIsProcessingFlagToNoIfAllConditionsAreMetIfNotSetToYes();
    bool hasColumnItemCurrentlyProcessingChildren() const;
    bool isOutlineOrBrowserInEditingSession() const;
    void doRemoveCachedThumbsFromImageBrowserCache(const LHFileURLImageBrowserItemArray &items);
    void doInvokeAttributesChangesEventForFileAtURLs(const QList<QUrl> &urls, bool rootLevel,
                                                     bool hadOtherTypesOfChangesRequiringReload);

    // ---------------------------------------------------------------------------------------
    // (e) Search filter
    // ---------------------------------------------------------------------------------------

    void setSearchFilterString(const QString &searchFilterString);
    QString searchFilterString() const;
    // A filter is in force, whether or not its results are ready.
    bool areCurrentResultsFiltered() const;
    void directoryTreeFilterContentsObjectWillFilter(
        LHDirectoryTreeFilterContentsController *object) override;
    void directoryTreeFilterContentsObjectDidFilter(
        LHDirectoryTreeFilterContentsController *object) override;

    // ---------------------------------------------------------------------------------------
    // (f) View state
    // ---------------------------------------------------------------------------------------

    static constexpr const char *DefaultViewTypeOnApplicationLaunchKey =
        "DefaultViewTypeOnApplicationLaunch";

    // The folder's record, loaded (and shared with other trees on the folder) on first call;
    // loading sets the arrange policy from it. The fields below read and write that record:
    // before the first load they answer a new record's values, and setters and saves do nothing.
    LHDirectoryStateRestorePtr stateRestore();
    void restoreState();
    void decrementStateRestoreReferenceCount();

    double zoomValue();
    void setZoomValue(double zoomValue);
    QSizeF itemSizeInIconView();
    void setItemSizeInIconView(const QSizeF &size);
    bool dearchivedItemSizeInIconViewValue();
    std::optional<QRectF> documentVisibleRectValue();
    void setDocumentVisibleRectValue(const std::optional<QRectF> &rect);
    // -1 when none is saved.
    qint64 defaultViewType();
    void setDefaultViewType(qint64 viewType);
    LHDirectoryTreeListViewColumnWidths listViewColumnWidths();
    void setListViewColumnWidths(const LHDirectoryTreeListViewColumnWidths &widths);
    bool hideDateModifiedListViewColumn();
    void setHideDateModifiedListViewColumn(bool hide);
    bool hideDateCreatedListViewColumn();
    void setHideDateCreatedListViewColumn(bool hide);
    bool hideDateLastOpenedListViewColumn();
    void setHideDateLastOpenedListViewColumn(bool hide);
    bool hideFileSizeListViewColumn();
    void setHideFileSizeListViewColumn(bool hide);
    bool hideFileKindListViewColumn();
    void setHideFileKindListViewColumn(bool hide);
    bool hideDateAddedListViewColumn();
    void setHideDateAddedListViewColumn(bool hide);
    void markRestorableStateDirty();
    double persistedColumnViewWidthForColumnAtURL(const QUrl &columnURL);
    void persistColumnViewWidthForRestorableColumnViewWidthObject(
        const LHColumnBrowserViewWidthRestore &width);
    // Nothing for a folder that cannot be written. While other trees share the record, a
    // background save only records the values; the save at quit (inBackground false) writes.
    void updateRestorableStateWithIconViewDocumentVisibleRect(const QRectF &documentVisibleRect,
                                                              double zoomValue,
                                                              const QSizeF &itemSizeInIconView,
                                                              qint64 defaultViewType,
                                                              bool inBackground = true);

    static qint64 defaultViewTypeForNewDirectories();
    static void setDefaultViewTypeForNewDirectories(qint64 viewType);
    static bool shouldRestoreViewTypeWhenDirectoryChanges();
    static void setShouldRestoreViewTypeWhenDirectoryChanges(bool restore);

    // ---------------------------------------------------------------------------------------
    // (g) Outline data source
    // ---------------------------------------------------------------------------------------

    // Makes the tree the outline's data source (its model is outlineDataSource()) and follows
    // the outline's expanded rows.
    void registerTreeAsDatasourceOfOutlineView(LHDirectoryTreeListOutlineView *outlineView);
    // The outline shows no rows any more, and the tree stops taking changes below its root from
    // its watcher. The stored outline view stays.
    void unregisterTreeAsDatasourceOfOutlineView(LHDirectoryTreeListOutlineView *outlineView);
    // Held weakly.
    LHDirectoryTreeFileManagerListOutlineViewDataEventSource *outlineViewDataEventSource() const
    {
        return m_outlineViewDataEventSource.get();
    }
    void setOutlineViewDataEventSource(
        LHDirectoryTreeFileManagerListOutlineViewDataEventSource *dataEventSource)
    {
        m_outlineViewDataEventSource.reset(dataEventSource);
    }
    void outlineViewDidExpandItemNotification(const platform::Notification &notification);
    // The model the outline view shows; made on first request, lives as long as the tree.
    LHDirectoryTreeOutlineDataSource *outlineDataSource();

    // The rows. A null item, or the root item, is the top level.
    qint64 outlineViewNumberOfChildrenOfItem(LHDirectoryTreeListOutlineView *outlineView,
                                             const LHFileURLImageBrowserItemPtr &item);
    // Null when the index is out of range.
    LHFileURLImageBrowserItemPtr outlineViewChildOfItem(LHDirectoryTreeListOutlineView *outlineView,
                                                        qint64 index,
                                                        const LHFileURLImageBrowserItemPtr &item);
    // Folders open in place only in the manual order, without a filter, and not while a copy
    // is filling them.
    bool outlineViewIsItemExpandable(LHDirectoryTreeListOutlineView *outlineView,
                                     const LHFileURLImageBrowserItemPtr &item);
    // The item for the "Name" column (the root item for the top level), null for the others.
    LHFileURLImageBrowserItemPtr
    outlineViewObjectValueForTableColumnByItem(LHDirectoryTreeListOutlineView *outlineView,
                                               const QString &columnIdentifier,
                                               const LHFileURLImageBrowserItemPtr &item);

    // Handed on to the data event source; the fixed answer when it does not respond.
    bool
    outlineViewShouldBeginEditingTitleForRowAtIndex(LHDirectoryTreeListOutlineView *outlineView,
                                                    qint64 row);
    bool outlineViewCommitEditingTitleForRowAtIndex(LHDirectoryTreeListOutlineView *outlineView,
                                                    const QString &title, qint64 row);
    // Also replays the changes held back during the rename, when the source responded.
    void outlineViewFinishedEditingTitleForRowAtIndexDidCommit(
        LHDirectoryTreeListOutlineView *outlineView, qint64 row, bool didCommit);
    QString outlineViewIdentifierForEditableColumnForSelectedRowWithReturnKeyPress(
        LHDirectoryTreeListOutlineView *outlineView, qint64 row);
    LHPasteboardWriter
    outlineViewPasteboardWriterForItem(LHDirectoryTreeListOutlineView *outlineView,
                                       const LHFileURLImageBrowserItemPtr &item);
    void outlineViewDraggingSessionWillBeginAtPointForItems(
        LHDirectoryTreeListOutlineView *outlineView, LHDraggingSession *session,
        const QPointF &screenPoint, const LHFileURLImageBrowserItemArray &items);
    void outlineViewDraggingSessionEndedAtPointOperation(
        LHDirectoryTreeListOutlineView *outlineView, LHDraggingSession *session,
        const QPointF &screenPoint, platform::DragOperation operation);
    platform::DragOperation
    outlineViewDraggingSessionSourceOperationMaskForDraggingContextProposedDragOperation(
        LHDirectoryTreeListOutlineView *outlineView, LHDraggingSession *session,
        LHDraggingContext context, platform::DragOperation proposed);
    bool
    outlineViewIgnoreModifierKeysForDraggingSession(LHDirectoryTreeListOutlineView *outlineView,
                                                    LHDraggingSession *session);
    platform::DragOperation outlineViewValidateDropProposedItemProposedChildIndex(
        LHDirectoryTreeListOutlineView *outlineView, const LHDraggingInfo &info,
        const LHFileURLImageBrowserItemPtr &item, qint64 childIndex);
    bool outlineViewAcceptDropItemChildIndex(LHDirectoryTreeListOutlineView *outlineView,
                                             const LHDraggingInfo &info,
                                             const LHFileURLImageBrowserItemPtr &item,
                                             qint64 childIndex);
    void outlineViewConcludeDragOperation(LHDirectoryTreeListOutlineView *outlineView,
                                          const LHDraggingInfo &info);
    void outlineViewDraggingEnded(LHDirectoryTreeListOutlineView *outlineView,
                                  const LHDraggingInfo &info);

private:
    // ---- (a) creation, scanning, watching, facts ----
    void setUp(qint64 includeHiddenFilesPolicy,
               const LHFileURLImageBrowserItemArray &noteItemsForShowInFileViewer);
    void _refreshFileOperationsBackgrounQueueRecommendation(const QUrl &rootURL);
    void runListing(const QUrl &folder, bool includeHiddenFiles, bool includeFilesWithPeriodPrefix);
    void setRootReadError(const platform::Error &error) { m_rootReadError = error; }
    void deliverListedBatch(const LHFileURLImageBrowserItemArray &removedItems,
                            const LHFileURLImageBrowserItemArray &addedItems, bool finished);
    void finishHardScanWithSortedList(const std::shared_ptr<LHFileItemOrderedSet> &sorted,
                                      quint64 generation, qint64 notedPolicy,
                                      const LHFileURLImageBrowserItemArray &addedItems,
                                      const LHFileURLImageBrowserItemArray &removedItems);
    void postNotification(const char *name, const QVariantMap &userInfo = {});

    // The tree's lock: guards the processing flag, the writability and the arrange policy.
    mutable std::mutex m_lock;
    qint64 _lastArrangeFilesPolicyWhenComputingSelectionIndexPaths = 0;
    bool _isProcessing = false;
    bool _isRootURLWritable = true;
    bool _hasDirectoryTreeBeenInvalidated = false;
    std::atomic<bool> _isBatchLoading {false};
    bool _doesRootRecommendBackgroundQueueForFileOperations = false;
    std::atomic<bool> _isSortClean {false};
    bool _isDoingHardScan = false;
    bool _didGetScanRequestWhileBatchLoadingOrDoingHardScan = false;
    bool _isFiltering = false;
    // Read without the lock: a list view laying out its rows asks once per row.
    std::atomic<qint64> _arrangeFilesPolicy {0};
    QUrl m_rootURL;
    std::shared_ptr<LHFileURLImageBrowserItem_RootTreeItem> _rootItem;
    LHWeakViewReference<LHDirectoryTreeDelegate> _delegate;
    LHFileURLImageBrowserItemArray _notedItemsForPerformingShowInFileViewer;
    mutable std::mutex m_watcherLock;
    LHDirectoryWatcher::Ptr _dirWatcher;
    std::shared_ptr<LHFileItemOrderedSet> _itemsInCurrentDirectory;
    std::unique_ptr<platform::OperationQueue> _fileTreeScanQueue;
    std::unique_ptr<QObject> m_performTarget;
    platform::ObserverToken m_descendantChangesObserver;
    platform::ObserverToken m_keepFoldersOnTopObserver;
    // Bumped by every hard resync request: the end of an older listing does not end a newer one.
    quint64 m_scanGeneration = 0;
    // Root-level copies stopped while a listing may have seen their partial files: a batch that
    // lists one of them again after it was removed does not bring it back. Forgotten when a
    // listing ends with the partial file gone.
    QSet<QString> m_cancelledCopyKeys;
    // Copies that completed since the last turn of the main loop.
    QList<QUrl> m_finishedCopyURLs;
    // The vanished root was reported to the delegate; again only after it came back.
    bool m_didReportVanishedRoot = false;
    platform::Error m_rootReadError;

    // ---- (b) sorting, selection, editing sessions ----
    // The hidden-files policy when there is no watcher to keep it.
    qint64 m_includeHiddenFilesPolicy = 0;
    // Main-thread copies of the default arrange policy, read once per process.
    static bool s_didCacheDefaultArrangeFilesPolicy;
    static qint64 s_cachedDefaultArrangeFilesPolicy;
    platform::IndexPathSet _selectedIndexPaths;
    LHFileURLImageBrowserItemArray _selectedItems;
    LHDirectoryTreeAddedRemovedItemsGatheredDuringEditingSessionCacheTable
        _gatheredItemsDuringEditingSessionCacheTable;

    // ---- (c) root-level reads and edits ----
    // A sorting policy and a finished sort: the list is in the comparator's order.
    bool isRootListSorted() const;
    bool isURLAtRootLevel(const QUrl &url) const;
    // A changed manual order is part of the saved state; sorted orders are not.
    void markRestorableStateDirtyIfManualOrder();
    void replacementStepsForItem(const LHFileURLImageBrowserItemPtr &oldItem,
                                 const LHFileURLImageBrowserItemPtr &newItem);

    // ---- (d) loaded columns and descendant folders ----
    LHWeakViewReference<LHFileSystemBrowser> m_browser;
    std::shared_ptr<void> m_fileSystemBrowserDelegateState;
    LHWeakViewReference<LHDirectoryTreeListOutlineView> m_outlineView;
    LHFileURLImageBrowserItemArray m_columnItemsWithLoadedChildren;
    LHFileURLImageBrowserItemArray m_aliasExpanded_columnItemsWithLoadedChildren;
    std::unique_ptr<platform::Cache<QString, LHFileURLImageBrowserItemPtr>>
        m_columnItemsWithLoadedChildrenCache;
    // The loaded folders' paths the watcher follows besides the root, so that another program's
    // changes inside an open column or expanded row reach it.
    QSet<QString> m_watchedLoadedFolders;
    void syncWatchedLoadedFolders();

    // ---- (e) search filter ----
    LHDirectoryTreeFilterContentsController::Ptr _filterContentsController;

    // ---- (f) view state ----
    LHDirectoryStateRestorePtr m_stateRestore;
    // The key the record was counted under in the shared cache, and whether that count was
    // given back: a second invalidation must not take another tree's count.
    QUrl m_stateRestoreURLKey;
    bool m_didGiveBackStateRestoreCount = false;

    // ---- (g) outline data source ----
    LHWeakViewReference<LHDirectoryTreeFileManagerListOutlineViewDataEventSource>
        m_outlineViewDataEventSource;
    // Deleted with the tree; the outline's view learns of it through QObject::destroyed.
    std::shared_ptr<LHDirectoryTreeOutlineDataSource> m_outlineDataSource;
    platform::ObserverToken m_outlineViewDidExpandObserver;
    LHDirectoryTreeListOutlineView *m_observedOutlineView = nullptr;
};

// The model object of one file or folder, as every folder view shows it. An item stands for one
// URL that never changes (a folder URL with and without its trailing slash are two items); it
// keeps the few facts that sorting and display ask for again and again, follows a background copy
// to its own path, and, for a folder, loads and keeps its children and applies file-system
// changes to them. A folder of 100,000 files has 100,000 items: an item is a small plain object
// shared by std::shared_ptr; what only some items need lives in a part made on demand.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "LHArrangeFilesComparator.h"
#include "LHDirectoryWatcherChange.h"
#include "LHFileItemOrderedSet.h"

#include "imagebrowser/LHImageBrowserItem.h"

#include "platform/files/FileFacts.h"
#include "platform/runtime/Error.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace platform {
class Operation;
class OperationQueue;
} // namespace platform

class LHFileURLImageBrowserItem;
class LHFileURLImageBrowserItemAliasDirectoryTracker;
class LHSFSEventChangeNotificationTokenSenderUniqueKey;

using LHFileURLImageBrowserItemPtr = std::shared_ptr<LHFileURLImageBrowserItem>;
using LHFileURLImageBrowserItemArray = QList<LHFileURLImageBrowserItemPtr>;

// Notification names and user-info keys (each value is its name).
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char
    LHFileURLBrowserItemDetectedCopyOperationDidStartNotification[];
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char
    LHFileURLBrowserItemKeepFoldersOnTopWhenSortingByNameFlagDidChangeNotification[];
// A bool: true after the last batch of a load or resync.
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char
    LHFileURLBrowserItemDidCompletelyLoadChildrenNotificationUserInfoKey[];
// A platform::IndexSet: where appended children went, when they were appended unsorted.
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char
    LHFileURLBrowserItemLoadedChildrenInsertedIndexesNotificationUserInfoKey[];

// The keys of the facts cache.
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char FileTitleMetadataCacheKey[];
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char IsFileURLPackageCacheKey[];
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char IsFileURLDirectoryButNotPackageCacheKey[];
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char IsLeafItemCacheKey[];

// How file items report child loading, resync batches and alias folders to the directory tree.
// Every method is sent on the main thread.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileURLImageBrowserItemChildrenLoaderDelegate
{
public:
    virtual ~LHFileURLImageBrowserItemChildrenLoaderDelegate();

    // Before a batch of loaded or resynced children is applied. False: the item drops the batch;
    // the delegate keeps it and replays it later through _commitHardSyncBatchWithRemovedItems().
    virtual bool shouldImageBrowserItem(const LHFileURLImageBrowserItemPtr &item,
                                        const LHFileURLImageBrowserItemArray &removedItems,
                                        const LHFileURLImageBrowserItemArray &addedItems,
                                        bool finished) = 0;
    virtual void
    imageBrowserItemWillStartLoadingChildren(const LHFileURLImageBrowserItemPtr &item) = 0;
    virtual void imageBrowserItemDidLoadChildren(const LHFileURLImageBrowserItemPtr &item,
                                                 const QVariantMap &userInfo) = 0;
    virtual void
    imageBrowserItemLoadChildrenOperationWasCancelled(const LHFileURLImageBrowserItemPtr &item) = 0;
    // The alias's target folder moved to `url`, or is gone (empty URL).
    virtual void imageBrowserItemRepresentingAliasDirectoryAliasDidMoveToURL(
        const LHFileURLImageBrowserItemPtr &item, const QUrl &url) = 0;
    virtual void imageBrowserItemRepresentingAliasDirectoryProcessChanges(
        const LHFileURLImageBrowserItemPtr &item, const LHDirectoryWatcherChangeArray &changes,
        bool descendantLevel) = 0;
    virtual bool shouldImageBrowserItemRepresentingAliasDirectoryAllowBranchExpansion(
        const LHFileURLImageBrowserItemPtr &item, const QUrl &originalURL) = 0;
};

using LHFileURLImageBrowserItemChildrenLoaderDelegatePtr =
    std::shared_ptr<LHFileURLImageBrowserItemChildrenLoaderDelegate>;

// What change processing reports: the items that went away, the items that arrived, the URLs of
// children to redraw, the URLs whose owner changed, and whether the collection changed.
using LHProcessChangesCompletionBlock = std::function<void(
    const LHFileURLImageBrowserItemArray &removedItems,
    const LHFileURLImageBrowserItemArray &addedItems, const QList<QUrl> &updatedURLs,
    const QList<QUrl> &ownerChangedURLs, bool changed)>;
using LHProcessRenameChangesCompletionBlock =
    std::function<void(const LHFileURLImageBrowserItemArray &removedItems,
                       const LHFileURLImageBrowserItemArray &addedItems,
                       const QList<QUrl> &updatedURLs, bool changed)>;
using LHChildrenSortCompletionBlock =
    std::function<void(const std::shared_ptr<LHFileItemOrderedSet> &sortedChildren, bool didSort)>;

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileURLImageBrowserItem
    : public LHImageBrowserItem,
      public std::enable_shared_from_this<LHFileURLImageBrowserItem>
{
protected:
    struct ConstructionTag
    {
        explicit ConstructionTag() = default;
    };

public:
    // What a folder listing already knows of an entry, so that a batch of new items needs no
    // further look at the disk.
    struct ListingFacts
    {
        bool isDirectory = false;
    };

    // initWithFileURL:; null for an empty URL.
    static LHFileURLImageBrowserItemPtr itemWithFileURL(const QUrl &fileURL);
    // An item for an entry that a folder listing just delivered (it exists; folders end in "/").
    static LHFileURLImageBrowserItemPtr itemWithListedFileURL(const QUrl &fileURL);
    // An item whose children are an empty collection from the start, so that asking for them
    // never loads: a folder the program has just created.
    static LHFileURLImageBrowserItemPtr
    newItemForFileURLRepresentingUntitledEmptyDirectory(const QUrl &fileURL);

    // Use the factories; the tag keeps the constructor to them and to subclasses.
    LHFileURLImageBrowserItem(ConstructionTag, const QUrl &fileURL,
                              const std::optional<ListingFacts> &listingFacts = std::nullopt);
    ~LHFileURLImageBrowserItem() override;

    LHFileURLImageBrowserItem(const LHFileURLImageBrowserItem &) = delete;
    LHFileURLImageBrowserItem &operator=(const LHFileURLImageBrowserItem &) = delete;

    // Identity: the URL alone.
    QUrl fileURL() const;
    bool isEqual(const LHFileURLImageBrowserItem &other) const;
    bool operator==(const LHFileURLImageBrowserItem &other) const { return isEqual(other); }
    // The same for a URL in every run of the program.
    quint64 hash() const { return m_hash; }
    // The local path (folders with their trailing slash), or the whole URL when it is not a local
    // file; with isLocalFileURL() it tells items apart.
    const QString &urlKeyString() const { return m_key; }
    bool isLocalFileURL() const { return m_flags & IsLocalFlag; }
    bool hasURLKey(const QString &keyString, bool isLocal) const
    {
        return isLocalFileURL() == isLocal && m_key == keyString;
    }
    // How an URL is keyed: its local path, or its whole encoded form when it is not a plain
    // local file; with the stable hash of that key.
    struct URLKey
    {
        QString string;
        bool isLocal = true;
        quint64 hash = 0;
    };
    static URLKey urlKeyForURL(const QUrl &url);
    // itemWithFileURL with the URL's key already worked out (urlKeyForURL(fileURL)): a change that
    // looked its URL up in a collection makes its item without reading the URL again.
    static LHFileURLImageBrowserItemPtr itemWithFileURL(const QUrl &fileURL, URLKey key);
    // itemWithListedFileURL, the same way.
    static LHFileURLImageBrowserItemPtr itemWithListedFileURL(const QUrl &fileURL, URLKey key);
    LHFileURLImageBrowserItem(ConstructionTag, URLKey key,
                              const std::optional<ListingFacts> &listingFacts = std::nullopt);
    // The path the item's file facts are read at: the local path without a folder's trailing
    // slash; empty when the URL is not a local file.
    QString factsPath() const;
    // The same as a view into the item's key, for lookups that should not allocate.
    QStringView factsPathView() const;
    QString description() const;
    static QString objectKeyPathForFileURL() { return QStringLiteral("fileURL"); }

    // The path of the item's URL; empty when the URL has none.
    QString pathForNotificationUnregister() const;
    // A unique key made on first request (main thread).
    QString cacheKey();
    // Whether cacheKey() was asked for: an item without one was never put in a cache by it.
    bool hasCacheKey() const;
    QString fileUTI() const;
    bool isImageFileType() const { return m_flags & IsImageTypeFlag; }
    bool recommendsFileTypeIconImageForDragImage() const;

    // Facts. Title and the folder and package facts are kept once their source answered.
    QString fileTitle() const;
    QString itemTitle() const { return fileTitle(); }
    bool doesFileURLRepresentPackage() const;
    bool doesFileURLRepresentDirectoryButNotPackage() const;
    bool doesFileURLRepresentDirectory() const;
    bool isHiddenFile() const;
    bool isAliasFile() const;
    QUrl URLByResolvingAliasFile() const;
    bool isURLResolvedFromAliasFileDirectoryButNotPackage() const;
    QUrl destinationDirectoryURLWhenDropTargetOrNil() const;
    bool doesFileURLExistAtPath() const;
    double imageAlphaValue() const;
    bool isSelectable() const;
    // Drops every fact the item keeps and the file facts of its path, so they are read again.
    void invalidateCachedFacts();
    // The dates and size that date and size orders compare, read from the disk once and then
    // kept here (and only here) until invalidateCachedFacts(): a re-sort takes them without a
    // lookup. Any thread.
    platform::FileFacts::SortFacts sortFacts() const;

    // Icon grid protocol.
    QString imageRepresentationStyle() const override;
    QVariant imageRepresentationObject() const override;
    bool respondsToIsItemCurrentlyBeingCopied() const override { return true; }
    bool isItemCurrentlyBeingCopied() const override { return isFileURLCurrentlyBeingCopied(); }
    double currentCopyOperationProgressValue() const override;
    bool respondsToFileTagNames() const override { return true; }
    QStringList fileTagNames() const override;

    bool isFileURLCurrentlyBeingCopied() const { return m_mainFlags & CopyingFlag; }
    // Applies one copy-progress notice (the item observes its own path while copied into).
    void copyingURLOperationInProgressNotification(const QVariantMap &userInfo);

    // Tags, written as the file's tag names; a null error, or why they could not be written.
    platform::Error setFileTagNames(const QStringList &tagNames);
    static bool doItemsHaveTheSameFileTagNames(const LHFileURLImageBrowserItemArray &items);

    // Leaf test and alias folders.
    virtual bool isLeafItem();
    virtual bool isLeafItemSettingChildLoaderDelegateIfNO(
        const LHFileURLImageBrowserItemChildrenLoaderDelegatePtr &delegate);
    void originalURLForAliasDirectoryDisappearedGoLeaf();
    void informAliasDirectoryOfHiddenFilesPolicyChange();
    std::shared_ptr<LHSFSEventChangeNotificationTokenSenderUniqueKey>
    simEventUniqueKeyOrNil() const;
    bool isItemDescendant(const LHFileURLImageBrowserItem &other) const;
    QUrl originalURLIfAliasDirectoryOrNil() const;
    void setOriginalURLIfAliasDirectoryOrNil(const QUrl &url);
    bool isItemExpandedInColumnViewFromAliasDirectory() const
    {
        return m_mainFlags & ExpandedFromAliasFlag;
    }
    void setIsItemExpandedInColumnViewFromAliasDirectory(bool expanded);
    std::shared_ptr<LHFileURLImageBrowserItemAliasDirectoryTracker> aliasDirectoryTracker() const;
    // Stops, here on the main thread, the alias trackers of this item and of every loaded child
    // below it. Call it before the item is handed to a background queue to be let go: the
    // release itself then touches no watcher, and no tracker keeps reporting an item that is
    // gone from view while it waits there.
    void willBeReleasedInBackground();
    LHFileURLImageBrowserItemPtr rootAliasDirectoryItemExpandedBackRef() const;
    void setRootAliasDirectoryItemExpandedBackRef(const LHFileURLImageBrowserItemPtr &item);
    LHFileURLImageBrowserItemChildrenLoaderDelegatePtr childrenLoaderDelegate() const;
    void
    setChildrenLoaderDelegate(const LHFileURLImageBrowserItemChildrenLoaderDelegatePtr &delegate);

    // Policies of the children. The arrange policy may be read from any thread.
    virtual qint64 arrangeFilesPolicy() const;
    virtual void setArrangeFilesPolicy(qint64 policy);
    virtual qint64 includeHiddenFilesPolicy() const;
    virtual void setIncludeHiddenFilesPolicy(qint64 policy);
    virtual bool shouldIncludeHiddenFilesInChildrenCache() const;
    virtual bool isSortClean() const;
    virtual void setIsSortClean(bool clean);
    bool doesCurrentArrangeByFilesPolicyRequireResortWhenMetadataChanges() const;
    std::optional<LHArrangeFilesComparator> comparatorForCurentArrangeFilesPolicy() const;
    static std::optional<LHArrangeFilesComparator> comparatorForArrangeFilesPolicy(qint64 policy);

    // Class-wide switches.
    static void setKeepFoldersOnTopWhenSortingByName(bool keep);
    static bool keepFoldersOnTopWhenSortingByName();
    static void setCanLoadAliasFolderChildren(bool canLoad);
    static bool canLoadAliasFolderChildren();

    // The queue of every child load, resync and sort of every item.
    static platform::OperationQueue &LoadChildrenOperationQueue();

    // Children (main thread).
    // Null for anything but a folder that is not a package (or an alias to one); otherwise the
    // collection, whose first request starts loading it in the background.
    virtual std::shared_ptr<LHFileItemOrderedSet> children();
    virtual std::shared_ptr<LHFileItemOrderedSet> childrenCache() const;
    virtual void setChildrenCache(const std::shared_ptr<LHFileItemOrderedSet> &children);
    bool hasLoadedChildren() const;
    bool isChildrenCacheInstantiated() const;
    bool isProcessingChildren() const { return m_mainFlags & ProcessingChildrenFlag; }
    virtual void invalidateChildrenCache();
    void cancelAllOperations();
    virtual void _doHardChildrenResyncWithDirectory();
    void _commitHardSyncBatchWithRemovedItems(const LHFileURLImageBrowserItemArray &removedItems,
                                              const LHFileURLImageBrowserItemArray &addedItems,
                                              bool didFinish);
    void doSortInBackgroundWithCompletion(const LHChildrenSortCompletionBlock &completion);
    virtual LHFileItemOrderedSet *mutableChildrenCollectionToUseWhenProcessingChanges();
    std::shared_ptr<platform::Operation> loadingChildrenOperation() const;
    std::shared_ptr<platform::Operation> sortChildrenOperation() const;

    // Change processing (main thread); each calls its block before returning and answers true.
    bool processChanges(const LHDirectoryWatcherChangeArray &changes,
                        const LHProcessChangesCompletionBlock &completionBlock);
    bool processRenameChanges(const LHDirectoryWatcherChangeArray &renameChanges,
                              const LHProcessRenameChangesCompletionBlock &completionBlock);
    bool
    processRenameChangeGroup(const std::shared_ptr<LHDirectoryWatcherRenameChangesGroup> &group,
                             const LHProcessRenameChangesCompletionBlock &completionBlock);
    bool _processBalancedRenameChangeGroup(
        const std::shared_ptr<LHDirectoryWatcherRenameChangesGroup> &group,
        const LHProcessRenameChangesCompletionBlock &completionBlock);
    bool _processUnbalancedRenameChangeGroup(
        const std::shared_ptr<LHDirectoryWatcherRenameChangesGroup> &group,
        const LHProcessRenameChangesCompletionBlock &completionBlock);

protected:
    // Registers for the item's copy notices when its path is being copied into.
    void finishCreation();

private:
    enum Flag : quint8 {
        IsLocalFlag = 0x1,
        IsImageTypeFlag = 0x2,
    };
    enum MainFlag : quint8 {
        CopyingFlag = 0x1,
        ProcessingChildrenFlag = 0x2,
        SortCleanFlag = 0x4,
        ExpandedFromAliasFlag = 0x8,
    };
    // Bits of the facts cache: a "known" bit and a value bit per fact.
    enum Fact : quint32 {
        TitleKnown = 0x1,
        PackageKnown = 0x2,
        PackageValue = 0x4,
        DirectoryButNotPackageKnown = 0x8,
        DirectoryButNotPackageValue = 0x10,
        LeafKnown = 0x20,
        LeafValue = 0x40,
        DragIconKnown = 0x80,
        DragIconValue = 0x100,
        SortFactsKnown = 0x200,
        SortFactsHasBirthTime = 0x400,
        SortFactsTypeShift = 11, // the file type, three bits from here
        SortFactsTypeMask = 0x7 << SortFactsTypeShift,
    };

    struct Extras;
    struct ChildrenLoad;
    Extras &extras();
    const Extras *extrasOrNull() const { return m_extras.get(); }

    bool hasFact(quint32 known) const;
    bool factValue(quint32 value) const;
    void storeFact(quint32 known, quint32 value, bool answer) const;
    void forgetFacts(quint32 bits) const;
    void setMainFlag(quint8 flag, bool on);

    // Children loading.
    quint64 beginChildrenWork();
    bool isCurrentChildrenWork(quint64 generation) const;
    void endChildrenWork(quint64 generation);
    void callOffChildrenWork();
    void startFirstLoad();
    void startHardResync();
    void commitLoadedBatch(quint64 generation, const LHFileURLImageBrowserItemArray &added,
                           bool finished);
    void sortChildrenForWork(quint64 generation, qint64 notedPolicy,
                             const std::optional<platform::IndexSet> &inserted);
    void reportCancellation();
    void sendDidLoadChildren(bool completely, const platform::IndexSet *insertedIndexes);

    QString m_key;
    quint64 m_hash = 0;
    mutable std::atomic<quint32> m_facts {0};
    std::atomic<qint32> m_arrangeFilesPolicy {0};
    // The numbers of sortFacts(), valid while SortFactsKnown is set.
    mutable std::atomic<qint64> m_sortModificationTimeNs {0};
    mutable std::atomic<qint64> m_sortSize {0};
    mutable std::atomic<qint64> m_sortAccessTimeNs {0};
    mutable std::atomic<qint64> m_sortBirthTimeNs {0};
    qint8 m_includeHiddenFilesPolicy = 0;
    quint8 m_flags = 0;
    quint8 m_mainFlags = 0;
    quint16 m_fileUTI = 0; // index into the table of type names; 0 for none
    std::unique_ptr<Extras> m_extras;
};

// willBeReleasedInBackground() for each item: the rule for every array of items that is let go
// on a background queue ("com.dumpitems.fromcachequeue"). Main thread.
LHFILEMANAGERAPPLICATIONKIT_EXPORT void
lhfmk_prepareItemsForBackgroundRelease(const LHFileURLImageBrowserItemArray &items);

// The first item of `items` whose URL equals `url`; null when none does.
LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileURLImageBrowserItemPtr
LHFindImageBrowserItemInArrayForURL(const LHFileURLImageBrowserItemArray &items, const QUrl &url);
// Every loaded child, depth first: the item's children in order, then each child's own gathered
// children. Nothing is loaded.
LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileURLImageBrowserItemArray
LHGatherAllNestedLoadedChildrenOfItem(const LHFileURLImageBrowserItemPtr &item);

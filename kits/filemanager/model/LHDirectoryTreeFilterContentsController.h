// The search filter of a directory tree: keeps the predicate made from the search text, runs it
// over a copy of the root list on a queue of its own, and keeps the last result, which the
// tree's filtered reads show while it is current and complete.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "LHFileItemOrderedSet.h"
#include "LHFileURLImageBrowserItem.h"

#include "platform/runtime/NotificationCenter.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

namespace platform {
class Operation;
class OperationQueue;
} // namespace platform

class LHDirectoryTree;
class LHDirectoryTreeFilterContentsController;

// "fileTitle contains[cd] $value": an item passes when its title contains the search text,
// ignoring case and diacritics; both are compared folded (decomposed, combining marks dropped,
// case-folded), each title once per evaluation and never stored. Immutable; a new search text
// makes a new predicate.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHDirectoryTreeFilterPredicate
{
public:
    using Ptr = std::shared_ptr<const LHDirectoryTreeFilterPredicate>;

    static Ptr predicateWithSearchString(const QString &searchString);
    explicit LHDirectoryTreeFilterPredicate(const QString &searchString);

    QString searchString() const { return m_searchString; }
    bool evaluateWithObject(const LHFileURLImageBrowserItem &item) const;
    // Equal predicates filter alike.
    bool isEqual(const LHDirectoryTreeFilterPredicate &other) const;

private:
    QString m_searchString;
    QString m_foldedSearchString;
};

// Told when a filter run starts (sent to the controller's tree) and when results are ready or
// the filter was cleared (sent to the controller's delegate). Main thread.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHDirectoryTreeFilterContentsControllerDelegate
{
public:
    virtual ~LHDirectoryTreeFilterContentsControllerDelegate();
    virtual void directoryTreeFilterContentsObjectWillFilter(
        LHDirectoryTreeFilterContentsController *object) = 0;
    virtual void
    directoryTreeFilterContentsObjectDidFilter(LHDirectoryTreeFilterContentsController *object) = 0;
};

// One finished filter run: the matching items and the predicate the run used.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT
    LHDirectoryTreeFilterContentsControllerOperationCompletionInfoPacket
{
public:
    using Ptr =
        std::shared_ptr<LHDirectoryTreeFilterContentsControllerOperationCompletionInfoPacket>;

    static Ptr packetWithFilteredOrderedSet(const std::shared_ptr<LHFileItemOrderedSet> &filtered,
                                            const LHDirectoryTreeFilterPredicate::Ptr &predicate);
    LHDirectoryTreeFilterContentsControllerOperationCompletionInfoPacket(
        const std::shared_ptr<LHFileItemOrderedSet> &filtered,
        const LHDirectoryTreeFilterPredicate::Ptr &predicate);

    std::shared_ptr<LHFileItemOrderedSet> filteredOrderedSet() const { return _filteredOrderedSet; }
    LHDirectoryTreeFilterPredicate::Ptr predicateUseToFilter() const
    {
        return _predicateUseToFilter;
    }

private:
    std::shared_ptr<LHFileItemOrderedSet> _filteredOrderedSet;
    LHDirectoryTreeFilterPredicate::Ptr _predicateUseToFilter;
};

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHDirectoryTreeFilterContentsController
    : public std::enable_shared_from_this<LHDirectoryTreeFilterContentsController>
{
    struct ConstructionTag
    {
        explicit ConstructionTag() = default;
    };

public:
    using Ptr = std::shared_ptr<LHDirectoryTreeFilterContentsController>;

    static constexpr const char *FilterQueueLabel = "com.lhfilemanagerappkit.filterqueue";

    // initWithFileTree:. Main thread.
    static Ptr initWithFileTree(const std::shared_ptr<LHDirectoryTree> &tree);
    LHDirectoryTreeFilterContentsController(ConstructionTag,
                                            const std::shared_ptr<LHDirectoryTree> &tree);
    ~LHDirectoryTreeFilterContentsController();

    LHDirectoryTreeFilterContentsController(const LHDirectoryTreeFilterContentsController &) =
        delete;
    LHDirectoryTreeFilterContentsController &
    operator=(const LHDirectoryTreeFilterContentsController &) = delete;

    QString searchString() const { return _searchString; }
    void setSearchString(const QString &searchString);
    LHDirectoryTreeFilterPredicate::Ptr predicate() const;
    void setPredicate(const LHDirectoryTreeFilterPredicate::Ptr &predicate);

    void doFilterIfWeCan();
    // The results while a predicate is set, otherwise the root list.
    std::shared_ptr<LHFileItemOrderedSet> filteredResults() const;
    // Results are current and complete: a predicate is set, no run is under way and the tree
    // does not scan.
    bool hasFilteredContents() const;

    void removeItems(const LHFileURLImageBrowserItemArray &items);
    void itemsWereAddedToTree();
    void itemWasReplacedWithItem(const LHFileURLImageBrowserItemPtr &oldItem,
                                 const LHFileURLImageBrowserItemPtr &newItem);
    void tellDelegateContentsFinishedFilteringWithPacket(
        const LHDirectoryTreeFilterContentsControllerOperationCompletionInfoPacket::Ptr &packet);
    void doMarkHasRunningFilterOperationToNoOnCancel();
    void directoryTreeDidFinishUpdatingNotification(const platform::Notification &notification);

    std::shared_ptr<LHFileItemOrderedSet> filteredContents() const;
    void setFilteredContents(const std::shared_ptr<LHFileItemOrderedSet> &contents);
    platform::OperationQueue &filterQueue() const { return *_filterQueue; }
    std::shared_ptr<LHDirectoryTree> tree() const { return _tree.lock(); }
    std::shared_ptr<LHDirectoryTreeFilterContentsControllerDelegate> delegate() const
    {
        return _delegate.lock();
    }
    void setDelegate(const std::weak_ptr<LHDirectoryTreeFilterContentsControllerDelegate> &delegate)
    {
        _delegate = delegate;
    }
    bool hasRunningFilterOperation() const { return _hasRunningFilterOperation; }
    void setHasRunningFilterOperation(bool running) { _hasRunningFilterOperation = running; }
    bool didFilterChangeDuringProcessing() const { return _didFilterChangeDuringProcessing; }
    void setDidFilterChangeDuringProcessing(bool changed)
    {
        _didFilterChangeDuringProcessing = changed;
    }

private:
    void setUp();
    // A run that ends after the filter changed is stale, so the next one starts in its place.
    // True when it did.
    bool restartIfFilterChangedDuringProcessing();
    // Cancels the run under way, whether it has started or not.
    void cancelCurrentRun();
    LHFileURLImageBrowserItemArray
    snapshotOfRootList(const std::shared_ptr<LHFileItemOrderedSet> &items);
    void forgetSnapshotOfRootList();
    // A run's end, back on the main thread; a null packet for a cancelled run.
    void filterRunDidEnd(
        quint64 generation,
        const LHDirectoryTreeFilterContentsControllerOperationCompletionInfoPacket::Ptr &packet);

    bool _hasRunningFilterOperation = false;
    bool _didFilterChangeDuringProcessing = false;
    LHDirectoryTreeFilterPredicate::Ptr _predicate;
    std::weak_ptr<LHDirectoryTree> _tree;
    QString _searchString;
    std::weak_ptr<LHDirectoryTreeFilterContentsControllerDelegate> _delegate;
    std::shared_ptr<LHFileItemOrderedSet> _filteredContents;
    std::unique_ptr<platform::OperationQueue> _filterQueue;
    // Guards the predicate only: the tree and the views are called with it released.
    mutable std::mutex m_predicateLock;
    platform::ObserverToken m_didFinishObserver;
    // Numbers the runs: only the latest one started may hand back a result or a cancellation,
    // so a run that a later run or a clear replaced cannot end the later one.
    quint64 m_runGeneration = 0;
    std::shared_ptr<platform::Operation> m_currentRun;
    // Set when the run's result is already known to be discarded.
    std::shared_ptr<std::atomic<bool>> m_currentRunAbandoned;
    // The last copy of the root list that a run was given, and what it was copied from.
    LHFileURLImageBrowserItemArray m_snapshot;
    std::weak_ptr<LHFileItemOrderedSet> m_snapshotSource;
    quint64 m_snapshotMutationCount = 0;
};

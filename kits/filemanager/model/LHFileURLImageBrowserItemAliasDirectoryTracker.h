// Keeps an expanded alias folder (a symbolic link to a folder) in step with its target: a
// directory watcher of its own reports the target's contents, and a one-shot watcher on the
// target itself reports when the target is moved (the tracker follows it) or deleted (the alias
// becomes a leaf again). Everything reaches the alias item's children-loading delegate on the
// main thread. The alias item's leaf test makes the tracker; the item owns it.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "LHDirectoryWatcher.h"
#include "LHFileURLImageBrowserItem.h"

#include "platform/runtime/Error.h"
#include "platform/runtime/NotificationCenter.h"

#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {
class SerialQueue;
} // namespace platform

class LHURLWatcherOneRenameOrRemoveEventOnly;

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileURLImageBrowserItemAliasDirectoryTracker
    : public std::enable_shared_from_this<LHFileURLImageBrowserItemAliasDirectoryTracker>
{
    struct ConstructionTag
    {
        explicit ConstructionTag() = default;
    };

public:
    using Ptr = std::shared_ptr<LHFileURLImageBrowserItemAliasDirectoryTracker>;
    using CompletionHandler = std::function<void(const platform::Error &errorOrNull)>;

    static constexpr const char *PresentedItemOperationQueueLabel = "lh.aliasdirtracker.queue";

    // initWithAliasDirectoryItem:resolvedAliasURL:; starts following the target at once. Main
    // thread.
    static Ptr initWithAliasDirectoryItem(const LHFileURLImageBrowserItemPtr &aliasDirectoryItem,
                                          const QUrl &resolvedAliasURL);
    LHFileURLImageBrowserItemAliasDirectoryTracker(
        ConstructionTag, const LHFileURLImageBrowserItemPtr &aliasDirectoryItem,
        const QUrl &resolvedAliasURL);
    // Safe on any thread: watchers that killTracker() did not stop are handed to the main thread
    // and stopped there.
    ~LHFileURLImageBrowserItemAliasDirectoryTracker();

    LHFileURLImageBrowserItemAliasDirectoryTracker(
        const LHFileURLImageBrowserItemAliasDirectoryTracker &) = delete;
    LHFileURLImageBrowserItemAliasDirectoryTracker &
    operator=(const LHFileURLImageBrowserItemAliasDirectoryTracker &) = delete;

    // Where the target's move and deletion reports are taken first.
    platform::SerialQueue &presentedItemOperationQueue() const;
    LHFileURLImageBrowserItemPtr aliasDirectoryItem() const;
    // The target folder; follows the target when it moves.
    QUrl presentedItemURL() const;
    void setPresentedItemURL(const QUrl &url);
    // Null once the tracker stopped.
    LHDirectoryWatcher::Ptr aliasDirectoryWatcher() const;

    // Watches `resolvedAliasDirectory` with a new watcher. Main thread.
    void _doSetUpAliasDirectoryChangeDetectorWithResolvedAliasDirectory(
        const QUrl &resolvedAliasDirectory);
    // The watcher's descendant changes. Main thread.
    void gotChangesInDescendantDirectoryNotification(const platform::Notification &notification);

    // The target moved to `newURL` (empty: it cannot be found). On the presenter queue.
    void presentedItemDidMoveToURL(const QUrl &newURL);
    // The target is gone (deleted, or its volume unmounted). On the presenter queue; the handler
    // is called at once, with no error.
    void accommodatePresentedItemDeletionWithCompletionHandler(
        const CompletionHandler &completionHandler);

    // Stops following the target for good. Main thread; from another thread the work is handed
    // to the main thread.
    void killTracker();
    // Gives the watcher the alias item's hidden-files policy. Main thread.
    void updateIncludeHiddenFilesPolicy();
    // The sender key of simulated events for changes made inside the alias folder: the current
    // watcher; null once the tracker stopped.
    std::shared_ptr<LHSFSEventChangeNotificationTokenSenderUniqueKey> simEventUniqueKey() const;
    QString description() const;

    // Called on the thread that stops a watcher of any tracker, right before it does.
    static void
    setWillStopWatchingHookForTesting(std::function<void(const LHDirectoryWatcher &)> hook);

private:
    // Main thread.
    void addFilePresenter();
    void removeFilePresenter();
    void tearDownAliasDirectoryWatcher();
    void didMoveToURLOnMainThread(const QUrl &newURL);
    void didDeletePresentedItemOnMainThread();
    void sendDelegateDidMoveToURL(const QUrl &newURLOrNil);

    std::shared_ptr<platform::SerialQueue> _presentedItemOperationQueue;
    const std::weak_ptr<LHFileURLImageBrowserItem> _aliasDirectoryItem;
    mutable std::mutex m_mutex;
    QUrl _presentedItemURL;
    LHDirectoryWatcher::Ptr _aliasDirectoryWatcher;

    // Main thread.
    std::shared_ptr<LHURLWatcherOneRenameOrRemoveEventOnly> m_presenterWatcher;
    platform::ObserverToken m_descendantObserver;
    // Read on any thread: a tracker that is stopped already needs no trip to the main thread.
    std::atomic<bool> m_isKilled {false};
};

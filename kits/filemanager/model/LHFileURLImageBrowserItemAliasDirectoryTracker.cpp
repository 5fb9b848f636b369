/*
 * Keeps an alias folder's item in step with the folder the alias points to. One watcher follows
 * that folder's contents and hands its changes to the item's children loader delegate; a second,
 * one-shot watcher follows the folder itself. When the folder moves or disappears, the news passes
 * through the tracker's serial queue to the main queue, where the watchers are taken down, the
 * item gets its new or empty original URL, and the delegate is told last. After a move, both
 * watchers are set up again at the new place. Killing the tracker ends this for good, and work
 * already queued then does nothing.
 */
#include "LHFileURLImageBrowserItemAliasDirectoryTracker.h"

#include "LHURLWatcherOneRenameOrRemoveEventOnly.h"

#include "platform/runtime/MainQueue.h"
#include "platform/runtime/OperationQueue.h"

#include <QVariant>

#include <utility>

namespace {

using Tracker = LHFileURLImageBrowserItemAliasDirectoryTracker;

std::mutex &hookMutex()
{
    static std::mutex mutex;
    return mutex;
}

// One hook shared by every tracker; read or replace it only while holding hookMutex().
std::function<void(const LHDirectoryWatcher &)> &willStopWatchingHook()
{
    static std::function<void(const LHDirectoryWatcher &)> hook;
    return hook;
}

// Accepts null, so callers need not check whether a watcher was already taken down.
void stopWatcher(const LHDirectoryWatcher::Ptr &watcher)
{
    if (!watcher)
        return;
    // The hook is copied under the lock and run after it is released: a hook that replaced itself
    // would otherwise deadlock on this non-recursive mutex.
    std::function<void(const LHDirectoryWatcher &)> hook;
    {
        std::lock_guard lock(hookMutex());
        hook = willStopWatchingHook();
    }
    if (hook)
        hook(*watcher);
    watcher->stopWatching();
}

} // namespace

// Set-up happens here and not in the constructor because both steps call weak_from_this(), which
// yields nothing until a shared_ptr owns the tracker.
Tracker::Ptr Tracker::initWithAliasDirectoryItem(const LHFileURLImageBrowserItemPtr &item,
                                                 const QUrl &resolvedAliasURL)
{
    auto tracker = std::make_shared<Tracker>(ConstructionTag(), item, resolvedAliasURL);
    tracker->addFilePresenter();
    tracker->_doSetUpAliasDirectoryChangeDetectorWithResolvedAliasDirectory(resolvedAliasURL);
    return tracker;
}

// Only stores its arguments and makes the queue. The item is held weakly, so a tracker does not
// keep its item alive.
Tracker::LHFileURLImageBrowserItemAliasDirectoryTracker(ConstructionTag,
                                                        const LHFileURLImageBrowserItemPtr &item,
                                                        const QUrl &resolvedAliasURL)
    : _presentedItemOperationQueue(std::make_shared<platform::SerialQueue>(
          QString::fromLatin1(PresentedItemOperationQueueLabel)))
    , _aliasDirectoryItem(item)
    , _presentedItemURL(resolvedAliasURL)
{ }

Tracker::~LHFileURLImageBrowserItemAliasDirectoryTracker()
{
    // Nothing can call in any more: observers and blocks hold the tracker weakly.
    platform::NotificationCenter::defaultCenter().removeObserver(m_descendantObserver);
    // After killTracker() has done its work both watchers are null, and this branch has nothing
    // left to stop.
    if (platform::isMainThread()) {
        if (m_presenterWatcher)
            m_presenterWatcher->invalidate();
        stopWatcher(_aliasDirectoryWatcher);
        return;
    }
    // Watchers are stopped and let go on the main thread only. The queue goes there too: this
    // may be its own thread, which its destruction would wait for. Nothing is kept here, so
    // that the last hold on each goes with the main thread's work.
    platform::mainQueue().async([watcher = std::move(_aliasDirectoryWatcher),
                                 presenterWatcher = std::move(m_presenterWatcher),
                                 queue = std::move(_presentedItemOperationQueue)]() mutable {
        if (presenterWatcher)
            presenterWatcher->invalidate();
        stopWatcher(watcher);
        queue.reset();
    });
}

platform::SerialQueue &Tracker::presentedItemOperationQueue() const
{
    return *_presentedItemOperationQueue;
}

// Null once the item is gone; every caller has to test for it.
LHFileURLImageBrowserItemPtr Tracker::aliasDirectoryItem() const
{
    return _aliasDirectoryItem.lock();
}

// Locked because the URL is written on the presented-item queue and read on the main thread.
QUrl Tracker::presentedItemURL() const
{
    std::lock_guard lock(m_mutex);
    return _presentedItemURL;
}

void Tracker::setPresentedItemURL(const QUrl &url)
{
    std::lock_guard lock(m_mutex);
    _presentedItemURL = url;
}

// Returns a shared hold, so the watcher stays alive for the caller even if it is taken down
// meanwhile.
LHDirectoryWatcher::Ptr Tracker::aliasDirectoryWatcher() const
{
    std::lock_guard lock(m_mutex);
    return _aliasDirectoryWatcher;
}

// The contents watcher itself serves as the key, so the key changes when the target moves and is
// null after a teardown.
std::shared_ptr<LHSFSEventChangeNotificationTokenSenderUniqueKey> Tracker::simEventUniqueKey() const
{
    return aliasDirectoryWatcher();
}

QString Tracker::description() const
{
    const auto item = aliasDirectoryItem();
    return QStringLiteral("<LHFileURLImageBrowserItemAliasDirectoryTracker: 0x%1> Alias URL: "
                          "%2\nResolved URL: %3")
        .arg(quintptr(this), 0, 16)
        .arg(item ? item->fileURL().toString() : QStringLiteral("(null)"),
             presentedItemURL().toString());
}

// An empty function switches the hook off.
void Tracker::setWillStopWatchingHookForTesting(
    std::function<void(const LHDirectoryWatcher &)> hook)
{
    std::lock_guard lock(hookMutex());
    willStopWatchingHook() = std::move(hook);
}

// The target's contents

void Tracker::_doSetUpAliasDirectoryChangeDetectorWithResolvedAliasDirectory(
    const QUrl &resolvedAliasDirectory)
{
    const auto item = aliasDirectoryItem();
    const std::weak_ptr<Tracker> weak = weak_from_this();
    // The block holds the tracker weakly; a strong hold would form a cycle, since the tracker owns
    // the watcher.
    auto watcher = LHDirectoryWatcher::initWithDirectoryURL(
        resolvedAliasDirectory, true, item ? item->includeHiddenFilesPolicy() : 0,
        [weak](const LHDirectoryWatcherChangeArray &changes) {
            const auto self = weak.lock();
            const auto aliasItem = self ? self->aliasDirectoryItem() : nullptr;
            // Nothing loaded yet: nothing to update.
            if (aliasItem && aliasItem->isChildrenCacheInstantiated()) {
                if (const auto delegate = aliasItem->childrenLoaderDelegate())
                    delegate->imageBrowserItemRepresentingAliasDirectoryProcessChanges(
                        aliasItem, changes, false);
            }
            return true;
        });
    platform::NotificationCenter &center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(m_descendantObserver);
    m_descendantObserver = center.addObserver(
        QString::fromLatin1(LHDirectoryWatcherDetectedChangeInDescendantDirectoryNotification),
        watcher.get(), [weak](const platform::Notification &notification) {
            if (const auto self = weak.lock())
                self->gotChangesInDescendantDirectoryNotification(notification);
        });
    {
        std::lock_guard lock(m_mutex);
        _aliasDirectoryWatcher = watcher;
    }
    // Started last, once the observer and the member are in place: a descendant notice that came
    // before the member was set would fail the comparison with the current watcher and be lost.
    watcher->start();
}

void Tracker::gotChangesInDescendantDirectoryNotification(
    const platform::Notification &notification)
{
    const auto watcher = aliasDirectoryWatcher();
    // Drops a late notice from a watcher that has since been replaced or taken down.
    if (!watcher || notification.object != watcher.get())
        return;
    const auto item = aliasDirectoryItem();
    if (!item || !item->isChildrenCacheInstantiated())
        return;
    const auto delegate = item->childrenLoaderDelegate();
    if (!delegate)
        return;
    const auto changes =
        notification.userInfo
            .value(QString::fromLatin1(LHDirectoryWatcherDetectedChangesUserInfoKey))
            .value<LHDirectoryWatcherChangeArray>();
    // The last argument, true, marks changes from below the target folder; the watcher's own block
    // passes false for the folder itself.
    delegate->imageBrowserItemRepresentingAliasDirectoryProcessChanges(item, changes, true);
}

void Tracker::tearDownAliasDirectoryWatcher()
{
    platform::NotificationCenter::defaultCenter().removeObserver(
        std::exchange(m_descendantObserver, {}));
    // Moved out under the lock, which leaves the member null, then stopped outside it, so that a
    // hook asking for aliasDirectoryWatcher() does not deadlock. A second call finds null and does
    // nothing.
    LHDirectoryWatcher::Ptr watcher;
    {
        std::lock_guard lock(m_mutex);
        watcher = std::move(_aliasDirectoryWatcher);
    }
    stopWatcher(watcher);
}

void Tracker::updateIncludeHiddenFilesPolicy()
{
    const auto watcher = aliasDirectoryWatcher();
    const auto item = aliasDirectoryItem();
    if (!watcher || !item)
        return;
    const qint64 policy = item->includeHiddenFilesPolicy();
    if (watcher->includeHiddenFilesPolicy() != policy)
        watcher->setIncludeHiddenFilesPolicy(policy);
}

// May be called from any thread and more than once. Off the main thread it posts itself there with
// a strong hold, so the tracker lives until the teardown has run; until then it still counts as
// active.
void Tracker::killTracker()
{
    if (m_isKilled.load())
        return;
    if (!platform::isMainThread()) {
        platform::mainQueue().async([self = shared_from_this()] { self->killTracker(); });
        return;
    }
    // Set before the teardown, and tested by the queued move and deletion handlers, so neither can
    // set up watchers again on a killed tracker.
    m_isKilled.store(true);
    tearDownAliasDirectoryWatcher();
    removeFilePresenter();
}

// The target itself. A one-shot watcher on the target stands in for the file presenter: it
// reports a move (with the new place) or a deletion once, and is made again after a move.

void Tracker::addFilePresenter()
{
    const std::weak_ptr<Tracker> weak = weak_from_this();
    m_presenterWatcher = LHURLWatcherOneRenameOrRemoveEventOnly::initWithFileURL(
        presentedItemURL(), [weak](const QUrl &newURLOrNil) {
            const auto self = weak.lock();
            if (!self)
                return;
            // The queued block takes the weak pointer again, so work waiting in the queue does not
            // prolong the tracker's life.
            self->presentedItemOperationQueue().async([weak, newURLOrNil] {
                const auto presenter = weak.lock();
                if (!presenter)
                    return;
                // An empty URL means that the target was removed; any other is its new place.
                if (newURLOrNil.isEmpty())
                    presenter->accommodatePresentedItemDeletionWithCompletionHandler({});
                else
                    presenter->presentedItemDidMoveToURL(newURLOrNil);
            });
        });
}

void Tracker::removeFilePresenter()
{
    if (const auto watcher = std::exchange(m_presenterWatcher, nullptr))
        watcher->invalidate();
}

void Tracker::presentedItemDidMoveToURL(const QUrl &newURL)
{
    // Stored before the hop to the main thread because addFilePresenter() reads it there. If the
    // target moves from /a to /b, the URL is already /b when the new one-shot watcher is made.
    setPresentedItemURL(newURL);
    platform::mainQueue().async([weak = weak_from_this(), newURL] {
        if (const auto self = weak.lock())
            self->didMoveToURLOnMainThread(newURL);
    });
}

void Tracker::didMoveToURLOnMainThread(const QUrl &newURL)
{
    if (m_isKilled.load())
        return;
    // The old watchers go first, then the item learns its new URL, then new watchers are made. The
    // delegate comes last, so it finds the item already updated.
    tearDownAliasDirectoryWatcher();
    removeFilePresenter();
    if (const auto item = aliasDirectoryItem())
        item->setOriginalURLIfAliasDirectoryOrNil(newURL);
    if (!newURL.isEmpty()) {
        _doSetUpAliasDirectoryChangeDetectorWithResolvedAliasDirectory(newURL);
        // Followed from the new place, so that a later move or deletion is heard too.
        addFilePresenter();
    }
    sendDelegateDidMoveToURL(newURL);
}

// The handler is called at once on the calling thread, without waiting for the main-thread work
// posted above it.
void Tracker::accommodatePresentedItemDeletionWithCompletionHandler(
    const CompletionHandler &completionHandler)
{
    platform::mainQueue().async([weak = weak_from_this()] {
        if (const auto self = weak.lock())
            self->didDeletePresentedItemOnMainThread();
    });
    if (completionHandler)
        completionHandler(platform::Error());
}

void Tracker::didDeletePresentedItemOnMainThread()
{
    if (m_isKilled.load())
        return;
    removeFilePresenter();
    tearDownAliasDirectoryWatcher();
    if (const auto item = aliasDirectoryItem()) {
        // The item turns into a leaf while its original URL is still set; the URL is cleared
        // afterwards.
        item->originalURLForAliasDirectoryDisappearedGoLeaf();
        item->setOriginalURLIfAliasDirectoryOrNil({});
    }
    sendDelegateDidMoveToURL({});
}

// Sends nothing when the item or its delegate is gone. An empty URL tells the delegate that the
// target no longer exists.
void Tracker::sendDelegateDidMoveToURL(const QUrl &newURLOrNil)
{
    const auto item = aliasDirectoryItem();
    if (!item)
        return;
    if (const auto delegate = item->childrenLoaderDelegate())
        delegate->imageBrowserItemRepresentingAliasDirectoryAliasDidMoveToURL(item, newURLOrNil);
}

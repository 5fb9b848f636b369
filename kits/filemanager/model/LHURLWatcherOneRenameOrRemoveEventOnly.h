// Follows one file or folder itself and reports, once, what became of it: its new URL after it
// was renamed or moved, or an empty URL when it was removed, its volume was unmounted or its new
// place cannot be found. A browser pane follows its root folder with one, the navigation stack
// the folders it remembers.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "platform/files/FileIdentity.h"
#include "platform/runtime/NotificationCenter.h"

#include <QUrl>

#include <functional>
#include <memory>
#include <mutex>

namespace platform {
class FileSystemObjectSource;
class SerialQueue;
} // namespace platform

// What stands in for a file reference URL: the item's identity and where it was when taken.
struct LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileReference
{
    platform::FileIdentity identity;
    QUrl fileURL;

    bool isValid() const { return identity.isValid(); }
};

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHURLWatcherOneRenameOrRemoveEventOnly
    : public std::enable_shared_from_this<LHURLWatcherOneRenameOrRemoveEventOnly>
{
    struct ConstructionTag
    {
        explicit ConstructionTag() = default;
    };

public:
    using Ptr = std::shared_ptr<LHURLWatcherOneRenameOrRemoveEventOnly>;
    // Called on the main thread with the new URL (folders with a trailing slash) or an empty URL.
    using EventBlock = std::function<void(const QUrl &newURLOrNil)>;

    static constexpr const char *QueueLabel = "com.renameOrRemoveEventWatcher.queue";

    // initWithFileURL:eventBlock:; starts watching at once. Main thread. When the item cannot be
    // watched the watcher starts invalidated and hasFailedToStartWatching() says so: it will
    // report nothing.
    static Ptr initWithFileURL(const QUrl &fileURL, EventBlock eventBlock);
    LHURLWatcherOneRenameOrRemoveEventOnly(ConstructionTag, const QUrl &fileURL,
                                           EventBlock eventBlock);
    ~LHURLWatcherOneRenameOrRemoveEventOnly();

    LHURLWatcherOneRenameOrRemoveEventOnly(const LHURLWatcherOneRenameOrRemoveEventOnly &) = delete;
    LHURLWatcherOneRenameOrRemoveEventOnly &
    operator=(const LHURLWatcherOneRenameOrRemoveEventOnly &) = delete;

    // Ends every observation; nothing is reported afterwards. Does nothing when already
    // invalidated. Main thread.
    void invalidate();

    QUrl fileURL() const { return _fileURL; }
    EventBlock completionBlock() const;
    void setCompletionBlock(EventBlock block);
    bool hasBeenInvalidated() const;
    bool hasFailedToStartWatching() const;
    LHFileReference fileReferenceURL() const;
    void setFileReferenceURL(const LHFileReference &reference);
    bool isURLBeingWatchedOnRootFileSystem() const { return _isURLBeingWatchedOnRootFileSystem; }

    // Internal steps. The first runs on the watcher's queue, the others on the main thread.
    void _handleDispatchEvent(quint32 events);
    void _doInvalidateAndCallBlockWithNewURLOrNil(const QUrl &newURLOrNil);
    void didUnmountVolumeNotification(const platform::Notification &notification);
    void _doHandleUnmountNotificationWithURLForRemovedVolume(const QUrl &volumeURL);

    // Where the item that `reference` names lies now, looked for in its old folder and in the
    // trash of its file system (a move elsewhere is not followed); empty when not found. Reads
    // the disk.
    static QUrl URLByResolvingFileReference(const LHFileReference &reference);

private:
    void setUp();

    std::shared_ptr<platform::SerialQueue> _dispatchQueue;
    std::unique_ptr<platform::FileSystemObjectSource> _dispatchSource;
    bool _hasBeenInvalidated = false;
    bool _isURLBeingWatchedOnRootFileSystem = false;
    const QUrl _fileURL;
    EventBlock _completionBlock;
    LHFileReference _fileReferenceURL;
    bool m_failedToStart = false;
    platform::ObserverToken m_unmountObserver;
    mutable std::mutex m_mutex;
};

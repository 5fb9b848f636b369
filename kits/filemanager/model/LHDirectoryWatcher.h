// Follows one folder and everything below it: file-system events of other programs, the
// program's own file operations (simulated events), its document windows' renames and vanished
// files, and the unmounting of its volume. Each batch becomes change records split into
// root-level changes, which go to the owner's callback and are then posted, and descendant
// changes, which are posted for the owner. Everything that reaches the owner runs on the main
// thread; the event stream and the building of records run on the watcher's own thread.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "LHDirectoryWatcherChange.h"
#include "LHSimulatedFSEventDirectoryChangeNotificationCenter.h"

#include "platform/runtime/NotificationCenter.h"

#include <QHash>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class QThread;

// Posted on the default centre with the watcher as object, after the callback block received
// root-level changes.
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char
    LHDirectoryWatcherDetectedChangeInDirectoryNotification[];
// Posted on the default centre with the watcher as object, with descendant changes.
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char
    LHDirectoryWatcherDetectedChangeInDescendantDirectoryNotification[];
// The user-info key of both: the LHDirectoryWatcherChangeArray.
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char LHDirectoryWatcherDetectedChangesUserInfoKey[];

class LHDirectoryWatcherVolumeUnmountDetector;

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHDirectoryWatcherVolumeUnmountDetectorDelegate
{
public:
    virtual ~LHDirectoryWatcherVolumeUnmountDetectorDelegate();
    // Main thread.
    virtual void directoryWatcherVolumeUnmountDetectorDetectedUnmount(
        LHDirectoryWatcherVolumeUnmountDetector *) = 0;
};

// Tells its delegate when the volume that holds a folder is unmounted (the volume service's
// notices), unless the folder is that volume's own root, whose watcher learns it from its stream.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHDirectoryWatcherVolumeUnmountDetector
    : public std::enable_shared_from_this<LHDirectoryWatcherVolumeUnmountDetector>
{
    struct ConstructionTag
    {
        explicit ConstructionTag() = default;
    };

public:
    // initWithFileURL:; main thread, where the volume service lives.
    static std::shared_ptr<LHDirectoryWatcherVolumeUnmountDetector>
    initWithFileURL(const QUrl &fileURL);
    LHDirectoryWatcherVolumeUnmountDetector(ConstructionTag, const QUrl &fileURL);
    // Stops observing.
    ~LHDirectoryWatcherVolumeUnmountDetector();

    LHDirectoryWatcherVolumeUnmountDetector(const LHDirectoryWatcherVolumeUnmountDetector &) =
        delete;
    LHDirectoryWatcherVolumeUnmountDetector &
    operator=(const LHDirectoryWatcherVolumeUnmountDetector &) = delete;

    std::shared_ptr<LHDirectoryWatcherVolumeUnmountDetectorDelegate> delegate() const;
    void
    setDelegate(const std::weak_ptr<LHDirectoryWatcherVolumeUnmountDetectorDelegate> &delegate);
    QUrl volumeWeAreOnIfExternalVolume() const;
    void setVolumeWeAreOnIfExternalVolume(const QUrl &volumeURL);
    QUrl fileURL() const;
    void setFileURL(const QUrl &fileURL);

    // The volume service's unmount notice, on any thread.
    void didUnmountVolumeNotificationFSEventsWorkaround(const platform::Notification &notification);
    // Main thread. Volumes are matched by whole path components.
    void _doHandleUnmountNotificationWithURLForRemovedVolume(const QUrl &volumeURL);

private:
    mutable std::mutex m_mutex;
    std::weak_ptr<LHDirectoryWatcherVolumeUnmountDetectorDelegate> _delegate;
    QUrl _volumeWeAreOnIfExternalVolume;
    QUrl _fileURL;
    platform::ObserverToken m_unmountObserver;
};

// What the content-date filter answers: the records it let through and those it held back.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT
    LHDirectoryWatcherContentModifiedDateCacheTableReturnedChanges
{
public:
    LHDirectoryWatcherContentModifiedDateCacheTableReturnedChanges(
        const LHDirectoryWatcherChangeArray &changesThatPassed,
        const LHDirectoryWatcherChangeArray &changesThatFailed);
    static LHDirectoryWatcherContentModifiedDateCacheTableReturnedChanges emptyInstance();

    const LHDirectoryWatcherChangeArray &changesVerified() const { return _changesVerified; }
    const LHDirectoryWatcherChangeArray &failedChanges() const { return _failedChanges; }

private:
    LHDirectoryWatcherChangeArray _changesVerified;
    LHDirectoryWatcherChangeArray _failedChanges;
};

// Holds back repeated must-scan records of a folder whose contents date did not change, so that
// a volume that keeps asking for rescans does not make the owner list the folder again and again.
// Records that stand for events the system dropped always pass: a folder's date says nothing
// about events that were lost.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHDirectoryWatcherContentModifiedDateCacheTable
{
public:
    LHDirectoryWatcherContentModifiedDateCacheTable() = default;

    // Reads each record's content-modification date. A record without one is in neither list.
    LHDirectoryWatcherContentModifiedDateCacheTableReturnedChanges
    scanSubDirChangesThatPassedContentModificationDate(
        const LHDirectoryWatcherChangeArray &changes);

    QHash<QUrl, qint64> urlHardScanModifiedDateDispatchTable() const;
    void setUrlHardScanModifiedDateDispatchTable(const QHash<QUrl, qint64> &table);

private:
    mutable std::mutex m_mutex;
    // Nanoseconds since the epoch.
    QHash<QUrl, qint64> _urlHardScanModifiedDateDispatchTable;
};

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHDirectoryWatcher
    : public LHSFSEventChangeNotificationTokenSenderUniqueKey,
      public LHDirectoryWatcherVolumeUnmountDetectorDelegate,
      public std::enable_shared_from_this<LHDirectoryWatcher>
{
    struct ConstructionTag
    {
        explicit ConstructionTag() = default;
    };

public:
    using Ptr = std::shared_ptr<LHDirectoryWatcher>;
    // Gets a non-empty array of root-level records on the main thread; true keeps watching.
    using CallBackBlock = std::function<bool(const LHDirectoryWatcherChangeArray &changes)>;

    // Latency of the event stream, in seconds.
    static constexpr double StreamLatency = 0.2;
    // A batch with more changes at one level reaches the owner in parts of this size; one turn of
    // the main event loop hands over parts until it has spent this long on them, so that a storm
    // of changes never holds the main thread long.
    static constexpr qsizetype MaxChangesPerDelivery = 1000;
    static constexpr qint64 DeliveryTimeSliceMs = 10;

    // initWithDirectoryURL:onlyPostChangesFromOtherProcesses:includeHiddenFilesPolicy:
    // callBackBlock:. Main thread. Call start() next.
    static Ptr initWithDirectoryURL(const QUrl &directoryURL,
                                    bool onlyPostChangesFromOtherProcesses,
                                    qint64 includeHiddenFilesPolicy, CallBackBlock callBackBlock);
    // The same, leaving out this process's own changes, with hidden-files policy 0.
    static Ptr initWithDirectoryURL(const QUrl &directoryURL, CallBackBlock callBackBlock);

    LHDirectoryWatcher(ConstructionTag, const QUrl &directoryURL,
                       bool onlyPostChangesFromOtherProcesses, qint64 includeHiddenFilesPolicy,
                       CallBackBlock callBackBlock);
    ~LHDirectoryWatcher() override;

    LHDirectoryWatcher(const LHDirectoryWatcher &) = delete;
    LHDirectoryWatcher &operator=(const LHDirectoryWatcher &) = delete;

    // Starts the watcher's thread, which creates and runs the event stream.
    void start();
    // Ends the thread and drops the callback block. Deliveries already queued still post their
    // descendant changes.
    void stopWatching();
    // While paused, changes from the stream are held; resuming delivers them. Main thread.
    void pauseWatch();
    void resumeWatch();

    // Folders below the watched one that the owner shows (expanded rows, loaded columns): only
    // these, the watched folder and its ancestors are followed. Add them top-down. Thread-safe.
    void addWatchedFolder(const QUrl &folderURL);
    void removeWatchedFolder(const QUrl &folderURL);

    qint64 includeHiddenFilesPolicy() const;
    void setIncludeHiddenFilesPolicy(qint64 policy);
    QUrl urlBeingWatched() const { return _urlBeingWatched; }
    bool isWatcherPaused() const { return _isWatcherPaused.load(); }
    bool onlyPostUpdatesOnChangesFromOtherProcesses() const
    {
        return _onlyPostUpdatesOnChangesFromOtherProcesses;
    }
    bool isURLBeingWatchedOnLocalHardDisk() const { return _isURLBeingWatchedOnLocalHardDisk; }
    bool pickedUpRootChangeWhilePausedHasRootChange() const
    {
        return _pickedUpRootChangeWhilePausedHasRootChange;
    }
    // What is held while paused. Main thread.
    const LHDirectoryWatcherChangeArray &changesPickedUpWhilePausedInRoot() const
    {
        return _changesPickedUpWhilePausedInRoot;
    }
    const LHDirectoryWatcherChangeArray &changesPickedUpWhilePausedInDescendant() const
    {
        return _changesPickedUpWhilePausedInDescendant;
    }
    QUrl simulatedEventTokenURL() const { return _urlBeingWatched; }
    CallBackBlock callBackBlock() const;
    void setCallBackBlock(CallBackBlock block);
    // Whether the thread's event stream is up: changes made from now on are reported.
    bool isStreamRunning() const;

    // Observer methods.
    void simulatedEventDirectoryChangeNotification(const platform::Notification &notification);
    void detectNSDocumentRenamedEventNotification(const platform::Notification &notification);
    void
    workaroundDupeDocumentICloudSituationNotification(const platform::Notification &notification);
    void directoryWatcherVolumeUnmountDetectorDetectedUnmount(
        LHDirectoryWatcherVolumeUnmountDetector *detector) override;

    // Whether `url` is the watched folder or lies directly inside it.
    bool isRootLevelURL(const QUrl &url) const;

    struct Context;

private:
    friend class LHDirectoryWatcherThread;

    void setUp();
    // Main thread.
    void enqueueStreamChanges(const LHDirectoryWatcherChangeArray &rootLevel,
                              const LHDirectoryWatcherChangeArray &descendants);
    void deliverNextStreamChanges();
    void deliverStreamChanges(const LHDirectoryWatcherChangeArray &rootLevel,
                              const LHDirectoryWatcherChangeArray &descendants);
    void deliverRootLevelChanges(const LHDirectoryWatcherChangeArray &changes);
    void postDescendantChanges(const LHDirectoryWatcherChangeArray &changes);
    void handleDocumentRename(const QUrl &oldURL, const QUrl &newURL);

    const bool _onlyPostUpdatesOnChangesFromOtherProcesses;
    std::atomic<bool> _isWatcherPaused {false};
    bool _isURLBeingWatchedOnLocalHardDisk = true;
    bool _pickedUpRootChangeWhilePausedHasRootChange = false;
    const QUrl _urlBeingWatched;
    LHDirectoryWatcherChangeArray _changesPickedUpWhilePausedInDescendant;
    LHDirectoryWatcherChangeArray _changesPickedUpWhilePausedInRoot;
    // Parts of stream batches not yet delivered, oldest first (main thread).
    struct StreamDelivery
    {
        LHDirectoryWatcherChangeArray rootLevel;
        LHDirectoryWatcherChangeArray descendants;
    };
    QList<StreamDelivery> m_pendingStreamDeliveries;
    bool m_isDeliveryScheduled = false;
    std::shared_ptr<LHDirectoryWatcherVolumeUnmountDetector> _volumeUnmountDetectorWorkdaround;
    mutable std::mutex m_blockMutex;
    CallBackBlock _callBackBlock;

    // What the thread shares with the watcher: the stream, the policy, the loaded folders.
    std::shared_ptr<Context> m_context;
    QThread *m_thread = nullptr;
    platform::ObserverToken m_simulatedEventObserver;
    platform::ObserverToken m_deletedDocumentObserver;
    platform::ObserverToken m_renamedDocumentObserver;
};

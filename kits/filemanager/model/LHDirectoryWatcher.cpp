/*
 * Follows a folder's file-system events and turns them into change records for its owner. A thread
 * runs the event stream and sorts each batch into records for the folder's own level and records
 * from further down. The main thread queues them, cuts them into parts and hands the first kind to
 * the callback and a notification, the second to a notification only. Volume unmounts, document
 * renames and deletions, and simulated events enter at those same delivery methods. The thread
 * runs only after start(), and a watcher that has been stopped cannot be started again.
 */
#include "LHDirectoryWatcher_p.h"

#include "DocumentNotices.h"
#include "UrlExtras.h"
#include "VolumeNotices.h"

#include "platform/desktop/Volumes.h"
#include "platform/files/FileFacts.h"
#include "platform/files/FileSystemEventStream.h"
#include "platform/files/Paths.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/TsanAnnotations.h"

#include <QDir>
#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <QVariant>
#include <QtDebug>

#include <algorithm>
#include <utility>

using platform::FileSystemEvent;
using platform::FileSystemEventStream;

// The text is not the constant's own name, so observers must use the constant.
const char LHDirectoryWatcherDetectedChangeInDirectoryNotification[] =
    "RVDirectoryWatcherDetectedChangeInDirectory";
const char LHDirectoryWatcherDetectedChangeInDescendantDirectoryNotification[] =
    "LHDirectoryWatcherDetectedChangeInDescendantDirectoryNotification";
const char LHDirectoryWatcherDetectedChangesUserInfoKey[] =
    "QBDirectoryWatcherDetectedChangeUserInfoKey";

namespace {

// The one policy that lets names beginning with a period through; under any other value their
// events are dropped.
constexpr qint64 IncludeAllHiddenFilesPolicy = 2;
// A stopped watcher gives up a batch it is still turning into records after this many events.
constexpr int EventsBetweenStopChecks = 256;

using platform::localPathWithoutTrailingSlashes;

// Looks at the last component only: /a/.cache is hidden, but /a/.cache/list is not.
bool lastComponentBeginsWithPeriod(const QString &path)
{
    return platform::lastPathComponent(path).startsWith(QLatin1Char('.'));
}

// Removes the records that are `unwanted` themselves; a batch holds one record per path, so the
// records of one list are told apart by identity.
void removeRecords(LHDirectoryWatcherChangeArray &changes,
                   const LHDirectoryWatcherChangeArray &unwanted)
{
    // Collects the unwanted addresses in a hash set first, so the list is walked once however many
    // records go.
    if (unwanted.isEmpty() || changes.isEmpty())
        return;
    QSet<const LHDirectoryWatcherChange *> drop;
    drop.reserve(unwanted.size());
    for (const LHDirectoryWatcherChangePtr &change : unwanted)
        drop.insert(change.get());
    changes.removeIf(
        [&](const LHDirectoryWatcherChangePtr &change) { return drop.contains(change.get()); });
}

// The whole list travels as one value under one key, so observers take it out again as an array of
// records.
QVariantMap userInfoFor(const LHDirectoryWatcherChangeArray &changes)
{
    return {{QString::fromLatin1(LHDirectoryWatcherDetectedChangesUserInfoKey),
             QVariant::fromValue(changes)}};
}

// Cleaning takes off a trailing slash, which the stored mount point has and a notification's path
// may lack. An empty URL gives an empty string, which the callers test for.
QString cleanPathOf(const QUrl &url)
{
    const QString path = url.path();
    return path.isEmpty() ? QString() : QDir::cleanPath(path);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Unmount detector

LHDirectoryWatcherVolumeUnmountDetectorDelegate::
    ~LHDirectoryWatcherVolumeUnmountDetectorDelegate() = default;

// The observer is added here and not in the constructor, because a weak pointer to the detector
// exists only once a shared pointer owns it. Holding it weakly lets the detector go while a
// notification is on its way.
std::shared_ptr<LHDirectoryWatcherVolumeUnmountDetector>
LHDirectoryWatcherVolumeUnmountDetector::initWithFileURL(const QUrl &fileURL)
{
    auto detector =
        std::make_shared<LHDirectoryWatcherVolumeUnmountDetector>(ConstructionTag(), fileURL);
    std::weak_ptr<LHDirectoryWatcherVolumeUnmountDetector> weak = detector;
    detector->m_unmountObserver =
        lhfmk_addVolumeUnmountObserver([weak](const platform::Notification &notification) {
            if (const auto self = weak.lock())
                self->didUnmountVolumeNotificationFSEventsWorkaround(notification);
        });
    return detector;
}

LHDirectoryWatcherVolumeUnmountDetector::LHDirectoryWatcherVolumeUnmountDetector(
    ConstructionTag, const QUrl &fileURL)
    : _fileURL(fileURL)
{
    // For a URL that is not local, or a folder whose volume cannot be found, the stored volume
    // stays empty; the unmount handler then relies on comparing paths.
    const QString path = fileURL.isLocalFile() ? fileURL.toLocalFile() : QString();
    if (path.isEmpty())
        return;
    const platform::FileFacts::Volume volume = platform::FileFacts::shared().volume(path);
    if (volume.isValid())
        _volumeWeAreOnIfExternalVolume =
            URLByAppendingTrailingSlash(QUrl::fromLocalFile(volume.mountPoint));
}

LHDirectoryWatcherVolumeUnmountDetector::~LHDirectoryWatcherVolumeUnmountDetector()
{
    lhfmk_removeVolumeUnmountObserver(m_unmountObserver);
}

std::shared_ptr<LHDirectoryWatcherVolumeUnmountDetectorDelegate>
LHDirectoryWatcherVolumeUnmountDetector::delegate() const
{
    // The caller gets a strong pointer, so the delegate cannot go away during the call that
    // follows, which is made outside the lock.
    std::lock_guard lock(m_mutex);
    return _delegate.lock();
}

void LHDirectoryWatcherVolumeUnmountDetector::setDelegate(
    const std::weak_ptr<LHDirectoryWatcherVolumeUnmountDetectorDelegate> &delegate)
{
    std::lock_guard lock(m_mutex);
    _delegate = delegate;
}

QUrl LHDirectoryWatcherVolumeUnmountDetector::volumeWeAreOnIfExternalVolume() const
{
    std::lock_guard lock(m_mutex);
    return _volumeWeAreOnIfExternalVolume;
}

void LHDirectoryWatcherVolumeUnmountDetector::setVolumeWeAreOnIfExternalVolume(
    const QUrl &volumeURL)
{
    std::lock_guard lock(m_mutex);
    _volumeWeAreOnIfExternalVolume = volumeURL;
}

QUrl LHDirectoryWatcherVolumeUnmountDetector::fileURL() const
{
    std::lock_guard lock(m_mutex);
    return _fileURL;
}

void LHDirectoryWatcherVolumeUnmountDetector::setFileURL(const QUrl &fileURL)
{
    std::lock_guard lock(m_mutex);
    _fileURL = fileURL;
}

void LHDirectoryWatcherVolumeUnmountDetector::didUnmountVolumeNotificationFSEventsWorkaround(
    const platform::Notification &notification)
{
    lhfmk_handleVolumeUnmountOnMainThread(notification, weak_from_this(),
                                          &LHDirectoryWatcherVolumeUnmountDetector::
                                              _doHandleUnmountNotificationWithURLForRemovedVolume);
}

void LHDirectoryWatcherVolumeUnmountDetector::_doHandleUnmountNotificationWithURLForRemovedVolume(
    const QUrl &volumeURL)
{
    const QString volumePath = cleanPathOf(volumeURL);
    const QString folderPath = cleanPathOf(fileURL());
    const QString storedPath = cleanPathOf(volumeWeAreOnIfExternalVolume());
    // Either the stored mount point is the removed one, or the folder's path lies on it. Watching
    // /mnt/disk/photos when /mnt/disk goes is a match; empty paths never match.
    const bool concernsFolder = (!storedPath.isEmpty() && storedPath == volumePath) ||
        (!volumePath.isEmpty() && platform::Volumes::isPathOnVolume(folderPath, volumePath));
    // The volume's own root learns of the unmount from its event stream.
    if (!concernsFolder || folderPath == volumePath)
        return;
    if (const auto target = delegate())
        target->directoryWatcherVolumeUnmountDetectorDetectedUnmount(this);
}

// ---------------------------------------------------------------------------------------------
// Content-date filter

LHDirectoryWatcherContentModifiedDateCacheTableReturnedChanges::
    LHDirectoryWatcherContentModifiedDateCacheTableReturnedChanges(
        const LHDirectoryWatcherChangeArray &changesThatPassed,
        const LHDirectoryWatcherChangeArray &changesThatFailed)
    : _changesVerified(changesThatPassed)
    , _failedChanges(changesThatFailed)
{ }

LHDirectoryWatcherContentModifiedDateCacheTableReturnedChanges
LHDirectoryWatcherContentModifiedDateCacheTableReturnedChanges::emptyInstance()
{
    return {{}, {}};
}

// Sorts requests to list a folder again by whether the folder's date has moved since the last one
// that passed. A folder that no longer exists, and for which no events were lost, goes into
// neither list; as the caller removes only the failed ones, its record stays in the batch.
LHDirectoryWatcherContentModifiedDateCacheTableReturnedChanges
LHDirectoryWatcherContentModifiedDateCacheTable::scanSubDirChangesThatPassedContentModificationDate(
    const LHDirectoryWatcherChangeArray &changes)
{
    if (changes.isEmpty())
        return LHDirectoryWatcherContentModifiedDateCacheTableReturnedChanges::emptyInstance();
    LHDirectoryWatcherChangeArray passed;
    LHDirectoryWatcherChangeArray failed;
    for (const LHDirectoryWatcherChangePtr &change : changes) {
        const QUrl url = change->URL();
        const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
        // Read before the lock is taken, so a slow volume does not hold up other users of the
        // table.
        const platform::FileFacts::Facts facts =
            path.isEmpty() ? platform::FileFacts::Facts() : platform::FileFacts::read(path);
        const bool eventsWereDropped =
            change->fsEventFlags() & (LHFSEventFlagUserDropped | LHFSEventFlagKernelDropped);
        if (!facts.exists()) {
            // Lost events may have been about this very folder's removal, so the request passes
            // although there is nothing left to read a date from.
            if (eventsWereDropped)
                passed.append(change);
            continue;
        }
        std::lock_guard lock(m_mutex);
        // A URL not seen before has no entry and therefore passes.
        const auto known = _urlHardScanModifiedDateDispatchTable.constFind(url);
        const bool unchanged = known != _urlHardScanModifiedDateDispatchTable.cend() &&
            *known == facts.modificationTimeNs;
        // A folder's date does not move when a file inside is rewritten, nor when events are
        // lost, so only a repeated request that lost nothing is held back.
        if (unchanged && !eventsWereDropped) {
            failed.append(change);
            continue;
        }
        // Suppose a folder's date stays 500. The first request stores 500 and passes, the second
        // is held back, and a third that reports dropped events passes again.
        _urlHardScanModifiedDateDispatchTable.insert(url, facts.modificationTimeNs);
        passed.append(change);
    }
    return {passed, failed};
}

QHash<QUrl, qint64>
LHDirectoryWatcherContentModifiedDateCacheTable::urlHardScanModifiedDateDispatchTable() const
{
    std::lock_guard lock(m_mutex);
    return _urlHardScanModifiedDateDispatchTable;
}

void LHDirectoryWatcherContentModifiedDateCacheTable::setUrlHardScanModifiedDateDispatchTable(
    const QHash<QUrl, qint64> &table)
{
    std::lock_guard lock(m_mutex);
    _urlHardScanModifiedDateDispatchTable = table;
}

// ---------------------------------------------------------------------------------------------
// From stream events to records

bool LHDirectoryWatcherIsRootLevelURL(const QUrl &url, const QUrl &watchedURL)
{
    // True for the watched folder itself and for items directly in it, whether or not the URLs end
    // in a slash. When /a is watched, /a, /a/ and /a/b count and /a/b/c does not. The plain
    // comparisons come first, so the paths are worked over only when those fail.
    const QUrl parent = URLByDeletingLastPathComponent(url);
    return (!parent.isEmpty() && parent == watchedURL) || url == watchedURL ||
        localPathWithoutTrailingSlashes(watchedURL) == localPathWithoutTrailingSlashes(url) ||
        (!parent.isEmpty() &&
         URLByDeletingTrailingSlash(parent) == URLByDeletingTrailingSlash(watchedURL));
}

// Drops hidden names, splits the events by level, holds back repeated scan requests when given a
// table, and puts renames together in groups. In both lists the groups come after the other
// records. `table` and `cancelled` may be null; a batch given up halfway returns empty lists.
LHDirectoryWatcherStreamChanges LHDirectoryWatcherChangesForStreamEvents(
    const QUrl &watchedURL, qint64 includeHiddenFilesPolicy, const QList<FileSystemEvent> &events,
    LHDirectoryWatcherContentModifiedDateCacheTable *table, const std::atomic<bool> *cancelled)
{
    // Cleaned so that it can be compared with an event's path as plain text below.
    const QString watchedPath = QDir::cleanPath(localPathWithoutTrailingSlashes(watchedURL));
    LHDirectoryWatcherChangeArray rootLevel;
    rootLevel.reserve(events.size());
    LHDirectoryWatcherChangeArray rootRenames;
    LHDirectoryWatcherChangeArray descendants;
    // Folders in order of their first rename, with that folder's renames.
    QList<QUrl> renameFolders;
    QHash<QUrl, LHDirectoryWatcherChangeArray> descendantRenames;

    int sinceCheck = 0;
    for (const FileSystemEvent &event : events) {
        // A batch of 600 events looks at the flag twice, after event 256 and event 512.
        if (cancelled && ++sinceCheck == EventsBetweenStopChecks) {
            sinceCheck = 0;
            if (cancelled->load())
                return {};
        }
        // The records share no text with the stream's events, which the stream lets go of on
        // its own thread while the records live on on the main thread.
        QUrl url = QUrl::fromLocalFile(QString(event.path.constData(), event.path.size()));
        // QUrl takes /a/b and /a/b/ for different URLs, so folders get their slash here, before
        // any comparison or table lookup.
        if (event.flags & LHFSEventFlagItemIsDir)
            url = URLByAppendingTrailingSlash(url);
        // Only items are hidden: a watched folder whose name begins with a period still hears
        // that it changed or that events were lost.
        if (includeHiddenFilesPolicy != IncludeAllHiddenFilesPolicy &&
            lastComponentBeginsWithPeriod(event.path) && event.path != watchedPath)
            continue;
        if (LHDirectoryWatcherIsRootLevelURL(url, watchedURL)) {
            auto change = LHDirectoryWatcherChange::changeWithFSEventFlags(event.flags, url, true);
            // The same record goes into both lists. It is taken out of the first by its address
            // once the date filter has had its say.
            if (change->changeType() == LHDirectoryWatcherChangeTypeFileRenamed)
                rootRenames.append(change);
            rootLevel.append(std::move(change));
            continue;
        }
        auto change = LHDirectoryWatcherChange::changeWithFSEventFlags(event.flags, url, false);
        if (change->changeType() == LHDirectoryWatcherChangeTypeFileRenamed) {
            const QUrl folder = URLByDeletingLastPathComponent(change->URL());
            // A rename whose folder cannot be worked out stays among the descendants as a single
            // record.
            if (!folder.isEmpty()) {
                auto found = descendantRenames.find(folder);
                if (found == descendantRenames.end()) {
                    renameFolders.append(folder);
                    found = descendantRenames.insert(folder, {});
                }
                found->append(change);
            }
        }
        descendants.append(std::move(change));
    }

    // run() supplies a table only for folders that are not on a local disk; elsewhere every scan
    // request goes through.
    if (table) {
        const auto rootResult = table->scanSubDirChangesThatPassedContentModificationDate(
            LHFindArrayOfChangesContainingChangeWithScanSubDirFlag(rootLevel));
        const auto descendantResult = table->scanSubDirChangesThatPassedContentModificationDate(
            LHFindArrayOfChangesContainingChangeWithScanSubDirFlag(descendants));
        if (!rootResult.changesVerified().isEmpty() &&
            !descendantResult.changesVerified().isEmpty()) {
            // Both levels must be listed again: one record for the watched folder itself makes
            // the owner list it and reset what it shows below it.
            rootLevel = {LHDirectoryWatcherChange::changeWithFSEventFlags(
                LHFSEventFlagRootChanged | LHFSEventFlagMustScanSubDirs, watchedURL, true)};
            // The rename lists are emptied too; otherwise the loops below would append groups for
            // records that the single new one has replaced.
            descendants.clear();
            rootRenames.clear();
            renameFolders.clear();
            descendantRenames.clear();
        } else {
            LHRemoveChangesFromArrayOfChanges(rootLevel, rootResult.failedChanges());
            // Filtered like the main list, so that a record held back cannot return inside a
            // rename group.
            LHRemoveChangesFromArrayOfChanges(rootRenames, rootResult.failedChanges());
            LHRemoveChangesFromArrayOfChanges(descendants, descendantResult.failedChanges());
            if (!descendantResult.failedChanges().isEmpty()) {
                for (auto it = descendantRenames.begin(); it != descendantRenames.end(); ++it)
                    LHRemoveChangesFromArrayOfChanges(*it, descendantResult.failedChanges());
            }
        }
    }

    // One group takes the place of the single renames, so the owner gets the old and new names of
    // a batch together.
    if (!rootRenames.isEmpty()) {
        removeRecords(rootLevel, rootRenames);
        rootLevel.append(
            LHDirectoryWatcherRenameChangesGroup::renameChangesGroupFromArrayOfRenameChanges(
                rootRenames));
    }
    for (const QUrl &folder : std::as_const(renameFolders)) {
        // The filter above may have emptied a folder's list, and an empty group must not be made.
        const LHDirectoryWatcherChangeArray renames = descendantRenames.value(folder);
        if (renames.isEmpty())
            continue;
        removeRecords(descendants, renames);
        descendants.append(
            LHDirectoryWatcherRenameChangesGroup::renameChangesGroupFromArrayOfRenameChanges(
                renames));
    }
    return {std::move(rootLevel), std::move(descendants)};
}

// ---------------------------------------------------------------------------------------------
// The watcher's thread

struct LHDirectoryWatcher::Context
{
    // This field, the next two and `watcher` are set before the thread starts and not written
    // afterwards, so the thread reads them without the mutex.
    QUrl watchedURL;
    bool onlyPostChangesFromOtherProcesses = true;
    bool isLocal = true;
    std::weak_ptr<LHDirectoryWatcher> watcher;
    // Atomic because the owner may change it while the thread works. Each batch loads it once, so
    // one batch is filtered by one policy throughout.
    std::atomic<qint64> includeHiddenFilesPolicy {0};
    // Set once and never cleared, which is why a stopped watcher stays stopped.
    std::atomic<bool> cancelled {false};

    // Guards `stream` and `folders` together: whether a folder goes straight to the stream or
    // waits in the list depends on both.
    std::mutex mutex;
    // The running stream, on the thread's stack; null before and after.
    FileSystemEventStream *stream = nullptr;
    // The owner's folders, once per request, by the paths they were given with.
    QStringList folders;
};

// Holds the context and not the watcher, so the running thread does not keep its owner alive.
class LHDirectoryWatcherThread : public QThread
{
public:
    explicit LHDirectoryWatcherThread(std::shared_ptr<LHDirectoryWatcher::Context> context)
        : m_context(std::move(context))
    { }

protected:
    void run() override
    {
        // Sets up the stream on this thread's stack, runs the event loop until quit(), and takes
        // the stream down before the frame ends.
        LHDirectoryWatcher::Context &context = *m_context;
        std::unique_ptr<LHDirectoryWatcherContentModifiedDateCacheTable> table;
        // Declared before the stream, so it is destroyed after it: the stream's handler uses the
        // raw pointer.
        if (!context.isLocal)
            table = std::make_unique<LHDirectoryWatcherContentModifiedDateCacheTable>();
        quint32 flags = FileSystemEventStream::UseCFTypes | FileSystemEventStream::WatchRoot |
            FileSystemEventStream::FileEvents;
        if (context.onlyPostChangesFromOtherProcesses)
            flags |= FileSystemEventStream::IgnoreSelf;
        FileSystemEventStream stream(
            localPathWithoutTrailingSlashes(context.watchedURL), LHDirectoryWatcher::StreamLatency,
            flags, [&](const QList<FileSystemEvent> &events) { handleBatch(events, table.get()); });
        bool started = false;
        {
            // Starting, publishing the stream and handing over the folders are one locked step. A
            // folder added before it is in the list and is passed on here; one added after it
            // finds the stream. None is missed or passed twice.
            std::lock_guard lock(context.mutex);
            // A stop may have come between start() and this point; the stream is then never
            // started.
            if (!context.cancelled.load()) {
                started = stream.start();
                if (started) {
                    context.stream = &stream;
                    for (const QString &folder : std::as_const(context.folders))
                        stream.addWatchedFolder(folder);
                } else {
                    // Without a stream the event loop is skipped and the thread ends. Since
                    // start() refuses a finished thread, this watcher does not try again.
                    qWarning("LHDirectoryWatcher: cannot follow %s: the system gives no "
                             "file-system notifications",
                             qPrintable(context.watchedURL.toString()));
                }
            }
        }
        // Asked once more, so that a stop made while the stream was starting does not enter the
        // event loop.
        if (started && !context.cancelled.load())
            exec();
        // The owner's quit() reached this thread through Qt's own locks.
        QB_TSAN_ACQUIRE(m_context.get());
        {
            // Taken back before the stream is stopped: from here on, adding or removing a folder
            // no longer reaches an object that is about to go with this frame.
            std::lock_guard lock(context.mutex);
            context.stream = nullptr;
        }
        stream.stop();
        stream.invalidate();
        // The owner's wait() for this thread goes through Qt's own locks too: it may delete the
        // thread object right after.
        QB_TSAN_RELEASE(m_context.get());
    }

private:
    // Turns a batch into records away from the main thread and queues only the finished lists
    // there.
    void handleBatch(const QList<FileSystemEvent> &events,
                     LHDirectoryWatcherContentModifiedDateCacheTable *table)
    {
        LHDirectoryWatcher::Context &context = *m_context;
        LHDirectoryWatcherStreamChanges changes = LHDirectoryWatcherChangesForStreamEvents(
            context.watchedURL, context.includeHiddenFilesPolicy.load(), events, table,
            &context.cancelled);
        // A batch that was given up or filtered down to nothing costs the main thread no turn.
        if (changes.rootLevel.isEmpty() && changes.descendants.isEmpty())
            return;
        // The delivery holds the watcher until it has run on the main thread.
        auto watcher = context.watcher.lock();
        // The watcher may be gone while its thread is still winding down; nobody is left to tell.
        if (!watcher)
            return;
        platform::mainQueue().async([watcher = std::move(watcher), changes = std::move(changes)] {
            watcher->enqueueStreamChanges(changes.rootLevel, changes.descendants);
        });
    }

    const std::shared_ptr<LHDirectoryWatcher::Context> m_context;
};

// ---------------------------------------------------------------------------------------------
// The watcher

LHDirectoryWatcher::Ptr LHDirectoryWatcher::initWithDirectoryURL(
    const QUrl &directoryURL, bool onlyPostChangesFromOtherProcesses,
    qint64 includeHiddenFilesPolicy, CallBackBlock callBackBlock)
{
    // Set up in a second step, because weak_from_this() gives a usable pointer only when a shared
    // pointer already owns the object. The watcher is returned not yet running; the caller calls
    // start().
    auto watcher = std::make_shared<LHDirectoryWatcher>(
        ConstructionTag(), directoryURL, onlyPostChangesFromOtherProcesses,
        includeHiddenFilesPolicy, std::move(callBackBlock));
    watcher->setUp();
    return watcher;
}

LHDirectoryWatcher::Ptr LHDirectoryWatcher::initWithDirectoryURL(const QUrl &directoryURL,
                                                                 CallBackBlock callBackBlock)
{
    // The defaults leave out changes made by this process and names beginning with a period.
    return initWithDirectoryURL(directoryURL, true, 0, std::move(callBackBlock));
}

LHDirectoryWatcher::LHDirectoryWatcher(ConstructionTag, const QUrl &directoryURL,
                                       bool onlyPostChangesFromOtherProcesses,
                                       qint64 includeHiddenFilesPolicy, CallBackBlock callBackBlock)
    : _onlyPostUpdatesOnChangesFromOtherProcesses(onlyPostChangesFromOtherProcesses)
    , _urlBeingWatched(directoryURL)
    , _callBackBlock(std::move(callBackBlock))
    , m_context(std::make_shared<Context>())
{
    m_context->watchedURL = directoryURL;
    m_context->onlyPostChangesFromOtherProcesses = onlyPostChangesFromOtherProcesses;
    m_context->includeHiddenFilesPolicy.store(includeHiddenFilesPolicy);
}

void LHDirectoryWatcher::setUp()
{
    // Each observer holds the watcher weakly, so none of them keeps it alive and a late
    // notification finds either a living watcher or nothing.
    const std::weak_ptr<LHDirectoryWatcher> weak = weak_from_this();
    m_context->watcher = weak;

    platform::NotificationCenter &center = platform::NotificationCenter::defaultCenter();
    m_deletedDocumentObserver = center.addObserver(
        QString::fromLatin1(LHNSDocumentControllerDetectedDeletedDocumentFileOnRemovalNotification),
        nullptr, [weak](const platform::Notification &notification) {
            if (const auto self = weak.lock())
                self->workaroundDupeDocumentICloudSituationNotification(notification);
        });
    m_renamedDocumentObserver =
        center.addObserver(QString::fromLatin1(LHNSDocumentWasRenamedNotification), nullptr,
                           [weak](const platform::Notification &notification) {
                               if (const auto self = weak.lock())
                                   self->detectNSDocumentRenamedEventNotification(notification);
                           });

    const QString path =
        _urlBeingWatched.isLocalFile() ? _urlBeingWatched.toLocalFile() : QString();
    // A folder whose volume is not found keeps the default for "local disk" and gets no unmount
    // detector.
    const platform::FileFacts::Volume volume =
        path.isEmpty() ? platform::FileFacts::Volume() : platform::FileFacts::shared().volume(path);
    if (volume.isValid()) {
        _isURLBeingWatchedOnLocalHardDisk = volume.isInternal;
        if (!volume.isInternal) {
            // Only external volumes need the detector, which reports back through the delegate set
            // below.
            _volumeUnmountDetectorWorkdaround =
                LHDirectoryWatcherVolumeUnmountDetector::initWithFileURL(_urlBeingWatched);
            _volumeUnmountDetectorWorkdaround->setDelegate(weak);
        }
    }
    // Must be written before start(), as the thread reads it without a lock to decide on the date
    // table.
    m_context->isLocal = _isURLBeingWatchedOnLocalHardDisk;

    m_simulatedEventObserver =
        LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter().addObserver(
            [weak](const platform::Notification &notification) {
                if (const auto self = weak.lock())
                    self->simulatedEventDirectoryChangeNotification(notification);
            });

    // Only created here. It has no parent object; the destructor sees to its deletion.
    m_thread = new LHDirectoryWatcherThread(m_context);
    m_thread->setObjectName(QStringLiteral("LHDirectoryWatcher"));
}

LHDirectoryWatcher::~LHDirectoryWatcher()
{
    // If stopWatching() has already told the thread to quit, it is not told a second time.
    const bool wasCancelled = m_context->cancelled.exchange(true);
    if (m_thread) {
        if (!wasCancelled) {
            QB_TSAN_RELEASE(m_context.get());
            m_thread->quit();
        }
        // A thread cannot wait for its own end, and a QThread must not be deleted while it runs,
        // so in this case the deletion is left to its finished signal.
        if (QThread::currentThread() == m_thread) {
            // The last hold went with the thread's own work: it ends by itself.
            QObject::connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
        } else {
            // Returns at once for a thread that was never started. Otherwise run() has ended and
            // the stream is gone before the object is deleted.
            m_thread->wait();
            QB_TSAN_ACQUIRE(m_context.get());
            delete m_thread;
        }
    }
    platform::NotificationCenter &center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(m_deletedDocumentObserver);
    center.removeObserver(m_renamedDocumentObserver);
    LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter().removeObserver(
        m_simulatedEventObserver);
}

void LHDirectoryWatcher::start()
{
    // A watcher has one run: calling this again while it runs, after a stop, or after the thread
    // has ended does nothing.
    if (m_context->cancelled.load() || !m_thread || m_thread->isRunning() || m_thread->isFinished())
        return;
    m_thread->start();
}

// Does not wait for the thread, so it may be called from inside the callback. Root-level batches
// still queued for the main thread find no callback afterwards and are dropped.
void LHDirectoryWatcher::stopWatching()
{
    // The thread is told once: it may be ending already.
    if (!m_context->cancelled.exchange(true) && m_thread) {
        m_thread->requestInterruption();
        QB_TSAN_RELEASE(m_context.get());
        m_thread->quit();
    }
    // Lets go of whatever the callback captured. A callback running at this moment is not
    // affected, since callBackBlock() handed out a copy.
    std::lock_guard lock(m_blockMutex);
    _callBackBlock = nullptr;
}

bool LHDirectoryWatcher::isStreamRunning() const
{
    // The stream lives on the thread's stack, so it may be asked only while the mutex keeps the
    // thread from taking it down.
    std::lock_guard lock(m_context->mutex);
    return m_context->stream && m_context->stream->isRunning();
}

void LHDirectoryWatcher::pauseWatch()
{
    // The stream keeps running; its records are held at delivery until resumeWatch().
    _isWatcherPaused.store(true);
}

void LHDirectoryWatcher::resumeWatch()
{
    // The flag is cleared first, so batches that arrive from now on are delivered and not added to
    // the held ones.
    _isWatcherPaused.store(false);
    _pickedUpRootChangeWhilePausedHasRootChange = false;
    // Swapped out before posting: an observer that pauses the watcher again starts a fresh list
    // instead of adding to the one being posted.
    if (!_changesPickedUpWhilePausedInDescendant.isEmpty()) {
        const LHDirectoryWatcherChangeArray held =
            std::exchange(_changesPickedUpWhilePausedInDescendant, {});
        postDescendantChanges(held);
    }
    // Without a callback the root-level records stay held, because delivering them would drop
    // them.
    if (!_changesPickedUpWhilePausedInRoot.isEmpty() && callBackBlock()) {
        const LHDirectoryWatcherChangeArray held =
            std::exchange(_changesPickedUpWhilePausedInRoot, {});
        deliverRootLevelChanges(held);
    }
}

void LHDirectoryWatcher::addWatchedFolder(const QUrl &folderURL)
{
    if (!folderURL.isLocalFile())
        return;
    const QString path = localPathWithoutTrailingSlashes(folderURL);
    std::lock_guard lock(m_context->mutex);
    // Noted even when there is no stream yet; run() passes the list on once the stream has
    // started.
    m_context->folders.append(path);
    if (m_context->stream)
        m_context->stream->addWatchedFolder(path);
}

void LHDirectoryWatcher::removeWatchedFolder(const QUrl &folderURL)
{
    if (!folderURL.isLocalFile())
        return;
    const QString path = localPathWithoutTrailingSlashes(folderURL);
    std::lock_guard lock(m_context->mutex);
    // Takes out one request, not all. A folder added twice and removed once is still listed once,
    // and a folder that was never added does not reach the stream.
    if (!m_context->folders.removeOne(path))
        return;
    if (m_context->stream)
        m_context->stream->removeWatchedFolder(path);
}

qint64 LHDirectoryWatcher::includeHiddenFilesPolicy() const
{
    return m_context->includeHiddenFilesPolicy.load();
}

void LHDirectoryWatcher::setIncludeHiddenFilesPolicy(qint64 policy)
{
    // Holds from the next batch on; one already being converted has loaded the old value.
    m_context->includeHiddenFilesPolicy.store(policy);
}

LHDirectoryWatcher::CallBackBlock LHDirectoryWatcher::callBackBlock() const
{
    // Returns a copy so that callers run it outside the lock: the callback may stop the watcher or
    // set another callback, and both take this mutex.
    std::lock_guard lock(m_blockMutex);
    return _callBackBlock;
}

void LHDirectoryWatcher::setCallBackBlock(CallBackBlock block)
{
    std::lock_guard lock(m_blockMutex);
    _callBackBlock = std::move(block);
}

bool LHDirectoryWatcher::isRootLevelURL(const QUrl &url) const
{
    return LHDirectoryWatcherIsRootLevelURL(url, _urlBeingWatched);
}

void LHDirectoryWatcher::enqueueStreamChanges(const LHDirectoryWatcherChangeArray &rootLevel,
                                              const LHDirectoryWatcherChangeArray &descendants)
{
    // Cuts both lists in step. If a part could hold 100 records, 250 at root level and 30 below
    // would make three parts: 100 with 30, 100 with none, and 50 with none.
    const qsizetype larger = std::max(rootLevel.size(), descendants.size());
    for (qsizetype start = 0; start == 0 || start < larger; start += MaxChangesPerDelivery) {
        m_pendingStreamDeliveries.append(
            {start < rootLevel.size() ? rootLevel.mid(start, MaxChangesPerDelivery)
                                      : LHDirectoryWatcherChangeArray(),
             start < descendants.size() ? descendants.mid(start, MaxChangesPerDelivery)
                                        : LHDirectoryWatcherChangeArray()});
    }
    // Parts of earlier batches still waiting go first.
    if (!m_isDeliveryScheduled)
        deliverNextStreamChanges();
}

void LHDirectoryWatcher::deliverNextStreamChanges()
{
    // Parts go out while this turn of the main loop has time left; the rest waits for the next
    // turn, so a storm costs few turns yet never holds the main thread long. Parts enqueued by a
    // callback meanwhile join the queue instead of starting a delivery of their own.
    const Ptr self = shared_from_this();
    // Stays true during the loop, so a callback that leads to another enqueue only appends and
    // cannot start a nested delivery that overtakes the parts still waiting.
    m_isDeliveryScheduled = true;
    QElapsedTimer turn;
    turn.start();
    while (!m_pendingStreamDeliveries.isEmpty()) {
        // Taken out of the queue before it is delivered, as a callback may append to the queue
        // meanwhile.
        const StreamDelivery next = m_pendingStreamDeliveries.takeFirst();
        deliverStreamChanges(next.rootLevel, next.descendants);
        // Checked after a part has gone out, so each turn delivers at least one and the queue
        // always gets shorter, however slow a callback is.
        if (turn.elapsed() >= DeliveryTimeSliceMs)
            break;
    }
    if (m_pendingStreamDeliveries.isEmpty()) {
        m_isDeliveryScheduled = false;
        return;
    }
    // The flag is still true here: batches arriving before the next turn line up behind the
    // remaining parts. The strong pointer keeps the watcher until the queue is empty.
    platform::mainQueue().async([self] { self->deliverNextStreamChanges(); });
}

void LHDirectoryWatcher::deliverStreamChanges(const LHDirectoryWatcherChangeArray &rootLevel,
                                              const LHDirectoryWatcherChangeArray &descendants)
{
    // Changes from below go out before those of the folder itself, in the same order as in
    // resumeWatch().
    if (!_isWatcherPaused.load()) {
        if (!descendants.isEmpty())
            postDescendantChanges(descendants);
        if (!rootLevel.isEmpty())
            deliverRootLevelChanges(rootLevel);
        return;
    }
    // Descendant records are all kept. Root-level ones are no longer collected once a root change
    // is held, since listing the folder again covers them.
    _changesPickedUpWhilePausedInDescendant.append(descendants);
    if (rootLevel.isEmpty() || _pickedUpRootChangeWhilePausedHasRootChange)
        return;
    for (const LHDirectoryWatcherChangePtr &change : rootLevel) {
        if (change->changeType() == LHDirectoryWatcherChangeTypeRootChanged) {
            // The folder is listed again on resume: nothing held before matters.
            _changesPickedUpWhilePausedInRoot = {change};
            _pickedUpRootChangeWhilePausedHasRootChange = true;
            return;
        }
    }
    _changesPickedUpWhilePausedInRoot.append(rootLevel);
}

void LHDirectoryWatcher::deliverRootLevelChanges(const LHDirectoryWatcherChangeArray &changes)
{
    const CallBackBlock block = callBackBlock();
    // Without a callback there is no notification either, so a stopped watcher is silent about its
    // own level.
    if (!block)
        return;
    // The callback's answer decides whether watching goes on. On false the notification is still
    // posted first, and only then is the watcher stopped.
    const bool keepWatching = block(changes);
    platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(LHDirectoryWatcherDetectedChangeInDirectoryNotification), this,
        userInfoFor(changes));
    if (!keepWatching)
        stopWatching();
}

void LHDirectoryWatcher::postDescendantChanges(const LHDirectoryWatcherChangeArray &changes)
{
    platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(LHDirectoryWatcherDetectedChangeInDescendantDirectoryNotification),
        this, userInfoFor(changes));
}

void LHDirectoryWatcher::simulatedEventDirectoryChangeNotification(
    const platform::Notification &notification)
{
    using Center = LHSimulatedFSEventDirectoryChangeNotificationCenter;
    // Notifications without a token cannot be matched to a sender or a folder and are ignored.
    const LHSFSEventChangeNotificationToken *token = Center::tokenOfNotification(notification);
    if (!token)
        return;
    // The owner that sent it has applied the change already.
    if (token->senderUniqueKey().get() ==
        static_cast<const LHSFSEventChangeNotificationTokenSenderUniqueKey *>(this))
        return;
    const QUrl parent = token->parentDirectoryForEvent();
    // A cheap first test: one URL must begin with the other. When /a/b/ is watched, events in
    // /a/b/c/ and in /a/ go on to be looked at one by one, while those in /x/ end here.
    if (parent != _urlBeingWatched) {
        const QString parentString = parent.toString(QUrl::FullyEncoded);
        const QString watchedString = _urlBeingWatched.toString(QUrl::FullyEncoded);
        if (parentString.isEmpty() || watchedString.isEmpty() ||
            (!parentString.startsWith(watchedString) && !watchedString.startsWith(parentString)))
            return;
    }
    const LHDirectoryWatcherChangeArray changes = Center::changesOfNotification(notification);
    if (changes.isEmpty())
        return;
    LHDirectoryWatcherChangeArray rootLevel;
    LHDirectoryWatcherChangeArray descendants;
    // Mostly items of the watched folder itself: their folder is worked out once.
    LHFolderOfURLs folders;
    for (const LHDirectoryWatcherChangePtr &change : changes) {
        const QUrl url = change->URL();
        const QUrl &folder = folders.folderOf(url);
        // A record about the watched folder itself is not inside it, yet isRootLevelURL() answers
        // true, so it goes into neither list.
        if (!folder.isEmpty() && folder == _urlBeingWatched)
            rootLevel.append(change);
        else if (!isRootLevelURL(url))
            descendants.append(change);
    }
    if (!descendants.isEmpty())
        postDescendantChanges(descendants);
    if (!rootLevel.isEmpty())
        deliverRootLevelChanges(rootLevel);
}

void LHDirectoryWatcher::detectNSDocumentRenamedEventNotification(
    const platform::Notification &notification)
{
    const QUrl oldURL =
        notification.userInfo.value(QString::fromLatin1(LHNSDocumentOldURLUserInfoKey)).toUrl();
    const QUrl newURL =
        notification.userInfo.value(QString::fromLatin1(LHNSDocumentNewURLUserInfoKey)).toUrl();
    // The old place is required. An empty new place is accepted and counts as outside the watched
    // folder, which makes the rename a removal.
    if (oldURL.isEmpty())
        return;
    // The tree follows the owner's changes on the main thread only.
    if (platform::isMainThread()) {
        handleDocumentRename(oldURL, newURL);
        return;
    }
    // Holds the watcher weakly: if it goes before its turn comes, the rename is dropped.
    platform::mainQueue().async([weak = weak_from_this(), oldURL, newURL] {
        if (const auto self = weak.lock())
            self->handleDocumentRename(oldURL, newURL);
    });
}

void LHDirectoryWatcher::handleDocumentRename(const QUrl &oldURL, const QUrl &newURL)
{
    // Watching /a, a rename from /a/x to /a/y is told as a pair of renames, and one from /a/x to
    // /a/s/y as a removal at root level and a creation below. A move from /a/x to /b/x is only a
    // removal, and the way back only a creation.
    enum class Place { RootLevel, Below, Elsewhere };
    const auto placeOf = [this](const QUrl &url) {
        if (url.isEmpty())
            return Place::Elsewhere;
        const QUrl parent = URLByDeletingLastPathComponent(url);
        if (!parent.isEmpty() &&
            (parent == _urlBeingWatched ||
             URLByDeletingTrailingSlash(parent) == URLByDeletingTrailingSlash(_urlBeingWatched)))
            return Place::RootLevel;
        // Tested second, because an item directly in the folder lies below it too and must count
        // as root level.
        if (stringCheckIsOtherURLDescendant(_urlBeingWatched, url))
            return Place::Below;
        return Place::Elsewhere;
    };
    const Place from = placeOf(oldURL);
    const Place to = placeOf(newURL);
    const auto record = [](quint32 flags, const QUrl &url, bool rootLevel) {
        return LHDirectoryWatcherChange::changeWithFSEventFlags(flags, url, rootLevel);
    };

    if (from == Place::RootLevel && to == Place::RootLevel) {
        // Both records go in one call, so the owner can see that the old and the new name belong
        // together.
        deliverRootLevelChanges({record(LHFSEventFlagItemRenamed, oldURL, true),
                                 record(LHFSEventFlagItemRenamed, newURL, true)});
        return;
    }
    // The removal goes out before the creation, so the item is not shown in both places in
    // between.
    if (from == Place::RootLevel)
        deliverRootLevelChanges({record(LHFSEventFlagItemRemoved, oldURL, true)});
    else if (from == Place::Below)
        postDescendantChanges({record(LHFSEventFlagItemRemoved, oldURL, false)});
    if (to == Place::RootLevel)
        deliverRootLevelChanges({record(LHFSEventFlagItemCreated, newURL, true)});
    else if (to == Place::Below)
        postDescendantChanges({record(LHFSEventFlagItemCreated, newURL, false)});
}

void LHDirectoryWatcher::workaroundDupeDocumentICloudSituationNotification(
    const platform::Notification &notification)
{
    const QUrl url =
        notification.userInfo
            .value(QString::fromLatin1(
                LHNSDocumentControllerFileURLForDeletedDocumentFileRemovalNotificationUserInfoKey))
            .toUrl();
    if (url.isEmpty())
        return;
    const LHDirectoryWatcherChangePtr change =
        LHDirectoryWatcherChange::changeWithFSEventFlags(LHFSEventFlagItemRemoved, url, false);
    // Always goes through the queue, even from the main thread, so the delivery does not run
    // inside the call that posted the deletion. The level is worked out at delivery, by a watcher
    // that is still alive.
    platform::mainQueue().async([weak = weak_from_this(), url, change] {
        const auto self = weak.lock();
        if (!self)
            return;
        if (self->isRootLevelURL(url))
            self->deliverRootLevelChanges({change});
        else
            self->postDescendantChanges({change});
    });
}

void LHDirectoryWatcher::directoryWatcherVolumeUnmountDetectorDetectedUnmount(
    LHDirectoryWatcherVolumeUnmountDetector *)
{
    // One record that the watched folder itself changed stands for everything on the lost volume.
    // It goes straight to the callback, past the queue and past a pause.
    deliverRootLevelChanges({LHDirectoryWatcherChange::changeWithFSEventFlags(
        LHFSEventFlagRootChanged, _urlBeingWatched, true)});
}

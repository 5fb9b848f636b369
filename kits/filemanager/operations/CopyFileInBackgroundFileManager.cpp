#include "CopyFileInBackgroundFileManager.h"

#include "LHBackgroundTimer.h"

#include "kits/filemanager/model/CopyFileInBackgroundProgress.h"
#include "kits/filemanager/model/LHSimulatedFSEventDirectoryChangeNotificationCenter.h"
#include "kits/filemanager/model/UrlExtras.h"
#include "platform/files/FileNames.h"
#include "platform/files/FileOps.h"
#include "platform/files/Paths.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/OperationQueue.h"

#include <QDebug>
#include <QHash>
#include <QVariantMap>

#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

const char CopyFileInBackgroundFileManagerCancelledCopyingURLNotification[] =
    "CopyFileInBackgroundFileManagerCancelledCopyingURLNotification";
const char CopyFilesInBackgroundFileManagerCancelledCopyURLWasDirectoryUserInfoKey[] =
    "CopyFilesInBackgroundFileManagerCancelledCopyURLWasDirectoryUserInfoKey";

namespace {

// The copy must run this long before it shows any progress, so that quick copies show none.
constexpr auto ProgressStartDelay = std::chrono::milliseconds(300);
constexpr double PollInterval = 1.0;
constexpr double PollLeeway = 0.25;
constexpr double UnfinishedLimit = 0.99;

const QString DestinationURLKey = QStringLiteral("DestinationURLKey");
const QString TotalFileSizeKey = QStringLiteral("TotalFileSizeKey");

QString localPath(const QUrl &url)
{
    return platform::pathWithoutTrailingSlashes(url.toLocalFile());
}

bool itemExists(const QString &path)
{
    struct stat st
    { };
    return lstat(platform::encodeFileName(path).constData(), &st) == 0;
}

} // namespace

// One copy: shared by the copying queue, the progress start, the poll timer and the main
// thread, none of which may outlive it.
struct CopyRun
{
    QUrl source;
    QUrl destination;
    quint64 givenSize = 0;
    platform::FileOps::Job job;
    // False once the copy ended or could not start; a late progress start then does nothing.
    std::atomic<bool> startProgress {true};
    std::atomic<quint64> total {0};
    // Main thread only.
    std::unique_ptr<CopyFileInBackgroundProgressPoster> poster;

    explicit CopyRun(std::function<void(qint64)> progress)
        : job(std::move(progress))
    { }
    void endProgress() { startProgress = false; }
    bool shouldStartProgress() const { return startProgress; }
};

struct CopyFileInBackgroundFileManager::Private
{
    std::atomic<bool> fileCopyInProgress {false};
    std::atomic<bool> isSourceURLDirectory {false};
    std::atomic<bool> abortionPerformed {false};

    // Main thread only.
    StatusBlock statusBlock;
    std::unique_ptr<LHBackgroundTimer> pollTimer;
    std::shared_ptr<CopyRun> run;

    mutable std::mutex mutex;
    QList<QUrl> finishedDestinationURLs;
    QHash<QUrl, FinishedCopyState> finishedStates;
    std::shared_ptr<std::function<void(qint64)>> progressHook =
        std::make_shared<std::function<void(qint64)>>();

    // Declared last: destroyed first, waiting for their work while the rest still exists.
    std::unique_ptr<platform::SerialQueue> startCopyTimerQueue =
        std::make_unique<platform::SerialQueue>(QStringLiteral("StartCopyTimerQueue"));
    std::unique_ptr<platform::SerialQueue> filesCopyingQueue =
        std::make_unique<platform::SerialQueue>(QStringLiteral("CopyFilesQueue"));
};

bool CopyFileInBackgroundFileManager::FinishedCopyState::isValid() const
{
    return identity.isValid();
}

CopyFileInBackgroundFileManager::CopyFileInBackgroundFileManager(QObject *parent)
    : QObject(parent)
    , d(std::make_shared<Private>())
{ }

CopyFileInBackgroundFileManager::~CopyFileInBackgroundFileManager()
{
    // A copy nobody can hear of any more is taken back rather than left half-done.
    stopAndWaitForCopyingThread();
}

void CopyFileInBackgroundFileManager::stopAndWaitForCopyingThread()
{
    killPollTimer();
    if (d->run)
        d->run->job.stop();
    d->filesCopyingQueue.reset();
    d->startCopyTimerQueue.reset();
}

bool CopyFileInBackgroundFileManager::isFileCopyInProgress() const
{
    return d->fileCopyInProgress.load();
}

bool CopyFileInBackgroundFileManager::isSourceURLDirectory() const
{
    return d->isSourceURLDirectory.load();
}

bool CopyFileInBackgroundFileManager::wasCopyFilesBackgroundAbortionPerformed() const
{
    return d->abortionPerformed.load();
}

QList<QUrl> CopyFileInBackgroundFileManager::finishedDestinationURLs() const
{
    std::lock_guard lock(d->mutex);
    return d->finishedDestinationURLs;
}

CopyFileInBackgroundFileManager::FinishedCopyState
CopyFileInBackgroundFileManager::finishedCopyStateForDestination(const QUrl &destination) const
{
    std::lock_guard lock(d->mutex);
    return d->finishedStates.value(destination);
}

CopyFileInBackgroundFileManager::Progress CopyFileInBackgroundFileManager::progress() const
{
    Progress progress;
    if (const std::shared_ptr<CopyRun> run = d->run) {
        progress.totalUnitCount = run->total.load();
        progress.completedUnitCount = quint64(run->job.bytesDone());
    }
    return progress;
}

void CopyFileInBackgroundFileManager::setCopyProgressHookForTesting(
    std::function<void(qint64)> hook)
{
    d->progressHook = std::make_shared<std::function<void(qint64)>>(std::move(hook));
}

void CopyFileInBackgroundFileManager::copyItemOnBackgroundThreadAtURL(const QUrl &source,
                                                                      const QUrl &destination,
                                                                      quint64 fileSizeOfSourceURL,
                                                                      StatusBlock statusBlock,
                                                                      ErrorBlock errorBlock)
{
    if (d->fileCopyInProgress.exchange(true))
        return;
    d->statusBlock = std::move(statusBlock);
    d->isSourceURLDirectory = isFileDirectory(source);

    auto run = std::make_shared<CopyRun>([hook = d->progressHook](qint64 done) {
        if (*hook)
            (*hook)(done);
    });
    run->source = source;
    run->destination = destination;
    run->givenSize = fileSizeOfSourceURL;
    run->total = fileSizeOfSourceURL;
    run->poster = std::make_unique<CopyFileInBackgroundProgressPoster>(destination, this);
    d->run = run;

    // Scheduled here rather than from the copying thread, which must not wait for it.
    platform::afterDelay(this, ProgressStartDelay.count() / 1000.0,
                         [this, run] { startProgress(run); });
    d->filesCopyingQueue->async([this, run, hook = d->progressHook,
                                 errorBlock = std::move(errorBlock)] {
        const QString destinationPath = localPath(run->destination);
        // A copy bound to fail because its destination exists never shows progress.
        const bool exists = itemExists(destinationPath);
        if (exists)
            run->endProgress();

        platform::Error error;
        FinishedCopyState state;
        if (exists) {
            error = platform::Error(QString::fromLatin1(platform::CocoaErrorDomain),
                                    platform::FileWriteFileExistsError);
        } else {
            if (*hook)
                (*hook)(0);
            error =
                platform::FileOps::copyItem(run->source.toLocalFile(), destinationPath, &run->job);
            if (!error)
                state = readFinishedState(destinationPath);
        }
        run->endProgress();
        platform::mainQueue().async(this, [this, run, error, state, errorBlock] {
            copyEnded(run, error, state, errorBlock);
        });
    });
}

CopyFileInBackgroundFileManager::FinishedCopyState
CopyFileInBackgroundFileManager::readFinishedState(const QString &path)
{
    FinishedCopyState state;
    struct timespec now
    { };
    clock_gettime(CLOCK_REALTIME, &now);
    struct stat st
    { };
    if (lstat(platform::encodeFileName(path).constData(), &st) != 0)
        return state;
    state.identity = platform::FileIdentity(quint64(st.st_dev), quint64(st.st_ino));
    state.modificationTime = platform::FileTime::fromNSecsSinceEpoch(
        qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
    state.statusChangeTime = platform::FileTime::fromNSecsSinceEpoch(
        qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec);
    state.finishedAt =
        platform::FileTime::fromNSecsSinceEpoch(qint64(now.tv_sec) * 1000000000 + now.tv_nsec);
    return state;
}

// Main thread, a moment after the copy began: a copy still running then shows its progress.
// Only a copy whose size is not known yet goes through the progress-start queue to measure it.
void CopyFileInBackgroundFileManager::startProgress(const std::shared_ptr<CopyRun> &run)
{
    if (d->run != run || !run->shouldStartProgress())
        return;
    if (run->givenSize > 0) {
        startPollTimer(run, run->givenSize);
        return;
    }
    d->startCopyTimerQueue->async([this, run] {
        if (!run->shouldStartProgress())
            return;
        const quint64 total = fileSizeInBytes(run->source);
        run->total = total;
        platform::mainQueue().async(this, [this, run, total] { startPollTimer(run, total); });
    });
}

void CopyFileInBackgroundFileManager::startPollTimer(const std::shared_ptr<CopyRun> &run,
                                                     quint64 total)
{
    if (d->run != run || !run->shouldStartProgress())
        return;
    const QVariantMap userInfo {{DestinationURLKey, run->destination}, {TotalFileSizeKey, total}};
    killPollTimer();
    d->pollTimer = std::make_unique<LHBackgroundTimer>(
        PollInterval, std::weak_ptr<void>(run),
        [this, weakRun = std::weak_ptr<CopyRun>(run)](LHBackgroundTimer *timer) {
            if (const std::shared_ptr<CopyRun> running = weakRun.lock())
                pollProgressOfCopy(timer, running);
        },
        userInfo, PollLeeway);
    d->pollTimer->start();
}

void CopyFileInBackgroundFileManager::pollProgressOfCopy(LHBackgroundTimer *timer,
                                                         const std::shared_ptr<CopyRun> &run)
{
    const QVariantMap userInfo = timer->userInfo();
    const QUrl destination = userInfo.value(DestinationURLKey).toUrl();
    const quint64 total = userInfo.value(TotalFileSizeKey).toULongLong();
    const quint64 current = quint64(std::max<qint64>(run->job.bytesDone(), 0));
    if (current > total)
        return;
    const double ratio = total == 0 ? UnfinishedLimit : double(current) / double(total);
    const double reported = ratio >= 1 ? UnfinishedLimit : ratio;
    platform::mainQueue().async(this, [this, run, destination, reported, ratio] {
        bool finished = false;
        {
            // Every finished destination has its state recorded: a look-up, not a copy of the
            // list, which grows with every item of a group.
            std::lock_guard lock(d->mutex);
            finished = d->finishedStates.contains(destination);
        }
        if (!finished)
            postProgressNotificationWithDestinationURL(destination, reported, false);
        if (ratio >= 1) {
            // The final report comes from the end of the copy.
            if (d->run == run)
                killPollTimer();
            return;
        }
        if (d->run != run || !d->fileCopyInProgress || !d->statusBlock)
            return;
        bool stop = false;
        // A copy of the callback: it may end the copy and clear the stored one.
        const StatusBlock statusBlock = d->statusBlock;
        statusBlock(&stop, reported);
        if (stop)
            doAbandonCopyOperationAndTrashInProgressURL(destination);
    });
}

void CopyFileInBackgroundFileManager::copyEnded(const std::shared_ptr<CopyRun> &run,
                                                const platform::Error &error,
                                                const FinishedCopyState &state,
                                                const ErrorBlock &errorBlock)
{
    const QUrl destination = run->destination;
    const bool current = d->run == run;
    if (current) {
        killPollTimer();
        d->fileCopyInProgress = false;
    }
    const StatusBlock statusBlock = current ? std::move(d->statusBlock) : StatusBlock();
    if (current)
        d->statusBlock = nullptr;

    if (!error) {
        {
            std::lock_guard lock(d->mutex);
            d->finishedDestinationURLs.append(destination);
            d->finishedStates.insert(destination, state);
        }
        if (d->abortionPerformed) {
            // The stop came after the copy's last step: the copy is complete and stays.
            qInfo().noquote() << "The copy to" << destination.toLocalFile()
                              << "was complete before it could be stopped; it is kept.";
            if (errorBlock)
                errorBlock(destination, platform::Error());
            // The item shown for it stops showing a copy in progress.
            run->poster->postFinished();
        } else {
            if (statusBlock) {
                bool stop = false;
                statusBlock(&stop, 1.0);
            }
            run->poster->postFinished();
        }
    } else {
        // A stopped or failed copy has taken back what it made. That removal is this process's
        // own, which the watchers leave out: a view that listed the partial item meanwhile
        // learns here that it is gone. An item still there is not the copy's (a copy refused
        // because its destination exists) and stays listed.
        if (!itemExists(localPath(destination)))
            LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter()
                .simulateEventForRemovedFileURL(
                    destination,
                    LHSFSEventChangeNotificationToken::tokenWithParentDirForEvent(
                        URLByDeletingLastPathComponent(destination), nullptr));
        if (d->abortionPerformed &&
            error.is(platform::CocoaErrorDomain, platform::UserCancelledError)) {
            if (errorBlock)
                errorBlock(destination, platform::Error());
        } else if (errorBlock) {
            errorBlock(destination, error);
        }
    }
    // The poster ends the destination's mark once its last notice is delivered. A callback above
    // may already have started the next copy on this engine: that one stays.
    if (current && d->run == run)
        d->run.reset();
}

void CopyFileInBackgroundFileManager::doAbandonCopyOperationAndTrashInProgressURL(
    const QUrl &destination)
{
    killPollTimer();
    d->fileCopyInProgress = false;
    d->abortionPerformed = true;
    if (destination.isEmpty())
        return;
    // The copy takes back exactly what it created; nothing else at the destination is touched.
    if (d->run && localPath(d->run->destination) == localPath(destination) && !d->run->job.stop())
        qInfo().noquote() << "The copy to" << destination.toLocalFile()
                          << "had already completed when it was stopped.";
    const bool wasDirectory = d->isSourceURLDirectory;
    platform::mainQueue().async(this, [this, destination, wasDirectory] {
        platform::NotificationCenter::defaultCenter().post(
            QString::fromLatin1(CopyFileInBackgroundFileManagerCancelledCopyingURLNotification),
            this,
            {{QString::fromLatin1(
                  CopyFileInBackgroundFileManagerProgressReportingNSURLObjectUserInfoKey),
              destination},
             {QString::fromLatin1(
                  CopyFilesInBackgroundFileManagerCancelledCopyURLWasDirectoryUserInfoKey),
              wasDirectory}});
    });
}

void CopyFileInBackgroundFileManager::postProgressNotificationWithDestinationURL(
    const QUrl &destination, double percentComplete, bool didFinish)
{
    std::unique_ptr<CopyFileInBackgroundProgressPoster> own;
    CopyFileInBackgroundProgressPoster *poster = nullptr;
    if (d->run && d->run->destination == destination) {
        poster = d->run->poster.get();
    } else {
        own = std::make_unique<CopyFileInBackgroundProgressPoster>(destination, this);
        poster = own.get();
    }
    if (didFinish)
        poster->postFinished();
    else
        poster->postProgress(percentComplete);
}

void CopyFileInBackgroundFileManager::killPollTimer()
{
    if (std::unique_ptr<LHBackgroundTimer> timer = std::move(d->pollTimer))
        timer->invalidate();
}

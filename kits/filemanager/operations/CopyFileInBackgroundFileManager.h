// Copies one item on a background queue and reports its progress: to the caller through a
// status callback on the main thread, and to the destination's file item through the progress
// notices of CopyFileInBackgroundProgress.h. A stop abandons the copy: the job is stopped and
// the copy takes back exactly what it created.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"
#include "platform/files/FileIdentity.h"
#include "platform/files/FileTime.h"
#include "platform/runtime/Error.h"

#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

class LHBackgroundTimer;
struct CopyRun;

// Posted on the main queue when a copy was abandoned; the object is the engine, the user info
// holds the destination URL under the progress notices' URL key and the folder flag below.
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char
    CopyFileInBackgroundFileManagerCancelledCopyingURLNotification[];
// Whether the abandoned copy's source was a folder (a bool).
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char
    CopyFilesInBackgroundFileManagerCancelledCopyURLWasDirectoryUserInfoKey[];

class LHFILEMANAGERAPPLICATIONKIT_EXPORT CopyFileInBackgroundFileManager : public QObject
{
    Q_OBJECT
public:
    // (stop flag, false on entry; progress 0..1)
    using StatusBlock = std::function<void(bool *stop, double progress)>;
    // (destination; the error, null (isNull()) when the copy ended after being abandoned)
    using ErrorBlock = std::function<void(const QUrl &destination, const platform::Error &error)>;

    // What the copy left at a destination when it ended: read on the copying thread right after
    // the copy returned, so undo can tell the copy from later changes.
    struct FinishedCopyState
    {
        platform::FileIdentity identity;
        platform::FileTime modificationTime;
        platform::FileTime finishedAt; // wall-clock time the copy ended (same clock as ctime)
        // Changed by any edit, also one that puts the modification time back afterwards.
        platform::FileTime statusChangeTime;
        bool isValid() const;
    };

    explicit CopyFileInBackgroundFileManager(QObject *parent = nullptr);
    ~CopyFileInBackgroundFileManager() override;

    bool isFileCopyInProgress() const;
    bool isSourceURLDirectory() const;
    bool wasCopyFilesBackgroundAbortionPerformed() const;
    QList<QUrl> finishedDestinationURLs() const;
    // The state recorded for a destination in finishedDestinationURLs(); invalid otherwise.
    FinishedCopyState finishedCopyStateForDestination(const QUrl &destination) const;
    // Our own record of the running copy: bytes in total and done (nothing outside reads it).
    struct Progress
    {
        quint64 totalUnitCount = 0;
        quint64 completedUnitCount = 0;
    };
    Progress progress() const;

    void copyItemOnBackgroundThreadAtURL(const QUrl &source, const QUrl &destination,
                                         quint64 fileSizeOfSourceURL, StatusBlock statusBlock,
                                         ErrorBlock errorBlock);
    virtual void doAbandonCopyOperationAndTrashInProgressURL(const QUrl &destination);
    void postProgressNotificationWithDestinationURL(const QUrl &destination, double percentComplete,
                                                    bool didFinish);
    void killPollTimer();

    // Tests only: runs on the copying thread with 0 as the copy starts and then with the bytes
    // done after each chunk, so that a test can stop or hold a copy at a known point.
    void setCopyProgressHookForTesting(std::function<void(qint64 bytesDone)> hook);

protected:
    // Stops the copy under way and waits until its thread has ended, so that a destination holds
    // what the stopped copy left. For a destructor: no copy can start afterwards.
    void stopAndWaitForCopyingThread();

private:
    static FinishedCopyState readFinishedState(const QString &path);
    void startProgress(const std::shared_ptr<CopyRun> &run);
    void startPollTimer(const std::shared_ptr<CopyRun> &run, quint64 total);
    void pollProgressOfCopy(LHBackgroundTimer *timer, const std::shared_ptr<CopyRun> &run);
    void copyEnded(const std::shared_ptr<CopyRun> &run, const platform::Error &error,
                   const FinishedCopyState &state, const ErrorBlock &errorBlock);

    struct Private;
    std::shared_ptr<Private> d;
};

// Changes made to the files below one folder, as batches of (path, flags, id) delivered after a
// latency, with the flag values the model's watchers test. Built on the process's one inotify
// instance: the stream watches its root, the root's ancestors (so that a moved or deleted root
// is noticed) and the folders below the root that its owner has loaded and added; folders that
// nobody has loaded are not watched, since nothing shows them.
#pragma once

#include "lhplatform_export.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace platform {

struct FileSystemEvent
{
    QString path;
    quint32 flags = 0;
    quint64 eventId = 0;
};

class LHPLATFORM_EXPORT FileSystemEventStream
{
public:
    enum EventFlag : quint32 {
        MustScanSubDirs = 0x1,
        UserDropped = 0x2,
        KernelDropped = 0x4,
        EventIdsWrapped = 0x8,
        HistoryDone = 0x10,
        RootChanged = 0x20,
        Mount = 0x40,
        Unmount = 0x80,
        ItemCreated = 0x100,
        ItemRemoved = 0x200,
        ItemInodeMetaMod = 0x400,
        ItemRenamed = 0x800,
        ItemModified = 0x1000,
        ItemFinderInfoMod = 0x2000,
        ItemChangeOwner = 0x4000,
        ItemXattrMod = 0x8000,
        ItemIsFile = 0x10000,
        ItemIsDir = 0x20000,
        ItemIsSymlink = 0x40000,
    };

    enum CreateFlag : quint32 {
        // Accepted for the callers' sake; events always arrive as values.
        UseCFTypes = 0x1,
        // Report RootChanged when the root or a folder on the way to it is moved, removed,
        // created or unmounted.
        WatchRoot = 0x4,
        // Leave out changes this process made through FileOps.
        IgnoreSelf = 0x8,
        // Accepted for the callers' sake; events always name the item that changed.
        FileEvents = 0x10,
    };

    // Within one batch the events of one path are merged into one (flags OR-ed) in the order
    // each path was first seen. Events about the root as a whole come as events of their own
    // and are never left out as this process's: RootChanged; KernelDropped | MustScanSubDirs
    // when the kernel's queue overflowed or its watch table is full; UserDropped |
    // MustScanSubDirs when a batch grew past its limit of paths, in place of all its item events.
    // Called on the thread that created the stream.
    using Callback = std::function<void(const QList<FileSystemEvent> &events)>;

    // Create it on the thread that is to receive the batches, which runs a Qt event loop, and
    // destroy it there. `latency` is the time in seconds from the first change of a batch to its
    // delivery.
    FileSystemEventStream(const QString &rootPath, double latency, quint32 createFlags,
                          Callback callback);
    // Stops and invalidates.
    ~FileSystemEventStream();

    FileSystemEventStream(const FileSystemEventStream &) = delete;
    FileSystemEventStream &operator=(const FileSystemEventStream &) = delete;

    // Starts watching: changes from now on are reported. Returns false when the stream is
    // invalidated or the system gives no inotify instance. A missing root is no failure; its
    // appearance is reported as RootChanged.
    bool start();
    // Stops watching; batches not yet delivered are dropped. start() may follow.
    void stop();
    // Stops for good.
    void invalidate();
    // start(), stop() and invalidate() belong to the stream's own thread: from there no
    // batch is delivered after stop() or invalidate() returns.

    // The owner's loaded folders below the root, watched while the stream runs. A watched folder
    // that is renamed within the watched folders stays watched under its new path; one that is
    // removed or moved elsewhere leaves the set. Thread-safe. addWatchedFolder() answers false
    // for a path that is not below the root or not a folder; when the system's watch table is
    // full it answers false and the root gets a KernelDropped | MustScanSubDirs event.
    bool addWatchedFolder(const QString &path);
    void removeWatchedFolder(const QString &path);
    QStringList watchedFolders() const;

    QString rootPath() const;
    double latency() const;
    quint32 createFlags() const;
    bool isRunning() const;
    // The id of the last event delivered by this stream (0 before the first).
    quint64 latestEventId() const;
    // The id of the last event the process has read.
    static quint64 currentEventId();

    // Test hooks: the number of kernel watches of the process; a kernel queue overflow delivered
    // to every stream; the reader held before its next read (no effect without a running
    // stream); a smaller kernel watch table (-1: the system's); a smaller limit on the distinct
    // paths of one batch (-1: the built-in one).
    static int kernelWatchCountForTesting();
    static void simulateQueueOverflowForTesting();
    static void setReaderPausedForTesting(bool paused);
    static void setWatchLimitForTesting(int limit);
    static void setPendingPathLimitForTesting(int limit);

private:
    class State;
    std::shared_ptr<State> d;
};

} // namespace platform

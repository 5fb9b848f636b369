#include "FileSystemObjectSource.h"

#include "FileNames.h"
#include "InotifyHub_p.h"
#include "Paths.h"
#include "platform/runtime/OperationQueue.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

#include <sys/inotify.h>
#include <sys/stat.h>

namespace platform {

namespace {

constexpr quint32 WatchMask = IN_DELETE_SELF | IN_MOVE_SELF;
// The item's own watch reports its removal only when the last program that has it open closes
// it; its folder reports the removal of its name at once, and a replacement saved over it.
// (An attribute change on the item cannot tell an unlink from a chmod without racing a move.)
constexpr quint32 ParentMask = IN_DELETE | IN_MOVED_TO | IN_ONLYDIR;
constexpr quint32 PublicEvents = FileSystemObjectSource::Delete | FileSystemObjectSource::Rename |
    FileSystemObjectSource::Unmount;
// Internal: the kernel queue overflowed and this item's events may be among those lost.
constexpr quint32 CheckIdentity = 0x10000;

} // namespace

class FileSystemObjectSource::State final : public inotify::Subscriber,
                                            public std::enable_shared_from_this<State>
{
public:
    State(QByteArray nativePath, quint32 eventMask, std::shared_ptr<SerialQueue> serialQueue,
          Handler eventHandler)
        : path(std::move(nativePath))
        , mask(eventMask)
        , queue(std::move(serialQueue))
        , handler(std::move(eventHandler))
    { }

    ~State() override
    {
        if (hub)
            hub->removeSubscriber(this);
    }

    void start()
    {
        struct stat st;
        if (!queue || stat(path.constData(), &st) != 0)
            return;
        device = st.st_dev;
        inode = st.st_ino;
        hub = inotify::Hub::shared();
        if (!hub)
            return;
        hub->addSubscriber(this);
        // The reader may already deliver while the watches are added, so what it compares
        // against is set under the lock (events of the very first instant may be missed).
        int error = 0;
        const int item = hub->addWatch(path, WatchMask, this, &error);
        if (item < 0) {
            hub->removeSubscriber(this);
            hub.reset();
            return;
        }
        const qsizetype slash = path.lastIndexOf('/');
        int parent = -1;
        if (slash >= 0 && slash + 1 < path.size())
            parent = hub->addWatch(slash == 0 ? QByteArray("/") : path.left(slash), ParentMask,
                                   this, &error);
        std::lock_guard lock(mutex);
        itemWatch = item;
        parentWatch = parent;
        name = path.mid(slash + 1);
        valid = true;
    }

    // Reader thread.
    void receive(std::vector<inotify::RawEvent> &events) override
    {
        std::lock_guard lock(mutex);
        quint32 bits = 0;
        for (const inotify::RawEvent &event : events) {
            if (event.wd == -1) {
                bits |= CheckIdentity;
            } else if (event.wd == itemWatch) {
                if (event.mask & IN_DELETE_SELF)
                    bits |= Delete;
                if (event.mask & IN_MOVE_SELF) {
                    bits |= Rename;
                    moved = true;
                }
                if (event.mask & IN_UNMOUNT)
                    bits |= Unmount;
            }
            // Once the item has moved, its old name in its old folder is no longer its own.
            if (event.wd == parentWatch && !moved && event.name == name &&
                (event.mask & (IN_DELETE | IN_MOVED_TO)))
                bits |= Delete;
        }
        if (!bits || cancelled)
            return;
        pending |= bits;
        if (std::exchange(scheduled, true))
            return;
        queue->async([self = shared_from_this()] { self->deliver(); });
    }

    // The caller's queue.
    void deliver()
    {
        std::lock_guard delivering(deliverMutex);
        quint32 bits = 0;
        {
            std::lock_guard lock(mutex);
            bits = std::exchange(pending, 0);
            scheduled = false;
            if (cancelled)
                return;
        }
        // Lost events may have moved or removed it: if its path no longer names it, the caller
        // is asked to look for it.
        if ((bits & CheckIdentity) && !(bits & (Delete | Rename)) && !wasMoved() &&
            !isStillAtPath())
            bits |= Rename;
        bits &= mask & PublicEvents;
        if (!bits || !handler)
            return;
        deliveringThread.store(std::this_thread::get_id());
        handler(bits);
        deliveringThread.store(std::thread::id());
    }

    void cancel()
    {
        {
            std::lock_guard lock(mutex);
            if (std::exchange(cancelled, true))
                return;
        }
        if (hub)
            hub->removeSubscriber(this);
        // Wait out a handler that is running, unless this is it.
        if (deliveringThread.load() != std::this_thread::get_id()) {
            std::lock_guard wait(deliverMutex);
        }
    }

    bool isValid() const
    {
        std::lock_guard lock(mutex);
        return valid;
    }

    bool wasMoved() const
    {
        std::lock_guard lock(mutex);
        return moved;
    }

    bool isCancelled() const
    {
        std::lock_guard lock(mutex);
        return cancelled;
    }

    bool isStillAtPath() const
    {
        struct stat st;
        return stat(path.constData(), &st) == 0 && st.st_dev == device && st.st_ino == inode;
    }

    const QByteArray path;
    const quint32 mask;
    const std::shared_ptr<SerialQueue> queue;
    const Handler handler;
    // Set up by start() before the source is handed out.
    std::shared_ptr<inotify::Hub> hub;
    dev_t device = 0;
    ino_t inode = 0;

private:
    mutable std::mutex mutex;
    quint32 pending = 0;
    bool scheduled = false;
    bool cancelled = false;
    bool moved = false;

public:
    // Set under the lock by start().
    bool valid = false;
    int itemWatch = -1;
    int parentWatch = -1;
    QByteArray name;

private:
    // Held while the handler runs, so that cancel() can wait it out.
    std::mutex deliverMutex;
    std::atomic<std::thread::id> deliveringThread;
};

FileSystemObjectSource::FileSystemObjectSource(const QString &path, quint32 mask,
                                               std::shared_ptr<SerialQueue> queue, Handler handler)
    : d(std::make_shared<State>(encodeFileName(cleanAbsolutePath(path)), mask, std::move(queue),
                                std::move(handler)))
{
    d->start();
}

FileSystemObjectSource::~FileSystemObjectSource()
{
    d->cancel();
}

bool FileSystemObjectSource::isValid() const
{
    return d->isValid();
}

QString FileSystemObjectSource::path() const
{
    return decodeFileName(d->path);
}

void FileSystemObjectSource::cancel()
{
    d->cancel();
}

bool FileSystemObjectSource::isCancelled() const
{
    return d->isCancelled();
}

} // namespace platform

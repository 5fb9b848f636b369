#include "FileSystemEventStream.h"

#include "FileNames.h"
#include "InotifyHub_p.h"
#include "OpenFolder.h"
#include "Paths.h"
#include "SelfChangeRegistry.h"
#include "platform/runtime/CoalescingTrigger.h"

#include <QHash>
#include <QMultiHash>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <mutex>
#include <utility>
#include <vector>

#include <sys/inotify.h>
#include <sys/stat.h>

namespace platform {

namespace {

using inotify::RawEvent;
using Flag = FileSystemEventStream::EventFlag;

constexpr quint32 ContentMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY |
    IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;
// An ancestor of the root matters only by the one name on the way to the root.
constexpr quint32 AncestorMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
    IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr quint32 EntryChangeMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr quint32 SelfGoneMask = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;

// An event whose changes this process noted (through FileOps) this recently is taken for our
// own. It covers the latency and a busy reader's backlog; the model's processing tolerates an
// event of ours that comes later.
constexpr qint64 SelfChangeWindowMs = 2000;

// The kinds of change an item event reports, as our own changes are matched by.
quint32 selfChangeKinds(quint32 flags)
{
    quint32 kinds = 0;
    if (flags & Flag::ItemCreated)
        kinds |= SelfChangeRegistry::Created;
    if (flags & Flag::ItemRemoved)
        kinds |= SelfChangeRegistry::Removed;
    if (flags & Flag::ItemRenamed)
        kinds |= SelfChangeRegistry::Renamed;
    if (flags &
        (Flag::ItemModified | Flag::ItemInodeMetaMod | Flag::ItemXattrMod | Flag::ItemChangeOwner |
         Flag::ItemFinderInfoMod))
        kinds |= SelfChangeRegistry::Modified;
    return kinds;
}

// Distinct paths one batch may hold; past it the batch becomes one must-scan event for the root,
// so that a storm cannot grow memory without bound.
constexpr int MaxPendingPaths = 65536;
// Events read but not yet taken by the stream's thread; past it they are dropped and the root
// must be scanned.
constexpr size_t MaxQueuedEvents = 262144;

// Events handled per taking of the stream's lock.
constexpr qsizetype EventsPerLock = 2048;

std::atomic<int> g_pendingPathLimit {MaxPendingPaths};

enum class Role { Ancestor, Root, Folder };

struct Watched
{
    Role role = Role::Folder;
    QByteArray path;
    // For an ancestor: the name of the next folder on the way to the root.
    QByteArray childName;
    // Mode and owners of a watched folder, to tell its attribute changes apart.
    mode_t mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    // Which folder was watched, to tell whether a path still leads to it.
    dev_t device = 0;
    ino_t inode = 0;
};

bool isSameOrBelow(const QByteArray &path, const QByteArray &folder)
{
    if (!path.startsWith(folder))
        return false;
    return path.size() == folder.size() || folder.endsWith('/') || path.at(folder.size()) == '/';
}

QByteArray cleanNativePath(const QString &path)
{
    return encodeFileName(cleanAbsolutePath(path));
}

// One batch in the making: one event per path, in the order each path was first seen.
class Batch
{
public:
    // `expected`: how many events are coming at most; the index is made that large at once
    // rather than grown (and rehashed) step by step through a storm.
    Batch(const QByteArray &root, int limit, qsizetype expected)
        : m_root(root)
        , m_limit(limit)
    {
        const qsizetype size = std::min<qsizetype>(expected, limit);
        m_index.reserve(size);
        m_entries.reserve(size_t(size));
    }

    // `emptied`: the event took the item away from the path (moved or removed it), so that,
    // as far as the events read tell, nothing is there now.
    void add(const QByteArray &path, quint32 flags, quint64 id, bool emptied = false)
    {
        if (m_collapsed)
            return;
        const auto it = m_index.constFind(path);
        if (it != m_index.constEnd()) {
            Entry &entry = m_entries[size_t(*it)];
            entry.flags |= flags;
            entry.id = id;
            entry.emptied = emptied;
            return;
        }
        if (m_index.size() >= m_limit) {
            collapse(id);
            return;
        }
        m_index.insert(path, qsizetype(m_entries.size()));
        m_entries.push_back({path, flags, id, false, emptied});
    }

    // An event about the root as a whole: never merged with the root's own item changes (which
    // would change how it is read) and never taken for our own.
    void addForRoot(quint32 flags, quint64 id)
    {
        for (Entry &entry : m_entries) {
            if (entry.forRoot && entry.flags == flags) {
                entry.id = id;
                return;
            }
        }
        m_entries.push_back({m_root, flags, id, true, false});
    }

    // A watched folder's attributes are compared once per batch, whichever side reports them.
    QHash<QByteArray, quint32> attributeFlags;

    QList<FileSystemEvent> take(bool ignoreSelf) const
    {
        QList<FileSystemEvent> events;
        events.reserve(qsizetype(m_entries.size()));
        SelfChangeRegistry &registry = SelfChangeRegistry::shared();
        // The items of one folder come together: each is read by its name in the folder, open
        // for the run, instead of by its whole path.
        OpenFolder folder;
        const Entry *current = nullptr;
        const std::function<FileIdentity()> readNow = [&folder, &current] {
            const char *name = nullptr;
            const int fd = folder.folderOf(current->path, &name);
            struct stat st;
            const int result = fd >= 0
                ? fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT)
                : fstatat(AT_FDCWD, current->path.constData(), &st,
                          AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT);
            return result == 0 ? FileIdentity(quint64(st.st_dev), quint64(st.st_ino))
                               : FileIdentity();
        };
        for (const Entry &entry : m_entries) {
            QString path = decodeFileName(entry.path);
            current = &entry;
            // A path the last event emptied is not looked up: a move of thousands of items would
            // look up every name it took away, each a search of its folder, under the folder's
            // lock that the move's next renames wait for.
            if (ignoreSelf && !entry.forRoot &&
                (entry.emptied ? registry.takeOwnChanges(path, selfChangeKinds(entry.flags),
                                                         SelfChangeWindowMs, FileIdentity())
                               : registry.takeOwnChanges(path, selfChangeKinds(entry.flags),
                                                         SelfChangeWindowMs, readNow)))
                continue;
            events.append({std::move(path), entry.flags, entry.id});
        }
        return events;
    }

private:
    struct Entry
    {
        QByteArray path;
        quint32 flags;
        quint64 id;
        bool forRoot;
        // The last event of the path took its item away.
        bool emptied;
    };

    void collapse(quint64 id)
    {
        std::vector<Entry> kept;
        for (Entry &entry : m_entries) {
            if (entry.forRoot)
                kept.push_back(std::move(entry));
        }
        m_entries.swap(kept);
        m_index.clear();
        m_index.squeeze();
        m_collapsed = true;
        addForRoot(Flag::UserDropped | Flag::MustScanSubDirs, id);
    }

    QByteArray m_root;
    int m_limit;
    bool m_collapsed = false;
    std::vector<Entry> m_entries;
    QHash<QByteArray, qsizetype> m_index;
};

} // namespace

class FileSystemEventStream::State final : public inotify::Subscriber
{
public:
    State(QByteArray rootPath, double latencySeconds, quint32 flags, Callback cb)
        : root(std::move(rootPath))
        , latency(latencySeconds)
        , createFlags(flags)
        , callback(std::move(cb))
    { }

    ~State() override { stop(); }

    // Reader thread.
    void receive(std::vector<RawEvent> &events) override
    {
        {
            std::lock_guard lock(queueMutex);
            if (queue.size() + events.size() > MaxQueuedEvents)
                queueOverflowed = true;
            else
                queue.insert(queue.end(), std::make_move_iterator(events.begin()),
                             std::make_move_iterator(events.end()));
        }
        trigger->trigger();
    }

    bool start()
    {
        std::lock_guard lock(mutex);
        if (invalidated)
            return false;
        if (running)
            return true;
        if (!hub)
            hub = inotify::Hub::shared();
        if (!hub)
            return false;
        hub->addSubscriber(this);
        running = true;
        armLocked();
        return true;
    }

    void stop()
    {
        std::lock_guard lock(mutex);
        if (!running)
            return;
        running = false;
        hub->removeSubscriber(this);
        watched.clear();
        contentByPath.clear();
        pendingDrop = false;
        std::lock_guard queueLock(queueMutex);
        queue.clear();
        queueOverflowed = false;
    }

    void invalidate()
    {
        stop();
        std::lock_guard lock(mutex);
        invalidated = true;
        hub.reset();
    }

    bool addFolder(const QByteArray &path)
    {
        if (!isSameOrBelow(path, root))
            return false;
        if (path == root)
            return true;
        std::lock_guard lock(mutex);
        if (!running || contentByPath.contains(path)) {
            struct stat st;
            if (stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
                return false;
        } else {
            Watched folder;
            folder.role = Role::Folder;
            folder.path = path;
            if (!watchLocked(folder, ContentMask))
                return false;
        }
        requested.append(path);
        return true;
    }

    void removeFolder(const QByteArray &path)
    {
        std::lock_guard lock(mutex);
        if (!requested.removeOne(path) || requested.contains(path))
            return;
        const auto found = contentByPath.constFind(path);
        if (found == contentByPath.constEnd() || path == root)
            return;
        const int wd = *found;
        contentByPath.erase(found);
        for (auto it = watched.find(wd); it != watched.end() && it.key() == wd;) {
            if (it->role == Role::Folder && it->path == path)
                it = watched.erase(it);
            else
                ++it;
        }
        hub->removeWatch(wd, this);
    }

    // The stream's thread, when the latency has passed since the first unhandled event.
    void process()
    {
        std::vector<RawEvent> events;
        bool overflowed = false;
        {
            std::lock_guard lock(queueMutex);
            events.swap(queue);
            overflowed = std::exchange(queueOverflowed, false);
        }
        const qsizetype count = qsizetype(events.size());
        Batch batch(root, g_pendingPathLimit.load(), count);
        // A move's two halves are paired by cookie, so that watched folders follow it.
        QHash<quint32, qsizetype> movedTo;
        for (qsizetype i = 0; i < count; ++i) {
            if (events[size_t(i)].mask & IN_MOVED_TO)
                movedTo.insert(events[size_t(i)].cookie, i);
        }
        // The lock is taken for a slice of events at a time, so that an owner adding a folder
        // during a storm waits a few milliseconds at most.
        qsizetype next = 0;
        do {
            std::lock_guard lock(mutex);
            if (!running)
                return;
            if (next == 0 && std::exchange(pendingDrop, false))
                batch.addForRoot(Flag::KernelDropped | Flag::MustScanSubDirs,
                                 inotify::Hub::currentEventId());
            const qsizetype end = std::min(count, next + EventsPerLock);
            for (; next < end; ++next)
                handleLocked(events, next, movedTo, batch);
            if (next == count && overflowed) {
                // Changes were lost, folder moves among them: find every folder again by path.
                batch.addForRoot(Flag::UserDropped | Flag::MustScanSubDirs,
                                 inotify::Hub::currentEventId());
                rearmLocked();
            }
        } while (next < count);
        // Outside the lock: the owner may add folders meanwhile.
        const QList<FileSystemEvent> delivered =
            batch.take(createFlags & FileSystemEventStream::IgnoreSelf);
        if (delivered.isEmpty())
            return;
        quint64 latest = latestEventId.load();
        for (const FileSystemEvent &event : std::as_const(delivered))
            latest = std::max(latest, event.eventId);
        latestEventId.store(latest);
        if (callback) {
            inHandler = true;
            callback(delivered);
            inHandler = false;
        }
    }

    QStringList folders() const
    {
        std::lock_guard lock(mutex);
        QStringList list;
        for (const QByteArray &path : requested) {
            const QString name = decodeFileName(path);
            if (!list.contains(name))
                list.append(name);
        }
        return list;
    }

    bool isRunning() const
    {
        std::lock_guard lock(mutex);
        return running;
    }

    const QByteArray root;
    const double latency;
    const quint32 createFlags;
    const Callback callback;
    // Lives on the stream's thread; triggered from the reader thread.
    CoalescingTrigger *trigger = nullptr;
    // The stream's thread only.
    bool inHandler = false;
    std::atomic<quint64> latestEventId {0};

private:
    void handleLocked(const std::vector<RawEvent> &events, qsizetype index,
                      const QHash<quint32, qsizetype> &movedTo, Batch &batch)
    {
        const RawEvent &event = events[size_t(index)];
        if (event.wd == -1) {
            if (event.mask & IN_Q_OVERFLOW) {
                batch.addForRoot(Flag::KernelDropped | Flag::MustScanSubDirs, event.id);
                rearmLocked();
            }
            return;
        }
        const QList<Watched> entries = watched.values(event.wd);
        if (entries.isEmpty())
            return;
        if (event.mask & IN_IGNORED) {
            forgetLocked(event.wd, entries, batch, event.id);
            return;
        }
        for (const Watched &entry : entries) {
            if (entry.role == Role::Ancestor) {
                if ((event.mask & SelfGoneMask) ||
                    (event.name == entry.childName && (event.mask & EntryChangeMask) &&
                     !rootPathLeadsToWatchedRootLocked())) {
                    rootChangedLocked(batch, event.id);
                    return;
                }
                continue;
            }
            if (!handleContentLocked(entry, events, index, movedTo, batch))
                return;
        }
    }

    // Returns false when the table was rebuilt and the event's other entries are gone.
    bool handleContentLocked(const Watched &folder, const std::vector<RawEvent> &events,
                             qsizetype index, const QHash<quint32, qsizetype> &movedTo,
                             Batch &batch)
    {
        const RawEvent &event = events[size_t(index)];
        if (event.name.isEmpty()) {
            if (event.mask & SelfGoneMask) {
                if (folder.role == Role::Root) {
                    rootChangedLocked(batch, event.id);
                    return false;
                }
                if (event.mask & IN_MOVE_SELF) {
                    // A move between watched folders was followed from the parent's side; any
                    // other move takes the folder out of sight.
                    if (!contentByPath.contains(parentPath(folder.path))) {
                        batch.add(folder.path, Flag::ItemRenamed | Flag::ItemIsDir, event.id);
                        dropFoldersLocked(folder.path);
                    }
                } else if (event.mask & IN_DELETE_SELF) {
                    batch.add(folder.path, Flag::ItemRemoved | Flag::ItemIsDir, event.id);
                }
                return true;
            }
            if (event.mask & IN_ATTRIB)
                batch.add(folder.path, attributeFlagsLocked(folder.path, batch) | Flag::ItemIsDir,
                          event.id);
            return true;
        }

        const QByteArray path = childPath(folder.path, event.name);
        const quint32 kind = (event.mask & IN_ISDIR) ? Flag::ItemIsDir : Flag::ItemIsFile;
        if (event.mask & IN_CREATE)
            batch.add(path, Flag::ItemCreated | kind, event.id);
        if (event.mask & IN_DELETE)
            batch.add(path, Flag::ItemRemoved | kind, event.id, true);
        if (event.mask & IN_MODIFY)
            batch.add(path, Flag::ItemModified | kind, event.id);
        if (event.mask & IN_ATTRIB)
            batch.add(path, attributeFlagsLocked(path, batch) | kind, event.id);
        if (event.mask & (IN_MOVED_FROM | IN_MOVED_TO))
            batch.add(path, Flag::ItemRenamed | kind, event.id, event.mask & IN_MOVED_FROM);
        if ((event.mask & IN_MOVED_FROM) && (event.mask & IN_ISDIR) &&
            hasFoldersAtOrBelowLocked(path)) {
            const QByteArray destination = moveDestinationLocked(events, index, movedTo);
            if (destination.isEmpty())
                dropFoldersLocked(path);
            else
                renameFoldersLocked(path, destination);
        }
        return true;
    }

    QByteArray moveDestinationLocked(const std::vector<RawEvent> &events, qsizetype index,
                                     const QHash<quint32, qsizetype> &movedTo) const
    {
        const qsizetype to = movedTo.value(events[size_t(index)].cookie, -1);
        if (to <= index)
            return {};
        const RawEvent &arrival = events[size_t(to)];
        for (auto it = watched.find(arrival.wd); it != watched.end() && it.key() == arrival.wd;
             ++it) {
            if (it->role != Role::Ancestor)
                return childPath(it->path, arrival.name);
        }
        return {};
    }

    // inotify cannot say which attribute changed. For a watched folder, whose mode and owners
    // are known, a changed mode is inode metadata, changed owners are an owner change and
    // anything else is taken for extended attributes; other items get both metadata flags.
    quint32 attributeFlagsLocked(const QByteArray &path, Batch &batch)
    {
        constexpr quint32 Unknown = Flag::ItemInodeMetaMod | Flag::ItemXattrMod;
        const auto cached = batch.attributeFlags.constFind(path);
        if (cached != batch.attributeFlags.constEnd())
            return *cached;
        const auto found = contentByPath.constFind(path);
        if (found == contentByPath.constEnd())
            return Unknown;
        struct stat st;
        if (stat(path.constData(), &st) != 0)
            return Unknown;
        quint32 flags = 0;
        for (auto it = watched.find(*found); it != watched.end() && it.key() == *found; ++it) {
            if (it->role == Role::Ancestor || it->path != path)
                continue;
            if (it->mode != st.st_mode)
                flags |= Flag::ItemInodeMetaMod;
            if (it->uid != st.st_uid || it->gid != st.st_gid)
                flags |= Flag::ItemChangeOwner;
            it->mode = st.st_mode;
            it->uid = st.st_uid;
            it->gid = st.st_gid;
        }
        if (!flags)
            flags = Flag::ItemXattrMod;
        batch.attributeFlags.insert(path, flags);
        return flags;
    }

    // The kernel ended a watch: its folder is gone or its file system was unmounted.
    void forgetLocked(int wd, const QList<Watched> &entries, Batch &batch, quint64 id)
    {
        watched.remove(wd);
        bool onTheWayToRoot = false;
        for (const Watched &entry : entries) {
            if (entry.role == Role::Folder) {
                contentByPath.remove(entry.path);
                requested.removeAll(entry.path);
            } else {
                onTheWayToRoot = true;
            }
        }
        if (onTheWayToRoot)
            rootChangedLocked(batch, id);
    }

    // Whether the root's path still leads to the folder that is watched as the root. A name on
    // the way to the root that was made, removed or moved and is back where it was changes
    // nothing; so does an event the kernel queued before this stream watched that folder, which
    // other streams of the process share and which can be read only later, under load.
    bool rootPathLeadsToWatchedRootLocked() const
    {
        const int wd = contentByPath.value(root, -1);
        if (wd < 0)
            return false;
        struct stat st;
        if (stat(root.constData(), &st) != 0)
            return false;
        for (auto it = watched.find(wd); it != watched.end() && it.key() == wd; ++it) {
            if (it->role == Role::Root)
                return it->device == st.st_dev && it->inode == st.st_ino;
        }
        return false;
    }

    void rootChangedLocked(Batch &batch, quint64 id)
    {
        if (createFlags & FileSystemEventStream::WatchRoot)
            batch.addForRoot(Flag::RootChanged, id);
        // The root's path may now lead elsewhere, or nowhere: watch by path again.
        rearmLocked();
    }

    bool hasFoldersAtOrBelowLocked(const QByteArray &path) const
    {
        for (auto it = contentByPath.cbegin(); it != contentByPath.cend(); ++it) {
            if (isSameOrBelow(it.key(), path))
                return true;
        }
        for (const QByteArray &folder : requested) {
            if (isSameOrBelow(folder, path))
                return true;
        }
        return false;
    }

    void dropFoldersLocked(const QByteArray &path)
    {
        for (auto it = watched.begin(); it != watched.end();) {
            if (it->role == Role::Folder && isSameOrBelow(it->path, path)) {
                contentByPath.remove(it->path);
                hub->removeWatch(it.key(), this);
                it = watched.erase(it);
            } else {
                ++it;
            }
        }
        requested.removeIf([&](const QByteArray &folder) { return isSameOrBelow(folder, path); });
    }

    void renameFoldersLocked(const QByteArray &from, const QByteArray &to)
    {
        const auto renamed = [&](const QByteArray &path) { return to + path.mid(from.size()); };
        for (auto it = watched.begin(); it != watched.end(); ++it) {
            if (it->role == Role::Folder && isSameOrBelow(it->path, from)) {
                contentByPath.remove(it->path);
                it->path = renamed(it->path);
                contentByPath.insert(it->path, it.key());
            }
        }
        for (QByteArray &folder : requested) {
            if (isSameOrBelow(folder, from))
                folder = renamed(folder);
        }
    }

    bool watchLocked(Watched entry, quint32 mask)
    {
        struct stat st;
        if (stat(entry.path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return false;
        entry.mode = st.st_mode;
        entry.uid = st.st_uid;
        entry.gid = st.st_gid;
        entry.device = st.st_dev;
        entry.inode = st.st_ino;
        int error = 0;
        const int wd = hub->addWatch(entry.path, mask, this, &error);
        if (wd < 0) {
            if (error == ENOSPC && !pendingDrop) {
                pendingDrop = true;
                trigger->trigger();
            }
            return false;
        }
        if (entry.role != Role::Ancestor)
            contentByPath.insert(entry.path, wd);
        watched.insert(wd, std::move(entry));
        return true;
    }

    // Watches the ancestors, the root and the owner's folders by their paths now.
    void armLocked()
    {
        if (createFlags & FileSystemEventStream::WatchRoot) {
            QByteArray ancestor("/");
            const QList<QByteArray> names = root.split('/');
            for (const QByteArray &name : names) {
                if (name.isEmpty())
                    continue;
                Watched entry;
                entry.role = Role::Ancestor;
                entry.path = ancestor;
                entry.childName = name;
                // Nothing below a missing folder can exist.
                if (!watchLocked(entry, AncestorMask))
                    break;
                ancestor = childPath(ancestor, name);
            }
        }
        Watched rootEntry;
        rootEntry.role = Role::Root;
        rootEntry.path = root;
        if (!watchLocked(rootEntry, ContentMask)) {
            requested.clear();
            return;
        }
        const QList<QByteArray> folders = requested;
        for (const QByteArray &path : folders) {
            if (contentByPath.contains(path))
                continue;
            Watched folder;
            folder.role = Role::Folder;
            folder.path = path;
            // A folder that is gone leaves the set; one that found the watch table full stays
            // in it, for the next try.
            if (!watchLocked(folder, ContentMask) && !pendingDrop)
                requested.removeAll(path);
        }
    }

    // New watches are taken before the old ones are given back, so that folders that are still
    // where they were keep their kernel watch throughout.
    void rearmLocked()
    {
        QMultiHash<int, Watched> old;
        old.swap(watched);
        contentByPath.clear();
        armLocked();
        for (auto it = old.cbegin(); it != old.cend(); ++it)
            hub->removeWatch(it.key(), this);
    }

public:
    mutable std::mutex mutex;
    std::shared_ptr<inotify::Hub> hub;
    bool running = false;
    bool invalidated = false;
    // A watch could not be added for lack of room: the next batch tells the owner to scan.
    bool pendingDrop = false;
    // The owner's folders, once per addWatchedFolder(), by their current paths.
    QList<QByteArray> requested;
    QMultiHash<int, Watched> watched;
    // The root and the owner's folders that are watched now.
    QHash<QByteArray, int> contentByPath;

    std::mutex queueMutex;
    std::vector<RawEvent> queue;
    bool queueOverflowed = false;
};

FileSystemEventStream::FileSystemEventStream(const QString &rootPath, double latency,
                                             quint32 createFlags, Callback callback)
    : d(std::make_shared<State>(cleanNativePath(rootPath), latency, createFlags,
                                std::move(callback)))
{
    std::weak_ptr<State> weak = d;
    d->trigger = new CoalescingTrigger(latency, [weak] {
        if (const auto state = weak.lock())
            state->process();
    });
}

FileSystemEventStream::~FileSystemEventStream()
{
    d->invalidate();
    // Destroyed by its own callback, the trigger is still running its handler.
    if (d->inHandler || d->trigger->thread() != QThread::currentThread())
        d->trigger->deleteLater();
    else
        delete d->trigger;
}

bool FileSystemEventStream::start()
{
    return d->start();
}

void FileSystemEventStream::stop()
{
    d->stop();
}

void FileSystemEventStream::invalidate()
{
    d->invalidate();
}

bool FileSystemEventStream::addWatchedFolder(const QString &path)
{
    return d->addFolder(cleanNativePath(path));
}

void FileSystemEventStream::removeWatchedFolder(const QString &path)
{
    d->removeFolder(cleanNativePath(path));
}

QStringList FileSystemEventStream::watchedFolders() const
{
    return d->folders();
}

QString FileSystemEventStream::rootPath() const
{
    return decodeFileName(d->root);
}

double FileSystemEventStream::latency() const
{
    return d->latency;
}

quint32 FileSystemEventStream::createFlags() const
{
    return d->createFlags;
}

bool FileSystemEventStream::isRunning() const
{
    return d->isRunning();
}

quint64 FileSystemEventStream::latestEventId() const
{
    return d->latestEventId.load();
}

quint64 FileSystemEventStream::currentEventId()
{
    return inotify::Hub::currentEventId();
}

int FileSystemEventStream::kernelWatchCountForTesting()
{
    const auto hub = inotify::Hub::existing();
    return hub ? hub->kernelWatchCount() : 0;
}

void FileSystemEventStream::simulateQueueOverflowForTesting()
{
    if (const auto hub = inotify::Hub::existing())
        hub->simulateOverflow();
}

void FileSystemEventStream::setReaderPausedForTesting(bool paused)
{
    if (const auto hub = inotify::Hub::existing())
        hub->setReaderPaused(paused);
}

void FileSystemEventStream::setWatchLimitForTesting(int limit)
{
    inotify::Hub::setWatchLimit(limit);
}

void FileSystemEventStream::setPendingPathLimitForTesting(int limit)
{
    g_pendingPathLimit.store(limit < 0 ? MaxPendingPaths : limit);
}

} // namespace platform

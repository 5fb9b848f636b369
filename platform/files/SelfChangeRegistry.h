// A record of the changes this process makes, so that the file-system event stream can tell our
// own changes from those of other programs. Each change is noted before it is made, with the item
// then at its path; an event is taken for ours only when noted changes account for every kind of
// change it reports, and each noted creation or removal accounts for one event only. An operation
// that fails without changing its path withdraws its note.
#pragma once

#include "FileIdentity.h"
#include "lhplatform_export.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVarLengthArray>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {

class LHPLATFORM_EXPORT SelfChangeRegistry
{
public:
    // How long a change is remembered; queries can look back at most this far.
    static constexpr qint64 RetentionMs = 10000;

    // The kinds of change an event reports at a path.
    enum Change : quint32 {
        Created = 0x1,
        Removed = 0x2,
        Renamed = 0x4, // to or from the path: told apart by whether something is there now
        Modified = 0x8, // contents or attributes
    };

    // Names one note, so that the operation that made it can withdraw it.
    struct Token
    {
        QString path;
        quint64 serial = 0;
    };

    static SelfChangeRegistry &shared();

    SelfChangeRegistry() = default;
    SelfChangeRegistry(const SelfChangeRegistry &) = delete;
    SelfChangeRegistry &operator=(const SelfChangeRegistry &) = delete;

    // Notes that this process is changing `path` now. Call it before the change, so that an
    // event caused by the change always finds the note. What the change can do follows from the
    // item at the path now: where there is none, create one (and write it); where there is one,
    // remove, replace or change it. Thread-safe.
    Token noteChange(const QString &path);
    Token noteChange(const QByteArray &nativePath);
    // The same for a change that can do only `changes` (Change bits): a change to an item that
    // stays in place notes Modified, so that another program's removal of it is never ours.
    Token noteChange(const QString &path, quint32 changes);
    // The same as noteChange(path) when the caller has just looked the item up itself.
    Token noteChangeOfItem(const QString &path, const FileIdentity &before);
    // The same for an exclusive creation, which fails where anything is at `path` already (and
    // its note is then withdrawn): nothing is there, so nothing needs to be looked up. Copies note
    // one per item, and a look-up each would slow them down.
    Token noteCreation(const QString &path);
    // One item of noteChangesOfItems: its path and the item the caller has just looked up there
    // (invalid: nothing is there, so the change can only create one).
    struct ItemChange
    {
        QString path;
        FileIdentity before;
    };
    // noteChangeOfItem for each of `items` under one lock, for an operation on many items that
    // notes a run of them ahead of its changes. The tokens follow the order of `items`.
    QList<Token> noteChangesOfItems(const QList<ItemChange> &items);
    // Withdraws the note of an operation that failed without changing its path, so that it takes
    // no other program's change there for ours. The notes of other operations on the path stay.
    // Thread-safe.
    void withdrawChange(const Token &token);
    // The same for several notes under one lock.
    void withdrawChanges(const QList<Token> &tokens);

    // Whether this process noted `path` within the last `milliseconds`. Thread-safe.
    bool didChangeWithin(const QString &path, qint64 milliseconds) const;

    // Whether every change of `changes` (Change bits) that an event reports at `path` is one of
    // ours noted within the last `milliseconds`. The noted creations and removals that account for
    // them are used up, whatever the answer, so that another program's later change of the same
    // kind is never taken for ours. A removal is ours only where a change of ours began with an
    // item there that is gone now. Without any change bits: whether the path was noted at all.
    // Reads the path's identity. Thread-safe.
    bool takeOwnChanges(const QString &path, quint32 changes, qint64 milliseconds);
    // The same where the caller knows what is at `path` now (invalid: nothing), so that the path
    // is not read: the event stream, when the last event it read there took the item away.
    bool takeOwnChanges(const QString &path, quint32 changes, qint64 milliseconds,
                        const FileIdentity &now);
    // The same with `readNow` reading what is at `path` now, called only for a path with notes
    // (and outside the registry's lock): the event stream reads it by name in the open folder.
    bool takeOwnChanges(const QString &path, quint32 changes, qint64 milliseconds,
                        const std::function<FileIdentity()> &readNow);

    // Forgets every note (tests and a fresh start).
    void clear();

private:
    // A path with its hash, worked out once: the paths of one folder's items are mostly of one
    // length, and a look-up that compared each key it probes in full cost more than the rest.
    struct PathKey
    {
        QString path;
        size_t hash = 0;
        PathKey() = default;
        explicit PathKey(const QString &p);
        bool operator==(const PathKey &other) const
        {
            return hash == other.hash && path == other.path;
        }
        friend size_t qHash(const PathKey &key, size_t seed) noexcept { return key.hash ^ seed; }
    };
    struct Note
    {
        PathKey key;
        qint64 timeMs = 0;
        // The serial of the path's note made before this one, or 0.
        quint64 previous = 0;
        quint32 changes = 0; // what the change can do
        bool creationTaken = false;
        bool removalTaken = false;
        bool withdrawn = false;
        FileIdentity before; // invalid: nothing was at the path
        FileIdentity made; // what a creation of ours put there, once its event came
    };
    // The notes in the order they were made, which is the order of their times (taken under the
    // lock) and of their expiry, in chunks of a fixed size: a move of thousands of items notes
    // each of them twice, and neither a list per path nor an allocation per note is made for
    // that, and memory let go is taken again.
    static constexpr qsizetype NotesPerChunk = 1024;
    struct Chunk
    {
        std::array<Note, NotesPerChunk> notes;
    };

    Token addNote(const QString &path, const FileIdentity &before, quint32 changes);
    Token addNoteLocked(const QString &path, const FileIdentity &before, quint32 changes,
                        qint64 timeMs);
    void withdrawLocked(const Token &token);
    void pruneLocked(qint64 now);
    // The note with serial `serial`, which is kept.
    Note &noteLocked(quint64 serial) const;
    // The notes of `key` made within `milliseconds` before `now` and not withdrawn, oldest
    // first.
    using NoteList = QVarLengthArray<Note *, 8>;
    NoteList notesOfLocked(const PathKey &key, qint64 milliseconds, qint64 now) const;

    bool didChangeWithinLocked(const PathKey &key, qint64 milliseconds, qint64 now) const;
    // takeOwnChanges once the item at the path (`now`) is known, at `time`.
    bool takeOwnChangesLocked(const PathKey &key, quint32 changes, qint64 milliseconds,
                              const FileIdentity &now, qint64 time);

    mutable std::mutex m_mutex;
    // The serial of each noted path's newest note; its notes link back from there.
    QHash<PathKey, quint64> m_newest;
    std::deque<std::unique_ptr<Chunk>> m_chunks;
    // A chunk whose notes all expired, kept for the next ones.
    std::unique_ptr<Chunk> m_spare;
    // Serials: the first note of the first chunk, the oldest note kept, the next note's.
    quint64 m_chunksStart = 1;
    quint64 m_first = 1;
    quint64 m_next = 1;
};

} // namespace platform

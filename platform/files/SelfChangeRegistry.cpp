#include "SelfChangeRegistry.h"

#include "FileNames.h"

#include <algorithm>
#include <iterator>

#include <time.h>

namespace platform {

namespace {

qint64 nowMs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// A new note lets at most this many expired ones go. A burst of notes after a quiet while
// (thousands of files moved again) then lets the last burst's notes go a few at a time, instead
// of all of them in its first note, under the lock that the watcher's look-ups wait for. More
// than one, so that the expired notes go faster than new ones come.
constexpr int ExpiredNotesLetGoPerNote = 4;

} // namespace

SelfChangeRegistry::PathKey::PathKey(const QString &p)
    : path(p)
    , hash(qHash(QStringView(p), 0))
{ }

SelfChangeRegistry &SelfChangeRegistry::shared()
{
    static SelfChangeRegistry registry;
    return registry;
}

SelfChangeRegistry::Token SelfChangeRegistry::noteChange(const QString &path)
{
    return noteChangeOfItem(path, FileIdentity::ofItem(path));
}

namespace {

// What a change can do that began with `before` at its path.
quint32 changesFrom(const FileIdentity &before)
{
    return before.isValid()
        ? SelfChangeRegistry::Removed | SelfChangeRegistry::Created | SelfChangeRegistry::Modified
        : SelfChangeRegistry::Created | SelfChangeRegistry::Modified;
}

} // namespace

SelfChangeRegistry::Token SelfChangeRegistry::noteChangeOfItem(const QString &path,
                                                               const FileIdentity &before)
{
    return addNote(path, before, changesFrom(before));
}

QList<SelfChangeRegistry::Token>
SelfChangeRegistry::noteChangesOfItems(const QList<ItemChange> &items)
{
    QList<Token> tokens;
    tokens.reserve(items.size());
    std::lock_guard lock(m_mutex);
    const qint64 time = nowMs();
    for (const ItemChange &item : items)
        tokens.append(addNoteLocked(item.path, item.before, changesFrom(item.before), time));
    return tokens;
}

SelfChangeRegistry::Token SelfChangeRegistry::noteChange(const QString &path, quint32 changes)
{
    return addNote(path, FileIdentity::ofItem(path), changes);
}

SelfChangeRegistry::Token SelfChangeRegistry::noteCreation(const QString &path)
{
    return addNote(path, FileIdentity(), Created | Modified);
}

SelfChangeRegistry::Token SelfChangeRegistry::addNote(const QString &path,
                                                      const FileIdentity &before, quint32 changes)
{
    std::lock_guard lock(m_mutex);
    return addNoteLocked(path, before, changes, nowMs());
}

SelfChangeRegistry::Token SelfChangeRegistry::addNoteLocked(const QString &path,
                                                            const FileIdentity &before,
                                                            quint32 changes, qint64 timeMs)
{
    pruneLocked(timeMs);
    if (m_next - m_chunksStart == quint64(m_chunks.size()) * NotesPerChunk)
        m_chunks.push_back(m_spare ? std::move(m_spare) : std::make_unique<Chunk>());
    const quint64 serial = m_next++;
    Note &note = noteLocked(serial);
    note.key = PathKey(path);
    note.timeMs = timeMs;
    note.changes = changes;
    note.creationTaken = false;
    note.removalTaken = false;
    note.withdrawn = false;
    note.before = before;
    note.made = FileIdentity();
    quint64 &newest = m_newest[note.key];
    note.previous = newest;
    newest = serial;
    return {path, serial};
}

SelfChangeRegistry::Token SelfChangeRegistry::noteChange(const QByteArray &nativePath)
{
    return noteChange(decodeFileName(nativePath));
}

void SelfChangeRegistry::withdrawChange(const Token &token)
{
    std::lock_guard lock(m_mutex);
    withdrawLocked(token);
}

void SelfChangeRegistry::withdrawChanges(const QList<Token> &tokens)
{
    std::lock_guard lock(m_mutex);
    for (const Token &token : tokens)
        withdrawLocked(token);
}

void SelfChangeRegistry::withdrawLocked(const Token &token)
{
    if (token.serial < m_first || token.serial >= m_next)
        return;
    Note &note = noteLocked(token.serial);
    if (note.key.path == token.path)
        note.withdrawn = true;
}

SelfChangeRegistry::Note &SelfChangeRegistry::noteLocked(quint64 serial) const
{
    Q_ASSERT(serial >= m_chunksStart && serial < m_next);
    const quint64 offset = serial - m_chunksStart;
    return m_chunks[size_t(offset / NotesPerChunk)]->notes[size_t(offset % NotesPerChunk)];
}

SelfChangeRegistry::NoteList
SelfChangeRegistry::notesOfLocked(const PathKey &key, qint64 milliseconds, qint64 now) const
{
    NoteList notes;
    const auto it = m_newest.constFind(key);
    if (it == m_newest.constEnd())
        return notes;
    milliseconds = std::min(milliseconds, RetentionMs);
    for (quint64 serial = *it; serial >= m_first;) {
        Note &note = noteLocked(serial);
        if (now - note.timeMs > milliseconds)
            break;
        if (!note.withdrawn)
            notes.append(&note);
        serial = note.previous;
    }
    std::reverse(notes.begin(), notes.end());
    return notes;
}

bool SelfChangeRegistry::didChangeWithinLocked(const PathKey &key, qint64 milliseconds,
                                               qint64 now) const
{
    // Newest first, and a path's notes are in the order they were made, which is the order of
    // their times: the first note that is not too old answers.
    const auto it = m_newest.constFind(key);
    if (it == m_newest.constEnd())
        return false;
    milliseconds = std::min(milliseconds, RetentionMs);
    for (quint64 serial = *it; serial >= m_first;) {
        const Note &note = noteLocked(serial);
        if (now - note.timeMs > milliseconds)
            return false;
        if (!note.withdrawn)
            return true;
        serial = note.previous;
    }
    return false;
}

bool SelfChangeRegistry::didChangeWithin(const QString &path, qint64 milliseconds) const
{
    const PathKey key(path);
    const qint64 now = nowMs();
    std::lock_guard lock(m_mutex);
    return didChangeWithinLocked(key, milliseconds, now);
}

bool SelfChangeRegistry::takeOwnChanges(const QString &path, quint32 changes, qint64 milliseconds)
{
    return takeOwnChanges(path, changes, milliseconds,
                          [&path] { return FileIdentity::ofItem(path); });
}

bool SelfChangeRegistry::takeOwnChanges(const QString &path, quint32 changes, qint64 milliseconds,
                                        const std::function<FileIdentity()> &readNow)
{
    const PathKey key(path);
    {
        const qint64 now = nowMs();
        std::lock_guard lock(m_mutex);
        if (!didChangeWithinLocked(key, milliseconds, now))
            return false;
    }
    if (!changes)
        return true;
    // Outside the lock: a system call.
    const FileIdentity now = readNow();
    const qint64 time = nowMs();
    std::lock_guard lock(m_mutex);
    return takeOwnChangesLocked(key, changes, milliseconds, now, time);
}

bool SelfChangeRegistry::takeOwnChanges(const QString &path, quint32 changes, qint64 milliseconds,
                                        const FileIdentity &now)
{
    const PathKey key(path);
    const qint64 time = nowMs();
    std::lock_guard lock(m_mutex);
    if (!changes)
        return didChangeWithinLocked(key, milliseconds, time);
    return takeOwnChangesLocked(key, changes, milliseconds, now, time);
}

bool SelfChangeRegistry::takeOwnChangesLocked(const PathKey &key, quint32 changes,
                                              qint64 milliseconds, const FileIdentity &now,
                                              qint64 time)
{
    // Only notes within the window can account for the event.
    const NoteList notes = notesOfLocked(key, milliseconds, time);
    if (notes.isEmpty())
        return false;
    const auto recent = [&](const Note &note, Change change) {
        return time - note.timeMs <= milliseconds && (note.changes & change);
    };
    // A change that began where nothing was could only create; one that began with an item there
    // creates only by putting another in its place.
    const auto canCreate = [&](const Note &note) {
        return recent(note, Created) && !note.creationTaken &&
            (!note.before.isValid() || (now.isValid() && now != note.before));
    };
    // It must have begun with an item there that is gone now: the removal of what is still there
    // is someone else's, and so is one after a change of ours that began with nothing there (it
    // left an item, it removed none) or that changes an item in place.
    const auto canRemove = [&](const Note &note) {
        return recent(note, Removed) && !note.removalTaken && note.before.isValid() &&
            now != note.before;
    };
    // A change to the item a change of ours began with or made; where nothing is left, the
    // event's removal or the scan it leads to tells the rest.
    const auto canModify = [&](const Note &note) {
        if (!recent(note, Modified))
            return false;
        if (!now.isValid())
            return true;
        if (note.before.isValid())
            return now == note.before || now == note.made;
        return !note.made.isValid() || now == note.made;
    };
    const auto find = [&](const auto &accounts) -> Note * {
        const auto found = std::find_if(notes.begin(), notes.end(),
                                        [&](const Note *note) { return accounts(*note); });
        return found == notes.end() ? nullptr : *found;
    };

    bool ours = true;
    // A rename reports an arrival where something is there now, else a departure; one that
    // stands for both halves (the path was renamed to and away again) takes both notes it finds.
    const bool arrived = (changes & Created) || ((changes & Renamed) && now.isValid());
    const bool departed = (changes & Removed) || ((changes & Renamed) && !now.isValid());
    if (arrived || (changes & Renamed)) {
        if (Note *note = find(canCreate)) {
            note->creationTaken = true;
            note->made = now;
        } else if (arrived) {
            ours = false;
        }
    }
    if (departed || (changes & Renamed)) {
        if (Note *note = find(canRemove))
            note->removalTaken = true;
        else if (departed)
            ours = false;
    }
    if ((changes & Modified) && !find(canModify))
        ours = false;
    return ours;
}

void SelfChangeRegistry::clear()
{
    std::lock_guard lock(m_mutex);
    m_newest.clear();
    m_chunks.clear();
    // Serials go on rising, so that no token made before names a later note.
    m_chunksStart = m_first = m_next;
}

void SelfChangeRegistry::pruneLocked(qint64 now)
{
    // A path noted again keeps its newer notes, which no longer link back to the expired ones.
    // Expired notes not let go yet are too old for any query.
    for (int letGo = 0; letGo < ExpiredNotesLetGoPerNote && m_first < m_next; ++letGo) {
        Note &note = noteLocked(m_first);
        if (now - note.timeMs <= RetentionMs)
            break;
        const auto it = m_newest.find(note.key);
        if (it != m_newest.end() && *it == m_first)
            m_newest.erase(it);
        note.key = PathKey();
        if (++m_first - m_chunksStart == NotesPerChunk) {
            if (!m_spare)
                m_spare = std::move(m_chunks.front());
            m_chunks.pop_front();
            m_chunksStart += NotesPerChunk;
        }
    }
}

} // namespace platform

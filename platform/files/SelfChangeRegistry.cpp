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
    const qint64 time = nowMs();
    std::lock_guard lock(m_mutex);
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
    const qint64 time = nowMs();
    std::lock_guard lock(m_mutex);
    return addNoteLocked(path, before, changes, time);
}

SelfChangeRegistry::Token SelfChangeRegistry::addNoteLocked(const QString &path,
                                                            const FileIdentity &before,
                                                            quint32 changes, qint64 timeMs)
{
    Note note;
    note.timeMs = timeMs;
    note.changes = changes;
    note.before = before;
    note.serial = ++m_lastSerial;
    pruneLocked(timeMs);
    PathKey key(path);
    m_changes[key].append(note);
    m_expiries.push_back({timeMs, std::move(key)});
    return {path, note.serial};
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
    const auto it = m_changes.find(PathKey(token.path));
    if (it == m_changes.end())
        return;
    it->removeIf([&](const Note &note) { return note.serial == token.serial; });
    if (it->isEmpty())
        m_changes.erase(it);
}

bool SelfChangeRegistry::didChangeWithinLocked(const PathKey &key, qint64 milliseconds,
                                               qint64 now) const
{
    const auto it = m_changes.constFind(key);
    if (it == m_changes.constEnd())
        return false;
    return std::any_of(it->cbegin(), it->cend(),
                       [&](const Note &note) { return now - note.timeMs <= milliseconds; });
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
    const FileIdentity now = FileIdentity::ofItem(path);
    const qint64 time = nowMs();

    std::lock_guard lock(m_mutex);
    const auto it = m_changes.find(key);
    if (it == m_changes.end())
        return false;
    Notes &notes = *it;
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
    const auto find = [&](const auto &accounts) {
        const auto found = std::find_if(notes.begin(), notes.end(), accounts);
        return found == notes.end() ? nullptr : &*found;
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
    m_changes.clear();
    m_expiries.clear();
}

void SelfChangeRegistry::pruneLocked(qint64 now)
{
    // A path noted again keeps its newer notes; one whose notes were withdrawn is gone already.
    while (!m_expiries.empty() && now - m_expiries.front().timeMs > RetentionMs) {
        const auto it = m_changes.find(m_expiries.front().key);
        if (it != m_changes.end()) {
            it->removeIf([now](const Note &note) { return now - note.timeMs > RetentionMs; });
            if (it->isEmpty())
                m_changes.erase(it);
        }
        m_expiries.pop_front();
    }
}

} // namespace platform

/*
 * Keeps view-state records in one hash keyed by the exact folder URL, with one mutex around each
 * access. A tree looks a record up, adds it if absent, counts itself in through the record, and
 * later counts itself out by URL.
 */
#include "LHDirectoryStateRestoreInMemoryCache.h"

LHDirectoryStateRestoreInMemoryCache *
LHDirectoryStateRestoreInMemoryCache::sharedStateRestoreInMemoryCache()
{
    static LHDirectoryStateRestoreInMemoryCache cache;
    return &cache;
}

LHDirectoryStateRestorePtr
LHDirectoryStateRestoreInMemoryCache::stateRestoreForURLKey(const QUrl &url) const
{
    std::lock_guard lock(m_mutex);
    return _stateRestorCache.value(url);
}

void LHDirectoryStateRestoreInMemoryCache::addStateRestoreToInMemoryCacheForURLKey(
    const LHDirectoryStateRestorePtr &record, const QUrl &url)
{
    if (!record)
        return;
    std::lock_guard lock(m_mutex);
    _stateRestorCache.insert(url, record);
}

void LHDirectoryStateRestoreInMemoryCache::incrementStateRestoreRefCount(
    const LHDirectoryStateRestorePtr &record)
{
    if (!record)
        return;
    // The holder count lives in the record, not here. Taking the cache's lock for it keeps a new
    // holder from slipping in between the countdown and the discard check in
    // decrementStateRestoreRefCountForURLKey().
    std::lock_guard lock(m_mutex);
    record->beginContentAccess();
}

void LHDirectoryStateRestoreInMemoryCache::decrementStateRestoreRefCountForURLKey(const QUrl &url)
{
    if (url.isEmpty())
        return;
    std::lock_guard lock(m_mutex);
    const auto it = _stateRestorCache.find(url);
    if (it == _stateRestorCache.end())
        return;
    it.value()->endContentAccess();
    if (it.value()->isContentDiscarded())
        _stateRestorCache.erase(it);
}

qsizetype LHDirectoryStateRestoreInMemoryCache::count() const
{
    std::lock_guard lock(m_mutex);
    return _stateRestorCache.size();
}

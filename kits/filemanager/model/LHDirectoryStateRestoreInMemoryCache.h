// The view-state records in use, shared by every directory tree on the same folder URL. Each
// holding tree counts once; a record leaves when its last holder lets it go. Entries live only
// while trees hold them, so the cache needs no other limit and never drops a record in use.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "LHDirectoryStateRestore.h"

#include <QHash>
#include <QString>
#include <QUrl>

#include <mutex>

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHDirectoryStateRestoreInMemoryCache
{
public:
    static constexpr const char *CacheName = "com.lhfmak.stateresoteinmemcache";

    static LHDirectoryStateRestoreInMemoryCache *sharedStateRestoreInMemoryCache();

    LHDirectoryStateRestoreInMemoryCache() = default;
    LHDirectoryStateRestoreInMemoryCache(const LHDirectoryStateRestoreInMemoryCache &) = delete;
    LHDirectoryStateRestoreInMemoryCache &
    operator=(const LHDirectoryStateRestoreInMemoryCache &) = delete;

    QString name() const { return QString::fromLatin1(CacheName); }

    // The record cached under the folder URL (compared exactly, trailing slash included).
    LHDirectoryStateRestorePtr stateRestoreForURLKey(const QUrl &url) const;
    void addStateRestoreToInMemoryCacheForURLKey(const LHDirectoryStateRestorePtr &record,
                                                 const QUrl &url);
    void incrementStateRestoreRefCount(const LHDirectoryStateRestorePtr &record);
    // Takes one holder back from the record under `url`; the record leaves at none.
    void decrementStateRestoreRefCountForURLKey(const QUrl &url);

    qsizetype count() const;

private:
    mutable std::mutex m_mutex;
    QHash<QUrl, LHDirectoryStateRestorePtr> _stateRestorCache;
};

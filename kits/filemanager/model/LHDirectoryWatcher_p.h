// How the directory watcher turns one batch of stream events into change records, apart from its
// thread, so that batches the system rarely produces can be tested directly.
#pragma once

#include "LHDirectoryWatcher.h"

#include "platform/files/FileSystemEventStream.h"

#include <QList>
#include <QUrl>

#include <atomic>

struct LHDirectoryWatcherStreamChanges
{
    LHDirectoryWatcherChangeArray rootLevel;
    LHDirectoryWatcherChangeArray descendants;
};

// The watched folder itself, or an item directly inside it (either URL with or without its
// trailing slash).
bool LHDirectoryWatcherIsRootLevelURL(const QUrl &url, const QUrl &watchedURL);

// One record per event, hidden names dropped unless the policy includes them, split into
// root-level and descendant records, must-scan records passed through `table` when there is one,
// renames gathered into one group per folder. Gives up (answering nothing) once `cancelled` is
// set.
LHDirectoryWatcherStreamChanges
LHDirectoryWatcherChangesForStreamEvents(const QUrl &watchedURL, qint64 includeHiddenFilesPolicy,
                                         const QList<platform::FileSystemEvent> &events,
                                         LHDirectoryWatcherContentModifiedDateCacheTable *table,
                                         const std::atomic<bool> *cancelled = nullptr);

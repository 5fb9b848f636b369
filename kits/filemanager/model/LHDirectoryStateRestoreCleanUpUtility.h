// Once per launch, in the background: removes the state files that no folder names any more,
// keeping for a while those of folders on volumes that are not mounted now.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include <QDateTime>

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHDirectoryStateRestoreCleanUpUtility
{
public:
    static constexpr const char *QueueLabel = "com.lhfmak.staterestorecleanuputility";

    // How long a state file of a folder on an unmounted volume stays after its last save: the
    // more state files there are, the shorter.
    static constexpr qint64 FewEntriesMaxAgeSeconds = 2592000; // 30 days
    static constexpr qint64 SomeEntriesMaxAgeSeconds = 864000; // 10 days
    static constexpr qint64 ManyEntriesMaxAgeSeconds = 432000; // 5 days
    static constexpr qsizetype SomeEntriesCount = 500;
    static constexpr qsizetype ManyEntriesCount = 1000;

    static qint64 maxAgeSecondsForEntryCount(qsizetype count);

    // Starts the clean-up on its own background queue.
    static void runUtility();
    // The clean-up itself, judging ages as of `now`; blocks.
    static void cleanUpStateFiles(const QDateTime &now);
    // For tests: waits until every clean-up started so far has finished.
    static void waitUntilFinishedForTesting();
};

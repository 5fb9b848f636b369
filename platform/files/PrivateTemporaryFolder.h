// Private temporary folders: one per task, made with mkdtemp (mode 0700) under the program's cache
// folder instead of the shared /tmp, so that no other user can see, replace or fill what a task
// writes there. A folder's name starts with the owning process's id and start time, so that the
// folders of processes that ended without tidying up can be recognised and removed later.
#pragma once

#include "lhplatform_export.h"
#include "platform/runtime/Error.h"

#include <QString>

namespace platform {

class LHPLATFORM_EXPORT PrivateTemporaryFolder
{
public:
    // The folder holding every task's folder: the program's cache folder, then "Temporary".
    static QString rootPath();

    // A new empty folder of this process (0700) inside rootPath(), which is made (0700) when
    // missing. Its path, or empty with `error` set.
    static QString makeFolder(Error *error = nullptr);

    // Removes a folder made by makeFolder() with everything in it. Anything that does not lie
    // directly inside rootPath() is refused and left alone. Blocks: call it off the main thread
    // where the folder may hold much.
    static Error removeFolder(const QString &path);

    // Removes the folders whose owning process no longer runs (the program calls it at start);
    // answers how many went. Entries that makeFolder() did not name are left alone.
    static int removeFoldersOfEndedProcesses();

    // For tests: another root folder; empty restores the cache folder.
    static void setRootPathForTesting(const QString &path);
};

} // namespace platform

/*
 * Probes the folder with access() and converts the result into a write error for its path.
 */
#include "LHFileCreationError.h"

#include "platform/files/FileNames.h"
#include "platform/files/FileOps.h"
#include "platform/files/Paths.h"

#include <cerrno>
#include <unistd.h>

platform::Error lhfm_creationErrorForFolder(const QUrl &folder)
{
    const QString path = platform::localPathWithoutTrailingSlashes(folder);
    // errno counts only after access() fails; success leaves EIO.
    const int err = ::access(platform::encodeFileName(path).constData(), W_OK) == 0 ? EIO : errno;
    return platform::FileOps::errorForErrno(err, path, platform::FileOps::Access::Write);
}

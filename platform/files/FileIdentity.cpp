#include "FileIdentity.h"

#include "FileOps.h"

#include "FileNames.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace platform {

namespace {

FileIdentity identityOf(const QString &path, int flags, Error *error)
{
    struct statx st
    { };
    if (statx(AT_FDCWD, encodeFileName(path).constData(), flags, STATX_INO, &st) != 0) {
        // Building the error costs more than the call; only callers that read it pay for it.
        if (error)
            *error = FileOps::errorForErrno(errno, path, FileOps::Access::Read);
        return {};
    }
    return FileIdentity(makedev(st.stx_dev_major, st.stx_dev_minor), st.stx_ino);
}

} // namespace

FileIdentity FileIdentity::ofItem(const QString &path, Error *error)
{
    return identityOf(path, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, error);
}

FileIdentity FileIdentity::ofTarget(const QString &path, Error *error)
{
    return identityOf(path, AT_NO_AUTOMOUNT, error);
}

} // namespace platform

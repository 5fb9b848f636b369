// Walking the entries of an open folder listing, shared by the copy engine and FileOps' removal.
#pragma once

#include "FileOps.h"
#include "FileOps_p.h"

#include <QByteArray>

#include <cerrno>
#include <dirent.h>

namespace platform::fileops {

inline bool isDotOrDotDot(const char *name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// Calls `visit(const dirent &)` for each entry of `listing` (the folder `path`) but "." and
// "..", until one answers an error, which is then the answer. A listing that cannot be read to
// its end answers a read error for `path`.
template<typename Visit>
Error forEachEntry(DIR *listing, const QByteArray &path, Visit &&visit)
{
    for (;;) {
        // readdir tells its end from its failure only by errno.
        errno = 0;
        const dirent *entry = readdir(listing);
        if (!entry) {
            if (errno != 0)
                return FileOps::errorForErrno(errno, decoded(path), FileOps::Access::Read);
            return {};
        }
        if (isDotOrDotDot(entry->d_name))
            continue;
        if (Error error = visit(*entry))
            return error;
    }
}

} // namespace platform::fileops

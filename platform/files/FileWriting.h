// Writing whole files so that they survive a crash: every byte written, flushed to disk, and the
// folder entry flushed too. The one place that knows how, for settings, state files and copies.
#pragma once

#include "lhplatform_export.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <sys/types.h>

namespace platform {

// Writes all of `data` to `fd`, through short writes and interruptions. On failure returns
// false with errno set.
LHPLATFORM_EXPORT bool writeAll(int fd, QByteArrayView data);

// Flushes the folder `folder` (native bytes), so that a creation or rename in it is on disk.
// Returns 0 or the errno of the step that failed.
LHPLATFORM_EXPORT int syncFolder(const QByteArray &folder);

struct AtomicWriteOptions
{
    // Where the temporary file is written (on the same file system); empty: beside the target.
    QString stagingFolder;
    // The temporary file's name is this and six random characters.
    QByteArray stagingPrefix = ".qb-save-";
    // The mode of a new file, less the umask; a replaced file keeps its own.
    mode_t newFileMode = 0666;
};

// Replaces the file at `path` with `data`, whole or not at all: a temporary file is written,
// flushed and renamed over `path`, then the folder is flushed. Whatever is at `path` is
// replaced, never written through: a link there is replaced by the file and what it pointed to
// stays untouched. Returns 0 or the errno of the step that failed, and then `path` is as it was
// and no temporary file is left.
LHPLATFORM_EXPORT int writeFileAtomically(const QString &path, QByteArrayView data,
                                          const AtomicWriteOptions &options = {});

// The process's file-creation mask, read without changing it (umask() would, for all threads).
mode_t currentUmask();

} // namespace platform

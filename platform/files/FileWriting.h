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

// Replaces the file at `path` with `data`, whole or not at all: a temporary file in the same
// folder (or in `stagingFolder`, on the same file system) is written, flushed and renamed over
// `path`, then the folder is flushed. Whatever is at `path` is replaced, never written through: a
// link there is replaced by the file and what it pointed to stays untouched. A replaced file's
// mode is kept; a new file gets 0666 less the umask. Returns 0 or the errno of the step that
// failed, and then `path` is as it was and no temporary file is left.
LHPLATFORM_EXPORT int writeFileAtomically(const QString &path, QByteArrayView data,
                                          const QString &stagingFolder = {});

// The process's file-creation mask, read without changing it (umask() would, for all threads).
mode_t currentUmask();

} // namespace platform

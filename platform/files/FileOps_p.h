// What FileOps and its copy engine share: paths as the kernel's bytes, errors, and the note
// every change leaves in the self-change registry.
#pragma once

#include "SelfChangeRegistry.h"
#include "platform/runtime/Error.h"

#include <QByteArray>
#include <QString>

namespace platform::fileops {

QString tr(const char *text);
// The last name of `path`, for messages.
QString displayName(const QString &path);
Error makeError(qint64 code, const QString &description, const QString &path, int err = 0);

// A cleaned path as bytes for system calls, and back; names that are not UTF-8 survive both ways.
QByteArray native(const QString &path);
QString decoded(const QByteArray &path);

// Our own changes are noted before they happen, so that their events always find the note,
// and the cached facts of the path are dropped. A step that then fails without changing the
// path withdraws its note, so that another program's change there right after is not taken for
// ours.
SelfChangeRegistry::Token touch(const QByteArray &path);
// The same before an exclusive creation at `path` (O_EXCL, mkdir, symlink, mknod), which fails
// where anything is there.
SelfChangeRegistry::Token touchCreating(const QByteArray &path);
// Keeps errno.
void withdraw(const SelfChangeRegistry::Token &note);

QByteArray parentOf(const QByteArray &path);
// Whether `inner` lies below `outer`, judged by real paths of the folders that hold
// them (so that links cannot hide it). `inner` need not exist yet.
bool isSameOrInside(const QByteArray &inner, const QByteArray &outer);

} // namespace platform::fileops

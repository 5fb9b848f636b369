// File names as the kernel keeps them (bytes) and as the rest of the program speaks of them
// (text), converted without loss. Names that are not valid UTF-8 (left by old archives or other
// systems) must still name exactly their own file: each byte that is not part of a valid UTF-8
// sequence becomes one lone surrogate U+DC80..U+DCFF and turns back into that byte. Such text
// never comes from valid UTF-8, so distinct names stay distinct both ways.
//
// Every name or path that crosses between a system call and a QString goes through these two
// functions, never through QFile::encodeName/decodeName or QDir/QFileInfo, which replace invalid
// bytes with U+FFFD and so make several files look like one.
#pragma once

#include "lhplatform_export.h"
#include "platform/runtime/Error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringView>
#include <QUrl>

namespace platform {

// The text for a name or path the kernel gave as bytes.
LHPLATFORM_EXPORT QString decodeFileName(QByteArrayView bytes);
// The bytes for a name or path decodeFileName gave (or any other text).
LHPLATFORM_EXPORT QByteArray encodeFileName(QStringView name);
// Whether `name` carries bytes that are not UTF-8. Such a name can name a file within this
// program but cannot travel as text to another program (a URL on the clipboard, a launch
// argument): callers refuse with a clear error there rather than hand over another name.
LHPLATFORM_EXPORT bool hasUndecodableBytes(QStringView name);
// `name` for showing to the user: each byte that is not UTF-8 shows as U+FFFD.
LHPLATFORM_EXPORT QString displayFileName(QStringView name);
// Opens `file` (not yet open) for reading the file at `path` by the name's own bytes, where
// QFile's own open would look for another name. A FIFO does not block the open. False, with
// errno set, when the file cannot be opened.
LHPLATFORM_EXPORT bool openForReading(QFile &file, const QString &path);
// A file URI for the local absolute `path` that carries the name's own bytes: each byte but the
// unreserved ones and '/' percent-encoded, as file URIs carry names that are not UTF-8. Another
// start of this program reads it back with localPathOfFileURI.
LHPLATFORM_EXPORT QString fileURIOfPath(const QString &path);
// The local path of `uri`, a file URI read from text (another program's, or another start's),
// its escapes taken as the name's bytes; empty when it is no local file URI. QUrl::toLocalFile
// would turn each escaped byte that is not UTF-8 into U+FFFD and name another file.
LHPLATFORM_EXPORT QString localPathOfFileURI(const QUrl &uri);
// Null when every local file among `urls` can be named to another program; otherwise the error
// that names the first one that cannot, by its display name.
LHPLATFORM_EXPORT Error errorForFilesThatCannotLeave(const QList<QUrl> &urls);

} // namespace platform

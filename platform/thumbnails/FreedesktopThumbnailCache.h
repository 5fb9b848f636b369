// The thumbnail cache that Linux file managers and image viewers share (~/.cache/thumbnails):
// PNG files named by the MD5 of the file's URI in one folder per size, valid while their
// Thumb::URI and Thumb::MTime keys match the file. What we make is written back, so other
// programs use our thumbnails and we use theirs.
#pragma once

#include "lhplatform_export.h"
#include "platform/runtime/Error.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace platform {

class LHPLATFORM_EXPORT FreedesktopThumbnailCache
{
public:
    // The four sizes of the cache, by the longest edge of their thumbnails.
    enum class Flavour { Normal, Large, XLarge, XXLarge };

    static int edgeOf(Flavour flavour);
    static QString folderNameOf(Flavour flavour);
    // The smallest flavour whose thumbnails are at least `edge` pixels; the largest for bigger
    // edges.
    static Flavour flavourForEdge(int edge);

    // The cache folder: "thumbnails" in the user's cache location (XDG_CACHE_HOME, else
    // ~/.cache). Tests run with QStandardPaths' test mode, where it lies below $HOME/.qttest.
    static QString rootPath();
    // The file URI of an absolute path, escaped as GLib's g_filename_to_uri does, so that the
    // names we compute match those of GNOME's programs.
    static QByteArray uriForPath(const QString &absolutePath);
    // Where the thumbnail of `absolutePath` in `flavour` lives, valid or not.
    static QString thumbnailPath(const QString &absolutePath, Flavour flavour);

    // A valid thumbnail of the file at `absolutePath` whose longer edge is at most `edge`
    // (shrunk from a larger flavour when needed); null when none is cached or the cached one
    // belongs to an older version of the file. Reads only the cache, never the file's content.
    static QImage find(const QString &absolutePath, int edge);

    // Stores `thumbnail` of the file at `absolutePath` in `flavour` with the file's URI,
    // modification time, size and `mimeType`: written to a temporary file (mode 0600) and
    // renamed over the old thumbnail, so readers never see half a file. `sourceMTime` is the
    // modification time (seconds) the file had when the thumbnail was made; when the file has
    // changed since, nothing is stored. Files inside the cache itself get no thumbnails. False
    // and `error` when nothing was stored.
    static bool store(const QString &absolutePath, const QImage &thumbnail, Flavour flavour,
                      const QString &mimeType, qint64 sourceMTime, Error *error = nullptr);

    // The modification time of the regular file at `absolutePath` in whole seconds, as the
    // cache compares it; -1 when there is no such file.
    static qint64 modificationTimeOf(const QString &absolutePath);
};

} // namespace platform

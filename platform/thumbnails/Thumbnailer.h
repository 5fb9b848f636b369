// Thumbnails of files: taken from the shared freedesktop thumbnail cache when it holds a valid
// one, otherwise made by the generator for the file's type (Qt's image readers, SVG, PDF,
// JPEG 2000, Photoshop) and written back to that cache. Safe to call from any thread; callers
// run it in the background.
#pragma once

#include "lhplatform_export.h"
#include "platform/runtime/Error.h"

#include <QImage>
#include <QMimeType>
#include <QString>
#include <QStringList>

namespace platform {

class LHPLATFORM_EXPORT Thumbnailer
{
public:
    // The MIME types (canonical names) a thumbnail can be made for.
    static QStringList supportedMimeTypes();
    static bool supportsMimeType(const QString &name);

    // The thumbnail of the file at `path` with its longer edge at most `maxEdge`: from the
    // cache, else made at the cache size that holds `maxEdge`, stored (in the background), and
    // shrunk to `maxEdge`. A null image and `error` for files without a generator, too large or
    // unreadable.
    static QImage thumbnail(const QString &path, int maxEdge, Error *error = nullptr);
    // Returns once the thumbnails made so far are in the cache (or could not be written).
    static void waitForPendingWrites();

    // Makes the thumbnail from the file itself, bypassing the cache.
    static QImage generate(const QString &path, const QMimeType &type, int maxEdge,
                           Error *error = nullptr);
};

} // namespace platform

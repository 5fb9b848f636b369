// Thumbnails of the image formats Qt reads (PNG, JPEG, WebP, TIFF, GIF, BMP, ICNS, ...): decoded
// at reduced size where the format allows it, turned upright by their orientation tag, within
// the thumbnail limits.
#pragma once

#include "lhplatform_export.h"
#include "platform/runtime/Error.h"

#include <QImage>
#include <QString>

namespace platform {

class LHPLATFORM_EXPORT RasterThumbnailReader
{
public:
    // The image at `path` with its longer edge at most `maxEdge`; a null image and `error` when
    // the file cannot be read, is damaged, cut short or too large.
    static QImage read(const QString &path, int maxEdge, Error *error = nullptr);
    // The same, the image fitted within `box` with its aspect kept (a preview's own size).
    static QImage read(const QString &path, const QSize &box, Error *error = nullptr);

    // The whole image at `path` at its largest size within the limits, for formats such as ICNS
    // that carry several sizes of one picture.
    static QImage readLargest(const QString &path, int maxEdge, Error *error = nullptr);

    // Sets QImageReader's allocation limit to the thumbnail limit; once per process.
    static void applyAllocationLimit();
};

} // namespace platform

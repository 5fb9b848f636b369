// Thumbnails of SVG documents (plain and gzip-compressed), drawn at the thumbnail size.
#pragma once

#include "lhplatform_export.h"
#include "platform/runtime/Error.h"

#include <QImage>
#include <QString>

namespace platform {

class LHPLATFORM_EXPORT SvgThumbnailRenderer
{
public:
    // The drawing at `path` scaled so that its longer edge is `maxEdge`, on a transparent
    // background; a null image and `error` when the document cannot be read or drawn.
    static QImage render(const QString &path, int maxEdge, Error *error = nullptr);
};

} // namespace platform

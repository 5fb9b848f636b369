// JPEG 2000 images (JP2 files and bare J2K codestreams) through libopenjp2, decoded at the
// smallest resolution level that still covers the thumbnail size.
#pragma once

#include "lhplatform_export.h"
#include "platform/runtime/Error.h"

#include <QImage>
#include <QString>

class QIODevice;

namespace platform {

class LHPLATFORM_EXPORT Jpeg2000Reader
{
public:
    // Whether `header` (the first bytes of a file) starts a JP2 file or a J2K codestream.
    static bool canRead(const QByteArray &header);

    // The image with its longer edge at most `maxEdge`; a null image and `error` when the data
    // is not JPEG 2000, is damaged or cut short, or announces more pixels than the limit. The
    // device must be open and allow seeking (a file or a buffer).
    static QImage read(QIODevice *device, int maxEdge, Error *error = nullptr);
    static QImage read(const QString &path, int maxEdge, Error *error = nullptr);
};

} // namespace platform

// Photoshop documents (PSD and large-document PSB): only the flattened composite image is read,
// shrunk while it is decoded so that the full-size picture never sits in memory. Every length,
// count and offset in the file is checked before it is used.
#pragma once

#include "lhplatform_export.h"
#include "platform/runtime/Error.h"

#include <QImage>
#include <QString>

class QIODevice;

namespace platform {

class LHPLATFORM_EXPORT PsdReader
{
public:
    // Whether `header` (the first bytes of a file) starts a PSD or PSB document.
    static bool canRead(const QByteArray &header);

    // The composite image with its longer edge at most `maxEdge`; a null image and `error` when
    // the data is damaged, cut short, of a kind not supported (Lab, multichannel, 32 bits per
    // channel, zip-compressed composite) or larger than the thumbnail limits. The device must be
    // open and allow seeking (a file or a buffer).
    static QImage read(QIODevice *device, int maxEdge, Error *error = nullptr);
    static QImage read(const QString &path, int maxEdge, Error *error = nullptr);
};

} // namespace platform

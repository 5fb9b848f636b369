// File icons as images of a given pixel size, for code off the main thread (thumbnail loaders):
// the icons come from FileIcons on the main thread and the images are kept by type and size,
// so each is made once.
#pragma once

#include "lhplatform_export.h"

#include <QImage>
#include <QString>

namespace platform {

class LHPLATFORM_EXPORT FileIconImages
{
public:
    // The icon of the file at `path` (a folder's icon for folders) as a `size` × `size` image;
    // null when the theme has none. Any thread: off the main thread an image not yet made is
    // made by the main thread while the caller waits, so the main thread must never wait for
    // such a caller.
    static QImage imageForFile(const QString &path, int size);
    // The icon of the MIME type `mimeType`, likewise.
    static QImage imageForMimeType(const QString &mimeType, int size);
};

} // namespace platform

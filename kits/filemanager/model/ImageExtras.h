// A thumbnail of a file for places that show one image per file: the file's own picture read at
// a reduced size where it is an image, else the icon of its type.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include <QImage>
#include <QSizeF>
#include <QUrl>

// An image of exactly `maxSize` (in device-independent pixels, at the primary screen's pixel
// ratio); the picture keeps its aspect and is centred. A null image when there is no icon either.
// May be called on any thread; reading a large image takes time.
LHFILEMANAGERAPPLICATIONKIT_EXPORT QImage lhfmk_imageFromQuicklookThumbnailOfFileMaxSizeIconMode(
    const QUrl &url, const QSizeF &maxSize, bool iconMode);

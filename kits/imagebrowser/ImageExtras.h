// Thumbnails of files as images: the kit's counterpart of the system's thumbnail service, with
// the file's icon as the fallback.
#pragma once

#include "lhimagebrowsercollectionviewkit_export.h"

#include <QImage>
#include <QSize>
#include <QUrl>

// A thumbnail of the file at `fileURL` fitting `maxSize` (points); else the icon of the file,
// else the icon of its type, at that size; null when none of them exists. Images carry the
// screen's device pixel ratio. `iconMode` asks for the look of an icon, which thumbnails here
// do not change. Any thread; it reads the file, so callers run it in the background.
LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT QImage
lhibvk_imageFromQuicklookThumbnailOfFile(const QUrl &fileURL, const QSize &maxSize, bool iconMode);

// The thumbnail alone: from the shared thumbnail cache or made by the generator for the file's
// type, its longer side at most `maxSize` points times the screen's scale; null when none can
// be made.
LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT QImage
lhibvk_createCGImageFromQuicklookRepresentationOfFileAtURL(const QUrl &fileURL,
                                                           const QSize &maxSize, bool iconMode);

// One entry of the thumbnail cache: for a file with thumbnails, one image per ICNS size (in a
// cache of their own, so single sizes can go while the entry stays); for other files, the one
// icon that serves every size.
#pragma once

#include "lhimagebrowsercollectionviewkit_export.h"

#include "platform/runtime/Cache.h"

#include <QImage>
#include <QString>

#include <memory>

class LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT LHCachedImageThumbnail
{
public:
    using SizeCache = platform::Cache<qint64, QImage>;

    // With `isImageFileType`, an entry holding `image` under `size`; otherwise `image` answers
    // every size.
    LHCachedImageThumbnail(const QImage &image, qint64 size, bool isImageFileType,
                           const QString &cacheKey);
    // An image-type entry holding the one image of an ICNS file under each ICNS size.
    LHCachedImageThumbnail(const QImage &icnsImage, const QString &cacheKey);

    LHCachedImageThumbnail(const LHCachedImageThumbnail &) = delete;
    LHCachedImageThumbnail &operator=(const LHCachedImageThumbnail &) = delete;

    bool isImageFileType() const { return _isImageFileType; }
    QString cacheKey() const { return _cacheKey; }
    // Present only for image-type entries. Safe across threads.
    SizeCache *thumbnailSizeCache() const { return _thumbnailSizeCache.get(); }

    // No effect on an entry without a size cache.
    void addImageRepresentationForSize(const QImage &image, qint64 size);
    void addICNSImageRepresentation(const QImage &image);

    // The image for exactly `size` (an icon entry's one image for any size); null when that
    // size is not held.
    QImage imageRepresentationForSize(qint64 size) const;
    // The first image held at the sizes tried for `size`, in their fixed order; null when none
    // is held or `size` is no ICNS size.
    QImage lookForFallbackImageNearSize(qint64 size) const;

    // Bytes of the images this entry holds on its own (an icon shared by a type counts nothing).
    qint64 cost() const;

private:
    QImage _imageForNonImageFileType;
    bool _isImageFileType = false;
    QString _cacheKey;
    std::unique_ptr<SizeCache> _thumbnailSizeCache;
};

/*
 * Keeps the images of one cache entry in one of two forms, chosen at construction: a size cache
 * for image files, or a single icon. Whether the size cache exists tells the two apart from then
 * on, and lookups, additions and the cost test for it. A caller asks for the exact size first and
 * turns to the fallback search when that gives a null image.
 */
#include "LHCachedImageThumbnail.h"

#include "LHImageBrowserKitFoundation.h"

#include <QList>

namespace {

constexpr const char *SizeCacheName = "lh.imagebrowserview.cachedimagethumbnail.imagethumbnail";
// One image per ICNS size at most.
constexpr qsizetype SizeCacheCountLimit = 7;

// The sizes tried, in order, when the asked size is missing: the next larger sizes first (a
// larger image shrinks well), smaller ones last.
QList<qint64> fallbackSizesFor(qint64 size)
{
    switch (size) {
    case 16:
        return {32, 64, 128, 256, 512, 1024};
    case 32:
        return {64, 16, 128, 256, 512, 1024};
    case 64:
        return {32, 128, 256, 512, 1024, 16};
    case 128:
        return {256, 512, 64, 1024, 32, 16};
    case 256:
        return {512, 1024, 128};
    case 512:
        return {1024, 256, 128};
    case 1024:
        return {512, 256, 128};
    // A size outside the list has no fallbacks, so the search ends with a null image.
    default:
        return {};
    }
}

qint64 bytesOf(const QImage &image)
{
    return image.isNull() ? 0 : image.sizeInBytes();
}

} // namespace

LHCachedImageThumbnail::LHCachedImageThumbnail(const QImage &image, qint64 size,
                                               bool isImageFileType, const QString &cacheKey)
    : _isImageFileType(isImageFileType)
    , _cacheKey(cacheKey)
{
    if (_isImageFileType) {
        _thumbnailSizeCache = std::make_unique<SizeCache>(SizeCacheCountLimit);
        _thumbnailSizeCache->setName(QLatin1String(SizeCacheName));
        // The size cache may drop this image later, so a lookup has to be ready for null even at
        // the size given here.
        _thumbnailSizeCache->setObjectForKey(image, size);
    } else {
        _imageForNonImageFileType = image;
    }
}

LHCachedImageThumbnail::LHCachedImageThumbnail(const QImage &icnsImage, const QString &cacheKey)
    : _isImageFileType(true)
    , _cacheKey(cacheKey)
    , _thumbnailSizeCache(std::make_unique<SizeCache>(SizeCacheCountLimit))
{
    _thumbnailSizeCache->setName(QLatin1String(SizeCacheName));
    addICNSImageRepresentation(icnsImage);
}

void LHCachedImageThumbnail::addImageRepresentationForSize(const QImage &image, qint64 size)
{
    if (_thumbnailSizeCache)
        _thumbnailSizeCache->setObjectForKey(image, size);
}

void LHCachedImageThumbnail::addICNSImageRepresentation(const QImage &image)
{
    // The copies share one set of pixels and so one QImage::cacheKey, by which cost() recognises
    // them.
    for (qint64 size : lhibvk_allPossibleICNSSizes())
        addImageRepresentationForSize(image, size);
}

QImage LHCachedImageThumbnail::imageRepresentationForSize(qint64 size) const
{
    if (!_thumbnailSizeCache)
        return _imageForNonImageFileType;
    return _thumbnailSizeCache->objectForKey(size).value_or(QImage());
}

QImage LHCachedImageThumbnail::lookForFallbackImageNearSize(qint64 size) const
{
    for (qint64 candidate : fallbackSizesFor(size)) {
        const QImage image = imageRepresentationForSize(candidate);
        if (!image.isNull())
            return image;
    }
    return {};
}

qint64 LHCachedImageThumbnail::cost() const
{
    if (!_thumbnailSizeCache)
        return 0;
    // An ICNS entry holds one image under every size: count each distinct image once.
    qint64 total = 0;
    QList<qint64> seen;
    for (qint64 size : lhibvk_allPossibleICNSSizes()) {
        const QImage image = imageRepresentationForSize(size);
        // A 1024 by 1024 image of 4 bytes per pixel, held under several sizes, thus adds 4194304
        // bytes once.
        if (image.isNull() || seen.contains(image.cacheKey()))
            continue;
        seen.append(image.cacheKey());
        total += bytesOf(image);
    }
    return total;
}

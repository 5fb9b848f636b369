// Bounds that every thumbnail generator keeps, so that a hostile or broken file costs a failure
// and never the process: what is not read, what is not decoded, and how much may be allocated.
#pragma once

#include <QSize>

#include <algorithm>

namespace platform::thumbnails {

// Files above this size are not thumbnailed at all; their icon stands in.
inline constexpr qint64 MaxFileSize = qint64(256) * 1024 * 1024;
// Images whose header announces more pixels than this are not decoded (a 200-megapixel image is
// larger than any camera makes).
inline constexpr qint64 MaxPixelCount = qint64(200) * 1000 * 1000;
// QImageReader's per-image allocation limit in megabytes while thumbnails are made.
inline constexpr int AllocationLimitMegabytes = 256;
// SVG documents are read into memory whole, so they get a tighter bound.
inline constexpr qint64 MaxSvgFileSize = qint64(32) * 1024 * 1024;

// The size of an image of `source` that fits a square of `maxEdge` with its aspect kept; images
// already small enough keep their size, and no side shrinks below one pixel.
inline QSize fittedSize(const QSize &source, int maxEdge)
{
    if (source.isEmpty() || maxEdge <= 0)
        return {};
    if (source.width() <= maxEdge && source.height() <= maxEdge)
        return source;
    if (source.width() >= source.height()) {
        const qint64 h = (qint64(source.height()) * maxEdge + source.width() / 2) / source.width();
        return {maxEdge, int(std::max<qint64>(1, h))};
    }
    const qint64 w = (qint64(source.width()) * maxEdge + source.height() / 2) / source.height();
    return {int(std::max<qint64>(1, w)), maxEdge};
}

// Whether an image of `width` × `height` pixels stays within MaxPixelCount.
inline bool pixelCountAllowed(qint64 width, qint64 height)
{
    return width > 0 && height > 0 && width <= MaxPixelCount / height;
}

} // namespace platform::thumbnails

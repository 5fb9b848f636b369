// Image size and tint helpers of the program.
#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QSizeF>

// The largest pixel width and, separately, the largest pixel height among the icon's pixmaps
// (every mode and state); 0 by 0 when it has none.
QSize trueImageSize(const QIcon &icon);
// The image's size in pixels.
QSize trueImageSize(const QImage &image);
QSize trueImageSize(const QPixmap &pixmap);

// A copy whose opaque parts take `color` (painted over the whole image with source-atop, so
// transparency is kept); with an invalid colour, the plain copy.
QImage imageTintedWithColor(const QImage &image, const QColor &color);
QPixmap imageTintedWithColor(const QPixmap &pixmap, const QColor &color);

// `imageSize` scaled down, never up, to fit in `size` with its aspect ratio kept: unchanged when
// `size` is larger in both dimensions, else scaled by the smaller of the two ratios. An empty
// image size is answered unchanged.
QSizeF sizeForAspectRatioFittingInSize(const QSizeF &imageSize, const QSizeF &size);
// The same for the image's size in device-independent pixels.
QSizeF sizeForAspectRatioFittingInSize(const QImage &image, const QSizeF &size);

/*
 * Measures icons and images, tints them and fits sizes into a box. The pixmap tint goes through
 * the image tint, and the image fit through the plain size fit, so each rule is written once. Null
 * input yields 0 by 0 from the measuring functions.
 */
#include "shell/ImageExtras.h"

#include <QList>
#include <QPainter>

#include <algorithm>

QSize trueImageSize(const QIcon &icon)
{
    QSize largest(0, 0);
    for (const QIcon::Mode mode :
         {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
        for (const QIcon::State state : {QIcon::Off, QIcon::On}) {
            const QList<QSize> sizes = icon.availableSizes(mode, state);
            for (const QSize &size : sizes) {
                // Pixmaps of 16 by 64 and 32 by 32 give 32 by 64, which neither has.
                largest.setWidth(std::max(largest.width(), size.width()));
                largest.setHeight(std::max(largest.height(), size.height()));
            }
        }
    }
    return largest;
}

QSize trueImageSize(const QImage &image)
{
    return image.isNull() ? QSize(0, 0) : image.size();
}

QSize trueImageSize(const QPixmap &pixmap)
{
    return pixmap.isNull() ? QSize(0, 0) : pixmap.size();
}

QImage imageTintedWithColor(const QImage &image, const QColor &color)
{
    if (!color.isValid() || image.isNull())
        return image.copy();
    QImage tinted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&tinted);
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    // The painter works in device-independent units: 200 by 100 pixels at ratio 2 are covered by
    // 100 by 50.
    painter.fillRect(QRectF(QPointF(0, 0), tinted.deviceIndependentSize()), color);
    painter.end();
    return tinted;
}

QPixmap imageTintedWithColor(const QPixmap &pixmap, const QColor &color)
{
    if (!color.isValid() || pixmap.isNull())
        return pixmap.copy();
    return QPixmap::fromImage(imageTintedWithColor(pixmap.toImage(), color));
}

QSizeF sizeForAspectRatioFittingInSize(const QSizeF &imageSize, const QSizeF &size)
{
    if (size.width() > imageSize.width() && size.height() > imageSize.height())
        return imageSize;
    // No ratio exists for an empty image.
    if (imageSize.width() <= 0 || imageSize.height() <= 0)
        return imageSize;
    // One ratio is at most 1 here, so nothing grows: 200 by 100 in 100 by 100 takes 0.5, giving
    // 100 by 50.
    const qreal ratio =
        std::min(size.width() / imageSize.width(), size.height() / imageSize.height());
    return imageSize * ratio;
}

QSizeF sizeForAspectRatioFittingInSize(const QImage &image, const QSizeF &size)
{
    return sizeForAspectRatioFittingInSize(image.deviceIndependentSize(), size);
}

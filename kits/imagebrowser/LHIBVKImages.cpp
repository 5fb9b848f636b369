#include "LHIBVKImages.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

namespace lhibvk {

namespace {

// A sheet of paper with a folded corner, in light or dark grey.
QImage drawnPlaceholder(bool dark)
{
    constexpr int Side = 256;
    QImage image(Side, Side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF sheet(48, 24, 160, 208);
    const qreal fold = 48;
    QPainterPath path;
    path.moveTo(sheet.topLeft());
    // The outline cuts the top right corner: from (160, 24) it runs diagonally to (208, 72).
    path.lineTo(sheet.right() - fold, sheet.top());
    path.lineTo(sheet.right(), sheet.top() + fold);
    path.lineTo(sheet.bottomRight());
    path.lineTo(sheet.bottomLeft());
    path.closeSubpath();
    painter.setPen(QPen(dark ? QColor(110, 110, 110) : QColor(190, 190, 190), 4));
    painter.setBrush(dark ? QColor(70, 70, 70) : QColor(240, 240, 240));
    painter.drawPath(path);
    return image;
}

} // namespace

QImage bundledImage(const QString &name)
{
    const QString path = QStringLiteral(":/LHImageBrowserCollectionViewKit/%1").arg(name);
    // The name is tried as given, then with ".png" added. A file that exists but does not decode
    // is passed over like a missing one, so the caller always gets an image.
    for (const QString &candidate : {path, path + QStringLiteral(".png")}) {
        if (!QFile::exists(candidate)) // own path: the kit's own resources
            continue;
        const QImage image(candidate);
        if (!image.isNull())
            return image;
    }
    return drawnPlaceholder(name.contains(QLatin1String("DarkMode")));
}

QPixmap fittedPixmap(const QImage &image, const QSize &size, qreal devicePixelRatio)
{
    if (image.isNull() || size.isEmpty())
        return QPixmap();
    // Works in device pixels: a 100x50 image fitted into 40x40 at ratio 2 becomes 80x40 pixels,
    // which is 40x20 on screen.
    const QSize pixels = image.size().scaled(size * devicePixelRatio, Qt::KeepAspectRatio);
    const QString key = QStringLiteral("lhibvk:%1:%2x%3")
                            .arg(image.cacheKey())
                            .arg(pixels.width())
                            .arg(pixels.height());
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    // The target already has the image's proportions, so the aspect ratio need not be kept again
    // here.
    const QImage scaled = image.size() == pixels
        ? image
        : image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    pixmap = QPixmap::fromImage(scaled);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QPixmap fittedPixmap(const QIcon &icon, const QSize &size, qreal devicePixelRatio)
{
    if (icon.isNull() || size.isEmpty())
        return QPixmap();
    return icon.pixmap(size, devicePixelRatio);
}

QPixmap roundedRectPixmap(const QSize &size, const QColor &color, qreal radius,
                          qreal devicePixelRatio)
{
    // Each value that affects the result is part of the key; a new parameter must be added here
    // too, or stale pixmaps would be returned.
    const QString key = QStringLiteral("lhibvk:rounded:%1x%2:%3:%4:%5")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(color.rgba())
                            .arg(radius)
                            .arg(devicePixelRatio);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    QImage image(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    // Set before painting, so the painter works in logical units and the radius scales with the
    // ratio.
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is converted.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
        painter.fillPath(path, color);
    }
    pixmap = QPixmap::fromImage(image);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

} // namespace lhibvk

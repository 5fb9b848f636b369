// Images the cells draw: the kit's placeholder, and pixmaps of images and icons at the size a
// cell shows them, shared between cells so that equal icons are scaled once.
#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace lhibvk {

// The kit's image resource of that name; a drawn stand-in when the resource is missing.
QImage bundledImage(const QString &name);
// Scaled to fit `size` (device-independent pixels), keeping its proportions. Main thread only.
QPixmap fittedPixmap(const QImage &image, const QSize &size, qreal devicePixelRatio);
QPixmap fittedPixmap(const QIcon &icon, const QSize &size, qreal devicePixelRatio);
// A rounded rectangle of `size` filled antialiased in `color`, at the device's pixel ratio:
// drawn once and shared, where filling it as a path each time would make Qt's raster engine split
// the fill across its thread pool and wait for it. Main thread only.
QPixmap roundedRectPixmap(const QSize &size, const QColor &color, qreal radius,
                          qreal devicePixelRatio);

} // namespace lhibvk

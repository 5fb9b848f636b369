/*
 * Turns an SVG file into an image with a transparent background whose longer side is maxEdge
 * pixels, keeping the drawing's proportions. The requested size, opening the file, its length, the
 * parsing, the drawing's own size and the image allocation are checked in that order. The first
 * check to fail reports an error carrying the path and returns a null image.
 */
#include "SvgThumbnailRenderer.h"

#include "ThumbnailLimits.h"

#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace platform {

namespace {

Error renderError(const QString &path, qint64 code, const QString &description)
{
    return Error(QString::fromLatin1(CocoaErrorDomain), code, description,
                 {{QString::fromLatin1(FilePathErrorKey), path}});
}

} // namespace

QImage SvgThumbnailRenderer::render(const QString &path, int maxEdge, Error *error)
{
    if (maxEdge <= 0) {
        setError(error,
                 renderError(path, FileReadUnknownError,
                             QCoreApplication::translate("Thumbnails", "No thumbnail size.")));
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, renderError(path, FileReadNoPermissionError, file.errorString()));
        return {};
    }
    // The length is tested before readAll so that an oversized file is not loaded into memory.
    if (file.size() > thumbnails::MaxSvgFileSize) {
        setError(error,
                 renderError(path, FileReadUnknownError,
                             QCoreApplication::translate("Thumbnails", "The file is too large.")));
        return {};
    }
    // The document is handed over as bytes, so nothing in it is resolved against a location.
    const QByteArray contents = file.readAll();
    QSvgRenderer renderer;
    if (!renderer.load(contents) || !renderer.isValid()) {
        setError(
            error,
            renderError(path, FileReadCorruptFileError,
                        QCoreApplication::translate("Thumbnails", "The drawing cannot be read.")));
        return {};
    }
    QSizeF natural = renderer.defaultSize();
    if (natural.isEmpty())
        natural = renderer.viewBoxF().size();
    // isEmpty only catches sides of zero or less, which NaN and infinity are not, so they need
    // their own test before the division below.
    if (natural.isEmpty() || !std::isfinite(natural.width()) || !std::isfinite(natural.height())) {
        setError(
            error,
            renderError(path, FileReadCorruptFileError,
                        QCoreApplication::translate("Thumbnails", "The drawing has no size.")));
        return {};
    }
    // For maxEdge 64, a 200 by 100 drawing gets scale 0.32 and becomes 64 by 32. One of 1000 by 1
    // gives a height of 0.064, which rounds to 0 and is raised to 1, since a QImage with a zero
    // side is null.
    const qreal scale = maxEdge / std::max(natural.width(), natural.height());
    const QSize size(std::clamp(int(std::lround(natural.width() * scale)), 1, maxEdge),
                     std::clamp(int(std::lround(natural.height() * scale)), 1, maxEdge));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        setError(error,
                 renderError(path, FileReadUnknownError,
                             QCoreApplication::translate("Thumbnails", "Out of memory.")));
        return {};
    }
    // A new QImage has uninitialised pixels, which would show wherever the drawing paints nothing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    renderer.render(&painter, QRectF(QPointF(0, 0), size));
    painter.end();
    return image;
}

} // namespace platform

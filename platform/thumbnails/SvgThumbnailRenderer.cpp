/*
 * Turns an SVG file into a thumbnail in one pass: open within the size limit, parse, find a
 * natural size, then paint straight at the final size. No larger picture is made on the way, and a
 * small drawing grows to the requested edge. A step that fails sets the error and returns a null
 * image before the next one starts.
 */
#include "SvgThumbnailRenderer.h"

#include "ThumbnailFile.h"
#include "ThumbnailLimits.h"

#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace platform {

using thumbnails::fileError;

QImage SvgThumbnailRenderer::render(const QString &path, int maxEdge, Error *error)
{
    if (maxEdge <= 0) {
        setError(error,
                 fileError(path, FileReadUnknownError,
                           QCoreApplication::translate("Thumbnails", "No thumbnail size.")));
        return {};
    }
    QFile file(path);
    if (!thumbnails::openForThumbnail(file, thumbnails::MaxSvgFileSize, error))
        return {};
    // The document is handed over as bytes, so nothing in it is resolved against a location.
    const QByteArray contents = file.readAll();
    QSvgRenderer renderer;
    if (!renderer.load(contents) || !renderer.isValid()) {
        setError(
            error,
            fileError(path, FileReadCorruptFileError,
                      QCoreApplication::translate("Thumbnails", "The drawing cannot be read.")));
        return {};
    }
    QSizeF natural = renderer.defaultSize();
    if (natural.isEmpty())
        natural = renderer.viewBoxF().size();
    // Past this check both sides are positive and finite, so the division below gives a usable
    // scale.
    if (natural.isEmpty() || !std::isfinite(natural.width()) || !std::isfinite(natural.height())) {
        setError(error,
                 fileError(path, FileReadCorruptFileError,
                           QCoreApplication::translate("Thumbnails", "The drawing has no size.")));
        return {};
    }
    // A 300×100 drawing at edge 256 becomes 256×85; at 1000×1 the height rounds to 0 and is raised
    // to 1.
    const qreal scale = maxEdge / std::max(natural.width(), natural.height());
    const QSize size(std::clamp(int(std::lround(natural.width() * scale)), 1, maxEdge),
                     std::clamp(int(std::lround(natural.height() * scale)), 1, maxEdge));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        setError(error,
                 fileError(path, FileReadUnknownError,
                           QCoreApplication::translate("Thumbnails", "Out of memory.")));
        return {};
    }
    // A new QImage has uninitialised pixels, which would show wherever the drawing paints nothing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    renderer.render(&painter, QRectF(QPointF(0, 0), size));
    // The painter stays bound to the image until it ends, so it ends before the image is handed
    // out.
    painter.end();
    return image;
}

} // namespace platform

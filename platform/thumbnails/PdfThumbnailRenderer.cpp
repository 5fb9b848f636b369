#include "PdfThumbnailRenderer.h"

#include "ThumbnailFile.h"
#include "ThumbnailLimits.h"

#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <QPdfDocument>

#include <cmath>

namespace platform {

using thumbnails::fileError;

QImage PdfThumbnailRenderer::render(const QString &path, int maxEdge, Error *error)
{
    if (maxEdge <= 0) {
        setError(error,
                 fileError(path, FileReadUnknownError,
                           QCoreApplication::translate("Thumbnails", "No thumbnail size.")));
        return {};
    }
    QFile file(path);
    if (!thumbnails::openForThumbnail(file, thumbnails::MaxFileSize, error))
        return {};
    // The document is read from its local file only; the renderer fetches nothing from the
    // network.
    QPdfDocument document;
    document.load(&file);
    const QPdfDocument::Error status = document.error();
    if (status != QPdfDocument::Error::None || document.pageCount() < 1) {
        const qint64 code = status == QPdfDocument::Error::FileNotFound ? FileNoSuchFileError
                                                                        : FileReadCorruptFileError;
        setError(
            error,
            fileError(path, code,
                      QCoreApplication::translate("Thumbnails", "The document cannot be opened.")));
        return {};
    }
    const QSizeF points = document.pagePointSize(0);
    if (points.isEmpty() || !std::isfinite(points.width()) || !std::isfinite(points.height())) {
        setError(error,
                 fileError(path, FileReadCorruptFileError,
                           QCoreApplication::translate("Thumbnails", "The page has no size.")));
        return {};
    }
    const qreal scale = maxEdge / std::max(points.width(), points.height());
    const QSize size(std::clamp(int(std::lround(points.width() * scale)), 1, maxEdge),
                     std::clamp(int(std::lround(points.height() * scale)), 1, maxEdge));
    const QImage page = document.render(0, size);
    if (page.isNull()) {
        setError(error,
                 fileError(path, FileReadCorruptFileError,
                           QCoreApplication::translate("Thumbnails", "The page cannot be drawn.")));
        return {};
    }
    // Pages are drawn without paper; a thumbnail shows them on white as a viewer does.
    QImage image(page.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawImage(0, 0, page);
    painter.end();
    return image;
}

} // namespace platform

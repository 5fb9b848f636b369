// The PDF page module: Qt's PDF renderer, kept out of the platform library so that it is loaded
// only when a PDF thumbnail is made.
#include "platform/files/PdfPageTree.h"
#include "platform/thumbnails/PdfPageRendering.h"

#include <QPdfDocument>

#include <algorithm>
#include <cmath>

using platform::thumbnails::PdfPageRenderStatus;

extern "C" Q_DECL_EXPORT int lh_pdf_render_first_page(QIODevice *file, int maxEdge, QImage *page)
{
    // The library would walk a page tree that goes round for ever, this thread lost with it.
    if (!platform::pdfPageTreeIsSound(file))
        return int(PdfPageRenderStatus::CannotOpen);
    // The document is read from the device only; the renderer fetches nothing from the network.
    QPdfDocument document;
    document.load(file);
    const QPdfDocument::Error status = document.error();
    if (status != QPdfDocument::Error::None || document.pageCount() < 1) {
        return int(status == QPdfDocument::Error::FileNotFound ? PdfPageRenderStatus::NotFound
                                                               : PdfPageRenderStatus::CannotOpen);
    }
    const QSizeF points = document.pagePointSize(0);
    if (points.isEmpty() || !std::isfinite(points.width()) || !std::isfinite(points.height()))
        return int(PdfPageRenderStatus::NoPageSize);
    const qreal scale = maxEdge / std::max(points.width(), points.height());
    const QSize size(std::clamp(int(std::lround(points.width() * scale)), 1, maxEdge),
                     std::clamp(int(std::lround(points.height() * scale)), 1, maxEdge));
    QImage rendered = document.render(0, size);
    if (rendered.isNull())
        return int(PdfPageRenderStatus::CannotDraw);
    *page = std::move(rendered);
    return int(PdfPageRenderStatus::Rendered);
}

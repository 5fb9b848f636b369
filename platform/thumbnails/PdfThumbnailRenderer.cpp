/*
 * Draws the first page of a PDF as an opaque image on a white ground. The file is opened here, but
 * the page is rendered by a separately loaded module that reads from the open file and reports a
 * status number. That status is translated into an error for the caller, or the transparent page
 * is painted over white.
 */
#include "PdfThumbnailRenderer.h"

#include "PdfPageRendering.h"
#include "ThumbnailFile.h"
#include "ThumbnailLimits.h"
#include "platform/runtime/ModuleLoading.h"

#include <QCoreApplication>
#include <QFile>
#include <QPainter>

namespace platform {

using thumbnails::fileError;
using thumbnails::PdfPageRenderStatus;

namespace {

// The PDF page module, loaded once, on first use; null when it cannot be.
thumbnails::PdfRenderFirstPageFunction pdfRenderFirstPage()
{
    // Resolved on the first call and kept, so a module that failed to load is not tried again.
    static const auto function = reinterpret_cast<thumbnails::PdfRenderFirstPageFunction>(
        resolveModuleFunction(thumbnails::PdfPageModuleFileName,
                              thumbnails::PdfRenderFirstPageSymbol, "PDF thumbnails"));
    return function;
}

} // namespace

QImage PdfThumbnailRenderer::render(const QString &path, int maxEdge, Error *error)
{
    if (maxEdge <= 0) {
        setError(error,
                 fileError(path, FileReadUnknownError,
                           QCoreApplication::translate("Thumbnails", "No thumbnail size.")));
        return {};
    }
    // The file must stay open until the module has returned, since the module reads from it.
    QFile file(path);
    if (!thumbnails::openForThumbnail(file, thumbnails::MaxFileSize, error))
        return {};
    // Asked for only after the file has opened, so an unreadable path does not cause the module to
    // be loaded.
    const thumbnails::PdfRenderFirstPageFunction renderFirstPage = pdfRenderFirstPage();
    if (!renderFirstPage) {
        setError(error,
                 fileError(path, FileReadUnknownError,
                           QCoreApplication::translate("Thumbnails",
                                                       "PDF documents cannot be read here.")));
        return {};
    }
    QImage page;
    switch (PdfPageRenderStatus(renderFirstPage(&file, maxEdge, &page))) {
    case PdfPageRenderStatus::Rendered:
        break;
    // The text is the same as for CannotOpen; only the error code tells the two apart.
    case PdfPageRenderStatus::NotFound:
        setError(
            error,
            fileError(path, FileNoSuchFileError,
                      QCoreApplication::translate("Thumbnails", "The document cannot be opened.")));
        return {};
    case PdfPageRenderStatus::CannotOpen:
        setError(
            error,
            fileError(path, FileReadCorruptFileError,
                      QCoreApplication::translate("Thumbnails", "The document cannot be opened.")));
        return {};
    case PdfPageRenderStatus::NoPageSize:
        setError(error,
                 fileError(path, FileReadCorruptFileError,
                           QCoreApplication::translate("Thumbnails", "The page has no size.")));
        return {};
    // Takes CannotDraw and any number the enum does not know, so an unexpected status is never
    // taken for a page.
    default:
        setError(error,
                 fileError(path, FileReadCorruptFileError,
                           QCoreApplication::translate("Thumbnails", "The page cannot be drawn.")));
        return {};
    }
    // Pages are drawn without paper; a thumbnail shows them on white as a viewer does.
    QImage image(page.size(), QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the fill must come before the page is drawn.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawImage(0, 0, page);
    // Ends the painting before the return; otherwise the painter would still be active on the
    // image while the return value is made.
    painter.end();
    return image;
}

} // namespace platform

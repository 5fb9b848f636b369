#include "PdfThumbnailRenderer.h"

#include "PdfPageRendering.h"
#include "ThumbnailFile.h"
#include "ThumbnailLimits.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QPainter>

#include <dlfcn.h>

namespace platform {

using thumbnails::fileError;
using thumbnails::PdfPageRenderStatus;

namespace {

// The PDF page module beside this library, loaded once, on first use; null when it cannot be.
thumbnails::PdfRenderFirstPageFunction pdfRenderFirstPage()
{
    static const thumbnails::PdfRenderFirstPageFunction function = [] {
        Dl_info info {};
        if (!dladdr(reinterpret_cast<void *>(&pdfRenderFirstPage), &info) || !info.dli_fname)
            return thumbnails::PdfRenderFirstPageFunction(nullptr);
        const QString folder = QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
        // Never unloaded: renders may still run on other threads while the process ends.
        auto *module = new QLibrary(
            QDir(folder).filePath(QString::fromLatin1(thumbnails::PdfPageModuleFileName)));
        if (!module->load()) {
            qWarning("PDF thumbnails are not available: %s", qPrintable(module->errorString()));
            return thumbnails::PdfRenderFirstPageFunction(nullptr);
        }
        return reinterpret_cast<thumbnails::PdfRenderFirstPageFunction>(
            module->resolve(thumbnails::PdfRenderFirstPageSymbol));
    }();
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
    QFile file(path);
    if (!thumbnails::openForThumbnail(file, thumbnails::MaxFileSize, error))
        return {};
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
    default:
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

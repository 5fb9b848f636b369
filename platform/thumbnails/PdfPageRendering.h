// What the PDF page module (platform/modules/pdf) offers the thumbnail renderer. The module is
// loaded with the first PDF thumbnail: Qt's PDF library brings its network library and Kerberos
// with it, which would otherwise be loaded at every start of every program that links this
// library.
#pragma once

#include <QIODevice>
#include <QImage>

namespace platform::thumbnails {

enum class PdfPageRenderStatus : int {
    Rendered = 0,
    NotFound = 1,
    CannotOpen = 2,
    NoPageSize = 3,
    CannotDraw = 4,
};

// Renders the first page of the document read from `file`, its longer edge `maxEdge`, without
// paper; the page is set only when the status is Rendered.
using PdfRenderFirstPageFunction = int (*)(QIODevice *file, int maxEdge, QImage *page);

// The module's one entry point, and its file name beside this library.
inline constexpr const char *PdfRenderFirstPageSymbol = "lh_pdf_render_first_page";
inline constexpr const char *PdfPageModuleFileName = "libLHPdfPageRenderer.so";

} // namespace platform::thumbnails

// Thumbnails of PDF documents (and of drawings saved as PDF, such as Illustrator files): the first
// page on white paper.
#pragma once

#include "lhplatform_export.h"
#include "platform/runtime/Error.h"

#include <QImage>
#include <QString>

namespace platform {

class LHPLATFORM_EXPORT PdfThumbnailRenderer
{
public:
    // The first page of the document at `path`, its longer edge `maxEdge`; a null image and
    // `error` when the document cannot be opened (damaged, locked by a password, no pages).
    static QImage render(const QString &path, int maxEdge, Error *error = nullptr);
};

} // namespace platform

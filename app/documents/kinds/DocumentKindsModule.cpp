// The module's entry point: the program asks it for the image, media and PDF documents by their
// class names.
#include "documents/DocumentKinds.h"
#include "documents/ImageDocument.h"
#include "documents/MediaPlayerDocument.h"
#include "documents/PDFNSDocument.h"

extern "C" Q_DECL_EXPORT Document *quillbox_make_document(const QString &className)
{
    if (className == QLatin1String("ImageDocument"))
        return new ImageDocument;
    if (className == QLatin1String("MediaPlayerDocument"))
        return new MediaPlayerDocument;
    if (className == QLatin1String("PDFNSDocument"))
        return new PDFNSDocument;
    return nullptr;
}

// Checked where both sides are compiled: the program calls the entry point through this type.
static_assert(std::is_same_v<decltype(&quillbox_make_document), DocumentKinds::MakeFunction>);

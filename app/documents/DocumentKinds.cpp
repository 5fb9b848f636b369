/*
 * Lists the types of the image, media and PDF documents without their module, and makes such
 * documents through a function resolved from that module at first use.
 */
#include "documents/DocumentKinds.h"

#include <QCoreApplication>
#include <QDir>
#include <QImageReader>
#include <QLibrary>

namespace DocumentKinds {

QStringList imageTypes()
{
    QStringList types;
    for (const QByteArray &type : QImageReader::supportedMimeTypes())
        types.append(QString::fromLatin1(type));
    // These are listed even when no Qt image plugin reports them, so such files still find the
    // image class; types already reported are not repeated.
    for (const char *type :
         {"image/png", "image/jpeg", "image/bmp", "image/tiff", "image/jp2", "image/jpx",
          "image/x-jp2-codestream", "image/vnd.adobe.photoshop", "image/svg+xml"}) {
        if (!types.contains(QLatin1String(type)))
            types.append(QLatin1String(type));
    }
    return types;
}

QStringList mediaTypes()
{
    return {QStringLiteral("audio/*"), QStringLiteral("video/*")};
}

QStringList pdfTypes()
{
    return {QStringLiteral("application/pdf")};
}

Document *make(const QString &className)
{
    // Initialized once, at the first call, so a failed load is remembered as well: later calls
    // return nullptr without trying again or repeating the warning.
    static const MakeFunction function = [] {
        // Installed or in the build tree alike, the program's libraries lie in ../lib. Never
        // unloaded: its documents may outlive every caller.
        auto *library = new QLibrary(
            // own path: the program's install folder
            QDir(QCoreApplication::applicationDirPath())
                .filePath(QStringLiteral("../lib/") + QString::fromLatin1(ModuleFileName)));
        if (!library->load()) {
            qWarning("Image, media and PDF documents are not available: %s",
                     qPrintable(library->errorString()));
            return MakeFunction(nullptr);
        }
        return reinterpret_cast<MakeFunction>(library->resolve(ModuleSymbol));
    }();
    // Null after a failed load and also when the library lacks the symbol, so both end as "no
    // document".
    return function ? function(className) : nullptr;
}

} // namespace DocumentKinds

// The image, media and PDF documents: their classes live in a module of their own, loaded with
// the first such document, because their libraries would double what every start loads. What
// the program needs of them before that (the types they read) is answered here.
#pragma once

#include <QString>
#include <QStringList>

class Document;

namespace DocumentKinds {

// Any thread. Listing the image types loads every image plugin.
QStringList imageTypes();
QStringList mediaTypes();
QStringList pdfTypes();

// Main thread: a new document of `className` ("ImageDocument", "MediaPlayerDocument",
// "PDFNSDocument"), loading the module the first time; nullptr when the module cannot be loaded
// or has no such class.
Document *make(const QString &className);

// Made by the module for its entry point.
using MakeFunction = Document *(*)(const QString &className);
inline constexpr const char *ModuleSymbol = "quillbox_make_document";
inline constexpr const char *ModuleFileName = "libQuillboxPlusDocumentKinds.so";

} // namespace DocumentKinds

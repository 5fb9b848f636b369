// Whether a PDF's page tree is a tree. Qt's PDF library walks a page tree that holds itself for
// ever, so every PDF is checked before it is handed to the library; a file that fails is one
// that cannot be shown.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace platform {

// True when every node of the page tree is reached once from the catalog, or when the file is
// locked and `password` does not open it (the library stops at the password before it reads the
// tree). False for a tree that holds itself or shares a node, and for bytes that are no PDF.
bool pdfPageTreeIsSound(const QByteArray &data, const QString &password = {});
// As above, from the whole of `device`, left at its start for the library to read.
bool pdfPageTreeIsSound(QIODevice *device, const QString &password = {});

} // namespace platform

// Contents dropped or pasted from other programs (PDF data, pictures, text) saved as new files
// in a folder: each is written into a private working folder of its own, then moved into the
// folder under a free name, announced as created and registered for undo, which moves it back
// into its working folder. Every call returns at once; the writing happens on a serial queue.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

class LHFileManagementUndoManager;
class QMimeData;
class QTextDocument;

inline constexpr const char *LHDragInPDFDataQueueLabel = "com.draginpdfdataqueue";
inline constexpr const char *LHDragInImageDataQueueLabel = "com.draginimagedataqueue";
inline constexpr const char *LHTextClippingQueueLabel = "com.textclippingqueue";

// One dropped picture: the bytes as they arrived in the encoding of their type, or, for a picture
// that arrived decoded, the image (encoded as PNG when saved).
struct LHFILEMANAGERAPPLICATIONKIT_EXPORT LHDroppedImageRep
{
    QByteArray data;
    QImage image;
};

// The file name for a text: its first 24 characters with control characters as "-", "/" as ":"
// and "::" removed, or a unique string when nothing visible is left; `extension` appended when
// not empty.
LHFILEMANAGERAPPLICATIONKIT_EXPORT QString
makeFilenameTitleFromStringContents(const QString &contents, const QString &extension);

// The PDF data of each item ("Draggged PDF", "Draggged PDF 2", ...); items without any are
// skipped.
LHFILEMANAGERAPPLICATIONKIT_EXPORT void savePDFPasteboardItemsInDirectory(
    const QList<const QMimeData *> &items, const QUrl &directory, bool playMoveSoundOnCompletion,
    LHFileManagementUndoManager *fileManagementUndoManager, const QString &senderContextToken);

// Pictures with their MIME types, pairwise; unequal counts do nothing.
LHFILEMANAGERAPPLICATIONKIT_EXPORT void saveImageRepsAsImageTypesInDirectory(
    const QList<LHDroppedImageRep> &imageReps, const QStringList &imageTypes, const QUrl &directory,
    bool playMoveSoundOnCompletion, LHFileManagementUndoManager *fileManagementUndoManager,
    const QString &senderContextToken);

// Rich text as an RTF file or, with `useDirectoryFormat`, an RTFD folder. A null document does
// nothing.
LHFILEMANAGERAPPLICATIONKIT_EXPORT void saveAttributedStringAsRichTextInDirectory(
    const QTextDocument *attributedString, const QUrl &directory, bool useDirectoryFormat,
    bool playMoveSoundOnCompletion, LHFileManagementUndoManager *fileManagementUndoManager,
    const QString &senderContextToken);

// The text's characters in UTF-8 with `fileExtension` ("txt" when empty). Empty text does
// nothing.
LHFILEMANAGERAPPLICATIONKIT_EXPORT void saveAttributedStringAsPlainTextInDirectory(
    const QString &attributedString, const QUrl &directory, const QString &fileExtension,
    bool playMoveSoundOnCompletion, LHFileManagementUndoManager *fileManagementUndoManager,
    const QString &senderContextToken);

// The extension a picture of `mimeType` is saved with ("png" for types without their own).
LHFILEMANAGERAPPLICATIONKIT_EXPORT QString
lhfmk_extensionForDroppedImageType(const QString &mimeType);

// Rich text as RTF and RTFD for the documents the browser makes from drops and the clipboard:
// the text with its bold, italic and underline runs and its paragraphs. The reader takes input
// from other programs, so it is bounded: nesting, size and the number of runs are capped, and
// anything it does not understand (fonts, colours, pictures, fields) is dropped and reported.
#pragma once

#include "lhplatform_export.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QTextDocument;

namespace platform {

struct RichTextReadLimits
{
    // Deeper groups are skipped whole.
    int maximumGroupDepth = 64;
    // Longer input is refused.
    qsizetype maximumInputBytes = 64 * 1024 * 1024;
    // Characters beyond this are dropped.
    qsizetype maximumTextLength = 16 * 1024 * 1024;
    // Pictures beyond the thumbnail limits are dropped undecoded.
    qsizetype maximumPictureBytes = 32 * 1024 * 1024;
    qint64 maximumPicturePixels = 200'000'000;
};

struct RichTextReadResult
{
    bool ok = false;
    // What the reader left out, once per kind ("pictures", "fields", ...).
    QStringList dropped;
};

// Fills `document` (emptied first) from RTF `data`. Not RTF at all: false and `document` empty.
LHPLATFORM_EXPORT RichTextReadResult readRTF(const QByteArray &data, QTextDocument *document,
                                             const RichTextReadLimits &limits = {});

// A picture of an RTFD folder: its file name there and its bytes.
struct RTFDAttachment
{
    QString name;
    QByteArray data;
};

// The document as RTF: plain 7-bit text, other characters as \u escapes, pictures as PNG. With
// `attachments` the pictures are named in the text and handed out as files for an RTFD folder.
LHPLATFORM_EXPORT QByteArray writeRTF(const QTextDocument &document,
                                      QList<RTFDAttachment> *attachments = nullptr);

// The name of the text inside an RTFD folder.
inline constexpr const char *RTFDTextFileName = "TXT.rtf";

// Writes `document` as an RTFD folder at `path` (which must not exist): the folder and its
// TXT.rtf. Answers 0 or the errno of the step that failed; then nothing is left at `path`.
LHPLATFORM_EXPORT int writeRTFD(const QTextDocument &document, const QString &path);
// The same from RTF already written, so that no document need cross threads.
LHPLATFORM_EXPORT int writeRTFDWithRTF(const QByteArray &rtf,
                                       const QList<RTFDAttachment> &attachments,
                                       const QString &path);

} // namespace platform

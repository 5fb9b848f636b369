// Rich text as RTF and RTFD: the text with its character and paragraph formats, lists, links,
// tables and pictures, and the page and view attributes a document carries. The reader takes
// input from other programs, so it is bounded: nesting, size, table rows and pictures are capped,
// and what it cannot keep (headers and footers, footnotes, comments, objects, other fields) is
// reported by kind.
#pragma once

#include "lhplatform_export.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTextFormat>

#include <functional>
#include <optional>

class QTextDocument;

namespace platform {

// What the reader keeps of a file beside the text's own formats, so that a save writes it back as
// it was read, in QTextFormat properties of the document's root frame, of paragraphs and of runs.
namespace RichTextProperty {
// Root frame: the font table, a QVariantList of QVariantList {number (int), family word (the
// QByteArray after \f: fnil, froman, ...), charset (int, -1 where the file named none), name}.
inline constexpr int FontTable = QTextFormat::UserProperty + 0x5210;
// Root frame: the colour table, a QVariantList of QColor (invalid: the empty, automatic entry).
inline constexpr int ColorTable = QTextFormat::UserProperty + 0x5211;
// Root frame: the style sheet group as the file wrote it (QByteArray).
inline constexpr int StyleSheet = QTextFormat::UserProperty + 0x5212;
// Paragraph: the number of its style in the style sheet (\sN), an int.
inline constexpr int ParagraphStyle = QTextFormat::UserProperty + 0x5213;
// Run: the number of its font in the font table (\fN), an int.
inline constexpr int FontNumber = QTextFormat::UserProperty + 0x5214;
// Root frame: the number of the default font (\deffN), an int, where the file named one.
inline constexpr int DefaultFont = QTextFormat::UserProperty + 0x5215;
// Table: the space between its cells' text and their edges (\trgaphN) and where its first cell
// begins (\trleftN), in twips, ints; each where the file gave it.
inline constexpr int RowGap = QTextFormat::UserProperty + 0x5216;
inline constexpr int RowLeft = QTextFormat::UserProperty + 0x5217;
// Table: its outer and inner borders (\trbrdrt, l, b, r, h, v); table cell: its borders
// (\clbrdrt, l, b, r). A QVariantList of one entry a side, in that order: invalid where the
// side has none, else a QVariantList {style word (QByteArray after \: brdrs, brdrdb, ...),
// width in twips (int), colour (QColor, invalid: automatic)}.
inline constexpr int RowBorders = QTextFormat::UserProperty + 0x5218;
inline constexpr int CellBorders = QTextFormat::UserProperty + 0x5219;
} // namespace RichTextProperty

// The page and view facts an RTF file carries beside its text, kept so that a save writes them
// back. Lengths are in points; each is absent when the file did not say.
struct RichTextDocumentAttributes
{
    std::optional<QSizeF> paperSize;
    std::optional<double> leftMargin;
    std::optional<double> rightMargin;
    std::optional<double> topMargin;
    std::optional<double> bottomMargin;
    // Percent.
    std::optional<int> viewZoom;
    std::optional<int> viewKind;
    std::optional<QSizeF> viewSize;
    std::optional<bool> readOnly;
    std::optional<QColor> backgroundColor;

    bool operator==(const RichTextDocumentAttributes &) const = default;
};

// The kinds of content a reader met and could not keep, as listed in a read's `dropped`.
namespace RichTextLoss {
inline constexpr const char *HeadersAndFooters = "headers and footers";
inline constexpr const char *Footnotes = "footnotes";
inline constexpr const char *Comments = "comments";
inline constexpr const char *EmbeddedObjects = "embedded objects";
inline constexpr const char *Fields = "fields";
inline constexpr const char *Pictures = "pictures";
inline constexpr const char *TableBorders = "table borders and spacing";
inline constexpr const char *UnknownText = "unknown text";
} // namespace RichTextLoss

struct RichTextReadLimits
{
    // Deeper nesting is an error: nothing a word processor writes comes near it.
    int maximumGroupDepth = 1000;
    // Longer input is refused.
    qsizetype maximumInputBytes = 64 * 1024 * 1024;
    // Characters beyond this are dropped.
    qsizetype maximumTextLength = 16 * 1024 * 1024;
    // Pictures beyond the thumbnail limits are dropped undecoded.
    qsizetype maximumPictureBytes = 32 * 1024 * 1024;
    qint64 maximumPicturePixels = 200'000'000;
    // Pictures past this many pixels in all are left out.
    qint64 maximumTotalPicturePixels = 400'000'000;
    // Rows past this share the table's last row.
    int maximumTableRows = 100'000;
};

struct RichTextReadResult
{
    bool ok = false;
    // Why the input was refused, when it was.
    QString error;
    // What the reader left out, once per kind (the RichTextLoss names).
    QStringList dropped;
    RichTextDocumentAttributes attributes;
};

// Fills `document` (emptied first) from RTF `data`. Not RTF at all: false and `document` empty.
LHPLATFORM_EXPORT RichTextReadResult readRTF(const QByteArray &data, QTextDocument *document,
                                             const RichTextReadLimits &limits = {});

// The bytes of a package's attachment by its plain file name; empty when there is none.
using RichTextAttachmentSource = std::function<QByteArray(const QString &name)>;

// A name from a file that is safe to look up inside a package: a plain file name, never a path.
LHPLATFORM_EXPORT bool isPlainAttachmentName(const QString &name);

// As readRTF, with the attachments an RTFD package's text names ({\NeXTGraphic NAME ...}). An
// attachment whose name is not plain, or that has no bytes, is read as missing: a picture named
// "Attachment N.EXT" without an image, so that writing keeps its place.
LHPLATFORM_EXPORT RichTextReadResult readRTFWithAttachments(
    const QByteArray &data, QTextDocument *document, const RichTextAttachmentSource &attachments,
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
                                      QList<RTFDAttachment> *attachments = nullptr,
                                      const RichTextDocumentAttributes &attributes = {});

// The name of the text inside an RTFD folder.
inline constexpr const char *RTFDTextFileName = "TXT.rtf";

// Writes `document` as an RTFD folder at `path` (which must not exist): the folder and its
// TXT.rtf. Answers 0 or the errno of the step that failed; then nothing is left at `path`.
LHPLATFORM_EXPORT int writeRTFD(const QTextDocument &document, const QString &path,
                                const RichTextDocumentAttributes &attributes = {});
// The same from RTF already written, so that no document need cross threads.
LHPLATFORM_EXPORT int writeRTFDWithRTF(const QByteArray &rtf,
                                       const QList<RTFDAttachment> &attachments,
                                       const QString &path);

} // namespace platform

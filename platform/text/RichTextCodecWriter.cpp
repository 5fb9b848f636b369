// The RTF writer: the document with the font, colour and list tables built from what it uses.
#include "platform/text/RichTextCodec.h"
#include "platform/text/RichTextCodecShared.h"

#include <QBuffer>
#include <QImage>
#include <QSet>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextList>
#include <QTextTable>

#include <algorithm>

namespace platform {

using namespace richtextcodec;

namespace {

// Gives the number \levelnfc expects for a list style. The Qt styles without a case here, the
// disc, circle and square among them, fall to 23, the bullet format. writeRTF asks once for each
// list it puts in the list table.
int numberFormatForListStyle(QTextListFormat::Style style)
{
    switch (style) {
    case QTextListFormat::ListDecimal:
        return 0;
    case QTextListFormat::ListUpperRoman:
        return 1;
    case QTextListFormat::ListLowerRoman:
        return 2;
    case QTextListFormat::ListUpperAlpha:
        return 3;
    case QTextListFormat::ListLowerAlpha:
        return 4;
    default:
        return 23;
    }
}

// In the Symbol font a plain letter is read as the sign it shows there; text in that font keeps
// such letters as \u escapes.
void appendEscaped(QByteArray &out, const QString &text, bool symbolFont = false)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // The two bounds on u keep the index u - 0x20 inside the printable ASCII range before
        // SymbolCharacters is read. A letter whose entry equals itself looks the same in either
        // font and falls through to the plain branches, and the backslash always gets its ordinary
        // escape.
        if (symbolFont && u > 0x20 && u < 0x80 && SymbolCharacters[u - 0x20] != u && u != '\\') {
            out += "\\u" + QByteArray::number(u) + '?';
        } else if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            // The space ends the control word and is swallowed by the reader; without it, letters
            // that follow would be read as part of the word.
            out += "\\tab ";
        } else if (u == 0x2029 || u == 0x2028 || u == '\n') {
            // Separators inside a run become line breaks in the same paragraph. New paragraphs
            // come from the \par that the callers write.
            out += "\\line ";
        } else if (u >= 0x20 && u < 0x80) {
            out += char(u);
        } else if (u < 0x20) {
            // Other control characters carry nothing a reader could show.
        } else {
            // Readers without Unicode take the Latin-1 letter (the same in code page 1252).
            out += "\\u" + QByteArray::number(qint16(u));
            if (u >= 0xA0 && u <= 0xFF) {
                static const char digits[] = "0123456789abcdef";
                out += "\\'";
                out += digits[u >> 4];
                out += digits[u & 0xF];
            } else {
                out += '?';
            }
        }
    }
}

// The highest font number kept from a file.
constexpr int MaximumFontNumber = 32767;

// The width of a cell whose table says none.
constexpr int DefaultCellWidth = 2880;

// RTF measures in twentieths of a point: 12.5 points give 250. The result is rounded to a whole
// number, as control words take no fractions, and a negative length keeps its sign.
QByteArray twips(double points)
{
    return QByteArray::number(qRound(points * 20));
}

// The font and colour tables of a document: those it was read with, in their order and under
// their numbers, then what else its text uses.
struct Tables
{
    // One entry of the font table. Numbers are unique within the list but need not be consecutive,
    // so a font is looked up by its number, not by its position.
    struct Font
    {
        int number = 0;
        QString name;
        QByteArray familyWord = "fnil";
        int charset = 0; // -1: not said
    };
    QList<Font> fonts;
    // The number of the font that text naming none is in (\deff), when the document was read
    // with one.
    std::optional<int> defaultFont;
    // From index 1; an invalid colour is an empty entry.
    QList<QColor> colors;

    // Loads the tables kept as properties on the root frame's format. A document without them
    // starts with empty tables, which font() and color() then fill as the body is written.
    explicit Tables(const QTextDocument &document)
    {
        const QTextFrameFormat kept = document.rootFrame()->frameFormat();
        const QVariantList fontTable = kept.property(RichTextProperty::FontTable).toList();
        for (const QVariant &entry : fontTable) {
            const QVariantList fields = entry.toList();
            if (fields.size() != 4)
                continue;
            // A number out of range is given anew, so that the next free one never overflows.
            const int number = fields.at(0).toInt();
            // The first entry with a number wins; a later duplicate is dropped, since \f could not
            // tell them apart. A run that named a dropped font finds its family by name in font(),
            // or adds it.
            if (number < 0 || number > MaximumFontNumber || fontWithNumber(number) >= 0)
                continue;
            // The kept entry is ordered number, family word, charset, name, which differs from the
            // order of the fields in Font.
            fonts.append({number, fields.at(3).toString(), fields.at(1).toByteArray(),
                          fields.at(2).toInt()});
        }
        // A default number is taken over only if its font made it into the list, so \deff and the
        // \f written for unnamed text never point to a missing entry.
        if (const QVariant number = kept.property(RichTextProperty::DefaultFont);
            number.isValid() && fontWithNumber(number.toInt()) >= 0)
            defaultFont = number.toInt();
        const QVariantList colorTable = kept.property(RichTextProperty::ColorTable).toList();
        // Starts at 1 because entry 0 is the automatic colour, which writeRTF writes itself.
        // Invalid colours are appended too: skipping one would shift the number of each colour
        // after it.
        for (qsizetype i = 1; i < colorTable.size(); ++i) {
            const QColor color = colorTable.at(i).value<QColor>();
            colors.append(color.isValid() ? color.toRgb() : QColor());
        }
    }

    qsizetype fontWithNumber(int number) const
    {
        for (qsizetype i = 0; i < fonts.size(); ++i) {
            if (fonts.at(i).number == number)
                return i;
        }
        return -1;
    }
    // The number of the font a run names: the one it was read in while that font is still of
    // its family, else the first of the family, else a new one.
    int font(const QString &family, std::optional<int> number = std::nullopt)
    {
        // Two entries may share a name, for example numbers 0 and 3 with different charsets. A run
        // read in 3 stays in 3, while a run with no number gets 0, the first match.
        if (number) {
            const qsizetype at = fontWithNumber(*number);
            if (at >= 0 && fonts.at(at).name == family)
                return *number;
        }
        int next = 0;
        for (const Font &known : std::as_const(fonts)) {
            if (known.name == family)
                return known.number;
            // Tracks one more than the highest number seen, so a new font cannot collide: with
            // fonts 0 and 4 the next is 5. Gaps are not filled.
            next = qMax(next, known.number + 1);
        }
        fonts.append({next, family, "fnil", 0});
        return next;
    }
    // Index 0 is the default ("auto") colour.
    int color(const QColor &color)
    {
        // Returns the position in the list plus one: the first colour sits at position 0 and is
        // written as \cf1. A colour not found is appended, so a call can lengthen the table; the
        // header must therefore be written after the last call.
        const QColor opaque = color.toRgb();
        qsizetype at = opaque.isValid() ? colors.indexOf(opaque) : -1;
        if (at < 0) {
            at = colors.size();
            colors.append(opaque);
        }
        return int(at) + 1;
    }
};

// Builds the control words that open a run's group. It may add fonts and colours to the tables.
// The words only switch things on, as the group's closing brace ends their effect and the next run
// starts afresh.
QByteArray characterWords(const QTextCharFormat &format, Tables &tables)
{
    QByteArray out;
    // RTF bold is on or off, so weights from Bold upward become \b and lighter ones, such as
    // DemiBold, are written as normal text.
    if (format.fontWeight() >= QFont::Bold)
        out += "\\b";
    if (format.fontItalic())
        out += "\\i";
    switch (format.underlineStyle()) {
    case QTextCharFormat::NoUnderline:
        // A format can carry the plain underline flag without an underline style, so the flag is
        // asked as well.
        if (format.fontUnderline())
            out += "\\ul";
        break;
    case QTextCharFormat::DotLine:
        out += "\\uld";
        break;
    case QTextCharFormat::DashUnderline:
        out += "\\uldash";
        break;
    case QTextCharFormat::DashDotLine:
        out += "\\uldashd";
        break;
    case QTextCharFormat::DashDotDotLine:
        out += "\\uldashdd";
        break;
    case QTextCharFormat::WaveUnderline:
        out += "\\ulwave";
        break;
    default:
        out += "\\ul";
        break;
    }
    if (format.fontStrikeOut())
        out += "\\strike";
    // Each run names its font and size, so that every reader shows it alike, whatever it takes
    // for text that names none.
    const QStringList families = format.fontFamilies().toStringList();
    // Only the first family is written, since \f names one font. The number kept from reading is
    // passed along as a hint, which font() follows only if that entry still has this name.
    if (!families.isEmpty() && !families.first().isEmpty()) {
        const QVariant number = format.property(RichTextProperty::FontNumber);
        out += "\\f" +
            QByteArray::number(tables.font(
                families.first(), number.isValid() ? std::optional(number.toInt()) : std::nullopt));
    } else if (tables.defaultFont) {
        out += "\\f" + QByteArray::number(*tables.defaultFont);
    }
    // \fs counts half points: 12.5 points give \fs25. A missing or non-positive size falls back to
    // DefaultHalfPoints.
    out += "\\fs" +
        QByteArray::number(format.hasProperty(QTextFormat::FontPointSize) &&
                                   format.fontPointSize() > 0
                               ? qRound(format.fontPointSize() * 2)
                               : DefaultHalfPoints);
    if (format.hasProperty(QTextFormat::ForegroundBrush) &&
        format.foreground().style() != Qt::NoBrush)
        out += "\\cf" + QByteArray::number(tables.color(format.foreground().color()));
    if (format.hasProperty(QTextFormat::BackgroundBrush) &&
        format.background().style() != Qt::NoBrush)
        out += "\\highlight" + QByteArray::number(tables.color(format.background().color()));
    if (format.hasProperty(QTextFormat::TextBaselineOffset) && format.baselineOffset() != 0) {
        const double halfPoints =
            format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0
            ? format.fontPointSize() * 2
            : DefaultHalfPoints;
        const int offset = qRound(format.baselineOffset() * halfPoints / 100);
        if (offset > 0)
            out += "\\up" + QByteArray::number(offset);
        else if (offset < 0)
            out += "\\dn" + QByteArray::number(-offset);
    }
    if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        out += "\\super";
    else if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
        out += "\\sub";
    // Only absolute spacing is a length that \expndtw can hold; spacing given as a percentage is
    // not written.
    if (format.fontLetterSpacingType() == QFont::AbsoluteSpacing &&
        format.hasProperty(QTextFormat::FontLetterSpacing) && format.fontLetterSpacing() != 0)
        out += "\\expndtw" + twips(format.fontLetterSpacing());
    // The space ends the last control word. Without it, a run starting with the digit 5 after
    // \fs24 would be read as \fs245.
    if (!out.isEmpty())
        out += ' ';
    return out;
}

// The words of the border sides kept in `property` of `format`, each after its side's word.
QByteArray borderWords(const QTextFormat &format, int property,
                       std::initializer_list<const char *> sideWords, Tables &tables)
{
    QByteArray out;
    const QVariantList sides = format.property(property).toList();
    auto word = sideWords.begin();
    // Sides and words are paired by position, and the shorter list ends the loop. Both advance
    // even when a side is skipped as malformed, so the remaining sides keep their own words.
    for (qsizetype i = 0; i < sides.size() && word != sideWords.end(); ++i, ++word) {
        const QVariantList side = sides.at(i).toList();
        if (side.size() != 3)
            continue;
        out += '\\';
        out += *word;
        const QByteArray style = side.at(0).toByteArray();
        // The style is written as a control word, which consists of ASCII letters; anything else
        // is left out, while the width and colour still follow.
        if (!style.isEmpty() && std::all_of(style.cbegin(), style.cend(), [](char c) {
                return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            }))
            out += '\\' + style;
        // The width is written as it was kept, without passing through twips().
        out += "\\brdrw" + QByteArray::number(side.at(1).toInt());
        if (const QColor color = side.at(2).value<QColor>(); color.isValid())
            out += "\\brdrcf" + QByteArray::number(tables.color(color));
    }
    return out;
}

// Starts with \pard, which resets paragraph formatting, so values left at their default need no
// word and nothing carries over from the paragraph before. In a table the caller has to add \intbl
// afterwards, because \pard clears that too.
QByteArray paragraphWords(const QTextBlockFormat &format)
{
    QByteArray out = "\\pard";
    if (format.hasProperty(RichTextProperty::ParagraphStyle))
        out += "\\s" + QByteArray::number(format.intProperty(RichTextProperty::ParagraphStyle));
    // The mask drops the vertical flags. Left alignment has no word here, being what \pard sets.
    const Qt::Alignment alignment = format.alignment() & Qt::AlignHorizontal_Mask;
    if (alignment & Qt::AlignHCenter)
        out += "\\qc";
    else if (alignment & Qt::AlignJustify)
        out += "\\qj";
    else if (alignment & Qt::AlignRight)
        out += "\\qr";
    // A negative indent makes a hanging first line: -18 points give \fi-360.
    if (format.textIndent() != 0)
        out += "\\fi" + twips(format.textIndent());
    if (format.leftMargin() != 0)
        out += "\\li" + twips(format.leftMargin());
    if (format.rightMargin() != 0)
        out += "\\ri" + twips(format.rightMargin());
    if (format.topMargin() != 0)
        out += "\\sb" + twips(format.topMargin());
    if (format.bottomMargin() != 0)
        out += "\\sa" + twips(format.bottomMargin());
    // \slmult1 makes \sl a multiple of single spacing, which is 240, so 150 percent gives 360.
    // With \slmult0 the sign decides: a negative value is an exact height, a positive one a
    // minimum. A fixed height of 14 points gives \sl-280.
    switch (format.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        out += "\\sl" + QByteArray::number(qRound(format.lineHeight() * 240 / 100)) + "\\slmult1";
        break;
    case QTextBlockFormat::FixedHeight:
        out += "\\sl-" + twips(format.lineHeight()) + "\\slmult0";
        break;
    case QTextBlockFormat::MinimumHeight:
        out += "\\sl" + twips(format.lineHeight()) + "\\slmult0";
        break;
    default:
        break;
    }
    // The kind of a tab is said before its position, since \tx completes the stop. A left tab is
    // the default and needs no kind.
    for (const QTextOption::Tab &tab : format.tabPositions()) {
        if (tab.type == QTextOption::RightTab)
            out += "\\tqr";
        else if (tab.type == QTextOption::CenterTab)
            out += "\\tqc";
        else if (tab.type == QTextOption::DelimiterTab)
            out += "\\tqdec";
        out += "\\tx" + twips(tab.position);
    }
    out += ' ';
    return out;
}

// Writes the document-wide words for the attributes that are set. An unset one leaves no word, so
// a reader uses its own default. Lengths in points go through twips(), while the view kind and
// zoom are written as they are.
QByteArray attributeWords(const RichTextDocumentAttributes &attributes)
{
    QByteArray out;
    if (attributes.paperSize)
        out += "\\paperw" + twips(attributes.paperSize->width()) + "\\paperh" +
            twips(attributes.paperSize->height());
    if (attributes.leftMargin)
        out += "\\margl" + twips(*attributes.leftMargin);
    if (attributes.rightMargin)
        out += "\\margr" + twips(*attributes.rightMargin);
    if (attributes.topMargin)
        out += "\\margt" + twips(*attributes.topMargin);
    if (attributes.bottomMargin)
        out += "\\margb" + twips(*attributes.bottomMargin);
    if (attributes.viewKind)
        out += "\\viewkind" + QByteArray::number(*attributes.viewKind);
    if (attributes.viewZoom)
        out += "\\viewscale" + QByteArray::number(*attributes.viewZoom);
    if (attributes.viewSize)
        out += "\\vieww" + twips(attributes.viewSize->width()) + "\\viewh" +
            twips(attributes.viewSize->height());
    // Tells false from unset: a document explicitly marked as editable still gets \readonlydoc0.
    if (attributes.readOnly)
        out += *attributes.readOnly ? "\\readonlydoc1" : "\\readonlydoc0";
    if (attributes.backgroundColor && attributes.backgroundColor->isValid()) {
        const QColor color = attributes.backgroundColor->toRgb();
        // The fill colour is one number with red in the lowest byte and blue in the highest of the
        // three. Red 255, green 128, blue 0 gives 255 + 128 * 256 = 33023.
        const uint bgr = uint(color.red()) | uint(color.green()) << 8 | uint(color.blue()) << 16;
        out += "{\\*\\background{\\shp{\\*\\shpinst{\\sp{\\sn fillColor}{\\sv " +
            QByteArray::number(bgr) + "}}}}}";
    }
    if (!out.isEmpty())
        out += '\n';
    return out;
}

} // namespace

// Writes the body first, into its own buffer, then the header with its tables, and joins them at
// the end. With `attachments` null, pictures are embedded as hex; otherwise each is appended there
// as a PNG and the text holds its name.
QByteArray writeRTF(const QTextDocument &document, QList<RTFDAttachment> *attachments,
                    const RichTextDocumentAttributes &attributes)
{
    // Shared by the lambdas below, which add fonts and colours while they write the body. That is
    // why the tables can be put out only once the body is complete.
    Tables tables(document);
    QByteArray body;
    QSet<QString> usedNames;
    int pictures = 0;
    QList<QTextList *> lists; // numbered from 1 in the list tables
    // A paragraph's own words, with its list membership and the item's marker for readers that
    // know no lists.
    const auto writeParagraph = [&](const QTextBlock &block) {
        body += paragraphWords(block.blockFormat());
        if (QTextList *list = block.textList()) {
            // A list gets its number when its first item is met: the first list is at position 0
            // and becomes \ls1. Later items find the same pointer and reuse that number.
            qsizetype number = lists.indexOf(list);
            if (number < 0) {
                number = lists.size();
                lists.append(list);
            }
            // Qt counts list indents from 1 and RTF levels from 0 to 8. Indent 1 becomes \ilvl0,
            // and indents beyond 9 stay at level 8.
            body += "\\ls" + QByteArray::number(number + 1) + "\\ilvl" +
                QByteArray::number(qBound(0, list->format().indent() - 1, 8)) + "{\\listtext ";
            appendEscaped(body, list->itemText(block));
            body += "\\tab}";
        }
    };
    const auto writeRuns = [&](const QTextBlock &block) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat()) {
                const QString imageName = format.toImageFormat().name();
                const QImage image = qvariant_cast<QImage>(
                    document.resource(QTextDocument::ImageResource, QUrl(imageName)));
                // The image data could not be found. If the name is a plain attachment name, a
                // graphic of zero size is written under it; otherwise the picture is left out.
                if (image.isNull()) {
                    // A package's missing attachment keeps its place and its name.
                    if (isPlainAttachmentName(imageName)) {
                        body += "{{\\NeXTGraphic ";
                        appendEscaped(body, imageName);
                        body += " \\width0 \\height0}\\uc0\\u-4 }";
                    }
                    continue;
                }
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                // A picture that cannot be encoded is left out, before any text or attachment has
                // been written for it.
                if (!image.save(&buffer, "PNG"))
                    continue;
                // One pixel counts as one point, that is 20 twips: an image 100 pixels wide gets
                // \width2000.
                const QByteArray size = "\\width" + QByteArray::number(image.width() * 20) +
                    " \\height" + QByteArray::number(image.height() * 20);
                if (attachments) {
                    // The picture as a file of the folder, named in the text: the name it came
                    // with when that is a file name, as PNG, which is what is written.
                    QString name;
                    const qsizetype dot = imageName.lastIndexOf(QLatin1Char('.'));
                    // The dot must not be the first character, so that something is left of the
                    // name: "photo.jpg" becomes "photo.png", but ".png" gets a generated name.
                    if (dot > 0 && isPlainAttachmentName(imageName))
                        name = imageName.left(dot) + QStringLiteral(".png");
                    // Runs until the name is free. A second "photo.png" becomes "Picture 1.png".
                    // The counter goes on across the document, so numbers already tried are not
                    // tried again.
                    while (name.isEmpty() || usedNames.contains(name))
                        name = QStringLiteral("Picture %1.png").arg(++pictures);
                    usedNames.insert(name);
                    attachments->append({name, png});
                    body += "{{\\NeXTGraphic ";
                    appendEscaped(body, name);
                    body += " " + size + "}\\uc0\\u-4 }";
                } else {
                    body += "{\\pict\\pngblip\\picw" + QByteArray::number(image.width()) +
                        "\\pich" + QByteArray::number(image.height()) + "\n" + png.toHex() + "}";
                }
                continue;
            }
            const QByteArray words = characterWords(format, tables);
            // The braces keep the run's formatting to itself; characterWords relies on this, as it
            // writes no words to switch anything off.
            QByteArray run = "{" + words;
            const QStringList families = format.fontFamilies().toStringList();
            appendEscaped(run, fragment.text(),
                          !families.isEmpty() && isSymbolFamily(families.first()));
            run += '}';
            if (format.isAnchor() && !format.anchorHref().isEmpty()) {
                QByteArray href;
                // The address stands between quotes in the field instruction, so a quote inside it
                // would end it early and is written as %22. Backslashes and braces are escaped
                // like ordinary text.
                appendEscaped(href,
                              format.anchorHref().replace(QLatin1Char('"'), QLatin1String("%22")));
                // The instruction holds the target and \fldrslt the formatted run, which is what a
                // reader displays.
                body += "{\\field{\\*\\fldinst{HYPERLINK \"" + href + "\"}}{\\fldrslt" + run + "}}";
            } else {
                body += run;
            }
        }
    };
    // Writes each row in two passes: first the definition of its cells, up to their \cellx, then
    // their contents, each ended by \cell. Both passes go over the same columns, so the two counts
    // agree.
    const auto writeTable = [&](QTextTable *table) {
        const int columns = table->columns();
        const QTextTableFormat tableFormat = table->format();
        // The spacing and borders the table was read with, said again in each row.
        QByteArray rowWords;
        const QVariant gap = tableFormat.property(RichTextProperty::RowGap);
        const QVariant left = tableFormat.property(RichTextProperty::RowLeft);
        if (gap.isValid())
            rowWords += "\\trgaph" + QByteArray::number(gap.toInt());
        if (left.isValid())
            rowWords += "\\trleft" + QByteArray::number(left.toInt());
        rowWords +=
            borderWords(tableFormat, RichTextProperty::RowBorders,
                        {"trbrdrt", "trbrdrl", "trbrdrb", "trbrdrr", "trbrdrh", "trbrdrv"}, tables);
        // Where each cell ends: after the widths the table was read with, a default width each.
        QList<int> boundaries;
        const QList<QTextLength> widths = tableFormat.columnWidthConstraints();
        // \cellx gives a cell's right edge, not its width, so the widths are summed from the row's
        // left edge, or from 0 if none was kept. With a left edge of -108 and one known width of
        // 72 points, the edges are 1332 and then, with the default width, 4212.
        for (int column = 0, right = left.toInt(); column < columns; ++column) {
            const bool known = column < widths.size() &&
                widths.at(column).type() == QTextLength::FixedLength &&
                widths.at(column).rawValue() > 0;
            right += known ? qRound(widths.at(column).rawValue() * 20) : DefaultCellWidth;
            boundaries.append(right);
        }
        for (int row = 0; row < table->rows(); ++row) {
            body += "\\trowd" + rowWords;
            for (int column = 0; column < columns; ++column) {
                // For a position covered by a merged cell, cellAt returns that merged cell, whose
                // own row and column are those of its top left corner. A smaller column or row
                // therefore means a covered position. A cell over columns 0 and 1 gives \clmgf,
                // then \clmrg.
                const QTextTableCell cell = table->cellAt(row, column);
                if (cell.column() < column)
                    body += "\\clmrg";
                else if (cell.columnSpan() > 1)
                    body += "\\clmgf";
                if (cell.row() < row)
                    body += "\\clvmrg";
                else if (cell.rowSpan() > 1)
                    body += "\\clvmgf";
                // The borders must come before \cellx, which closes the definition of the cell.
                body += borderWords(cell.format(), RichTextProperty::CellBorders,
                                    {"clbrdrt", "clbrdrl", "clbrdrb", "clbrdrr"}, tables);
                body += "\\cellx" + QByteArray::number(boundaries.at(column));
            }
            body += '\n';
            for (int column = 0; column < columns; ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                // A covered position still needs an empty cell; without it, the contents after it
                // would move one column to the left.
                if (cell.row() != row || cell.column() != column) {
                    body += "\\pard\\intbl\\cell ";
                    continue; // covered by a merged cell
                }
                const QTextBlock last = cell.lastCursorPosition().block();
                for (QTextBlock block = cell.firstCursorPosition().block(); block.isValid();
                     block = block.next()) {
                    writeParagraph(block);
                    // Must follow writeParagraph, whose \pard would otherwise take the paragraph
                    // out of the table.
                    body += "\\intbl ";
                    writeRuns(block);
                    // The last paragraph of a cell is ended by the \cell below; a \par here would
                    // add an empty paragraph.
                    if (block == last)
                        break;
                    body += "\\par\n";
                }
                body += "\\cell\n";
            }
            body += "\\row\n";
        }
    };
    QTextFrame *root = document.rootFrame();
    const QTextBlock lastBlock = document.lastBlock();
    // Walks the top level in document order. A table comes as a child frame and is written whole.
    // For any other child frame the current block is invalid, so it is passed over.
    for (auto it = root->begin(); !it.atEnd(); ++it) {
        if (auto *table = qobject_cast<QTextTable *>(it.currentFrame())) {
            writeTable(table);
            continue;
        }
        const QTextBlock block = it.currentBlock();
        if (!block.isValid())
            continue;
        writeParagraph(block);
        writeRuns(block);
        // No \par after the last block, as it would give the document an extra empty paragraph
        // when read.
        if (block != lastBlock)
            body += "\\par\n";
    }

    // Without a default font of its own, the text that names none is in no font in particular.
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252";
    if (tables.defaultFont)
        out += "\\deff" + QByteArray::number(*tables.defaultFont);
    out += "\\uc1\n{\\fonttbl";
    // Keeps the font table from being empty when no run named a font and none was kept. The entry
    // gets number 0.
    if (tables.fonts.isEmpty())
        tables.font(QStringLiteral("Helvetica"));
    for (const Tables::Font &font : std::as_const(tables.fonts)) {
        out += "{\\f" + QByteArray::number(font.number) + '\\' + font.familyWord;
        if (font.charset >= 0)
            out += "\\fcharset" + QByteArray::number(font.charset);
        out += ' ';
        appendEscaped(out, font.name);
        out += ";}";
    }
    out += "}\n";
    if (!tables.colors.isEmpty()) {
        // The semicolon right after the word is the empty entry 0, the automatic colour. It makes
        // the numbers given by color() match their places in the table.
        out += "{\\colortbl;";
        for (const QColor &color : std::as_const(tables.colors)) {
            // An invalid colour writes just its semicolon, so it still takes up a number.
            if (color.isValid())
                out += "\\red" + QByteArray::number(color.red()) + "\\green" +
                    QByteArray::number(color.green()) + "\\blue" + QByteArray::number(color.blue());
            out += ';';
        }
        out += "}\n";
    }
    // Written back as the bytes it was kept in, without escaping. The \s numbers from
    // paragraphWords refer to its entries.
    const QByteArray styleSheet =
        document.rootFrame()->frameFormat().property(RichTextProperty::StyleSheet).toByteArray();
    if (!styleSheet.isEmpty())
        out += styleSheet + '\n';
    if (!lists.isEmpty()) {
        QByteArray overrides;
        out += "{\\*\\listtable";
        for (qsizetype i = 0; i < lists.size(); ++i) {
            const QTextListFormat format = lists.at(i)->format();
            // The same number serves as template, list and override id. A paragraph's \ls names
            // the override, which leads by \listid to the list, so these must stay in step with
            // the numbers given in writeParagraph.
            const QByteArray id = QByteArray::number(i + 1);
            out += "{\\list\\listtemplateid" + id;
            const QByteArray level = "{\\listlevel\\levelnfc" +
                QByteArray::number(numberFormatForListStyle(format.style())) +
                "\\levelstartat1{\\leveltext\\'01\\'00;}{\\levelnumbers\\'01;}}";
            // Writes levels down to the list's own depth, so that the \ilvl of its items exists:
            // indent 3 gives three levels, the last being \ilvl2. The limits 1 to 9 match the 0 to
            // 8 used there.
            for (int l = 0; l < qBound(1, format.indent(), 9); ++l)
                out += level;
            out += "\\listid" + id + "}";
            overrides += "{\\listoverride\\listid" + id + "\\listoverridecount0\\ls" + id + "}";
        }
        out += "}\n{\\*\\listoverridetable" + overrides + "}\n";
    }
    // The document words stand after the tables and before the first paragraph, where a reader
    // expects them.
    out += attributeWords(attributes);
    out += body;
    out += "}\n";
    return out;
}

} // namespace platform

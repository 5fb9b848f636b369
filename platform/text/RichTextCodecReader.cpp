// The RTF reader: a bounded pass over the bytes that builds the document paragraphs at a time
// and notes what it could not keep.
#include "platform/text/RichTextCodec.h"
#include "platform/text/RichTextCodecShared.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextList>
#include <QTextTable>
#include <private/qtextdocument_p.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstring>
#include <map>
#include <optional>

namespace platform {

using namespace richtextcodec;

namespace {

enum class Destination {
    Text,
    FontTable,
    ColorTable,
    FieldInstruction,
    Background,
    ShapePropertyName,
    ShapePropertyValue,
    AttachmentName,
    ListTable,
    ListOverrideTable,
    ParagraphNumbering,
    Skip
};

struct CharState
{
    bool bold = false;
    bool italic = false;
    QTextCharFormat::UnderlineStyle underline = QTextCharFormat::NoUnderline;
    bool strike = false;
    int font = -1;
    int halfPoints = 0;
    int foreground = 0;
    int highlight = 0;
    QTextCharFormat::VerticalAlignment vertical = QTextCharFormat::AlignNormal;
    int baseline = 0; // \up (positive) and \dn (negative), half points
    QString link;
    int unicodeSkip = 1;
    Destination destination = Destination::Text;
    // Inside a picture's group: its hex digits are collected.
    bool inPicture = false;
    // Paragraph properties, in twips.
    Qt::Alignment alignment = Qt::AlignLeft;
    bool inTable = false;
    int lineSpacing = 0; // \sl, twips; negative: exactly
    bool lineSpacingMultiple = false; // \slmult1: \sl in 240ths of a line
    QList<QTextOption::Tab> tabs;
    QTextOption::TabType nextTabType = QTextOption::LeftTab;
    int letterSpacing = 0; // \expndtw, twips
    int listOverride = 0; // \ls
    int listLevel = 0; // \ilvl
    int numbering = 0; // the older \pn form: a QTextListFormat::Style, 0 for none
    int firstIndent = 0, leftIndent = 0, rightIndent = 0, spaceBefore = 0, spaceAfter = 0;
    int paragraphStyle = -1; // \s, -1 for none
};

// The character properties a run's format is made of: runs of a file share a few formats, each
// built once and found again by these.
struct CharKey
{
    bool bold;
    bool italic;
    QTextCharFormat::UnderlineStyle underline;
    bool strike;
    int font;
    int halfPoints;
    int foreground;
    int highlight;
    QTextCharFormat::VerticalAlignment vertical;
    int baseline;
    int letterSpacing;
    QString link;

    explicit CharKey(const CharState &state)
        : bold(state.bold)
        , italic(state.italic)
        , underline(state.underline)
        , strike(state.strike)
        , font(state.font)
        , halfPoints(state.halfPoints)
        , foreground(state.foreground)
        , highlight(state.highlight)
        , vertical(state.vertical)
        , baseline(state.baseline)
        , letterSpacing(state.letterSpacing)
        , link(state.link)
    { }
    bool operator==(const CharKey &) const = default;
};

size_t qHash(const CharKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.bold, key.italic, int(key.underline), key.strike, key.font,
                      key.halfPoints, key.foreground, key.highlight, int(key.vertical),
                      key.baseline, key.letterSpacing, key.link);
}

struct FontEntry
{
    QString family;
    QByteArray codec;
    // As the font table says it, to be written back: \fN, the family word, \fcharset.
    int number = 0;
    QByteArray familyWord = "fnil";
    int charset = -1;
    // The Symbol font's bytes are Greek letters and signs, not the code page's characters.
    bool symbol = false;
};

// How a cell of a row definition joins its neighbours (\clmgf, \clmrg, \clvmgf, \clvmrg).
enum CellMerge : quint8 {
    MergeFirst = 1,
    MergeContinues = 2,
    MergeFirstDown = 4,
    MergeContinuesDown = 8
};

// One side of a table's or a cell's border, as the file gives it: its style word (brdrs,
// brdrdb, ...), its width in twips (\brdrw) and its colour (\brdrcf).
struct BorderSide
{
    QByteArray style;
    int width = 0;
    int color = 0;
    bool operator==(const BorderSide &) const = default;
};
// A cell's top, left, bottom and right borders (\clbrdrt, \clbrdrl, \clbrdrb, \clbrdrr).
using CellBorders = std::array<std::optional<BorderSide>, 4>;
// A row's (\trbrdrt, \trbrdrl, \trbrdrb, \trbrdrr, then the inside \trbrdrh, \trbrdrv).
using RowBorders = std::array<std::optional<BorderSide>, 6>;
// What a row definition says of the spacing and borders of its table.
struct RowSpacing
{
    std::optional<int> gap; // \trgaph, twips
    std::optional<int> left; // \trleft, twips
    RowBorders borders;
    bool operator==(const RowSpacing &) const = default;
};

// The words that give a border side its style.
bool isBorderStyleWord(QByteArrayView word)
{
    static const QByteArrayView words[] = {
        "brdrs",        "brdrth",         "brdrsh",     "brdrdb",       "brdrdot",
        "brdrdash",     "brdrhair",       "brdrdashsm", "brdrdashd",    "brdrdashdd",
        "brdrdashdot",  "brdrdashdotdot", "brdrtriple", "brdrtnthsg",   "brdrthtnsg",
        "brdrtnthtnsg", "brdrtnthmg",     "brdrthtnmg", "brdrtnthtnmg", "brdrtnthlg",
        "brdrthtnlg",   "brdrtnthtnlg",   "brdrwavy",   "brdrwavydb",   "brdrdashdotstr",
        "brdremboss",   "brdrengrave",    "brdroutset", "brdrinset",    "brdrnone",
        "brdrnil",      "brdrtbl",        "brdrframe"};
    return word.size() > 4 && word.startsWith("brdr") &&
        std::find(std::begin(words), std::end(words), word) != std::end(words);
}

// How a view draws a border of the style a file names.
QTextFrameFormat::BorderStyle borderStyleForWord(const QByteArray &word)
{
    if (word == "brdrnone" || word == "brdrnil" || word == "brdrtbl")
        return QTextFrameFormat::BorderStyle_None;
    if (word == "brdrdot")
        return QTextFrameFormat::BorderStyle_Dotted;
    if (word.startsWith("brdrdashdotdot"))
        return QTextFrameFormat::BorderStyle_DotDotDash;
    if (word.startsWith("brdrdashdot"))
        return QTextFrameFormat::BorderStyle_DotDash;
    if (word.startsWith("brdrdash"))
        return QTextFrameFormat::BorderStyle_Dashed;
    if (word == "brdrdb" || word == "brdrtriple")
        return QTextFrameFormat::BorderStyle_Double;
    if (word == "brdrengrave")
        return QTextFrameFormat::BorderStyle_Groove;
    if (word == "brdremboss")
        return QTextFrameFormat::BorderStyle_Ridge;
    if (word == "brdrinset")
        return QTextFrameFormat::BorderStyle_Inset;
    if (word == "brdroutset")
        return QTextFrameFormat::BorderStyle_Outset;
    return QTextFrameFormat::BorderStyle_Solid;
}

// A control word is the literal: inline, as the reader compares each word with dozens of them.
template<qsizetype N>
inline bool is(QByteArrayView word, const char (&literal)[N])
{
    return word.size() == N - 1 && std::memcmp(word.data(), literal, N - 1) == 0;
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The bytes of plain text: none that starts a control word or group or is left out (line ends).
// A table, as most of a file's bytes are looked up in it.
constexpr std::array<bool, 256> PlainBytes = [] {
    std::array<bool, 256> plain {};
    for (int c = 0; c < 0x80; ++c)
        plain[c] = c != '\\' && c != '{' && c != '}' && c != '\r' && c != '\n';
    return plain;
}();

bool isPlainByte(char c)
{
    return PlainBytes[static_cast<unsigned char>(c)];
}

// The document's text buffer, which Qt keeps to itself. An explicit instantiation may name a
// private member, so the pointer to it is taken there and handed out through the tag's friend.
struct DocumentTextTag
{
    using Type = QString QTextDocumentPrivate::*;
    friend Type privateMember(DocumentTextTag);
};
template<typename Tag, typename Tag::Type Member>
struct PrivateMember
{
    friend typename Tag::Type privateMember(Tag) { return Member; }
};
template struct PrivateMember<DocumentTextTag, &QTextDocumentPrivate::text>;

// Destinations whose text is not document text; each names what is lost by skipping it.
const char *skippedDestinationLoss(QByteArrayView word, bool *known)
{
    struct Entry
    {
        QByteArrayView word;
        const char *loss;
    };
    static const Entry entries[] = {
        {"stylesheet", nullptr},
        {"info", nullptr},
        {"listtext", nullptr},
        {"pntext", nullptr},
        {"generator", nullptr},
        {"themedata", nullptr},
        {"colorschememapping", nullptr},
        {"latentstyles", nullptr},
        {"rsidtbl", nullptr},
        {"xmlnstbl", nullptr},
        {"pgdsctbl", nullptr},
        {"expandedcolortbl", nullptr},
        {"header", RichTextLoss::HeadersAndFooters},
        {"headerl", RichTextLoss::HeadersAndFooters},
        {"headerr", RichTextLoss::HeadersAndFooters},
        {"headerf", RichTextLoss::HeadersAndFooters},
        {"footer", RichTextLoss::HeadersAndFooters},
        {"footerl", RichTextLoss::HeadersAndFooters},
        {"footerr", RichTextLoss::HeadersAndFooters},
        {"footerf", RichTextLoss::HeadersAndFooters},
        {"footnote", RichTextLoss::Footnotes},
        {"annotation", RichTextLoss::Comments},
        {"atnid", RichTextLoss::Comments},
        {"atnauthor", RichTextLoss::Comments},
        {"object", RichTextLoss::EmbeddedObjects},
        {"shp", RichTextLoss::EmbeddedObjects},
        {"shpgrp", RichTextLoss::EmbeddedObjects},
    };
    // The most frequent words (b, i, f, fs, cf, qj …) are shorter than any of these.
    *known = false;
    if (word.size() < 3)
        return nullptr;
    for (const Entry &entry : entries) {
        if (word.size() == entry.word.size() && word.front() == entry.word.front() &&
            word == entry.word) {
            *known = true;
            return entry.loss;
        }
    }
    *known = false;
    return nullptr;
}

// The font table's family words.
bool isFontFamilyWord(QByteArrayView word)
{
    static const QByteArrayView words[] = {"fnil",    "froman", "fswiss", "fmodern",
                                           "fscript", "fdecor", "ftech",  "fbidi"};
    return std::find(std::begin(words), std::end(words), word) != std::end(words);
}

QTextListFormat::Style listStyleForNumberFormat(int format)
{
    switch (format) {
    case 0:
        return QTextListFormat::ListDecimal;
    case 1:
        return QTextListFormat::ListUpperRoman;
    case 2:
        return QTextListFormat::ListLowerRoman;
    case 3:
        return QTextListFormat::ListUpperAlpha;
    case 4:
        return QTextListFormat::ListLowerAlpha;
    default:
        return QTextListFormat::ListDisc;
    }
}

QByteArray codecForCodePage(long long page)
{
    switch (page) {
    case 437:
        return "IBM437";
    case 850:
        return "IBM850";
    case 932:
        return "Shift_JIS";
    case 936:
        return "GBK";
    case 949:
        return "EUC-KR";
    case 950:
        return "Big5";
    case 10000:
        return "macintosh";
    case 65001:
        return "UTF-8";
    default:
        if (page >= 874 && page <= 1258)
            return "windows-" + QByteArray::number(page);
        return "windows-1252";
    }
}

QByteArray codecForCharset(long long charset)
{
    switch (charset) {
    case 77:
        return "macintosh";
    case 128:
        return "Shift_JIS";
    case 129:
        return "EUC-KR";
    case 134:
        return "GBK";
    case 136:
        return "Big5";
    case 161:
        return "windows-1253";
    case 162:
        return "windows-1254";
    case 177:
        return "windows-1255";
    case 178:
        return "windows-1256";
    case 186:
        return "windows-1257";
    case 204:
        return "windows-1251";
    case 222:
        return "windows-874";
    case 238:
        return "windows-1250";
    default:
        return {};
    }
}

} // namespace

bool isPlainAttachmentName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
        !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

RichTextReadResult readRTF(const QByteArray &data, QTextDocument *document,
                           const RichTextReadLimits &limits)
{
    return readRTFWithAttachments(data, document, {}, limits);
}

RichTextReadResult readRTFWithAttachments(const QByteArray &data, QTextDocument *document,
                                          const RichTextAttachmentSource &attachmentSource,
                                          const RichTextReadLimits &limits)
{
    RichTextReadResult result;
    if (!document)
        return result;
    document->clear();
    if (data.size() > limits.maximumInputBytes || !data.startsWith("{\\rtf")) {
        result.error = QStringLiteral("not RTF");
        return result;
    }

    auto note = [&result](const char *kind) {
        const QString name = QString::fromLatin1(kind);
        if (kind && !result.dropped.contains(name))
            result.dropped.append(name);
    };
    RichTextDocumentAttributes &attributes = result.attributes;
    qsizetype textLength = 0;
    QTextCursor cursor(document);
    QTextDocumentPrivate *const piece = QTextDocumentPrivate::get(document);
    // The document grows its text by doubling it as text goes in, copying it each time into
    // memory never touched before: at several megabytes that is a good part of the reading's time.
    // A file holds about a character of text per byte at most, so that much room is taken at once,
    // and what is left of it given back at the end.
    QString &documentText = piece->*privateMember(DocumentTextTag {});
    documentText.reserve(qMin(data.size(), limits.maximumTextLength) + 1);
    // One edit, no undo steps: a file read is not something to undo piece by piece.
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    cursor.beginEditBlock();
    const auto finishEdit = qScopeGuard([&] {
        cursor.endEditBlock();
        document->setUndoRedoEnabled(undo);
        documentText.squeeze();
    });
    // The text of the paragraphs so far, kept with its runs and paragraph ends until something
    // else goes in: the text goes in with one insertion, its runs are then cut out of it, as the
    // document's own splitting of a piece would, at a fraction of an insertion each, and the
    // paragraph ends go in between them.
    struct Run
    {
        int length;
        int format;
    };
    struct ParagraphEnd
    {
        int offset; // in runText
        int blockFormat; // of the paragraph it begins
        int charFormat;
    };
    // The text read since the last run ends it, not yet given a format: the pending run.
    QString runText;
    qsizetype pendingStart = 0;
    // Past this many characters the paragraphs kept go in: a long text without tables or pictures
    // is not held twice.
    constexpr qsizetype MaximumKeptText = 64 * 1024;
    QList<Run> runs;
    QList<ParagraphEnd> paragraphEnds;
    const auto hasPending = [&] { return runText.size() > pendingStart; };
    // Ends the pending run with `format`.
    const auto keepRun = [&](int format) {
        const int length = int(runText.size() - pendingStart);
        if (!runs.isEmpty() && runs.last().format == format)
            runs.last().length += length;
        else
            runs.append({length, format});
        pendingStart = runText.size();
    };
    // The document moves each of its cursors at every insertion, at about the cost of the
    // insertion itself; the reader moves its own cursor instead. Any other cursor of the document
    // was put at its start by the clearing, and the reader's text does not move it.
    const auto withoutCursorAdjustment = [piece](const auto &edit) {
        const bool blocked = piece->blockCursorAdjustment;
        piece->blockCursorAdjustment = true;
        edit();
        piece->blockCursorAdjustment = blocked;
    };
    const auto insertRuns = [&] {
        if (runs.isEmpty())
            return;
        // The pending run stays for later: it goes in with its format.
        QString pending;
        if (hasPending()) {
            pending = runText.mid(pendingStart);
            runText.truncate(pendingStart);
        }
        const int position = cursor.position();
        withoutCursorAdjustment([&] { piece->insert(position, runText, runs.first().format); });
        if (runs.size() > 1) {
            // The piece holding the text may have joined the one before it.
            QTextDocumentPrivate::FragmentMap &fragments = piece->fragmentMap();
            const uint first = fragments.findNode(position);
            const int start = int(fragments.position(first));
            int at = position + runs.first().length;
            int stringPosition = fragments.fragment(first)->stringPosition + (at - start);
            fragments.setSize(first, at - start);
            for (qsizetype i = 1; i < runs.size(); ++i) {
                const uint next = fragments.insert_single(at, runs.at(i).length);
                QTextFragmentData *fragment = fragments.fragment(next);
                fragment->format = runs.at(i).format;
                fragment->stringPosition = stringPosition;
                at += runs.at(i).length;
                stringPosition += runs.at(i).length;
            }
        }
        // Each paragraph end moves the text after it along by one.
        for (qsizetype i = 0; i < paragraphEnds.size(); ++i) {
            const ParagraphEnd &end = paragraphEnds.at(i);
            withoutCursorAdjustment([&] {
                piece->insertBlock(position + end.offset + int(i), end.blockFormat, end.charFormat);
            });
        }
        cursor.setPosition(position + int(runText.size() + paragraphEnds.size()));
        runText.truncate(0); // keeps its buffer for the next paragraphs
        runText.append(pending);
        pendingStart = 0;
        runs.clear();
        paragraphEnds.clear();
    };
    QList<CharState> stack;
    CharState state;
    QByteArray pictureHex;
    bool pictureTooLarge = false;
    int pictureCount = 0;
    QList<FontEntry> fonts;
    QHash<int, int> fontIndex; // \fN to its place in `fonts`
    int fontBeingDefined = -1;
    QString fontName;
    QList<QColor> colors;
    auto colorAt = [&colors](int index) {
        return index > 0 && index < colors.size() ? colors.at(index) : QColor();
    };
    int red = -1, green = -1, blue = -1;
    QString fieldInstruction;
    QString shapePropertyName, shapePropertyValue;
    QString attachmentName;
    int attachmentCount = 0;
    // Lists: each \list's level formats by its id, each \ls by the list it overrides.
    QHash<int, QList<int>> listLevels;
    QList<int> definingLevels;
    QHash<int, int> overrides;
    int overrideList = 0;
    int numberingBeingRead = 0;
    // By (\ls or -style, level). The document deletes a list whose last paragraph goes, as when
    // its cell is merged into the one before: such a list is made anew.
    QHash<QPair<int, int>, QPointer<QTextList>> lists;
    // An attachment's group is followed, in the group around it, by one character that stands for
    // the picture: U+FFFC, or the code page's 0xAC ("¬") from older writers. It is no text.
    bool afterAttachment = false;
    qint64 totalPicturePixels = 0;
    // The table being read: its current row, the cell the text goes to, the one the cursor is in.
    QTextTable *table = nullptr;
    bool rowOpen = false;
    int tableRow = 0, tableColumn = 0, cursorColumn = 0;
    // The table finds its cells anew, which costs all its cells, whenever it is asked for one
    // after a change of its shape. Rows go in and the cursor moves from cell to cell without
    // asking it, so that a long table is read in time linear in its length: the rows read so
    // far, and the paragraph where the cursor's cell begins.
    int tableRows = 0;
    QTextBlock cellStart;
    // Whether `block` begins a cell (of the one table being read: tables do not nest here).
    const auto beginsCell = [document](const QTextBlock &block) {
        return block.position() > 0 &&
            document->characterAt(block.position() - 1) == QChar(QTextBeginningOfFrame);
    };
    // Puts the cursor at the beginning of `cell` (a cell of the current row), found by looking at
    // the cells that follow the cursor's, so that the table is not asked.
    const auto moveToCell = [&](int cell) {
        QTextBlock block = cellStart;
        if (cell > cursorColumn) {
            block = cursor.block();
            for (int at = cursorColumn; at < cell && block.isValid();) {
                block = block.next();
                if (block.isValid() && beginsCell(block))
                    ++at;
            }
        }
        if (!block.isValid() || cell < cursorColumn) {
            // (Not met while reading; the table's own answer then.)
            block = table->cellAt(tableRow, cell).firstCursorPosition().block();
        }
        cellStart = block;
        cursor = QTextCursor(block);
    };
    // Appends a row of empty cells to the table as QTextTable::appendRows(1) does (cells in the
    // format of the table's end, spanning one row and column), but without asking the table.
    const auto appendRow = [&] {
        const int end = table->lastPosition();
        QTextFormatCollection *formatCollection = piece->formatCollection();
        QTextCharFormat format = formatCollection->charFormat(piece->find(end)->format);
        format.setTableCellRowSpan(1);
        format.setTableCellColumnSpan(1);
        const int charFormat = formatCollection->indexForFormat(format);
        const int blockFormat = formatCollection->indexForFormat(QTextBlockFormat());
        for (int column = table->format().columns(); column > 0; --column)
            piece->insertBlock(QTextBeginningOfFrame, end, blockFormat, charFormat);
        return end + 1;
    };
    int rowCells = 0; // \cellx of the row definition
    QList<int> rowBoundaries; // their values: where each cell ends, in twips
    constexpr int MaximumColumns = 64;
    // Merged cells: the flags of each cell of the row definition being read, and those of each
    // row read, joined when the table ends.
    quint8 cellMerge = 0;
    QList<quint8> rowMerges;
    QHash<int, QList<quint8>> tableMerges;
    // Spacing and borders: those of the row definition being read, of the cell being defined, of
    // each cell of the definition, and those of each row read, given to the cells when the table
    // ends. The side a border word goes to, while one is being defined.
    RowSpacing rowSpacing;
    CellBorders cellBorders;
    QList<CellBorders> rowCellBorders;
    QHash<int, QList<CellBorders>> tableBorders;
    std::optional<BorderSide> *borderSide = nullptr;
    // A border side as the document keeps it: {style word, width in twips, colour}.
    const auto borderVariant = [&](const std::optional<BorderSide> &side) {
        return side ? QVariant(QVariantList {side->style, side->width, colorAt(side->color)})
                    : QVariant();
    };
    const auto keepBorders = [&] {
        const auto bordersAt = [&](int row, int column) -> CellBorders {
            const auto it = tableBorders.constFind(row);
            return it != tableBorders.cend() && column < it->size() ? it->at(column)
                                                                    : CellBorders();
        };
        QList<int> rows = tableBorders.keys();
        std::sort(rows.begin(), rows.end());
        for (const int row : std::as_const(rows)) {
            for (int column = 0;
                 column < qMin(int(tableBorders.value(row).size()), table->columns()); ++column) {
                const CellBorders borders = bordersAt(row, column);
                const QTextTableCell cell = table->cellAt(row, column);
                if (cell.row() != row || cell.column() != column) {
                    // A cell merged into another has that one's borders.
                    if (borders != bordersAt(cell.row(), cell.column()))
                        note(RichTextLoss::TableBorders);
                    continue;
                }
                if (borders == CellBorders())
                    continue;
                QTextTableCellFormat format = cell.format().toTableCellFormat();
                QVariantList kept;
                for (int side = 0; side < 4; ++side) {
                    kept.append(borderVariant(borders[side]));
                    const BorderSide shown = borders[side].value_or(BorderSide {"brdrnone"});
                    const QTextFrameFormat::BorderStyle style = borderStyleForWord(shown.style);
                    const qreal width = style == QTextFrameFormat::BorderStyle_None
                        ? 0
                        : qMax(shown.width / 20.0, 0.5);
                    const QColor color = colorAt(shown.color);
                    const QBrush brush(color.isValid() ? color : QColor(Qt::black));
                    switch (side) {
                    case 0:
                        format.setTopBorder(width);
                        format.setTopBorderStyle(style);
                        format.setTopBorderBrush(brush);
                        break;
                    case 1:
                        format.setLeftBorder(width);
                        format.setLeftBorderStyle(style);
                        format.setLeftBorderBrush(brush);
                        break;
                    case 2:
                        format.setBottomBorder(width);
                        format.setBottomBorderStyle(style);
                        format.setBottomBorderBrush(brush);
                        break;
                    default:
                        format.setRightBorder(width);
                        format.setRightBorderStyle(style);
                        format.setRightBorderBrush(brush);
                        break;
                    }
                }
                format.setProperty(RichTextProperty::CellBorders, kept);
                table->cellAt(row, column).setFormat(format);
            }
        }
        if (!tableBorders.isEmpty()) {
            // The cells' own borders are drawn, and no others.
            QTextTableFormat format = table->format();
            format.setBorderCollapse(true);
            format.setBorder(0);
            table->setFormat(format);
        }
        tableBorders.clear();
    };
    // What the table keeps of its first row's spacing and borders; another row that says
    // otherwise cannot be kept.
    const auto keepRowSpacing = [&](bool firstRow) {
        QTextTableFormat format = table->format();
        if (!firstRow) {
            const auto intOf = [&format](int property) {
                const QVariant value = format.property(property);
                return value.isValid() ? std::optional(value.toInt()) : std::nullopt;
            };
            QVariantList borders;
            for (const std::optional<BorderSide> &side : rowSpacing.borders)
                borders.append(borderVariant(side));
            const QVariant keptBorders = format.property(RichTextProperty::RowBorders);
            if (intOf(RichTextProperty::RowGap) != rowSpacing.gap ||
                intOf(RichTextProperty::RowLeft) != rowSpacing.left ||
                (keptBorders.isValid() ? keptBorders.toList() : QVariantList(6)) != borders)
                note(RichTextLoss::TableBorders);
            return;
        }
        if (rowSpacing.gap)
            format.setProperty(RichTextProperty::RowGap, *rowSpacing.gap);
        if (rowSpacing.left)
            format.setProperty(RichTextProperty::RowLeft, *rowSpacing.left);
        if (rowSpacing.borders != RowBorders()) {
            QVariantList borders;
            for (const std::optional<BorderSide> &side : rowSpacing.borders)
                borders.append(borderVariant(side));
            format.setProperty(RichTextProperty::RowBorders, borders);
        }
        table->setFormat(format);
    };
    const auto mergeCells = [&] {
        QList<int> merged = tableMerges.keys();
        std::sort(merged.begin(), merged.end());
        const auto flagsAt = [&](int row, int column) -> quint8 {
            const auto it = tableMerges.constFind(row);
            return it != tableMerges.cend() && column < it->size() ? it->at(column) : 0;
        };
        for (const int row : std::as_const(merged)) {
            for (int column = 0;
                 column < qMin(int(tableMerges.value(row).size()), table->columns()); ++column) {
                const quint8 flags = flagsAt(row, column);
                if (flags & (MergeContinues | MergeContinuesDown))
                    continue; // a continuation without its first cell stays a cell of its own
                const QTextTableCell cell = table->cellAt(row, column);
                if (cell.row() != row || cell.column() != column)
                    continue;
                int columns = 1, rows = 1;
                while (column + columns < table->columns() &&
                       (flagsAt(row, column + columns) & MergeContinues))
                    ++columns;
                if (flags & MergeFirstDown) {
                    while (row + rows < table->rows() &&
                           (flagsAt(row + rows, column) & MergeContinuesDown))
                        ++rows;
                }
                if (columns > 1 || rows > 1)
                    table->mergeCells(row, column, rows, columns);
            }
        }
        tableMerges.clear();
    };
    // Gives the columns from `from` on the widths of the current row definition's cells: the
    // first row gives its columns theirs, a row with more cells adds its own. A cell whose
    // boundary is out of order is left to the layout.
    const auto setColumnWidths = [&](int from) {
        const int columns = qMin(int(rowBoundaries.size()), table->format().columns());
        if (from >= columns)
            return;
        QTextTableFormat format = table->format();
        QList<QTextLength> widths = format.columnWidthConstraints();
        if (widths.size() < columns)
            widths.resize(columns);
        for (int column = from; column < columns; ++column) {
            const int width = rowBoundaries.at(column) -
                (column > 0 ? rowBoundaries.at(column - 1) : rowSpacing.left.value_or(0));
            widths[column] =
                width > 0 ? QTextLength(QTextLength::FixedLength, width / 20.0) : QTextLength();
        }
        format.setColumnWidthConstraints(widths);
        table->setFormat(format);
    };
    // The format the cursor's paragraph was given when it began, so that it is not set again.
    std::optional<QTextBlockFormat> cursorBlockFormat;
    // Whether the cursor's paragraph was put in a list: a paragraph split off it would be too.
    bool cursorBlockListed = false;
    const auto recordRowBorders = [&] {
        if (std::any_of(rowCellBorders.cbegin(), rowCellBorders.cend(),
                        [](const CellBorders &borders) { return borders != CellBorders(); }))
            tableBorders.insert(tableRow, rowCellBorders);
    };
    const auto openRow = [&] {
        insertRuns();
        cursorBlockFormat.reset();
        const bool newTable = !table;
        if (!table) {
            // The paragraph before a table ended with its \par; the table goes right after it,
            // not after the empty paragraph the \par began.
            if (cursor.block().length() == 1 && cursor.block().previous().isValid() &&
                !QTextCursor(cursor.block().previous()).currentTable())
                cursor.deletePreviousChar();
            table = cursor.insertTable(1, qBound(1, rowCells, MaximumColumns));
            tableRow = 0;
            tableRows = 1;
            cursor = table->cellAt(0, 0).firstCursorPosition();
        } else if (tableRows < limits.maximumTableRows) {
            const int firstCell = appendRow();
            cursor = QTextCursor(document);
            cursor.setPosition(firstCell);
            tableRow = tableRows++;
        } else {
            // The rows past the limit share the last one.
            cursor = table->cellAt(tableRow, 0).firstCursorPosition();
        }
        cellStart = cursor.block();
        rowOpen = true;
        keepRowSpacing(newTable);
        recordRowBorders();
        setColumnWidths(int(table->format().columnWidthConstraints().size()));
        tableColumn = cursorColumn = 0;
        cursorBlockListed = false;
    };
    const auto closeTable = [&] {
        insertRuns();
        mergeCells();
        keepBorders();
        cursorBlockFormat.reset();
        cursor = table->lastCursorPosition();
        cursorBlockListed = false;
        cursor.movePosition(QTextCursor::NextBlock);
        table = nullptr;
        rowOpen = false;
    };
    // Puts the cursor where text of the current paragraph belongs: in its table cell, or after
    // the table that ended.
    const auto place = [&] {
        if (state.destination != Destination::Text)
            return;
        if (!state.inTable) {
            if (table)
                closeTable();
            return;
        }
        if (!rowOpen)
            openRow();
        if (cursorColumn != tableColumn) {
            insertRuns();
            const int columns = table->format().columns();
            if (columns <= tableColumn && columns < MaximumColumns) {
                // A new column copies the width of the one before it, and Qt writes past the
                // end of a list of widths shorter than the columns: the list is made whole.
                QTextTableFormat format = table->format();
                QList<QTextLength> widths = format.columnWidthConstraints();
                if (!widths.isEmpty() && widths.size() < columns) {
                    widths.resize(columns);
                    format.setColumnWidthConstraints(widths);
                    table->setFormat(format);
                }
                while (table->columns() <= tableColumn && table->columns() < MaximumColumns)
                    table->appendColumns(1);
                // (The table gave the new columns the width of the one before.)
                setColumnWidths(columns);
                // The cells moved: the table knows where they are now.
                cursorColumn = qMin(tableColumn, table->columns() - 1);
                cursor = table->cellAt(tableRow, cursorColumn).firstCursorPosition();
                cellStart = cursor.block();
            } else {
                const int cell = qMin(tableColumn, columns - 1);
                moveToCell(cell);
                cursorColumn = cell;
            }
            cursorBlockFormat.reset();
            cursorBlockListed = false;
        }
    };
    QByteArray documentCodec = "windows-1252";
    std::map<QByteArray, QStringDecoder> decoders;
    QByteArray bytes; // \'hh bytes not decoded yet, so that multi-byte code pages work
    bool pendingBreaks = false; // the pending run holds a character that ends a paragraph
    bool textTruncated = false;
    int pendingSkip = 0; // characters still to skip after a \u
    int unknownDepth = -1; // the depth of an unknown ignorable destination being skipped
    bool unknownHasText = false;

    // The font table's entry for the current font: the one the text names (\f), else the
    // document's default font (\deff); none when neither is in the table.
    int defaultFont = -1;
    const auto currentFontEntry = [&]() -> const FontEntry * {
        auto it = fontIndex.constFind(state.font);
        if (it == fontIndex.cend())
            it = fontIndex.constFind(defaultFont);
        return it != fontIndex.cend() ? &fonts.at(*it) : nullptr;
    };
    // Whether the current font is the Symbol font, looked up once per font change.
    int symbolFontId = INT_MIN;
    bool symbolFont = false;
    const auto inSymbolFont = [&] {
        if (state.font != symbolFontId) {
            symbolFontId = state.font;
            const FontEntry *font = currentFontEntry();
            symbolFont = font && font->symbol;
        }
        return symbolFont;
    };
    // The formats made so far by their properties, as the document's indices of them: most runs
    // share a few formats, each built and looked up by the document once.
    QHash<CharKey, int> formats;
    // The last few formats used, looked through before the table: a paragraph's runs take
    // turns among a handful, and comparing a few keys costs less than hashing one.
    constexpr qsizetype RecentFormats = 8;
    QList<std::pair<CharKey, int>> recent;
    qsizetype recentNext = 0;
    const auto remember = [&](CharKey &&key, int format) {
        if (recent.size() < RecentFormats)
            recent.append({std::move(key), format});
        else
            recent[recentNext] = {std::move(key), format};
        recentNext = (recentNext + 1) % RecentFormats;
    };
    const auto forgetFormats = [&] {
        formats.clear();
        recent.clear();
        recentNext = 0;
    };
    auto currentFormatIndex = [&] {
        CharKey key(state);
        for (const auto &[known, format] : std::as_const(recent)) {
            if (known == key)
                return format;
        }
        if (const auto it = formats.constFind(key); it != formats.cend()) {
            const int format = *it;
            remember(std::move(key), format);
            return format;
        }
        QTextCharFormat format;
        if (state.bold)
            format.setFontWeight(QFont::Bold);
        if (state.italic)
            format.setFontItalic(true);
        if (state.underline != QTextCharFormat::NoUnderline)
            format.setUnderlineStyle(state.underline);
        if (state.strike)
            format.setFontStrikeOut(true);
        // Text names its font and size as RTF gives them to text that names none: what a view
        // or a later edit shows then does not depend on the desktop's font.
        if (const FontEntry *font = currentFontEntry(); font && !font->family.isEmpty()) {
            format.setFontFamilies({font->family});
            format.setProperty(RichTextProperty::FontNumber, font->number);
        }
        format.setFontPointSize((state.halfPoints > 0 ? state.halfPoints : DefaultHalfPoints) /
                                2.0);
        if (const QColor color = colorAt(state.foreground); color.isValid())
            format.setForeground(color);
        if (const QColor color = colorAt(state.highlight); color.isValid())
            format.setBackground(color);
        if (state.vertical != QTextCharFormat::AlignNormal)
            format.setVerticalAlignment(state.vertical);
        // Raised or lowered text: Qt takes the offset as a percentage of the font's size.
        if (state.baseline != 0)
            format.setBaselineOffset(state.baseline * 100.0 /
                                     (state.halfPoints > 0 ? state.halfPoints : DefaultHalfPoints));
        if (state.letterSpacing != 0) {
            format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
            format.setFontLetterSpacing(state.letterSpacing / 20.0);
        }
        if (!state.link.isEmpty()) {
            format.setAnchor(true);
            format.setAnchorHref(state.link);
        }
        if (formats.size() >= 4096)
            formats.clear(); // a file of ever new formats does not grow this without end
        const int index = piece->formatCollection()->indexForFormat(format);
        formats.insert(key, index);
        remember(std::move(key), index);
        return index;
    };
    auto currentFormat = [&] {
        return piece->formatCollection()->charFormat(currentFormatIndex());
    };
    CharState blockFormatState;
    QTextBlockFormat blockFormatCache;
    int blockFormatIndex = -1;
    bool blockFormatCached = false;
    const auto sameParagraph = [](const CharState &a, const CharState &b) {
        return a.alignment == b.alignment && a.firstIndent == b.firstIndent &&
            a.leftIndent == b.leftIndent && a.rightIndent == b.rightIndent &&
            a.spaceBefore == b.spaceBefore && a.spaceAfter == b.spaceAfter &&
            a.lineSpacing == b.lineSpacing && a.lineSpacingMultiple == b.lineSpacingMultiple &&
            a.tabs == b.tabs && a.paragraphStyle == b.paragraphStyle;
    };
    auto currentBlockFormat = [&] {
        if (blockFormatCached && sameParagraph(state, blockFormatState))
            return blockFormatCache;
        QTextBlockFormat format;
        format.setAlignment(state.alignment);
        if (state.firstIndent)
            format.setTextIndent(state.firstIndent / 20.0);
        if (state.leftIndent)
            format.setLeftMargin(state.leftIndent / 20.0);
        if (state.rightIndent)
            format.setRightMargin(state.rightIndent / 20.0);
        if (state.spaceBefore)
            format.setTopMargin(state.spaceBefore / 20.0);
        if (state.spaceAfter)
            format.setBottomMargin(state.spaceAfter / 20.0);
        if (state.lineSpacing != 0) {
            if (state.lineSpacingMultiple)
                format.setLineHeight(state.lineSpacing * 100.0 / 240.0,
                                     QTextBlockFormat::ProportionalHeight);
            else if (state.lineSpacing < 0)
                format.setLineHeight(-state.lineSpacing / 20.0, QTextBlockFormat::FixedHeight);
            else
                format.setLineHeight(state.lineSpacing / 20.0, QTextBlockFormat::MinimumHeight);
        }
        if (!state.tabs.isEmpty())
            format.setTabPositions(state.tabs);
        if (state.paragraphStyle >= 0)
            format.setProperty(RichTextProperty::ParagraphStyle, state.paragraphStyle);
        blockFormatState = state;
        blockFormatCache = format;
        blockFormatIndex = piece->formatCollection()->indexForFormat(format);
        blockFormatCached = true;
        return format;
    };
    auto takeChar = [&](QChar c) {
        switch (state.destination) {
        case Destination::Skip:
            if (unknownDepth >= 0 && !c.isSpace())
                unknownHasText = true;
            return;
        case Destination::FontTable:
            if (c == u';') {
                forgetFormats();
                if (fontBeingDefined >= 0 && fontIndex.contains(fontBeingDefined)) {
                    FontEntry &font = fonts[fontIndex.value(fontBeingDefined)];
                    font.family = fontName.trimmed();
                    font.symbol = isSymbolFamily(font.family);
                    symbolFontId = INT_MIN;
                }
                fontName.clear();
            } else if (fontName.size() < 256 && c.unicode() >= 0x20) {
                // Control characters are no part of a name, and cannot be written back.
                fontName.append(c);
            }
            return;
        case Destination::ColorTable:
            forgetFormats();
            if (c == u';' && colors.size() < 32768) {
                colors.append(red < 0 && green < 0 && blue < 0
                                  ? QColor()
                                  : QColor(qMax(red, 0), qMax(green, 0), qMax(blue, 0)));
                red = green = blue = -1;
            }
            return;
        case Destination::FieldInstruction:
            if (fieldInstruction.size() < 4096)
                fieldInstruction.append(c);
            return;
        case Destination::ShapePropertyName:
            if (shapePropertyName.size() < 64)
                shapePropertyName.append(c);
            return;
        case Destination::ShapePropertyValue:
            if (shapePropertyValue.size() < 64)
                shapePropertyValue.append(c);
            return;
        case Destination::AttachmentName:
            if (attachmentName.size() < 1024)
                attachmentName.append(c);
            return;
        case Destination::Background:
        case Destination::ListTable:
        case Destination::ListOverrideTable:
        case Destination::ParagraphNumbering:
            return;
        case Destination::Text:
            break;
        }
        if (state.inPicture)
            return;
        if (afterAttachment) {
            afterAttachment = false;
            if (c == QChar(0xFFFC) || c == QChar(0x00AC))
                return;
        }
        if (textLength >= limits.maximumTextLength) {
            textTruncated = true;
            return;
        }
        ++textLength;
        // Characters that the document takes as paragraph ends.
        if (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar(0xFDD0) ||
            c == QChar(0xFDD1))
            pendingBreaks = true;
        runText.append(c);
    };
    auto emitChar = [&](QChar c) {
        if (pendingSkip > 0) {
            --pendingSkip;
            return;
        }
        takeChar(c);
    };
    // The code page of the current font, else the document's.
    const auto currentCodec = [&]() -> const QByteArray & {
        if (const FontEntry *font = currentFontEntry(); font && !font->codec.isEmpty())
            return font->codec;
        return documentCodec;
    };
    auto flushBytes = [&] {
        if (bytes.isEmpty())
            return;
        const QByteArray &codec = currentCodec();
        auto it = decoders.find(codec);
        if (it == decoders.end())
            it = decoders
                     .emplace(codec,
                              QStringDecoder(codec.constData(), QStringConverter::Flag::Stateless))
                     .first;
        const QString text =
            it->second.isValid() ? it->second.decode(bytes) : QString::fromLatin1(bytes);
        bytes.truncate(0); // keeps its buffer for the next escapes
        for (const QChar c : text)
            takeChar(c);
    };
    auto emitByte = [&](char b) {
        if (pendingSkip > 0) {
            --pendingSkip;
            return;
        }
        if (afterAttachment && static_cast<unsigned char>(b) == 0xAC && bytes.isEmpty() &&
            state.destination == Destination::Text && !state.inPicture) {
            afterAttachment = false;
            return;
        }
        if (state.destination == Destination::Text && inSymbolFont()) {
            flushBytes();
            if (const char16_t u = symbolCharacter(static_cast<unsigned char>(b)))
                takeChar(QChar(u));
            return;
        }
        if (static_cast<unsigned char>(b) < 0x80 && bytes.isEmpty()) {
            takeChar(QChar::fromLatin1(b));
            return;
        }
        // The most common code page's upper half from 0xA0 is Latin-1's: no decoder needed.
        if (static_cast<unsigned char>(b) >= 0xA0 && bytes.isEmpty() &&
            currentCodec() == "windows-1252") {
            takeChar(QChar::fromLatin1(b));
            return;
        }
        bytes.append(b);
    };
    auto flush = [&] {
        flushBytes();
        if (hasPending()) {
            place();
            if (pendingBreaks) {
                // Characters the document takes as paragraph ends: it splits the text there.
                const QString text = runText.mid(pendingStart);
                runText.truncate(pendingStart);
                insertRuns();
                cursor.insertText(text, currentFormat());
            } else {
                keepRun(currentFormatIndex());
            }
        }
        pendingBreaks = false;
    };
    // Makes the cursor's paragraph what the current paragraph properties say, list included.
    auto applyParagraph = [&] {
        const QTextBlockFormat blockFormat = currentBlockFormat();
        // The paragraph's own block, to change, exists once the paragraphs before it are in.
        if (!paragraphEnds.isEmpty() &&
            (cursorBlockFormat != blockFormat || state.listOverride > 0 || state.numbering != 0))
            insertRuns();
        if (cursorBlockFormat != blockFormat)
            cursor.setBlockFormat(blockFormat);
        cursorBlockFormat.reset();
        QPair<int, int> key;
        QTextListFormat::Style style = QTextListFormat::ListDisc;
        if (state.listOverride > 0) {
            key = {state.listOverride, state.listLevel};
            const QList<int> levels = listLevels.value(overrides.value(state.listOverride));
            if (state.listLevel < levels.size())
                style = listStyleForNumberFormat(levels.at(state.listLevel));
        } else if (state.numbering != 0) {
            key = {-state.numbering, 0};
            style = QTextListFormat::Style(state.numbering);
        } else {
            return;
        }
        if (QTextList *list = lists.value(key)) {
            list->add(cursor.block());
            cursorBlockListed = true;
        } else if (lists.size() < 4096) {
            QTextListFormat format;
            format.setStyle(style);
            format.setIndent(key.second + 1);
            lists.insert(key, cursor.createList(format));
            cursorBlockListed = true;
        }
    };
    // The character format in force where the first paragraph ends: the one text typed into it
    // takes while it is empty.
    int firstParagraphFormat = -1;
    auto emitBreak = [&] {
        if (state.destination != Destination::Text || state.inPicture)
            return;
        afterAttachment = false;
        if (textLength >= limits.maximumTextLength) {
            flush();
            return;
        }
        flushBytes();
        if (pendingBreaks)
            flush(); // its paragraphs first, as they came
        if (firstParagraphFormat < 0)
            firstParagraphFormat = currentFormatIndex();
        ++textLength;
        place();
        applyParagraph();
        // The next paragraph most often keeps these properties.
        const QTextBlockFormat next = currentBlockFormat();
        if (hasPending() && !pendingBreaks) {
            // The paragraph's text and then its end: the new paragraph takes the format this one
            // has, which is `next` (its list aside), and the last run's format ends it, as it
            // would after the run.
            const int format = currentFormatIndex();
            keepRun(format);
            paragraphEnds.append({int(runText.size()), blockFormatIndex, format});
            if (runText.size() >= MaximumKeptText)
                insertRuns();
        } else {
            flush();
            insertRuns();
            cursor.insertBlock(next);
        }
        pendingBreaks = false;
        cursorBlockFormat = next;
        cursorBlockListed = false;
    };
    // Decodes a picture within the limits; false when it was left out.
    const auto insertDecoded = [&](QImageReader &reader, const QString &name) {
        const QSize size = reader.size();
        const qint64 pixels = size.isValid() ? qint64(size.width()) * size.height() : 0;
        if (pixels <= 0 || pixels > limits.maximumPicturePixels ||
            totalPicturePixels + pixels > limits.maximumTotalPicturePixels) {
            note(RichTextLoss::Pictures);
            return false;
        }
        const QImage image = reader.read();
        if (image.isNull()) {
            note(RichTextLoss::Pictures);
            return false;
        }
        totalPicturePixels += pixels;
        place();
        document->addResource(QTextDocument::ImageResource, QUrl(name), image);
        QTextImageFormat format;
        format.setName(name);
        format.setWidth(image.width());
        format.setHeight(image.height());
        insertRuns();
        cursor.insertImage(format);
        ++textLength;
        return true;
    };
    const auto finishAttachment = [&] {
        const QString name = attachmentName.trimmed();
        attachmentName.clear();
        ++attachmentCount;
        afterAttachment = true;
        QByteArray attachmentBytes;
        if (isPlainAttachmentName(name) && attachmentSource)
            attachmentBytes = attachmentSource(name);
        if (!attachmentBytes.isEmpty() && attachmentBytes.size() <= limits.maximumPictureBytes) {
            QBuffer buffer;
            buffer.setData(attachmentBytes);
            QImageReader reader(&buffer);
            if (insertDecoded(reader, name))
                return;
        } else {
            note(RichTextLoss::Pictures);
        }
        // Missing: its place stays, under a name of our own when the file's name was not plain.
        static const QRegularExpression extension(QStringLiteral("\\.[A-Za-z0-9]{1,8}$"));
        const QRegularExpressionMatch match = extension.match(name);
        const QString suffix = match.hasMatch() ? match.captured() : QStringLiteral(".png");
        place();
        QTextImageFormat format;
        format.setName(isPlainAttachmentName(name)
                           ? name
                           : QStringLiteral("Attachment %1").arg(attachmentCount) + suffix);
        insertRuns();
        cursor.insertImage(format);
        ++textLength;
    };
    const auto finishPicture = [&] {
        const QByteArray picture = QByteArray::fromHex(pictureHex);
        pictureHex.clear();
        if (pictureTooLarge || picture.isEmpty()) {
            pictureTooLarge = false;
            note(RichTextLoss::Pictures);
            return;
        }
        QBuffer buffer;
        buffer.setData(picture);
        QImageReader reader(&buffer);
        insertDecoded(reader, QStringLiteral("rtf-picture-%1").arg(++pictureCount));
    };
    auto finishField = [&] {
        // HYPERLINK "address" is a link over the field's result; other fields keep their result.
        static const QRegularExpression link(QStringLiteral(R"(^\s*HYPERLINK\s+"([^"]*)\")"));
        const QRegularExpressionMatch match = link.match(fieldInstruction);
        fieldInstruction.clear();
        if (match.hasMatch())
            return match.captured(1);
        note(RichTextLoss::Fields);
        return QString();
    };
    QString fieldLink; // the link of the field whose result comes next
    std::optional<CharState> lastParagraph;
    // The style sheet group, kept as written: where it began and at which depth.
    QByteArray styleSheet;
    qsizetype styleSheetStart = -1;
    int styleSheetDepth = -1;
    qsizetype lastGroupOpen = 0;
    constexpr qsizetype MaximumStyleSheetBytes = 1024 * 1024;

    const qsizetype n = data.size();
    bool firstGroupSeen = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = data.at(i);
        if (c == '{') {
            if (stack.size() >= limits.maximumGroupDepth) {
                document->clear();
                result = {};
                result.error = QStringLiteral("groups nested too deeply");
                return result;
            }
            flush();
            afterAttachment = false;
            stack.append(state);
            firstGroupSeen = true;
            lastGroupOpen = i;
            continue;
        }
        if (c == '}') {
            flush();
            afterAttachment = false;
            if (stack.isEmpty())
                break;
            const bool endsPicture = state.inPicture;
            const bool endsFieldInstruction = state.destination == Destination::FieldInstruction;
            const bool endsShapeValue = state.destination == Destination::ShapePropertyValue;
            const bool endsAttachment = state.destination == Destination::AttachmentName;
            const bool endsNumbering = state.destination == Destination::ParagraphNumbering;
            // The last paragraph, which no \par ends, has the properties in force as the
            // document's group closes, not those from before it began.
            if (stack.size() == 1)
                lastParagraph = state;
            state = stack.takeLast();
            if (endsPicture && !state.inPicture)
                finishPicture();
            if (endsFieldInstruction && state.destination != Destination::FieldInstruction)
                fieldLink = finishField();
            if (endsAttachment && state.destination != Destination::AttachmentName)
                finishAttachment();
            if (endsNumbering && state.destination == Destination::Text)
                state.numbering = numberingBeingRead;
            if (endsShapeValue && state.destination != Destination::ShapePropertyValue) {
                // The page colour is the background shape's fill, blue-green-red.
                bool ok = false;
                const uint bgr = shapePropertyValue.trimmed().toUInt(&ok);
                if (ok && shapePropertyName.trimmed() == QLatin1String("fillColor"))
                    attributes.backgroundColor =
                        QColor(int(bgr & 0xff), int((bgr >> 8) & 0xff), int((bgr >> 16) & 0xff));
                shapePropertyName.clear();
                shapePropertyValue.clear();
            }
            if (styleSheetDepth >= 0 && stack.size() < styleSheetDepth) {
                // Its bytes stand for the same text only under the code page they are written in.
                const QByteArray group = data.mid(styleSheetStart, i + 1 - styleSheetStart);
                if (group.size() <= MaximumStyleSheetBytes &&
                    (documentCodec == "windows-1252" || !group.contains("\\'")))
                    styleSheet = group;
                styleSheetDepth = -1;
            }
            if (unknownDepth >= 0 && stack.size() < unknownDepth) {
                if (unknownHasText)
                    note(RichTextLoss::UnknownText);
                unknownDepth = -1;
                unknownHasText = false;
            }
            if (stack.isEmpty())
                break; // the document's own group ended
            continue;
        }
        if (c == '\r' || c == '\n')
            continue;
        if (c != '\\') {
            if (state.inPicture) {
                if (std::isxdigit(static_cast<unsigned char>(c))) {
                    if (pictureHex.size() < limits.maximumPictureBytes * 2)
                        pictureHex.append(c);
                    else
                        pictureTooLarge = true;
                }
                continue;
            }
            // Plain text runs on to the next control character: taken whole when nothing is
            // pending that a byte at a time would change.
            if (static_cast<unsigned char>(c) < 0x80 && state.destination == Destination::Text &&
                pendingSkip == 0 && bytes.isEmpty() && !afterAttachment && !inSymbolFont()) {
                qsizetype j = i + 1;
                const char *const input = data.constData();
                while (j < n && isPlainByte(input[j]))
                    ++j;
                const qsizetype room = qMax<qsizetype>(0, limits.maximumTextLength - textLength);
                const qsizetype taken = qMin(j - i, room);
                runText.append(QLatin1StringView(data.constData() + i, taken));
                textLength += taken;
                if (taken < j - i)
                    textTruncated = true;
                i = j - 1;
                continue;
            }
            emitByte(c);
            continue;
        }
        if (i + 1 >= n)
            break;
        const char next = data.at(i + 1);
        if (!isLetter(next)) {
            ++i;
            if (next == '\'' && i + 2 < n) {
                // Two hex digits, read in place: a file holds thousands of these.
                const int high = hexDigitValue(data.at(i + 1));
                const int low = hexDigitValue(data.at(i + 2));
                i += 2;
                if (high >= 0 && low >= 0)
                    emitByte(char(high * 16 + low));
                continue;
            }
            flushBytes();
            if (next == '*') {
                // An ignorable destination: skipped unless its word below is one we read.
                if (state.destination == Destination::Text && unknownDepth < 0) {
                    unknownDepth = int(stack.size());
                    unknownHasText = false;
                }
                // Inside the page background its shape's own ignorable groups are read.
                if (state.destination != Destination::Background)
                    state.destination = Destination::Skip;
            } else if (next == '~') {
                emitChar(QChar(0x00A0));
            } else if (next == '_') {
                emitChar(QChar(0x2011));
            } else if (next == '\\' || next == '{' || next == '}') {
                emitChar(QChar::fromLatin1(next));
            } else if (next == '\n' || next == '\r') {
                emitBreak();
            }
            continue;
        }
        // A control word with an optional signed number, clamped to 32 bits.
        qsizetype j = i + 1;
        while (j < n && isLetter(data.at(j)) && j - i <= 32)
            ++j;
        const QByteArrayView word(data.constData() + i + 1, j - i - 1);
        bool hasNumber = false;
        long long number = 0;
        bool negative = false;
        if (j < n && data.at(j) == '-') {
            negative = true;
            ++j;
        }
        int digits = 0;
        while (j < n && data.at(j) >= '0' && data.at(j) <= '9') {
            if (digits < 10)
                number = number * 10 + (data.at(j) - '0');
            ++digits;
            ++j;
            hasNumber = true;
        }
        if (negative)
            number = -number;
        number = std::clamp<long long>(number, INT_MIN, INT_MAX);
        if (j < n && data.at(j) == ' ')
            ++j; // the delimiting space belongs to the word
        i = j - 1;
        const int value = int(number);
        const bool on = !hasNumber || number != 0;

        if (state.inPicture) {
            // \bin carries raw bytes: they are stepped over by their length.
            if (is(word, "bin")) {
                pictureTooLarge = true;
                i += std::clamp<long long>(number, 0, qMax<long long>(0, n - 1 - i));
            }
            continue;
        }
        if (is(word, "bin")) {
            i += std::clamp<long long>(number, 0, qMax<long long>(0, n - 1 - i));
            continue;
        }
        if (is(word, "u")) {
            flushBytes();
            const qint32 code = qint32(number < 0 ? number + 65536 : number);
            if (code >= 0xF020 && code <= 0xF0FF && state.destination == Destination::Text &&
                inSymbolFont()) {
                if (const char16_t u = symbolCharacter(uint(code)))
                    takeChar(QChar(u));
            } else if (code >= 0 && code <= 0xFFFF) {
                takeChar(QChar(char16_t(code)));
            }
            pendingSkip = state.unicodeSkip;
            continue;
        }
        pendingSkip = 0;
        if (is(word, "par") && state.destination == Destination::Text) {
            // The paragraph's last run is still pending, to go in with its end.
            emitBreak();
            continue;
        }
        flush();
        // Document text, or an ignorable destination opened in this very group: a word here may
        // name a destination we read. Inside one we skip, nothing is read.
        const bool fresh = state.destination == Destination::Text ||
            (state.destination == Destination::Skip && unknownDepth == int(stack.size()));
        if (is(word, "fonttbl")) {
            state.destination = Destination::FontTable;
            continue;
        }
        if (is(word, "colortbl")) {
            state.destination = Destination::ColorTable;
            continue;
        }
        if (is(word, "stylesheet") && fresh && styleSheetDepth < 0 && styleSheet.isEmpty()) {
            styleSheetStart = lastGroupOpen;
            styleSheetDepth = int(stack.size());
            state.destination = Destination::Skip;
            unknownDepth = -1;
            continue;
        }
        if (state.destination == Destination::FontTable) {
            if (is(word, "f")) {
                fontBeingDefined = value;
                fontName.clear();
                if (!fontIndex.contains(value) && fonts.size() < 4096) {
                    fontIndex.insert(value, int(fonts.size()));
                    fonts.append(FontEntry());
                    fonts.last().number = value;
                }
            } else if (isFontFamilyWord(word) && fontIndex.contains(fontBeingDefined)) {
                fonts[fontIndex.value(fontBeingDefined)].familyWord = word.toByteArray();
            } else if (is(word, "fcharset") && fontIndex.contains(fontBeingDefined)) {
                fonts[fontIndex.value(fontBeingDefined)].codec = codecForCharset(number);
                fonts[fontIndex.value(fontBeingDefined)].charset = qBound(0, value, 255);
            } else if (is(word, "cpg") && fontIndex.contains(fontBeingDefined)) {
                fonts[fontIndex.value(fontBeingDefined)].codec = codecForCodePage(number);
            }
            continue;
        }
        if (state.destination == Destination::ColorTable) {
            const int component = qBound(0, value, 255);
            if (is(word, "red"))
                red = component;
            else if (is(word, "green"))
                green = component;
            else if (is(word, "blue"))
                blue = component;
            continue;
        }
        if (is(word, "background") && fresh) {
            state.destination = Destination::Background;
            unknownDepth = -1;
            continue;
        }
        if (state.destination == Destination::Background ||
            state.destination == Destination::ShapePropertyName ||
            state.destination == Destination::ShapePropertyValue) {
            if (is(word, "sn"))
                state.destination = Destination::ShapePropertyName;
            else if (is(word, "sv"))
                state.destination = Destination::ShapePropertyValue;
            continue;
        }
        if (is(word, "fldinst") && fresh) {
            state.destination = Destination::FieldInstruction;
            fieldInstruction.clear();
            continue;
        }
        if (is(word, "fldrslt") && fresh) {
            state.destination = Destination::Text;
            if (!fieldLink.isEmpty())
                state.link = fieldLink;
            fieldLink.clear();
            unknownDepth = -1;
            continue;
        }
        if (is(word, "pict")) {
            if (state.destination == Destination::Text) {
                state.inPicture = true;
                pictureHex.clear();
                pictureTooLarge = false;
            }
            continue;
        }
        if (is(word, "shppict") && fresh) {
            // The picture inside is the one to show; its plain alternative (nonshppict) is not.
            state.destination = Destination::Text;
            unknownDepth = -1;
            continue;
        }
        if (is(word, "NeXTGraphic") && state.destination == Destination::Text) {
            state.destination = Destination::AttachmentName;
            attachmentName.clear();
            continue;
        }
        if (is(word, "nonshppict")) {
            state.destination = Destination::Skip;
            continue;
        }
        if (is(word, "listtable") && fresh) {
            state.destination = Destination::ListTable;
            unknownDepth = -1;
            continue;
        }
        if (is(word, "listoverridetable") && fresh) {
            state.destination = Destination::ListOverrideTable;
            unknownDepth = -1;
            continue;
        }
        if (is(word, "pn") && fresh) {
            state.destination = Destination::ParagraphNumbering;
            numberingBeingRead = QTextListFormat::ListDisc;
            unknownDepth = -1;
            continue;
        }
        if (state.destination == Destination::ListTable) {
            if (is(word, "list")) {
                definingLevels.clear();
            } else if (is(word, "listlevel") && definingLevels.size() < 9) {
                definingLevels.append(0);
            } else if ((is(word, "levelnfc") || is(word, "levelnfcn")) &&
                       !definingLevels.isEmpty()) {
                definingLevels.last() = value;
            } else if (is(word, "listid") && listLevels.size() < 4096) {
                listLevels.insert(value, definingLevels);
            }
            continue;
        }
        if (state.destination == Destination::ListOverrideTable) {
            if (is(word, "listoverride")) {
                overrideList = 0;
            } else if (is(word, "listid")) {
                overrideList = value;
            } else if (is(word, "ls") && overrides.size() < 4096) {
                overrides.insert(value, overrideList);
            }
            continue;
        }
        if (state.destination == Destination::ParagraphNumbering) {
            if (is(word, "pnlvlblt"))
                numberingBeingRead = QTextListFormat::ListDisc;
            else if (is(word, "pndec"))
                numberingBeingRead = QTextListFormat::ListDecimal;
            else if (is(word, "pnlcltr"))
                numberingBeingRead = QTextListFormat::ListLowerAlpha;
            else if (is(word, "pnucltr"))
                numberingBeingRead = QTextListFormat::ListUpperAlpha;
            else if (is(word, "pnlcrm"))
                numberingBeingRead = QTextListFormat::ListLowerRoman;
            else if (is(word, "pnucrm"))
                numberingBeingRead = QTextListFormat::ListUpperRoman;
            continue;
        }
        {
            bool known = false;
            const char *loss = skippedDestinationLoss(word, &known);
            if (known) {
                if (state.destination != Destination::Skip || unknownDepth >= 0)
                    note(loss);
                state.destination = Destination::Skip;
                unknownDepth = -1;
                continue;
            }
        }
        if (state.destination != Destination::Text)
            continue;
        if (is(word, "b")) {
            state.bold = on;
        } else if (is(word, "i")) {
            state.italic = on;
        } else if (is(word, "ul")) {
            state.underline = on ? QTextCharFormat::SingleUnderline : QTextCharFormat::NoUnderline;
        } else if (is(word, "uld")) {
            state.underline = QTextCharFormat::DotLine;
        } else if (is(word, "uldash")) {
            state.underline = QTextCharFormat::DashUnderline;
        } else if (is(word, "uldashd")) {
            state.underline = QTextCharFormat::DashDotLine;
        } else if (is(word, "uldashdd")) {
            state.underline = QTextCharFormat::DashDotDotLine;
        } else if (is(word, "ulwave")) {
            state.underline = QTextCharFormat::WaveUnderline;
        } else if (is(word, "uldb") || is(word, "ulw") || is(word, "ulth")) {
            state.underline = QTextCharFormat::SingleUnderline;
        } else if (is(word, "ulnone")) {
            state.underline = QTextCharFormat::NoUnderline;
        } else if (is(word, "strike") || is(word, "striked")) {
            state.strike = on;
        } else if (is(word, "f")) {
            state.font = value;
        } else if (is(word, "deff")) {
            defaultFont = value;
            forgetFormats();
            symbolFontId = INT_MIN;
        } else if (is(word, "fs")) {
            state.halfPoints = qBound(0, value, 3276);
        } else if (is(word, "cf")) {
            state.foreground = value;
        } else if (is(word, "highlight") || is(word, "cb") || is(word, "chcbpat")) {
            state.highlight = value;
        } else if (is(word, "super")) {
            state.vertical = QTextCharFormat::AlignSuperScript;
        } else if (is(word, "sub")) {
            state.vertical = QTextCharFormat::AlignSubScript;
        } else if (is(word, "nosupersub")) {
            state.vertical = QTextCharFormat::AlignNormal;
        } else if (is(word, "up") || is(word, "dn")) {
            const int halfPoints = qBound(0, hasNumber ? value : 6, 3276);
            state.baseline = is(word, "up") ? halfPoints : -halfPoints;
        } else if (is(word, "plain")) {
            const CharState keep = state;
            state = CharState();
            state.unicodeSkip = keep.unicodeSkip;
            state.link = keep.link;
            state.alignment = keep.alignment;
            state.firstIndent = keep.firstIndent;
            state.leftIndent = keep.leftIndent;
            state.rightIndent = keep.rightIndent;
            state.spaceBefore = keep.spaceBefore;
            state.spaceAfter = keep.spaceAfter;
            state.inTable = keep.inTable;
            state.lineSpacing = keep.lineSpacing;
            state.lineSpacingMultiple = keep.lineSpacingMultiple;
            state.tabs = keep.tabs;
            state.listOverride = keep.listOverride;
            state.listLevel = keep.listLevel;
            state.numbering = keep.numbering;
            state.paragraphStyle = keep.paragraphStyle;
            state.destination = keep.destination;
        } else if (is(word, "trowd")) {
            rowCells = 0;
            rowBoundaries.clear();
            cellMerge = 0;
            rowMerges.clear();
            rowSpacing = {};
            cellBorders = {};
            rowCellBorders.clear();
            borderSide = nullptr;
        } else if (is(word, "trgaph")) {
            rowSpacing.gap = value;
        } else if (is(word, "trleft")) {
            rowSpacing.left = value;
        } else if (is(word, "clbrdrt") || is(word, "clbrdrl") || is(word, "clbrdrb") ||
                   is(word, "clbrdrr")) {
            const char side = word.back();
            borderSide = &cellBorders[side == 't' ? 0 : side == 'l' ? 1 : side == 'b' ? 2 : 3];
            *borderSide = BorderSide();
        } else if (is(word, "trbrdrt") || is(word, "trbrdrl") || is(word, "trbrdrb") ||
                   is(word, "trbrdrr") || is(word, "trbrdrh") || is(word, "trbrdrv")) {
            static constexpr char sides[] = "tlbrhv";
            borderSide = &rowSpacing.borders[std::strchr(sides, word.back()) - sides];
            *borderSide = BorderSide();
        } else if (is(word, "brdrt") || is(word, "brdrl") || is(word, "brdrb") ||
                   is(word, "brdrr") || is(word, "box") || is(word, "brdrbtw") ||
                   is(word, "brdrbar")) {
            borderSide = nullptr; // a paragraph's border, not the table's
        } else if (borderSide && is(word, "brdrw")) {
            (*borderSide)->width = qBound(0, value, 32767);
        } else if (borderSide && is(word, "brdrcf")) {
            (*borderSide)->color = qMax(0, value);
        } else if (borderSide && isBorderStyleWord(word)) {
            (*borderSide)->style = word.toByteArray();
        } else if (borderSide && is(word, "brsp")) {
            note(RichTextLoss::TableBorders);
        } else if (is(word, "clmgf")) {
            cellMerge |= MergeFirst;
        } else if (is(word, "clmrg")) {
            cellMerge |= MergeContinues;
        } else if (is(word, "clvmgf")) {
            cellMerge |= MergeFirstDown;
        } else if (is(word, "clvmrg")) {
            cellMerge |= MergeContinuesDown;
        } else if (is(word, "cellx")) {
            ++rowCells;
            if (rowBoundaries.size() < MaximumColumns)
                rowBoundaries.append(value);
            if (rowMerges.size() < MaximumColumns)
                rowMerges.append(cellMerge);
            cellMerge = 0;
            if (rowCellBorders.size() < MaximumColumns)
                rowCellBorders.append(cellBorders);
            cellBorders = {};
            borderSide = nullptr;
        } else if (is(word, "intbl")) {
            state.inTable = true;
        } else if (is(word, "cell") || is(word, "nestcell")) {
            state.inTable = true;
            place();
            applyParagraph();
            ++tableColumn;
        } else if (is(word, "row") || is(word, "nestrow")) {
            state.inTable = true;
            if (!rowOpen)
                place(); // a row of empty cells still makes its row
            if (table && std::any_of(rowMerges.cbegin(), rowMerges.cend(), [](quint8 flags) {
                    return flags != 0;
                }))
                tableMerges.insert(tableRow, rowMerges);
            if (table)
                recordRowBorders();
            rowOpen = false;
        } else if (is(word, "ls")) {
            state.listOverride = qMax(0, value);
        } else if (is(word, "ilvl")) {
            state.listLevel = qBound(0, value, 8);
        } else if (is(word, "sl")) {
            state.lineSpacing = qBound(-31680, value, 31680);
        } else if (is(word, "slmult")) {
            state.lineSpacingMultiple = on;
        } else if (is(word, "tqr")) {
            state.nextTabType = QTextOption::RightTab;
        } else if (is(word, "tqc")) {
            state.nextTabType = QTextOption::CenterTab;
        } else if (is(word, "tqdec")) {
            state.nextTabType = QTextOption::DelimiterTab;
        } else if (is(word, "tx") || is(word, "tb")) {
            if (state.tabs.size() < 64)
                state.tabs.append(QTextOption::Tab(
                    qBound(0, value, 31680) / 20.0, state.nextTabType,
                    state.nextTabType == QTextOption::DelimiterTab ? QLatin1Char('.') : QChar()));
            state.nextTabType = QTextOption::LeftTab;
        } else if (is(word, "expndtw")) {
            state.letterSpacing = qBound(-31680, value, 31680);
        } else if (is(word, "expnd")) {
            state.letterSpacing = qBound(-31680, value * 5, 31680); // quarter points
        } else if (is(word, "pard")) {
            state.lineSpacing = 0;
            state.lineSpacingMultiple = false;
            state.tabs.clear();
            state.nextTabType = QTextOption::LeftTab;
            state.listOverride = state.listLevel = state.numbering = 0;
            state.inTable = false;
            state.alignment = Qt::AlignLeft;
            state.firstIndent = state.leftIndent = state.rightIndent = 0;
            state.spaceBefore = state.spaceAfter = 0;
            state.paragraphStyle = -1;
        } else if (is(word, "s")) {
            state.paragraphStyle = qBound(0, value, 32767);
        } else if (is(word, "ql")) {
            state.alignment = Qt::AlignLeft;
        } else if (is(word, "qr")) {
            state.alignment = Qt::AlignRight;
        } else if (is(word, "qc")) {
            state.alignment = Qt::AlignHCenter;
        } else if (is(word, "qj")) {
            state.alignment = Qt::AlignJustify;
        } else if (is(word, "fi")) {
            state.firstIndent = value;
        } else if (is(word, "li")) {
            state.leftIndent = value;
        } else if (is(word, "ri")) {
            state.rightIndent = value;
        } else if (is(word, "sb")) {
            state.spaceBefore = value;
        } else if (is(word, "sa")) {
            state.spaceAfter = value;
        } else if (is(word, "par")) {
            emitBreak();
        } else if (is(word, "line")) {
            emitChar(QChar(0x2028));
        } else if (is(word, "tab")) {
            emitChar(QLatin1Char('\t'));
        } else if (is(word, "uc")) {
            state.unicodeSkip = int(qBound(0LL, number, 8LL));
        } else if (is(word, "emdash")) {
            emitChar(QChar(0x2014));
        } else if (is(word, "endash")) {
            emitChar(QChar(0x2013));
        } else if (is(word, "bullet")) {
            emitChar(QChar(0x2022));
        } else if (is(word, "lquote") || is(word, "rquote")) {
            emitChar(QChar(is(word, "lquote") ? 0x2018 : 0x2019));
        } else if (is(word, "ldblquote") || is(word, "rdblquote")) {
            emitChar(QChar(is(word, "ldblquote") ? 0x201C : 0x201D));
        } else if (is(word, "ansi")) {
            documentCodec = "windows-1252";
        } else if (is(word, "mac")) {
            documentCodec = "macintosh";
        } else if (is(word, "pc")) {
            documentCodec = "IBM437";
        } else if (is(word, "pca")) {
            documentCodec = "IBM850";
        } else if (is(word, "ansicpg")) {
            documentCodec = codecForCodePage(number);
        } else if (is(word, "paperw") || is(word, "paperh")) {
            QSizeF size = attributes.paperSize.value_or(QSizeF());
            (is(word, "paperw") ? size.rwidth() : size.rheight()) = value / 20.0;
            attributes.paperSize = size;
        } else if (is(word, "vieww") || is(word, "viewh")) {
            QSizeF size = attributes.viewSize.value_or(QSizeF());
            (is(word, "vieww") ? size.rwidth() : size.rheight()) = value / 20.0;
            attributes.viewSize = size;
        } else if (is(word, "margl")) {
            attributes.leftMargin = value / 20.0;
        } else if (is(word, "margr")) {
            attributes.rightMargin = value / 20.0;
        } else if (is(word, "margt")) {
            attributes.topMargin = value / 20.0;
        } else if (is(word, "margb")) {
            attributes.bottomMargin = value / 20.0;
        } else if (is(word, "viewscale")) {
            attributes.viewZoom = value;
        } else if (is(word, "viewkind")) {
            attributes.viewKind = value;
        } else if (is(word, "readonlydoc")) {
            attributes.readOnly = on;
        }
    }
    flush();
    insertRuns();
    if (const QTextBlock first = document->begin(); first.length() == 1)
        QTextCursor(first).setBlockCharFormat(piece->formatCollection()->charFormat(
            firstParagraphFormat >= 0 ? firstParagraphFormat : currentFormatIndex()));
    // (The empty paragraph after a last \par is the document's own and stays plain.)
    if (lastParagraph && cursor.block().length() > 1)
        state = *lastParagraph;
    if (!table || rowOpen)
        applyParagraph();
    if (table) {
        mergeCells();
        keepBorders();
    }
    if (textTruncated)
        note("text beyond the size limit");
    result.ok = firstGroupSeen;
    if (!result.ok) {
        document->clear();
        return result;
    }
    // What a save writes back as it was read.
    QTextFrameFormat kept = document->rootFrame()->frameFormat();
    QVariantList fontTable;
    for (const FontEntry &font : std::as_const(fonts))
        fontTable.append(
            QVariant(QVariantList {font.number, font.familyWord, font.charset, font.family}));
    if (!fontTable.isEmpty())
        kept.setProperty(RichTextProperty::FontTable, fontTable);
    QVariantList colorTable;
    for (const QColor &color : std::as_const(colors))
        colorTable.append(color);
    if (!colorTable.isEmpty())
        kept.setProperty(RichTextProperty::ColorTable, colorTable);
    if (!styleSheet.isEmpty())
        kept.setProperty(RichTextProperty::StyleSheet, styleSheet);
    if (fontIndex.contains(defaultFont))
        kept.setProperty(RichTextProperty::DefaultFont, defaultFont);
    document->rootFrame()->setFrameFormat(kept);
    return result;
}

} // namespace platform

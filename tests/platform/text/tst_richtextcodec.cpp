// The RTF reader and writer: what goes out comes back, pictures included, and what comes from
// other programs stays within bounds.
#include "platform/text/RichTextCodec.h"
#include "platform/text/RichTextPackage.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTextList>
#include <QTextTable>

#include <memory>

namespace {

// Width and height differ, so a reader that swapped them would be noticed. Descriptions show this
// picture as 6x4.
QImage picture()
{
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image;
}

// Gives the PNG bytes as hexadecimal digits, the form in which an RTF \pict group carries them.
QByteArray pngHex(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    // The buffer writes into the byte array, and QImage::save() needs it open before it can write.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toHex();
}

// Counts runs whose format is an image format, whether or not the image data could be found. A
// picture whose file is missing therefore counts too.
int pictureCount(const QTextDocument &document)
{
    int count = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            count += it.fragment().charFormat().isImageFormat();
    return count;
}

// The resource is stored under the same name the format refers to, because the document finds an
// image by that name. The name has no suffix, so the package writer has to make up a file name for
// it.
void addPicture(QTextDocument &document, QTextCursor &cursor)
{
    document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("p")), picture());
    QTextImageFormat format;
    format.setName(QStringLiteral("p"));
    cursor.insertImage(format);
}

// The character facts the editor shows, in a form that compares whole.
QString describe(const QTextCharFormat &format)
{
    // Lists what the format sets in a fixed order, so equal formats give equal strings. Bold Arial
    // of 16 points is "bold,Arial,16pt", and a format that sets none of these gives an empty
    // string.
    QStringList facts;
    if (format.fontWeight() >= QFont::Bold)
        facts << QStringLiteral("bold");
    if (format.fontItalic())
        facts << QStringLiteral("italic");
    if (format.underlineStyle() != QTextCharFormat::NoUnderline)
        facts << QStringLiteral("underline %1").arg(int(format.underlineStyle()));
    if (format.fontStrikeOut())
        facts << QStringLiteral("strike");
    if (!format.fontFamilies().toStringList().isEmpty())
        facts << format.fontFamilies().toStringList().first();
    // Asks whether a size was set, not what it is. Text without a size must differ from text of 12
    // points, since withDefaultSize() exists to bridge just that gap.
    if (format.hasProperty(QTextFormat::FontPointSize))
        facts << QStringLiteral("%1pt").arg(format.fontPointSize());
    if (format.hasProperty(QTextFormat::ForegroundBrush))
        facts << QStringLiteral("fg ") + format.foreground().color().name();
    if (format.hasProperty(QTextFormat::BackgroundBrush))
        facts << QStringLiteral("bg ") + format.background().color().name();
    // Superscript and subscript are kept apart from the baseline offset below, because RTF has
    // separate words for them and one must not come back as the other.
    if (format.verticalAlignment() != QTextCharFormat::AlignNormal)
        facts << QStringLiteral("valign %1").arg(int(format.verticalAlignment()));
    if (format.hasProperty(QTextFormat::TextBaselineOffset))
        facts << QStringLiteral("baseline %1").arg(format.baselineOffset());
    if (format.isAnchor())
        facts << QStringLiteral("link ") + format.anchorHref();
    if (format.hasProperty(QTextFormat::FontLetterSpacing))
        facts << QStringLiteral("spacing %1/%2")
                     .arg(format.fontLetterSpacing())
                     .arg(int(format.fontLetterSpacingType()));
    return facts.join(QLatin1Char(','));
}

QString describe(const QTextBlockFormat &format)
{
    // The alignment is masked to its horizontal part. Left is 1, right 2, centred 4 and justified
    // 8, and a block without an alignment counts as left. Line height and tabs are added after
    // these values when a block has them, so a plain block stays short.
    return QStringLiteral("align %1 fi %2 li %3 ri %4 sb %5 sa %6")
               .arg(int(format.alignment() & Qt::AlignHorizontal_Mask))
               .arg(format.textIndent())
               .arg(format.leftMargin())
               .arg(format.rightMargin())
               .arg(format.topMargin())
               .arg(format.bottomMargin()) +
        (format.lineHeightType() == QTextBlockFormat::SingleHeight
             ? QString()
             : QStringLiteral(" line %1/%2")
                   .arg(format.lineHeight())
                   .arg(format.lineHeightType())) +
        [&format] {
            // A tab is shown as position and type, as in "tab 18/0" for a left tab at 18 points.
            // Without tabs the lambda returns an empty string and the description ends before it.
            QString tabs;
            for (const QTextOption::Tab &tab : format.tabPositions())
                tabs += QStringLiteral(" tab %1/%2").arg(tab.position).arg(int(tab.type));
            return tabs;
        }();
}

// Every block and every run with its text and formats; pictures by their size.
QStringList describe(const QTextDocument &document)
{
    // Builds the form in which most tests compare documents: one line for a block, followed by one
    // for each of its runs. An empty block leaves its block line alone, so missing and additional
    // empty paragraphs show up.
    QStringList lines;
    QList<const QTextList *> lists;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QString where;
        // A cell is named by its row and column and the size of its table, so a block that slipped
        // into a neighbouring cell or out of the table changes the line.
        if (QTextTable *table = QTextCursor(block).currentTable()) {
            const QTextTableCell cell = table->cellAt(block.position());
            where = QStringLiteral("cell %1,%2 of %3x%4 ")
                        .arg(cell.row())
                        .arg(cell.column())
                        .arg(table->rows())
                        .arg(table->columns());
            // Spans are shown for merged cells only, in the order rows x columns. A cell two
            // columns wide gives "spans 1x2".
            if (cell.rowSpan() > 1 || cell.columnSpan() > 1)
                where += QStringLiteral("spans %1x%2 ").arg(cell.rowSpan()).arg(cell.columnSpan());
        }
        // Lists are numbered by first appearance. An unknown list is appended and gets the new
        // size less one, so the first is 0; a known one gets its index. Two documents can then be
        // compared although their list objects differ.
        if (const QTextList *list = block.textList())
            where += QStringLiteral("list %1 style %2 indent %3 item %4 ")
                         .arg(lists.indexOf(list) < 0 ? (lists << list, lists.size()) - 1
                                                      : lists.indexOf(list))
                         .arg(int(list->format().style()))
                         .arg(list->format().indent())
                         .arg(list->itemNumber(block));
        lines << where + QStringLiteral("block ") + describe(block.blockFormat());
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            // The picture's name is left out on purpose of the comparison, since a reader may
            // store the image under another name. A resource that is missing gives a null image
            // and so "picture 0x0".
            if (format.isImageFormat()) {
                const QImage image = qvariant_cast<QImage>(document.resource(
                    QTextDocument::ImageResource, QUrl(format.toImageFormat().name())));
                lines << QStringLiteral("picture %1x%2").arg(image.width()).arg(image.height());
                continue;
            }
            lines << fragment.text() + QStringLiteral(" [") + describe(format) + QLatin1Char(']');
        }
    }
    return lines;
}

// What a document holds beside its text's formats: each table's column widths and each
// paragraph's style.
QStringList describeKept(const QTextDocument &document)
{
    // Covers what describe() leaves out. The two are used together where a save must also keep
    // column widths and paragraph styles.
    QStringList lines;
    QList<const QTextTable *> tables;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextTable *table = QTextCursor(block).currentTable();
        // A table is visited once for each block in its cells, so it is remembered and its widths
        // are listed at its first block alone.
        if (table && !tables.contains(table)) {
            tables.append(table);
            QStringList widths;
            for (const QTextLength &width : table->format().columnWidthConstraints())
                widths << QStringLiteral("%1/%2").arg(width.rawValue()).arg(int(width.type()));
            lines << QStringLiteral("table widths ") + widths.join(QLatin1Char(' '));
        }
        // The style is a property of this program's own on the block format. "none" keeps a block
        // without a style apart from one with style 0.
        const QVariant style =
            block.blockFormat().property(platform::RichTextProperty::ParagraphStyle);
        lines << QStringLiteral("style ") +
                (style.isValid() ? style.toString() : QStringLiteral("none"));
    }
    return lines;
}

// The document as RTF gives it back: text that names no size is 12 points there.
std::unique_ptr<QTextDocument> withDefaultSize(const QTextDocument &document)
{
    // Works on a clone, so the document under test stays as it was built and can still be written
    // or compared.
    std::unique_ptr<QTextDocument> copy(document.clone());
    // Positions are gathered first and changed afterwards. Merging a format rearranges the runs,
    // which must not happen while the loop is still walking over them.
    QList<std::pair<int, int>> unsized;
    for (QTextBlock block = copy->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            // Pictures are passed over: they have no text size to fill in, and describe() shows
            // none for them.
            if (!format.isImageFormat() && !format.hasProperty(QTextFormat::FontPointSize))
                unsized.append({fragment.position(), fragment.length()});
        }
    }
    QTextCharFormat size;
    size.setFontPointSize(12);
    // Setting a format does not move any text, so the positions collected above stay right from
    // one change to the next.
    for (const auto &[position, length] : std::as_const(unsized)) {
        QTextCursor cursor(copy.get());
        cursor.setPosition(position);
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
        // Merging adds the size and leaves the run's other properties alone, where setting the
        // format would wipe them.
        cursor.mergeCharFormat(size);
    }
    return copy;
}

// Turns a setter from a table of rows into a finished format. A plain function pointer is enough
// because those lambdas capture nothing.
QTextCharFormat charFormat(void (*set)(QTextCharFormat &))
{
    QTextCharFormat format;
    set(format);
    return format;
}

} // namespace

// Needed for the attributes to be a column of the test data below.
Q_DECLARE_METATYPE(platform::RichTextDocumentAttributes)

class TestRichTextCodec : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A slot ending in _data supplies the rows for the slot named without it. Most pairs follow
    // one pattern: RTF or a document goes in, and text descriptions of the result are compared.
    void roundTripKeepsTextAndPictures();
    void roundTripKeepsEveryFeature_data();
    void roundTripKeepsEveryFeature();
    void tablesKeepMergedCellsAndPictures_data();
    void tablesKeepMergedCellsAndPictures();
    void tableBordersAndSpacingAreKept_data();
    void tableBordersAndSpacingAreKept();
    void readsWhatOtherWritersWrite_data();
    void readsWhatOtherWritersWrite();
    void textNamingNoFontTakesTheDefaults_data();
    void textNamingNoFontTakesTheDefaults();
    void readsFixtureFiles_data();
    void readsFixtureFiles();
    void writingWhatWasReadIsStable();
    void roundTripKeepsWhatWasRead_data();
    void roundTripKeepsWhatWasRead();
    void reportsWhatItCouldNotKeep_data();
    void reportsWhatItCouldNotKeep();
    void deepNestingIsAnErrorNotACrash();
    void packageWithTwoPicturesRoundTrips();
    void packageNamesNeverLeaveThePackage();
    void attachmentStandInIsNoText_data();
    void attachmentStandInIsNoText();
    void rtfdFolderHoldsTextAndPictureFiles();
    void readsOtherProgramsPictures_data();
    void readsOtherProgramsPictures();
    void boundedInput_data();
    void boundedInput();
    void longTablesReadWhole_data();
    void longTablesReadWhole();
};

void TestRichTextCodec::roundTripKeepsTextAndPictures()
{
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat underline;
    underline.setFontUnderline(true);
    // The tab, the braces and the backslash have a meaning in RTF and must be escaped, and the
    // last characters lie outside ASCII, the snowman also outside code page 1252.
    cursor.insertText(QStringLiteral("Tab\there {braces} \\ ünï ☃"), QTextCharFormat());
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("under"), underline);
    addPicture(document, cursor);
    QTextDocument back;
    const platform::RichTextReadResult result =
        platform::readRTF(platform::writeRTF(document), &back);
    QVERIFY(result.ok);
    // An empty list means that the reader could take in everything the writer wrote. A loss is
    // reported here even where the text looks right.
    QCOMPARE(result.dropped, QStringList());
    QCOMPARE(back.toPlainText(), document.toPlainText());
    QCOMPARE(pictureCount(back), 1);
    QTextCursor at(&back);
    // A cursor reports the format of the character before it, so it is put two characters into the
    // word, where that character is surely part of "under".
    at.setPosition(back.toPlainText().indexOf(QLatin1String("under")) + 2);
    QVERIFY(at.charFormat().fontUnderline());
}

void TestRichTextCodec::roundTripKeepsEveryFeature_data()
{
    using Attributes = platform::RichTextDocumentAttributes;
    QTest::addColumn<QTextCharFormat>("character");
    QTest::addColumn<QTextBlockFormat>("paragraph");
    QTest::addColumn<Attributes>("attributes");

    const QTextBlockFormat plainBlock;
    const Attributes none;
    // Rows pair a name with the one setter they test. All of them leave the paragraph and the
    // document attributes plain, so a failing row points at a single feature.
    const struct
    {
        const char *name;
        void (*set)(QTextCharFormat &);
    } characters[] = {
        {"bold", [](QTextCharFormat &f) { f.setFontWeight(QFont::Bold); }},
        {"italic", [](QTextCharFormat &f) { f.setFontItalic(true); }},
        {"underline",
         [](QTextCharFormat &f) { f.setUnderlineStyle(QTextCharFormat::SingleUnderline); }},
        {"wavy underline",
         [](QTextCharFormat &f) { f.setUnderlineStyle(QTextCharFormat::WaveUnderline); }},
        {"dotted underline",
         [](QTextCharFormat &f) { f.setUnderlineStyle(QTextCharFormat::DotLine); }},
        {"strike-through", [](QTextCharFormat &f) { f.setFontStrikeOut(true); }},
        {"family",
         [](QTextCharFormat &f) { f.setFontFamilies({QStringLiteral("Times Nëw Roman")}); }},
        // Its plain letters are read as Greek unless written as what they are.
        {"the Symbol family",
         [](QTextCharFormat &f) { f.setFontFamilies({QStringLiteral("Symbol")}); }},
        {"size", [](QTextCharFormat &f) { f.setFontPointSize(13.5); }},
        {"colour", [](QTextCharFormat &f) { f.setForeground(QColor(200, 10, 30)); }},
        {"highlight", [](QTextCharFormat &f) { f.setBackground(QColor(Qt::yellow)); }},
        {"superscript",
         [](QTextCharFormat &f) { f.setVerticalAlignment(QTextCharFormat::AlignSuperScript); }},
        {"subscript",
         [](QTextCharFormat &f) { f.setVerticalAlignment(QTextCharFormat::AlignSubScript); }},
        {"raised", [](QTextCharFormat &f) { f.setBaselineOffset(25); }},
        {"lowered",
         [](QTextCharFormat &f) {
             // The offset is a percentage of the size, while RTF counts half-points. 15 percent of
             // 20 points is 3 points or \dn6, a whole number, so nothing is lost to rounding.
             f.setFontPointSize(20);
             f.setBaselineOffset(-15);
         }},
        {"character spacing",
         [](QTextCharFormat &f) {
             // The type has to be set as well, since a letter spacing is a percentage unless it is
             // declared absolute. 1.5 points is 30 twips, the unit of \expndtw.
             f.setFontLetterSpacingType(QFont::AbsoluteSpacing);
             f.setFontLetterSpacing(1.5);
         }},
        {"link",
         [](QTextCharFormat &f) {
             // A link needs both the anchor flag and its address. The address holds a backslash,
             // which is special in RTF and has to survive the escaping inside the field
             // instruction.
             f.setAnchor(true);
             f.setAnchorHref(QStringLiteral("https://example.org/a?b=c&d#\\x"));
         }},
    };
    // Collects the features that can stand together for the row "all together". Merging lets a
    // later value replace an earlier one of the same property.
    QTextCharFormat allCharacters;
    for (const auto &row : characters) {
        const QTextCharFormat format = charFormat(row.set);
        QTest::newRow(row.name) << format << plainBlock << none;
        // These rows would overwrite a property another row has set, such as subscript over
        // superscript or a wavy underline over a plain one, or are kept to their own rows like
        // raised text. A new feature that shares a property belongs in this condition too.
        if (QByteArrayView(row.name) != "subscript" && QByteArrayView(row.name) != "raised" &&
            QByteArrayView(row.name) != "the Symbol family" &&
            QByteArrayView(row.name) != "lowered" && QByteArrayView(row.name) != "wavy underline" &&
            QByteArrayView(row.name) != "dotted underline")
            allCharacters.merge(format);
    }

    const struct
    {
        const char *name;
        void (*set)(QTextBlockFormat &);
    } paragraphs[] = {
        {"centred", [](QTextBlockFormat &f) { f.setAlignment(Qt::AlignHCenter); }},
        {"right", [](QTextBlockFormat &f) { f.setAlignment(Qt::AlignRight); }},
        {"justified", [](QTextBlockFormat &f) { f.setAlignment(Qt::AlignJustify); }},
        {"indents",
         [](QTextBlockFormat &f) {
             // A hanging indent: the first line starts 18 points left of the margin at 36. The
             // values are whole twips, -360, 720 and 250, so they can come back exactly.
             f.setTextIndent(-18);
             f.setLeftMargin(36);
             f.setRightMargin(12.5);
         }},
        {"proportional line spacing",
         [](QTextBlockFormat &f) { f.setLineHeight(150, QTextBlockFormat::ProportionalHeight); }},
        {"exact line spacing",
         [](QTextBlockFormat &f) { f.setLineHeight(14, QTextBlockFormat::FixedHeight); }},
        {"tab stops of each kind",
         [](QTextBlockFormat &f) {
             // One stop of each type, in rising order. RTF marks the type with a word before the
             // position, so a type that stuck to the next stop would show.
             f.setTabPositions(
                 {QTextOption::Tab(36, QTextOption::LeftTab),
                  QTextOption::Tab(144, QTextOption::CenterTab),
                  QTextOption::Tab(216, QTextOption::RightTab),
                  QTextOption::Tab(288, QTextOption::DelimiterTab, QLatin1Char('.'))});
         }},
        {"spacing",
         [](QTextBlockFormat &f) {
             // Space above and below differ, so that exchanging the two would be noticed.
             f.setTopMargin(6);
             f.setBottomMargin(10);
         }},
    };
    QTextBlockFormat allParagraph;
    for (const auto &row : paragraphs) {
        QTextBlockFormat format;
        row.set(format);
        QTest::newRow(row.name) << QTextCharFormat() << format << none;
        // Right and justified would replace the centred alignment, and exact line spacing the
        // proportional one. Leaving them out keeps one value for each property in the combined
        // format.
        if (QByteArrayView(row.name) != "right" && QByteArrayView(row.name) != "justified" &&
            QByteArrayView(row.name) != "exact line spacing")
            allParagraph.merge(format);
    }

    // Sets a value for each attribute the rows below try, with different numbers for the four
    // margins so that they cannot be mistaken for one another.
    Attributes all;
    all.paperSize = QSizeF(612, 792);
    all.leftMargin = 72;
    // 54.5 points is 1090 twips, so a margin with half a point still comes back exactly.
    all.rightMargin = 54.5;
    all.topMargin = 36;
    all.bottomMargin = 18;
    all.viewZoom = 150;
    all.viewKind = 1;
    all.viewSize = QSizeF(600, 500);
    all.readOnly = true;
    all.backgroundColor = QColor(250, 240, 200);
    // Leaves most attributes unset. The reader must return them as unset, not filled in with
    // defaults, for the comparison to hold.
    Attributes margins;
    margins.leftMargin = all.leftMargin;
    margins.topMargin = all.topMargin;
    Attributes notReadOnly;
    notReadOnly.readOnly = false;
    Attributes background;
    background.backgroundColor = all.backgroundColor;
    QTest::newRow("margins only") << QTextCharFormat() << plainBlock << margins;
    QTest::newRow("read-only flag off") << QTextCharFormat() << plainBlock << notReadOnly;
    QTest::newRow("background colour") << QTextCharFormat() << plainBlock << background;
    QTest::newRow("every attribute") << QTextCharFormat() << plainBlock << all;
    QTest::newRow("all together") << allCharacters << allParagraph << all;
}

void TestRichTextCodec::roundTripKeepsEveryFeature()
{
    QFETCH(QTextCharFormat, character);
    QFETCH(QTextBlockFormat, paragraph);
    QFETCH(platform::RichTextDocumentAttributes, attributes);
    // The document puts the tested format next to the things it could leak into: plain text before
    // it, a table, two lists and a picture at the end.
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("Before "), QTextCharFormat());
    // Holds accented, currency and CJK characters next to braces and a backslash, so escaping is
    // tried in combination with the format.
    cursor.insertText(QStringLiteral("styled é € 漢 {x}\\"), character);
    cursor.insertBlock(paragraph);
    cursor.insertText(QStringLiteral("second paragraph"), character);
    // An explicit empty block format stops the tested paragraph format from being carried on to
    // the table that follows.
    cursor.insertBlock(QTextBlockFormat());
    // Inserting a table leaves the cursor in its first cell, so the next text goes there. Cells
    // 0,1 and 1,0 stay empty and must come back as empty cells.
    QTextTable *table = cursor.insertTable(2, 2);
    cursor.insertText(QStringLiteral("in a cell"), character);
    cursor.setBlockFormat(paragraph);
    cursor.insertBlock(QTextBlockFormat());
    cursor.insertText(QStringLiteral("its second line"));
    cursor = table->cellAt(1, 1).firstCursorPosition();
    cursor.insertText(QStringLiteral("last cell"));
    cursor = table->lastCursorPosition();
    // The last position in the table is still inside its last cell. The next block is the
    // paragraph that follows the table, where the lists begin.
    cursor.movePosition(QTextCursor::NextBlock);
    cursor.insertText(QStringLiteral("numbered"), character);
    cursor.createList(QTextListFormat::ListDecimal);
    // A new block takes over the format of the one before it, including its list, so this text
    // becomes item 2 of the numbered list.
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("second item"));
    // The empty block format ends the numbered list here. The bullet line then gets a list of its
    // own, with letters and an indent of 2.
    cursor.insertBlock(QTextBlockFormat());
    cursor.insertText(QStringLiteral("bullet"));
    QTextListFormat nested;
    nested.setStyle(QTextListFormat::ListLowerAlpha);
    nested.setIndent(2);
    cursor.createList(nested);
    cursor.insertBlock(QTextBlockFormat());
    cursor.insertText(QStringLiteral("after the table "));
    addPicture(document, cursor);

    const QByteArray rtf = platform::writeRTF(document, nullptr, attributes);
    QTextDocument back;
    const platform::RichTextReadResult result = platform::readRTF(rtf, &back);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.dropped, QStringList());
    // The original is compared with 12 points filled in where it names no size, because the reader
    // gives such text that size. The rest must match as it was built.
    QCOMPARE(describe(back), describe(*withDefaultSize(document)));
    QCOMPARE(result.attributes, attributes);
}

void TestRichTextCodec::tablesKeepMergedCellsAndPictures_data()
{
    QTest::addColumn<QSize>("size"); // columns x rows
    QTest::addColumn<QList<QRect>>("merges"); // column, row, columns, rows
    QTest::addColumn<QPoint>("picture"); // the cell (column, row) with a picture, or (-1, -1)
    const QPoint none(-1, -1);
    QTest::newRow("cells side by side") << QSize(3, 2) << QList<QRect> {{0, 0, 2, 1}} << none;
    QTest::newRow("cells one above the other")
        << QSize(2, 3) << QList<QRect> {{1, 0, 1, 2}} << none;
    QTest::newRow("a block of four") << QSize(3, 3) << QList<QRect> {{1, 1, 2, 2}} << none;
    QTest::newRow("a picture in a cell") << QSize(2, 2) << QList<QRect>() << QPoint(0, 1);
    // The first merge covers the whole top row, the second the two cells below it in column 0. The
    // picture sits in that second merged cell.
    QTest::newRow("merges across and down, a picture in one")
        << QSize(3, 3) << QList<QRect> {{0, 0, 3, 1}, {0, 1, 1, 2}} << QPoint(0, 1);
}

void TestRichTextCodec::tablesKeepMergedCellsAndPictures()
{
    QFETCH(QSize, size);
    QFETCH(QList<QRect>, merges);
    QFETCH(QPoint, picture);
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("before"));
    cursor.insertBlock();
    // insertTable() takes rows and then columns, while a QSize is columns by rows here, hence the
    // height first.
    QTextTable *table = cursor.insertTable(size.height(), size.width());
    for (int row = 0; row < size.height(); ++row) {
        for (int column = 0; column < size.width(); ++column) {
            QTextCursor in = table->cellAt(row, column).firstCursorPosition();
            // The text names the cell it was written to, so content that lands elsewhere can be
            // traced. Cells that get covered keep their text, which moves into the merged cell.
            in.insertText(QStringLiteral("%1,%2").arg(row).arg(column));
            if (QPoint(column, row) == picture)
                addPicture(document, in);
        }
    }
    // Merging comes after filling, because a covered position then leads to the merged cell and
    // could no longer be written separately. The rectangle is x, y, width, height, the call wants
    // row, column, rows, columns.
    for (const QRect &merge : std::as_const(merges))
        table->mergeCells(merge.y(), merge.x(), merge.height(), merge.width());
    cursor = table->lastCursorPosition();
    cursor.movePosition(QTextCursor::NextBlock);
    cursor.insertText(QStringLiteral("after"));

    const QByteArray rtf = platform::writeRTF(document);
    QTextDocument back;
    const platform::RichTextReadResult result = platform::readRTF(rtf, &back);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.dropped, QStringList());
    QCOMPARE(describe(back), describe(*withDefaultSize(document)));
    // Writing the document that was read gives the same bytes, so repeated saving does not slowly
    // change a table.
    QCOMPARE(platform::writeRTF(back), rtf);
}

void TestRichTextCodec::tableBordersAndSpacingAreKept_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QByteArrayList>("kept");
    // Whether the reader says it could not keep all of them.
    QTest::addColumn<bool>("lossy");
    // How the first cell's bottom border is shown: style, width, colour; empty for no border.
    QTest::addColumn<QString>("shown");
    // The colour table starts with an empty entry, so red is number 1, which is what \brdrcf1
    // refers to below.
    const QByteArray start = "{\\rtf1\\ansi{\\colortbl;\\red255\\green0\\blue0;}";
    // Border widths are in twips: 10 is half a point and 30 is 1.5 points. The bottom border alone
    // is double, wider and red, so it can be told from the other three.
    const QByteArray boxed = "\\clbrdrt\\brdrs\\brdrw10 \\clbrdrl\\brdrs\\brdrw10 "
                             "\\clbrdrb\\brdrdb\\brdrw30\\brdrcf1 \\clbrdrr\\brdrs\\brdrw10 ";
    // The definition gives the table's outer and inner borders first, then those of the cells.
    // Words before a \cellx belong to the cell it ends, so the dotted border is the second cell's.
    const QByteArray row = "\\trowd\\trgaph108\\trleft-108\\trbrdrt\\brdrs\\brdrw10 \\trbrdrl"
                           "\\brdrs\\brdrw10 \\trbrdrb\\brdrs\\brdrw10 \\trbrdrr\\brdrs\\brdrw10 "
                           "\\trbrdrh\\brdrs\\brdrw10 \\trbrdrv\\brdrs\\brdrw10 " +
        boxed + "\\cellx2000\\clbrdrt\\brdrdot\\brdrw15 \\cellx4000\n";
    // The expected words are the same definition without the optional spaces. The shown border
    // reads double (4), 1.5 points, red.
    QTest::newRow("a bordered table as word processors write it")
        << start + row + "\\pard\\intbl a\\cell b\\cell\\row\n" + row +
            "\\pard\\intbl c\\cell d\\cell\\row\n\\pard after}"
        << QByteArrayList {"\\trowd\\trgaph108\\trleft-108\\trbrdrt\\brdrs\\brdrw10\\trbrdrl"
                           "\\brdrs\\brdrw10\\trbrdrb\\brdrs\\brdrw10\\trbrdrr\\brdrs\\brdrw10"
                           "\\trbrdrh\\brdrs\\brdrw10\\trbrdrv\\brdrs\\brdrw10\\clbrdrt\\brdrs"
                           "\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrdb\\brdrw30\\brdrcf1"
                           "\\clbrdrr\\brdrs\\brdrw10\\cellx2000\\clbrdrt\\brdrdot\\brdrw15"
                           "\\cellx4000\n"}
        << false << QStringLiteral("4 1.5 #ff0000");
    // A paragraph's border in a cell is no border of the cell's.
    QTest::newRow("a paragraph border in a cell")
        << start +
            "\\trowd\\clbrdrb\\brdrs\\brdrw20 \\cellx3000\\pard\\intbl\\brdrb\\brdrdb"
            "\\brdrw60 a\\cell\\row}"
        << QByteArrayList {"\\trowd\\clbrdrb\\brdrs\\brdrw20\\cellx3000\n"} << false
        << QStringLiteral("3 1 #000000");
    // Nothing may be added either: the row definition comes back bare and the cell shows no
    // border.
    QTest::newRow("no borders or spacing")
        << start + "\\trowd\\cellx3000\\pard\\intbl a\\cell\\row}"
        << QByteArrayList {"\\trowd\\cellx3000\n"} << false << QString();
    // The table keeps its first row's: the others' are named as lost.
    QTest::newRow("rows of other spacing")
        << start +
            "\\trowd\\trgaph100\\cellx3000\\pard\\intbl a\\cell\\row"
            "\\trowd\\trgaph50\\cellx3000\\pard\\intbl b\\cell\\row}"
        << QByteArrayList {"\\trowd\\trgaph100\\cellx3000\n"} << true << QString();
    // The second row has no outer border and the first has a top one. The table keeps the first
    // row's and the difference is reported as a loss.
    QTest::newRow("rows of other outer borders")
        << start +
            "\\trowd\\trbrdrt\\brdrs\\brdrw10 \\cellx3000\\pard\\intbl a\\cell\\row"
            "\\trowd\\cellx3000\\pard\\intbl b\\cell\\row}"
        << QByteArrayList {"\\trowd\\trbrdrt\\brdrs\\brdrw10\\cellx3000\n"} << true << QString();
    // The right border belongs to the covered half of the merged cell. Just the left border of the
    // part that stays is written again, and the loss is reported.
    QTest::newRow("a merged cell whose covered part has other borders")
        << start +
            "\\trowd\\clmgf\\clbrdrl\\brdrs\\brdrw10 \\cellx2000\\clmrg\\clbrdrr"
            "\\brdrs\\brdrw10 \\cellx4000\\pard\\intbl a\\cell\\cell\\row}"
        << QByteArrayList {"\\clmgf\\clbrdrl\\brdrs\\brdrw10\\cellx2000"} << true << QString();
    // \brsp40 has no place in the document, so the border returns without it. Width and style are
    // unharmed: 10 twips show as 0.5 points, solid.
    QTest::newRow("the space between a border and its text") << start +
            "\\trowd\\clbrdrb\\brdrs\\brdrw10\\brsp40 \\cellx3000\\pard\\intbl a\\cell"
            "\\row}" << QByteArrayList {"\\clbrdrb\\brdrs\\brdrw10\\cellx3000"}
                                                             << true
                                                             << QStringLiteral("3 0.5 #000000");
}

// A table's borders and spacing go through reading and writing as they were; what cannot is
// named among what was dropped, so that the file is not written over unasked.
void TestRichTextCodec::tableBordersAndSpacingAreKept()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QByteArrayList, kept);
    QFETCH(bool, lossy);
    QFETCH(QString, shown);
    QTextDocument first;
    const platform::RichTextReadResult read = platform::readRTF(rtf, &first);
    QVERIFY(read.ok);
    // The comparison works both ways. A loss must be reported where the row expects one, and a
    // table that was kept whole must not raise a false alarm.
    QCOMPARE(read.dropped.contains(QLatin1String(platform::RichTextLoss::TableBorders)), lossy);
    const QByteArray written = platform::writeRTF(first);
    for (const QByteArray &words : std::as_const(kept))
        QVERIFY2(written.contains(words),
                 qPrintable(QString::fromLatin1(words + "\nnot in\n" + written)));

    // The table is the first frame inside the root frame. With no frame, value(0) is null and so
    // is the cast, which the next line turns into a failure.
    const auto *table = qobject_cast<QTextTable *>(first.rootFrame()->childFrames().value(0));
    QVERIFY(table);
    // The first cell's bottom border is read from the document itself, so this checks what the
    // editor can show, not just what the writer copies through.
    const QTextTableCellFormat cell = table->cellAt(0, 0).format().toTableCellFormat();
    QCOMPARE(cell.bottomBorderStyle() == QTextFrameFormat::BorderStyle_None
                 ? QString()
                 : QStringLiteral("%1 %2 %3")
                       .arg(int(cell.bottomBorderStyle()))
                       .arg(cell.bottomBorder())
                       .arg(cell.bottomBorderBrush().color().name()),
             shown);

    QTextDocument second;
    const platform::RichTextReadResult again = platform::readRTF(written, &second);
    QVERIFY(again.ok);
    // The losses belong to the first read alone. What was written afterwards holds nothing the
    // reader cannot keep, so a second round is loss-free and stable.
    QCOMPARE(again.dropped, QStringList());
    QCOMPARE(describe(second), describe(first));
    QCOMPARE(describeKept(second), describeKept(first));
    QCOMPARE(platform::writeRTF(second), written);
}

void TestRichTextCodec::readsWhatOtherWritersWrite_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QStringList>("expected");

    // The block line of a paragraph without settings. Most expectations start or end with it.
    const QString plain = QStringLiteral("block align 1 fi 0 li 0 ri 0 sb 0 sa 0");
    // The byte e9 is é and 80 is the euro sign in code page 1252, so both need the code page and
    // not Latin-1 alone.
    QTest::newRow("code page 1252 byte")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1252 caf\\'e9 \\'80}")
        << QStringList {plain, QStringLiteral("caf\u00e9 \u20ac [12pt]")};
    // Upper and lower case hex digits name the same byte, so \'E9 and \'e9 both give é.
    QTest::newRow("hex digits in either case")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1252 caf\\'E9\\'e9\\'C4}")
        << QStringList {plain, QStringLiteral("caf\u00e9\u00e9\u00c4 [12pt]")};
    // The two characters after \' are dropped even when they are no hex digits: g1, then 4 with a
    // space, then -1. What remains is a, b, c and d.
    QTest::newRow("escape without two hex digits is left out")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1252 a\\'g1b\\'4 c\\'-1d}")
        << QStringList {plain, QStringLiteral("abcd [12pt]")};
    QTest::newRow("unicode with one fallback")
        << QByteArray("{\\rtf1\\ansi\\uc1 \\u8364?5}")
        << QStringList {plain, QStringLiteral("\u20ac5 [12pt]")};
    QTest::newRow("unicode without fallback")
        << QByteArray("{\\rtf1\\ansi\\uc0\\u8364 5}")
        << QStringList {plain, QStringLiteral("\u20ac5 [12pt]")};
    // 28450 is the code point 6F22. The two bytes after it are its Shift-JIS form and count as two
    // fallback characters, so the text goes on with the exclamation mark.
    QTest::newRow("fallback of two bytes skipped")
        << QByteArray("{\\rtf1\\ansi\\ansicpg932\\uc2\\u28450\\'8a\\'bf!}")
        << QStringList {plain, QStringLiteral("\u6f22! [12pt]")};
    // In this code page two bytes make one character, so bytes have to be gathered before they are
    // decoded: 82 a0 gives one kana and 8a bf one kanji.
    QTest::newRow("Shift-JIS code page")
        << QByteArray("{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0\\'8a\\'bf}")
        << QStringList {plain, QStringLiteral("\u3042\u6f22 [12pt]")};
    // The font's charset 128 wins over the document's code page 1252, under which the same two
    // bytes would be two Western characters.
    QTest::newRow("Shift-JIS font charset")
        << QByteArray(
               "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\froman Times;}{\\f1\\fnil\\fcharset128 "
               "MS Mincho;}}\\f1 \\'82\\'a0}")
        << QStringList {plain, QStringLiteral("\u3042 [MS Mincho,12pt]")};
    // Charset 204 selects the Cyrillic code page, where c4 and e0 are the letters shown. The
    // document names no code page of its own here.
    QTest::newRow("Cyrillic font charset")
        << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0 \\'c4\\'e0}")
        << QStringList {plain, QStringLiteral("\u0414\u0430 [Arial,12pt]")};
    // A word processor's paragraph: styles, fonts, colours and a reset with \pard and \plain.
    QTest::newRow("word processor styles")
        << QByteArray(
               "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New "
               "Roman;}{\\f1\\fswiss\\fcharset0 Arial;}}\n{\\colortbl ;\\red255\\green0\\blue0;"
               "\\red0\\green0\\blue255;}\n{\\*\\generator Writer 1.0;}\\viewkind4\\uc1 "
               "\\pard\\qc\\sa200\\f1\\fs28\\b Title\\b0\\par\n\\pard\\fi-360\\li720 "
               "{\\cf1\\highlight2 red}\\plain  {\\i\\super 2}\\par}")
        << QStringList {QStringLiteral("block align 4 fi 0 li 0 ri 0 sb 0 sa 10"),
                        QStringLiteral("Title [bold,Arial,14pt]"),
                        QStringLiteral("block align 1 fi -18 li 36 ri 0 sb 0 sa 0"),
                        QStringLiteral("red [Arial,14pt,fg #ff0000,bg #0000ff]"),
                        // \\plain goes back to the default font and size.
                        QStringLiteral("  [Times New Roman,12pt]"),
                        QStringLiteral("2 [italic,Times New Roman,12pt,valign 1]"), plain};
    // The address comes from the instruction, the text and its underline from the result. There is
    // no colour table, so \cf1 leaves no colour.
    QTest::newRow("a link field")
        << QByteArray("{\\rtf1 {\\field{\\*\\fldinst{HYPERLINK \"https://example.org/\"}}"
                      "{\\fldrslt{\\ul\\cf1 site}}} after}")
        << QStringList {plain, QStringLiteral("site [underline 1,12pt,link https://example.org/]"),
                        QStringLiteral(" after [12pt]")};
    // Three \cellx words give three columns. The cells without text in the second row still get
    // their blocks, and the \par after "after" opens the empty paragraph at the end.
    QTest::newRow("a table as word processors write it")
        << QByteArray(
               "{\\rtf1 before\\par\n\\trowd\\trgaph108\\cellx3000\\cellx6000\\cellx9000\n"
               "\\pard\\intbl A1\\cell\\pard\\intbl\\qc B1\\cell\\cell\\row\n"
               "\\trowd\\cellx3000\\cellx6000\\cellx9000\\pard\\intbl\\cell\\cell C2\\cell\\row\n"
               "\\pard after\\par}")
        << QStringList {plain, QStringLiteral("before [12pt]"),
                        QStringLiteral("cell 0,0 of 2x3 ") + plain, QStringLiteral("A1 [12pt]"),
                        QStringLiteral("cell 0,1 of 2x3 block align 4 fi 0 li 0 ri 0 sb 0 sa 0"),
                        QStringLiteral("B1 [12pt]"),
                        // No \\pard between: the centring carries on.
                        QStringLiteral("cell 0,2 of 2x3 block align 4 fi 0 li 0 ri 0 sb 0 sa 0"),
                        QStringLiteral("cell 1,0 of 2x3 ") + plain,
                        QStringLiteral("cell 1,1 of 2x3 ") + plain,
                        QStringLiteral("cell 1,2 of 2x3 ") + plain, QStringLiteral("C2 [12pt]"),
                        plain, QStringLiteral("after [12pt]"), plain};
    // \ls1 leads to list 99, whose first level is decimal (-4) and second lower-case letters (-5).
    // \ilvl1 gives an indent of 2 and a list of its own. The numbers in \listtext are not text,
    // because the list makes them itself.
    QTest::newRow("a numbered list with its table")
        << QByteArray(
               "{\\rtf1{\\*\\listtable{\\list\\listtemplateid7{\\listlevel\\levelnfc0"
               "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}{\\listlevel\\levelnfc4}"
               "\\listid99}}{\\*\\listoverridetable{\\listoverride\\listid99"
               "\\listoverridecount0\\ls1}}\n\\pard\\ls1\\ilvl0{\\listtext 1.\\tab}one\\par\n"
               "{\\listtext 2.\\tab}two\\par\\pard\\ls1\\ilvl1{\\listtext a.\\tab}sub\\par"
               "\\pard plain}")
        << QStringList {QStringLiteral("list 0 style -4 indent 1 item 0 ") + plain,
                        QStringLiteral("one [12pt]"),
                        QStringLiteral("list 0 style -4 indent 1 item 1 ") + plain,
                        QStringLiteral("two [12pt]"),
                        QStringLiteral("list 1 style -5 indent 2 item 0 ") + plain,
                        QStringLiteral("sub [12pt]"),
                        plain,
                        QStringLiteral("plain [12pt]")};
    // \pnlvlblt gives a bullet (-1) and \pndec numbers (-4). The change of kind starts a second
    // list, and \pard ends it.
    QTest::newRow("the older numbering form")
        << QByteArray("{\\rtf1\\pard{\\pntext\\f0 \\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnindent0"
                      "{\\pntxtb\\'b7}}dot\\par{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec}one"
                      "\\par\\pard none}")
        << QStringList {QStringLiteral("list 0 style -1 indent 1 item 0 ") + plain,
                        QStringLiteral("dot [12pt]"),
                        QStringLiteral("list 1 style -4 indent 1 item 0 ") + plain,
                        QStringLiteral("one [12pt]"),
                        plain,
                        QStringLiteral("none [12pt]")};
    QTest::newRow("Symbol font characters, as bytes and as private-use code points")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\froman Times;}{\\f1\\ftech\\fcharset2 Symbol;}}"
                      "\\f0 x {\\f1 a\\'b3b\\u-3913\\'b7}p}")
        << QStringList {plain, QStringLiteral("x  [Times,12pt]"),
                        QStringLiteral("\u03b1\u2265\u03b2\u2022 [Symbol,12pt]"),
                        QStringLiteral("p [Times,12pt]")};
    // The control characters are removed from the name before it is compared, so the font is
    // recognised as Symbol and A becomes a Greek capital alpha.
    QTest::newRow("a font name with control characters")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0 \\'04\\'04Symbol;}}\\f0 A}")
        << QStringList {plain, QStringLiteral("\u0391 [Symbol,12pt]")};
    QTest::newRow("raised and lowered text")
        << QByteArray("{\\rtf1 a{\\up6 b}{\\fs20\\dn4 c}{\\up d}}")
        << QStringList {plain, QStringLiteral("a [12pt]"), QStringLiteral("b [12pt,baseline 25]"),
                        QStringLiteral("c [10pt,baseline -20]"),
                        QStringLiteral("d [12pt,baseline 25]")};
    // \clmgf starts a merge to the right and \clmrg continues it; \clvmgf and \clvmrg do the same
    // downwards. Covered cells still have their own \cell in the file, which must be counted or
    // later text would land one cell too early.
    QTest::newRow("merged cells as word processors write them")
        << QByteArray("{\\rtf1\\trowd\\clmgf\\cellx2000\\clmrg\\cellx4000\\clvmgf\\cellx6000"
                      "\\pard\\intbl wide\\cell\\cell tall\\cell\\row\n"
                      "\\trowd\\cellx2000\\cellx4000\\clvmrg\\cellx6000\\pard\\intbl a\\cell "
                      "b\\cell\\cell\\row\\pard after}")
        << QStringList {plain,
                        QStringLiteral("cell 0,0 of 2x3 spans 1x2 ") + plain,
                        QStringLiteral("wide [12pt]"),
                        QStringLiteral("cell 0,2 of 2x3 spans 2x1 ") + plain,
                        QStringLiteral("tall [12pt]"),
                        QStringLiteral("cell 1,0 of 2x3 ") + plain,
                        QStringLiteral("a [12pt]"),
                        QStringLiteral("cell 1,1 of 2x3 ") + plain,
                        QStringLiteral("b [12pt]"),
                        plain,
                        QStringLiteral("after [12pt]")};
    // \line breaks the line inside the paragraph, as U+2028, so there is still one block. \~ is a
    // no-break space.
    QTest::newRow("special characters")
        << QByteArray("{\\rtf1 a\\~b\\emdash c\\ldblquote d\\rdblquote\\tab e\\line f}")
        << QStringList {plain, QStringLiteral("a\u00a0b\u2014c\u201cd\u201d\te\u2028f [12pt]")};
    // A paragraph's runs go in together: each keeps its place and format wherever the text is cut.
    QTest::newRow("a paragraph end inside the text, among runs")
        << QByteArray("{\\rtf1 a{\\b b}\\u8233?c{\\i d}\\par e}")
        << QStringList {plain, QStringLiteral("a [12pt]"), QStringLiteral("b [bold,12pt]"),
                        plain, QStringLiteral("c [12pt]"), QStringLiteral("d [italic,12pt]"),
                        plain, QStringLiteral("e [12pt]")};
    // Bold ends with its group before the \par, so the paragraph of d is plain again. Two \par
    // words in a row leave an empty block between d and e.
    QTest::newRow("paragraphs whose runs run on across their ends, and an empty one")
        << QByteArray("{\\rtf1 a\\par b{\\b c}\\par d\\par\\par e}")
        << QStringList {plain,
                        QStringLiteral("a [12pt]"),
                        plain,
                        QStringLiteral("b [12pt]"),
                        QStringLiteral("c [bold,12pt]"),
                        plain,
                        QStringLiteral("d [12pt]"),
                        plain,
                        plain,
                        QStringLiteral("e [12pt]")};
    // The list the merged-away cell began is gone from the document; the next such paragraph
    // begins a list of its own.
    QTest::newRow("a numbered paragraph in a cell merged into the one before")
        << QByteArray("{\\rtf1\\trowd\\clmgf\\cellx1000\\clmrg\\cellx2000\\pard\\intbl a\\cell"
                      "{\\*\\pn\\pndec}b\\cell\\row\\pard{\\*\\pn\\pndec}c\\par}")
        << QStringList {plain,
                        QStringLiteral("cell 0,0 of 1x2 spans 1x2 ") + plain,
                        QStringLiteral("a b [12pt]"),
                        QStringLiteral("list 0 style -4 indent 1 item 0 ") + plain,
                        QStringLiteral("c [12pt]"),
                        plain};
    // Runs are checked on both sides of a cell end and of a picture, where text held back so far
    // has to be inserted first. The picture must stand between q and r.
    QTest::newRow("runs in cells and around a picture")
        << "{\\rtf1\\trowd\\cellx2000\\cellx4000\\pard\\intbl x{\\b y}\\cell{\\i z}w\\cell\\row"
           "\\pard p{\\b q}{\\pict\\pngblip " +
            pngHex(picture()) + "}{\\i r}s}"
        << QStringList {plain,
                        QStringLiteral("cell 0,0 of 1x2 ") + plain,
                        QStringLiteral("x [12pt]"),
                        QStringLiteral("y [bold,12pt]"),
                        QStringLiteral("cell 0,1 of 1x2 ") + plain,
                        QStringLiteral("z [italic,12pt]"),
                        QStringLiteral("w [12pt]"),
                        plain,
                        QStringLiteral("p [12pt]"),
                        QStringLiteral("q [bold,12pt]"),
                        QStringLiteral("picture 6x4"),
                        QStringLiteral("r [italic,12pt]"),
                        QStringLiteral("s [12pt]")};
}

void TestRichTextCodec::readsWhatOtherWritersWrite()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QStringList, expected);
    QTextDocument document;
    const platform::RichTextReadResult result = platform::readRTF(rtf, &document);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(describe(document), expected);
}

void TestRichTextCodec::textNamingNoFontTakesTheDefaults_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QStringList>("runs");
    // What text typed at the start of the document is in.
    QTest::addColumn<QString>("typed");
    // What the writer writes for it: each run names its font (where the file had a default one)
    // and its size.
    QTest::addColumn<QByteArrayList>("written");
    // Two fonts, numbered 0 and 1. The rows differ in which of them, if any, is named as the
    // default.
    const QByteArray times = "{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}}";
    // The text names neither font nor size and gets both from the defaults. The writer then spells
    // them out: \f0, and \fs24 because \fs counts half-points.
    QTest::newRow("the default font, no size")
        << "{\\rtf1\\ansi\\deff0" + times + "Plain\\par}"
        << QStringList {QStringLiteral("Plain [Times New Roman,12pt]")}
        << QStringLiteral("Times New Roman,12pt")
        << QByteArrayList {"\\deff0\\uc1", "{\\f0\\fs24 Plain}"};
    // The size outside the group carries on into it, so arial is 10 points as well. The two spaces
    // after "small" are its own last one and the one describe() puts before the bracket.
    QTest::newRow("the default font with a size")
        << "{\\rtf1\\ansi\\deff0" + times + "\\fs20 small {\\f1 arial}}"
        << QStringList {QStringLiteral("small  [Times New Roman,10pt]"),
                        QStringLiteral("arial [Arial,10pt]")}
        << QStringLiteral("Times New Roman,10pt")
        << QByteArrayList {"{\\f0\\fs20 small }", "{\\f1\\fs20 arial}"};
    // Number 1 is the default here, so a reader that simply took the first font would fail on a
    // and c.
    QTest::newRow("a default font other than the first")
        << "{\\rtf1\\ansi\\deff1" + times + "a{\\f0 b}c}"
        << QStringList {QStringLiteral("a [Arial,12pt]"),
                        QStringLiteral("b [Times New Roman,12pt]"),
                        QStringLiteral("c [Arial,12pt]")}
        << QStringLiteral("Arial,12pt")
        << QByteArrayList {"\\deff1\\uc1", "{\\f1\\fs24 a}", "{\\f0\\fs24 b}"};
    // \plain goes back to the default font and 12 points, not to the font and size last set.
    QTest::newRow("\\plain after a font change")
        << "{\\rtf1\\ansi\\deff0" + times + "\\f1\\fs32\\b big\\plain plain}"
        << QStringList {QStringLiteral("big [bold,Arial,16pt]"),
                        QStringLiteral("plain [Times New Roman,12pt]")}
        << QStringLiteral("bold,Arial,16pt")
        << QByteArrayList {"{\\b\\f1\\fs32 big}", "{\\f0\\fs24 plain}"};
    // No font is forced on text naming none; its size is RTF's all the same.
    QTest::newRow("no default font")
        << "{\\rtf1\\ansi" + times + "a{\\f1 b}}"
        << QStringList {QStringLiteral("a [12pt]"), QStringLiteral("b [Arial,12pt]")}
        << QStringLiteral("12pt") << QByteArrayList {"\\ansicpg1252\\uc1", "{\\fs24 a}"};
    QTest::newRow("a default font not in the table")
        << "{\\rtf1\\ansi\\deff5" + times + "a}" << QStringList {QStringLiteral("a [12pt]")}
        << QStringLiteral("12pt") << QByteArrayList {"\\ansicpg1252\\uc1", "{\\fs24 a}"};
    // The bytes stand before any \f, so they must be decoded with the default font's Cyrillic
    // charset. The writer gives them as code points with a question mark as fallback.
    QTest::newRow("the default font's code page")
        << QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil\\fcharset204 Arial;}}\\'c4\\'e0}")
        << QStringList {QStringLiteral("\u0414\u0430 [Arial,12pt]")} << QStringLiteral("Arial,12pt")
        << QByteArrayList {"{\\f0\\fs24 \\u1044?\\u1072?}"};
    // Text typed into the empty first paragraph is in what was in force there.
    QTest::newRow("an empty first paragraph")
        << "{\\rtf1\\ansi\\deff0" + times + "\\fs28\\par\\f1 text}"
        << QStringList {QStringLiteral("text [Arial,14pt]")}
        << QStringLiteral("Times New Roman,14pt") << QByteArrayList {"{\\f1\\fs28 text}"};
}

void TestRichTextCodec::textNamingNoFontTakesTheDefaults()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QStringList, runs);
    QFETCH(QString, typed);
    QFETCH(QByteArrayList, written);
    QTextDocument document;
    const platform::RichTextReadResult result = platform::readRTF(rtf, &document);
    QVERIFY(result.ok);
    QStringList read = describe(document);
    // The block lines are dropped, since these rows are about the runs alone.
    read.removeIf([](const QString &line) { return line.startsWith(QLatin1String("block ")); });
    QCOMPARE(read, runs);
    // A fresh cursor stands at the start of the document, where its format is the one that typed
    // text would take.
    QCOMPARE(describe(QTextCursor(&document).charFormat()), typed);

    // Written and read again, the text keeps its font and size, and the file names both.
    const QByteArray rtfAgain = platform::writeRTF(document);
    for (const QByteArray &words : std::as_const(written))
        QVERIFY2(rtfAgain.contains(words), rtfAgain);
    QTextDocument back;
    QVERIFY(platform::readRTF(rtfAgain, &back).ok);
    // The fonts and sizes that came from defaults are now written out, and reading them again must
    // give the same document.
    QCOMPARE(describe(back), describe(document));
    QCOMPARE(platform::writeRTF(back), rtfAgain);
}

void TestRichTextCodec::readsFixtureFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("expected");
    const QString plain = QStringLiteral("block align 1 fi 0 li 0 ri 0 sb 0 sa 0");
    // Like the plain block, with 9 points of space below.
    const QString after = QStringLiteral("block align 1 fi 0 li 0 ri 0 sb 0 sa 9");
    // A hanging paragraph with a left tab stop at 18 points, where the text after the typed number
    // begins.
    const QString item = QStringLiteral("block align 1 fi -18 li 18 ri 0 sb 0 sa 0 tab 18/0");
    const auto cell = [&plain](int row, int column) {
        return QStringLiteral("cell %1,%2 of 3x2 ").arg(row).arg(column) + plain;
    };
    // Made once with "pandoc -s -t rtf" from Markdown holding styled words, a numbered list, a
    // link, a table and a 5x3 PNG. Its lists are numbers typed before the text; its cells end
    // their text with a paragraph.
    QTest::newRow("made by pandoc")
        << QStringLiteral("pandoc-features.rtf")
        << QStringList {after,
                        QStringLiteral("Plain  [Helvetica,12pt]"),
                        QStringLiteral("bold [bold,Helvetica,12pt]"),
                        QStringLiteral(" and  [Helvetica,12pt]"),
                        QStringLiteral("italic [italic,Helvetica,12pt]"),
                        QStringLiteral(" caf\u00e9 \u20ac. [Helvetica,12pt]"),
                        item,
                        QStringLiteral("1.\tfirst [Helvetica,12pt]"),
                        item,
                        QStringLiteral("2.\tsecond [Helvetica,12pt]"),
                        QStringLiteral("block align 1 fi -18 li 18 ri 0 sb 0 sa 9 tab 18/0"),
                        QStringLiteral("3.\tthird [Helvetica,12pt]"),
                        after,
                        QStringLiteral("See  [Helvetica,12pt]"),
                        QStringLiteral(
                            "the site [underline 1,Helvetica,12pt,link https://example.org/page]"),
                        QStringLiteral(". [Helvetica,12pt]"),
                        cell(0, 0),
                        QStringLiteral("Name [Helvetica,12pt]"),
                        cell(0, 0),
                        cell(0, 1),
                        QStringLiteral("Size [Helvetica,12pt]"),
                        cell(0, 1),
                        cell(1, 0),
                        QStringLiteral("one [Helvetica,12pt]"),
                        cell(1, 0),
                        cell(1, 1),
                        QStringLiteral("1 [Helvetica,12pt]"),
                        cell(1, 1),
                        cell(2, 0),
                        QStringLiteral("two [Helvetica,12pt]"),
                        cell(2, 0),
                        cell(2, 1),
                        QStringLiteral("2 [Helvetica,12pt]"),
                        cell(2, 1),
                        after,
                        after,
                        QStringLiteral("picture 5x3"),
                        plain};
    QTest::newRow("a word processor's code page, Symbol font, list, merged cells and picture")
        << QStringLiteral("wordprocessor.rtf")
        << QStringList {
               QStringLiteral("block align 1 fi 0 li 0 ri 0 sb 0 sa 10 line 115/1"),
               QStringLiteral("Caf\u00e9 costs 3\u20ac or \u20ac4  [Calibri,11pt]"),
               QStringLiteral("\u03b1\u2265\u03b2 [Symbol,11pt]"),
               QStringLiteral("list 0 style -4 indent 1 item 0 ") + plain,
               QStringLiteral("First [Calibri,11pt]"),
               QStringLiteral("list 0 style -4 indent 1 item 1 ") + plain,
               QStringLiteral("Second [Calibri,11pt]"),
               QStringLiteral("cell 0,0 of 2x2 spans 1x2 ") + plain,
               QStringLiteral("Joined [Calibri,11pt]"),
               QStringLiteral("cell 1,0 of 2x2 ") + plain,
               QStringLiteral("picture 5x3"),
               QStringLiteral("cell 1,1 of 2x2 ") + plain,
               QStringLiteral("B2 [Calibri,11pt]"),
               plain,
               QStringLiteral(
                   "Example [underline 1,Calibri,11pt,fg #0000ff,link https://example.org/]"),
               plain};
    // The size of 10.5 points checks that half points are kept when the size is read.
    QTest::newRow("a Shift-JIS font")
        << QStringLiteral("shift-jis.rtf")
        << QStringList {plain, QStringLiteral("\u65e5\u672c\u8a9e  [MS Mincho,10.5pt]"),
                        QStringLiteral("Text [Arial,10.5pt]"), plain};
}

void TestRichTextCodec::readsFixtureFiles()
{
    QFETCH(QString, file);
    QFETCH(QStringList, expected);
    // The folder is a string literal supplied by the build, joined to the slash at compile time.
    // The file name is the row's.
    const QString path = QStringLiteral(QB_RTF_TEST_DATA "/") + file;
    QFile input(path);
    QVERIFY2(input.open(QIODevice::ReadOnly), qPrintable(path));
    QTextDocument document;
    const platform::RichTextReadResult result = platform::readRTF(input.readAll(), &document);
    QVERIFY2(result.ok, qPrintable(result.error));
    // The sample files hold nothing beyond what the reader can keep, so a loss reported here is a
    // mistake in the reader.
    QCOMPARE(result.dropped, QStringList());
    QCOMPARE(describe(document), expected);
}

void TestRichTextCodec::writingWhatWasReadIsStable()
{
    // Mixes fonts, colours, page attributes, a code page byte, a code point, alignments, a link
    // and an unknown group, in another order and style than the writer's own.
    const QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\froman Times;}{\\f1\\fswiss Arial;}}"
        "{\\colortbl;\\red10\\green20\\blue30;}\\paperw11906\\paperh16838\\margl1134\\viewscale120"
        "\\pard\\qj\\li360 {\\f1\\fs20\\b\\cf1 One}\\'e9\\u8364?\\par\\pard\\qr\\sb120 "
        "{\\field{\\*\\fldinst HYPERLINK \"https://x.test/\"}{\\fldrslt link}}{\\*\\unknown "
        "x}\\par}";
    QTextDocument first;
    const platform::RichTextReadResult read = platform::readRTF(rtf, &first);
    QVERIFY(read.ok);
    // The attributes have to be handed over separately, because the document does not carry them.
    const QByteArray once = platform::writeRTF(first, nullptr, read.attributes);
    QTextDocument second;
    const platform::RichTextReadResult again = platform::readRTF(once, &second);
    QVERIFY(again.ok);
    QCOMPARE(describe(second), describe(first));
    QCOMPARE(again.attributes, read.attributes);
    // The first output need not equal the source, but reading and writing it once more must give
    // the same bytes.
    QCOMPARE(platform::writeRTF(second, nullptr, again.attributes), once);
}

void TestRichTextCodec::roundTripKeepsWhatWasRead_data()
{
    // A file as another program writes it, and the control words that must come out of a save
    // as they went in.
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QByteArrayList>("kept");
    // The common start of most rows. It names one font but no default, so the rows choose it with
    // \f0 where the font matters.
    const QByteArray start =
        "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fswiss\\fcharset0 Helvetica;}}";
    // The \fs24 is not in the source. The reader gives text without a size 12 points, and the
    // writer names that size.
    QTest::newRow("bold, italic, underlines and strike")
        << start + "\\f0 {\\b b}{\\i i}{\\ul u}{\\uld d}{\\uldash h}{\\ulwave w}{\\strike s}}"
        << QByteArrayList {"\\b\\f0\\fs24 b}",     "\\i\\f0\\fs24 i}",      "\\ul\\f0\\fs24 u}",
                           "\\uld\\f0\\fs24 d}",   "\\uldash\\f0\\fs24 h}", "\\ulwave\\f0\\fs24 w}",
                           "\\strike\\f0\\fs24 s}"};
    // \cf1 and \highlight2 refer to the colour table by number, so the table must come back with
    // the same entries in the same places.
    QTest::newRow("size and colours")
        << start +
            "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
            "{\\fs36\\cf1\\highlight2 x}}"
        << QByteArrayList {"{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}",
                           "\\fs36\\cf1\\highlight2 x}"};
    // Entry 2 is empty and entry 3 is used before entry 1. The numbers still have to fit, so the
    // table is kept as read and not rebuilt from the colours as the text uses them.
    QTest::newRow("a colour table used out of its order")
        << start + "{\\colortbl;\\red1\\green2\\blue3;;\\red4\\green5\\blue6;}{\\cf3 a}{\\cf1 b}}"
        << QByteArrayList {"{\\colortbl;\\red1\\green2\\blue3;;\\red4\\green5\\blue6;}",
                           "{\\fs24\\cf3 a}", "{\\fs24\\cf1 b}"};
    QTest::newRow("raised, lowered, superscript, subscript, spacing")
        << start + "{\\up6 a}{\\dn4 b}{\\super c}{\\sub d}{\\expndtw40 e}}"
        << QByteArrayList {"\\up6 a}", "\\dn4 b}", "\\super c}", "\\sub d}", "\\expndtw40 e}"};
    QTest::newRow("a link") << start +
            "{\\field{\\*\\fldinst{HYPERLINK \"https://example.org/\"}}{\\fldrslt site}}}"
                            << QByteArrayList {
                                   "{\\field{\\*\\fldinst{HYPERLINK \"https://example.org/\"}}"};
    // All values are in twips. The negative first-line indent has to keep its sign.
    QTest::newRow("alignment, indents and spacing")
        << start +
            "\\pard\\qc a\\par\\pard\\qr b\\par\\pard\\qj\\fi-360\\li720\\ri360\\sb120\\sa240 c}"
        << QByteArrayList {"\\pard\\qc ", "\\pard\\qr ",
                           "\\pard\\qj\\fi-360\\li720\\ri360\\sb120\\sa240 "};
    // Three kinds of spacing share one word. 360 with \slmult1 is 360/240, or 150 percent; a
    // negative value is an exact height, 14 points here; a positive one with \slmult0 is a minimum
    // of 15 points.
    QTest::newRow("line spacing") << start +
            "\\pard\\sl360\\slmult1 a\\par\\pard\\sl-280\\slmult0 b\\par\\pard\\sl300\\slmult0 c}"
                                  << QByteArrayList {"\\sl360\\slmult1 ", "\\sl-280\\slmult0 ",
                                                     "\\sl300\\slmult0 "};
    // The type word stands before the position it belongs to, and a left stop has none, so 720
    // must come out without one.
    QTest::newRow("tab stops")
        << start + "\\pard\\tx720\\tqr\\tx2880\\tqc\\tx4320\\tqdec\\tx5760 a\\tab b}"
        << QByteArrayList {"\\tx720\\tqr\\tx2880\\tqc\\tx4320\\tqdec\\tx5760 ", "a\\tab b"};
    // The source gives no \listtext. The writer adds it with the number worked out, 1 and 2, for
    // programs that do not know list tables.
    QTest::newRow("a numbered list")
        << start +
            "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1"
            "{\\leveltext\\'01\\'00;}{\\levelnumbers\\'01;}}\\listid1}}"
            "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}"
            "\\pard\\ls1\\ilvl0 one\\par\\pard\\ls1\\ilvl0 two}"
        << QByteArrayList {"\\ls1\\ilvl0{\\listtext 1.\\tab}", "\\ls1\\ilvl0{\\listtext 2.\\tab}",
                           "\\levelnfc0"};
    // No particular words are asked for. The row still checks that the list it makes reads back
    // the same and that a second save changes nothing.
    QTest::newRow("the older numbering form")
        << start + "{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec}\\pard one\\par}"
        << QByteArrayList {};
    // The two rows have equal widths, and the definition must come back with the right edges at
    // 2000 and 4000 as they were.
    QTest::newRow("a table's cell widths") << start +
            "\\trowd\\cellx2000\\cellx4000\\pard\\intbl a\\cell b\\cell\\row"
            "\\trowd\\cellx2000\\cellx4000\\pard\\intbl c\\cell d\\cell\\row\\pard e}"
                                           << QByteArrayList {"\\trowd\\cellx2000\\cellx4000\n"};
    // The first row is merged and the second is not, so the same widths must be written with the
    // merge words in one definition and without them in the other.
    QTest::newRow("uneven widths and merged cells")
        << start +
            "\\trowd\\clmgf\\cellx1500\\clmrg\\cellx4000\\cellx9000\\pard\\intbl a\\cell"
            "\\cell b\\cell\\row\\trowd\\cellx1500\\cellx4000\\cellx9000\\pard\\intbl c"
            "\\cell d\\cell e\\cell\\row\\pard f}"
        << QByteArrayList {"\\trowd\\clmgf\\cellx1500\\clmrg\\cellx4000\\cellx9000\n",
                           "\\trowd\\cellx1500\\cellx4000\\cellx9000\n"};
    // The table is started with one column and grows to two in its second row. That row must still
    // give both of its edges, 2000 and 5000.
    QTest::newRow("a row with more cells than the first")
        << start +
            "\\trowd\\cellx2000\\pard\\intbl a\\cell\\row\\trowd\\cellx2000\\cellx5000"
            "\\pard\\intbl b\\cell c\\cell\\row\\pard d}"
        << QByteArrayList {"\\trowd\\cellx2000\\cellx5000\n"};
    // The fonts are used in the order 1, 2, 0 and must keep their numbers and their order in the
    // table, along with family and charset.
    QTest::newRow("the font table's families and charsets")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\froman\\fcharset0 Times New "
                      "Roman;}{\\f1\\fswiss\\fcharset0 Arial;}{\\f2\\fmodern\\fcharset0 Courier "
                      "New;}}\\f1 a{\\f2 b}{\\f0 c}}")
        << QByteArrayList {"{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}{\\f1\\fswiss"
                           "\\fcharset0 Arial;}{\\f2\\fmodern\\fcharset0 Courier New;}}",
                           "{\\f1\\fs24 a}", "{\\f2\\fs24 b}", "{\\f0\\fs24 c}"};
    // The numbers 3, 7 and 9 have gaps and font 7 is not used in the text. Both facts are kept,
    // and a charset that the source did not give is not added.
    QTest::newRow("a font table's numbers, unused fonts and charsets not given")
        << QByteArray("{\\rtf1{\\fonttbl{\\f3\\fnil Menlo;}{\\f7\\fdecor\\fcharset2 Wingdings;}"
                      "{\\f9\\fscript Zapfino;}}\\f9 a{\\f3 b}}")
        << QByteArrayList {"{\\fonttbl{\\f3\\fnil Menlo;}{\\f7\\fdecor\\fcharset2 Wingdings;}"
                           "{\\f9\\fscript Zapfino;}}",
                           "{\\f9\\fs24 a}", "{\\f3\\fs24 b}"};
    // The charset has to stay with its font: the bytes of the text are decoded by it, and the
    // Symbol font needs its charset 2.
    QTest::newRow("a font of another code page and the Symbol font")
        << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil\\fcharset128 MS Mincho;}{\\f1\\ftech"
                      "\\fcharset2 Symbol;}}\\f0 \\'93\\'fa{\\f1 a\\'b3}}")
        << QByteArrayList {"{\\fonttbl{\\f0\\fnil\\fcharset128 MS Mincho;}{\\f1\\ftech\\fcharset2 "
                           "Symbol;}}"};
    // Negative and very large numbers must neither upset the reader nor lead to an unstable save.
    // What they are written as is left open.
    QTest::newRow("font numbers out of range")
        << QByteArray("{\\rtf1{\\fonttbl{\\f-1 Minus;}{\\f2147483647 Large;}}{\\f-1 a}"
                      "{\\f2147483647 b}}")
        << QByteArrayList {};
    // chopped(1) takes off the brace that closes the font table, so that a second font can be
    // added before closing it again. The style sheet refers to that font as \f1.
    QTest::newRow("paragraph styles")
        << start.chopped(1) +
            "{\\f1\\froman\\fcharset0 Times;}}"
            "{\\stylesheet{\\s0\\ql\\f1 Normal;}{\\s1\\qc\\b\\fs32 Heading 1;}}"
            "\\pard\\plain\\s1\\qc{\\b\\fs32 Title}\\par\\pard\\plain\\s0 body\\par"
            "\\pard plain}"
        << QByteArrayList {"{\\stylesheet{\\s0\\ql\\f1 Normal;}{\\s1\\qc\\b\\fs32 Heading 1;}}",
                           "\\pard\\s1\\qc ", "\\pard\\s0 "};
    // Covers page size, margins, view, the read-only flag and the background colour, which a shape
    // property gives as a decimal number that must come out unchanged.
    QTest::newRow("page and view attributes")
        << start +
            "\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1417\\margb1134"
            "\\viewkind1\\viewscale150\\vieww12000\\viewh9000\\readonlydoc1"
            "{\\*\\background{\\shp{\\*\\shpinst{\\sp{\\sn fillColor}{\\sv 16711680}}}}} a}"
        << QByteArrayList {"\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1417"
                           "\\margb1134\\viewkind1\\viewscale150\\vieww12000\\viewh9000"
                           "\\readonlydoc1{\\*\\background{\\shp{\\*\\shpinst{\\sp{\\sn fillColor}"
                           "{\\sv 16711680}}}}}"};
    // The size in pixels is written again and the hexadecimal data follows on a new line.
    QTest::newRow("a picture") << start + "a{\\pict\\pngblip\\picw6\\pich4 " + pngHex(picture()) +
            "}b}" << QByteArrayList {"{\\pict\\pngblip\\picw6\\pich4\n"};
    // Characters outside ASCII are written as code points with a fallback: the question mark for
    // the euro sign, and the code page byte e9 for é. Braces and backslash are escaped again.
    QTest::newRow("special characters and escapes")
        << start +
            "\\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote\\~\\_"
            "\\u8364?\\'e9 \\{\\}\\\\ a\\line b}"
        << QByteArrayList {"\\u8364?", "\\u233\\'e9", "\\{\\}\\\\", "a\\line b"};
}

void TestRichTextCodec::roundTripKeepsWhatWasRead()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QByteArrayList, kept);
    QTextDocument first;
    const platform::RichTextReadResult read = platform::readRTF(rtf, &first);
    QVERIFY2(read.ok, qPrintable(read.error));
    // These rows hold only what can be kept, so a reported loss is a failure even if the words
    // looked for are there.
    QCOMPARE(read.dropped, QStringList());
    const QByteArray written = platform::writeRTF(first, nullptr, read.attributes);

    QTextDocument second;
    const platform::RichTextReadResult again = platform::readRTF(written, &second);
    QVERIFY2(again.ok, qPrintable(again.error));
    // The documents are compared before the words, because the right words in the file would not
    // help if they were read back as something else.
    QCOMPARE(describe(second), describe(first));
    QCOMPARE(describeKept(second), describeKept(first));
    QCOMPARE(again.attributes, read.attributes);
    // Looks for the words anywhere in the output, so a row can name just the parts it is about. On
    // a failure the whole file is shown with them.
    for (const QByteArray &words : std::as_const(kept))
        QVERIFY2(written.contains(words),
                 qPrintable(QString::fromLatin1(words + "\nnot in\n" + written)));
    // A second save changes nothing; nor does saving a copy, as the editor saves its text.
    QCOMPARE(platform::writeRTF(second, nullptr, again.attributes), written);
    // A clone keeps the formats and their properties. What the writer needs to repeat the source
    // has to live there, or it would be missing from the copy's file.
    const std::unique_ptr<QTextDocument> copy(first.clone());
    if (pictureCount(first) == 0)
        QCOMPARE(platform::writeRTF(*copy, nullptr, read.attributes), written);
}

void TestRichTextCodec::reportsWhatItCouldNotKeep_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QString>("text");
    using namespace platform::RichTextLoss;
    // The generator and the title are left out of the text without being reported, as they are no
    // part of what the user sees as content.
    QTest::newRow("supported features only")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red1\\green2\\blue3;}"
                      "{\\*\\generator x;}{\\info{\\title t}}\\f0\\cf1 plain "
                      "{\\field{\\*\\fldinst HYPERLINK \"a\"}{\\fldrslt b}}}")
        << QStringList() << QStringLiteral("plain b");
    // The losses are listed in the order in which they are met. The page field inside the header
    // is not reported by itself, because the header as a whole is. Neither the note nor the
    // object's result becomes text.
    QTest::newRow("footnote, header and object")
        << QByteArray("{\\rtf1{\\header{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} head}body"
                      "{\\super\\chftn{\\footnote\\pard note}}{\\object\\objemb{\\*\\objdata 0102}"
                      "{\\result shown}} end}")
        << QStringList {QString::fromLatin1(HeadersAndFooters), QString::fromLatin1(Footnotes),
                        QString::fromLatin1(EmbeddedObjects)}
        << QStringLiteral("body end");
    // The field is lost but its last result, 7, stays as text, so it is both shown and reported.
    // The unknown group with words is reported, the empty one is not, since no text was lost with
    // it.
    QTest::newRow("comment, page field and unknown text")
        << QByteArray("{\\rtf1 a{\\*\\atnid me}{\\*\\annotation{\\pard said}}"
                      "{\\field{\\*\\fldinst PAGE}{\\fldrslt 7}}{\\*\\mystery words}"
                      "{\\*\\emptyone }b}")
        << QStringList {QString::fromLatin1(Comments), QString::fromLatin1(Fields),
                        QString::fromLatin1(UnknownText)}
        << QStringLiteral("a7b");
}

void TestRichTextCodec::reportsWhatItCouldNotKeep()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QStringList, dropped);
    QFETCH(QString, text);
    QTextDocument document;
    const platform::RichTextReadResult result = platform::readRTF(rtf, &document);
    QVERIFY(result.ok);
    QCOMPARE(result.dropped, dropped);
    QCOMPARE(document.toPlainText(), text);
}

void TestRichTextCodec::deepNestingIsAnErrorNotACrash()
{
    // Far deeper than any real document. The nesting must be refused by a limit, because following
    // it by recursion would use up the stack.
    const QByteArray rtf =
        "{\\rtf1 " + QByteArray(100'000, '{') + "x" + QByteArray(100'000, '}') + "}";
    QTextDocument document;
    const platform::RichTextReadResult result = platform::readRTF(rtf, &document);
    QVERIFY(!result.ok);
    QVERIFY(!result.error.isEmpty());
    // A failed read leaves the document empty, not half filled, so a caller cannot take the
    // beginning for the whole.
    QVERIFY(document.isEmpty());
}

void TestRichTextCodec::packageWithTwoPicturesRoundTrips()
{
    QTemporaryDir dir;
    QTextDocument document;
    QTextCursor cursor(&document);
    // 8x3 beside the 6x4 of the other picture, so the descriptions show whether the two changed
    // places.
    QImage wide(8, 3, QImage::Format_RGB32);
    wide.fill(Qt::red);
    document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("wide.png")), wide);
    // This name has no image suffix. The writer keeps wide.png as it is and stores this one as
    // "Picture 1.png".
    document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("tall")), picture());
    cursor.insertText(QStringLiteral("One "));
    QTextImageFormat first;
    first.setName(QStringLiteral("wide.png"));
    cursor.insertImage(first);
    cursor.insertText(QStringLiteral(" two "));
    QTextImageFormat second;
    second.setName(QStringLiteral("tall"));
    cursor.insertImage(second);
    platform::RichTextDocumentAttributes attributes;
    attributes.viewZoom = 125;
    const QString path = dir.filePath(QStringLiteral("Two.rtfd"));
    // writeRTFD() returns 0 on success, so the value is compared with 0 and not used as a boolean.
    QCOMPARE(platform::writeRTFD(document, path, attributes), 0);
    QStringList names = QDir(path).entryList(QDir::Files);
    // Sorted here so that the comparison does not rest on the order in which the folder is listed.
    names.sort();
    QCOMPARE(names,
             (QStringList {QStringLiteral("Picture 1.png"), QStringLiteral("TXT.rtf"),
                           QStringLiteral("wide.png")}));

    QTextDocument back;
    const platform::RichTextReadResult result = platform::readRTFD(path, &back);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.dropped, QStringList());
    QCOMPARE(result.attributes, attributes);
    QCOMPARE(describe(back), describe(*withDefaultSize(document)));
}

void TestRichTextCodec::packageNamesNeverLeaveThePackage()
{
    QTemporaryDir dir;
    // Files beside the package that its text names; none may be read.
    QVERIFY(picture().save(dir.filePath(QStringLiteral("x.png"))));
    QVERIFY(picture().save(dir.filePath(QStringLiteral("outside.png"))));
    const QString path = dir.filePath(QStringLiteral("Evil.rtfd"));
    QVERIFY(QDir().mkpath(path));
    // The second way out: the name itself stays inside the package, but it is a link to a file
    // beside it.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("outside.png")),
                        path + QStringLiteral("/link.png")));
    QFile text(path + QStringLiteral("/TXT.rtf"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("{\\rtf1 a{{\\NeXTGraphic ../x.png \\width20 \\height20}\\uc0\\u-4 }"
               "b{{\\NeXTGraphic link.png \\width20 \\height20}\\uc0\\u-4 }c}");
    text.close();

    QTextDocument document;
    const platform::RichTextReadResult result = platform::readRTFD(path, &document);
    QVERIFY(result.ok);
    // Both places are kept as pictures without image data, shown as 0x0, so the text around them
    // does not close up and the loss is visible.
    QCOMPARE(pictureCount(document), 2);
    // mid(1) leaves out the block line, which is not of interest here.
    QCOMPARE(describe(document).mid(1),
             (QStringList {QStringLiteral("a [12pt]"), QStringLiteral("picture 0x0"),
                           QStringLiteral("b [12pt]"), QStringLiteral("picture 0x0"),
                           QStringLiteral("c [12pt]")}));
    QVERIFY(result.dropped.contains(QLatin1String(platform::RichTextLoss::Pictures)));

    const QString again = dir.filePath(QStringLiteral("Again.rtfd"));
    QCOMPARE(platform::writeRTFD(document, again), 0);
    QFile written(again + QStringLiteral("/TXT.rtf"));
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray rtf = written.readAll();
    // The name that led out of the folder is replaced by a made-up one. The link's name has no
    // path in it and is kept.
    QVERIFY2(rtf.contains("\\NeXTGraphic Attachment 1.png "), rtf);
    QVERIFY2(rtf.contains("\\NeXTGraphic link.png "), rtf);
    QVERIFY(!rtf.contains(".."));
    // There was no data for either picture, so no picture file is written and the text file is
    // alone in the package.
    QCOMPARE(QDir(again).entryList(QDir::Files), QStringList {QStringLiteral("TXT.rtf")});
}

void TestRichTextCodec::attachmentStandInIsNoText_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");
    // The group that names a picture file. The rows differ in the character that follows it, which
    // is expected to stand for the picture.
    const QByteArray graphic = "{\\NeXTGraphic dot.png \\width1200 \\height800}";
    // The byte ac is a not sign in this code page. Right after the picture it is taken as the
    // picture's character, so the text has one U+FFFC and no not sign.
    QTest::newRow("the code page's 0xAC")
        << "{\\rtf1\\ansi a{" + graphic + "\\'ac}b}" << QStringLiteral("a\uFFFCb");
    // The same character as a code point. The space after the number only ends the word and adds
    // no text.
    QTest::newRow("U+FFFC without fallback")
        << "{\\rtf1\\ansi a{" + graphic + "\\uc0\\u65532 }b}" << QStringLiteral("a\uFFFCb");
    // One fallback character is in force by default, so the question mark is skipped and must not
    // show as text.
    QTest::newRow("U+FFFC with a fallback byte")
        << "{\\rtf1\\ansi a{" + graphic + "\\u65532?}b}" << QStringLiteral("a\uFFFCb");
    // On the Mac code page this byte is another character than a not sign. It still stands for the
    // picture, so the byte counts and not what it decodes to.
    QTest::newRow("0xAC in another code page")
        << "{\\rtf1\\mac a{" + graphic + "\\'ac}b}" << QStringLiteral("a\uFFFCb");
    // Only the one character right after the picture stands for it.
    QTest::newRow("text after the picture in its group") << "{\\rtf1\\ansi a{" + graphic +
            "\\'ac more \\'ac}b}" << QStringLiteral("a\uFFFC more \u00acb");
    // The first byte is used up by the picture, so the second is an ordinary not sign.
    QTest::newRow("a second \\'ac is text")
        << "{\\rtf1\\ansi a{" + graphic + "\\'ac\\'ac}b}" << QStringLiteral("a\uFFFC\u00acb");
    QTest::newRow("text at once, no stand-in")
        << "{\\rtf1\\ansi a{" + graphic + "x}b}" << QStringLiteral("a\uFFFCxb");
    QTest::newRow("a \\'ac in a group of its own is text")
        << "{\\rtf1\\ansi a{" + graphic + "}{\\'ac}b}" << QStringLiteral("a\uFFFC\u00acb");
    QTest::newRow("a \\'ac after the enclosing group is text")
        << "{\\rtf1\\ansi a{" + graphic + "}\\'ac b}" << QStringLiteral("a\uFFFC\u00ac b");
    // A paragraph end between the two has the same effect: the byte begins the next line as text.
    QTest::newRow("a \\'ac in the next paragraph is text")
        << "{\\rtf1\\ansi a{" + graphic + "\\par\\'ac}b}" << QStringLiteral("a\uFFFC\n\u00acb");
    QTest::newRow("a missing picture's stand-in")
        << QByteArray("{\\rtf1\\ansi a{{\\NeXTGraphic gone.png \\width20 \\height20}\\'ac}b}")
        << QStringLiteral("a\uFFFCb");
    // As this program has always written its pictures (a missing one with no size).
    QTest::newRow("our own writer's form")
        << QByteArray("{\\rtf1\\ansi a{{\\NeXTGraphic dot.png \\width120 \\height80}\\uc0\\u-4 }"
                      "{{\\NeXTGraphic gone.png \\width0 \\height0}\\uc0\\u-4 }{\\u172\\'ac}b}")
        << QStringLiteral("a\uFFFC\uFFFC\u00acb");
}

// The character after a package's picture stands for the picture: it is neither shown nor
// written back as text.
void TestRichTextCodec::attachmentStandInIsNoText()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture().save(&buffer, "PNG");
    // Plays the part of the package folder: it has dot.png and returns empty data for other names,
    // which means that the file is missing.
    const auto source = [&png](const QString &name) {
        return name == QLatin1String("dot.png") ? png : QByteArray();
    };
    QTextDocument document;
    const platform::RichTextReadResult result =
        platform::readRTFWithAttachments(rtf, &document, source);
    QVERIFY(result.ok);
    QCOMPARE(document.toPlainText(), text);
    // Each U+FFFC in the text must belong to a picture, missing ones included. A stray one left as
    // plain text would make the counts differ.
    QCOMPARE(pictureCount(document), int(text.count(QChar(0xFFFC))));

    // Written as a package and read again, the text is the same: nothing gained, nothing lost.
    QList<platform::RTFDAttachment> attachments;
    // With a list given, pictures are written as references to files, and the data of those files
    // is collected in the list instead of in the text.
    const QByteArray written = platform::writeRTF(document, &attachments);
    QCOMPARE(written.count("\\u172"), text.count(QChar(0x00AC)));
    QTextDocument back;
    // Serves the second read from the files collected by the writer. A name that is not among them
    // stays missing, as it was the first time.
    QVERIFY(platform::readRTFWithAttachments(written, &back, [&](const QString &name) {
                for (const platform::RTFDAttachment &attachment : std::as_const(attachments))
                    if (attachment.name == name)
                        return attachment.data;
                return QByteArray();
            }).ok);
    QCOMPARE(back.toPlainText(), text);
    QCOMPARE(describe(back), describe(document));
}

void TestRichTextCodec::rtfdFolderHoldsTextAndPictureFiles()
{
    QTemporaryDir dir;
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("Caption "));
    addPicture(document, cursor);
    const QString path = dir.filePath(QStringLiteral("Doc.rtfd"));
    QCOMPARE(platform::writeRTFD(document, path), 0);
    QStringList names = QDir(path).entryList(QDir::Files);
    names.sort();
    QCOMPARE(names, (QStringList {QStringLiteral("Picture 1.png"), QStringLiteral("TXT.rtf")}));
    // The file is a real image of the original size, which is read here without the help of the
    // package reader.
    QCOMPARE(QImage(path + QStringLiteral("/Picture 1.png")).size(), picture().size());
    QFile text(path + QStringLiteral("/TXT.rtf"));
    QVERIFY(text.open(QIODevice::ReadOnly));
    QTextDocument back;
    // The text file is read by itself, without access to the picture beside it. It is still valid
    // RTF and the words are all there.
    QVERIFY(platform::readRTF(text.readAll(), &back).ok);
    QVERIFY(back.toPlainText().startsWith(QLatin1String("Caption ")));
    // A folder that exists already is not written into.
    QVERIFY(platform::writeRTFD(document, path) != 0);
}

void TestRichTextCodec::readsOtherProgramsPictures_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<int>("pictures");
    QTest::addColumn<QString>("text");
    const QByteArray hex = pngHex(picture());
    QTest::newRow("plain pict") << "{\\rtf1 a{\\pict\\pngblip\\picw6\\pich4 " + hex + "}b}" << 1
                                << QStringLiteral("a\uFFFCb");
    // Writers put the same picture in the file twice. The one in \shppict is meant for readers
    // that know it, the other for older ones, so showing both would double the picture.
    QTest::newRow("shppict shown, nonshppict not") << "{\\rtf1 a{\\*\\shppict{\\pict\\pngblip " +
            hex + "}}{\\nonshppict{\\pict\\wmetafile8 0102}}b}"
                                                   << 1 << QStringLiteral("a\uFFFCb");
    // \bin4 announces four raw bytes, which are stepped over. No hexadecimal data remains, so
    // there is no picture.
    QTest::newRow("raw bytes left out")
        << QByteArray("{\\rtf1 a{\\pict\\pngblip\\bin4 xxxx}b}") << 0 << QStringLiteral("ab");
    // The digits are valid but the bytes they give are no PNG image, so nothing is shown between a
    // and b.
    QTest::newRow("not a picture")
        << QByteArray("{\\rtf1 a{\\pict\\pngblip 0102030405}b}") << 0 << QStringLiteral("ab");
}

void TestRichTextCodec::readsOtherProgramsPictures()
{
    QFETCH(QByteArray, rtf);
    QFETCH(int, pictures);
    QFETCH(QString, text);
    QTextDocument document;
    const platform::RichTextReadResult result = platform::readRTF(rtf, &document);
    QVERIFY(result.ok);
    QCOMPARE(pictureCount(document), pictures);
    QCOMPARE(document.toPlainText(), text);
    // A picture that is left out must be reported, and one that was shown must not be. The skipped
    // \nonshppict copy counts as no loss.
    QCOMPARE(result.dropped.contains(QStringLiteral("pictures")), pictures == 0);
}

void TestRichTextCodec::boundedInput_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("dropped");
    QTest::newRow("not RTF") << QByteArray("plain words") << false << QString() << QString();
    // A hundred open groups go past the limit of 16 set in the test. The text before them is not
    // kept either, since the document is empty after an error.
    QTest::newRow("nesting past the limit is an error")
        << "{\\rtf1 top" + QByteArray(100, '{') + "deep" + QByteArray(100, '}') + " end}" << false
        << QString() << QString();
    QTest::newRow("a huge number is clamped")
        << QByteArray("{\\rtf1 {\\fs99999999999999 a}{\\uc99999999999\\u65 bcdefghij}}") << true
        << QStringLiteral("aAj") << QString();
    // The three raw bytes are an opening brace, a closing brace and a backslash. Read as RTF they
    // would upset the group count; stepped over, the next brace closes the group and b follows.
    QTest::newRow("raw bytes outside a picture stepped over")
        << QByteArray("{\\rtf1 a{\\*\\blob\\bin3 {}\\}b}") << true << QStringLiteral("ab")
        << QString();
    // 400 x 300 is 120,000 pixels, above the limit of 10,000 in the test, so the picture is
    // dropped and reported while the text is read on.
    QTest::newRow("a picture over the pixel limit")
        << "{\\rtf1 a{\\pict\\pngblip " + pngHex(QImage(400, 300, QImage::Format_RGB32)) + "}b}"
        << true << QStringLiteral("ab") << QStringLiteral("pictures");
    // The row definition gives fewer widths than the table already has columns.
    QTest::newRow("a row with more cells than widths")
        << QByteArray(
               "{\\rtf1\\intbl a\\cell\\cellx1000 b\\cell\\row c\\cell d\\cell e\\cell f\\row}")
        << true << QStringLiteral("\na\nb\n\n\nc\nd\ne\nf\n") << QString();
    // A file that was cut short keeps what it has: the end of the data closes the groups still
    // open, and this is no error.
    QTest::newRow("unclosed groups end the text")
        << QByteArray("{\\rtf1 {\\b open") << true << QStringLiteral("open") << QString();
}

void TestRichTextCodec::boundedInput()
{
    QFETCH(QByteArray, rtf);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    QFETCH(QString, dropped);
    // Small limits let short inputs reach them. Limits not set here keep their defaults.
    platform::RichTextReadLimits limits;
    limits.maximumGroupDepth = 16;
    limits.maximumPicturePixels = 100 * 100;
    QTextDocument document;
    const platform::RichTextReadResult result = platform::readRTF(rtf, &document, limits);
    QCOMPARE(result.ok, ok);
    QCOMPARE(document.toPlainText(), text);
    // Rows without an expected loss do not check the list, so an empty string here does not mean
    // that nothing was dropped.
    if (!dropped.isEmpty())
        QVERIFY2(result.dropped.contains(dropped),
                 qPrintable(result.dropped.join(QLatin1Char(','))));
}

void TestRichTextCodec::longTablesReadWhole_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QByteArray>("rowEnd");
    QTest::addColumn<bool>("lastRowEnds");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("expectedRows");
    // The limit lies well above the number of rows, so the table must come back whole.
    QTest::newRow("many rows") << 20'000 << QByteArray("\\row") << true << 100'000 << 20'000;
    // Rows may also be ended by the word used for nested tables. It must build one long table
    // here, not a table within a table.
    QTest::newRow("nested rows") << 2'000 << QByteArray("\\nestrow") << true << 100'000 << 2'000;
    // The text ends inside the last row.
    QTest::newRow("last row unterminated")
        << 2'000 << QByteArray("\\row") << false << 100'000 << 2'000;
    // The first 100 of 300 rows make up the table. Going past the limit is no error, and the read
    // still succeeds.
    QTest::newRow("rows past the limit") << 300 << QByteArray("\\row") << true << 100 << 100;
}

// Each row of a long table holds its own cells and text, the later rows' extra cell included.
void TestRichTextCodec::longTablesReadWhole()
{
    QFETCH(int, rows);
    QFETCH(QByteArray, rowEnd);
    QFETCH(bool, lastRowEnds);
    QFETCH(int, limit);
    QFETCH(int, expectedRows);
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Helvetica;}}before\\par\n";
    for (int row = 0; row < rows; ++row) {
        // The row number is in each cell's text, so a row that was lost, doubled or moved would
        // show in the comparison below.
        const QByteArray n = QByteArray::number(row);
        // From row 10 on the rows have a third cell that the row definition does not give.
        rtf += "\\trowd\\cellx3000\\cellx6000\\intbl " + n + "a\\cell {\\b " + n + "b}\\par more " +
            n + "\\cell " + (row >= 10 ? n + "c\\cell " : QByteArray());
        // Leaves out the last row's end word when the row asks for it, so the text stops inside
        // the table.
        if (row + 1 < rows || lastRowEnds)
            rtf += rowEnd + "\n";
    }
    if (lastRowEnds)
        rtf += "\\pard after\\par";
    rtf += "}";
    platform::RichTextReadLimits limits;
    limits.maximumTableRows = limit;
    QTextDocument document;
    QVERIFY(platform::readRTF(rtf, &document, limits).ok);

    const QList<QTextFrame *> frames = document.rootFrame()->childFrames();
    // One frame means one table. The long run of rows must not be split, and no second table may
    // start where the limit is reached.
    QCOMPARE(frames.size(), 1);
    const auto *table = qobject_cast<QTextTable *>(frames.first());
    QVERIFY(table);
    QCOMPARE(table->rows(), expectedRows);
    // The first ten rows have two cells and later ones three, so the column found in row 10 must
    // widen the whole table.
    QCOMPARE(table->columns(), 3);
    // Selects from the first to the last position inside the cell, so the text of all its
    // paragraphs is returned with line breaks between them.
    const auto cellText = [table](int row, int column) {
        const QTextTableCell cell = table->cellAt(row, column);
        QTextCursor cursor = cell.firstCursorPosition();
        cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
        return cursor.selection().toPlainText();
    };
    for (int row = 0; row < expectedRows - 1; ++row) {
        const QString n = QString::number(row);
        QCOMPARE(cellText(row, 0), n + u'a');
        // The second cell holds two paragraphs, a bold one and the one after the \par, so both
        // must have stayed in the cell.
        QCOMPARE(cellText(row, 1), n + QStringLiteral("b\nmore ") + n);
        // Rows 0 to 9 get an empty third cell from the later widening.
        QCOMPARE(cellText(row, 2), row >= 10 ? n + u'c' : QString());
    }
    // A row from the middle stands for the rest: its second cell must begin with the bold run, so
    // formats are applied at the right place far into the table too.
    const QTextTableCell bold = table->cellAt(expectedRows / 2, 1);
    QVERIFY(bold.firstCursorPosition().block().begin().fragment().charFormat().fontWeight() ==
            QFont::Bold);
    QCOMPARE(document.begin().text(), QStringLiteral("before"));
    // The \par after the word opens one more, empty paragraph at the end, so the word is in the
    // block before the last. A text that ends inside the table has nothing after it to check.
    if (lastRowEnds)
        QCOMPARE(document.lastBlock().previous().text(), QStringLiteral("after"));
}

// Unlike a console-only test, this one works with fonts and text documents, so it runs on a GUI
// application.
QTEST_MAIN(TestRichTextCodec)
#include "tst_richtextcodec.moc"

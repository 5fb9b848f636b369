// The title under a grid cell: two lines at most, the second middle-truncated, the tool tip only
// when truncated, the colours of each state (compared with golden images), the tag dots.
#include "GridTestSupport.h"
#include "imagebrowser/LHIBVKColors.h"
#include "imagebrowser/LHImageBrowserCollectionViewCellTitleLabel.h"

#include <QDir>
#include <QFontMetricsF>
#include <QPainter>
#include <QPalette>
#include <QTest>

using gridtest::useTestFont;

namespace {

// The width a cell of 120 points proposes, and its two-line height limit.
constexpr qreal CellWidth = 120;

QString goldenPath(const QString &name)
{
    // The macro is a string literal joined to the rest at compile time, so golden images are read
    // from, and updated in, the source tree.
    return QStringLiteral(QB_TEST_SOURCE_DIR "/golden/%1.png").arg(name);
}

// Lays the label out as its cell does and draws it.
QImage render(LHImageBrowserCollectionViewCellTitleLabel &label, qreal width = CellWidth)
{
    const qreal L = label.heightOfSingleLine();
    // The height offered is two lines plus 4 spare. The size has to be asked for before the frame
    // is set, and the frame set before drawing.
    const QSizeF size = label.sizeThatFits(QSizeF(width, 2 * L + 4));
    // The offset leaves a 4 pixel margin, so the label's top left corner is pixel (4, 4) of the
    // image; tests that read single pixels count on this.
    label.setFrame(QRectF(QPointF(4, 4), size));
    QImage image(QSize(int(size.width()) + 8, int(size.height()) + 8), QImage::Format_ARGB32);
    // Grey is none of the label's expected backgrounds, so a grey pixel shows where the label
    // painted nothing.
    image.fill(QColor(128, 128, 128));
    QPainter painter(&image);
    label.draw(&painter);
    return image;
}

// Share of pixels whose channels differ by more than a small amount.
double differingShare(const QImage &a, const QImage &b)
{
    // Images of different size count as wholly different, which also keeps the loops below from
    // reading outside the smaller one.
    if (a.size() != b.size())
        return 1.0;
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // The largest of the three channel differences decides, and alpha is left out. A pixel
            // off by 30 in red alone is not counted, one off by 50 is.
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
            if (d > 40)
                ++differing;
        }
    }
    // The division needs at least one pixel; the caller has already rejected a golden image that
    // did not load.
    return double(differing) / (a.width() * a.height());
}

// One matching pixel is enough, and each channel is judged by itself: white with a tolerance of 40
// accepts channels from 215 up. The slack is for smoothed glyph and dot edges, which blend with
// what lies behind them.
bool hasColourNear(const QImage &image, const QColor &colour, int tolerance = 12)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= tolerance &&
                std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance)
                return true;
        }
    }
    return false;
}

} // namespace

// Each test makes its own labels and passes them through render before reading the laid out lines,
// the frame or the tool tip, since these depend on the width the label was given.
class TestTitleLabel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void threeLineNameKeepsLineOneAndTruncatesTheMiddleOfLineTwo();
    void toolTipOnlyWhileTruncated();
    void overlongWordBreaksBetweenCharactersWithoutHyphen();
    void shortNameStaysOnOneLine();
    void colours_data();
    void colours();
    void cornerRadiusZeroFillsTheWholeBounds();
    void tagDotsStandBeforeTheName();
    void redrawingAnUnchangedTitleLaysNothingOut();
    void namesAreTextNotMarkup();
};

void TestTitleLabel::initTestCase()
{
    useTestFont();
    QPalette palette = QGuiApplication::palette();
    // The selected rows of colours_data expect exactly this colour, so it is set here and not
    // taken from the desktop's theme.
    palette.setColor(QPalette::Highlight, QColor(0, 99, 225));
    QGuiApplication::setPalette(palette);
    // Line breaks depend on glyph widths. A missing font fails here, and Qt Test then skips the
    // tests instead of reporting puzzling breaks in each.
    QVERIFY(QFontDatabase::families().contains(QStringLiteral("DejaVu Sans")));
}

void TestTitleLabel::threeLineNameKeepsLineOneAndTruncatesTheMiddleOfLineTwo()
{
    const QString name = QStringLiteral("Quarterly summary of the regional offices and their "
                                        "budgets for next year final.pdf");
    LHImageBrowserCollectionViewCellTitleLabel label;
    label.setText(name);
    render(label);
    const QStringList lines = label.textRenderer()->laidOutLines();
    QCOMPARE(lines.size(), 2);
    // Line one: the name's first words, whole.
    QVERIFY(name.startsWith(lines[0]));
    QVERIFY(!lines[0].contains(QChar(0x2026)));
    // The space at the break belongs to neither line, hence the + 1 below. Were line one
    // "Quarterly summary", 17 characters, index 17 would be the space and the rest would begin at
    // 18 with "of".
    QCOMPARE(name.at(lines[0].size()), QLatin1Char(' '));
    // Line two: the start of the rest, an ellipsis, the end of the name with its extension.
    const QString rest = name.mid(lines[0].size() + 1);
    const QStringList halves = lines[1].split(QChar(0x2026));
    // Exactly two parts means exactly one ellipsis on the line.
    QCOMPARE(halves.size(), 2);
    QVERIFY(!halves[0].isEmpty());
    QVERIFY(rest.startsWith(halves[0]));
    QVERIFY(halves[1].endsWith(QLatin1String(".pdf")));
    QVERIFY(name.endsWith(halves[1]));
    QVERIFY(label.textRenderer()->isTextTruncated());
    QCOMPARE(label.toolTip(), name);
    // Both lines fit the label.
    const QFontMetricsF metrics(label.font());
    QVERIFY(metrics.horizontalAdvance(lines[1]) <= label.frame().width());
    // The frame takes exactly two lines; the 4 spare points that render offers are not used.
    QCOMPARE(label.frame().height(), 2 * label.heightOfSingleLine());
}

void TestTitleLabel::toolTipOnlyWhileTruncated()
{
    LHImageBrowserCollectionViewCellTitleLabel label;
    label.setText(QStringLiteral("Notes.txt"));
    render(label);
    QVERIFY(label.toolTip().isEmpty());

    label.setText(QStringLiteral("A very long name that will never fit in two lines of a small "
                                 "icon cell whatever happens.txt"));
    render(label);
    QVERIFY(!label.toolTip().isEmpty());

    // The same label goes from truncated back to short, so a tool tip or truncation flag left over
    // from the long name would show here.
    label.setText(QStringLiteral("Short.txt"));
    render(label);
    QVERIFY(label.toolTip().isEmpty());
    QVERIFY(!label.textRenderer()->isTextTruncated());
}

void TestTitleLabel::overlongWordBreaksBetweenCharactersWithoutHyphen()
{
    // A word a little too wide for one line continues on the second, whole.
    const QString word = QStringLiteral("Antidisestablishmentarian");
    LHImageBrowserCollectionViewCellTitleLabel label;
    label.setText(word);
    render(label);
    QStringList lines = label.textRenderer()->laidOutLines();
    QCOMPARE(lines.size(), 2);
    QVERIFY(!lines[0].contains(QLatin1Char('-')));
    QVERIFY(lines[0].size() < word.size());
    // Joined without a separator, the lines must give the word back: the break neither drops nor
    // adds a character.
    QCOMPARE(lines[0] + lines[1], word);
    // Breaking a word is not truncation; all of it is visible, so no tool tip is due.
    QVERIFY(label.toolTip().isEmpty());

    // A word too long for both lines fills the first and is cut in the middle on the second.
    const QString longWord = QStringLiteral("Pneumonoultramicroscopicsilicovolcanoconiosis");
    label.setText(longWord);
    render(label);
    lines = label.textRenderer()->laidOutLines();
    QCOMPARE(lines.size(), 2);
    QVERIFY(longWord.startsWith(lines[0]));
    QVERIFY(!lines[0].contains(QLatin1Char('-')) && !lines[1].contains(QLatin1Char('-')));
    const QStringList halves = lines[1].split(QChar(0x2026));
    QCOMPARE(halves.size(), 2);
    // No + 1 here, unlike after a break at a space: a break inside a word swallows nothing, so
    // line two goes on with the very next character.
    QVERIFY(longWord.mid(lines[0].size()).startsWith(halves[0]));
    QVERIFY(longWord.endsWith(halves[1]));
    QCOMPARE(label.toolTip(), longWord);
}

void TestTitleLabel::shortNameStaysOnOneLine()
{
    LHImageBrowserCollectionViewCellTitleLabel label;
    label.setText(QStringLiteral("Two words"));
    const QImage image = render(label);
    QCOMPARE(label.textRenderer()->laidOutLines(), QStringList {QStringLiteral("Two words")});
    QCOMPARE(label.frame().height(), label.heightOfSingleLine());
    // The label hugs the text: its width is the text's plus 10.
    const QFontMetricsF metrics(label.font());
    // The text width is rounded up before the 10 is added: an advance of 58.3 gives 59 + 10 = 69.
    QCOMPARE(label.frame().width(),
             std::ceil(metrics.horizontalAdvance(QStringLiteral("Two words"))) + 10);
}

void TestTitleLabel::colours_data()
{
    QTest::addColumn<QString>("golden");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("appearance");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("text");

    QTest::newRow("light") << "title_light" << false << QString() << QColor(Qt::white)
                           << QColor(Qt::black);
    QTest::newRow("dark") << "title_dark" << false
                          << QString::fromLatin1(LHAppearanceNameVibrantDark) << QColor(30, 30, 30)
                          << QColor(255, 255, 255);
    QTest::newRow("selected") << "title_selected" << true << QString() << QColor(0, 99, 225)
                              << QColor(Qt::white);
    // Same colours as the selected row without an appearance: selection takes precedence over the
    // dark background.
    QTest::newRow("selected dark")
        << "title_selected_dark" << true << QString::fromLatin1(LHAppearanceNameVibrantDark)
        << QColor(0, 99, 225) << QColor(Qt::white);
}

void TestTitleLabel::colours()
{
    QFETCH(QString, golden);
    QFETCH(bool, selected);
    QFETCH(QString, appearance);
    QFETCH(QColor, background);
    QFETCH(QColor, text);

    LHImageBrowserCollectionViewCellTitleLabel label;
    label.setLabelCornerRadius(4);
    label.setAppearance(appearance);
    label.setNeedsAttributedStringDisplay();
    label.setSelectedState(selected);
    label.setText(QStringLiteral("Holiday photos from the seaside 2024.jpeg"));
    // Comparing rgb() values checks the 8-bit channels and leaves alpha and QColor's internal form
    // out of it.
    QCOMPARE(label.backgroundColor().rgb(), background.rgb());
    const QImage image = render(label);

    // The middle of the label's edge strip is background; the text colour is drawn somewhere.
    QCOMPARE(image.pixelColor(int(label.frame().center().x()), 5).rgb(), background.rgb());
    QVERIFY(hasColourNear(image, text, 40));

    const QString path = goldenPath(golden);
    // With the variable set, the fresh rendering replaces the golden image and the comparison
    // below reads that same file back. Such a run records the look; it does not check it.
    if (qEnvironmentVariableIsSet("QB_UPDATE_GOLDEN")) {
        // QImage::save does not create directories, so the folder has to exist first.
        QDir().mkpath(QFileInfo(path).path());
        QVERIFY(image.save(path));
    }
    const QImage expected(path);
    QVERIFY2(!expected.isNull(), qPrintable(path));
    const double share = differingShare(image.convertToFormat(QImage::Format_ARGB32),
                                        expected.convertToFormat(QImage::Format_ARGB32));
    // The limit is a share of the whole image, margin included: in one of 100 by 40 pixels, fewer
    // than 80 of the 4000 may differ.
    QVERIFY2(share < 0.02, qPrintable(QStringLiteral("%1% of pixels differ").arg(share * 100)));
}

void TestTitleLabel::cornerRadiusZeroFillsTheWholeBounds()
{
    LHImageBrowserCollectionViewCellTitleLabel label;
    label.setText(QStringLiteral("Name"));
    QImage square = render(label);
    // Pixel (4, 4) is the label's own corner. No radius has been set yet, so this also pins the
    // default to square corners.
    QCOMPARE(square.pixelColor(4, 4), QColor(Qt::white));

    label.setLabelCornerRadius(4);
    QImage rounded = render(label);
    // With a radius the corner pixel lies outside the rounded shape and keeps render's grey, while
    // the middle of the same top edge stays filled.
    QCOMPARE(rounded.pixelColor(4, 4), QColor(128, 128, 128));
    QCOMPARE(rounded.pixelColor(int(label.frame().center().x()), 4), QColor(Qt::white));
}

void TestTitleLabel::tagDotsStandBeforeTheName()
{
    LHImageBrowserCollectionViewCellTitleLabel plain;
    plain.setText(QStringLiteral("Budget.ods"));
    render(plain);
    LHImageBrowserCollectionViewCellTitleLabel tagged;
    tagged.setText(QStringLiteral("Budget.ods"));
    tagged.setFinderTagNames({QStringLiteral("Red"), QStringLiteral("Blue")});
    const QImage image = render(tagged);

    QCOMPARE(tagged.textRenderer()->laidOutLines(), QStringList {QStringLiteral("Budget.ods")});
    // Both labels carry the same text, so the difference in width is the room the dots take.
    QVERIFY(tagged.frame().width() > plain.frame().width());
    // Both dots are drawn, left of the text and on its line.
    const QRect left(4, 4, int(tagged.frame().width() - plain.frame().width()) + 6,
                     int(tagged.frame().height()));
    // The copy starts at the label's left edge and is 6 wider than the room added: 20 extra points
    // would give 26 columns. Dots drawn behind the name would fall outside it.
    const QImage dots = image.copy(left);
    QVERIFY(hasColourNear(dots, QColor(252, 79, 71), 30));
    QVERIFY(hasColourNear(dots, QColor(46, 142, 254), 30));
    QVERIFY(tagged.toolTip().isEmpty());
}

void TestTitleLabel::redrawingAnUnchangedTitleLaysNothingOut()
{
    LHImageBrowserCollectionViewCellTitleLabel label;
    label.setText(QStringLiteral("A name long enough to need a second line here.txt"));
    render(label);
    // The count after the first render is the baseline, so the test does not depend on how many
    // passes one layout takes.
    const int passes = label.textRenderer()->layoutPassCount();
    QImage image(200, 60, QImage::Format_ARGB32);
    QPainter painter(&image);
    label.draw(&painter);
    label.draw(&painter);
    // Equal text in a separate string: the label has to notice that the content is the same and
    // keep its layout.
    label.setText(QStringLiteral("A name long enough to need a second line here.txt"));
    label.setSelectedState(false);
    label.draw(&painter);
    QCOMPARE(label.textRenderer()->layoutPassCount(), passes);
}

void TestTitleLabel::namesAreTextNotMarkup()
{
    const QString name = QStringLiteral("<b>bold</b>\nline.txt");
    LHImageBrowserCollectionViewCellTitleLabel label;
    label.setText(name);
    // At 400 wide the name has ample room, so a second line could only come from the newline in
    // it.
    render(label, 400);
    const QStringList lines = label.textRenderer()->laidOutLines();
    QCOMPARE(lines.size(), 1);
    // The tags must appear as typed; read as markup they would vanish from the text.
    QVERIFY(lines[0].startsWith(QLatin1String("<b>bold</b>")));
    QVERIFY(!lines[0].contains(QLatin1Char('\n')));
}

QTEST_MAIN(TestTitleLabel)
#include "tst_titlelabel.moc"

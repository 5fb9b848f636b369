// The list's info rows with a fixed en_US locale and DejaVu Sans: a date cell shortens its format
// to fit its column in one pass and lengthens it one step per layout, undoing a step that does
// not fit; setting the same date object does not format again; a size cell says "--" when it has
// no size; info rows use the secondary text colour until selected.

#include "filemanager/listcolumn/LHFileManagerListViewRow.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPalette>
#include <QTest>

#include <cmath>

using DateRow = LHFileManagerListViewDisplayDateInfoRow;
using SizeRow = LHFileManagerListViewFileSizeInfoRow;
using Style = DateFormatter::Style;
using Form = QPair<int, int>;

namespace {

// 5 March 2024 was a Tuesday, and 14:07 is 2:07 PM in en_US, so the full form of this date is
// "Tuesday, March 5, 2024, 2:07 PM", which the tests compare as text.
const QDateTime SomeDate(QDate(2024, 3, 5), QTime(14, 7));

// The tests set columns to exactly the width they measured, so the cell and widthOf must share
// this font. A pixel size keeps the measured widths independent of the screen's resolution.
QFont cellFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    return font;
}

// The width of the label of a form, as the cell measures it.
qreal widthOf(Style date, Style time)
{
    DateFormatter formatter;
    formatter.setDateStyle(date);
    formatter.setTimeStyle(time);
    LHListCellLabel label;
    label.font = cellFont();
    label.text = formatter.stringFromDate(SomeDate);
    // Measured with the label type itself and not with font metrics, so any rounding or margin in
    // sizeToFit is counted, and a column of this width is an exact fit.
    label.sizeToFit();
    return label.frame.width();
}

// Both styles go into one pair, so a single comparison catches a wrong date style as well as a
// wrong time style.
Form formOf(const DateRow &row)
{
    return {row.dateFormatter().dateStyle(), row.dateFormatter().timeStyle()};
}

// Font and size are set before the date, so the first fitting already knows the column: a width of
// 10 gives ShortNone at once and 2000 gives FullShort.
std::unique_ptr<DateRow> dateRow(qreal width)
{
    auto row = std::make_unique<DateRow>();
    row->setFont(cellFont());
    row->setSize(QSizeF(width, 19));
    row->setDisplayDate(std::make_shared<const QDateTime>(SomeDate));
    return row;
}

// Listed in the order in which narrowing tries them. Widening does not walk the same list
// backwards: from ShortNone the next step is MediumShort, and from MediumNone it is also
// MediumShort.
const Form FullShort {DateFormatter::FullStyle, DateFormatter::ShortStyle};
const Form MediumShort {DateFormatter::MediumStyle, DateFormatter::ShortStyle};
const Form MediumNone {DateFormatter::MediumStyle, DateFormatter::NoStyle};
const Form ShortShort {DateFormatter::ShortStyle, DateFormatter::ShortStyle};
const Form ShortNone {DateFormatter::ShortStyle, DateFormatter::NoStyle};

} // namespace

// Each test makes its own rows, so what the tests share is the default locale set in initTestCase.
class TestLHFileManagerListViewInfoRows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void wideningLengthensOneStepPerLayout();
    void aLongerFormThatDoesNotFitIsUndone();
    void narrowingShortensInOnePass_data();
    void narrowingShortensInOnePass();
    void theSameDateObjectIsNotFormattedAgain();
    void sizeCellSaysDashesWithoutASize();
    void infoRowsUseTheSecondaryColourUntilSelected();
};

// Qt Test runs this before the other tests, and a skip or failure here keeps them all from
// running. That matters because the expected texts need the locale and the expected fits need the
// font.
void TestLHFileManagerListViewInfoRows::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // QFontInfo tells which font was really matched, while QFont would go on reporting the
    // requested family even when another one stands in for it.
    if (QFontInfo(cellFont()).family() != QLatin1String("DejaVu Sans"))
        QSKIP("fonts-dejavu-core is not installed");
    // The forms the fitting walks through differ in width as the fitting expects.
    QVERIFY(widthOf(DateFormatter::FullStyle, DateFormatter::ShortStyle) >
            widthOf(DateFormatter::MediumStyle, DateFormatter::ShortStyle));
    // MediumNone is not compared with ShortShort, because which of them is wider is left open; the
    // narrowing data works out its expectation from the measured widths.
    QVERIFY(widthOf(DateFormatter::MediumStyle, DateFormatter::NoStyle) >
            widthOf(DateFormatter::ShortStyle, DateFormatter::NoStyle));
}

// Setting the size does one layout by itself, so the form goes from ShortNone to MediumShort
// there, and the first doRelayout takes it on to FullShort.
void TestLHFileManagerListViewInfoRows::wideningLengthensOneStepPerLayout()
{
    const auto row = dateRow(10);
    // Too narrow for everything: the shortest form, clipped.
    QCOMPARE(formOf(*row), ShortNone);
    // Even the shortest form is wider than 10 pixels. The cell still shows it and reports the
    // misfit.
    QVERIFY(!row->doDateDisplayLabelsFit());

    row->setSize(QSizeF(2000, 19));
    QCOMPARE(formOf(*row), MediumShort);
    row->doRelayout();
    QCOMPARE(formOf(*row), FullShort);
    QCOMPARE(row->titleLabel().text, QStringLiteral("Tuesday, March 5, 2024, 2:07 PM"));
    // There is nothing longer than FullShort, so a further layout has to leave the form alone.
    row->doRelayout();
    QCOMPARE(formOf(*row), FullShort);
    // Centred in its column.
    const QRectF frame = row->titleLabel().frame;
    // The middle of a 2000 wide column is 1000, and the left edge is rounded up to a whole pixel:
    // a label 211 wide would start at ceil(1000 - 105.5) = 895.
    QCOMPARE(frame.x(), std::ceil(1000 - frame.width() / 2));
}

// The column is exactly as wide as MediumShort, so the next layout tries FullShort, finds it too
// wide and goes back. Styles and text are both checked, since undoing the styles alone would leave
// the long text in the label.
void TestLHFileManagerListViewInfoRows::aLongerFormThatDoesNotFitIsUndone()
{
    const auto row = dateRow(10);
    row->setSize(QSizeF(widthOf(DateFormatter::MediumStyle, DateFormatter::ShortStyle), 19));
    QCOMPARE(formOf(*row), MediumShort);
    const QString text = row->titleLabel().text;
    row->doRelayout();
    QCOMPARE(formOf(*row), MediumShort);
    QCOMPARE(row->titleLabel().text, text);
    QVERIFY(row->doDateDisplayLabelsFit());

    // Medium without the time (reached by narrowing from the full form) gets its time back first.
    row->setSize(QSizeF(2000, 19));
    row->doRelayout();
    QCOMPARE(formOf(*row), FullShort);
    // One resize passes over MediumShort and stops at MediumNone, the state from which the next
    // widening has to bring the time back.
    row->setSize(QSizeF(widthOf(DateFormatter::MediumStyle, DateFormatter::NoStyle), 19));
    QCOMPARE(formOf(*row), MediumNone);
    row->setSize(QSizeF(widthOf(DateFormatter::MediumStyle, DateFormatter::ShortStyle), 19));
    QCOMPARE(formOf(*row), MediumShort);
}

// Each row names a form whose measured width becomes the column's width, and the form expected
// there. The third depends on the font: if MediumNone measures 80 and ShortShort 100, the cell
// stops at MediumNone because it is tried first and fits.
void TestLHFileManagerListViewInfoRows::narrowingShortensInOnePass_data()
{
    // The styles travel as int, which Qt Test can store without the enum being declared as a
    // metatype; the test casts them back to Style.
    QTest::addColumn<int>("dateStyle");
    QTest::addColumn<int>("timeStyle");
    QTest::addColumn<Form>("expected");
    QTest::newRow("room for medium with time")
        << int(DateFormatter::MediumStyle) << int(DateFormatter::ShortStyle) << MediumShort;
    QTest::newRow("room for medium")
        << int(DateFormatter::MediumStyle) << int(DateFormatter::NoStyle) << MediumNone;
    // Medium without time is tried before short with time.
    QTest::newRow("room for short with time")
        << int(DateFormatter::ShortStyle) << int(DateFormatter::ShortStyle)
        << (widthOf(DateFormatter::MediumStyle, DateFormatter::NoStyle) <=
                    widthOf(DateFormatter::ShortStyle, DateFormatter::ShortStyle)
                ? MediumNone
                : ShortShort);
    QTest::newRow("room for short")
        << int(DateFormatter::ShortStyle) << int(DateFormatter::NoStyle) << ShortNone;
}

// No doRelayout is called, so the single resize has to do all the shortening. For "room for short"
// that means going from FullShort past three other forms to ShortNone.
void TestLHFileManagerListViewInfoRows::narrowingShortensInOnePass()
{
    QFETCH(int, dateStyle);
    QFETCH(int, timeStyle);
    // The alias is needed here: the comma in QPair<int, int> would split the macro's arguments.
    QFETCH(Form, expected);
    const auto row = dateRow(2000);
    QCOMPARE(formOf(*row), FullShort);
    row->setSize(QSizeF(widthOf(Style(dateStyle), Style(timeStyle)), 19));
    QCOMPARE(formOf(*row), expected);
    QVERIFY(row->doDateDisplayLabelsFit());
}

// The marker shows whether formatting ran, because formatting would overwrite it. An equal date in
// a new object does overwrite it, so the row compares the pointers and not the dates they point
// to.
void TestLHFileManagerListViewInfoRows::theSameDateObjectIsNotFormattedAgain()
{
    const auto row = dateRow(2000);
    const LHDisplayDate date = row->displayDate();
    row->titleLabel().text = QStringLiteral("marker");
    row->setDisplayDate(date);
    QCOMPARE(row->titleLabel().text, QStringLiteral("marker"));
    // Another object with the same date is.
    row->setDisplayDate(std::make_shared<const QDateTime>(SomeDate));
    QCOMPARE(row->titleLabel().text, QStringLiteral("Tuesday, March 5, 2024, 2:07 PM"));

    // No date: "N/A"; a reused cell keeps the styles it had.
    row->setSize(QSizeF(widthOf(DateFormatter::MediumStyle, DateFormatter::NoStyle), 19));
    row->prepareForReuse();
    QCOMPARE(row->titleLabel().text, QStringLiteral("N/A"));
    QCOMPARE(formOf(*row), MediumNone);
}

// The size is optional, and an empty one shows as "--" in three cases: before a size is set, after
// reuse, and when std::nullopt is set over a real size.
void TestLHFileManagerListViewInfoRows::sizeCellSaysDashesWithoutASize()
{
    SizeRow row;
    row.setSize(QSizeF(80, 19));
    QCOMPARE(row.titleLabel().text, QStringLiteral("--"));
    row.setFileSizeInBytes(1234567);
    QCOMPARE(row.titleLabel().text, QStringLiteral("1.2 MB"));
    // The label takes the whole cell, unlike the date cell, whose label is as wide as its text and
    // is centred.
    QCOMPARE(row.titleLabel().frame, QRectF(0, 0, 80, 19));
    row.prepareForReuse();
    QCOMPARE(row.titleLabel().text, QStringLiteral("--"));
    QCOMPARE(row.fileSizeInBytes(), std::nullopt);
    row.setFileSizeInBytes(999);
    QCOMPARE(row.titleLabel().text, QStringLiteral("999 bytes"));
    row.setFileSizeInBytes(std::nullopt);
    QCOMPARE(row.titleLabel().text, QStringLiteral("--"));
}

void TestLHFileManagerListViewInfoRows::infoRowsUseTheSecondaryColourUntilSelected()
{
    const QColor secondary = QGuiApplication::palette().color(QPalette::PlaceholderText);
    const QColor label = QGuiApplication::palette().color(QPalette::Text);
    // If the palette gave both roles the same colour, the comparisons below could not tell an info
    // row from a name row.
    QVERIFY(secondary != label);
    LHFileManagerListViewRow name;
    LHFileManagerListViewInfoRow kind;
    DateRow date;
    SizeRow size;
    QCOMPARE(name.titleLabel().textColor, label);
    // The casts give the braced list one element type; three different pointer types would not let
    // the loop deduce it.
    for (LHFileManagerListViewRow *row : {static_cast<LHFileManagerListViewRow *>(&kind),
                                          static_cast<LHFileManagerListViewRow *>(&date),
                                          static_cast<LHFileManagerListViewRow *>(&size)}) {
        QCOMPARE(row->titleLabel().textColor, secondary);
        // A new row counts as emphasized, so selecting it is enough to get the highlighted text
        // colour.
        row->setRowSelected(true);
        QCOMPARE(row->titleLabel().textColor,
                 QGuiApplication::palette().color(QPalette::HighlightedText));
        // Selected in a list without the keyboard: the normal colour.
        row->setEmphasized(false);
        row->setRowSelected(true);
        QCOMPARE(row->titleLabel().textColor, secondary);
        row->setRowSelected(false);
        QCOMPARE(row->titleLabel().textColor, secondary);
        // Selected again so that prepareForReuse has a selection to clear.
        row->setRowSelected(true);
        row->prepareForReuse();
        QCOMPARE(row->titleLabel().textColor, secondary);
        QVERIFY(!row->rowSelected());
    }
}

// Fonts and palettes need the application object that this macro creates. The moc include below is
// needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestLHFileManagerListViewInfoRows)
#include "tst_lhfilemanagerlistviewinforows.moc"

// The font picker window over a private fontconfig of the DejaVu faces (one face renamed to a
// family the picker never lists): its stored and default font, the family and typeface columns'
// selection rules, column widths, the preview, Set and Cancel, and selecting a font from code.
#include "FontFixture.h"

#include "fontpicker/LHFontPickerWindowController.h"
#include "platform/desktop/Sound.h"
#include "platform/desktop/SystemUserDefaults.h"
#include "support/Wait.h"

#include <QDialog>
#include <QFontInfo>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QTest>

namespace {

// Drives a font picker with real clicks and keys and checks what it selects, remembers, stores and
// tells its delegate. A test first puts a font name under Key, then makes the picker, since the
// window opens on the name found there. Rows are chosen through clickRow and the outcome is read
// back through chosenFamily and chosenTypeface, which give an empty string when nothing is chosen.
// The stored name and the beep count are shared state, reset before and after the tests by init
// and cleanup. The shared picker outlives the test that makes it, so the test that needs its
// window still unloaded has to run first.
const QString Key = QLatin1String(LHFPKDefaultFontNameKey);

// Records what the picker tells its delegate.
class RecordingDelegate : public QObject, public LHFontPickerWindowControllerDelegate
{
public:
    // The didChangeFont values in order of arrival; an entry here belongs to the entry of
    // namesAtCall at the same index.
    QList<bool> calls;
    // The picker's font name during the callback itself, which shows whether the name was already
    // updated when the delegate heard of it.
    QList<QString> namesAtCall;

    void fontPickerWindowControllerDidFinishDidChangeFont(LHFontPickerWindowController *controller,
                                                          bool didChangeFont) override
    {
        calls.append(didChangeFont);
        namesAtCall.append(controller->selectedFontName());
    }
};

// A null name removes the key, so store({}) means "nothing stored"; an empty but non-null string
// would be written as a value.
void store(const QString &name)
{
    const auto defaults = platform::systemUserDefaults();
    if (name.isNull())
        defaults->remove(Key);
    else
        defaults->setValue(Key, name);
    // Brings the change out of this handle before a picker or stored() reads the key through
    // another one.
    defaults->sync();
}

// Read through a handle of its own, as another process would.
QVariant stored()
{
    return platform::systemUserDefaults()->value(Key);
}

// Gives a null string when no family is selected. QString compares null and empty as equal, so the
// tables can expect QString().
QString chosenFamily(LHFontPickerWindowController *picker)
{
    const auto family = picker->selectedFamilyObject();
    return family ? family->familyName() : QString();
}

// Reads the typeface from the browser's selection and not from selectedFontName(), which stays at
// the old name until Set. With no row selected the row is -1, the item cast gives null and the
// answer is an empty string.
QString chosenTypeface(LHFontPickerWindowController *picker)
{
    LHFontBrowser *browser = picker->browser();
    const auto item = std::dynamic_pointer_cast<LHFontNameObject>(
        browser->itemAtRowInColumn(browser->selectedRowInColumn(1), 1));
    return item ? item->fontPostscriptName() : QString();
}

// The index in fontFamilies() serves as the row in column 0, which holds because the list shows
// the families in the same order. An unknown family gives -1, which clickRow turns into a failure.
qint64 rowOfFamily(LHFontPickerWindowController *picker, const QString &family)
{
    const auto families = picker->fontFamilies();
    for (qint64 row = 0; row < families.size(); ++row) {
        if (families[row]->familyName() == family)
            return row;
    }
    return -1;
}

// Clicks with the mouse so that the picker's own selection rules run, which setting the selection
// directly might not do. Column comes before row here, the reverse of itemAtRowInColumn. A missing
// column or a row out of range gives false, so callers wrap the call in QVERIFY.
bool clickRow(LHFontBrowser *browser, int column, qint64 row)
{
    QListView *list = browser->listViewOfColumn(column);
    if (!list || row < 0 || row >= list->model()->rowCount())
        return false;
    const QModelIndex index = list->model()->index(int(row), 0);
    // visualRect is relative to the viewport, so a row scrolled out of sight would have its centre
    // outside it and the click would miss.
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    return true;
}

} // namespace

// Qt Test runs the slots in the order they are declared, repeating a test for the rows of its
// _data slot, with init and cleanup around each row. Moving a declaration therefore changes the
// order of the run.
class TestLHFontPickerWindowController : public QObject
{
    Q_OBJECT

public:
    // QTEST_MAIN calls this before it constructs the application, the last moment at which the
    // font environment can still be set; initTestCase would be too late.
    static void initMain()
    {
        if (!fontfixture::usePrivateFonts())
            qFatal("the private font configuration could not be set up");
    }

private Q_SLOTS:
    void init();
    void cleanup();

    // First: the shared picker is made once per process, here with nothing stored.
    void selectedFontNameBeforeAnyChoice_data();
    void selectedFontNameBeforeAnyChoice();
    void listsFamiliesAndTheirTypefaces();
    void windowOpensOnStoredFont_data();
    void windowOpensOnStoredFont();
    void choosingFamilySelectsItsFirstTypeface_data();
    void choosingFamilySelectsItsFirstTypeface();
    void changingFamilySelectsTheMatchingTypeface_data();
    void changingFamilySelectsTheMatchingTypeface();
    void typingSelectsFamily();
    void columnWidths_data();
    void columnWidths();
    void browserFillsWindowAboveSetButton();
    void setStoresOnlyForSharedPicker_data();
    void setStoresOnlyForSharedPicker();
    void cancelRestoresStoredFont_data();
    void cancelRestoresStoredFont();
    void selectFont_data();
    void selectFont();
    void setWithoutTypefaceBeepsAndRestores_data();
    void setWithoutTypefaceBeepsAndRestores();

private:
    // Makes a private picker, never the shared one, and hands it to the caller. The result is null
    // if the window was not exposed in time, so it has to be checked before use.
    std::unique_ptr<LHFontPickerWindowController> shownPicker();

    // Beeps since init, counted by the handler that init installs.
    int m_beeps = 0;
};

void TestLHFontPickerWindowController::init()
{
    store({});
    m_beeps = 0;
    // The handler captures this object, so cleanup takes it away again.
    platform::setBeepHandlerForTesting([this] { ++m_beeps; });
}

void TestLHFontPickerWindowController::cleanup()
{
    platform::setBeepHandlerForTesting({});
    // Set on the shared picker writes the real key, which would otherwise be found by whatever
    // runs next.
    store({});
}

std::unique_ptr<LHFontPickerWindowController> TestLHFontPickerWindowController::shownPicker()
{
    auto picker = std::make_unique<LHFontPickerWindowController>();
    picker->window()->show();
    // Clicks and geometry checks need a window that is laid out and on screen, and show() alone
    // does not wait for that.
    if (!QTest::qWaitForWindowExposed(picker->window()))
        return nullptr;
    return picker;
}

void TestLHFontPickerWindowController::selectedFontNameBeforeAnyChoice_data()
{
    QTest::addColumn<bool>("shared");
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<QString>("expected");
    // DejaVuSans is expected with nothing stored because the private font configuration maps the
    // generic sans-serif names to DejaVu Sans.
    QTest::newRow("shared, nothing stored") << true << QString() << QStringLiteral("DejaVuSans");
    QTest::newRow("private, nothing stored") << false << QString() << QStringLiteral("DejaVuSans");
    // A private picker reads the stored font even though its Set never writes one.
    QTest::newRow("private, a font stored")
        << false << QStringLiteral("DejaVuSerif-Bold") << QStringLiteral("DejaVuSerif-Bold");
}

void TestLHFontPickerWindowController::selectedFontNameBeforeAnyChoice()
{
    QFETCH(bool, shared);
    QFETCH(QString, storedName);
    QFETCH(QString, expected);
    store(storedName);
    // Keeps a private picker alive to the end of the test. The shared picker is used through the
    // plain pointer and must not be deleted here.
    std::unique_ptr<LHFontPickerWindowController> owned;
    LHFontPickerWindowController *picker = nullptr;
    if (shared) {
        picker = LHFontPickerWindowController::sharedFontPickerWindowController();
        QCOMPARE(LHFontPickerWindowController::sharedFontPickerWindowController(), picker);
    } else {
        owned = std::make_unique<LHFontPickerWindowController>();
        picker = owned.get();
    }
    QCOMPARE(picker->selectionChangePersistedInUserDefaults(), shared);
    QCOMPARE(picker->selectedFontName(), expected);
    // Asking for the name must not load the window. This check has to come before the call to
    // window(), which loads it for good.
    QVERIFY(!picker->isWindowLoaded());
    // Loading the window selects that font.
    picker->window();
    QCOMPARE(chosenTypeface(picker), expected);
}

void TestLHFontPickerWindowController::listsFamiliesAndTheirTypefaces()
{
    auto picker = shownPicker();
    QVERIFY(picker);
    // The family that the fixture makes out of one renamed face is left out on purpose: it is
    // installed, yet the picker must not list it. Condensed faces bring no families of their own;
    // they are typefaces of DejaVu Sans and DejaVu Serif.
    const QStringList families = {QStringLiteral("DejaVu Math TeX Gyre"),
                                  QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Sans Mono"),
                                  QStringLiteral("DejaVu Serif")};
    QStringList listed;
    for (const auto &family : picker->fontFamilies())
        listed.append(family->familyName());
    QCOMPARE(listed, families);
    // The list view is checked as well as fontFamilies(), because rowOfFamily uses an index of the
    // one as a row of the other.
    LHFontBrowser *browser = picker->browser();
    QAbstractItemModel *shown = browser->listViewOfColumn(0)->model();
    QStringList rows;
    for (int row = 0; row < shown->rowCount(); ++row)
        rows.append(shown->index(row, 0).data().toString());
    QCOMPARE(rows, families);

    // The default font opened DejaVu Sans: its typefaces by style, each with its PostScript name.
    QCOMPARE(chosenFamily(picker.get()), QStringLiteral("DejaVu Sans"));
    QAbstractItemModel *typefaces = browser->listViewOfColumn(1)->model();
    QCOMPARE(typefaces->rowCount(), 9);
    QCOMPARE(typefaces->index(3, 0).data().toString(), QStringLiteral("Book"));
    const auto item = std::dynamic_pointer_cast<LHFontNameObject>(browser->itemAtRowInColumn(3, 1));
    QVERIFY(item);
    QCOMPARE(item->fontPostscriptName(), QStringLiteral("DejaVuSans"));
    QCOMPARE(browser->selectedRowInColumn(1), 3);
    QCOMPARE(browser->displayedTitleOfColumn(0), QStringLiteral("Family"));
    QCOMPARE(browser->displayedTitleOfColumn(1), QStringLiteral("Typeface"));
    QCOMPARE(browser->displayedTitleOfColumn(2), QStringLiteral("Preview"));
}

void TestLHFontPickerWindowController::windowOpensOnStoredFont_data()
{
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("typeface");
    QTest::newRow("installed typeface")
        << QStringLiteral("DejaVuSansMono-BoldOblique") << QStringLiteral("DejaVu Sans Mono")
        << QStringLiteral("DejaVuSansMono-BoldOblique");
    // Helvetica is not among the private fonts, so no family and no typeface can be selected.
    QTest::newRow("not installed") << QStringLiteral("Helvetica-Bold") << QString() << QString();
    // This face is installed, but under the excluded family, so being installed is not enough to
    // be selected.
    QTest::newRow("face of a family never listed")
        << fontfixture::RenamedFace << QString() << QString();
}

void TestLHFontPickerWindowController::windowOpensOnStoredFont()
{
    QFETCH(QString, storedName);
    QFETCH(QString, family);
    QFETCH(QString, typeface);
    store(storedName);
    auto picker = shownPicker();
    QVERIFY(picker);
    // A name that cannot be shown in the columns is still kept as it is and not replaced by the
    // default font.
    QCOMPARE(picker->selectedFontName(), storedName);
    QCOMPARE(chosenFamily(picker.get()), family);
    QCOMPARE(chosenTypeface(picker.get()), typeface);
    // The preview is there exactly when a typeface is chosen.
    QCOMPARE(picker->browser()->previewView() != nullptr, !typeface.isEmpty());
    // Set follows the typeface column, brought up to date when the event loop goes idle.
    QVERIFY(fixtures::waitUntil(
        [&] { return picker->setButton()->isEnabled() == !typeface.isEmpty(); }));
}

void TestLHFontPickerWindowController::choosingFamilySelectsItsFirstTypeface_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("firstTypeface");
    QTest::addColumn<QString>("style");
    // The typeface row to plant in the picker's memory before the click; -1 plants none.
    QTest::addColumn<qint64>("rememberedRow");
    QTest::newRow("DejaVu Sans") << QStringLiteral("DejaVu Sans")
                                 << QStringLiteral("DejaVuSans-ExtraLight")
                                 << QStringLiteral("ExtraLight") << qint64(-1);
    QTest::newRow("DejaVu Serif") << QStringLiteral("DejaVu Serif")
                                  << QStringLiteral("DejaVuSerifCondensed")
                                  << QStringLiteral("Condensed") << qint64(-1);
    QTest::newRow("DejaVu Sans Mono")
        << QStringLiteral("DejaVu Sans Mono") << QStringLiteral("DejaVuSansMono")
        << QStringLiteral("Book") << qint64(-1);
    // The first family chosen starts at its first typeface, whatever row was remembered.
    QTest::newRow("a typeface row remembered")
        << QStringLiteral("DejaVu Sans") << QStringLiteral("DejaVuSans-ExtraLight")
        << QStringLiteral("ExtraLight") << qint64(4);
}

void TestLHFontPickerWindowController::choosingFamilySelectsItsFirstTypeface()
{
    QFETCH(QString, family);
    QFETCH(QString, firstTypeface);
    QFETCH(QString, style);
    QFETCH(qint64, rememberedRow);
    // A font that is not installed opens the window with no family chosen, so the click below is
    // the first choice. With nothing stored, DejaVu Sans would already be selected.
    store(QStringLiteral("Helvetica"));
    auto picker = shownPicker();
    QVERIFY(picker);
    LHFontBrowser *browser = picker->browser();
    QCOMPARE(browser->lastColumn(), 0);
    // Asks the selection rule directly, as no typeface column exists yet to click in. With no
    // family chosen it accepts the proposed row unchanged and remembers it: 4 goes in, 4 comes
    // out, and 4 is the remembered row.
    if (rememberedRow >= 0) {
        QCOMPARE(picker->browserSelectionIndexesForProposedSelectionInColumn(
                     browser, platform::IndexSet(rememberedRow), 1),
                 platform::IndexSet(rememberedRow));
        QCOMPARE(picker->lastSelectedRowInFontNameColumn(), rememberedRow);
    }
    // Seeing Set disabled first makes the later wait for it to be enabled prove a change and not a
    // leftover state.
    QVERIFY(fixtures::waitUntil([&] { return !picker->setButton()->isEnabled(); }));

    QVERIFY(clickRow(browser, 0, rowOfFamily(picker.get(), family)));
    QCOMPARE(chosenFamily(picker.get()), family);
    QCOMPARE(browser->lastColumn(), 1);
    QCOMPARE(browser->selectedRowInColumn(1), 0);
    QCOMPARE(chosenTypeface(picker.get()), firstTypeface);
    // The click replaces the remembered row: in the last table row it goes from 4 to 0.
    QCOMPARE(picker->lastSelectedRowInFontNameColumn(), 0);
    QVERIFY(fixtures::waitUntil([&] { return picker->setButton()->isEnabled(); }));
    // Choosing is not confirming.
    QCOMPARE(picker->selectedFontName(), QStringLiteral("Helvetica"));

    auto *preview = qobject_cast<QLabel *>(browser->previewView());
    QVERIFY(preview);
    QCOMPARE(preview->text(), QStringLiteral("\n\nPreview Font"));
    QCOMPARE(preview->windowTitle(), QStringLiteral("Preview"));
    QVERIFY(preview->wordWrap());
    QVERIFY(preview->alignment() & Qt::AlignHCenter);
    // QFontInfo tells which font is really drawn, where QFont would only repeat what was asked
    // for, so a silent substitute is caught.
    const QFontInfo drawn(preview->font());
    QCOMPARE(drawn.family(), family);
    QCOMPARE(drawn.styleName(), style);
    QCOMPARE(drawn.pixelSize(), 19);
    QCOMPARE(preview->size(), QSize(200, browser->height()));
}

void TestLHFontPickerWindowController::changingFamilySelectsTheMatchingTypeface_data()
{
    QTest::addColumn<QString>("fromFamily");
    QTest::addColumn<QString>("fromTypeface");
    QTest::addColumn<QString>("toFamily");
    QTest::addColumn<QString>("expectedTypeface");
    const QString sans = QStringLiteral("DejaVu Sans");
    const QString serif = QStringLiteral("DejaVu Serif");
    const QString mono = QStringLiteral("DejaVu Sans Mono");
    // The families list their faces in different orders: DejaVu Sans's Book is its fourth, and
    // the fourth of DejaVu Serif is Condensed Bold.
    QTest::newRow("Book") << sans << QStringLiteral("DejaVuSans") << serif
                          << QStringLiteral("DejaVuSerif");
    QTest::newRow("Bold") << serif << QStringLiteral("DejaVuSerif-Bold") << sans
                          << QStringLiteral("DejaVuSans-Bold");
    // Oblique and italic are one style.
    QTest::newRow("Bold Oblique to Bold Italic")
        << sans << QStringLiteral("DejaVuSans-BoldOblique") << serif
        << QStringLiteral("DejaVuSerif-BoldItalic");
    QTest::newRow("Condensed Italic to Condensed Oblique")
        << serif << QStringLiteral("DejaVuSerifCondensed-Italic") << sans
        << QStringLiteral("DejaVuSansCondensed-Oblique");
    QTest::newRow("Condensed Bold") << sans << QStringLiteral("DejaVuSansCondensed-Bold") << serif
                                    << QStringLiteral("DejaVuSerifCondensed-Bold");
    QTest::newRow("Bold Oblique, to a family with fewer faces")
        << sans << QStringLiteral("DejaVuSans-BoldOblique") << mono
        << QStringLiteral("DejaVuSansMono-BoldOblique");
    // Nothing matches: the regular face.
    QTest::newRow("ExtraLight, which the other family lacks")
        << sans << QStringLiteral("DejaVuSans-ExtraLight") << serif
        << QStringLiteral("DejaVuSerif");
    // The match would be DejaVuSerif-Italic, the very face the fixture renames into another
    // family. DejaVu Serif is thus left without a plain italic and its regular face is taken.
    QTest::newRow("Oblique, whose match is not listed")
        << sans << QStringLiteral("DejaVuSans-Oblique") << serif << QStringLiteral("DejaVuSerif");
    QTest::newRow("Condensed, to a family without condensed faces")
        << sans << QStringLiteral("DejaVuSansCondensed") << mono
        << QStringLiteral("DejaVuSansMono");
    // The style sought is Bold Italic, but the sole typeface of the family is chosen all the same.
    QTest::newRow("a family of one typeface")
        << serif << QStringLiteral("DejaVuSerif-BoldItalic")
        << QStringLiteral("DejaVu Math TeX Gyre") << QStringLiteral("DejaVuMathTeXGyre-Regular");
}

// Chooses a typeface in one family, moves to another family and checks that the style is carried
// over and not the row. For "Book", DejaVuSans is row 3 of its family; row 3 of DejaVu Serif would
// be Condensed Bold, while the expected DejaVuSerif is row 2.
void TestLHFontPickerWindowController::changingFamilySelectsTheMatchingTypeface()
{
    QFETCH(QString, fromFamily);
    QFETCH(QString, fromTypeface);
    QFETCH(QString, toFamily);
    QFETCH(QString, expectedTypeface);
    auto picker = shownPicker();
    QVERIFY(picker);
    LHFontBrowser *browser = picker->browser();
    QVERIFY(clickRow(browser, 0, rowOfFamily(picker.get(), fromFamily)));
    // The members come in the order of the typeface column's rows, so the index found here can be
    // clicked; the comparison after the click confirms it.
    const auto fromMembers = picker->selectedFamilyObject()->membersOfFamily();
    qint64 fromRow = -1;
    for (qint64 row = 0; row < fromMembers.size(); ++row) {
        if (fromMembers[row]->fontPostscriptName() == fromTypeface)
            fromRow = row;
    }
    QVERIFY2(fromRow >= 0, qPrintable(fromTypeface));
    QVERIFY(clickRow(browser, 1, fromRow));
    QCOMPARE(chosenTypeface(picker.get()), fromTypeface);
    QCOMPARE(picker->lastSelectedRowInFontNameColumn(), fromRow);

    // The new family's column comes with no selection; the picker answers one.
    QVERIFY(clickRow(browser, 0, rowOfFamily(picker.get(), toFamily)));
    QCOMPARE(chosenFamily(picker.get()), toFamily);
    QCOMPARE(chosenTypeface(picker.get()), expectedTypeface);
    const qint64 expectedRow = browser->selectedRowInColumn(1);
    // No one clicked this row, so the picker has to remember its own choice just as it remembers a
    // click. Otherwise the next change of family would start from the old family's row.
    QCOMPARE(picker->lastSelectedRowInFontNameColumn(), expectedRow);
    QVERIFY(browser->previewView());

    // Ctrl-clicking the chosen typeface would leave the column empty: it stays chosen.
    QListView *typefaces = browser->listViewOfColumn(1);
    QTest::mouseClick(
        typefaces->viewport(), Qt::LeftButton, Qt::ControlModifier,
        typefaces->visualRect(typefaces->model()->index(int(expectedRow), 0)).center());
    QCOMPARE(browser->selectedRowInColumn(1), expectedRow);
}

void TestLHFontPickerWindowController::typingSelectsFamily()
{
    auto picker = shownPicker();
    QVERIFY(picker);
    LHFontBrowser *browser = picker->browser();
    QListView *families = browser->listViewOfColumn(0);
    families->setFocus();
    // "DejaVu Sans" alone would stop at the family of that name; the M is what singles out DejaVu
    // Sans Mono.
    QTest::keyClicks(families, QStringLiteral("DejaVu Sans M"));
    QCOMPARE(chosenFamily(picker.get()), QStringLiteral("DejaVu Sans Mono"));
    // Choosing a family by keyboard has to select a typeface too, as a click does.
    QVERIFY(!chosenTypeface(picker.get()).isEmpty());
}

void TestLHFontPickerWindowController::columnWidths_data()
{
    QTest::addColumn<int>("browserWidth");
    QTest::addColumn<int>("columnWidth");
    // A third of 600 is 200, less four 196.
    QTest::newRow("a third less four") << 600 << 196;
    // A third of 640 is 213.33, less four 209.33, cut to 209.
    QTest::newRow("a third rounded down") << 640 << 209;
    // A third of 6 is 2, less four -2, which is no usable width, so 250 is expected instead.
    QTest::newRow("too narrow for a third") << 6 << 250;
}

void TestLHFontPickerWindowController::columnWidths()
{
    QFETCH(int, browserWidth);
    QFETCH(int, columnWidth);
    auto picker = shownPicker();
    QVERIFY(picker);
    LHFontBrowser *browser = picker->browser();
    browser->resize(browserWidth, 300);
    // The 100 passed in has no effect on the answer, which follows from the browser's width: at
    // 600 it is 196, not 100.
    QCOMPARE(picker->browserShouldSizeColumnForUserResizeToWidth(browser, 0, true, 100),
             qreal(columnWidth));
    // Both lists and the preview take that width.
    QVERIFY(browser->previewView());
    // Column 2 is the preview. It exists here because nothing is stored and the default font is
    // chosen on opening; without a typeface there would be no third column to measure.
    for (int column = 0; column < 3; ++column)
        QCOMPARE(browser->widthOfColumn(column), columnWidth);
    QCOMPARE(browser->listViewOfColumn(1)->width(), columnWidth);
}

void TestLHFontPickerWindowController::browserFillsWindowAboveSetButton()
{
    auto picker = shownPicker();
    QVERIFY(picker);
    QDialog *window = picker->window();
    // One size after the other, so the layout has to follow the window when it shrinks and not
    // just settle once.
    for (const QSize size : {QSize(700, 500), QSize(420, 260)}) {
        window->resize(size);
        // A resize of a shown window may take effect later, so the size is awaited before the
        // layout is measured.
        QTRY_COMPARE(window->size(), size);
        const QPushButton *set = picker->setButton();
        QVERIFY(set->geometry().bottom() < size.height());
        QVERIFY(set->geometry().right() < size.width());
        // The browser starts at the top left corner, spans the full width and ends exactly where
        // the button begins, with neither gap nor overlap.
        QCOMPARE(picker->browser()->geometry(), QRect(0, 0, size.width(), set->y()));
    }
}

void TestLHFontPickerWindowController::setStoresOnlyForSharedPicker_data()
{
    QTest::addColumn<bool>("shared");
    QTest::newRow("shared picker") << true;
    QTest::newRow("private picker") << false;
}

void TestLHFontPickerWindowController::setStoresOnlyForSharedPicker()
{
    QFETCH(bool, shared);
    std::unique_ptr<LHFontPickerWindowController> owned;
    LHFontPickerWindowController *picker = nullptr;
    if (shared) {
        // This picker was made by the first test and keeps its earlier state, so the test chooses
        // family and typeface itself and relies on no initial selection.
        picker = LHFontPickerWindowController::sharedFontPickerWindowController();
        picker->window()->show();
    } else {
        owned = shownPicker();
        picker = owned.get();
    }
    QVERIFY(picker);
    QVERIFY(QTest::qWaitForWindowExposed(picker->window()));
    RecordingDelegate delegate;
    picker->setDelegate(&delegate);
    LHFontBrowser *browser = picker->browser();
    QVERIFY(clickRow(browser, 0, rowOfFamily(picker, QStringLiteral("DejaVu Serif"))));
    QVERIFY(clickRow(browser, 1, 5));
    QCOMPARE(chosenTypeface(picker), QStringLiteral("DejaVuSerif-Bold"));
    // The button is enabled only once the event loop goes idle, and a click on a disabled button
    // would do nothing.
    QVERIFY(fixtures::waitUntil([&] { return picker->setButton()->isEnabled(); }));

    QTest::mouseClick(picker->setButton(), Qt::LeftButton);
    QCOMPARE(delegate.calls, QList<bool> {true});
    // The new name is already in place when the delegate is called, so a delegate may read it from
    // the controller.
    QCOMPARE(delegate.namesAtCall, QList<QString> {QStringLiteral("DejaVuSerif-Bold")});
    QCOMPARE(picker->selectedFontName(), QStringLiteral("DejaVuSerif-Bold"));
    // init removed the key, so for a private picker an invalid QVariant shows that nothing was
    // written, although its selectedFontName did change.
    QCOMPARE(stored(), shared ? QVariant(QStringLiteral("DejaVuSerif-Bold")) : QVariant());
    // The picker leaves its window to the delegate.
    QVERIFY(picker->window()->isVisible());
    QCOMPARE(m_beeps, 0);

    // Set again without a change still tells the delegate.
    QTest::keyClick(picker->window(), Qt::Key_Return);
    QCOMPARE(delegate.calls, (QList<bool> {true, true}));
    // The shared picker lives on after this test while the delegate is a local, so the pointer has
    // to be taken back before returning.
    picker->setDelegate(nullptr);
    picker->window()->hide();
}

void TestLHFontPickerWindowController::cancelRestoresStoredFont_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("Cancel") << false;
    QTest::newRow("Escape") << true;
}

void TestLHFontPickerWindowController::cancelRestoresStoredFont()
{
    QFETCH(bool, byEscape);
    // Has to be stored before the picker is made, since this is the font that Cancel is expected
    // to return to.
    store(QStringLiteral("DejaVuSans-Bold"));
    auto picker = shownPicker();
    QVERIFY(picker);
    RecordingDelegate delegate;
    picker->setDelegate(&delegate);
    LHFontBrowser *browser = picker->browser();
    QCOMPARE(chosenTypeface(picker.get()), QStringLiteral("DejaVuSans-Bold"));
    QVERIFY(clickRow(browser, 0, rowOfFamily(picker.get(), QStringLiteral("DejaVu Serif"))));
    QVERIFY(clickRow(browser, 1, 2));
    // The selection must really differ from the stored font at this point, or its return below
    // would prove nothing.
    QCOMPARE(chosenTypeface(picker.get()), QStringLiteral("DejaVuSerif"));

    // Escape goes to the typeface list and not to the window, so the test also shows that the list
    // does not swallow the key.
    if (byEscape)
        QTest::keyClick(browser->listViewOfColumn(1), Qt::Key_Escape);
    else
        picker->cancelButtonAction();
    QCOMPARE(delegate.calls, QList<bool> {false});
    QCOMPARE(chosenFamily(picker.get()), QStringLiteral("DejaVu Sans"));
    QCOMPARE(chosenTypeface(picker.get()), QStringLiteral("DejaVuSans-Bold"));
    QCOMPARE(picker->selectedFontName(), QStringLiteral("DejaVuSans-Bold"));
    QCOMPARE(stored(), QVariant(QStringLiteral("DejaVuSans-Bold")));
    QCOMPARE(m_beeps, 0);
    // A plain QDialog hides itself on Escape; this one has to stay open.
    QVERIFY(picker->window()->isVisible());
}

void TestLHFontPickerWindowController::selectFont_data()
{
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("postscriptName");
    QTest::addColumn<QString>("familyName");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("family");
    // An empty typeface stands for "anything but the requested one", not for an empty column.
    QTest::addColumn<QString>("typeface");
    const QString sans = QStringLiteral("DejaVu Sans");
    // Family and typeface are both installed, so the unloaded window alone makes the answer false.
    QTest::newRow("window not loaded")
        << false << QStringLiteral("DejaVuSerif-Bold") << QStringLiteral("DejaVu Serif") << false
        << QString() << QString();
    QTest::newRow("listed family and typeface")
        << true << QStringLiteral("DejaVuSerif-BoldItalic") << QStringLiteral("DejaVu Serif")
        << true << QStringLiteral("DejaVu Serif") << QStringLiteral("DejaVuSerif-BoldItalic");
    // The family is selected although the answer is false, so false does not mean that the
    // selection was left alone.
    QTest::newRow("listed family, typeface not among it")
        << true << QStringLiteral("DejaVuSerif-Bold") << QStringLiteral("DejaVu Sans Mono") << false
        << QStringLiteral("DejaVu Sans Mono") << QString();
    // With a family that is not listed, the selection stays on the default font the window opened
    // with.
    QTest::newRow("family never listed")
        << true << fontfixture::RenamedFace << fontfixture::ExcludedFamily << false << sans
        << QStringLiteral("DejaVuSans");
    QTest::newRow("family not installed")
        << true << QStringLiteral("Helvetica") << QStringLiteral("Helvetica") << false << sans
        << QStringLiteral("DejaVuSans");
}

void TestLHFontPickerWindowController::selectFont()
{
    QFETCH(bool, loaded);
    QFETCH(QString, postscriptName);
    QFETCH(QString, familyName);
    QFETCH(bool, answer);
    QFETCH(QString, family);
    QFETCH(QString, typeface);
    LHFontPickerWindowController picker;
    if (loaded) {
        picker.window();
        QCOMPARE(chosenTypeface(&picker), QStringLiteral("DejaVuSans"));
    }
    QCOMPARE(picker.selectFont(LHFPKFont {postscriptName, familyName, QString(), 12, QString()}),
             answer);
    // selectFont must not load the window as a side effect.
    QCOMPARE(picker.isWindowLoaded(), loaded);
    if (!loaded)
        return;
    QCOMPARE(chosenFamily(&picker), family);
    // Where the family was found but not the typeface, the test leaves open what the column shows,
    // as long as it is not the requested name.
    if (!typeface.isEmpty())
        QCOMPARE(chosenTypeface(&picker), typeface);
    else
        QVERIFY(chosenTypeface(&picker) != postscriptName);
}

void TestLHFontPickerWindowController::setWithoutTypefaceBeepsAndRestores_data()
{
    QTest::addColumn<QString>("nameToRestore");
    QTest::addColumn<QString>("typeface");
    QTest::newRow("stored font not installed") << QStringLiteral("Helvetica") << QString();
    // Differs from the stored Helvetica, which shows that the picker returns to its
    // selectedFontName and not to the stored value.
    QTest::newRow("a font to restore")
        << QStringLiteral("DejaVuSerif-Bold") << QStringLiteral("DejaVuSerif-Bold");
}

void TestLHFontPickerWindowController::setWithoutTypefaceBeepsAndRestores()
{
    QFETCH(QString, nameToRestore);
    QFETCH(QString, typeface);
    store(QStringLiteral("Helvetica"));
    auto picker = shownPicker();
    QVERIFY(picker);
    RecordingDelegate delegate;
    picker->setDelegate(&delegate);
    // Helvetica is not installed, so the window opens without a typeface, the state in which Set
    // has nothing to take.
    QCOMPARE(picker->browser()->selectedRowInColumn(1), -1);
    // Changes the name but leaves the typeface column empty; had it selected the font, Set would
    // succeed below instead of beeping.
    picker->setSelectedFontName(nameToRestore);

    // Called directly because the button is disabled while no typeface is chosen and would ignore
    // a click.
    picker->setButtonAction();
    QCOMPARE(m_beeps, 1);
    QVERIFY(delegate.calls.isEmpty());
    QCOMPARE(picker->selectedFontName(), nameToRestore);
    QCOMPARE(chosenTypeface(picker.get()), typeface);
    QCOMPARE(stored(), QVariant(QStringLiteral("Helvetica")));
}

QTEST_MAIN(TestLHFontPickerWindowController)
#include "tst_lhfontpickerwindowcontroller.moc"

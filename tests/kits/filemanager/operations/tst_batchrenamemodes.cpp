// The three batch-rename modes: the new names they make, the example line and when it is
// announced, the Rename button's state, and the start-number field's input check.
#include "filemanager/operations/LHBatchRenameFilesAddTextModeViewController.h"
#include "filemanager/operations/LHBatchRenameFilesFormatIntegersOnlyNumberFormatter.h"
#include "filemanager/operations/LHBatchRenameFilesFormatTextModeViewController.h"
#include "filemanager/operations/LHBatchRenameFilesReplaceTextModeViewController.h"

#include "platform/desktop/Sound.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

namespace {

// Fills in the widgets of each rename mode as a user would and compares the names, the example
// line and the signals that come out. Most tests call view() first, because the fields belong to a
// view that is not loaded when the mode is created. Signal spies are set up after the starting
// values, so that they count only the edits under test. Beeps go to a counter shared by the whole
// class, which has to be back at zero before the next test or data row.
constexpr qint64 Before = LHBatchRenameInsertTextLocationBeginning;
constexpr qint64 After = LHBatchRenameInsertTextLocationEnd;
constexpr qint64 Index = LHBatchRenameFormatTypeIndex;
constexpr qint64 Counter = LHBatchRenameFormatTypeCounter;
constexpr qint64 Date = LHBatchRenameFormatTypeDate;

// Selects the entry that stores the tag, whatever its place in the pop-up. A failed QVERIFY leaves
// only this helper: the test is marked as failed, but the caller runs on.
void selectTag(QComboBox *popUp, qint64 tag)
{
    const int index = popUp->findData(QVariant::fromValue(tag));
    QVERIFY(index >= 0);
    popUp->setCurrentIndex(index);
}

} // namespace

class tst_BatchRenameModes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void replaceTransformation_data();
    void replaceTransformation();
    void replaceEnablesRenameOnlyWithFindTextAndNotifiesOnChange();

    void addTransformation_data();
    void addTransformation();
    void addEnablesRenameWithTextAndFollowsPosition();

    void formatNumbers_data();
    void formatNumbers();
    void formatDate();
    void formatDateWithCustomTextDropsTheName();
    void formatTypeDisablesStartFieldForDate();

    void dateFormatterUsesLocaleDayPeriod();

    void exampleSourceNotifiesOnlyOnChange();

    void startNumberCheck_data();
    void startNumberCheck();
    void startFieldTyping_data();
    void startFieldTyping();

private:
    // Beeps since the current test or data row began.
    int m_beeps = 0;
};

void tst_BatchRenameModes::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // The handler stands in for the real sound and holds a pointer to this object, which lives
    // until the last test is over.
    platform::setBeepHandlerForTesting([this] { ++m_beeps; });
}

// Qt Test calls this after each data row too, so the beeps of one row do not count towards the
// next.
void tst_BatchRenameModes::cleanup()
{
    m_beeps = 0;
}

void tst_BatchRenameModes::replaceTransformation_data()
{
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("find equal to replace leaves the name") << "a"
                                                           << "a"
                                                           << "Banana.txt"
                                                           << "Banana.txt";
    // Only the search ignores case. The replacement goes in as typed and does not take over the
    // capitals of the text it replaces.
    QTest::newRow("match ignores case") << "jpg"
                                        << "png"
                                        << "Photo.JPG"
                                        << "Photo.png";
    // The inserted text matches the search text again when case is ignored, so the search must go
    // on after it and not start over.
    QTest::newRow("every occurrence") << "an"
                                      << "AN"
                                      << "banana"
                                      << "bANANa";
    // An empty replacement is valid and deletes the text that was found.
    QTest::newRow("replace by nothing") << " copy"
                                        << ""
                                        << "notes copy.txt"
                                        << "notes.txt";
    QTest::newRow("text found nowhere") << "zzz"
                                        << "y"
                                        << "notes.txt"
                                        << "notes.txt";
    QTest::newRow("colon is an ordinary character") << ":"
                                                    << "-"
                                                    << "a:b.txt"
                                                    << "a-b.txt";
}

// Checks each row twice, through the name function and through the example line, since both must
// give the same name.
void tst_BatchRenameModes::replaceTransformation()
{
    QFETCH(QString, find);
    QFETCH(QString, replacement);
    QFETCH(QString, name);
    QFETCH(QString, expected);

    LHBatchRenameFilesReplaceTextModeViewController mode;
    mode.view();
    mode.textToReplaceTextField()->setText(replacement);
    mode.textToFindTextField()->setText(find);
    QCOMPARE(mode.textToFind(), find);
    QCOMPARE(mode.replaceWithText(), replacement);
    QCOMPARE(mode.applyRenameTransformationToName(name), expected);

    mode.setOriginalFilenameForExampleString(name);
    QCOMPARE(mode.fileNameAfterTransformationExampleString(), expected);
}

// Types into the fields key by key, because each key is an edit of its own and the test counts
// what each one announces.
void tst_BatchRenameModes::replaceEnablesRenameOnlyWithFindTextAndNotifiesOnChange()
{
    LHBatchRenameFilesReplaceTextModeViewController mode;
    QVERIFY(!mode.isViewLoaded());
    // The button's state and the example can be asked for before the view exists; without a text
    // to find, the button is off.
    QVERIFY(!mode.enableRenameButton());
    QCOMPARE(mode.fileNameAfterTransformationExampleString(), QString(QLatin1String("")));
    mode.view();
    QVERIFY(mode.isViewLoaded());
    mode.setOriginalFilenameForExampleString(QStringLiteral("report.pdf"));
    QCOMPARE(mode.fileNameAfterTransformationExampleString(), QStringLiteral("report.pdf"));

    QSignalSpy enabled(&mode,
                       &LHBatchRenameFilesReplaceTextModeViewController::enableRenameButtonChanged);
    QSignalSpy example(&mode,
                       &LHBatchRenameFilesReplaceTextModeViewController::
                           fileNameAfterTransformationExampleStringChanged);

    QTest::keyClicks(mode.textToFindTextField(), QStringLiteral("rep"));
    QVERIFY(mode.enableRenameButton());
    // Three keys but one signal: the button turns on with the first letter and the next two do not
    // change it.
    QCOMPARE(enabled.count(), 1);
    // The replacement is still empty: "rep" taken out.
    QCOMPARE(mode.fileNameAfterTransformationExampleString(), QStringLiteral("ort.pdf"));

    QTest::keyClicks(mode.textToReplaceTextField(), QStringLiteral("Rep"));
    QCOMPARE(mode.fileNameAfterTransformationExampleString(), QStringLiteral("Report.pdf"));
    // The replacement has no say in the button's state, so typing it adds no signal.
    QCOMPARE(enabled.count(), 1);
    // One announcement per edit, each with the new example.
    QStringList examples;
    for (const auto &arguments : std::as_const(example))
        examples.append(arguments.first().toString());
    // Searching for "r" takes out both letters r of report.pdf and gives epot.pdf. "re" leaves
    // port.pdf and "rep" leaves ort.pdf. Then the replacement grows in front of the rest:
    // Rort.pdf, Reort.pdf, Report.pdf.
    QCOMPARE(
        examples,
        (QStringList {"epot.pdf", "port.pdf", "ort.pdf", "Rort.pdf", "Reort.pdf", "Report.pdf"}));

    // Without a text to find nothing is replaced, so the example returns to the original name
    // although the replacement field still holds "Rep".
    mode.textToFindTextField()->clear();
    QVERIFY(!mode.enableRenameButton());
    QCOMPARE(enabled.count(), 2);
    QCOMPARE(enabled.last().first().toBool(), false);
    QCOMPARE(mode.fileNameAfterTransformationExampleString(), QStringLiteral("report.pdf"));

    // The property system sees the same value and signal.
    QCOMPARE(mode.property("enableRenameButton").toBool(), false);
    QCOMPARE(mode.property("fileNameAfterTransformationExampleString").toString(),
             QStringLiteral("report.pdf"));
}

void tst_BatchRenameModes::addTransformation_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    // Only the part after the last period counts as the extension, so .tar belongs to the name and
    // the text goes between .tar and .gz.
    QTest::newRow("after goes before the last extension") << "-x" << After << "archive.tar.gz"
                                                          << "archive.tar-x.gz";
    QTest::newRow("before goes in front of the whole name") << "x-" << Before << "archive.tar.gz"
                                                            << "x-archive.tar.gz";
    QTest::newRow("after a name without extension adds no period") << " final" << After << "README"
                                                                   << "README final";
    // The period at the very start does not begin an extension; otherwise the result would be
    // -old.bashrc.
    QTest::newRow("a name that only begins with a period has no extension")
        << "-old" << After << ".bashrc"
        << ".bashrc-old";
    QTest::newRow("empty text leaves the name") << "" << After << "a.txt"
                                                << "a.txt";
    QTest::newRow("empty text before leaves the name") << "" << Before << "a.txt"
                                                       << "a.txt";
}

// The position is read back before the name is made, so a pop-up that did not take effect shows up
// as such and not as a wrong name.
void tst_BatchRenameModes::addTransformation()
{
    QFETCH(QString, text);
    QFETCH(qint64, position);
    QFETCH(QString, name);
    QFETCH(QString, expected);

    LHBatchRenameFilesAddTextModeViewController mode;
    mode.view();
    selectTag(mode.addTextToBeginningOrEndPopUpButton(), position);
    QCOMPARE(mode.insertTextLocation(), position);
    mode.addTextTextField()->setText(text);
    QCOMPARE(mode.applyRenameTransformationToName(name), expected);
}

void tst_BatchRenameModes::addEnablesRenameWithTextAndFollowsPosition()
{
    LHBatchRenameFilesAddTextModeViewController mode;
    // The position has its default before there is a pop-up to read it from.
    QCOMPARE(mode.insertTextLocation(), After);
    // The name is set before the view is loaded, and the example further down must still use it.
    mode.setOriginalFilenameForExampleString(QStringLiteral("Photo.jpg"));
    mode.view();
    QSignalSpy enabled(&mode,
                       &LHBatchRenameFilesAddTextModeViewController::enableRenameButtonChanged);

    QTest::keyClicks(mode.addTextTextField(), QStringLiteral("_1"));
    QVERIFY(mode.enableRenameButton());
    // The second key leaves the button on, so it is not announced again.
    QCOMPARE(enabled.count(), 1);
    QCOMPARE(mode.fileNameAfterTransformationExampleString(), QStringLiteral("Photo_1.jpg"));

    // The example follows the position pop-up at once.
    selectTag(mode.addTextToBeginningOrEndPopUpButton(), Before);
    QCOMPARE(mode.fileNameAfterTransformationExampleString(), QStringLiteral("_1Photo.jpg"));

    // With no text left the name comes out unchanged, and the button goes off again with a second
    // signal.
    mode.addTextTextField()->clear();
    QVERIFY(!mode.enableRenameButton());
    QCOMPARE(enabled.count(), 2);
    QCOMPARE(mode.fileNameAfterTransformationExampleString(), QStringLiteral("Photo.jpg"));
}

// Each expected list holds the names of one original name at the batch positions 0, 1, 2 and so
// on. The start is kept as text, because an empty field is a case of its own.
void tst_BatchRenameModes::formatNumbers_data()
{
    QTest::addColumn<qint64>("type");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<QString>("custom");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("counter from 1")
        << Counter << After << ""
        << "1"
        << "Photo.jpg" << QStringList {"Photo00001.jpg", "Photo00002.jpg", "Photo00003.jpg"};
    // Five digits are the least width, not a limit: 99999 + 1 gives 100000 in full, and nothing is
    // cut off or starts over.
    QTest::newRow("counter from 99999 grows past five digits")
        << Counter << After << ""
        << "99999"
        << "Photo.jpg" << QStringList {"Photo99999.jpg", "Photo100000.jpg"};
    // The width stays the same when the number gains a digit: 9999 becomes 09999 and the next one
    // is 10000.
    QTest::newRow("counter from 9999 pads only to five digits")
        << Counter << After << ""
        << "9999"
        << "a" << QStringList {"a09999", "a10000"};
    QTest::newRow("index with no separator")
        << Index << After << ""
        << "1"
        << "Photo.jpg" << QStringList {"Photo1.jpg", "Photo2.jpg", "Photo3.jpg"};
    // An empty field counts as 1 and not as 0, which the next row shows to be a start value of its
    // own.
    QTest::newRow("index with an empty start field starts at 1")
        << Index << After << ""
        << ""
        << "Photo.jpg" << QStringList {"Photo1.jpg", "Photo2.jpg"};
    QTest::newRow("index from 0") << Index << After << ""
                                  << "0"
                                  << "a.txt" << QStringList {"a0.txt", "a1.txt"};
    // In front, the number joins the whole name, so the extension plays no part.
    QTest::newRow("index before the whole name")
        << Index << Before << ""
        << "7"
        << "archive.tar.gz" << QStringList {"7archive.tar.gz", "8archive.tar.gz"};
    QTest::newRow("name without extension gets no period")
        << Counter << After << ""
        << "1"
        << "README" << QStringList {"README00001"};
    // Custom text takes the place of IMG_0001, and only the extension, with its capitals, is kept
    // from the original.
    QTest::newRow("custom text after replaces the name")
        << Index << After << "Trip "
        << "1"
        << "IMG_0001.JPG" << QStringList {"Trip 1.JPG", "Trip 2.JPG"};
    // The number keeps its place in front, now before the custom text: 00001, then -Trip, then
    // .JPG.
    QTest::newRow("custom text before: number, text, extension")
        << Counter << Before << "-Trip"
        << "1"
        << "IMG_0001.JPG" << QStringList {"00001-Trip.JPG", "00002-Trip.JPG"};
    QTest::newRow("custom text on a name without extension") << Index << After << "Item"
                                                             << "1"
                                                             << "Makefile" << QStringList {"Item1"};
}

// Sets all four fields of the mode, then asks for one name per position, as a batch does.
void tst_BatchRenameModes::formatNumbers()
{
    QFETCH(qint64, type);
    QFETCH(qint64, position);
    QFETCH(QString, custom);
    QFETCH(QString, start);
    QFETCH(QString, name);
    QFETCH(QStringList, expected);

    LHBatchRenameFilesFormatTextModeViewController mode;
    // This mode can rename without any text typed, so its button is on from the start.
    QVERIFY(mode.enableRenameButton());
    mode.view();
    selectTag(mode.formatModePopUpButton(), type);
    selectTag(mode.addFormatToBeginningOrEndPopUpButton(), position);
    mode.customFormatTextField()->setText(custom);
    mode.startFormatNumbersAtTextField()->setText(start);
    QCOMPARE(mode.formatType(), type);
    QCOMPARE(mode.insertTextLocation(), position);

    QStringList names;
    // The number is the start value plus the position: a start of 9999 gives 10000 at position 1.
    for (qsizetype n = 0; n < expected.size(); ++n)
        names.append(mode.applyRenameTransformationToName(name, quint64(n)));
    QCOMPARE(names, expected);

    mode.setOriginalFilenameForExampleString(name);
    // The example shows what the first item of a batch would get, position 0.
    QCOMPARE(mode.fileNameAfterTransformationExampleString(), expected.first());
    // With a number in it the name differs for each item, so this stays false even in the rows
    // with custom text.
    QVERIFY(!mode.isCurrentFormatModeDateWithoutOriginalName());
}

// The date comes from the clock, so the test checks the shape of the name and not its value.
void tst_BatchRenameModes::formatDate()
{
    LHBatchRenameFilesFormatTextModeViewController mode;
    QCOMPARE(mode.dateFormatter().dateFormat(), QStringLiteral("yyyy-MM-dd 'at' HH.mm a"));
    mode.view();
    selectTag(mode.formatModePopUpButton(), Date);

    // The last part accepts any word without spaces, since the marker for the half of the day
    // depends on the locale in use.
    const QRegularExpression date(QStringLiteral(R"(\d{4}-\d{2}-\d{2} at \d{2}\.\d{2} \S+)"));
    // Unlike a number, a date is set off from the name by a space, as in "Photo 2026-03-05 at
    // 14.30 PM.jpg".
    const QString after = mode.applyRenameTransformationToName(QStringLiteral("Photo.jpg"), 0);
    QVERIFY2(
        QRegularExpression(QStringLiteral("^Photo ") + date.pattern() + QStringLiteral(R"(\.jpg$)"))
            .match(after)
            .hasMatch(),
        qPrintable(after));

    selectTag(mode.addFormatToBeginningOrEndPopUpButton(), Before);
    // Position 3 leaves no trace: the pattern has no room for a number.
    const QString before = mode.applyRenameTransformationToName(QStringLiteral("Photo.jpg"), 3);
    QVERIFY2(
        QRegularExpression(QLatin1Char('^') + date.pattern() + QStringLiteral(R"( Photo\.jpg$)"))
            .match(before)
            .hasMatch(),
        qPrintable(before));
    QVERIFY(!mode.isCurrentFormatModeDateWithoutOriginalName());
}

// With custom text the original name is gone and the date has no seconds, so a.pdf and b.pdf would
// get the same name within one minute. The mode reports this case through
// isCurrentFormatModeDateWithoutOriginalName.
void tst_BatchRenameModes::formatDateWithCustomTextDropsTheName()
{
    LHBatchRenameFilesFormatTextModeViewController mode;
    mode.view();
    selectTag(mode.formatModePopUpButton(), Date);
    mode.customFormatTextField()->setText(QStringLiteral("Scan "));
    QVERIFY(mode.isCurrentFormatModeDateWithoutOriginalName());

    const QString first = mode.applyRenameTransformationToName(QStringLiteral("a.pdf"), 0);
    QVERIFY2(first.startsWith(QLatin1String("Scan ")) && first.endsWith(QLatin1String(".pdf")),
             qPrintable(first));
    QVERIFY(!first.contains(QLatin1String("a.pdf")));
    // Another item differs only by its extension (unless the minute turned meanwhile).
    const QString second = mode.applyRenameTransformationToName(QStringLiteral("b.png"), 1);
    QVERIFY(second.endsWith(QLatin1String(".png")));
}

// A date has no start number, so the field is off for that type and must come back on for a
// counter.
void tst_BatchRenameModes::formatTypeDisablesStartFieldForDate()
{
    LHBatchRenameFilesFormatTextModeViewController mode;
    QCOMPARE(mode.formatType(), Index);
    mode.view();
    QVERIFY(mode.startFormatNumbersAtTextField()->isEnabled());
    mode.setOriginalFilenameForExampleString(QStringLiteral("a.txt"));
    // The start field has not been touched here, and numbering begins at 1.
    QCOMPARE(mode.fileNameAfterTransformationExampleString(), QStringLiteral("a1.txt"));

    QSignalSpy example(&mode,
                       &LHBatchRenameFilesFormatTextModeViewController::
                           fileNameAfterTransformationExampleStringChanged);
    selectTag(mode.formatModePopUpButton(), Date);
    QVERIFY(!mode.startFormatNumbersAtTextField()->isEnabled());
    // One change of type may announce the example only once, even though it also switches the
    // start field.
    QCOMPARE(example.count(), 1);
    selectTag(mode.formatModePopUpButton(), Counter);
    QVERIFY(mode.startFormatNumbersAtTextField()->isEnabled());
    QCOMPARE(mode.fileNameAfterTransformationExampleString(), QStringLiteral("a00001.txt"));

    // Editing the start field updates the example.
    mode.startFormatNumbersAtTextField()->setText(QStringLiteral("42"));
    QCOMPARE(mode.fileNameAfterTransformationExampleString(), QStringLiteral("a00042.txt"));
}

// Uses fixed dates and locales, so the result depends neither on the clock nor on the machine's
// settings.
void tst_BatchRenameModes::dateFormatterUsesLocaleDayPeriod()
{
    LHBatchRenameDateFormatter formatter;
    // Takes the format that the mode itself uses, so a change there shows up in these expected
    // texts.
    formatter.setDateFormat(LHBatchRenameFilesFormatTextModeViewController::DateFormat);
    formatter.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    // A 24-hour clock with a day-period marker, kept as the format has it.
    QCOMPARE(formatter.stringFromDate(QDateTime(QDate(2026, 3, 5), QTime(14, 30))),
             QStringLiteral("2026-03-05 at 14.30 PM"));
    // Hours and minutes both keep two digits, so 9:05 reads 09.05.
    QCOMPARE(formatter.stringFromDate(QDateTime(QDate(2026, 3, 5), QTime(9, 5))),
             QStringLiteral("2026-03-05 at 09.05 AM"));

    // The marker is the locale's own word, not a translation of "AM"/"PM".
    QLocale german(QLocale::German, QLocale::Germany);
    formatter.setLocale(german);
    // The expected marker is asked from QLocale at run time, because the word comes from Qt's own
    // locale data.
    QCOMPARE(formatter.stringFromDate(QDateTime(QDate(2026, 3, 5), QTime(14, 30))),
             QStringLiteral("2026-03-05 at 14.30 ") + german.pmText());
}

void tst_BatchRenameModes::exampleSourceNotifiesOnlyOnChange()
{
    LHBatchRenameFilesAddTextModeViewController mode;
    mode.view();
    mode.addTextTextField()->setText(QStringLiteral("!"));
    QSignalSpy example(&mode,
                       &LHBatchRenameFilesAddTextModeViewController::
                           fileNameAfterTransformationExampleStringChanged);

    mode.setOriginalFilenameForExampleString(QStringLiteral("a.txt"));
    QCOMPARE(example.count(), 1);
    QCOMPARE(example.last().first().toString(), QStringLiteral("a!.txt"));
    // The same name again gives the same example, so nothing is announced.
    mode.setOriginalFilenameForExampleString(QStringLiteral("a.txt"));
    QCOMPARE(example.count(), 1);

    // A null name is stored as an empty one. This needs the isNull check, because comparing
    // QStrings treats null and empty as equal.
    mode.setOriginalFilenameForExampleString(QString());
    QVERIFY(!mode.originalFilenameForExampleString().isNull());
    QCOMPARE(mode.originalFilenameForExampleString(), QString(QLatin1String("")));
    // The added text alone remains, since there is no name or extension around it.
    QCOMPARE(mode.fileNameAfterTransformationExampleString(), QStringLiteral("!"));
    QCOMPARE(example.count(), 2);
}

// A refused text has one of two outcomes: a silent correction, with the text to use instead, or a
// beep and no replacement. A null replacement means that none is offered.
void tst_BatchRenameModes::startNumberCheck_data()
{
    QTest::addColumn<QString>("partial");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<bool>("beeps");

    QTest::newRow("empty") << "" << true << QString() << false;
    QTest::newRow("digits") << "120" << true << QString() << false;
    QTest::newRow("single zero") << "0" << true << QString() << false;
    // Zeros in front of another digit are left alone; only a text made up of several zeros is
    // folded.
    QTest::newRow("leading zeros before a digit") << "007" << true << QString() << false;
    // Not accepted as it stands, but corrected to a single 0 without a beep, as this is no typing
    // error.
    QTest::newRow("run of zeros becomes one") << "000" << false << "0" << false;
    QTest::newRow("minus sign alone") << "-" << false << QString() << true;
    QTest::newRow("negative number") << "-5" << false << QString() << true;
    QTest::newRow("plus sign") << "+5" << false << QString() << true;
    QTest::newRow("letter") << "12a" << false << QString() << true;
    QTest::newRow("decimal") << "1.5" << false << QString() << true;
    QTest::newRow("space") << " 1" << false << QString() << true;
}

// Calls the check directly, without a field, so each row is judged as one whole text.
void tst_BatchRenameModes::startNumberCheck()
{
    QFETCH(QString, partial);
    QFETCH(bool, accepted);
    QFETCH(QString, replacement);
    QFETCH(bool, beeps);

    LHBatchRenameFilesFormatIntegersOnlyNumberFormatter formatter;
    // Starts out null and must stay so unless the check offers a replacement.
    QString newEditing;
    QCOMPARE(formatter.isPartialStringValid(partial, &newEditing, nullptr), accepted);
    QCOMPARE(newEditing, replacement);
    QCOMPARE(m_beeps, beeps ? 1 : 0);

    // Without a place for the replacement a run of zeros is let through.
    if (!replacement.isNull())
        QVERIFY(formatter.isPartialStringValid(partial, nullptr, nullptr));
}

// The same rules seen through the real field, where each key is checked on its own against the
// text so far.
void tst_BatchRenameModes::startFieldTyping_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("beeps");
    QTest::addColumn<qint64>("startValue");

    QTest::newRow("digits") << "25"
                            << "25" << 0 << qint64(25);
    // The minus sign is refused with a beep and leaves the field empty, so the 3 that follows is
    // the whole text.
    QTest::newRow("minus refused") << "-3"
                                   << "3" << 1 << qint64(3);
    // At the x the text would be 1x, which is refused; the field still holds 1, and the 2 makes it
    // 12.
    QTest::newRow("letters refused") << "1x2"
                                     << "12" << 1 << qint64(12);
    // The second and the third zero each make 00, which is turned back into 0 at once.
    QTest::newRow("zeros fold into one") << "000"
                                         << "0" << 0 << qint64(0);
}

void tst_BatchRenameModes::startFieldTyping()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, beeps);
    QFETCH(qint64, startValue);

    LHBatchRenameFilesFormatTextModeViewController mode;
    mode.view();
    QLineEdit *field = mode.startFormatNumbersAtTextField();
    // Clears the field first, so that the typed keys are its whole text. An empty field then has
    // to count as 1.
    field->clear();
    QCOMPARE(mode.startNumbersAtValue(), qint64(1));
    QTest::keyClicks(field, typed);
    QCOMPARE(field->text(), shown);
    QCOMPARE(m_beeps, beeps);
    QCOMPARE(mode.startNumbersAtValue(), startValue);
}

// Creates a full QApplication, which the fields and pop-ups in these tests need.
QTEST_MAIN(tst_BatchRenameModes)
#include "tst_batchrenamemodes.moc"

// The checksum row with the real openssl tool: what it shows while computing and after, the
// verdict against what the user enters, another algorithm chosen, a result that arrives too late
// (a stand-in tool that answers when the test lets it) and files it cannot read.
#include "ChecksumFixtures.h"

#include "filemanager/operations/LHChecksumViewerViewController.h"

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

using namespace checksumfixtures;

namespace {

// The shades the row must give its verdict label. verdict() compares them exactly, so a new shade
// in the row has to be entered here as well.
const QColor PassColor(38, 120, 43);
const QColor FailColor(171, 62, 57);

// What a tool tip shows, whether Qt reads it as plain or as rich text.
QString shownToolTip(const QString &toolTip)
{
    // The same question Qt asks of a tool tip with automatic format, so the helper takes the
    // branch the real tip would. A name put into rich text unescaped would lose its "<b>" in
    // toPlainText(), while an escaped "&lt;b&gt;" comes back as "<b>".
    if (!Qt::mightBeRichText(toolTip))
        return toolTip;
    QTextDocument document;
    document.setHtml(toolTip);
    return document.toPlainText();
}

// Must be called straight after the step that starts the computing, before a wait lets the result
// in. A failed check returns from this helper only: the test is marked as failed, but its caller
// goes on with the next line.
void verifyCalculating(const LHChecksumViewerViewController &row)
{
    QCOMPARE(row.checksumResultLabel()->text(), QStringLiteral("Calculating..."));
    QVERIFY(!row.checksumAlgorithmPopUpButton()->isEnabled());
    QVERIFY(!row.compareWithUserEnteredChecksumTextField()->isEnabled());
    // isHidden() looks at the label's own flag, so the check means something although the view is
    // never shown. isVisible() would be false here in either case.
    QVERIFY(row.passOrFailLabel()->isHidden());
}

} // namespace

class TestChecksumViewerViewController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void firstAppearanceComputesTheChosenAlgorithm();
    // Qt Test runs this first to fill the table, then runs verdict() once for each row of it.
    void verdict_data();
    void verdict();
    void anotherAlgorithmComputesItsChecksumAndVerdict();
    void resultOfAnAlgorithmNoLongerChosenIsDropped();
    void unreadableFileShowsErrorAndAllowsAnotherTry();
    void urlWithoutPathShowsNoFile();

private:
    // A row for `path` that appeared and finished computing.
    void settledRow(LHChecksumViewerViewController &row);

    // One folder shared by all the tests and data rows. The tests that reuse the name abc.txt
    // write the same content, so they don't depend on the order they run in.
    QTemporaryDir m_dir;
};

void TestChecksumViewerViewController::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    // A skip in initTestCase() skips every test of the class, so none of them has to look for the
    // tool again.
    if (!QFile::exists(QString::fromLatin1(LHGetChecksumTask::ToolPath)))
        QSKIP("openssl is not installed");
}

void TestChecksumViewerViewController::settledRow(LHChecksumViewerViewController &row)
{
    row.viewWillAppear();
    // Settled doesn't mean successful: the row of an unreadable file gets through this wait too.
    // If the wait runs out, only this helper returns, and the caller continues with an unsettled
    // row.
    QVERIFY(fixtures::waitUntil([&] { return rowIsSettled(row); }));
}

void TestChecksumViewerViewController::firstAppearanceComputesTheChosenAlgorithm()
{
    // A name that looks like markup shows as it is.
    const QString path = writeFile(m_dir.filePath(QStringLiteral("<b>notes.txt")), "abc");
    LHChecksumViewerViewController row(QUrl::fromLocalFile(path));
    QWidget *view = row.view();
    QCOMPARE(view->size(), QSize(528, 144));
    // True until the first viewWillAppear(). Building the view beforehand doesn't use it up.
    QVERIFY(row.firstWillAppear());
    QCOMPARE(row.currentAlgorithm(), qint64(LHChecksumAlgorithmSHA256));

    row.viewWillAppear();
    QVERIFY(!row.firstWillAppear());
    verifyCalculating(row);
    QCOMPARE(row.titleLabel()->text(), QStringLiteral("<b>notes.txt"));
    // With QLabel's default automatic format, this name could be taken for rich text and lose its
    // "<b>".
    QCOMPARE(row.titleLabel()->textFormat(), Qt::PlainText);
    // The path follows the colon with nothing in between and keeps its "<b>", so the file name has
    // to come through whichever way Qt reads the tip.
    QCOMPARE(shownToolTip(row.titleLabel()->toolTip()), QStringLiteral("File Location:") + path);

    QVERIFY(fixtures::waitUntil([&] { return rowIsSettled(row); }));
    QCOMPARE(row.checksumResultLabel()->text(), AbcSHA256);
    // The optional holds the same text as the label after a success. It is empty when there is no
    // checksum, where the label reads "Checksum N/A".
    QCOMPARE(row.currentChecksum(), std::optional<QString>(AbcSHA256));
    QVERIFY(row.compareWithUserEnteredChecksumTextField()->isEnabled());
    // Nothing has been entered yet, so a finished checksum alone brings no verdict.
    QVERIFY(row.passOrFailLabel()->isHidden());

    // Later showings and choosing the algorithm already shown compute nothing: the row does not
    // even pass through the calculating state.
    row.viewWillAppear();
    chooseAlgorithm(row, LHChecksumAlgorithmSHA256);
    // These checks have to follow the calls directly. After a wait, a needless second run would
    // have put the same text back and gone unnoticed.
    QCOMPARE(row.checksumResultLabel()->text(), AbcSHA256);
    QVERIFY(row.checksumAlgorithmPopUpButton()->isEnabled());
}

void TestChecksumViewerViewController::verdict_data()
{
    QTest::addColumn<QString>("entered");
    // "Pass", "Fail", or empty for no verdict.
    QTest::addColumn<QString>("verdict");
    QString oneWrongDigit = AbcSHA256;
    // Makes sure the digit really changes, whatever it was. The SHA-256 of "abc" starts
    // ba7816bf8f01, so the digit at index 10 is '0' and becomes '1'.
    oneWrongDigit[10] = QLatin1Char(oneWrongDigit.at(10) == QLatin1Char('0') ? '1' : '0');
    QTest::newRow("same text") << AbcSHA256 << "Pass";
    QTest::newRow("in capitals") << AbcSHA256.toUpper() << "Pass";
    QTest::newRow("trailing line end") << AbcSHA256 + QLatin1Char('\n') << "Pass";
    QTest::newRow("surrounding blanks and CRLF")
        << QStringLiteral(" \t") + AbcSHA256 + QStringLiteral("\r\n") << "Pass";
    QTest::newRow("one wrong digit") << oneWrongDigit << "Fail";
    // 63 of the 64 digits: a matching beginning is not enough to pass.
    QTest::newRow("cut short") << AbcSHA256.left(63) << "Fail";
    // A correct checksum of the same file still fails when it belongs to an algorithm other than
    // the one shown.
    QTest::newRow("another algorithm's") << AbcMD5 << "Fail";
    // Once the blanks are ignored nothing is left to compare, so this counts as an empty field and
    // not as a wrong checksum.
    QTest::newRow("only spaces") << QStringLiteral("    ") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestChecksumViewerViewController::verdict()
{
    QFETCH(QString, entered);
    QFETCH(QString, verdict);
    const QString path = writeFile(m_dir.filePath(QStringLiteral("abc.txt")), "abc");
    LHChecksumViewerViewController row(QUrl::fromLocalFile(path));
    settledRow(row);

    // The verdict follows every change of the field, starting from another verdict.
    QLineEdit *field = row.compareWithUserEnteredChecksumTextField();
    // A "Fail" row first enters the right checksum and so starts from Pass; the other rows enter
    // "0" and start from Fail. The state checked below can therefore only come from the second
    // setText().
    field->setText(verdict == QLatin1String("Fail") ? AbcSHA256 : QStringLiteral("0"));
    // The view is never shown, so this asks whether the label would be visible if the view were.
    QVERIFY(row.passOrFailLabel()->isVisibleTo(row.view()));
    field->setText(entered);
    QLabel *label = row.passOrFailLabel();
    if (verdict.isEmpty()) {
        QVERIFY(label->isHidden());
        return;
    }
    QVERIFY(!label->isHidden());
    QCOMPARE(label->text(), verdict);
    QCOMPARE(label->palette().color(QPalette::WindowText),
             verdict == QLatin1String("Pass") ? PassColor : FailColor);
}

void TestChecksumViewerViewController::anotherAlgorithmComputesItsChecksumAndVerdict()
{
    const QString path = writeFile(m_dir.filePath(QStringLiteral("abc.txt")), "abc");
    LHChecksumViewerViewController row(QUrl::fromLocalFile(path));
    settledRow(row);
    // The right MD5 is entered while SHA-256 is shown, hence Fail. The field isn't touched again
    // in this test: each later verdict has to come from the new checksum alone.
    row.compareWithUserEnteredChecksumTextField()->setText(AbcMD5);
    QCOMPARE(row.passOrFailLabel()->text(), QStringLiteral("Fail"));

    chooseAlgorithm(row, LHChecksumAlgorithmMD5);
    QCOMPARE(row.currentAlgorithm(), qint64(LHChecksumAlgorithmMD5));
    verifyCalculating(row);
    QVERIFY(fixtures::waitUntil([&] { return rowIsSettled(row); }));
    QCOMPARE(row.checksumResultLabel()->text(), AbcMD5);
    // The label was hidden while computing, so the row must bring it back itself when the result
    // arrives.
    QVERIFY(!row.passOrFailLabel()->isHidden());
    QCOMPARE(row.passOrFailLabel()->text(), QStringLiteral("Pass"));

    // The entered MD5 matched a moment ago, and against the SHA-1 result it has to turn back to
    // Fail.
    chooseAlgorithm(row, LHChecksumAlgorithmSHA1);
    QVERIFY(fixtures::waitUntil([&] { return rowIsSettled(row); }));
    QCOMPARE(row.checksumResultLabel()->text(), AbcSHA1);
    QCOMPARE(row.passOrFailLabel()->text(), QStringLiteral("Fail"));
}

void TestChecksumViewerViewController::resultOfAnAlgorithmNoLongerChosenIsDropped()
{
    RestoreTool restore;
    const QString log = m_dir.filePath(QStringLiteral("late.log"));
    const QString gate = m_dir.filePath(QStringLiteral("late.gate"));
    // SHA-256 answers only once the gate exists; the others at once.
    useStandIn(m_dir.filePath(QStringLiteral("late-tool")),
               "echo \"$1\" >> '" + log.toUtf8() + "'\n" + "if [ \"$1\" = dgst ]; then\n" +
                   "  while [ ! -e '" + gate.toUtf8() + "' ]; do sleep 0.02; done\n" +
                   "  echo \"SHA2-256($3)= late-sha256\"\n" + "else\n" +
                   "  echo \"$1($2)= $1-checksum\"\n" + "fi\n");
    const QString path = writeFile(m_dir.filePath(QStringLiteral("late.txt")), "abc");
    LHChecksumViewerViewController row(QUrl::fromLocalFile(path));
    row.viewWillAppear();
    // One line in the log means the SHA-256 run has started and is waiting at the gate, so the
    // next choice surely falls into a running computation.
    QVERIFY(fixtures::waitUntil([&] { return readLines(log).size() == 1; }));

    chooseAlgorithm(row, LHChecksumAlgorithmSHA1);
    QVERIFY(fixtures::waitUntil(
        [&] { return row.checksumResultLabel()->text() == QLatin1String("sha1-checksum"); }));
    // The capitals differ from the label's "sha1-checksum", and the comparison ignores case.
    row.compareWithUserEnteredChecksumTextField()->setText(QStringLiteral("SHA1-checksum"));
    QCOMPARE(row.passOrFailLabel()->text(), QStringLiteral("Pass"));

    // The SHA-256 result now arrives; SHA-1 is computed again in its place.
    writeFile(gate, {});
    // Both conditions are needed. The row can already be settled before the late result comes in,
    // and the third line only says that the repeated run has begun.
    QVERIFY(fixtures::waitUntil([&] { return readLines(log).size() == 3 && rowIsSettled(row); }));
    // The held run, the SHA-1 run started by the choice, and the SHA-1 run that follows the late
    // result.
    QCOMPARE(readLines(log),
             QStringList({QStringLiteral("dgst"), QStringLiteral("sha1"), QStringLiteral("sha1")}));
    QCOMPARE(row.currentAlgorithm(), qint64(LHChecksumAlgorithmSHA1));
    QCOMPARE(row.checksumResultLabel()->text(), QStringLiteral("sha1-checksum"));
    QCOMPARE(row.currentChecksum(), std::optional<QString>(QStringLiteral("sha1-checksum")));
    QCOMPARE(row.passOrFailLabel()->text(), QStringLiteral("Pass"));
}

void TestChecksumViewerViewController::unreadableFileShowsErrorAndAllowsAnotherTry()
{
    // Only the name is set here; the file itself is not written until the first attempt has
    // failed.
    const QString path = m_dir.filePath(QStringLiteral("arrives-later.txt"));
    LHChecksumViewerViewController row(QUrl::fromLocalFile(path));
    settledRow(row);
    QCOMPARE(row.titleLabel()->text(), QStringLiteral("An error ocurred"));
    QCOMPARE(row.checksumResultLabel()->text(), QStringLiteral("Checksum N/A"));
    QCOMPARE(row.currentChecksum(), std::nullopt);
    QVERIFY(row.compareWithUserEnteredChecksumTextField()->isEnabled());
    // Without a checksum there is nothing to compare with, so the entry gets no verdict, not even
    // Fail. It stays in the field and turns to Pass at the end, when the SHA-1 is there.
    row.compareWithUserEnteredChecksumTextField()->setText(AbcSHA1);
    QVERIFY(row.passOrFailLabel()->isHidden());

    // Once the file can be read, another algorithm computes it.
    writeFile(path, "abc");
    chooseAlgorithm(row, LHChecksumAlgorithmSHA1);
    QVERIFY(fixtures::waitUntil([&] { return rowIsSettled(row); }));
    QCOMPARE(row.checksumResultLabel()->text(), AbcSHA1);
    QCOMPARE(row.passOrFailLabel()->text(), QStringLiteral("Pass"));
}

void TestChecksumViewerViewController::urlWithoutPathShowsNoFile()
{
    // The URL has /disk.iso as its path but names no local file, and the row treats that as having
    // no file at all.
    LHChecksumViewerViewController row(QUrl(QStringLiteral("https://example.com/disk.iso")));
    row.viewWillAppear();
    // No wait is needed: this state is in place as soon as viewWillAppear() returns.
    QCOMPARE(row.titleLabel()->text(), QStringLiteral("No File Specified"));
    QCOMPARE(row.checksumResultLabel()->text(), QStringLiteral("Checksum N/A"));
    // Unlike after a failed read, the field stays disabled here.
    QVERIFY(!row.compareWithUserEnteredChecksumTextField()->isEnabled());
    QVERIFY(row.passOrFailLabel()->isHidden());
    QCOMPARE(row.currentChecksum(), std::nullopt);
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestChecksumViewerViewController)
#include "tst_lhchecksumviewerviewcontroller.moc"

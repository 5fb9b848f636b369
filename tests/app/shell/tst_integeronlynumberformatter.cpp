// The whole-number formatter: which partial strings it lets through, when it beeps, what it
// proposes instead, and how a line edit behaves with it as validator.
#include "shell/IntegerOnlyNumberFormatter.h"

#include <QLineEdit>
#include <QTest>

class TestIntegerOnlyNumberFormatter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void partialStrings_data();
    void partialStrings();
    void asValidator_data();
    void asValidator();
    void lineEditKeepsOnlyWholeNumbers();
};

void TestIntegerOnlyNumberFormatter::partialStrings_data()
{
    QTest::addColumn<QString>("partial");
    QTest::addColumn<bool>("allowsNegative");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("beeps");
    // Null: left alone.
    QTest::addColumn<QString>("newEditing");

    // A null string means that nothing is proposed, whereas an empty one proposes to clear the
    // text. The last row expects the latter.
    const QString unset;
    QTest::newRow("empty") << QString() << false << true << false << unset;
    QTest::newRow("empty, negatives allowed")
        << QStringLiteral("") << true << true << false << unset;
    // The one refused row without a beep; a lone plus, further down, does beep.
    QTest::newRow("lone minus refused silently")
        << QStringLiteral("-") << false << false << false << unset;
    QTest::newRow("lone minus with negatives")
        << QStringLiteral("-") << true << true << false << unset;
    QTest::newRow("digits") << QStringLiteral("12") << false << true << false << unset;
    // The setting decides only about the lone minus. A whole "-12" passes either way, for instance
    // when pasted or when the minus is put in front of an existing 12.
    QTest::newRow("negative number without negatives")
        << QStringLiteral("-12") << false << true << false << unset;
    QTest::newRow("negative number with negatives")
        << QStringLiteral("-12") << true << true << false << unset;
    QTest::newRow("plus sign") << QStringLiteral("+7") << false << true << false << unset;
    QTest::newRow("lone plus") << QStringLiteral("+") << false << false << true << unset;
    QTest::newRow("letter after digits")
        << QStringLiteral("12a") << false << false << true << unset;
    QTest::newRow("two signs") << QStringLiteral("--1") << true << false << true << unset;
    QTest::newRow("decimal point") << QStringLiteral("1.5") << false << false << true << unset;
    // Trimming changes nothing here, but since the text contains white space a proposal is still
    // made, equal to the input.
    QTest::newRow("inner space keeps the text")
        << QStringLiteral("1 2") << false << false << true << QStringLiteral("1 2");
    QTest::newRow("leading space is trimmed")
        << QStringLiteral(" 12") << false << false << true << QStringLiteral("12");
    QTest::newRow("trailing newline is trimmed")
        << QStringLiteral("34\n") << false << false << true << QStringLiteral("34");
    // The no-break space counts as white space and is trimmed like the tab.
    QTest::newRow("tab and no-break space")
        << QStringLiteral("\t5\u00a0") << false << false << true << QStringLiteral("5");
    QTest::newRow("only white space")
        << QStringLiteral("  ") << false << false << true << QStringLiteral("");
}

void TestIntegerOnlyNumberFormatter::partialStrings()
{
    QFETCH(QString, partial);
    QFETCH(bool, allowsNegative);
    QFETCH(bool, valid);
    QFETCH(bool, beeps);
    QFETCH(QString, newEditing);

    IntegerOnlyNumberFormatter formatter;
    int beepCount = 0;
    formatter.setBeepForTesting([&] { ++beepCount; });
    formatter.setAllowsNegativeNumbers(allowsNegative);

    QString proposed;
    QCOMPARE(formatter.isPartialStringValid(partial, &proposed), valid);
    // Checked before the second call at the end, which may beep again.
    QCOMPARE(beepCount, beeps ? 1 : 0);
    // QString compares null and empty as equal, so the comparison of the texts alone would not
    // notice a missing proposal.
    QCOMPARE(proposed.isNull(), newEditing.isNull());
    QCOMPARE(proposed, newEditing);
    // Without a place for a new string the answer is the same.
    QCOMPARE(formatter.isPartialStringValid(partial, nullptr), valid);
}

// A whole number is Acceptable, empty text Intermediate. White space at an end also gives
// Intermediate, with the trimmed text put in place of the input; anything else refused is Invalid
// and keeps both text and cursor.
void TestIntegerOnlyNumberFormatter::asValidator_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("outputPos");

    QTest::newRow("number") << QStringLiteral("-42") << 3 << int(QValidator::Acceptable)
                            << QStringLiteral("-42") << 3;
    QTest::newRow("empty") << QString() << 0 << int(QValidator::Intermediate) << QString() << 0;
    QTest::newRow("lone minus refused")
        << QStringLiteral("-") << 1 << int(QValidator::Invalid) << QStringLiteral("-") << 1;
    QTest::newRow("letter") << QStringLiteral("4x") << 2 << int(QValidator::Invalid)
                            << QStringLiteral("4x") << 2;
    // The space removed stood before the cursor, which moves along with the text: 1 becomes 0.
    QTest::newRow("space typed first")
        << QStringLiteral(" 12") << 1 << int(QValidator::Intermediate) << QStringLiteral("12") << 0;
    // The cursor stood behind the removed space and ends at the new end of the text: 3 becomes 2.
    QTest::newRow("space typed last")
        << QStringLiteral("12 ") << 3 << int(QValidator::Intermediate) << QStringLiteral("12") << 2;
}

void TestIntegerOnlyNumberFormatter::asValidator()
{
    QFETCH(QString, input);
    QFETCH(int, pos);
    QFETCH(int, state);
    QFETCH(QString, output);
    QFETCH(int, outputPos);

    IntegerOnlyNumberFormatter formatter;
    // Some rows are refused, which would otherwise sound the real beep.
    formatter.setBeepForTesting([] {});
    // validate() takes both arguments by reference, so input and pos hold its results afterwards.
    QCOMPARE(int(formatter.validate(input, pos)), state);
    QCOMPARE(input, output);
    QCOMPARE(pos, outputPos);
}

void TestIntegerOnlyNumberFormatter::lineEditKeepsOnlyWholeNumbers()
{
    QLineEdit edit;
    IntegerOnlyNumberFormatter formatter;
    int beepCount = 0;
    formatter.setBeepForTesting([&] { ++beepCount; });
    edit.setValidator(&formatter);

    // The space gives an empty text and a beep, 1 is taken, "1a" is refused with a beep, and 2
    // makes "12".
    QTest::keyClicks(&edit, QStringLiteral(" 1a2"));
    QCOMPARE(edit.text(), QStringLiteral("12"));
    // At least one beep each for the space and the letter; the line edit may validate more than
    // once per key, so the exact number is left open.
    QVERIFY(beepCount >= 2);
    QVERIFY(edit.hasAcceptableInput());

    // A lone minus sign is refused until negatives are allowed.
    edit.clear();
    QTest::keyClicks(&edit, QStringLiteral("-"));
    QCOMPARE(edit.text(), QString());
    // Changed while the formatter is installed: the next key already follows the new setting,
    // without another setValidator().
    formatter.setAllowsNegativeNumbers(true);
    // The minus must now stand alone in the field for one key press before the 7 turns it into a
    // number.
    QTest::keyClicks(&edit, QStringLiteral("-7"));
    QCOMPARE(edit.text(), QStringLiteral("-7"));
}

QTEST_MAIN(TestIntegerOnlyNumberFormatter)
#include "tst_integeronlynumberformatter.moc"

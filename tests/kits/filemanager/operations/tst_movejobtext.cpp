// The move rows' texts filled in for each item: placeholders filled in order, an argument that
// itself reads like a placeholder left as it is, and placeholders without an argument kept.
#include "filemanager/operations/LHMoveJobText_p.h"

#include <QTest>

class TestMoveJobText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs this with inOrder() by the _data suffix and runs inOrder() once for each row
    // added here.
    void inOrder_data();
    void inOrder();
    void each();
};

void TestMoveJobText::inOrder_data()
{
    // Column names and types must match the QFETCH calls in inOrder(); a mismatch shows only at
    // run time, not when compiling.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("expected");
    QTest::newRow("both") << "Moving %@ to %@"
                          << "a.txt"
                          << "dst"
                          << "Moving a.txt to dst";
    // Searching the already filled text again for the second placeholder would hit the one in the
    // file name and give "Moving 100dst.txt to %@".
    QTest::newRow("name like a placeholder") << "Moving %@ to %@"
                                             << "100%@.txt"
                                             << "dst"
                                             << "Moving 100%@.txt to dst";
    // A surplus argument is dropped: "b" appears nowhere in the result.
    QTest::newRow("one placeholder") << "Moving %@"
                                     << "a"
                                     << "b"
                                     << "Moving a";
    QTest::newRow("three placeholders") << "%@ %@ %@"
                                        << "a"
                                        << "b"
                                        << "a b %@";
    QTest::newRow("none") << "Moving"
                          << "a"
                          << "b"
                          << "Moving";
    // The text starts and ends with a placeholder, so "-" is its only literal part.
    QTest::newRow("at both ends") << "%@-%@"
                                  << ""
                                  << "b"
                                  << "-b";
}

void TestMoveJobText::inOrder()
{
    QFETCH(QString, text);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, expected);
    const LHMoveJobText filled(text, QLatin1StringView("%@"));
    QCOMPARE(filled.filledInOrder({first, second}), expected);
    // Filled again for the next item from the same parts.
    QCOMPARE(filled.filledInOrder({first, second}), expected);
}

// One value goes into every placeholder here, where filledInOrder() would use it up on the first
// and leave "(%li)" standing.
void TestMoveJobText::each()
{
    const LHMoveJobText title(QStringLiteral("Move %li Items... (%li)"), QLatin1StringView("%li"));
    QCOMPARE(title.filledWithEach(u"12"), QStringLiteral("Move 12 Items... (12)"));
    // The same object takes a shorter number next, so nothing of "12" may linger from the previous
    // fill.
    QCOMPARE(title.filledWithEach(u"1"), QStringLiteral("Move 1 Items... (1)"));
}

QTEST_GUILESS_MAIN(TestMoveJobText)
#include "tst_movejobtext.moc"

/*
 * Checks the string helpers for file names: which ending of a name counts as an extension, whether
 * a string is all whitespace, and the exchange of slashes and colons between shown and stored
 * names. Each test runs once per row of its _data method and fetches the row's columns by name, so
 * a new case needs only a new row. The paths in the rows are plain strings; no file is made for
 * them.
 */
#include "filemanager/model/StringExtras.h"
#include "filemanager/model/UrlExtras.h"

#include <QStandardPaths>
#include <QTest>

class TestStringExtras : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void validExtensions_data();
    void validExtensions();
    void whiteSpace_data();
    void whiteSpace();
    void slashAndColon_data();
    void slashAndColon();
};

void TestStringExtras::validExtensions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("valid");
    QTest::addColumn<QString>("withoutExtension");
    QTest::newRow("declared") << "report.pdf"
                              << "pdf"
                              << "report";
    // A dot is not enough: "final" is no declared type, so there is no extension and the name
    // stays whole.
    QTest::newRow("undeclared") << "report.final"
                                << ""
                                << "report.final";
    QTest::newRow("no extension") << "report"
                                  << ""
                                  << "report";
    // Only the last ending is taken off, which leaves archive.tar and not archive.
    QTest::newRow("two dots") << "archive.tar.gz"
                              << "gz"
                              << "archive.tar";
    QTest::newRow("path") << "/home/me/notes.md"
                          << "md"
                          << "/home/me/notes";
    QTest::newRow("dot in folder only") << "/home/me.d/notes"
                                        << ""
                                        << "/home/me.d/notes";
    QTest::newRow("leading dot is no extension") << ".txt"
                                                 << ""
                                                 << ".txt";
    QTest::newRow("trailing dot") << "name."
                                  << ""
                                  << "name.";
    QTest::newRow("our own package type") << "Letter.rtfd"
                                          << "rtfd"
                                          << "Letter";
    // The extension comes back in the case it was written in, JPG and not jpg.
    QTest::newRow("upper case") << "SCAN.JPG"
                                << "JPG"
                                << "SCAN";
}

void TestStringExtras::validExtensions()
{
    QFETCH(QString, name);
    QFETCH(QString, valid);
    QFETCH(QString, withoutExtension);
    QCOMPARE(validPathExtension(name), valid);
    // QCOMPARE takes a null and an empty QString as equal, so this line alone demands that "no
    // extension" is an empty string and not a null one.
    QVERIFY(!validPathExtension(name).isNull());
    QCOMPARE(stringByDeletingValidPathExtension(name), withoutExtension);
    // The URL form answers from its string.
    if (name.startsWith(QLatin1Char('/')))
        QCOMPARE(validPathExtension(QUrl::fromLocalFile(name)), valid);
}

void TestStringExtras::whiteSpace_data()
{
    QTest::addColumn<QString>("string");
    QTest::addColumn<bool>("allWhitespace");
    // An empty string counts as whitespace, since it holds no other character.
    QTest::newRow("empty") << "" << true;
    QTest::newRow("spaces") << "   " << true;
    QTest::newRow("tabs and line breaks") << "\t\n \r\n" << true;
    QTest::newRow("non-breaking space") << QStringLiteral("\u00a0") << true;
    QTest::newRow("text") << "  a " << false;
}

void TestStringExtras::whiteSpace()
{
    QFETCH(QString, string);
    QFETCH(bool, allWhitespace);
    QCOMPARE(isStringAllWhitespace(string), allWhitespace);
}

void TestStringExtras::slashAndColon_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stored");
    QTest::newRow("slash") << "a/b"
                           << "a:b";
    QTest::newRow("several") << "1/2/3"
                             << "1:2:3";
    QTest::newRow("neither") << "plain"
                             << "plain";
}

void TestStringExtras::slashAndColon()
{
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    // One row checks both directions: a/b is stored as a:b, and a:b is shown as a/b.
    QCOMPARE(filenameStringByEscapingSlashWithColon(shown), stored);
    QCOMPARE(filenameStringForUserInterfaceByReplacingColonsWithSlashes(stored), shown);
}

QTEST_GUILESS_MAIN(TestStringExtras)
#include "tst_stringextras.moc"

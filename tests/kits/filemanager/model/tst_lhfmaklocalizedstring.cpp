#include "filemanager/model/LHFMAKLocalizedString.h"

#include <QCoreApplication>
#include <QTest>
#include <QTranslator>

namespace {

// A table with one text of the kit and one of another deliverable.
class Table : public QTranslator
{
public:
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "LHFileManagerApplicationKit") == 0 &&
            qstrcmp(sourceText, "Cancel") == 0)
            return QStringLiteral("Abbrechen");
        if (qstrcmp(context, "LHViewBasedToolbarKit") == 0 && qstrcmp(sourceText, "Delete") == 0)
            return QStringLiteral("Löschen");
        return QString();
    }
    bool isEmpty() const override { return false; }
};

} // namespace

class TestLHFMAKLocalizedString : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void lookup_data();
    void lookup();

private:
    Table m_table;
};

void TestLHFMAKLocalizedString::initTestCase()
{
    QVERIFY(QCoreApplication::installTranslator(&m_table));
}

void TestLHFMAKLocalizedString::lookup_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("in the kit's table") << QStringLiteral("Cancel") << QStringLiteral("Abbrechen");
    QTest::newRow("missing") << QStringLiteral("Move to Trash") << QStringLiteral("Move to Trash");
    QTest::newRow("only in another deliverable's table")
        << QStringLiteral("Delete") << QStringLiteral("Delete");
    QTest::newRow("missing, not ASCII, with a placeholder")
        << QStringLiteral("“%1” can’t be moved…") << QStringLiteral("“%1” can’t be moved…");
    QTest::newRow("empty") << QString() << QString();
}

void TestLHFMAKLocalizedString::lookup()
{
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(LHFMAK_LocalizedString(key), expected);
}

QTEST_GUILESS_MAIN(TestLHFMAKLocalizedString)
#include "tst_lhfmaklocalizedstring.moc"

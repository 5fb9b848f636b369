/*
 * Checks what the kit's text lookup returns for a key: the installed translator's text, the
 * wording from the kit's English table, or the key itself when nobody has worded it. A small
 * translator held by the test object supplies the translated texts. A last test scans the kit's
 * own sources and looks up each literal shaped like a key, so a new key without wording fails
 * here.
 */
#include "filemanager/model/LHFMAKLocalizedString.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QTranslator>

namespace {

// A table with one text of the kit and one of another deliverable.
class Table : public QTranslator
{
public:
    // Both context and source text must match. The null string at the end means that there is no
    // translation, which lets the lookup fall back.
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "LHFileManagerApplicationKit") == 0 &&
            qstrcmp(sourceText, "Cancel") == 0)
            return QStringLiteral("Abbrechen");
        if (qstrcmp(context, "LHViewBasedToolbarKit") == 0 && qstrcmp(sourceText, "Delete") == 0)
            return QStringLiteral("Löschen");
        return QString();
    }
    // A QTranslator without a loaded file counts as empty, and installTranslator() answers false
    // for an empty one, which would fail initTestCase().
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
    void everyKeyTheKitLooksUpHasAnEnglishText();

private:
    // A member because the application keeps only a pointer to it; it has to live through all the
    // lookups.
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
    // The table does hold "Löschen" for this word, but under another context, so the key must come
    // back unchanged.
    QTest::newRow("only in another deliverable's table")
        << QStringLiteral("Delete") << QStringLiteral("Delete");
    QTest::newRow("missing, not ASCII, with a placeholder")
        << QStringLiteral("“%1” can’t be moved…") << QStringLiteral("“%1” can’t be moved…");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("a key of the kit's English table")
        << QStringLiteral("COULD_NOT_RENAME_FILE_ERROR_ALERT_MESSAGE")
        << QStringLiteral("The file could not be renamed.");
    QTest::newRow("another key of the kit's English table")
        << QStringLiteral("COULD_NOT_RENAME_FILE_NAME_BEGINS_WITH_DOT_CHOOSE_ANOTHER_NAME")
        << QStringLiteral(
               "A name can’t be empty or begin with a period (“.”). Please choose another name.");
    QTest::newRow("a key nobody worded")
        << QStringLiteral("NOT_A_KEY_OF_THE_KIT") << QStringLiteral("NOT_A_KEY_OF_THE_KIT");
}

void TestLHFMAKLocalizedString::lookup()
{
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(LHFMAK_LocalizedString(key), expected);
}

// A text looked up by a key of capitals and underscores shows that key on the screen unless the
// kit's table words it: every such literal in the kit's sources must come back worded.
void TestLHFMAKLocalizedString::everyKeyTheKitLooksUpHasAnEnglishText()
{
    const QString kit = QStringLiteral(QB_TEST_SUPPORT_DIR "/../../kits/filemanager");
    // Matches a whole quoted literal of capitals and digits with at least one underscore:
    // "NOT_A_KEY" fits, "CANCEL" does not. It does not check how the literal is used, so one of
    // this shape that is never looked up needs a wording too.
    static const QRegularExpression keyLiteral(
        QStringLiteral("\"([A-Z][A-Z0-9]*(?:_[A-Z0-9]+)+)\""));
    QStringList keys;
    QDirIterator sources(kit, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                         QDirIterator::Subdirectories);
    while (sources.hasNext()) {
        QFile source(sources.next());
        QVERIFY2(source.open(QIODevice::ReadOnly), qPrintable(source.fileName()));
        const QString text = QString::fromUtf8(source.readAll());
        for (const QRegularExpressionMatch &match : keyLiteral.globalMatch(text)) {
            const QString key = match.captured(1);
            // An unworded key comes back as it is, so equality is the sign of a missing text.
            QVERIFY2(LHFMAK_LocalizedString(key) != key,
                     qPrintable(source.fileName() + QStringLiteral(": ") + key));
            keys.append(key);
        }
    }
    // The scan found the kit's sources: the keys of the rename alerts are among them.
    QVERIFY2(keys.contains(QStringLiteral("COULD_NOT_RENAME_FILE_ERROR_ALERT_MESSAGE")),
             qPrintable(kit));
}

QTEST_GUILESS_MAIN(TestLHFMAKLocalizedString)
#include "tst_lhfmaklocalizedstring.moc"

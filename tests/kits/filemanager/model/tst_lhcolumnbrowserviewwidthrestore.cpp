/*
 * Checks a record that pairs a folder URL with a column width, and the default width that is
 * cached for the process and kept in user defaults. Qt Test calls the slots in declaration order,
 * which matters at the start: the home is redirected first, then the default width is tested while
 * store and cache are still untouched. The later tests build their own records and cover identity,
 * URL form, archiving and the text description. Archives are made both by the real archiver and by
 * hand, the latter to reach incomplete or mistyped input.
 */
#include "support/FolderFixtures.h"

#include "filemanager/model/LHColumnBrowserViewWidthRestore.h"
#include "filemanager/model/LHUserDefaults.h"

#include "platform/archives/KeyedArchive.h"
#include "platform/archives/PropertyList.h"
#include "platform/runtime/NotificationCenter.h"

#include <QHash>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <limits>

using namespace platform;
using Record = LHColumnBrowserViewWidthRestore;

namespace {

// Lets the tests read and write the store directly, past the cached default.
const QString DefaultWidthKey = QStringLiteral("DefaultColumnWidthsInColumnView");

// Builds the archive by hand because encoding a Record could not leave out a field or give it the
// wrong type. The class name is inserted last, so it replaces a "$class" entry in the fields.
QByteArray archiveOf(const QVariantMap &fields)
{
    QVariantMap root = fields;
    root.insert(QStringLiteral("$class"), QStringLiteral("LHColumnBrowserViewWidthRestore"));
    return PropertyList::toData(
        QVariantMap {{QStringLiteral("$archiver"), QStringLiteral("QuillboxKeyedArchive")},
                     {QStringLiteral("$version"), qint64(1)},
                     {QStringLiteral("$top"), QVariantMap {{QStringLiteral("root"), root}}}},
        PropertyList::Format::Binary);
}

} // namespace

class TestLHColumnBrowserViewWidthRestore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void defaultWidth();
    void equalityAndHash();
    void keepsFilePathForm();
    void archiveRoundTrip();
    void decodesPartialArchives_data();
    void decodesPartialArchives();
    void description();

private:
    // A member rather than a local, since the directory is deleted on destruction and has to
    // outlast every test.
    QTemporaryDir m_home;
};

void TestLHColumnBrowserViewWidthRestore::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Must precede the first use of the defaults. A failure here makes Qt Test skip the test
    // functions.
    QVERIFY(fixtures::useAsHome(m_home.path()));
}

// Runs first: the default is cached for the whole process.
void TestLHColumnBrowserViewWidthRestore::defaultWidth()
{
    LHUserDefaults *defaults = LHUserDefaults::standardUserDefaults();
    // Has to be checked before the first defaultColumnWidth() call, because that read stores 130.
    QVERIFY(!defaults->objectForKey(DefaultWidthKey).isValid());
    QCOMPARE(Record::minColumnWidth(), 130.0);

    // A fresh store: 130, written to the store on the first read.
    QCOMPARE(Record::defaultColumnWidth(), 130.0);
    QCOMPARE(defaults->objectForKey(DefaultWidthKey), QVariant(130.0));

    Record::setDefaultColumnWidth(200);
    QCOMPARE(Record::defaultColumnWidth(), 200.0);
    QCOMPARE(defaults->doubleForKey(DefaultWidthKey), 200.0);

    // Out of range: stored unchecked, corrected on the next read.
    Record::setDefaultColumnWidth(600);
    // Look at the store before calling the getter, which replaces the 600 with 130.
    QCOMPARE(defaults->doubleForKey(DefaultWidthKey), 600.0);
    QCOMPARE(Record::defaultColumnWidth(), 130.0);
    QCOMPARE(defaults->doubleForKey(DefaultWidthKey), 130.0);

    // Setting what is cached writes nothing.
    int changes = 0;
    // The cache holds 130 from the read above. The observer captures a local by reference, so it
    // is removed before the function ends.
    const ObserverToken token = NotificationCenter::defaultCenter().addObserver(
        LHUserDefaultsDidChangeNotification, defaults, [&](const Notification &) { ++changes; });
    Record::setDefaultColumnWidth(130);
    NotificationCenter::defaultCenter().removeObserver(token);
    QCOMPARE(changes, 0);

    // With the cache out of range, the store is read again.
    Record::setDefaultColumnWidth(-1);
    // The cached -1 is unusable, so the 250 written directly to the store is picked up, and being
    // in range it is returned unchanged.
    defaults->setDoubleForKey(250, DefaultWidthKey);
    QCOMPARE(Record::defaultColumnWidth(), 250.0);
    Record::setDefaultColumnWidth(std::numeric_limits<double>::infinity());
    // Infinity counts as out of range too, and text gives no usable width, so the read falls back
    // to 130 and overwrites the text.
    defaults->setObjectForKey(QStringLiteral("wide"), DefaultWidthKey);
    QCOMPARE(Record::defaultColumnWidth(), 130.0);
    QCOMPARE(defaults->objectForKey(DefaultWidthKey), QVariant(130.0));

    QVERIFY(Record(130, QUrl::fromLocalFile(QStringLiteral("/a/"))).isDefaultColumnWidth());
    // The default is 130 again at this point; a difference of 0.0001 is already enough to count as
    // a custom width.
    QVERIFY(!Record(130.0001, QUrl::fromLocalFile(QStringLiteral("/a/"))).isDefaultColumnWidth());
}

void TestLHColumnBrowserViewWidthRestore::equalityAndHash()
{
    const QUrl folder = QUrl::fromLocalFile(QStringLiteral("/home/u/Documents/"));
    const Record narrow(150, folder);
    const Record wide(300, folder);
    const Record other(150, QUrl::fromLocalFile(QStringLiteral("/home/u/Music/")));

    // Width plays no part in identity: 150 and 300 for the same folder are equal.
    QVERIFY(narrow == wide);
    QVERIFY(!(narrow == other));
    QVERIFY(narrow == folder);
    QVERIFY(narrow.isEqualToURL(folder));
    // The trailing slash is significant.
    QVERIFY(!narrow.isEqualToURL(QUrl::fromLocalFile(QStringLiteral("/home/u/Documents"))));
    // Equal values must hash alike, both between records and between a record and its bare URL.
    QCOMPARE(qHash(narrow), qHash(folder));
    QCOMPARE(qHash(narrow), qHash(wide));

    // A list of records is searched by folder URL alone.
    const QList<Record> records {other, wide};
    QCOMPARE(std::find(records.cbegin(), records.cend(), folder) - records.cbegin(), 1);
    // narrow and wide collapse into one entry, leaving two.
    QCOMPARE(QSet<Record>({narrow, wide, other}).size(), 2);

    const Record noFolder;
    // Differs from plain QUrl equality, where two empty URLs are equal.
    QVERIFY(!noFolder.isEqualToURL(QUrl()));
}

void TestLHColumnBrowserViewWidthRestore::keepsFilePathForm()
{
    // The query and fragment are dropped and %20 becomes a space, while the trailing slash stays.
    const Record record(180, QUrl(QStringLiteral("file:///home/u/b%20c/?query#fragment")));
    QCOMPARE(record.urlForColumn(), QUrl::fromLocalFile(QStringLiteral("/home/u/b c/")));
    QCOMPARE(record.urlForColumn().toString(), QStringLiteral("file:///home/u/b c/"));
}

void TestLHColumnBrowserViewWidthRestore::archiveRoundTrip()
{
    // One path ends in a slash and one does not, and 130.0001 would expose a width rounded to the
    // default.
    const QList<Record> records {
        Record(130.0001, QUrl::fromLocalFile(QStringLiteral("/home/u/b/"))),
        Record(222.5, QUrl::fromLocalFile(QStringLiteral("/home/u/file")))};
    KeyedArchiver archiver;
    archiver.encodeArrayOfObjects(records, QStringLiteral("widths"));
    const KeyedUnarchiver coder(archiver.encodedData());
    const auto back = coder.decodeArrayOfObjectsOfClassForKey<Record>(QStringLiteral("widths"));
    QVERIFY(back);
    QCOMPARE(back->size(), 2);
    for (int i = 0; i < 2; ++i) {
        // URL and width are compared separately because record equality would not notice a lost
        // width.
        QCOMPARE(back->at(i).urlForColumn().toString(), records.at(i).urlForColumn().toString());
        QCOMPARE(back->at(i).columnWidth(), records.at(i).columnWidth());
    }
}

void TestLHColumnBrowserViewWidthRestore::decodesPartialArchives_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<bool>("decodes");
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<double>("width");

    // Spelled out here so that changing a key in the class, which would make existing archives
    // unreadable, fails the test.
    const QString path = QStringLiteral("ColumnBrowserWidthURLPathKey");
    const QString value = QStringLiteral("ColumnBrowserWidthValueKey");
    QTest::newRow("both") << archiveOf({{path, QStringLiteral("/a/")}, {value, 140.0}}) << true
                          << QUrl::fromLocalFile(QStringLiteral("/a/")) << 140.0;
    QTest::newRow("integer width")
        << archiveOf({{path, QStringLiteral("/a")}, {value, qint64(150)}}) << true
        << QUrl::fromLocalFile(QStringLiteral("/a")) << 150.0;
    // A missing field does not fail decoding: the URL stays empty, and below a missing width
    // becomes 0, not the default 130.
    QTest::newRow("no path") << archiveOf({{value, 140.0}}) << true << QUrl() << 140.0;
    QTest::newRow("no width") << archiveOf({{path, QStringLiteral("/a/")}}) << true
                              << QUrl::fromLocalFile(QStringLiteral("/a/")) << 0.0;
    // A field of the wrong type rejects the whole record. The URL and width in rows that do not
    // decode are placeholders and are not compared.
    QTest::newRow("width as text")
        << archiveOf({{path, QStringLiteral("/a/")}, {value, QStringLiteral("140")}}) << false
        << QUrl() << 0.0;
    QTest::newRow("path as number")
        << archiveOf({{path, qint64(1)}, {value, 140.0}}) << false << QUrl() << 0.0;
    // A well-formed archive whose root is a URL, so only the class is wrong.
    QTest::newRow("another class")
        << KeyedArchiver::archivedDataWithRootObject(QUrl::fromLocalFile(QStringLiteral("/a/")))
        << false << QUrl() << 0.0;
}

void TestLHColumnBrowserViewWidthRestore::decodesPartialArchives()
{
    QFETCH(QByteArray, archive);
    QFETCH(bool, decodes);
    QFETCH(QUrl, url);
    QFETCH(double, width);

    const std::optional<Record> record = KeyedUnarchiver::unarchivedObjectOfClass<Record>(archive);
    QCOMPARE(bool(record), decodes);
    if (record) {
        QCOMPARE(record->urlForColumn(), url);
        QCOMPARE(record->columnWidth(), width);
        // The "no path" row decodes to an empty URL, which must not match even itself; the other
        // decoded rows must match.
        QCOMPARE(record->isEqualToURL(url), !url.isEmpty());
    }
}

void TestLHColumnBrowserViewWidthRestore::description()
{
    // The width is printed with six decimals, so 150.5 becomes 150.500000.
    QCOMPARE(Record(150.5, QUrl::fromLocalFile(QStringLiteral("/home/u/"))).description(),
             QStringLiteral(
                 "Column Browser Width Restore Column URL: file:///home/u/\nWidth: 150.500000"));
}

// The moc include that follows is needed because the Q_OBJECT class is defined in a source file,
// not a header.
QTEST_MAIN(TestLHColumnBrowserViewWidthRestore)
#include "tst_lhcolumnbrowserviewwidthrestore.moc"

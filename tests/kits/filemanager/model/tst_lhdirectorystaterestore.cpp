// The view-state record on its own: a new record's values, what a state file's data decodes to,
// the list widths' text, dirtiness, the manual order and the column widths.
#include "support/FolderFixtures.h"

#include "StateFileData.h"

#include "filemanager/model/LHColumnBrowserViewWidthRestore.h"
#include "filemanager/model/LHDirectoryStateRestore.h"
#include "filemanager/model/LHDirectoryStateRestoreCleanUpUtility.h"
#include "filemanager/model/LHDirectoryStateRestoreDatabase.h"

#include "platform/archives/PropertyList.h"
#include "platform/files/Bookmark.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

using namespace platform;
using Widths = LHDirectoryTreeListViewColumnWidths;

namespace {

// NaN makes each ordered comparison false, so a range check written as "below minimum or above
// maximum" would let it through. The rows using it show that it is caught as well.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// Builds one column width entry in its archived form. The "$class" value is what the decoder
// matches before it accepts the entry, and the width is a QVariant so that rows can pass reals,
// integers, NaN or infinity.
QVariantMap columnEntry(const QString &path, const QVariant &width)
{
    return {{QStringLiteral("$class"), QStringLiteral("LHColumnBrowserViewWidthRestore")},
            {QStringLiteral("ColumnBrowserWidthURLPathKey"), path},
            {QStringLiteral("ColumnBrowserWidthValueKey"), width}};
}

// Makes a file URL without a trailing slash. The sort test needs only names, so nothing has to
// exist at this path.
QUrl fileUrl(const QString &name)
{
    return QUrl::fromLocalFile(QStringLiteral("/data/folder/") + name);
}

} // namespace

// The tests get a record either as a new one for a folder or by decoding hand-built archive data,
// then read it back through its accessors. The setting that ties the view type to dirtiness is
// static and so shared by all records, which is why tests that depend on it set it themselves
// first.
class TestLHDirectoryStateRestore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void newRecordDefaults();
    void decodesNumbersSafely_data();
    void decodesNumbersSafely();
    void decodesFlagsAndDefaults();
    void decodesColumnWidthEntries();
    void refusesValuesOfAnotherKind_data();
    void refusesValuesOfAnotherKind();
    void pathsOnlyWhenAsked();
    void listWidthsText_data();
    void listWidthsText();
    void archiveRoundTrip();
    void marksDirtyOnlyOnSavedChanges_data();
    void marksDirtyOnlyOnSavedChanges();
    void viewTypeAloneFollowsSetting();
    void changeCountWraps();
    void sortsBySavedOrder();
    void columnWidths();
    void columnWidthsKeepThreeHundred();
    void copyStartsCountsAfresh();

private:
    QTemporaryDir m_home;
    // A real folder, separate from the home, because the bookmark written at a save has to lead
    // back to something that exists.
    QTemporaryDir m_dir;
};

void TestLHDirectoryStateRestore::initTestCase()
{
    QVERIFY(m_home.isValid());
    QVERIFY(m_dir.isValid());
    // The home must be switched before the database is initialized, so that a location it derives
    // from the home falls inside the temporary directory.
    QVERIFY(fixtures::useAsHome(m_home.path()));
    LHDirectoryStateRestoreDatabase::initialize();
    // Waits so that no clean-up work is still running beside the first test.
    LHDirectoryStateRestoreCleanUpUtility::waitUntilFinishedForTesting();
}

// A new record does not start with the values that an archive without keys decodes to. New: policy
// -1, zoom 0.1, an empty visible rectangle, date added shown. Decoded from nothing: policy 0, zoom
// 0.0, no rectangle, date added hidden. Code that changes one set of defaults must not assume the
// other follows.
void TestLHDirectoryStateRestore::newRecordDefaults()
{
    const QUrl folder = QUrl::fromLocalFile(m_dir.path() + QLatin1Char('/'));
    const LHDirectoryStateRestorePtr record =
        LHDirectoryStateRestore::createNewStateRestoreFileForDirectory(folder);
    QCOMPARE(record->arrangeFilesPolicy(), -1);
    QCOMPARE(record->defaultViewType(), -1);
    QVERIFY(record->filePathsOrdered().isEmpty());
    QVERIFY(record->columnWidthsToPersist().isEmpty());
    // The optional holds a value, an empty rectangle. That differs from std::nullopt, which a
    // decoded record without the key returns.
    QCOMPARE(record->documentVisibleRectValue(), std::optional<QRectF>(QRectF()));
    QCOMPARE(record->zoomValue(), 0.1);
    QCOMPARE(record->itemSizeInIconView(), QSizeF(124, 124));
    // The size above is the standard one and was not read from an archive, and this flag tells the
    // two cases apart.
    QVERIFY(!record->dearchivedItemSizeInIconViewValue());
    QVERIFY(record->hideDateCreatedListViewColumn());
    QVERIFY(record->hideDateLastOpenedListViewColumn());
    QVERIFY(!record->hideDateModifiedListViewColumn());
    QVERIFY(!record->hideFileSizeListViewColumn());
    QVERIFY(!record->hideFileKindListViewColumn());
    QVERIFY(!record->hideDateAddedListViewColumn());
    QCOMPARE(record->listViewColumnWidths(), Widths());
    QCOMPARE(record->changeCount(), 0u);
    QCOMPARE(record->lastSavedChangeCount(), 0u);
    // Both counts are 0. Dirtiness follows from the change count having moved away from the last
    // saved one, so a new record starts unchanged.
    QVERIFY(!record->isDirty());
    QVERIFY(record->bookmarkData().isEmpty());
    QCOMPARE(record->fileReferenceURLForParentDirectory().filePathURL(), folder);
    QVERIFY(record->isContentDiscarded());
}

// Each row has values of the right kind, so decoding succeeds and only the single field falls
// back. A missing zoom stays 0.0, while one that is present but outside its range or not finite
// becomes 0.1. Values of the wrong kind are a different case and refuse the whole record.
void TestLHDirectoryStateRestore::decodesNumbersSafely_data()
{
    QTest::addColumn<QVariantMap>("fields");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QSizeF>("itemSize");
    QTest::addColumn<bool>("dearchivedSize");
    QTest::addColumn<qint64>("policy");

    const QString zoom = QStringLiteral("FilePathsInIconViewZoomValueKey");
    const QString size = QStringLiteral("ItemSizeInIconViewKey");
    const QString policy = QStringLiteral("FilePathsArrangeByPolicyKey");
    const QSizeF standard(124, 124);

    QTest::newRow("nothing") << QVariantMap() << 0.0 << standard << false << qint64(0);
    QTest::newRow("zoom in range")
        << QVariantMap {{zoom, 0.45}} << 0.45 << standard << false << qint64(0);
    QTest::newRow("zoom 1.5") << QVariantMap {{zoom, 1.5}} << 0.1 << standard << false << qint64(0);
    QTest::newRow("zoom -0.2") << QVariantMap {{zoom, -0.2}} << 0.1 << standard << false
                               << qint64(0);
    QTest::newRow("zoom NaN") << QVariantMap {{zoom, NaN}} << 0.1 << standard << false << qint64(0);
    QTest::newRow("zoom infinite")
        << QVariantMap {{zoom, -Inf}} << 0.1 << standard << false << qint64(0);
    // One bad side rejects the whole size. If the sides were only clamped, 0 x 50 would become 80
    // x 80, but the result is the standard 124 x 124 and the size does not count as read.
    QTest::newRow("size 0 x 50") << QVariantMap {{size, QVariantList {0.0, 50.0}}} << 0.0
                                 << standard << false << qint64(0);
    QTest::newRow("size NaN") << QVariantMap {{size, QVariantList {NaN, 200.0}}} << 0.0 << standard
                              << false << qint64(0);
    QTest::newRow("size infinite")
        << QVariantMap {{size, QVariantList {Inf, Inf}}} << 0.0 << standard << false << qint64(0);
    // Reals and integers may be mixed within one size.
    QTest::newRow("size in range") << QVariantMap {{size, QVariantList {200.0, qint64(150)}}} << 0.0
                                   << QSizeF(200, 150) << true << qint64(0);
    // Positive finite sides are clamped one by one: 10 rises to 80 and 1e9 drops to 8192. The size
    // still counts as read from the archive.
    QTest::newRow("size clamped") << QVariantMap {{size, QVariantList {10.0, 1e9}}} << 0.0
                                  << QSizeF(80, 8192) << true << qint64(0);
    QTest::newRow("policy") << QVariantMap {{policy, qint64(23)}} << 0.0 << standard << false
                            << qint64(23);
    QTest::newRow("policy as real")
        << QVariantMap {{policy, 5.0}} << 0.0 << standard << false << qint64(5);
    // Converting NaN to an integer is undefined in C++, so it has to be caught before the
    // conversion. The policy then ends up as 0, the same as when the key is missing.
    QTest::newRow("policy NaN") << QVariantMap {{policy, NaN}} << 0.0 << standard << false
                                << qint64(0);
}

void TestLHDirectoryStateRestore::decodesNumbersSafely()
{
    QFETCH(QVariantMap, fields);
    QFETCH(double, zoom);
    QFETCH(QSizeF, itemSize);
    QFETCH(bool, dearchivedSize);
    QFETCH(qint64, policy);
    // Passing true also decodes the file order and the bookmark. The numbers tested here are read
    // either way.
    const LHDirectoryStateRestorePtr record =
        LHDirectoryStateRestore::stateRestoreFromData(stateData(fields), true);
    QVERIFY(record);
    QCOMPARE(record->zoomValue(), zoom);
    QCOMPARE(record->itemSizeInIconView(), itemSize);
    QCOMPARE(record->dearchivedItemSizeInIconViewValue(), dearchivedSize);
    QCOMPARE(record->arrangeFilesPolicy(), policy);
}

void TestLHDirectoryStateRestore::decodesFlagsAndDefaults()
{
    // A record of an older version: no newer hidden-column keys, four list widths.
    const LHDirectoryStateRestorePtr old = LHDirectoryStateRestore::stateRestoreFromData(
        stateData({{QStringLiteral("ListViewHideFileSizeColumnKey"), true},
                   {QStringLiteral("ListViewColumnWidthsKey"),
                    QStringLiteral("{100.000000,120.000000,80.000000,90.000000}")}}),
        true);
    QVERIFY(old);
    // The three newer date columns count as hidden when their key is missing, so an old record
    // does not suddenly show columns it knew nothing about. The older columns, such as date
    // modified and kind, count as shown.
    QVERIFY(old->hideDateCreatedListViewColumn());
    QVERIFY(old->hideDateLastOpenedListViewColumn());
    QVERIFY(old->hideDateAddedListViewColumn());
    QVERIFY(old->hideFileSizeListViewColumn());
    QVERIFY(!old->hideDateModifiedListViewColumn());
    QVERIFY(!old->hideFileKindListViewColumn());
    // The four stored widths are kept and the three missing ones are filled with 83, 120 and 86.
    QCOMPARE(old->listViewColumnWidths(), (Widths {100, 120, 80, 90, 83, 120, 86}));
    QCOMPARE(old->defaultViewType(), -1);
    // No stored rectangle stays recognizable as such, unlike a stored empty one.
    QCOMPARE(old->documentVisibleRectValue(), std::nullopt);
    QVERIFY(!old->isVolumeMount());
    QVERIFY(!old->lastSaveDate().isValid());
    QVERIFY(old->columnWidthsToPersist().isEmpty());

    // A stored false must win over the hidden default, so the decoder has to distinguish a missing
    // key from a false value.
    const LHDirectoryStateRestorePtr shown = LHDirectoryStateRestore::stateRestoreFromData(
        stateData({{QStringLiteral("ListViewHideDateCreatedColumnKey"), false},
                   {QStringLiteral("ListViewHideDateLastOpenedColumnKey"), false},
                   {QStringLiteral("ListViewHideDateAddedColumnKey"), false},
                   {QStringLiteral("InitialViewTypeKey"), qint64(2)},
                   {QStringLiteral("FilePathsInIconViewVisibleRectKey"),
                    QVariantList {1.0, 2.0, 300.0, 400.0}}}),
        true);
    QVERIFY(shown);
    QVERIFY(!shown->hideDateCreatedListViewColumn());
    QVERIFY(!shown->hideDateLastOpenedListViewColumn());
    QVERIFY(!shown->hideDateAddedListViewColumn());
    QCOMPARE(shown->defaultViewType(), 2);
    QCOMPARE(shown->documentVisibleRectValue(), std::optional<QRectF>(QRectF(1, 2, 300, 400)));
}

void TestLHDirectoryStateRestore::decodesColumnWidthEntries()
{
    // Entries that are not finite positive widths are dropped; a folder counts once.
    const LHDirectoryStateRestorePtr record = LHDirectoryStateRestore::stateRestoreFromData(
        stateData({{QStringLiteral("ColumnViewColumnWidthsKey"),
                    QVariantList {columnEntry(QStringLiteral("/a/"), 210.0),
                                  columnEntry(QStringLiteral("/b/"), NaN),
                                  columnEntry(QStringLiteral("/c/"), 0.0),
                                  columnEntry(QStringLiteral("/d/"), -40.0),
                                  columnEntry(QStringLiteral("/e/"), Inf),
                                  columnEntry(QStringLiteral("/a/"), 300.0),
                                  columnEntry(QStringLiteral("/f/"), qint64(180))}}}),
        true);
    QVERIFY(record);
    const QList<LHColumnBrowserViewWidthRestore> entries = record->columnWidthsToPersist();
    // Of the seven entries, /b/ to /e/ go because their widths are NaN, 0, -40 and infinity, and
    // the second /a/ goes as a duplicate. /a/ and /f/ remain, in archive order.
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(0).urlForColumn(), QUrl::fromLocalFile(QStringLiteral("/a/")));
    // The first entry for a folder wins, so 210 stays and the later 300 is ignored.
    QCOMPARE(entries.at(0).columnWidth(), 210.0);
    QCOMPARE(entries.at(1).urlForColumn(), QUrl::fromLocalFile(QStringLiteral("/f/")));
    // The width of /f/ was stored as the integer 180 and is accepted like a real.
    QCOMPARE(record->persistedColumnViewWidthForRestorableColumnAtURL(
                 QUrl::fromLocalFile(QStringLiteral("/f/"))),
             180.0);
}

// A value of the wrong kind makes the whole decode fail with a null record. This is stricter than
// for a number that is merely out of range, where only that field falls back.
void TestLHDirectoryStateRestore::refusesValuesOfAnotherKind_data()
{
    QTest::addColumn<QVariantMap>("fields");
    QTest::newRow("zoom as text") << QVariantMap {
        {QStringLiteral("FilePathsInIconViewZoomValueKey"), QStringLiteral("0.5")}};
    QTest::newRow("size as text") << QVariantMap {
        {QStringLiteral("ItemSizeInIconViewKey"), QStringLiteral("{1,2}")}};
    // The elements are numbers, but a size needs exactly two of them, so the count is checked too.
    QTest::newRow("size of three")
        << QVariantMap {{QStringLiteral("ItemSizeInIconViewKey"), QVariantList {1.0, 2.0, 3.0}}};
    // An integer 1 is not taken as true: flags must be stored as booleans.
    QTest::newRow("flag as number")
        << QVariantMap {{QStringLiteral("ListViewHideFileSizeColumnKey"), qint64(1)}};
    // The kind check reaches into lists. The order must hold strings, and one number in it is
    // enough to refuse the record.
    QTest::newRow("order of numbers") << QVariantMap {
        {QStringLiteral("FilePathsOrderedPreservationKeyV2"), QVariantList {qint64(1)}}};
    // Nested objects are checked by class name, so an entry of some other class is not skipped but
    // fails the record.
    QTest::newRow("column entry of another class") << QVariantMap {
        {QStringLiteral("ColumnViewColumnWidthsKey"),
         QVariantList {QVariantMap {{QStringLiteral("$class"), QStringLiteral("URL")}}}}};
    QTest::newRow("date as text") << QVariantMap {
        {QStringLiteral("dateLastSavedKey"), QStringLiteral("yesterday")}};
}

void TestLHDirectoryStateRestore::refusesValuesOfAnotherKind()
{
    QFETCH(QVariantMap, fields);
    QVERIFY(!LHDirectoryStateRestore::stateRestoreFromData(stateData(fields), true));
    // Bytes that are no archive, and no bytes at all, give null as well. Callers must test the
    // result before using it.
    QVERIFY(!LHDirectoryStateRestore::stateRestoreFromData(QByteArray("not an archive"), true));
    QVERIFY(!LHDirectoryStateRestore::stateRestoreFromData(QByteArray(), true));
}

void TestLHDirectoryStateRestore::pathsOnlyWhenAsked()
{
    const QByteArray data =
        stateData({{QStringLiteral("FilePathsOrderedPreservationKeyV2"),
                    QStringList {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("b")}},
                   {QStringLiteral("dirBookmarkKey"), QByteArray("bookmark")},
                   {QStringLiteral("FilePathsInIconViewZoomValueKey"), 0.3}});
    const LHDirectoryStateRestorePtr full =
        LHDirectoryStateRestore::stateRestoreFromData(data, true);
    QVERIFY(full);
    // Repeated names are dropped and the first position counts: b, a, b is read as b, a.
    QCOMPARE(full->filePathsOrdered(), (QStringList {QStringLiteral("b"), QStringLiteral("a")}));
    QCOMPARE(full->bookmarkData(), QByteArray("bookmark"));

    // With false the same data yields a record without order and bookmark, while settings such as
    // the zoom are still read. An empty order here therefore does not mean that none was saved.
    const LHDirectoryStateRestorePtr light =
        LHDirectoryStateRestore::stateRestoreFromData(data, false);
    QVERIFY(light);
    QVERIFY(light->filePathsOrdered().isEmpty());
    QVERIFY(light->bookmarkData().isEmpty());
    QCOMPARE(light->zoomValue(), 0.3);

    // A plain keyed unarchiver is not ours and decodes everything.
    const auto plain = KeyedUnarchiver(data).decodeObjectOfClassForKey<LHDirectoryStateRestore>(
        QStringLiteral("FilePathsOrderRestoreHintKey"));
    QVERIFY(plain);
    // Two and not three, because the duplicate b is dropped on this path as well.
    QCOMPARE(plain->filePathsOrdered().size(), 2);
}

// The number of values decides first. Texts with four, five or seven values are read and missing
// trailing ones are filled in. Texts with three, eight or no values are refused as a whole, with a
// warning and default widths.
void TestLHDirectoryStateRestore::listWidthsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Widths>("widths");
    QTest::addColumn<bool>("warns");

    QTest::newRow("four values") << QStringLiteral("{100,120,80,90}")
                                 << Widths {100, 120, 80, 90, 83, 120, 86} << false;
    QTest::newRow("seven values") << QStringLiteral("{100.5,120,80,90,70,60,50}")
                                  << Widths {100.5, 120, 80, 90, 70, 60, 50} << false;
    // Seven zeros read as the default widths, but unlike a refused text they cause no warning.
    QTest::newRow("seven zeros") << QStringLiteral("{0,0,0,0,0,0,0}") << Widths() << false;
    QTest::newRow("five values, last two defaulted")
        << QStringLiteral("{1,2,3,4,5}") << Widths {1, 2, 3, 4, 5, 120, 86} << false;
    QTest::newRow("three values") << QStringLiteral("{1,2,3}") << Widths() << true;
    QTest::newRow("eight values") << QStringLiteral("{1,2,3,4,5,6,7,8}") << Widths() << true;
    QTest::newRow("empty") << QString() << Widths() << true;
    // Unusable values keep their place in the list. In the first four places nan, inf and -5
    // become 0 and 90 stays. In the last three, nan, 0 and 1e999, which overflows a double, become
    // the defaults 83, 120 and 86.
    QTest::newRow("not finite or not positive dropped")
        << QStringLiteral("{nan,inf,-5,90,nan,0,1e999}") << Widths {0, 0, 0, 90, 83, 120, 86}
        << false;
    // Spaces around a number are ignored, "20abc" is read up to its last digit as 20, and "x"
    // gives 0 without shifting the 40 after it.
    QTest::newRow("spaces and garbage")
        << QStringLiteral("{ 10 , 20abc,x,40}") << Widths {10, 20, 0, 40, 83, 120, 86} << false;
}

void TestLHDirectoryStateRestore::listWidthsText()
{
    QFETCH(QString, text);
    QFETCH(Widths, widths);
    QFETCH(bool, warns);
    // This has to be announced before the call that warns. Qt Test also fails the test if the
    // announced message never arrives, so these rows prove the warning as well as the result.
    if (warns)
        QTest::ignoreMessage(
            QtWarningMsg,
            "Error. String passed to LHDirectoryTreeListViewColumnWidthsFromNSString "
            "function couldn't be parsed into a LHDirectoryTreeListViewColumnWidths");
    QCOMPARE(LHDirectoryTreeListViewColumnWidthsFromNSString(text), widths);
    // Whatever the reader accepts must survive being written and read again. That includes widths
    // of 0 and filled-in defaults, such as {0, 0, 0, 90, 83, 120, 86}.
    if (!warns)
        QCOMPARE(LHDirectoryTreeListViewColumnWidthsFromNSString(
                     NSStringFromLHDirectoryTreeListViewColumnWidths(widths)),
                 widths);
}

void TestLHDirectoryStateRestore::archiveRoundTrip()
{
    const QUrl folder = QUrl::fromLocalFile(m_dir.path() + QLatin1Char('/'));
    const LHDirectoryStateRestorePtr record =
        LHDirectoryStateRestore::createNewStateRestoreFileForDirectory(folder);
    // The zoom and the item size lie inside the ranges the decoder accepts. Values outside them
    // would come back altered and the comparisons below would fail.
    record->setZoomValue(0.62);
    record->setItemSizeInIconView(QSizeF(210, 190));
    record->setDocumentVisibleRectValue(QRectF(0, 480.5, 800, 600));
    record->setArrangeFilesPolicy(0);
    record->setDefaultViewType(3);
    record->setFilePathsOrdered({QStringLiteral("z"), QStringLiteral("a b"), QStringLiteral("ü")});
    record->setListViewColumnWidths({250, 140, 70, 110, 90, 130, 95});
    // These three flags are set to the opposite of a new record's values, so finding them again
    // proves that they were written. Last opened and file size are left alone and must keep their
    // defaults.
    record->setHideDateModifiedListViewColumn(true);
    record->setHideDateCreatedListViewColumn(false);
    record->setHideDateAddedListViewColumn(true);
    record->persistColumnViewWidthForRestorableColumnViewWidthObject(
        LHColumnBrowserViewWidthRestore(220, QUrl::fromLocalFile(QStringLiteral("/x/"))));
    record->persistColumnViewWidthForRestorableColumnViewWidthObject(
        LHColumnBrowserViewWidthRestore(240, QUrl::fromLocalFile(QStringLiteral("/y/"))));

    // One second of slack on either side keeps the date checks from depending on the exact moment
    // of the save or on rounding.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    const QByteArray data =
        LHDirectoryStateRestore::archivedDataRepresentationOfStateRestore(*record);
    const LHDirectoryStateRestorePtr back =
        LHDirectoryStateRestore::stateRestoreFromData(data, true);
    QVERIFY(back);
    QCOMPARE(back->zoomValue(), 0.62);
    QCOMPARE(back->itemSizeInIconView(), QSizeF(210, 190));
    // The flag describes where the size came from: it is true here because this record read its
    // size from the archive.
    QVERIFY(back->dearchivedItemSizeInIconViewValue());
    QCOMPARE(back->documentVisibleRectValue(), std::optional<QRectF>(QRectF(0, 480.5, 800, 600)));
    QCOMPARE(back->arrangeFilesPolicy(), 0);
    QCOMPARE(back->defaultViewType(), 3);
    QCOMPARE(back->filePathsOrdered(), record->filePathsOrdered());
    QCOMPARE(back->listViewColumnWidths(), (Widths {250, 140, 70, 110, 90, 130, 95}));
    QVERIFY(back->hideDateModifiedListViewColumn());
    QVERIFY(!back->hideDateCreatedListViewColumn());
    QVERIFY(back->hideDateLastOpenedListViewColumn());
    QVERIFY(back->hideDateAddedListViewColumn());
    QVERIFY(!back->hideFileSizeListViewColumn());
    QCOMPARE(back->columnWidthsToPersist().size(), 2);
    // The entry persisted last stands first, and the archive keeps that order: /y/ with 240 comes
    // before /x/ with 220.
    QCOMPARE(back->columnWidthsToPersist().at(0).columnWidth(), 240.0);
    QCOMPARE(back->columnWidthsToPersist().at(1).columnWidth(), 220.0);
    // The bookmark is made at the save from where the folder is, and leads back to it.
    QVERIFY(!back->bookmarkData().isEmpty());
    QVERIFY(back->validatesBookmarkAgainstDirectory(folder));
    // The folder matches with or without its trailing slash.
    QVERIFY(back->validatesBookmarkAgainstDirectory(QUrl::fromLocalFile(m_dir.path())));
    QVERIFY(!back->validatesBookmarkAgainstDirectory(QUrl::fromLocalFile(QStringLiteral("/tmp/"))));
    // An empty URL never matches, even though the bookmark itself is usable.
    QVERIFY(!back->validatesBookmarkAgainstDirectory(QUrl()));
    QVERIFY(back->lastSaveDate() >= before);
    QVERIFY(back->lastSaveDate() <= QDateTime::currentDateTimeUtc().addSecs(1));

    // Without a file reference the bookmark read is written again.
    const LHDirectoryStateRestorePtr light = LHDirectoryStateRestore::stateRestoreFromData(
        LHDirectoryStateRestore::archivedDataRepresentationOfStateRestore(*back), true);
    QVERIFY(light);
    // Only a record that has lost its folder reference falls back on the stored bytes, so they
    // must pass through a second save unchanged.
    QCOMPARE(light->bookmarkData(), back->bookmarkData());
}

// The test first brings its record to zoom 0.5, size 150 x 150, policy 2 and an unscrolled
// rectangle. Each row after "same" changes exactly one of these, so a failure names the value
// whose comparison is broken.
void TestLHDirectoryStateRestore::marksDirtyOnlyOnSavedChanges_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<qint64>("policy");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<bool>("dirty");

    const QSizeF size(150, 150);
    const QRectF rect(0, 0, 500, 400);
    QTest::newRow("same") << 0.5 << size << qint64(2) << rect << false;
    QTest::newRow("zoom") << 0.6 << size << qint64(2) << rect << true;
    // NaN differs from the stored 0.5, so it has to count as a change.
    QTest::newRow("zoom NaN") << NaN << size << qint64(2) << rect << true;
    // A difference of one unit in a single side is enough.
    QTest::newRow("size") << 0.5 << QSizeF(150, 151) << qint64(2) << rect << true;
    QTest::newRow("policy") << 0.5 << size << qint64(0) << rect << true;
    QTest::newRow("scrolled") << 0.5 << size << qint64(2) << QRectF(0, 20, 500, 400) << true;
}

void TestLHDirectoryStateRestore::marksDirtyOnlyOnSavedChanges()
{
    QFETCH(double, zoom);
    QFETCH(QSizeF, size);
    QFETCH(qint64, policy);
    QFETCH(QRectF, rect);
    QFETCH(bool, dirty);

    // The setting is switched off and the view type is 1 in both calls, so the view type cannot
    // influence the outcome.
    LHDirectoryStateRestore::setShouldRestoreViewTypeWhenDirectoryChanges(false);
    const LHDirectoryStateRestorePtr record =
        LHDirectoryStateRestore::createNewStateRestoreFileForDirectory(QUrl());
    // Moves the record from its defaults to the row's starting values. That is a change in itself,
    // so the counts are made equal on the next line before the call that is really tested.
    record->_doMarkDirtyIfNecessarySettingZoomValue(0.5, QSizeF(150, 150), 2,
                                                    QRectF(0, 0, 500, 400), 1);
    record->setLastSavedChangeCount(record->changeCount());

    record->_doMarkDirtyIfNecessarySettingZoomValue(zoom, size, policy, rect, 1);
    QCOMPARE(record->isDirty(), dirty);
    // Marked once at most, and the values are stored whatever the outcome.
    QVERIFY(record->changeCount() - record->lastSavedChangeCount() <= 1);
    // The new values must be stored even when nothing was marked dirty, since the next comparison
    // is made against them.
    QCOMPARE(record->itemSizeInIconView(), size);
    QCOMPARE(record->arrangeFilesPolicy(), policy);
    QCOMPARE(record->documentVisibleRectValue(), std::optional<QRectF>(rect));
}

void TestLHDirectoryStateRestore::viewTypeAloneFollowsSetting()
{
    const LHDirectoryStateRestorePtr record =
        LHDirectoryStateRestore::createNewStateRestoreFileForDirectory(QUrl());
    // Stores view type 1 along with the other values. From here on only the last argument varies,
    // so the view type alone can make the record dirty.
    record->_doMarkDirtyIfNecessarySettingZoomValue(0.5, QSizeF(150, 150), 2, QRectF(), 1);
    record->setLastSavedChangeCount(record->changeCount());

    LHDirectoryStateRestore::setShouldRestoreViewTypeWhenDirectoryChanges(false);
    record->_doMarkDirtyIfNecessarySettingZoomValue(0.5, QSizeF(150, 150), 2, QRectF(), 2);
    QVERIFY(!record->isDirty());
    // With the setting off, the change from 1 to 2 is remembered but does not ask for a save.
    QCOMPARE(record->defaultViewType(), 2);

    LHDirectoryStateRestore::setShouldRestoreViewTypeWhenDirectoryChanges(true);
    QVERIFY(LHDirectoryStateRestore::shouldRestoreViewTypeWhenDirectoryChanges());
    // With the setting on, going from 2 to 3 marks the record dirty although the other values are
    // the same.
    record->_doMarkDirtyIfNecessarySettingZoomValue(0.5, QSizeF(150, 150), 2, QRectF(), 3);
    QVERIFY(record->isDirty());
    // The setting is static and would otherwise stay on for the tests that follow.
    LHDirectoryStateRestore::setShouldRestoreViewTypeWhenDirectoryChanges(false);
}

void TestLHDirectoryStateRestore::changeCountWraps()
{
    const LHDirectoryStateRestorePtr record =
        LHDirectoryStateRestore::createNewStateRestoreFileForDirectory(QUrl());
    // The count is an unsigned 64-bit number, so adding one to its maximum wraps to 0 by the rules
    // of the language and does not overflow.
    record->setChangeCount(std::numeric_limits<quint64>::max());
    record->markRestorableStateDirty();
    QCOMPARE(record->changeCount(), 0u);
}

void TestLHDirectoryStateRestore::sortsBySavedOrder()
{
    const LHDirectoryStateRestorePtr record =
        LHDirectoryStateRestore::createNewStateRestoreFileForDirectory(QUrl());
    const QList<QUrl> listed {fileUrl(QStringLiteral("x")),
                              fileUrl(QStringLiteral("b")),
                              fileUrl(QStringLiteral("y")),
                              fileUrl(QStringLiteral("a")),
                              QUrl::fromLocalFile(QStringLiteral("/data/folder/c/")),
                              fileUrl(QStringLiteral("w"))};
    // Without a saved order the list comes back exactly as given.
    QCOMPARE(record->sortedFilesBasedOnCurrentStateOrderForFileURLS(listed), listed);

    record->setFilePathsOrdered(
        {QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("gone"), QStringLiteral("b")});
    // The saved order is c, a, gone, b. The folder c/ matches "c" despite its trailing slash, and
    // "gone" is skipped because no listed file has that name. The files x, y and w are not in the
    // saved order, so they follow at the end in the order they were listed.
    const QList<QUrl> expected {QUrl::fromLocalFile(QStringLiteral("/data/folder/c/")),
                                fileUrl(QStringLiteral("a")),
                                fileUrl(QStringLiteral("b")),
                                fileUrl(QStringLiteral("x")),
                                fileUrl(QStringLiteral("y")),
                                fileUrl(QStringLiteral("w"))};
    QCOMPARE(record->sortedFilesBasedOnCurrentStateOrderForFileURLS(listed), expected);
}

void TestLHDirectoryStateRestore::columnWidths()
{
    // Taken from the class because this width is special: persisting it means that no entry is
    // needed. The widths 200, 250 and 300 used below must differ from it, or they would not be
    // stored.
    const double standard = LHColumnBrowserViewWidthRestore::defaultColumnWidth();
    const QUrl a = QUrl::fromLocalFile(QStringLiteral("/a/"));
    const QUrl b = QUrl::fromLocalFile(QStringLiteral("/b/"));
    const LHDirectoryStateRestorePtr record =
        LHDirectoryStateRestore::createNewStateRestoreFileForDirectory(QUrl());

    // The default width for a folder without an entry changes nothing.
    record->persistColumnViewWidthForRestorableColumnViewWidthObject({standard, a});
    QVERIFY(!record->isDirty());
    QVERIFY(record->columnWidthsToPersist().isEmpty());

    record->persistColumnViewWidthForRestorableColumnViewWidthObject({200, a});
    record->persistColumnViewWidthForRestorableColumnViewWidthObject({300, b});
    // The newest entry is put at the front, so b comes before a.
    QCOMPARE(record->columnWidthsToPersist().first().urlForColumn(), b);
    QCOMPARE(record->persistedColumnViewWidthForRestorableColumnAtURL(a), 200.0);
    // A width of 0 means that there is no entry for the folder, so callers have to fall back on a
    // width of their own.
    QCOMPARE(record->persistedColumnViewWidthForRestorableColumnAtURL(
                 QUrl::fromLocalFile(QStringLiteral("/c/"))),
             0.0);

    // The same width again moves the entry to the front but is no change.
    record->setLastSavedChangeCount(record->changeCount());
    record->persistColumnViewWidthForRestorableColumnViewWidthObject({200, a});
    QVERIFY(!record->isDirty());
    QCOMPARE(record->columnWidthsToPersist().first().urlForColumn(), a);

    // Here the stored width really changes, from 300 to 250, so moving to the front also counts as
    // a change.
    record->persistColumnViewWidthForRestorableColumnViewWidthObject({250, b});
    QVERIFY(record->isDirty());
    QCOMPARE(record->columnWidthsToPersist().first().columnWidth(), 250.0);

    // Back to the default width: the entry goes.
    record->setLastSavedChangeCount(record->changeCount());
    record->persistColumnViewWidthForRestorableColumnViewWidthObject({standard, a});
    QVERIFY(record->isDirty());
    // Only the entry for b is left. Removing one changes what would be saved, which is why the
    // record is dirty.
    QCOMPARE(record->columnWidthsToPersist().size(), 1);
    QCOMPARE(record->persistedColumnViewWidthForRestorableColumnAtURL(a), 0.0);
}

// The list of widths is limited to 300 entries and drops the one that was used longest ago, so a
// record does not grow with each folder visited.
void TestLHDirectoryStateRestore::columnWidthsKeepThreeHundred()
{
    const LHDirectoryStateRestorePtr record =
        LHDirectoryStateRestore::createNewStateRestoreFileForDirectory(QUrl());
    auto folder = [](int i) { return QUrl::fromLocalFile(QStringLiteral("/f%1/").arg(i)); };
    // Fills the list exactly to its limit. The front is then /f299/ and the back /f0/, the next to
    // be dropped.
    for (int i = 0; i < 300; ++i)
        record->persistColumnViewWidthForRestorableColumnViewWidthObject({400, folder(i)});
    // Touching the oldest makes it the newest, so the second oldest goes first.
    record->persistColumnViewWidthForRestorableColumnViewWidthObject({410, folder(0)});
    // This would be entry 301. /f0/ has just moved to the front, which leaves /f1/ at the back, so
    // /f1/ is dropped and the size stays 300.
    record->persistColumnViewWidthForRestorableColumnViewWidthObject({400, folder(300)});
    QCOMPARE(record->columnWidthsToPersist().size(), 300);
    QCOMPARE(record->persistedColumnViewWidthForRestorableColumnAtURL(folder(1)), 0.0);
    QCOMPARE(record->persistedColumnViewWidthForRestorableColumnAtURL(folder(0)), 410.0);
    QCOMPARE(record->persistedColumnViewWidthForRestorableColumnAtURL(folder(300)), 400.0);
}

// A copy takes over the view settings but not the bookkeeping of the record it came from. The data
// sets fields of both sorts to values other than their defaults, so each check can tell a copied
// field from a reset one.
void TestLHDirectoryStateRestore::copyStartsCountsAfresh()
{
    const LHDirectoryStateRestorePtr record = LHDirectoryStateRestore::stateRestoreFromData(
        stateData({{QStringLiteral("isVolumeMountKey"), true},
                   {QStringLiteral("dateLastSavedKey"), QDateTime::currentDateTimeUtc()},
                   {QStringLiteral("ItemSizeInIconViewKey"), QVariantList {200.0, 200.0}},
                   {QStringLiteral("FilePathsInIconViewZoomValueKey"), 0.7},
                   {QStringLiteral("ColumnViewColumnWidthsKey"),
                    QVariantList {columnEntry(QStringLiteral("/a/"), 210.0)}}}),
        true);
    QVERIFY(record);
    // Raises the change count above 0 and the next line does the same for the access count.
    // Otherwise the zeros expected of the copy would prove nothing.
    record->markRestorableStateDirty();
    record->beginContentAccess();

    const LHDirectoryStateRestorePtr copy = record->copy();
    QVERIFY(copy != record);
    QCOMPARE(copy->zoomValue(), 0.7);
    QCOMPARE(copy->itemSizeInIconView(), QSizeF(200, 200));
    QCOMPARE(copy->columnWidthsToPersist().size(), 1);
    QCOMPARE(copy->changeCount(), 0u);
    QCOMPARE(copy->discardableContentReferenceCount(), 0);
    QVERIFY(!copy->isVolumeMount());
    QVERIFY(!copy->lastSaveDate().isValid());
    // The size of 200 x 200 was copied, but the mark that it came from an archive was not, so the
    // two must not be taken as one piece of state.
    QVERIFY(!copy->dearchivedItemSizeInIconViewValue());

    // The copy's entries are its own: later changes to the record do not reach a save in flight.
    record->persistColumnViewWidthForRestorableColumnViewWidthObject(
        {260, QUrl::fromLocalFile(QStringLiteral("/a/"))});
    QCOMPARE(copy->columnWidthsToPersist().first().columnWidth(), 210.0);
}

// Defines main, so this file builds into a test program of its own. The moc output is included
// below because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestLHDirectoryStateRestore)
#include "tst_lhdirectorystaterestore.moc"

/*
 * Checks keyed archives from both ends: what KeyedArchiver writes must come back equal through
 * KeyedUnarchiver, and an archive with a wrong envelope, class or value type must give an empty
 * optional. Two small types, one nested in the other, supply the encodeWithCoder() and
 * initWithCoder() pair that archiving an object relies on. Archives with deliberate mistakes are
 * put together directly as property lists, by helpers that fill in the envelope and a nested
 * object. On the writing side a failure shows only at the end, as null bytes.
 */
#include "platform/archives/KeyedArchive.h"
#include "platform/archives/PropertyList.h"

#include <QPoint>
#include <QRegularExpression>
#include <QTest>

using namespace platform;

namespace {

// The smallest archivable type here: a class name plus an encoder and a decoder that must agree on
// their keys. Both keys are required, so a missing or wrongly typed one gives an empty optional
// instead of a half-filled Column.
struct Column
{
    QUrl url;
    double width = 0;

    static QString archiveClassName() { return QStringLiteral("Column"); }
    void encodeWithCoder(KeyedArchiver &coder) const
    {
        coder.encodeURL(url, QStringLiteral("url"));
        coder.encodeDouble(width, QStringLiteral("width"));
    }
    static std::optional<Column> initWithCoder(const KeyedUnarchiver &coder)
    {
        const std::optional<QUrl> url = coder.decodeURLForKey(QStringLiteral("url"));
        const std::optional<double> width = coder.decodeDoubleForKey(QStringLiteral("width"));
        // Both optionals are tested before they are dereferenced below. A width stored as the
        // string "5" ends here too, because decodeDoubleForKey() does not convert text.
        if (!url || !width)
            return std::nullopt;
        return Column {*url, *width};
    }
    bool operator==(const Column &) const = default;
};

// Spreads its fields over the coder's kinds of value, from plain numbers to a nested object and a
// list of objects. The defaulted comparison covers every field, so a new one must be written, read
// and copied into the result, or the round trip fails once sampleState() gives it a value other
// than its default.
struct FolderState
{
    qint64 viewType = 0;
    double iconSize = 0;
    bool showsPreview = false;
    QString title;
    QByteArray bookmark;
    QDateTime saved;
    QRectF visibleRect;
    QStringList selection;
    QVariantList order;
    QVariantMap extra;
    std::optional<Column> current;
    QList<Column> columns;

    static QString archiveClassName() { return QStringLiteral("FolderState"); }
    void encodeWithCoder(KeyedArchiver &coder) const
    {
        coder.encodeInteger(viewType, QStringLiteral("viewType"));
        coder.encodeDouble(iconSize, QStringLiteral("iconSize"));
        coder.encodeBool(showsPreview, QStringLiteral("showsPreview"));
        coder.encodeString(title, QStringLiteral("title"));
        coder.encodeData(bookmark, QStringLiteral("bookmark"));
        coder.encodeDate(saved, QStringLiteral("saved"));
        coder.encodeRect(visibleRect, QStringLiteral("visibleRect"));
        coder.encodeStringArray(selection, QStringLiteral("selection"));
        coder.encodeArray(order, QStringLiteral("order"));
        coder.encodeDictionary(extra, QStringLiteral("extra"));
        // An empty optional is stored by leaving its key out; no placeholder is written.
        // initWithCoder() depends on this to tell "none" from "unreadable".
        if (current)
            coder.encodeObject(*current, QStringLiteral("current"));
        coder.encodeArrayOfObjects(columns, QStringLiteral("columns"));
    }
    static std::optional<FolderState> initWithCoder(const KeyedUnarchiver &coder)
    {
        FolderState state;
        const auto viewType = coder.decodeIntegerForKey(QStringLiteral("viewType"));
        const auto iconSize = coder.decodeDoubleForKey(QStringLiteral("iconSize"));
        const auto showsPreview = coder.decodeBoolForKey(QStringLiteral("showsPreview"));
        const auto title = coder.decodeStringForKey(QStringLiteral("title"));
        const auto bookmark = coder.decodeDataForKey(QStringLiteral("bookmark"));
        const auto saved = coder.decodeDateForKey(QStringLiteral("saved"));
        const auto rect = coder.decodeRectForKey(QStringLiteral("visibleRect"));
        const auto selection = coder.decodeStringArrayForKey(QStringLiteral("selection"));
        const auto order = coder.decodeArrayForKey(QStringLiteral("order"));
        const auto extra = coder.decodeDictionaryForKey(QStringLiteral("extra"));
        const auto columns =
            coder.decodeArrayOfObjectsOfClassForKey<Column>(QStringLiteral("columns"));
        // These values are all required. An empty list still counts as present: a state without
        // columns decodes to an optional holding an empty list, so only a missing or unreadable
        // key fails here.
        if (!viewType || !iconSize || !showsPreview || !title || !bookmark || !saved || !rect ||
            !selection || !order || !extra || !columns)
            return std::nullopt;
        state.current = coder.decodeObjectOfClassForKey<Column>(QStringLiteral("current"));
        // An empty result has two causes that must be kept apart. Without the key there simply is
        // no current column; with the key present the nested object could not be read, and going
        // on would silently lose it.
        if (!state.current && coder.containsValueForKey(QStringLiteral("current")))
            return std::nullopt;
        state.viewType = *viewType;
        state.iconSize = *iconSize;
        state.showsPreview = *showsPreview;
        state.title = *title;
        state.bookmark = *bookmark;
        state.saved = *saved;
        state.visibleRect = *rect;
        state.selection = *selection;
        state.order = *order;
        state.extra = *extra;
        state.columns = *columns;
        return state;
    }
    bool operator==(const FolderState &) const = default;
};

// Every field gets a value different from its default, so a field forgotten by the encoder or the
// decoder makes the round trip fail.
FolderState sampleState()
{
    FolderState state;
    state.viewType = -3;
    state.iconSize = 64.5;
    state.showsPreview = true;
    state.title = QStringLiteral("Fotos – Sommer");
    // The length is given because the data begins with a zero byte; taken as a C string it would
    // be empty.
    state.bookmark = QByteArray("\0\1\2", 3);
    state.saved =
        QDateTime::fromString(QStringLiteral("2023-07-01T10:20:30.400Z"), Qt::ISODateWithMs);
    state.visibleRect = QRectF(-10.5, 20, 300.25, 400);
    state.selection = {QStringLiteral("file:///home/u/a.txt"), QStringLiteral("file:///home/u/b/")};
    state.order = {qint64(3), qint64(1), qint64(2)};
    // "$class" is an ordinary key inside a caller's own dictionary and must survive there,
    // although the archiver refuses it as a key of its own in encodingFailures().
    state.extra = {{QStringLiteral("zoom"), 1.5},
                   {QStringLiteral("$class"), QStringLiteral("plain")}};
    state.current = Column {QUrl::fromLocalFile(QStringLiteral("/home/u/b/")), 180};
    // The second path holds a space and a "#". If the "#" were written unescaped, reading the URL
    // back would cut the path there and treat the rest as a fragment.
    state.columns = {Column {QUrl::fromLocalFile(QStringLiteral("/home/u/")), 130},
                     Column {QUrl::fromLocalFile(QStringLiteral("/home/u/b c#d/")), 222.5}};
    return state;
}

// Wraps any dictionary in a correct envelope without going through KeyedArchiver, so a test can
// place values under "$top" that the encoder methods would not produce.
QByteArray archiveWithTop(const QVariantMap &top)
{
    return PropertyList::toData(
        QVariantMap {{QStringLiteral("$archiver"), QStringLiteral("QuillboxKeyedArchive")},
                     {QStringLiteral("$version"), qint64(1)},
                     {QStringLiteral("$top"), top}},
        PropertyList::Format::Binary);
}

// Builds the stored form of a Column by hand. The parameters are QVariants so that a test can pass
// a wrong type for one part and leave the others correct. An invalid url leaves its key out
// altogether, and a valid one becomes a nested object with a class name of its own.
QVariantMap columnObject(const QVariant &url, const QVariant &width,
                         const QVariant &className = QStringLiteral("Column"))
{
    QVariantMap object {{QStringLiteral("width"), width}, {QStringLiteral("$class"), className}};
    if (url.isValid())
        object.insert(QStringLiteral("url"),
                      QVariantMap {{QStringLiteral("$class"), QStringLiteral("URL")},
                                   {QStringLiteral("string"), url}});
    return object;
}

} // namespace

// Qt Test runs the private slots as tests and takes the rows for a test from the slot of the same
// name ending in "_data". The archives exist only in memory, so the tests share no state.
class TestKeyedArchive : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void objectsRoundTrip();
    void optionalObjectMayBeAbsent();
    void urlAsRootObject_data();
    void urlAsRootObject();
    void classIsChecked();
    void typesAreChecked();
    void unexpectedArchives_data();
    void unexpectedArchives();
    void damagedBytesNeverCrash();
    void encodingFailures();
};

void TestKeyedArchive::objectsRoundTrip()
{
    const FolderState state = sampleState();
    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(state);
    QVERIFY(!data.isEmpty());
    // Archives are binary property lists, and this is the header of that format.
    QVERIFY(data.startsWith("bplist00"));
    const std::optional<FolderState> back =
        KeyedUnarchiver::unarchivedObjectOfClass<FolderState>(data);
    QVERIFY(back);
    // Two URLs are compared singly first, since a mismatch in the whole state would only report
    // "false". They show that the trailing slash and the "#" in a path are kept.
    QCOMPARE(back->current->url.toString(), QStringLiteral("file:///home/u/b/"));
    QCOMPARE(back->columns.at(1).url.toLocalFile(), QStringLiteral("/home/u/b c#d/"));
    QVERIFY(*back == state);
}

void TestKeyedArchive::optionalObjectMayBeAbsent()
{
    // Covers the two kinds of "nothing": the reset optional is left out of the archive, while the
    // cleared list is written and must come back as an empty list.
    FolderState state = sampleState();
    state.current.reset();
    state.columns.clear();
    const auto back = KeyedUnarchiver::unarchivedObjectOfClass<FolderState>(
        KeyedArchiver::archivedDataWithRootObject(state));
    QVERIFY(back);
    QVERIFY(!back->current);
    QVERIFY(back->columns.isEmpty());
}

void TestKeyedArchive::urlAsRootObject_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::newRow("folder keeps its slash")
        << QUrl::fromLocalFile(QStringLiteral("/home/u/Pictures/"));
    QTest::newRow("folder without slash")
        << QUrl::fromLocalFile(QStringLiteral("/home/u/Pictures"));
    // "%", "#" and "?" each have a meaning in URL syntax, so they come back as parts of the path
    // only if they are escaped when written and unescaped once when read.
    QTest::newRow("odd characters") << QUrl::fromLocalFile(QStringLiteral("/tmp/a b%c#d?e/ü/"));
    QTest::newRow("web") << QUrl(QStringLiteral("https://example.org/a?b=c#d"));
}

void TestKeyedArchive::urlAsRootObject()
{
    QFETCH(QUrl, url);
    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(url);
    const std::optional<QUrl> back = KeyedUnarchiver::unarchivedObjectOfClass<QUrl>(data);
    QVERIFY(back);
    QCOMPARE(*back, url);
    QCOMPARE(back->toString(), url.toString());
    // The web address is left out here because toLocalFile() gives an empty string for anything
    // but a file URL, and comparing two empty strings would prove nothing.
    if (url.isLocalFile())
        QCOMPARE(back->toLocalFile(), url.toLocalFile());
}

void TestKeyedArchive::classIsChecked()
{
    const QByteArray columnArchive = KeyedArchiver::archivedDataWithRootObject(
        Column {QUrl::fromLocalFile(QStringLiteral("/a/")), 1});
    // Reading the archive with its own class first shows that the bytes are good, so the refusals
    // that follow are not caused by a broken archive.
    QVERIFY(KeyedUnarchiver::unarchivedObjectOfClass<Column>(columnArchive));
    QVERIFY(!KeyedUnarchiver::unarchivedObjectOfClass<FolderState>(columnArchive));
    QVERIFY(!KeyedUnarchiver::unarchivedObjectOfClass<QUrl>(columnArchive));

    const QByteArray urlArchive =
        KeyedArchiver::archivedDataWithRootObject(QUrl::fromLocalFile(QStringLiteral("/a/")));
    QVERIFY(!KeyedUnarchiver::unarchivedObjectOfClass<Column>(urlArchive));

    // One foreign element spoils the whole array.
    const QByteArray mixed =
        archiveWithTop({{QStringLiteral("list"),
                         QVariantList {columnObject(QStringLiteral("file:///a/"), 1.0),
                                       columnObject(QStringLiteral("file:///b/"), 2.0,
                                                    QStringLiteral("Other"))}}});
    const KeyedUnarchiver coder(mixed);
    // isValid() speaks for the envelope only. The second list element has the shape of a Column
    // and differs just in its class name, so the name alone must make the decoding fail.
    QVERIFY(coder.isValid());
    QVERIFY(!coder.decodeArrayOfObjectsOfClassForKey<Column>(QStringLiteral("list")));
    // A missing key gives an empty optional, not an empty list.
    QVERIFY(!coder.decodeArrayForKey(QStringLiteral("nothing")));
}

// Stores one value of each plain kind and asks every decoder for every key. The text and the bytes
// "12" are there because a lenient conversion would turn them into the number 12.
void TestKeyedArchive::typesAreChecked()
{
    KeyedArchiver archiver;
    archiver.encodeString(QStringLiteral("12"), QStringLiteral("string"));
    archiver.encodeInteger(12, QStringLiteral("integer"));
    archiver.encodeDouble(12.5, QStringLiteral("double"));
    archiver.encodeBool(true, QStringLiteral("bool"));
    archiver.encodeData(QByteArray("12"), QStringLiteral("data"));
    archiver.encodeDate(QDateTime::currentDateTimeUtc(), QStringLiteral("date"));
    archiver.encodeArray({QStringLiteral("a"), qint64(1)}, QStringLiteral("mixed array"));
    archiver.encodeDictionary({{QStringLiteral("k"), true}}, QStringLiteral("dictionary"));
    const KeyedUnarchiver coder(archiver.encodedData());
    QVERIFY(coder.isValid());

    // Which keys each decoder answers for; every other key gives "absent".
    const QStringList keys {
        QStringLiteral("string"),      QStringLiteral("integer"),    QStringLiteral("double"),
        QStringLiteral("bool"),        QStringLiteral("data"),       QStringLiteral("date"),
        QStringLiteral("mixed array"), QStringLiteral("dictionary"), QStringLiteral("missing")};
    for (const QString &key : keys) {
        QCOMPARE(bool(coder.decodeStringForKey(key)), key == QLatin1String("string"));
        QCOMPARE(bool(coder.decodeIntegerForKey(key)), key == QLatin1String("integer"));
        // The one conversion allowed: an integer also answers as a double. The reverse is refused,
        // so 12.5 is not cut down to 12 by decodeIntegerForKey().
        QCOMPARE(bool(coder.decodeDoubleForKey(key)),
                 key == QLatin1String("integer") || key == QLatin1String("double"));
        QCOMPARE(bool(coder.decodeBoolForKey(key)), key == QLatin1String("bool"));
        QCOMPARE(bool(coder.decodeDataForKey(key)), key == QLatin1String("data"));
        QCOMPARE(bool(coder.decodeDateForKey(key)), key == QLatin1String("date"));
        QCOMPARE(bool(coder.decodeArrayForKey(key)), key == QLatin1String("mixed array"));
        // No key answers these. The mixed array holds a number beside its string, so it is no
        // string array, and the dictionary has no "$class", so it passes neither as a URL nor as a
        // Column.
        QVERIFY(!coder.decodeStringArrayForKey(key));
        QVERIFY(!coder.decodeRectForKey(key));
        QVERIFY(!coder.decodeURLForKey(key));
        QCOMPARE(bool(coder.decodeDictionaryForKey(key)), key == QLatin1String("dictionary"));
        QVERIFY(!coder.decodeObjectOfClassForKey<Column>(key));
        // Presence does not depend on type, which FolderState::initWithCoder() needs in order to
        // notice a "current" value it cannot read.
        QCOMPARE(coder.containsValueForKey(key), key != QLatin1String("missing"));
    }
    QCOMPARE(*coder.decodeDoubleForKey(QStringLiteral("integer")), 12.0);
}

void TestKeyedArchive::unexpectedArchives_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("valid");

    auto archive = [](const QVariantMap &root) {
        return PropertyList::toData(root, PropertyList::Format::Binary);
    };
    // A correct Column, used in the envelope rows so that the envelope is the only thing wrong
    // with them.
    const QVariantMap good = columnObject(QStringLiteral("file:///a/"), 5.0);
    QTest::newRow("garbage") << QByteArray("not an archive") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("plain list") << archive({}) << false;
    QTest::newRow("other archiver")
        << archive({{QStringLiteral("$archiver"), QStringLiteral("NSKeyedArchiver")},
                    {QStringLiteral("$version"), qint64(1)},
                    {QStringLiteral("$top"), QVariantMap {{QStringLiteral("root"), good}}}})
        << false;
    QTest::newRow("other version")
        << archive({{QStringLiteral("$archiver"), QStringLiteral("QuillboxKeyedArchive")},
                    {QStringLiteral("$version"), qint64(2)},
                    {QStringLiteral("$top"), QVariantMap {{QStringLiteral("root"), good}}}})
        << false;
    QTest::newRow("top not a dictionary")
        << archive({{QStringLiteral("$archiver"), QStringLiteral("QuillboxKeyedArchive")},
                    {QStringLiteral("$version"), qint64(1)},
                    {QStringLiteral("$top"), QVariantList {good}}})
        << false;
    // From here on the envelope is correct and only the object is not, so isValid() must be true
    // while decoding still fails.
    QTest::newRow("object without class")
        << archiveWithTop({{QStringLiteral("root"), QVariantMap {{QStringLiteral("width"), 5.0}}}})
        << true;
    QTest::newRow("class not a string")
        << archiveWithTop({{QStringLiteral("root"),
                            columnObject(QStringLiteral("file:///a/"), 5.0, qint64(7))}})
        << true;
    QTest::newRow("url not a string")
        << archiveWithTop({{QStringLiteral("root"), columnObject(qint64(3), 5.0)}}) << true;
    // The bracket that opens the IPv6 host is not closed, so the text is a string but not a valid
    // URL.
    QTest::newRow("url not a url")
        << archiveWithTop(
               {{QStringLiteral("root"), columnObject(QStringLiteral("http://[::1"), 5.0)}})
        << true;
    QTest::newRow("width a string")
        << archiveWithTop({{QStringLiteral("root"),
                            columnObject(QStringLiteral("file:///a/"), QStringLiteral("5"))}})
        << true;
    // Fails in both readings: a list is not a single object, and as a list of objects it is
    // spoiled by the number 5 after the good Column.
    QTest::newRow("root a list") << archiveWithTop(
                                        {{QStringLiteral("root"), QVariantList {good, qint64(5)}}})
                                 << true;
}

void TestKeyedArchive::unexpectedArchives()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, valid);
    const KeyedUnarchiver coder(data);
    QCOMPARE(coder.isValid(), valid);
    // The decoders are called on invalid archives as well: they must give an empty optional
    // without the caller asking isValid() first.
    QVERIFY(!coder.decodeObjectOfClassForKey<Column>(QStringLiteral("root")));
    QVERIFY(!coder.decodeArrayOfObjectsOfClassForKey<Column>(QStringLiteral("root")));
    QVERIFY(!KeyedUnarchiver::unarchivedObjectOfClass<Column>(data));
}

void TestKeyedArchive::damagedBytesNeverCrash()
{
    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(sampleState());
    int decoded = 0;
    // Each byte is damaged in three ways: lowest bit, highest bit and all bits flipped. With the
    // mask 0x01 the first byte turns "bplist00" into "cplist00". Whether one damaged copy decodes
    // is left open; the main point is that the process survives all of them.
    for (qsizetype i = 0; i < data.size(); ++i) {
        for (char mask : {char(0x01), char(0x80), char(0xff)}) {
            QByteArray damaged = data;
            damaged[i] = char(damaged.at(i) ^ mask);
            if (KeyedUnarchiver::unarchivedObjectOfClass<FolderState>(damaged))
                ++decoded;
        }
        // The loop ends one byte short of the full length, so each prefix tried is incomplete,
        // starting with the empty one, and none may decode.
        QVERIFY(!KeyedUnarchiver::unarchivedObjectOfClass<FolderState>(data.left(i)));
    }
    // Flipped bits inside strings or numbers still decode; structure damage does not.
    QVERIFY(decoded < data.size() * 3);
}

void TestKeyedArchive::encodingFailures()
{
    // The expected warnings must be announced before the code that prints them runs, and Qt Test
    // fails the test if one of them does not appear. The backslash keeps "$" from acting as an
    // anchor in the pattern.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("key \"\\$class\" is reserved")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("type QPoint")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("a date is invalid")));
    KeyedArchiver reserved;
    reserved.encodeInteger(1, QStringLiteral("$class"));
    // encodeInteger() reports nothing to its caller here; the archiver remembers the refusal and
    // gives null data at the end.
    QVERIFY(reserved.encodedData().isNull());

    KeyedArchiver notPlain;
    notPlain.encodeArray({QPoint(1, 2)}, QStringLiteral("points"));
    QVERIFY(notPlain.encodedData().isNull());

    // A failure inside a nested object fails the whole archive.
    struct Broken
    {
        static QString archiveClassName() { return QStringLiteral("Broken"); }
        void encodeWithCoder(KeyedArchiver &coder) const
        {
            // A default-constructed QDateTime is invalid. This method returns nothing, so the
            // failure can reach archivedDataWithRootObject() only through the coder.
            coder.encodeDate(QDateTime(), QStringLiteral("date"));
        }
        static std::optional<Broken> initWithCoder(const KeyedUnarchiver &) { return Broken {}; }
    };
    QVERIFY(KeyedArchiver::archivedDataWithRootObject(Broken {}).isNull());
}

QTEST_GUILESS_MAIN(TestKeyedArchive)
#include "tst_keyedarchive.moc"

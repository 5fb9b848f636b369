/*
 * Tests PropertyList in its XML and binary forms: values are written and read back, malformed
 * input and values without a property list type are refused with a definite error, and files are
 * replaced as a whole or left alone. Many tests are tables whose "_data" slot supplies rows to the
 * slot of the same name. Input that the writer would not produce is built by helpers, one laying
 * out a binary list byte by byte and one wrapping raw XML. A last test has plistutil, if
 * installed, convert a list written here.
 */
#include "platform/archives/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <limits>

using namespace platform;
using Format = PropertyList::Format;

namespace {

// A binary property list made of the given encoded objects, with 4-byte offsets.
QByteArray binaryList(const QList<QByteArray> &objects, int refSize = 1, quint64 top = 0)
{
    // The layout is the header, the objects, a table with the offset of each object, and a 32-byte
    // trailer. Nothing is checked or corrected, so callers can pass broken objects and still get a
    // sound frame around them.
    QByteArray data("bplist00");
    QList<quint32> offsets;
    for (const QByteArray &object : objects) {
        // The offset is taken before the object is appended, so it marks the object's first byte.
        // The first one is 8, the length of the header.
        offsets.append(quint32(data.size()));
        data.append(object);
    }
    // Must be read before the offsets are appended, since it is the place where the table starts:
    // 9 for a list with a single one-byte object.
    const quint64 table = quint64(data.size());
    for (quint32 offset : offsets) {
        // Numbers in this format are big-endian, so the highest byte goes first: offset 8 becomes
        // 00 00 00 08.
        for (int shift = 24; shift >= 0; shift -= 8)
            data.append(char((offset >> shift) & 0xff));
    }
    // The trailer starts here: six zero bytes, the sizes of an offset and of a reference, then
    // three 8-byte numbers, which makes 6 + 2 + 24 = 32 bytes. The 4 must match the width of the
    // offsets written above.
    data.append(QByteArray(6, '\0'));
    data.append(char(4));
    data.append(char(refSize));
    // The order is fixed by the format: number of objects, index of the top object, start of the
    // offset table.
    for (quint64 value : {quint64(objects.size()), top, table}) {
        for (int shift = 56; shift >= 0; shift -= 8)
            data.append(char((value >> shift) & 0xff));
    }
    return data;
}

QByteArray ref(quint64 index, int refSize)
{
    QByteArray bytes;
    // Writes the index big-endian in refSize bytes: ref(300, 2) gives 01 2c. Higher bits are
    // dropped without notice, so one byte is enough only up to index 255, and refSize must equal
    // the one passed to binaryList().
    for (int shift = (refSize - 1) * 8; shift >= 0; shift -= 8)
        bytes.append(char((index >> shift) & 0xff));
    return bytes;
}

QByteArray xmlList(const QByteArray &body)
{
    // The body goes in unescaped, so a row can hold broken markup or bytes that are not UTF-8.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body +
        "</plist>";
}

QDateTime utc(const char *iso)
{
    // The texts passed in end in "Z", which makes the result UTC and keeps the tests independent
    // of the local time zone. The fraction of a second may be left out.
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
}

} // namespace

// Qt Test calls the private slots. The tests that need files make a temporary folder of their own,
// so they do not depend on each other or on their order.
class TestPropertyList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void datePrecisionPerForm();
    void integersFromHandWrittenXml();
    void leafTextIsCheckedAsItsElementSays_data();
    void leafTextIsCheckedAsItsElementSays();
    void rejectsBadInput_data();
    void rejectsBadInput();
    void refusesUnmappedValues_data();
    void refusesUnmappedValues();
    void writeToFileReplacesWhole();
    void failedWriteLeavesTargetAlone();
    void fileReadErrors();
    void plistutilReadsOurForms();
};

void TestPropertyList::roundTrip_data()
{
    // Input and expectation are separate columns because some Qt types have no counterpart in a
    // property list: an int comes back as qint64, a QStringList as QVariantList and a QVariantHash
    // as QVariantMap.
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("expected");

    // Mixes nesting with the awkward cases: characters that are markup in XML, text beyond ASCII,
    // bytes with a zero among them, empty containers and an empty key.
    const QVariantMap nested {
        {QStringLiteral("name"), QStringLiteral("Grüße 🌍 <&>")},
        {QStringLiteral("list"),
         QVariantList {qint64(1), QStringLiteral("two"), 3.5, true, QByteArray("\0\xff", 2)}},
        {QStringLiteral("empty map"), QVariantMap()},
        {QStringLiteral("empty list"), QVariantList()},
        {QString(), QStringLiteral("empty key")},
    };
    for (Format format : {Format::Xml, Format::Binary}) {
        const char *form = format == Format::Xml ? "xml" : "binary";
        auto row = [&](const char *name, const QVariant &value, const QVariant &expected) {
            // The row name starts with the form, as in "xml zero", and roundTrip() picks the
            // format from that prefix. Renaming one side means changing the other.
            QTest::addRow("%s %s", form, name) << value << expected;
        };
        row("nested", nested, nested);
        row("zero", qint64(0), qint64(0));
        row("minus one", qint64(-1), qint64(-1));
        row("int64 min", std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::min());
        row("int64 max", std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max());
        row("int", int(-7), qint64(-7));
        row("uint", uint(7), qint64(7));
        row("double", 0.1, 0.1);
        row("tiny negative double", -2.5e-300, -2.5e-300);
        row("infinity", std::numeric_limits<double>::infinity(),
            std::numeric_limits<double>::infinity());
        row("true", true, true);
        row("false", false, false);
        row("empty string", QString(""), QString(""));
        // Hard for XML: a parser turns a bare carriage return into a line feed, and XML 1.0 does
        // not allow the character U+0001 at all, so copying the text into the element would not
        // bring it back.
        row("control characters", QStringLiteral("a\tb\nc\rd\x01"),
            QStringLiteral("a\tb\nc\rd\x01"));
        // A leading U+FEFF is part of the text here and must not be stripped as an encoding mark.
        row("byte order mark", QStringLiteral("\uFEFFx"), QStringLiteral("\uFEFFx"));
        row("empty data", QByteArray(""), QByteArray(""));
        row("date", utc("2024-02-29T12:34:56Z"), utc("2024-02-29T12:34:56Z"));
        // Binary dates count seconds from the start of 2001, so this one is stored as a negative
        // number, -978307200.
        row("date before 2001", utc("1970-01-01T00:00:00Z"), utc("1970-01-01T00:00:00Z"));
        row("date after 2069", utc("2100-06-01T00:00:01Z"), utc("2100-06-01T00:00:01Z"));
        // This row and the next are the ends of the accepted range; other tests check that the
        // years 0 and 10000 are refused.
        row("year 1", utc("0001-01-01T00:00:00Z"), utc("0001-01-01T00:00:00Z"));
        row("year 9999", utc("9999-12-31T23:59:59Z"), utc("9999-12-31T23:59:59Z"));
        row("string list", QStringList {QStringLiteral("a"), QStringLiteral("b")},
            QVariantList {QStringLiteral("a"), QStringLiteral("b")});
        row("hash", QVariantHash {{QStringLiteral("k"), qint64(1)}},
            QVariantMap {{QStringLiteral("k"), qint64(1)}});
    }
}

void TestPropertyList::roundTrip()
{
    QFETCH(QVariant, value);
    QFETCH(QVariant, expected);
    const Format format =
        QByteArray(QTest::currentDataTag()).startsWith("xml") ? Format::Xml : Format::Binary;

    Error error;
    const QByteArray data = PropertyList::toData(value, format, &error);
    // Even an empty string or an empty list takes up bytes once written, so empty output can only
    // mean failure.
    QVERIFY2(!data.isEmpty(), qPrintable(error.localizedDescription()));
    // Starts out as the wrong format, so the comparison below fails if fromData() does not set it.
    Format detected = format == Format::Xml ? Format::Binary : Format::Xml;
    const QVariant back = PropertyList::fromData(data, &error, &detected);
    QVERIFY2(back.isValid(), qPrintable(error.localizedDescription()));
    QCOMPARE(detected, format);
    // The type is compared separately because QVariant treats numbers of different types as equal
    // when their values match: an int 7 would pass for a qint64 7.
    QCOMPARE(back.typeId(), expected.typeId());
    QCOMPARE(back, expected);
}

void TestPropertyList::datePrecisionPerForm()
{
    // Binary dates keep milliseconds on both sides of 2001; XML keeps whole seconds.
    for (const char *iso : {"2000-12-31T23:59:59.250Z", "2001-01-01T00:00:00.500Z",
                            "1960-05-05T05:05:05.123Z", "2150-01-01T00:00:00.999Z"}) {
        const QDateTime date = utc(iso);
        const QVariant binary = PropertyList::fromData(PropertyList::toData(date, Format::Binary));
        QCOMPARE(binary.toDateTime(), date);
        const QVariant xml = PropertyList::fromData(PropertyList::toData(date, Format::Xml));
        // XML drops the fraction and does not round: 23:59:59.250 becomes 23:59:59 on both sides
        // of 2001. For the dates before it, cutting the negative second count towards zero would
        // give the following second.
        QCOMPARE(xml.toDateTime(), date.addMSecs(-date.time().msec()));
    }
}

void TestPropertyList::integersFromHandWrittenXml()
{
    // The smallest 64-bit integer is one further from zero than the largest, so it cannot be
    // parsed as a positive number and then negated. The hexadecimal entry also shows that spaces
    // around a number are ignored; 0x1F is 31.
    const QVariant value = PropertyList::fromData(
        xmlList("<array><integer>-42</integer><integer>9223372036854775807</integer>"
                "<integer>-9223372036854775808</integer><integer> 0x1F </integer>"
                "<integer>0</integer></array>"));
    QCOMPARE(value,
             QVariant(QVariantList {qint64(-42), std::numeric_limits<qint64>::max(),
                                    std::numeric_limits<qint64>::min(), qint64(31), qint64(0)}));

    // Above the signed range: refused rather than read back as a negative number.
    Error error;
    // This is 2^64 - 1; kept in a signed 64-bit integer it would read as -1.
    QVERIFY(!PropertyList::fromData(xmlList("<integer>18446744073709551615</integer>"), &error)
                 .isValid());
    QCOMPARE(error.code(), PropertyList::ReadCorruptError);
    // The wording sets this case apart: the number is well formed but too large, while the leaf
    // checks below expect "is malformed".
    QVERIFY(error.localizedDescription().contains(QLatin1String("out of range")));
}

void TestPropertyList::leafTextIsCheckedAsItsElementSays_data()
{
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("accepted");

    // Rows come in pairs where possible, an accepted form beside a close one that is refused, to
    // mark where the line runs for each element.
    QTest::newRow("integer with plus") << QByteArray("integer") << QByteArray("+5") << true;
    QTest::newRow("integer hex, capital X") << QByteArray("integer") << QByteArray("0X1f") << true;
    QTest::newRow("integer between spaces")
        << QByteArray("integer") << QByteArray("\n\t12 ") << true;
    QTest::newRow("integer hex without digits")
        << QByteArray("integer") << QByteArray("0x") << false;
    QTest::newRow("integer sign alone") << QByteArray("integer") << QByteArray("-") << false;
    QTest::newRow("integer with a space inside")
        << QByteArray("integer") << QByteArray("1 2") << false;
    QTest::newRow("integer with a fraction") << QByteArray("integer") << QByteArray("1.0") << false;
    QTest::newRow("real ending in a point") << QByteArray("real") << QByteArray("1.") << true;
    QTest::newRow("real starting with a point") << QByteArray("real") << QByteArray(".5") << true;
    QTest::newRow("real with exponent") << QByteArray("real") << QByteArray("-1.5E+3") << true;
    QTest::newRow("real nan, any case") << QByteArray("real") << QByteArray("NaN") << true;
    QTest::newRow("real negative infinity")
        << QByteArray("real") << QByteArray("-Infinity") << true;
    QTest::newRow("real inf") << QByteArray("real") << QByteArray("inf") << true;
    // An exponent needs digits on both sides of the "e": "1e" and "e5" are refused, while
    // "-1.5E+3" above is read.
    QTest::newRow("real exponent without digits")
        << QByteArray("real") << QByteArray("1e") << false;
    QTest::newRow("real exponent alone") << QByteArray("real") << QByteArray("e5") << false;
    QTest::newRow("real point alone") << QByteArray("real") << QByteArray(".") << false;
    QTest::newRow("real with two points") << QByteArray("real") << QByteArray("1.5.5") << false;
    QTest::newRow("real cut-off word") << QByteArray("real") << QByteArray("infinit") << false;
    // The year may have fewer than four digits, but the month may not be shortened, as the row
    // with "2023-1-01" shows.
    QTest::newRow("date with a short year")
        << QByteArray("date") << QByteArray("999-01-02T03:04:05Z") << true;
    QTest::newRow("date on a leap day")
        << QByteArray("date") << QByteArray("2024-02-29T23:59:59Z") << true;
    QTest::newRow("date on no leap day")
        << QByteArray("date") << QByteArray("2023-02-29T00:00:00Z") << false;
    // ISO 8601 knows 24:00:00 as the end of a day, and some parsers move it to the next day; here
    // it is refused, like the leap second in the next row.
    QTest::newRow("date at hour 24")
        << QByteArray("date") << QByteArray("2023-01-01T24:00:00Z") << false;
    QTest::newRow("date at second 60")
        << QByteArray("date") << QByteArray("2023-01-01T00:00:60Z") << false;
    QTest::newRow("date with a five-digit year")
        << QByteArray("date") << QByteArray("20230-01-01T00:00:00Z") << false;
    QTest::newRow("date in year 0")
        << QByteArray("date") << QByteArray("0-01-01T00:00:00Z") << false;
    QTest::newRow("date without Z")
        << QByteArray("date") << QByteArray("2023-01-01T00:00:00") << false;
    QTest::newRow("date with a one-digit month")
        << QByteArray("date") << QByteArray("2023-1-01T00:00:00Z") << false;
    // Line breaks and spaces inside the data are skipped, so this reads as the base64 text
    // "SGVsbG8=", which is "Hello".
    QTest::newRow("data over lines") << QByteArray("data") << QByteArray("SGVs\n  bG8=") << true;
    QTest::newRow("data empty") << QByteArray("data") << QByteArray("") << true;
    // QByteArray::fromBase64() skips foreign characters by default and would still return "Hello",
    // so the reader has to check the text more strictly than that.
    QTest::newRow("data with punctuation") << QByteArray("data") << QByteArray("SGVsbG8!") << false;
}

void TestPropertyList::leafTextIsCheckedAsItsElementSays()
{
    QFETCH(QByteArray, element);
    QFETCH(QByteArray, text);
    QFETCH(bool, accepted);

    Error error;
    const QVariant value =
        PropertyList::fromData(xmlList("<" + element + ">" + text + "</" + element + ">"), &error);
    // Only acceptance is checked, not the value read. A valid QVariant may still hold something
    // empty, as for the empty data element.
    QCOMPARE(value.isValid(), accepted);
    if (!accepted) {
        QCOMPARE(error.code(), PropertyList::ReadCorruptError);
        // The message shows that the check on the element's text refused it, and not the XML
        // parser.
        QVERIFY2(error.localizedDescription().contains(QLatin1String("is malformed")),
                 qPrintable(error.localizedDescription()));
    }
}

void TestPropertyList::rejectsBadInput_data()
{
    QTest::addColumn<QByteArray>("data");

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("hello, world");
    QTest::newRow("unknown xml tag") << xmlList("<color>red</color>");
    QTest::newRow("unclosed xml") << QByteArray("<plist><array><string>a</string>");
    QTest::newRow("key without value") << xmlList("<dict><key>a</key></dict>");
    QTest::newRow("value without key") << xmlList("<dict><string>a</string></dict>");
    QTest::newRow("key in an array") << xmlList("<array><key>a</key></array>");
    QTest::newRow("key at the top") << xmlList("<key>a</key>");
    // Refused instead of letting the first or the last value win; the binary form has a matching
    // row below.
    QTest::newRow("xml duplicate key")
        << xmlList("<dict><key>a</key><true/><key>a</key><false/></dict>");
    QTest::newRow("two top-level values") << xmlList("<string>a</string><string>b</string>");
    QTest::newRow("element in a string") << xmlList("<string>a<b/></string>");
    QTest::newRow("integer not a number") << xmlList("<integer>abc</integer>");
    // "010" could mean ten or, in C notation, eight. A single "0" is accepted, as
    // integersFromHandWrittenXml() shows.
    QTest::newRow("integer with leading zero") << xmlList("<integer>010</integer>");
    QTest::newRow("real not a number") << xmlList("<real>1,5</real>");
    QTest::newRow("impossible date") << xmlList("<date>2023-02-30T00:00:00Z</date>");
    QTest::newRow("date without time") << xmlList("<date>2023-02-03</date>");
    QTest::newRow("empty date") << xmlList("<date/>");
    QTest::newRow("data not base64") << xmlList("<data>!!!</data>");
    QTest::newRow("bad utf-8") << xmlList("<string>\xff\xfe</string>");
    // These three bytes are the UTF-8 pattern for U+D800, half of a surrogate pair, which is not a
    // character by itself and not allowed in UTF-8.
    QTest::newRow("utf-8 surrogate") << xmlList("<string>\xed\xa0\x80</string>");
    // Both keys refer to the same string object. The string literal is split before the "a"
    // because that letter is a hexadecimal digit and would otherwise become part of the escape;
    // the same goes for the key with NUL below.
    QTest::newRow("binary duplicate key")
        << binaryList({QByteArray("\xd2\x01\x01\x02\x03", 5),
                       QByteArray("\x51"
                                  "a"),
                       QByteArray("\x09", 1), QByteArray("\x08", 1)});

    // A reader that called itself for each level without a limit would run out of stack here, so
    // the depth has to be checked on the way down.
    QByteArray deepXml = "<plist>";
    for (int i = 0; i < 200000; ++i)
        deepXml += "<array>";
    for (int i = 0; i < 200000; ++i)
        deepXml += "</array>";
    QTest::newRow("xml nested 200000 deep") << deepXml + "</plist>";

    const QByteArray valid = PropertyList::toData(QVariantList {qint64(1), true}, Format::Binary);
    // The trailer is found from the end of the data, so losing five bytes puts its fields in the
    // wrong places.
    QTest::newRow("binary truncated") << valid.left(valid.size() - 5);
    QTest::newRow("binary header only") << QByteArray("bplist00");
    QTest::newRow("uid") << binaryList({QByteArray("\x80\x05", 2)});
    // Object 0 refers to index 0, which is itself; following references without a check would not
    // end.
    QTest::newRow("array of itself") << binaryList({QByteArray("\xa1\x00", 2)});
    QTest::newRow("reference out of range") << binaryList({QByteArray("\xa1\x07", 2)});
    // The claimed count is 2^63 - 1. Multiplying it by a reference size or adding it to a position
    // can overflow, so a plain bounds check on the result is not enough.
    QTest::newRow("count beyond the data")
        << binaryList({QByteArray("\xaf\x13\x7f\xff\xff\xff\xff\xff\xff\xff\x00", 11)});
    QTest::newRow("key not a string") << binaryList(
        {QByteArray("\xd1\x01\x02", 3), QByteArray("\x10\x05", 2), QByteArray("\x09", 1)});
    QTest::newRow("key with nul") << binaryList({QByteArray("\xd1\x01\x02", 3),
                                                 QByteArray("\x52"
                                                            "a\0",
                                                            3),
                                                 QByteArray("\x09", 1)});
    QTest::newRow("utf-16 string with nul") << binaryList({QByteArray("\x61\x00\x00", 3)});
    QTest::newRow("set") << binaryList({QByteArray("\xc1\x01", 2), QByteArray("\x09", 1)});
    QTest::newRow("null") << binaryList({QByteArray("\x00", 1)});
    QTest::newRow("date in year 20000")
        << binaryList({QByteArray("\x33\x42\x80\x00\x00\x00\x00\x00\x00", 9)});
    QTest::newRow("date rounding into year 10000")
        << binaryList({QByteArray("\x33\x42\x4d\x62\xd2\x3c\x7f\xff\xf3", 9)});
    // The list has one object, index 0, but the trailer names index 3 as the top.
    QTest::newRow("top object out of range") << binaryList({QByteArray("\x08", 1)}, 1, 3);

    // Each array refers twice to the next: a few hundred bytes standing for 2^40 objects.
    QList<QByteArray> shared;
    // Object i refers to object i + 1, so the last pass, with i = 39, points at object 40, the
    // single leaf appended after the loop.
    for (int i = 0; i < 40; ++i)
        shared.append(QByteArray("\xa2") + ref(i + 1, 1) + ref(i + 1, 1));
    shared.append(QByteArray("\x09", 1));
    QTest::newRow("shared references") << binaryList(shared);

    QList<QByteArray> deep;
    const int depth = PropertyList::MaxDepth + 10;
    for (int i = 0; i < depth; ++i)
        deep.append(QByteArray("\xa1") + ref(i + 1, 2));
    // Closes the chain with an empty list. References take two bytes because the indexes may go
    // past 255, and binaryList() is told the same size below.
    deep.append(QByteArray("\xa0", 1));
    QTest::newRow("binary nested too deeply") << binaryList(deep, 2);

    QTest::newRow("too large") << QByteArray(PropertyList::MaxDataSize + 1, ' ');
}

void TestPropertyList::rejectsBadInput()
{
    QFETCH(QByteArray, data);
    Error error;
    const QVariant value = PropertyList::fromData(data, &error);
    QVERIFY(!value.isValid());
    QCOMPARE(error.domain(), QString::fromLatin1(CocoaErrorDomain));
    QCOMPARE(error.code(), PropertyList::ReadCorruptError);
    // The shared prefix, domain and code are part of what callers can rely on, whichever check
    // refused the data.
    QVERIFY(error.localizedDescription().startsWith(
        QLatin1String("The property list couldn't be read: ")));
}

void TestPropertyList::refusesUnmappedValues_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("reason");

    QTest::newRow("invalid") << QVariant() << QStringLiteral("empty value");
    QTest::newRow("point") << QVariant(QPoint(1, 2)) << QStringLiteral("type QPoint");
    // The check must go into containers: the list itself is fine and only its element is not.
    QTest::newRow("url in a list") << QVariant(QVariantList {QUrl(QStringLiteral("file:///a"))})
                                   << QStringLiteral("type QUrl");
    // NUL is refused when writing as it is when reading, in values and, in the next row, in keys.
    QTest::newRow("string with nul")
        << QVariant(QString(QStringLiteral("a") + QChar(0))) << QStringLiteral("NUL");
    QTest::newRow("key with nul") << QVariant(QVariantMap {
                                         {QString(QStringLiteral("k") + QChar(0)), true}})
                                  << QStringLiteral("key");
    QTest::newRow("lone surrogate") << QVariant(QString(QChar(0xd800))) << QStringLiteral("text");
    // A small unsigned number is accepted and becomes a qint64, but this one does not fit and
    // would come back as something else.
    QTest::newRow("unsigned above range")
        << QVariant(std::numeric_limits<quint64>::max()) << QStringLiteral("out of range");
    QTest::newRow("invalid date") << QVariant(QDateTime()) << QStringLiteral("invalid");
    QTest::newRow("year 10000") << QVariant(QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC))
                                << QStringLiteral("out of range");

    QVariant deep = QVariantList();
    // The loop wraps the first list MaxDepth + 1 times, which makes MaxDepth + 2 lists in all;
    // with a limit of 3 that would be 5.
    for (int i = 0; i < PropertyList::MaxDepth + 1; ++i)
        deep = QVariantList {deep};
    QTest::newRow("too deep") << deep << QStringLiteral("nested too deeply");
}

void TestPropertyList::refusesUnmappedValues()
{
    QFETCH(QVariant, value);
    QFETCH(QString, reason);
    // isPropertyList() and toData() must agree, so a caller can ask beforehand and not be
    // surprised by the writer.
    QVERIFY(!PropertyList::isPropertyList(value));
    for (Format format : {Format::Xml, Format::Binary}) {
        Error error;
        QVERIFY(PropertyList::toData(value, format, &error).isNull());
        QCOMPARE(error.code(), PropertyList::WriteInvalidError);
        QVERIFY2(error.localizedDescription().contains(reason),
                 qPrintable(error.localizedDescription()));
    }
}

void TestPropertyList::writeToFileReplacesWhole()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.plist"));
    const QVariantMap first {{QStringLiteral("a"), qint64(1)}};
    const QVariantMap second {{QStringLiteral("b"), QStringLiteral("two")}};

    Error error;
    QVERIFY(PropertyList::writeToFile(first, path, Format::Binary, &error));
    // Set to the other format first, so that the comparison proves fromFile() filled it in.
    Format format = Format::Xml;
    QCOMPARE(PropertyList::fromFile(path, &error, &format), QVariant(first));
    QCOMPARE(format, Format::Binary);

    QVERIFY(PropertyList::writeToFile(second, path, Format::Xml, &error));
    QCOMPARE(PropertyList::fromFile(path, &error, &format), QVariant(second));
    QCOMPARE(format, Format::Xml);
    // Hidden files are listed too, so a temporary file left beside the target would be noticed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList {QStringLiteral("settings.plist")});
}

void TestPropertyList::failedWriteLeavesTargetAlone()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.plist"));
    const QVariantMap original {{QStringLiteral("keep"), true}};
    QVERIFY(PropertyList::writeToFile(original, path, Format::Binary));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    // An unmapped value is refused before the file is touched.
    Error error;
    QVERIFY(!PropertyList::writeToFile(QVariantMap {{QStringLiteral("p"), QPoint()}}, path,
                                       Format::Binary, &error));
    QCOMPARE(error.code(), PropertyList::WriteInvalidError);
    // Opened again by path, so these are the bytes found there after the refused write, even if
    // the file had been replaced by a new one.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    file.close();
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList {QStringLiteral("settings.plist")});

    // A folder that is a regular file cannot hold the target, whoever runs the test.
    const QString notAFolder = dir.filePath(QStringLiteral("plain"));
    // The unnamed QFile closes at the end of the statement and leaves an empty regular file
    // behind.
    QVERIFY(QFile(notAFolder).open(QIODevice::WriteOnly));
    QVERIFY(!PropertyList::writeToFile(original, notAFolder + QStringLiteral("/x.plist"),
                                       Format::Binary, &error));
    QCOMPARE(error.domain(), QString::fromLatin1(CocoaErrorDomain));
    QCOMPARE(error.code(), qint64(FileNoSuchFileError));
    // The error names the file that was asked for, not the part of its path that caused the
    // trouble.
    QCOMPARE(error.userInfo().value(QString::fromLatin1(FilePathErrorKey)).toString(),
             notAFolder + QStringLiteral("/x.plist"));

    // A folder in the target's place stays as it is.
    const QString folder = dir.filePath(QStringLiteral("folder"));
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(!PropertyList::writeToFile(original, folder, Format::Binary, &error));
    QVERIFY(QFileInfo(folder).isDir());
    // The three entries are settings.plist, "plain" and "folder"; a fourth would be something left
    // over from a failed write.
    QCOMPARE(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
        3);
}

void TestPropertyList::fileReadErrors()
{
    QTemporaryDir dir;
    Error error;
    QVERIFY(
        !PropertyList::fromFile(dir.filePath(QStringLiteral("missing.plist")), &error).isValid());
    QCOMPARE(error.code(), qint64(FileNoSuchFileError));

    // Reading a folder must fail with some error set; which one is left open.
    QVERIFY(!PropertyList::fromFile(dir.path(), &error).isValid());
    QVERIFY(!error.isNull());

    // A huge file is refused without reading it all.
    const QString huge = dir.filePath(QStringLiteral("huge.plist"));
    QFile file(huge);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // resize() gives the file its length without the test having to write that much data.
    QVERIFY(file.resize(PropertyList::MaxDataSize + 4096));
    file.close();
    QVERIFY(!PropertyList::fromFile(huge, &error).isValid());
    // The same code as for oversized data in memory, but with the path added, which fromData()
    // could not know.
    QCOMPARE(error.code(), PropertyList::ReadCorruptError);
    QCOMPARE(error.userInfo().value(QString::fromLatin1(FilePathErrorKey)).toString(), huge);
}

void TestPropertyList::plistutilReadsOurForms()
{
    // Reading our own output would not show a mistake that writer and reader share, so an
    // independent program does the conversion. Without it the test is skipped, not failed.
    const QString plistutil = QStandardPaths::findExecutable(QStringLiteral("plistutil"));
    if (plistutil.isEmpty())
        QSKIP("plistutil is not installed");
    QTemporaryDir dir;
    const QVariantMap value {
        {QStringLiteral("negative"), qint64(-5)},
        {QStringLiteral("date"), utc("1999-01-02T03:04:05Z")},
        {QStringLiteral("text"), QStringLiteral("Grüße")},
        {QStringLiteral("list"), QVariantList {1.5, QByteArray("xyz")}},
    };
    const QString ours = dir.filePath(QStringLiteral("ours.plist"));
    const QString theirs = dir.filePath(QStringLiteral("theirs.plist"));
    QVERIFY(PropertyList::writeToFile(value, ours, Format::Binary));
    QProcess process;
    process.start(plistutil,
                  {QStringLiteral("-i"), ours, QStringLiteral("-o"), theirs, QStringLiteral("-f"),
                   QStringLiteral("xml")});
    // The exit code means something only once the process has finished, so the wait comes first;
    // after 30 seconds the test gives up.
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    QFile converted(theirs);
    QVERIFY(converted.open(QIODevice::ReadOnly));
    const QByteArray xml = converted.readAll();
    // The converted text is searched directly, so the number and the date are checked without our
    // reader; only the last comparison runs it over the other program's XML.
    QVERIFY(xml.contains("<integer>-5</integer>"));
    QVERIFY(xml.contains("<date>1999-01-02T03:04:05Z</date>"));
    QCOMPARE(PropertyList::fromData(xml), QVariant(value));
}

// The tests need no window system, so the program runs with a QCoreApplication. The moc file is
// included below because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestPropertyList)
#include "tst_propertylist.moc"

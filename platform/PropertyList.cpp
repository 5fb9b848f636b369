/*
 * Converts between QVariant trees and binary or XML property lists, with libplist parsing and
 * serializing. Reading takes three steps: BinaryValidator or checkXmlShape() checks the raw bytes,
 * libplist builds a node tree, and Reader turns that into variants. Writing goes through Writer
 * and then libplist. The raw check must come first, because libplist aborts on some input and
 * quietly alters other input. Helpers report failure as false or null with a reason in a `why`
 * string, which the public functions wrap in an Error.
 */
#include "PropertyList.h"

#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>

#include <plist/plist.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// Property-list dates count seconds from 2001-01-01 00:00:00 UTC.
constexpr qint64 AbsoluteTimeEpochMSecs = Q_INT64_C(978307200000);
// Dates from the year 1 to the year 9999 (beyond them libplist's XML form goes wrong).
constexpr double MinAbsoluteTime = -63113904000.0; // 0001-01-01T00:00:00Z
// This bound is exclusive: the last second of 9999 passes, the first moment of 10000 does not.
constexpr double EndAbsoluteTime = 252423993600.0; // 10000-01-01T00:00:00Z

bool isDateInRange(double seconds)
{
    return std::isfinite(seconds) && seconds >= MinAbsoluteTime && seconds < EndAbsoluteTime;
}

// High nibble 3 is the date type; low nibble 3 gives a payload of 2^3 = 8 bytes.
constexpr uchar BinaryDateMarker = 0x33;
// High nibble 1 is the integer type; low nibble 4 gives a payload of 2^4 = 16 bytes.
constexpr uchar BinaryInt128Marker = 0x14;

// Freeing a node frees its whole tree, so only the root may be held this way; a child handed to a
// container belongs to that container.
struct PlistFree
{
    void operator()(plist_t node) const
    {
        if (node)
            plist_free(node);
    }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// For the dictionary iterator and the key strings, which libplist allocates with malloc and leaves
// to its caller.
struct MallocFree
{
    void operator()(void *p) const { std::free(p); }
};

// The bytes 01 2C give 1 × 256 + 44 = 300. `size` may be at most 8, or the first bytes are shifted
// out.
quint64 readBigEndian(const uchar *p, int size)
{
    quint64 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | p[i];
    return value;
}

// Fills from the last byte backwards; with a `size` too small for the value, the high bytes are
// dropped.
void writeBigEndian(uchar *p, quint64 value, int size)
{
    for (int i = size - 1; i >= 0; --i) {
        p[i] = uchar(value & 0xff);
        value >>= 8;
    }
}

Error readError(const QString &detail)
{
    return Error(QString::fromLatin1(CocoaErrorDomain), PropertyList::ReadCorruptError,
                 QStringLiteral("The property list couldn't be read: %1.").arg(detail));
}

Error writeInvalidError(const QString &detail)
{
    return Error(
        QString::fromLatin1(CocoaErrorDomain), PropertyList::WriteInvalidError,
        QStringLiteral("The value couldn't be written as a property list: %1.").arg(detail));
}

// Rebuilds the error with the path added to its user info and keeps the domain, code, text and
// other entries.
Error withPath(Error error, const QString &path)
{
    QVariantMap info = error.userInfo();
    info.insert(QString::fromLatin1(FilePathErrorKey), path);
    return Error(error.domain(), error.code(), error.localizedDescription(), info);
}

// The binary form of one node, as libplist writes it: a single object at offset 8. Used to learn
// what libplist's getters cannot tell (a date's exact value, an integer's width).
QByteArray binaryOfNode(plist_t node)
{
    char *buffer = nullptr;
    uint32_t length = 0;
    plist_to_bin(node, &buffer, &length);
    // Empty when libplist made no buffer, so callers must test the size before they look at a
    // byte.
    QByteArray bytes = buffer ? QByteArray(buffer, qsizetype(length)) : QByteArray();
    if (buffer)
        plist_to_bin_free(buffer);
    return bytes;
}

// plist_new_date() takes 32-bit whole seconds (ending in 2069) and plist_get_date_val() splits
// dates before 2001 ambiguously; the binary form holds the date as a double, so dates are made
// and read through it.
plist_t newDateNode(double seconds)
{
    // The smallest binary list: 8 header bytes, the object at 8 (marker and 8-byte double), its
    // one-entry offset table at 17 and the 32-byte trailer at 18, 50 bytes in all.
    constexpr int ObjectOffset = 8;
    constexpr int TableOffset = ObjectOffset + 9;
    uchar bytes[TableOffset + 1 + 32] = {};
    std::memcpy(bytes, "bplist00", 8);
    bytes[ObjectOffset] = BinaryDateMarker;
    quint64 bits = 0;
    // Takes the double's bit pattern as an integer, so that writeBigEndian() gives the same bytes
    // on any machine.
    std::memcpy(&bits, &seconds, sizeof bits);
    writeBigEndian(bytes + ObjectOffset + 1, bits, 8);
    // The only table entry says that object 0 starts at offset 8. One byte holds it, which matches
    // the offset size of 1 set below.
    bytes[TableOffset] = ObjectOffset;
    uchar *trailer = bytes + TableOffset + 1;
    trailer[6] = 1; // offset size
    trailer[7] = 1; // reference size
    writeBigEndian(trailer + 8, 1, 8); // object count
    writeBigEndian(trailer + 16, 0, 8); // top object
    writeBigEndian(trailer + 24, TableOffset, 8);
    plist_t node = nullptr;
    plist_from_bin(reinterpret_cast<const char *>(bytes), uint32_t(sizeof bytes), &node);
    return node;
}

bool dateSeconds(plist_t node, double *seconds)
{
    const QByteArray bytes = binaryOfNode(node);
    // 17 bytes are the header (8), the marker (1) and the double (8); the value is then read from
    // offset 9.
    if (bytes.size() < 17 || uchar(bytes.at(8)) != BinaryDateMarker)
        return false;
    const quint64 bits = readBigEndian(reinterpret_cast<const uchar *>(bytes.constData()) + 9, 8);
    std::memcpy(seconds, &bits, sizeof bits);
    return true;
}

// libplist keeps integers unsigned and remembers whether one was read as a 128-bit value (an
// unsigned number above the signed range) or as a 64-bit one (negative numbers).
bool isUnsignedAboveSignedRange(plist_t node, quint64 value)
{
    // Up to 2^63 - 1 both readings agree, so the costly trip through the binary form is kept for
    // larger values.
    if (value <= quint64(std::numeric_limits<qint64>::max()))
        return false;
    // The same 64 one-bits are written with marker 0x13 when they stand for -1, and with 0x14 when
    // they stand for 18446744073709551615.
    const QByteArray bytes = binaryOfNode(node);
    return bytes.size() > 8 && uchar(bytes.at(8)) == BinaryInt128Marker;
}

// Every object reachable from the top is checked before libplist sees binary data: libplist
// aborts on some malformed input (a dictionary key that is not a string or holds NUL), parses
// recursively, and copies an object once for every reference to it, so deep nesting, reference
// cycles and heavily shared objects are refused here too.
class BinaryValidator
{
public:
    // Keeps a pointer into `data` and no copy, so the bytes must stay alive and unchanged until
    // run() returns.
    explicit BinaryValidator(const QByteArray &data)
        : m_p(reinterpret_cast<const uchar *>(data.constData()))
        , m_size(quint64(data.size()))
    { }

    bool run(QString *why)
    {
        // The trailer goes first because walk() sizes its tables and finds the objects by the
        // fields read here.
        if (!readTrailer()) {
            *why = m_why;
            return false;
        }
        const bool ok = walk();
        *why = m_why;
        return ok;
    }

private:
    static constexpr quint64 HeaderSize = 8;
    static constexpr quint64 TrailerSize = 32;

    // Open means the object is still on the stack, so meeting it again is a cycle. Done means its
    // expanded count is final.
    enum : uchar { Unseen, Open, Done };
    struct Object
    {
        int type = 0; // the marker's high nibble
        // Offset in the file of the first reference; the references follow one another, m_refSize
        // bytes each.
        quint64 refsBegin = 0;
        quint64 keyCount = 0; // dictionaries: the first references are the keys
        // Keys and values together, so twice `keyCount` for a dictionary.
        quint64 refCount = 0;
    };
    // A container being walked. `next` moves as a file offset through its references up to `end`;
    // those before `keysEnd` are dictionary keys.
    struct Frame
    {
        quint64 index;
        quint64 next;
        quint64 keysEnd;
        quint64 end;
    };

    bool fail(const QString &why)
    {
        m_why = why;
        return false;
    }
    bool malformed() { return fail(QStringLiteral("the binary property list is malformed")); }

    bool readTrailer()
    {
        // Without this test the subtraction below would wrap around for short data.
        if (m_size < HeaderSize + TrailerSize)
            return fail(QStringLiteral("the binary property list is truncated"));
        const uchar *trailer = m_p + m_size - TrailerSize;
        m_offsetSize = trailer[6];
        m_refSize = trailer[7];
        m_count = readBigEndian(trailer + 8, 8);
        m_top = readBigEndian(trailer + 16, 8);
        m_table = readBigEndian(trailer + 24, 8);
        // The trailer's start, used from here on as the upper limit for objects and the offset
        // table.
        m_end = m_size - TrailerSize;
        // The table check divides the space instead of multiplying the count, which could
        // overflow. With 100 bytes between table and trailer and 2-byte offsets, at most 50
        // objects are accepted.
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8 ||
            m_count == 0 || m_top >= m_count || m_table < HeaderSize || m_table > m_end ||
            (m_end - m_table) / quint64(m_offsetSize) < m_count)
            return malformed();
        // Also bounds the memory walk() takes, since its tables have one entry per object.
        if (m_count > quint64(PropertyList::MaxObjectCount))
            return fail(QStringLiteral("the property list holds too many objects"));
        return true;
    }

    // The length that follows a marker whose low nibble is `low`: the nibble itself, or an
    // integer object after it when the nibble is 0xF.
    bool readLength(int low, quint64 *pos, quint64 *length)
    {
        if (low != 0xF) {
            *length = quint64(low);
            return true;
        }
        if (*pos >= m_end)
            return false;
        // A string marker 0x5F followed by 0x10 0x14 is read like this: the nibble 0xF points to
        // an integer of 2^0 = 1 byte, whose value 0x14 makes the length 20.
        const uchar intMarker = m_p[(*pos)++];
        // Only integers of 1, 2, 4 or 8 bytes can serve as a length, so the result fits in 64
        // bits.
        if ((intMarker >> 4) != 1 || (intMarker & 0xF) > 3)
            return false;
        const quint64 size = quint64(1) << (intMarker & 0xF);
        // *pos was below m_end before it moved by one, so this subtraction cannot wrap.
        if (m_end - *pos < size)
            return false;
        *length = readBigEndian(m_p + *pos, int(size));
        *pos += size;
        return true;
    }

    // Whether `count` items of `unit` bytes lie between `pos` and the trailer. It divides so that
    // a huge count cannot overflow a product; `unit` must not be 0.
    bool fits(quint64 pos, quint64 count, quint64 unit) const
    {
        return pos <= m_end && count <= (m_end - pos) / unit;
    }

    // Checks one object by itself: its marker, its length and that its bytes end before the
    // trailer. For a container only the extent of the reference list is checked; walk() reads the
    // references.
    bool inspect(quint64 index, Object *object)
    {
        const quint64 offset =
            readBigEndian(m_p + m_table + index * quint64(m_offsetSize), m_offsetSize);
        // The header holds no objects, and at least the marker byte must lie before the trailer.
        if (offset < HeaderSize || offset >= m_end)
            return malformed();
        const uchar marker = m_p[offset];
        const int low = marker & 0xF;
        quint64 pos = offset + 1;
        quint64 length = 0;
        object->type = marker >> 4;
        switch (object->type) {
        // Only false (0x08) and true (0x09) are taken; other markers of this type, null among
        // them, end in the unsupported-type error.
        case 0x0:
            if (marker == 0x08 || marker == 0x09)
                return true;
            break;
        // The low nibble is a power of two: 0 to 4 mean 1 to 16 bytes.
        case 0x1:
            return (low <= 4 && fits(pos, quint64(1) << low, 1)) || malformed();
        // Reals come with 4 or 8 bytes.
        case 0x2:
            return ((low == 2 || low == 3) && fits(pos, quint64(1) << low, 1)) || malformed();
        case 0x3:
            return (marker == BinaryDateMarker && fits(pos, 8, 1)) || malformed();
        case 0x4:
            return (readLength(low, &pos, &length) && fits(pos, length, 1)) || malformed();
        case 0x5:
            if (!readLength(low, &pos, &length) || !fits(pos, length, 1))
                return malformed();
            // Refused in keys and values alike, because an object does not tell how it is referred
            // to.
            if (std::memchr(m_p + pos, 0, length))
                return fail(QStringLiteral("a string holds a NUL character"));
            return true;
        case 0x6:
            if (!readLength(low, &pos, &length) || !fits(pos, length, 2))
                return malformed();
            // These strings are big-endian 16-bit units, so a NUL is two zero bytes in one unit.
            // The letter A, 00 41, has one zero byte and passes.
            for (quint64 i = 0; i < length; ++i) {
                if (m_p[pos + 2 * i] == 0 && m_p[pos + 2 * i + 1] == 0)
                    return fail(QStringLiteral("a string holds a NUL character"));
            }
            return true;
        case 0xA:
        case 0xD:
            // Capping the length by the file size first keeps the doubling below from overflowing.
            if (!readLength(low, &pos, &length) || length > m_end)
                return malformed();
            // A dictionary of 3 pairs has 6 references: first the 3 keys, then the 3 values in the
            // same order.
            object->keyCount = object->type == 0xD ? length : 0;
            object->refCount = object->type == 0xD ? 2 * length : length;
            object->refsBegin = pos;
            return fits(pos, object->refCount, quint64(m_refSize)) || malformed();
        default:
            break;
        }
        return fail(QStringLiteral("it holds a value of an unsupported type"));
    }

    // Adds to the number of nodes libplist will make for `parent`. An array that refers 1,000
    // times to one object standing for 1,000 nodes counts 1 + 1,000 × 1,000 = 1,000,001, however
    // small the file. Checking after each addition also keeps the sums far from overflow.
    bool add(quint64 parent, quint64 amount)
    {
        m_expanded[parent] += amount;
        return m_expanded[parent] <= quint64(PropertyList::MaxObjectCount) ||
            fail(QStringLiteral("the property list holds too many objects"));
    }

    // Checks `index` once; a container is pushed so that its references are walked next.
    bool visit(quint64 index)
    {
        Object object;
        if (!inspect(index, &object))
            return false;
        // Kept for the key check in walk(), which may meet this object again through later
        // references.
        m_type[index] = uchar(object.type);
        m_expanded[index] = 1;
        // A leaf has no references, so its count of 1 is final at once.
        if (object.type != 0xA && object.type != 0xD) {
            m_state[index] = Done;
            return true;
        }
        // The stack holds the containers around this one, so its size is their depth: MaxDepth
        // nested containers pass, one more fails.
        if (m_stack.size() >= size_t(PropertyList::MaxDepth))
            return fail(QStringLiteral("the property list is nested too deeply"));
        m_state[index] = Open;
        const quint64 refs = quint64(m_refSize);
        m_stack.push_back({index, object.refsBegin, object.refsBegin + object.keyCount * refs,
                           object.refsBegin + object.refCount * refs});
        return true;
    }

    // Goes depth first from the top object with its own stack, so the file's nesting does not use
    // up the call stack. Objects that nothing reachable refers to are not inspected.
    bool walk()
    {
        m_state.assign(m_count, Unseen);
        m_type.assign(m_count, 0);
        m_expanded.assign(m_count, 0);
        if (!visit(m_top))
            return false;
        while (!m_stack.empty()) {
            // Frames are reached by index because visit() may push, and the vector may then move
            // its storage.
            const size_t frame = m_stack.size() - 1;
            const quint64 parent = m_stack[frame].index;
            // All references are done, which is true at once for an empty container. Its total is
            // now final and goes to the container that led here.
            if (m_stack[frame].next == m_stack[frame].end) {
                m_state[parent] = Done;
                m_stack.pop_back();
                if (!m_stack.empty() && !add(m_stack.back().index, m_expanded[parent]))
                    return false;
                continue;
            }
            const bool isKey = m_stack[frame].next < m_stack[frame].keysEnd;
            const quint64 child = readBigEndian(m_p + m_stack[frame].next, m_refSize);
            m_stack[frame].next += quint64(m_refSize);
            // Must come before the child's number is used as an index into the tables.
            if (child >= m_count)
                return malformed();
            // An open child is this container itself or one around it.
            if (m_state[child] == Open)
                return fail(QStringLiteral("the property list refers to itself"));
            if (m_state[child] == Unseen && !visit(child))
                return false;
            // An unseen key has just been visited, so its type is known here. Types 5 and 6 are
            // the two string forms; a container used as a key fails here too.
            if (isKey && m_type[child] != 0x5 && m_type[child] != 0x6)
                return fail(QStringLiteral("a dictionary key is not a string"));
            // A leaf or a container walked before is counted now, once per reference. A container
            // just pushed is still open and is counted when its frame ends, so none is added
            // twice.
            if (m_state[child] == Done && !add(parent, m_expanded[child]))
                return false;
        }
        return true;
    }

    const uchar *m_p;
    quint64 m_size;
    int m_offsetSize = 0;
    int m_refSize = 0;
    quint64 m_count = 0;
    quint64 m_top = 0;
    quint64 m_table = 0;
    quint64 m_end = 0;
    QString m_why;
    std::vector<uchar> m_state;
    std::vector<uchar> m_type;
    // Objects an object stands for once every reference is expanded, as libplist will do.
    std::vector<quint64> m_expanded;
    std::vector<Frame> m_stack;
};

// Whether a leaf element's text is what its element says. libplist reads numbers, dates and data
// leniently, turning text that is none of them into 0 or some odd date instead of refusing it,
// and reads a decimal with a leading zero as octal.
bool isValidLeafText(QByteArrayView name, QByteArrayView content)
{
    // A leading zero is refused in decimals: "10" and "0x1F" pass, but "010", which would be read
    // as 8, does not.
    static const QRegularExpression integer(
        QStringLiteral("^[+-]?(0|[1-9]\\d*|0[xX][0-9a-fA-F]+)$"));
    // "1.", ".5", "1e3" and "-inf" pass; a lone "." or "e5" has no digits before the exponent and
    // fails.
    static const QRegularExpression real(
        QStringLiteral("^[+-]?((\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?|nan|inf|infinity)$"),
        QRegularExpression::CaseInsensitiveOption);
    // libplist writes years below 1000 without leading zeros.
    static const QRegularExpression date(
        QStringLiteral("^(\\d{1,4})-(\\d\\d)-(\\d\\d)T(\\d\\d):(\\d\\d):(\\d\\d)Z$"));
    // White space may stand anywhere, as long data is usually broken into lines. Empty data
    // passes.
    static const QRegularExpression base64(QStringLiteral("^[A-Za-z0-9+/=\\s]*$"));

    // White space around a value is allowed and does not reach the patterns.
    const QString text = QString::fromLatin1(content).trimmed();
    if (name == "integer")
        return integer.match(text).hasMatch();
    if (name == "real")
        return real.match(text).hasMatch();
    if (name == "data")
        return base64.match(text).hasMatch();
    // What is left is a date, since the caller asks about only four element names.
    const QRegularExpressionMatch match = date.match(text);
    if (!match.hasMatch())
        return false;
    auto part = [&](int n) { return match.capturedView(n).toInt(); };
    // The pattern checks the shape, not the calendar: 2023-02-30T00:00:00Z matches it and fails
    // only here. Year 0 and second 60 are refused as well.
    return part(1) >= 1 && QDate::isValid(part(1), part(2), part(3)) && part(4) < 24 &&
        part(5) < 60 && part(6) < 60;
}

// Checks the XML form before libplist reads it. libplist frees parsed trees recursively, so
// nesting deeper than we accept is refused unparsed; and it reads leniently what it should
// refuse: a key without a value (dropped), a key outside a dictionary (read as a string), a
// repeated key (the last wins), a second top-level value (ignored), text in a number or date.
bool checkXmlShape(const QByteArray &data, QString *why)
{
    // An element whose closing tag has not come yet. The views point into the checked data, which
    // must outlive the stack.
    struct Level
    {
        QByteArrayView name;
        // Keys and values count alike, so within a dictionary an even number means that a key is
        // due next.
        qsizetype children = 0;
        QSet<QByteArrayView> keys;
    };
    const QByteArrayView text(data);
    const qsizetype size = text.size();
    // Returns the end of the data when the terminator is missing, which ends the loop.
    auto skipPast = [&](qsizetype from, QByteArrayView end) {
        const qsizetype at = text.indexOf(end, from);
        return at < 0 ? size : at + end.size();
    };
    auto fail = [&](const QString &reason) {
        *why = reason;
        return false;
    };
    // The <plist> element and a leaf element lie around the containers.
    constexpr size_t Limit = size_t(PropertyList::MaxDepth) + 2;
    std::vector<Level> stack;
    qsizetype topLevelValues = 0;
    qsizetype i = 0;
    while (i < size) {
        i = text.indexOf('<', i);
        if (i < 0)
            break;
        const QByteArrayView rest = text.sliced(i);
        // Comments, CDATA and processing instructions are skipped whole, because a "<" or ">"
        // within them is not a tag.
        if (rest.startsWith("<!--")) {
            i = skipPast(i + 4, "-->");
            continue;
        }
        if (rest.startsWith("<![CDATA[")) {
            i = skipPast(i + 9, "]]>");
            continue;
        }
        if (rest.startsWith("<?")) {
            i = skipPast(i + 2, "?>");
            continue;
        }
        // Mainly the DOCTYPE. Comments and CDATA also begin with "<!" and so must be tested before
        // it.
        if (rest.startsWith("<!")) {
            i = skipPast(i + 2, ">");
            continue;
        }
        const qsizetype close = text.indexOf('>', i + 1);
        if (close < 0)
            break; // libplist refuses what is left
        if (rest.startsWith("</")) {
            if (!stack.empty()) {
                // With <dict><key>a</key></dict> the count is 1 at the closing tag, so the last
                // key is without a value.
                if (stack.back().name == "dict" && stack.back().children % 2 != 0)
                    return fail(QStringLiteral("a dictionary key has no value"));
                stack.pop_back();
            }
            i = close + 1;
            continue;
        }
        const bool selfClosing = text.at(close - 1) == '/';
        qsizetype nameEnd = i + 1;
        // The name ends at white space, "/" or ">", so <plist version="1.0"> gives "plist" and
        // <true/> gives "true".
        while (nameEnd < close && !std::isspace(uchar(text.at(nameEnd))) && text.at(nameEnd) != '/')
            ++nameEnd;
        const QByteArrayView name = text.sliced(i + 1, nameEnd - i - 1);
        // The text directly after the tag, up to the next "<". When no further "<" exists the
        // search gives -1 and the content runs to the end of the data.
        const qsizetype contentEnd = selfClosing ? close + 1 : text.indexOf('<', close + 1);
        const QByteArrayView content = selfClosing
            ? QByteArrayView()
            : text.sliced(close + 1, (contentEnd < 0 ? size : contentEnd) - close - 1);
        const bool isKey = name == "key";

        if (name != "plist") {
            // The <plist> element may be absent, so a value on an empty stack counts as top-level
            // too.
            if (stack.empty() || stack.back().name == "plist") {
                if (isKey)
                    return fail(QStringLiteral("a key stands outside a dictionary"));
                if (++topLevelValues > 1)
                    return fail(QStringLiteral("it holds more than one top-level value"));
            } else if (stack.back().name == "dict") {
                Level &dict = stack.back();
                // Fails both ways: a value where a key is due, and a second key where the value is
                // due.
                if (isKey != (dict.children % 2 == 0))
                    return fail(QStringLiteral("a dictionary's keys and values do not alternate"));
                if (isKey && dict.keys.contains(content))
                    return fail(QStringLiteral("the dictionary key \"%1\" appears twice")
                                    .arg(QString::fromUtf8(content)));
                if (isKey)
                    dict.keys.insert(content);
                ++dict.children;
            } else if (stack.back().name == "array") {
                if (isKey)
                    return fail(QStringLiteral("a key stands outside a dictionary"));
            } else {
                // Containers and <plist> are handled above, so the open element is a leaf, which
                // may hold only text.
                return fail(QStringLiteral("a <%1> element holds another element")
                                .arg(QString::fromLatin1(stack.back().name)));
            }
        }
        if (name == "integer" || name == "real" || name == "date" || name == "data") {
            if (!isValidLeafText(name, content))
                return fail(QStringLiteral("the <%1> element \"%2\" is malformed")
                                .arg(QString::fromLatin1(name),
                                     QString::fromUtf8(
                                         content.first(std::min<qsizetype>(content.size(), 40)))));
        }
        // A self-closing element such as <array/> has no closing tag to pop it, so it must not be
        // pushed.
        if (!selfClosing) {
            if (stack.size() >= Limit)
                return fail(QStringLiteral("the property list is nested too deeply"));
            stack.push_back({name, 0, {}});
        }
        // Only the tag is passed; the search for the next "<" runs over the text after it.
        i = close + 1;
    }
    return true;
}

// Returns nothing for broken UTF-8 or a NUL. Stateless makes a sequence cut off at the end an
// error, and ConvertInitialBom keeps a leading U+FEFF as part of the text instead of dropping it.
std::optional<QString> decodeUtf8(const char *bytes, qsizetype length)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless |
                               QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(QByteArrayView(bytes, length));
    // The conversion runs when the result is assigned to the QString, so hasError() means
    // something only after that line.
    if (decoder.hasError() || text.contains(QChar(0)))
        return std::nullopt;
    return text;
}

// The counterpart of decodeUtf8() for writing; an unpaired surrogate in the text makes the encoder
// report an error.
std::optional<QByteArray> encodeUtf8(const QString &text)
{
    QStringEncoder encoder(QStringEncoder::Utf8,
                           QStringEncoder::Flag::Stateless |
                               QStringEncoder::Flag::ConvertInitialBom);
    QByteArray bytes = encoder(text);
    // libplist takes strings and keys as NUL-terminated text, so a NUL inside would cut the rest
    // off.
    if (encoder.hasError() || bytes.contains('\0'))
        return std::nullopt;
    return bytes;
}

// Turns a libplist tree into nested QVariants. read() and the two container readers call each
// other, and the first failure sets `why` and ends the whole reading.
class Reader
{
public:
    QString why;

    // `depth` is the number of containers around `node`, 0 for the root. `out` is written only on
    // success.
    bool read(plist_t node, int depth, QVariant *out)
    {
        switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t value = 0;
            plist_get_bool_val(node, &value);
            *out = QVariant(value != 0);
            return true;
        }
        case PLIST_UINT: {
            uint64_t value = 0;
            plist_get_uint_val(node, &value);
            // What passes is cast to signed, which restores negative numbers: the pattern
            // 0xFFFFFFFFFFFFFFFE becomes -2.
            if (isUnsignedAboveSignedRange(node, value))
                return fail(QStringLiteral("an integer is out of range"));
            *out = QVariant(qint64(value));
            return true;
        }
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            *out = QVariant(value);
            return true;
        }
        case PLIST_STRING: {
            uint64_t length = 0;
            const char *bytes = plist_get_string_ptr(node, &length);
            const std::optional<QString> text =
                decodeUtf8(bytes ? bytes : "", bytes ? qsizetype(length) : 0);
            if (!text)
                return fail(QStringLiteral("a string is not valid text"));
            *out = QVariant(*text);
            return true;
        }
        case PLIST_DATA: {
            uint64_t length = 0;
            // Both branches below give empty data as an empty array that is not null.
            const char *bytes = plist_get_data_ptr(node, &length);
            *out = QVariant(bytes ? QByteArray(bytes, qsizetype(length)) : QByteArray("", 0));
            return true;
        }
        case PLIST_DATE: {
            double seconds = 0;
            if (!dateSeconds(node, &seconds) || !isDateInRange(seconds))
                return fail(QStringLiteral("a date is out of range"));
            // Checked again in milliseconds, as the date will be written back.
            const qint64 msecs = qint64(std::llround(seconds * 1000.0));
            // Rounding can carry a date over the limit: 252423993599.9996 s passes the first
            // check, but rounds to 252423993600000 ms, the first moment of the year 10000.
            if (!isDateInRange(double(msecs) / 1000.0))
                return fail(QStringLiteral("a date is out of range"));
            *out =
                QVariant(QDateTime::fromMSecsSinceEpoch(AbsoluteTimeEpochMSecs + msecs, Qt::UTC));
            return true;
        }
        // A container counts as one level for what it holds, so the outermost one has depth 1.
        case PLIST_ARRAY:
            return readArray(node, depth + 1, out);
        case PLIST_DICT:
            return readDict(node, depth + 1, out);
        case PLIST_KEY:
        case PLIST_UID:
        case PLIST_NONE:
            break;
        }
        return fail(QStringLiteral("it holds a value of an unsupported type"));
    }

private:
    bool fail(const QString &reason)
    {
        why = reason;
        return false;
    }

    bool tooDeep(int depth)
    {
        // fail() records the reason and returns false, so the negation makes this true exactly
        // when the depth is too great.
        return depth > PropertyList::MaxDepth &&
            !fail(QStringLiteral("the property list is nested too deeply"));
    }

    bool readArray(plist_t node, int depth, QVariant *out)
    {
        if (tooDeep(depth))
            return false;
        const uint32_t count = plist_array_get_size(node);
        QVariantList list;
        list.reserve(qsizetype(count));
        for (uint32_t i = 0; i < count; ++i) {
            plist_t item = plist_array_get_item(node, i);
            QVariant value;
            if (!item)
                return fail(QStringLiteral("an array is malformed"));
            if (!read(item, depth, &value))
                return false;
            list.append(value);
        }
        *out = QVariant(list);
        return true;
    }

    bool readDict(plist_t node, int depth, QVariant *out)
    {
        if (tooDeep(depth))
            return false;
        QVariantMap map;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        // The guards free the iterator and each key on the early returns as well.
        const std::unique_ptr<void, MallocFree> iterGuard(iter);
        for (;;) {
            char *rawKey = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iter, &rawKey, &item);
            const std::unique_ptr<char, MallocFree> keyGuard(rawKey);
            // A null item marks the end of the dictionary, not a failure.
            if (!item)
                break;
            if (!rawKey)
                return fail(QStringLiteral("a dictionary key is missing"));
            const std::optional<QString> key = decodeUtf8(rawKey, qsizetype(std::strlen(rawKey)));
            if (!key)
                return fail(QStringLiteral("a dictionary key is not valid text"));
            // insert() would replace the earlier value without notice, and BinaryValidator does
            // not look for repeated keys.
            if (map.contains(*key))
                return fail(QStringLiteral("the dictionary key \"%1\" appears twice").arg(*key));
            QVariant value;
            if (!read(item, depth, &value))
                return false;
            map.insert(*key, value);
        }
        *out = QVariant(map);
        return true;
    }
};

// Builds a libplist tree from a QVariant, the reverse of Reader. The format matters only for
// dates; the other values give the same nodes for both forms.
class Writer
{
public:
    explicit Writer(PropertyList::Format format)
        : m_format(format)
    { }

    QString why;

    // The caller owns the returned node until it hands it to a container. Null means failure, and
    // `depth` counts the containers around the value as in Reader.
    plist_t build(const QVariant &value, int depth)
    {
        switch (value.typeId()) {
        case QMetaType::QVariantMap:
            return buildDict(value.toMap(), depth + 1);
        // Copied into a map so that the entries come out sorted by key, not in the hash's
        // changeable order.
        case QMetaType::QVariantHash: {
            const QVariantHash hash = value.toHash();
            QVariantMap map;
            for (auto it = hash.cbegin(); it != hash.cend(); ++it)
                map.insert(it.key(), it.value());
            return buildDict(map, depth + 1);
        }
        case QMetaType::QVariantList:
        case QMetaType::QStringList:
            return buildArray(value.toList(), depth + 1);
        case QMetaType::QString: {
            const std::optional<QByteArray> bytes = encodeUtf8(value.toString());
            if (!bytes)
                return fail(QStringLiteral("a string holds a NUL character or broken text"));
            return plist_new_string(bytes->constData());
        }
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            return plist_new_data(bytes.constData(), uint64_t(bytes.size()));
        }
        case QMetaType::QDateTime: {
            const QDateTime date = value.toDateTime();
            if (!date.isValid())
                return fail(QStringLiteral("a date is invalid"));
            // Half a second before 2001 gives -0.5. For XML the rounding down makes it -1, which
            // is 23:59:59 on 31 December 2000; cutting toward zero would give midnight, a later
            // time than the one passed in.
            double seconds = double(date.toMSecsSinceEpoch() - AbsoluteTimeEpochMSecs) / 1000.0;
            // The XML form keeps whole seconds, and libplist would cut them toward 2001.
            if (m_format == PropertyList::Format::Xml)
                seconds = std::floor(seconds);
            // Checked after the rounding, so the test applies to the value that is really written.
            if (!isDateInRange(seconds))
                return fail(QStringLiteral("a date is out of range"));
            return newDateNode(seconds);
        }
        case QMetaType::Bool:
            return plist_new_bool(value.toBool() ? 1 : 0);
        case QMetaType::Int:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
            // A negative number goes in as its 64-bit pattern, -2 as 0xFFFFFFFFFFFFFFFE, which
            // Reader casts back.
            return plist_new_uint(uint64_t(value.toLongLong()));
        case QMetaType::UInt:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
        case QMetaType::UShort: {
            const quint64 number = value.toULongLong();
            // The limit keeps unsigned values apart from negative ones: 2^63 has the same bit
            // pattern as -9223372036854775808.
            if (number > quint64(std::numeric_limits<qint64>::max()))
                return fail(QStringLiteral("the integer %1 is out of range").arg(number));
            return plist_new_uint(uint64_t(number));
        }
        case QMetaType::Double:
        case QMetaType::Float:
            return plist_new_real(value.toDouble());
        default:
            break;
        }
        // An invalid variant gets its own message because it has no type name; a property list has
        // no null value.
        if (!value.isValid())
            return fail(QStringLiteral("it holds an empty value"));
        return fail(QStringLiteral("it holds a value of type %1")
                        .arg(QString::fromLatin1(value.typeName())));
    }

private:
    PropertyList::Format m_format;

    plist_t fail(const QString &reason)
    {
        why = reason;
        return nullptr;
    }

    plist_t buildArray(const QVariantList &list, int depth)
    {
        if (depth > PropertyList::MaxDepth)
            return fail(QStringLiteral("the value is nested too deeply"));
        // Owns the unfinished array, so that a failing item frees all items appended before it.
        PlistPtr array(plist_new_array());
        for (const QVariant &item : list) {
            plist_t child = build(item, depth);
            if (!child)
                return nullptr;
            // The array takes over the child, which must not be freed separately from here on.
            plist_array_append_item(array.get(), child);
        }
        // Gives up ownership without freeing; the tree now belongs to the caller.
        return array.release();
    }

    plist_t buildDict(const QVariantMap &map, int depth)
    {
        if (depth > PropertyList::MaxDepth)
            return fail(QStringLiteral("the value is nested too deeply"));
        PlistPtr dict(plist_new_dict());
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            const std::optional<QByteArray> key = encodeUtf8(it.key());
            if (!key)
                return fail(
                    QStringLiteral("a dictionary key holds a NUL character or broken text"));
            plist_t child = build(it.value(), depth);
            if (!child)
                return nullptr;
            // The dictionary takes over the child. Entries arrive in the map's sorted key order.
            plist_dict_set_item(dict.get(), key->constData(), child);
        }
        return dict.release();
    }
};

// An `err` of 0, when no system call set errno, keeps the unknown-error code; `detail` then
// carries what Qt reports.
Error fileReadError(const QString &path, int err, const QString &detail)
{
    qint64 code = FileReadUnknownError;
    if (err == ENOENT || err == ENOTDIR)
        code = FileNoSuchFileError;
    else if (err == EACCES || err == EPERM)
        code = FileReadNoPermissionError;
    return Error(QString::fromLatin1(CocoaErrorDomain), code,
                 QStringLiteral("The file “%1” couldn't be read: %2.")
                     .arg(QFileInfo(path).fileName(), detail),
                 {{QString::fromLatin1(FilePathErrorKey), path}});
}

Error fileWriteError(const QString &path, int err, const QSaveFile &file)
{
    qint64 code = FileWriteUnknownError;
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        code = FileNoSuchFileError;
        break;
    case EACCES:
    case EPERM:
        code = FileWriteNoPermissionError;
        break;
    case EROFS:
        code = FileWriteVolumeReadOnlyError;
        break;
    case ENOSPC:
    case EDQUOT:
        code = FileWriteOutOfSpaceError;
        break;
    default:
        // Qt can report a permission problem where errno is 0 or another code, so its own status
        // is asked last.
        if (file.error() == QFileDevice::PermissionsError)
            code = FileWriteNoPermissionError;
        break;
    }
    // With errno 0 the system text would say success, so Qt's message is used instead.
    const QString detail = err ? QString::fromLocal8Bit(std::strerror(err)) : file.errorString();
    return Error(QString::fromLatin1(CocoaErrorDomain), code,
                 QStringLiteral("The file “%1” couldn't be saved: %2.")
                     .arg(QFileInfo(path).fileName(), detail),
                 {{QString::fromLatin1(FilePathErrorKey), path}});
}

// The rename is only durable once the folder's entry is on disk too.
void syncFolderOf(const QString &path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failure is ignored, because by now the new file already stands in place.
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

// An invalid QVariant means failure, as no property-list value reads as one. `format` is set only
// on success.
QVariant PropertyList::fromData(const QByteArray &data, Error *error, Format *format)
{
    if (data.isEmpty()) {
        setError(error, readError(QStringLiteral("the data is empty")));
        return {};
    }
    // Tested before the size is cast to 32 bits for libplist below.
    if (data.size() > MaxDataSize) {
        setError(error,
                 readError(QStringLiteral("the data is larger than %1 bytes").arg(MaxDataSize)));
        return {};
    }
    const bool binary = plist_is_binary(data.constData(), uint32_t(data.size())) != 0;
    QString why;
    // Each form has its own check, and both fill `why` when they refuse the data.
    if (binary ? !BinaryValidator(data).run(&why) : !checkXmlShape(data, &why)) {
        setError(error, readError(why));
        return {};
    }
    plist_t root = nullptr;
    if (binary)
        plist_from_bin(data.constData(), uint32_t(data.size()), &root);
    else
        plist_from_xml(data.constData(), uint32_t(data.size()), &root);
    // Frees the tree on each return below; the variants made by Reader hold copies.
    const PlistPtr guard(root);
    if (!root) {
        setError(
            error,
            readError(binary ? QStringLiteral("the binary form is malformed")
                             : QStringLiteral("it is neither a binary nor an XML property list")));
        return {};
    }
    Reader reader;
    QVariant value;
    if (!reader.read(root, 0, &value)) {
        setError(error, readError(reader.why));
        return {};
    }
    if (format)
        *format = binary ? Format::Binary : Format::Xml;
    return value;
}

QVariant PropertyList::fromFile(const QString &path, Error *error, Format *format)
{
    QFile file(path);
    // Cleared first, so that a failure that sets no errno is not reported with the code of some
    // earlier call.
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, fileReadError(path, errno, file.errorString()));
        return {};
    }
    // Refuses a large file before any of it is loaded.
    if (file.size() > MaxDataSize) {
        setError(
            error,
            withPath(readError(QStringLiteral("the file is larger than %1 bytes").arg(MaxDataSize)),
                     path));
        return {};
    }
    errno = 0;
    // Asks for one byte more than allowed: if the file grew after the size test, fromData() gets
    // too much data and refuses it instead of parsing a cut-off piece.
    const QByteArray data = file.read(MaxDataSize + 1);
    if (file.error() != QFileDevice::NoError) {
        setError(error, fileReadError(path, errno, file.errorString()));
        return {};
    }
    // Parsed into a local error so that the path can be added before the caller sees it.
    Error parseError;
    QVariant value = fromData(data, &parseError, format);
    if (!value.isValid())
        setError(error, withPath(parseError, path));
    return value;
}

QByteArray PropertyList::toData(const QVariant &value, Format format, Error *error)
{
    Writer writer(format);
    // Owns the whole tree, which is freed on return whether the serializing works or not.
    const PlistPtr root(writer.build(value, 0));
    if (!root) {
        setError(error, writeInvalidError(writer.why));
        return {};
    }
    char *buffer = nullptr;
    uint32_t length = 0;
    QByteArray bytes;
    // Each form has its own serializer and matching free function, and the bytes are copied before
    // the buffer goes.
    if (format == Format::Binary) {
        plist_to_bin(root.get(), &buffer, &length);
        if (buffer) {
            bytes = QByteArray(buffer, qsizetype(length));
            plist_to_bin_free(buffer);
        }
    } else {
        plist_to_xml(root.get(), &buffer, &length);
        if (buffer) {
            bytes = QByteArray(buffer, qsizetype(length));
            plist_to_xml_free(buffer);
        }
    }
    // Covers both a serializer that gave no buffer and one that gave no bytes.
    if (bytes.isEmpty()) {
        setError(error, writeInvalidError(QStringLiteral("it could not be serialized")));
        return {};
    }
    return bytes;
}

bool PropertyList::writeToFile(const QVariant &value, const QString &path, Format format,
                               Error *error)
{
    const QByteArray bytes = toData(value, format, error);
    // Empty bytes can only mean failure here, and toData() has already set the error. The target
    // file has not been touched yet.
    if (bytes.isEmpty())
        return false;
    // QSaveFile writes a temporary file beside the target, flushes it to disk and renames it over
    // the target; a failure at any step leaves the target untouched and removes the temporary.
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, fileWriteError(path, errno, file));
        return false;
    }
    errno = 0;
    // A short write counts as a failure too, even without an error code.
    if (file.write(bytes) != bytes.size()) {
        // Saved at once, because cancelWriting() makes calls of its own that may change errno.
        const int err = errno;
        file.cancelWriting();
        setError(error, fileWriteError(path, err, file));
        return false;
    }
    errno = 0;
    // The data reaches the target name only here, so a failure now still has to be reported as a
    // failed save.
    if (!file.commit()) {
        setError(error, fileWriteError(path, errno, file));
        return false;
    }
    syncFolderOf(path);
    return true;
}

// Builds the full tree and throws it away, so it applies the same rules as toData() and costs
// about as much as the first half of a write.
bool PropertyList::isPropertyList(const QVariant &value)
{
    Writer writer(Format::Binary);
    const PlistPtr root(writer.build(value, 0));
    return root != nullptr;
}

} // namespace platform

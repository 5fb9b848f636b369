#include "PropertyListInputCheck.h"

#include "PropertyList.h"

#include <QByteArrayView>
#include <QDate>
#include <QSet>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// Every object reachable from the top is checked before libplist sees binary data: libplist
// aborts on some malformed input (a dictionary key that is not a string or holds NUL), parses
// recursively, and copies an object once for every reference to it, so deep nesting, reference
// cycles and heavily shared objects are refused here too.
class BinaryValidator
{
public:
    explicit BinaryValidator(const QByteArray &data)
        : m_p(reinterpret_cast<const uchar *>(data.constData()))
        , m_size(quint64(data.size()))
    { }

    bool run(QString *why)
    {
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

    enum : uchar { Unseen, Open, Done };
    struct Object
    {
        int type = 0; // the marker's high nibble
        quint64 refsBegin = 0;
        quint64 keyCount = 0; // dictionaries: the first references are the keys
        quint64 refCount = 0;
    };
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
        if (m_size < HeaderSize + TrailerSize)
            return fail(QStringLiteral("the binary property list is truncated"));
        const uchar *trailer = m_p + m_size - TrailerSize;
        m_offsetSize = trailer[6];
        m_refSize = trailer[7];
        m_count = readBigEndian(trailer + 8, 8);
        m_top = readBigEndian(trailer + 16, 8);
        m_table = readBigEndian(trailer + 24, 8);
        m_end = m_size - TrailerSize;
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8 ||
            m_count == 0 || m_top >= m_count || m_table < HeaderSize || m_table > m_end ||
            (m_end - m_table) / quint64(m_offsetSize) < m_count)
            return malformed();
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
        const uchar intMarker = m_p[(*pos)++];
        if ((intMarker >> 4) != 1 || (intMarker & 0xF) > 3)
            return false;
        const quint64 size = quint64(1) << (intMarker & 0xF);
        if (m_end - *pos < size)
            return false;
        *length = readBigEndian(m_p + *pos, int(size));
        *pos += size;
        return true;
    }

    bool fits(quint64 pos, quint64 count, quint64 unit) const
    {
        return pos <= m_end && count <= (m_end - pos) / unit;
    }

    bool inspect(quint64 index, Object *object)
    {
        const quint64 offset =
            readBigEndian(m_p + m_table + index * quint64(m_offsetSize), m_offsetSize);
        if (offset < HeaderSize || offset >= m_end)
            return malformed();
        const uchar marker = m_p[offset];
        const int low = marker & 0xF;
        quint64 pos = offset + 1;
        quint64 length = 0;
        object->type = marker >> 4;
        switch (object->type) {
        case 0x0:
            if (marker == 0x08 || marker == 0x09)
                return true;
            break;
        case 0x1:
            return (low <= 4 && fits(pos, quint64(1) << low, 1)) || malformed();
        case 0x2:
            return ((low == 2 || low == 3) && fits(pos, quint64(1) << low, 1)) || malformed();
        case 0x3:
            return (marker == BinaryDateMarker && fits(pos, 8, 1)) || malformed();
        case 0x4:
            return (readLength(low, &pos, &length) && fits(pos, length, 1)) || malformed();
        case 0x5:
            if (!readLength(low, &pos, &length) || !fits(pos, length, 1))
                return malformed();
            if (std::memchr(m_p + pos, 0, length))
                return fail(QStringLiteral("a string holds a NUL character"));
            return true;
        case 0x6:
            if (!readLength(low, &pos, &length) || !fits(pos, length, 2))
                return malformed();
            for (quint64 i = 0; i < length; ++i) {
                if (m_p[pos + 2 * i] == 0 && m_p[pos + 2 * i + 1] == 0)
                    return fail(QStringLiteral("a string holds a NUL character"));
            }
            return true;
        case 0xA:
        case 0xD:
            if (!readLength(low, &pos, &length) || length > m_end)
                return malformed();
            object->keyCount = object->type == 0xD ? length : 0;
            object->refCount = object->type == 0xD ? 2 * length : length;
            object->refsBegin = pos;
            return fits(pos, object->refCount, quint64(m_refSize)) || malformed();
        default:
            break;
        }
        return fail(QStringLiteral("it holds a value of an unsupported type"));
    }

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
        m_type[index] = uchar(object.type);
        m_expanded[index] = 1;
        if (object.type != 0xA && object.type != 0xD) {
            m_state[index] = Done;
            return true;
        }
        if (m_stack.size() >= size_t(PropertyList::MaxDepth))
            return fail(QStringLiteral("the property list is nested too deeply"));
        m_state[index] = Open;
        const quint64 refs = quint64(m_refSize);
        m_stack.push_back({index, object.refsBegin, object.refsBegin + object.keyCount * refs,
                           object.refsBegin + object.refCount * refs});
        return true;
    }

    bool walk()
    {
        m_state.assign(m_count, Unseen);
        m_type.assign(m_count, 0);
        m_expanded.assign(m_count, 0);
        if (!visit(m_top))
            return false;
        while (!m_stack.empty()) {
            const size_t frame = m_stack.size() - 1;
            const quint64 parent = m_stack[frame].index;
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
            if (child >= m_count)
                return malformed();
            if (m_state[child] == Open)
                return fail(QStringLiteral("the property list refers to itself"));
            if (m_state[child] == Unseen && !visit(child))
                return false;
            if (isKey && m_type[child] != 0x5 && m_type[child] != 0x6)
                return fail(QStringLiteral("a dictionary key is not a string"));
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

// A cursor over a leaf element's text, trimmed as Latin-1 text is, for the checks below. Plain
// scanning rather than regular expressions: the program's own default settings are read through
// here at every start, and compiling patterns costs more there than the whole list takes to read.
class LeafText
{
public:
    explicit LeafText(QByteArrayView content)
    {
        // Whitespace as QString::trimmed() sees Latin-1 text: ASCII's, NEL and no-break space.
        const auto isSpace = [](char c) {
            const auto u = uchar(c);
            return u == ' ' || (u >= '\t' && u <= '\r') || u == 0x85 || u == 0xa0;
        };
        while (!content.isEmpty() && isSpace(content.front()))
            content = content.sliced(1);
        while (!content.isEmpty() && isSpace(content.back()))
            content.chop(1);
        m_text = content;
    }

    bool atEnd() const { return m_at == m_text.size(); }
    bool take(char c)
    {
        if (atEnd() || m_text.at(m_at) != c)
            return false;
        ++m_at;
        return true;
    }
    bool takeEither(char a, char b) { return take(a) || take(b); }
    // Digits taken; how many.
    int takeDigits()
    {
        int count = 0;
        while (!atEnd() && isDigit(m_text.at(m_at))) {
            ++m_at;
            ++count;
        }
        return count;
    }
    // A number of `least` to `most` digits taken; -1 where there is none.
    int takeNumber(int least, int most)
    {
        int value = 0;
        int count = 0;
        while (count < most && !atEnd() && isDigit(m_text.at(m_at))) {
            value = value * 10 + (m_text.at(m_at++) - '0');
            ++count;
        }
        return count >= least ? value : -1;
    }
    bool takeHexDigits()
    {
        const qsizetype from = m_at;
        while (!atEnd() && std::isxdigit(uchar(m_text.at(m_at))))
            ++m_at;
        return m_at > from;
    }
    // The rest, compared without regard to ASCII case; taken when it matches.
    bool restIsWord(QByteArrayView word)
    {
        const QByteArrayView rest = m_text.sliced(m_at);
        if (rest.size() != word.size())
            return false;
        for (qsizetype i = 0; i < rest.size(); ++i) {
            const auto c = uchar(rest.at(i));
            if ((c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c) != uchar(word.at(i)))
                return false;
        }
        m_at = m_text.size();
        return true;
    }
    QByteArrayView text() const { return m_text; }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

private:
    QByteArrayView m_text;
    qsizetype m_at = 0;
};

// [+-]?(0|[1-9][0-9]*|0[xX][0-9a-fA-F]+)
bool isIntegerText(LeafText t)
{
    t.takeEither('+', '-');
    if (t.take('0')) {
        if (t.atEnd())
            return true;
        return t.takeEither('x', 'X') && t.takeHexDigits() && t.atEnd();
    }
    return t.takeDigits() > 0 && t.atEnd();
}

// [+-]?(([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?|nan|inf|infinity), any case
bool isRealText(LeafText t)
{
    t.takeEither('+', '-');
    if (t.restIsWord("nan") || t.restIsWord("inf") || t.restIsWord("infinity"))
        return true;
    if (t.takeDigits() > 0) {
        if (t.take('.'))
            t.takeDigits();
    } else if (!t.take('.') || t.takeDigits() == 0) {
        return false;
    }
    if (t.takeEither('e', 'E')) {
        t.takeEither('+', '-');
        if (t.takeDigits() == 0)
            return false;
    }
    return t.atEnd();
}

// [A-Za-z0-9+/=] and ASCII whitespace only
bool isBase64Text(const LeafText &t)
{
    const QByteArrayView text = t.text();
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto u = uchar(c);
        return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || LeafText::isDigit(c) ||
            u == '+' || u == '/' || u == '=' || u == ' ' || (u >= '\t' && u <= '\r');
    });
}

// Y{1,4}-MM-DDTHH:MM:SSZ naming a real day and time. libplist writes years below 1000 without
// leading zeros.
bool isDateText(LeafText t)
{
    const int year = t.takeNumber(1, 4);
    if (year < 1 || !t.take('-'))
        return false;
    std::array<int, 5> parts {};
    const std::array<char, 5> after = {'-', 'T', ':', ':', 'Z'};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        parts[i] = t.takeNumber(2, 2);
        if (parts[i] < 0 || !t.take(after[i]))
            return false;
    }
    return t.atEnd() && QDate::isValid(year, parts[0], parts[1]) && parts[2] < 24 &&
        parts[3] < 60 && parts[4] < 60;
}

// Whether a leaf element's text is what its element says. libplist reads numbers, dates and data
// leniently, turning text that is none of them into 0 or some odd date instead of refusing it,
// and reads a decimal with a leading zero as octal.
bool isValidLeafText(QByteArrayView name, QByteArrayView content)
{
    const LeafText text(content);
    if (name == "integer")
        return isIntegerText(text);
    if (name == "real")
        return isRealText(text);
    if (name == "data")
        return isBase64Text(text);
    return isDateText(text);
}

// Checks the XML form before libplist reads it. libplist frees parsed trees recursively, so
// nesting deeper than we accept is refused unparsed; and it reads leniently what it should
// refuse: a key without a value (dropped), a key outside a dictionary (read as a string), a
// repeated key (the last wins), a second top-level value (ignored), text in a number or date.
bool checkXml(const QByteArray &data, QString *why)
{
    struct Level
    {
        QByteArrayView name;
        qsizetype children = 0;
        QSet<QByteArrayView> keys;
    };
    const QByteArrayView text(data);
    const qsizetype size = text.size();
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
        if (rest.startsWith("<!")) {
            i = skipPast(i + 2, ">");
            continue;
        }
        const qsizetype close = text.indexOf('>', i + 1);
        if (close < 0)
            break; // libplist refuses what is left
        if (rest.startsWith("</")) {
            if (!stack.empty()) {
                if (stack.back().name == "dict" && stack.back().children % 2 != 0)
                    return fail(QStringLiteral("a dictionary key has no value"));
                stack.pop_back();
            }
            i = close + 1;
            continue;
        }
        const bool selfClosing = text.at(close - 1) == '/';
        qsizetype nameEnd = i + 1;
        while (nameEnd < close && !std::isspace(uchar(text.at(nameEnd))) && text.at(nameEnd) != '/')
            ++nameEnd;
        const QByteArrayView name = text.sliced(i + 1, nameEnd - i - 1);
        const qsizetype contentEnd = selfClosing ? close + 1 : text.indexOf('<', close + 1);
        const QByteArrayView content = selfClosing
            ? QByteArrayView()
            : text.sliced(close + 1, (contentEnd < 0 ? size : contentEnd) - close - 1);
        const bool isKey = name == "key";

        if (name != "plist") {
            if (stack.empty() || stack.back().name == "plist") {
                if (isKey)
                    return fail(QStringLiteral("a key stands outside a dictionary"));
                if (++topLevelValues > 1)
                    return fail(QStringLiteral("it holds more than one top-level value"));
            } else if (stack.back().name == "dict") {
                Level &dict = stack.back();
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
        if (!selfClosing) {
            if (stack.size() >= Limit)
                return fail(QStringLiteral("the property list is nested too deeply"));
            stack.push_back({name, 0, {}});
        }
        i = close + 1;
    }
    return true;
}

} // namespace

bool checkBinaryInput(const QByteArray &data, QString *why)
{
    return BinaryValidator(data).run(why);
}

bool checkXmlInput(const QByteArray &data, QString *why)
{
    return checkXml(data, why);
}

} // namespace platform

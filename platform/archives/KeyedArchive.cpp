/*
 * Writes typed values under string keys into a versioned binary property list and reads them back.
 * The archiver collects values in a map, and encodedData wraps that map in a header; the
 * unarchiver checks the header first and then answers lookups from the map inside. A nested object
 * is filled through an archiver of its own, closed with finishObject and reopened with
 * objectCoder, which compares the class name. A failure while writing sticks and yields empty
 * data, while a missing or mistyped value on reading yields nullopt.
 */
#include "KeyedArchive.h"

#include "PropertyList.h"

#include <QtDebug>

#include <cmath>

namespace platform {

namespace {

// The archive: {"$archiver": ArchiverName, "$version": 1, "$top": {key: value...}}, where an
// object is a dictionary of its fields plus "$class". Keys starting with "$" are ours.
const QString ArchiverKey = QStringLiteral("$archiver");
const QString ArchiverName = QStringLiteral("QuillboxKeyedArchive");
const QString VersionKey = QStringLiteral("$version");
constexpr qint64 ArchiveVersion = 1;
const QString TopKey = QStringLiteral("$top");
const QString ClassKey = QStringLiteral("$class");

const QString UrlClassName = QStringLiteral("URL");
const QString UrlStringKey = QStringLiteral("string");

// Integers count as numbers, so a whole value stored as LongLong can still be read as a double or
// as a rect part. Strings are refused even when QVariant could convert them.
bool isNumber(const QVariant &value)
{
    return value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Double;
}

} // namespace

QString ArchiveTraits<QUrl>::className()
{
    return UrlClassName;
}

void ArchiveTraits<QUrl>::encode(const QUrl &url, KeyedArchiver &coder)
{
    // The fully encoded form keeps every part, the trailing slash of a folder included.
    coder.encodeString(url.toString(QUrl::FullyEncoded), UrlStringKey);
}

// Gives nullopt for a missing, empty or malformed string. An empty URL is encoded as an empty
// string, so it comes back as nullopt rather than as an empty QUrl.
std::optional<QUrl> ArchiveTraits<QUrl>::decode(const KeyedUnarchiver &coder)
{
    const std::optional<QString> text = coder.decodeStringForKey(UrlStringKey);
    if (!text || text->isEmpty())
        return std::nullopt;
    const QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

KeyedArchiver::KeyedArchiver() = default;

// Every encode method ends here, so the check for reserved keys covers them all. One refused key
// sets m_failed for good and makes encodedData return nothing, rather than an archive that lacks a
// value. Encoding the same key twice keeps the later value.
void KeyedArchiver::insert(const QString &key, const QVariant &value)
{
    if (key.startsWith(QLatin1Char('$'))) {
        qWarning() << "KeyedArchiver: the key" << key << "is reserved";
        m_failed = true;
        return;
    }
    m_values.insert(key, value);
}

void KeyedArchiver::encodeString(const QString &value, const QString &key)
{
    insert(key, value);
}

void KeyedArchiver::encodeInteger(qint64 value, const QString &key)
{
    insert(key, value);
}

void KeyedArchiver::encodeDouble(double value, const QString &key)
{
    insert(key, value);
}

void KeyedArchiver::encodeBool(bool value, const QString &key)
{
    insert(key, value);
}

void KeyedArchiver::encodeData(const QByteArray &value, const QString &key)
{
    insert(key, value);
}

void KeyedArchiver::encodeDate(const QDateTime &value, const QString &key)
{
    insert(key, value);
}

void KeyedArchiver::encodeRect(const QRectF &value, const QString &key)
{
    // The order x, y, width, height is part of the format, as decodeRectForKey reads the parts by
    // position.
    insert(key, QVariantList {value.x(), value.y(), value.width(), value.height()});
}

void KeyedArchiver::encodeArray(const QVariantList &value, const QString &key)
{
    insert(key, value);
}

void KeyedArchiver::encodeStringArray(const QStringList &value, const QString &key)
{
    // Stored as a QVariantList, because decodeArrayForKey, and through it decodeStringArrayForKey,
    // does not accept a QStringList variant.
    insert(key, QVariant(value).toList());
}

void KeyedArchiver::encodeDictionary(const QVariantMap &value, const QString &key)
{
    insert(key, value);
}

// Returns the nested coder's fields as a map ready to be stored as a value. A failure in the
// nested coder is carried over to this one, so a bad key at any depth spoils the whole archive
// once each level is finished through its parent.
QVariant KeyedArchiver::finishObject(const KeyedArchiver &coder, const QString &className)
{
    m_failed = m_failed || coder.m_failed;
    QVariantMap fields = coder.m_values;
    // Goes straight into the map, since insert would refuse a key starting with "$".
    fields.insert(ClassKey, className);
    return fields;
}

QByteArray KeyedArchiver::encodedData() const
{
    // An empty result means failure, as even an archive without values has its header entries.
    if (m_failed)
        return {};
    const QVariantMap archive {
        {ArchiverKey, ArchiverName},
        {VersionKey, ArchiveVersion},
        {TopKey, m_values},
    };
    Error error;
    const QByteArray data = PropertyList::toData(archive, PropertyList::Format::Binary, &error);
    if (data.isEmpty())
        qWarning() << "KeyedArchiver:" << error.localizedDescription();
    return data;
}

// Accepts only a map with the expected archiver name, exactly the current version and a "$top"
// map. Anything else returns before m_valid is set to true, and the decode methods test that flag
// before giving out a value.
KeyedUnarchiver::KeyedUnarchiver(const QByteArray &data)
{
    const QVariant archive = PropertyList::fromData(data);
    if (archive.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap root = archive.toMap();
    const QVariant archiver = root.value(ArchiverKey);
    const QVariant version = root.value(VersionKey);
    const QVariant top = root.value(TopKey);
    // Types are compared before values because QVariant converts freely: a version stored as the
    // string "1" would otherwise pass as the number 1.
    if (archiver.typeId() != QMetaType::QString || archiver.toString() != ArchiverName ||
        version.typeId() != QMetaType::LongLong || version.toLongLong() != ArchiveVersion ||
        top.typeId() != QMetaType::QVariantMap)
        return;
    m_values = top.toMap();
    m_valid = true;
}

// Wraps fields that were already taken out of a checked archive, so there is no header to test
// here.
KeyedUnarchiver::KeyedUnarchiver(const QVariantMap &values, bool valid)
    : m_values(values)
    , m_valid(valid)
{ }

// Tells only that the key is present; decoding it can still give nullopt if the type differs.
bool KeyedUnarchiver::containsValueForKey(const QString &key) const
{
    return m_valid && m_values.contains(key);
}

// Opens a nested map for reading if its "$class" is exactly className. The entry is taken out of
// the copied fields, so the new coder holds only what the object itself encoded.
std::optional<KeyedUnarchiver> KeyedUnarchiver::objectCoder(const QVariant &value,
                                                            const QString &className) const
{
    if (!m_valid || value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    QVariantMap fields = value.toMap();
    const QVariant objectClass = fields.take(ClassKey);
    if (objectClass.typeId() != QMetaType::QString || objectClass.toString() != className)
        return std::nullopt;
    return KeyedUnarchiver(fields, true);
}

std::optional<QString> KeyedUnarchiver::decodeStringForKey(const QString &key) const
{
    const QVariant value = m_values.value(key);
    if (!m_valid || value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// Strict about the type: a stored double such as 3.0 gives nullopt and is not rounded.
std::optional<qint64> KeyedUnarchiver::decodeIntegerForKey(const QString &key) const
{
    const QVariant value = m_values.value(key);
    if (!m_valid || value.typeId() != QMetaType::LongLong)
        return std::nullopt;
    return value.toLongLong();
}

// Also takes a stored integer, so 3 reads as 3.0. Unlike decodeRectForKey, it does not reject
// infinity or NaN.
std::optional<double> KeyedUnarchiver::decodeDoubleForKey(const QString &key) const
{
    const QVariant value = m_values.value(key);
    if (!m_valid || !isNumber(value))
        return std::nullopt;
    return value.toDouble();
}

std::optional<bool> KeyedUnarchiver::decodeBoolForKey(const QString &key) const
{
    const QVariant value = m_values.value(key);
    if (!m_valid || value.typeId() != QMetaType::Bool)
        return std::nullopt;
    return value.toBool();
}

std::optional<QByteArray> KeyedUnarchiver::decodeDataForKey(const QString &key) const
{
    const QVariant value = m_values.value(key);
    if (!m_valid || value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return value.toByteArray();
}

std::optional<QDateTime> KeyedUnarchiver::decodeDateForKey(const QString &key) const
{
    const QVariant value = m_values.value(key);
    if (!m_valid || value.typeId() != QMetaType::QDateTime)
        return std::nullopt;
    return value.toDateTime();
}

// Needs exactly four finite numbers, integers or doubles: [1, 2.5, 30, 40] gives a rect at (1,
// 2.5) sized 30 by 40, while three parts or a NaN give nullopt. Negative widths and heights are
// passed on unchanged.
std::optional<QRectF> KeyedUnarchiver::decodeRectForKey(const QString &key) const
{
    const QVariant value = m_values.value(key);
    if (!m_valid || value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    const QVariantList parts = value.toList();
    if (parts.size() != 4)
        return std::nullopt;
    double numbers[4];
    for (int i = 0; i < 4; ++i) {
        if (!isNumber(parts.at(i)) || !std::isfinite(parts.at(i).toDouble()))
            return std::nullopt;
        numbers[i] = parts.at(i).toDouble();
    }
    return QRectF(numbers[0], numbers[1], numbers[2], numbers[3]);
}

std::optional<QVariantList> KeyedUnarchiver::decodeArrayForKey(const QString &key) const
{
    const QVariant value = m_values.value(key);
    if (!m_valid || value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    return value.toList();
}

// All or nothing: a single element that is not a string discards the whole list. A stored empty
// list gives an empty QStringList, which callers can tell apart from the nullopt of a missing key.
std::optional<QStringList> KeyedUnarchiver::decodeStringArrayForKey(const QString &key) const
{
    const std::optional<QVariantList> list = decodeArrayForKey(key);
    if (!list)
        return std::nullopt;
    QStringList strings;
    strings.reserve(list->size());
    for (const QVariant &element : *list) {
        if (element.typeId() != QMetaType::QString)
            return std::nullopt;
        strings.append(element.toString());
    }
    return strings;
}

// The map is returned as stored, so for an object made by finishObject it still holds "$class",
// the entry objectCoder looks for.
std::optional<QVariantMap> KeyedUnarchiver::decodeDictionaryForKey(const QString &key) const
{
    const QVariant value = m_values.value(key);
    if (!m_valid || value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value.toMap();
}

} // namespace platform

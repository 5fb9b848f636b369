// Keyed archiving: objects encode their fields by key into a binary property list, and decoding
// checks every class name and every value type against what the caller asks for, answering
// "absent" (std::nullopt) on anything unexpected instead of failing loudly.
#pragma once

#include "lhplatform_export.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace platform {

class KeyedArchiver;
class KeyedUnarchiver;

// The key under which archivedDataWithRootObject() keeps its object.
inline constexpr const char *KeyedArchiveRootObjectKey = "root";

// How a type is archived: the class name written beside its fields and checked when decoding,
// and its encoding and decoding by key. By default the type provides these itself:
//     static QString archiveClassName();
//     void encodeWithCoder(KeyedArchiver &coder) const;
//     static std::optional<T> initWithCoder(const KeyedUnarchiver &coder);
// initWithCoder answers std::nullopt when a field it needs is missing or of the wrong kind.
template<class T>
struct ArchiveTraits
{
    static QString className() { return T::archiveClassName(); }
    static void encode(const T &object, KeyedArchiver &coder) { object.encodeWithCoder(coder); }
    static std::optional<T> decode(const KeyedUnarchiver &coder) { return T::initWithCoder(coder); }
};

// URLs are archivable objects too (class "URL"); file URLs keep their trailing slash.
template<>
struct LHPLATFORM_EXPORT ArchiveTraits<QUrl>
{
    static QString className();
    static void encode(const QUrl &url, KeyedArchiver &coder);
    static std::optional<QUrl> decode(const KeyedUnarchiver &coder);
};

class LHPLATFORM_EXPORT KeyedArchiver
{
public:
    KeyedArchiver();

    void encodeString(const QString &value, const QString &key);
    void encodeInteger(qint64 value, const QString &key);
    void encodeDouble(double value, const QString &key);
    void encodeBool(bool value, const QString &key);
    void encodeData(const QByteArray &value, const QString &key);
    void encodeDate(const QDateTime &value, const QString &key);
    void encodeURL(const QUrl &value, const QString &key) { encodeObject(value, key); }
    void encodeRect(const QRectF &value, const QString &key);
    // Arrays and dictionaries of plain property-list values (no archivable objects).
    void encodeArray(const QVariantList &value, const QString &key);
    void encodeStringArray(const QStringList &value, const QString &key);
    void encodeDictionary(const QVariantMap &value, const QString &key);

    template<class T>
    void encodeObject(const T &object, const QString &key)
    {
        insert(key, objectValue(object));
    }

    template<class T>
    void encodeArrayOfObjects(const QList<T> &objects, const QString &key)
    {
        QVariantList list;
        list.reserve(objects.size());
        for (const T &object : objects)
            list.append(objectValue(object));
        insert(key, list);
    }

    // The archive of everything encoded at this level; null when something could not be
    // encoded (a reserved key, a value that is not a plain property-list value).
    QByteArray encodedData() const;

    template<class T>
    static QByteArray archivedDataWithRootObject(const T &object)
    {
        KeyedArchiver archiver;
        archiver.encodeObject(object, QString::fromLatin1(KeyedArchiveRootObjectKey));
        return archiver.encodedData();
    }

private:
    template<class T>
    QVariant objectValue(const T &object)
    {
        KeyedArchiver coder;
        ArchiveTraits<T>::encode(object, coder);
        return finishObject(coder, ArchiveTraits<T>::className());
    }
    QVariant finishObject(const KeyedArchiver &coder, const QString &className);
    void insert(const QString &key, const QVariant &value);

    QVariantMap m_values;
    bool m_failed = false;
};

class LHPLATFORM_EXPORT KeyedUnarchiver
{
public:
    // Reads an archive made by KeyedArchiver; anything else gives a coder that decodes nothing.
    explicit KeyedUnarchiver(const QByteArray &data);

    bool isValid() const { return m_valid; }
    bool containsValueForKey(const QString &key) const;

    // Each answers the value when the key holds one of the asked kind, else std::nullopt.
    std::optional<QString> decodeStringForKey(const QString &key) const;
    std::optional<qint64> decodeIntegerForKey(const QString &key) const;
    // Integers are numbers too and are answered as doubles here.
    std::optional<double> decodeDoubleForKey(const QString &key) const;
    std::optional<bool> decodeBoolForKey(const QString &key) const;
    std::optional<QByteArray> decodeDataForKey(const QString &key) const;
    std::optional<QDateTime> decodeDateForKey(const QString &key) const;
    std::optional<QUrl> decodeURLForKey(const QString &key) const
    {
        return decodeObjectOfClassForKey<QUrl>(key);
    }
    std::optional<QRectF> decodeRectForKey(const QString &key) const;
    std::optional<QVariantList> decodeArrayForKey(const QString &key) const;
    // Only when every element is a string.
    std::optional<QStringList> decodeStringArrayForKey(const QString &key) const;
    std::optional<QVariantMap> decodeDictionaryForKey(const QString &key) const;

    // The object under `key` when it was archived as class T and T decodes it.
    template<class T>
    std::optional<T> decodeObjectOfClassForKey(const QString &key) const
    {
        const std::optional<KeyedUnarchiver> coder =
            objectCoder(m_values.value(key), ArchiveTraits<T>::className());
        if (!coder)
            return std::nullopt;
        return ArchiveTraits<T>::decode(*coder);
    }

    // The array under `key` when every element is an object of class T that T decodes.
    template<class T>
    std::optional<QList<T>> decodeArrayOfObjectsOfClassForKey(const QString &key) const
    {
        const QVariant value = m_values.value(key);
        if (!m_valid || value.typeId() != QMetaType::QVariantList)
            return std::nullopt;
        const QVariantList list = value.toList();
        const QString className = ArchiveTraits<T>::className();
        QList<T> objects;
        objects.reserve(list.size());
        for (const QVariant &element : list) {
            const std::optional<KeyedUnarchiver> coder = objectCoder(element, className);
            if (!coder)
                return std::nullopt;
            std::optional<T> object = ArchiveTraits<T>::decode(*coder);
            if (!object)
                return std::nullopt;
            objects.append(std::move(*object));
        }
        return objects;
    }

    template<class T>
    static std::optional<T> unarchivedObjectOfClass(const QByteArray &data)
    {
        return KeyedUnarchiver(data).decodeObjectOfClassForKey<T>(
            QString::fromLatin1(KeyedArchiveRootObjectKey));
    }

private:
    KeyedUnarchiver(const QVariantMap &values, bool valid);
    // A coder for the fields of `value` when it is an object of `className`.
    std::optional<KeyedUnarchiver> objectCoder(const QVariant &value,
                                               const QString &className) const;

    QVariantMap m_values;
    bool m_valid = false;
};

} // namespace platform

// Property lists (dictionaries, arrays, strings, data, dates, numbers, booleans) as QVariant
// values, read from and written to their XML or binary form: the settings file, defaults files
// and keyed archives are kept this way.
#pragma once

#include "lhplatform_export.h"
#include "platform/runtime/Error.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace platform {

// Values map as follows, both ways: QVariantMap <-> dictionary (string keys), QVariantList <->
// array, QString <-> string, QByteArray <-> data, QDateTime <-> date (UTC), bool <-> boolean,
// qint64 <-> integer (signed 64-bit), double <-> real. For writing, QVariantHash and QStringList
// are accepted too, and the smaller integer and floating-point types. Reading always gives the
// types on the left. XML dates keep whole seconds; binary ones keep milliseconds.
class LHPLATFORM_EXPORT PropertyList
{
public:
    enum class Format { Xml, Binary };

    // Codes in CocoaErrorDomain beside the file codes of Error.h.
    static constexpr qint64 ReadCorruptError = 3840;
    static constexpr qint64 WriteInvalidError = 3851;

    // Input larger, deeper or with more objects than this is refused rather than parsed.
    static constexpr qsizetype MaxDataSize = 64 * 1024 * 1024;
    static constexpr int MaxDepth = 512;
    static constexpr qint64 MaxObjectCount = 1 << 20;

    // The value held in `data`, in either form (detected and reported through `format`), or an
    // invalid QVariant with `error` set.
    static QVariant fromData(const QByteArray &data, Error *error = nullptr,
                             Format *format = nullptr);
    static QVariant fromFile(const QString &path, Error *error = nullptr, Format *format = nullptr);

    // `value` in the given form, or a null QByteArray with `error` set when it holds something a
    // property list cannot.
    static QByteArray toData(const QVariant &value, Format format, Error *error = nullptr);
    // Replaces the file atomically (temporary file, flushed to disk, renamed over the target): the
    // target keeps its old content unless all of the new one was written. A link at `path` is
    // replaced by the file, never written through. The folder must exist.
    static bool writeToFile(const QVariant &value, const QString &path, Format format,
                            Error *error = nullptr);

    // Whether toData() would accept `value`.
    static bool isPropertyList(const QVariant &value);
};

} // namespace platform

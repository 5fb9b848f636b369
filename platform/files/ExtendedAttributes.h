// Extended attributes in the "user." namespace. Names are given without the prefix. Symbolic
// links are never followed: the calls act on the link itself. A file system without user
// attributes fails the call with FeatureUnsupportedError.
#pragma once

#include "lhplatform_export.h"
#include "platform/runtime/Error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

class LHPLATFORM_EXPORT ExtendedAttributes
{
public:
    // "user." followed by `name`, in the file system's encoding.
    static QByteArray fullName(const QString &name);

    // The attribute's bytes; nullopt when it is missing (error stays unset) or cannot be read.
    static std::optional<QByteArray> value(const QString &path, const QString &name,
                                           Error *error = nullptr);
    // Creates or replaces the attribute.
    static bool setValue(const QString &path, const QString &name, const QByteArray &value,
                         Error *error = nullptr);
    // Removing a missing attribute fails.
    static bool remove(const QString &path, const QString &name, Error *error = nullptr);
    // The names in the "user." namespace, without the prefix.
    static QStringList names(const QString &path, Error *error = nullptr);
};

} // namespace platform

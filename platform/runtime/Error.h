// An error value handed through out-parameters and completions: a domain, a code, a localized
// description and extra information, like the errors the rest of the system reports and tests.
#pragma once

#include "lhplatform_export.h"

#include <QString>
#include <QVariantMap>

namespace platform {

// The domain of the file errors that callers and tests compare by code.
inline constexpr const char *CocoaErrorDomain = "NSCocoaErrorDomain";
inline constexpr const char *PosixErrorDomain = "NSPOSIXErrorDomain";

// Codes of CocoaErrorDomain as callers test them.
enum CocoaErrorCode : qint64 {
    FileNoSuchFileError = 4,
    FileLockingError = 255,
    FileReadUnknownError = 256,
    FileReadNoPermissionError = 257,
    FileReadCorruptFileError = 259,
    FileWriteUnknownError = 512,
    FileWriteNoPermissionError = 513,
    FileWriteInvalidFileNameError = 514,
    FileWriteFileExistsError = 516,
    FileWriteOutOfSpaceError = 640,
    FileWriteVolumeReadOnlyError = 642,
    UserCancelledError = 3072,
    FeatureUnsupportedError = 3328,
};

// User-info keys with the values callers look for.
inline constexpr const char *FilePathErrorKey = "NSFilePath";
inline constexpr const char *URLErrorKey = "NSURL";
inline constexpr const char *UnderlyingErrorKey = "NSUnderlyingError";

class LHPLATFORM_EXPORT Error
{
public:
    Error() = default;
    Error(const QString &domain, qint64 code, const QString &localizedDescription = {},
          const QVariantMap &userInfo = {});

    bool isNull() const { return m_domain.isEmpty(); }
    explicit operator bool() const { return !isNull(); }

    QString domain() const { return m_domain; }
    qint64 code() const { return m_code; }
    QString localizedDescription() const;
    QVariantMap userInfo() const { return m_userInfo; }

    bool is(const char *domain, qint64 code) const
    {
        return m_code == code && m_domain == QLatin1String(domain);
    }

    bool operator==(const Error &other) const = default;

private:
    QString m_domain;
    qint64 m_code = 0;
    QString m_description;
    QVariantMap m_userInfo;
};

// Stores `error` through `out` when `out` is given; the usual tail of a failing call.
inline void setError(Error *out, const Error &error)
{
    if (out)
        *out = error;
}

} // namespace platform

Q_DECLARE_METATYPE(platform::Error)

// What every thumbnail generator does with the file it is given before it decodes anything: the
// failure it reports (with the file's path), and the open that refuses files above the size
// limit.
#pragma once

#include "platform/files/FileNames.h"
#include "platform/runtime/Error.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QString>

#include <cerrno>
#include <cstring>

namespace platform::thumbnails {

// A failure to make a thumbnail of the file at `path`.
inline Error fileError(const QString &path, qint64 code, const QString &description)
{
    return Error(QString::fromLatin1(CocoaErrorDomain), code, description,
                 {{QString::fromLatin1(FilePathErrorKey), path}});
}

inline Error fileTooLargeError(const QString &path)
{
    return fileError(path, FileReadUnknownError,
                     QCoreApplication::translate("Thumbnails", "The file is too large."));
}

// Opens `file` for reading; false, with the failure, when it cannot be read or holds more than
// `maxSize` bytes.
inline bool openForThumbnail(QFile &file, qint64 maxSize, Error *error)
{
    const QString path = file.fileName();
    if (!openForReading(file, path)) {
        setError(error,
                 fileError(path, FileReadNoPermissionError,
                           QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    if (file.size() > maxSize) {
        setError(error, fileTooLargeError(path));
        return false;
    }
    return true;
}

// The image `decode` makes of the open file at `path` (a reader working on a device); a failure
// gets the file's path added.
template<typename Decode>
QImage decodeFile(const QString &path, qint64 maxSize, Error *error, Decode decode)
{
    QFile file(path);
    if (!openForThumbnail(file, maxSize, error))
        return {};
    Error failure;
    QImage image = decode(file, &failure);
    if (image.isNull()) {
        QVariantMap info = failure.userInfo();
        info.insert(QString::fromLatin1(FilePathErrorKey), path);
        setError(error,
                 Error(failure.domain(), failure.code(), failure.localizedDescription(), info));
    }
    return image;
}

} // namespace platform::thumbnails

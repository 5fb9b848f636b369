// A small ext2 file system in a file, for tests that mount a real volume.
#pragma once

#include <QFile>
#include <QProcess>
#include <QString>

namespace fixtures {

enum class DiskImage {
    Made,
    NotWritten, // the image file could not be written
    NoMkfs, // mkfs.ext2 is missing or refused
};

inline DiskImage makeExt2Image(const QString &path, qint64 size = 2 * 1024 * 1024)
{
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
            return DiskImage::NotWritten;
    }
    if (QProcess::execute(QStringLiteral("mkfs.ext2"), {QStringLiteral("-q"), path}) != 0)
        return DiskImage::NoMkfs;
    return DiskImage::Made;
}

} // namespace fixtures

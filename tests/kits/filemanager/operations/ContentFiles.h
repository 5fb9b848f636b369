// Files with chosen contents, shared by the operations' fixtures.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace operationfixtures {

// Writes `contents` to `path`, replacing what was there; the path, or empty when it cannot be
// opened for writing.
inline QString writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(contents);
    return path;
}

} // namespace operationfixtures

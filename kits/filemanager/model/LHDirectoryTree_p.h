// Path helpers that the directory tree's source files share.
#pragma once

#include <QString>
#include <QUrl>

namespace directorytree {

// The local path of a URL without a folder's trailing slash; the root stays "/".
inline QString pathWithoutTrailingSlash(const QUrl &url)
{
    QString path = url.toLocalFile();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace directorytree

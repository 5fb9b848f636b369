// Path helpers that the directory tree's source files share, and the tree's test hook.
#pragma once

#include <QString>
#include <QUrl>

#include <chrono>

namespace directorytree {

// The local path of a URL without a folder's trailing slash; the root stays "/".
inline QString pathWithoutTrailingSlash(const QUrl &url)
{
    QString path = url.toLocalFile();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// How long large arrays the tree lets go of wait before the background queue releases them:
// LHDirectoryTree::BackgroundReleaseDelay unless a test has set it shorter, so that it need not
// wait ten seconds to see the release.
std::chrono::milliseconds backgroundReleaseDelay();
void setBackgroundReleaseDelayForTesting(std::chrono::milliseconds delay);

} // namespace directorytree

#include "Paths.h"

#include "FileNames.h"

#include <QDir>

#include <climits>
#include <unistd.h>

namespace platform {

namespace {

// One body for path text and path bytes.
template<typename View>
View trimmed(View path)
{
    qsizetype end = path.size();
    while (end > 1 && path.at(end - 1) == '/')
        --end;
    return path.first(end);
}

template<typename View>
View lastOf(View path)
{
    const View clean = trimmed(path);
    if (clean.size() == 1 && clean.at(0) == '/')
        return {};
    return clean.sliced(clean.lastIndexOf('/') + 1);
}

template<typename View>
View parentOf(View path)
{
    const View clean = trimmed(path);
    const qsizetype slash = clean.lastIndexOf('/');
    if (slash < 0 || clean.size() == 1)
        return {};
    // "/a//b": the slashes between the parent and the name belong to neither.
    return trimmed(clean.first(slash == 0 ? 1 : slash));
}

template<typename Owned, typename View>
Owned childOf(View folder, View name)
{
    const View base = trimmed(folder);
    Owned result;
    result.reserve(base.size() + 1 + name.size());
    result.append(base);
    if (!(base.size() == 1 && base.at(0) == '/'))
        result.append('/');
    result.append(name);
    return result;
}

// A file URL's path is taken decoded, so that '%' and bytes that are not UTF-8 stay themselves;
// any other URL's path stays encoded, so that an escaped "/" (%2F) is not taken for a separator.
QString pathOf(const QUrl &url)
{
    return url.isLocalFile() ? url.path() : url.path(QUrl::FullyEncoded);
}

QUrl withPath(const QUrl &url, const QString &path)
{
    QUrl result = url;
    result.setPath(path, url.isLocalFile() ? QUrl::DecodedMode : QUrl::StrictMode);
    return result;
}

} // namespace

QString pathWithoutTrailingSlashes(QStringView path)
{
    return trimmed(path).toString();
}

QByteArray pathWithoutTrailingSlashes(QByteArrayView path)
{
    return trimmed(path).toByteArray();
}

QStringView pathWithoutTrailingSlashesView(QStringView path)
{
    return trimmed(path);
}

QString lastPathComponent(QStringView path)
{
    return lastOf(path).toString();
}

QByteArray lastPathComponent(QByteArrayView path)
{
    return lastOf(path).toByteArray();
}

QStringView lastPathComponentView(QStringView path)
{
    return lastOf(path);
}

QString parentPath(QStringView path)
{
    return parentOf(path).toString();
}

QByteArray parentPath(QByteArrayView path)
{
    return parentOf(path).toByteArray();
}

QString childPath(QStringView folder, QStringView name)
{
    return childOf<QString>(folder, name);
}

QByteArray childPath(QByteArrayView folder, QByteArrayView name)
{
    return childOf<QByteArray>(folder, name);
}

QString cleanAbsolutePath(const QString &path)
{
    if (path.startsWith(u'/'))
        return QDir::cleanPath(path);
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd))
        return QDir::cleanPath(path);
    return QDir::cleanPath(childPath(decodeFileName(cwd), path));
}

QString localPathWithoutTrailingSlashes(const QUrl &url)
{
    return url.isLocalFile() ? pathWithoutTrailingSlashes(url.toLocalFile()) : QString();
}

QUrl folderURL(QStringView path)
{
    const QStringView clean = trimmed(path);
    if (clean.isEmpty())
        return {};
    if (clean.size() == 1 && clean.at(0) == u'/')
        return QUrl::fromLocalFile(QStringLiteral("/"));
    return QUrl::fromLocalFile(clean.toString() + u'/');
}

bool hasTrailingSlash(const QUrl &url)
{
    return pathOf(url).endsWith(u'/');
}

QUrl asFolderURL(const QUrl &url)
{
    if (url.isEmpty() || hasTrailingSlash(url))
        return url;
    return withPath(url, pathOf(url) + u'/');
}

QUrl withoutTrailingSlash(const QUrl &url)
{
    if (!hasTrailingSlash(url))
        return url;
    return withPath(url, pathOf(url).chopped(1));
}

QUrl parentFolderURL(const QUrl &url)
{
    const QString parent = parentPath(pathOf(url));
    if (!parent.startsWith(u'/'))
        return {};
    return withPath(url, parent.size() == 1 ? parent : parent + u'/');
}

} // namespace platform

#include "Paths.h"

#include "FileNames.h"
#include "UniqueFd.h"

#include <QDir>

#include <climits>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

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

template<typename Text>
Text pathWithoutTrailingSlashes(const Text &path)
{
    qsizetype end = path.size();
    while (end > 1 && path.at(end - 1) == u'/')
        --end;
    return path.first(end);
}

template<typename Text>
Text lastPathComponent(const Text &path)
{
    const Text clean = pathWithoutTrailingSlashes(path);
    if (clean.size() == 1 && clean.at(0) == u'/')
        return {};
    return clean.sliced(clean.lastIndexOf(u'/') + 1);
}

template<typename Text>
Text parentPath(const Text &path)
{
    const Text clean = pathWithoutTrailingSlashes(path);
    const qsizetype slash = clean.lastIndexOf(u'/');
    if (slash < 0 || clean.size() == 1)
        return {};
    // "/a//b": the slashes between the parent and the name belong to neither.
    return pathWithoutTrailingSlashes(clean.first(slash == 0 ? 1 : slash));
}

template<typename Text>
Text childPath(const Text &folder, const Text &name)
{
    const Text base = pathWithoutTrailingSlashes(folder);
    Text result;
    result.reserve(base.size() + 1 + name.size());
    result.append(base);
    if (!(base.size() == 1 && base.at(0) == u'/'))
        result.append(u'/');
    result.append(name);
    return result;
}

template QString pathWithoutTrailingSlashes(const QString &);
template QByteArray pathWithoutTrailingSlashes(const QByteArray &);
template QString lastPathComponent(const QString &);
template QByteArray lastPathComponent(const QByteArray &);
template QString parentPath(const QString &);
template QByteArray parentPath(const QByteArray &);
template QString childPath(const QString &, const QString &);
template QByteArray childPath(const QByteArray &, const QByteArray &);

QStringView pathWithoutTrailingSlashesView(QStringView path)
{
    return pathWithoutTrailingSlashes(path);
}

QStringView lastPathComponentView(QStringView path)
{
    return lastPathComponent(path);
}

QString pathInFolder(const QString &folder, const QString &path)
{
    const QStringView name = lastPathComponentView(path);
    QString result;
    result.reserve(folder.size() + 1 + name.size());
    result.append(folder);
    if (!folder.endsWith(u'/'))
        result.append(u'/');
    result.append(name);
    return result;
}

bool isCleanAbsolutePath(QStringView path)
{
    const qsizetype size = path.size();
    if (size == 0 || path[0] != u'/')
        return false;
    if (size == 1)
        return true;
    // What follows each slash must be a name, neither empty nor "." nor "..".
    for (qsizetype i = 0; i < size; ++i) {
        if (path[i] != u'/')
            continue;
        if (i + 1 == size || path[i + 1] == u'/')
            return false;
        if (path[i + 1] == u'.') {
            if (i + 2 == size || path[i + 2] == u'/')
                return false;
            if (path[i + 2] == u'.' && (i + 3 == size || path[i + 3] == u'/'))
                return false;
        }
    }
    return true;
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

QString canonicalItemPath(const QString &path)
{
    const QString clean = cleanAbsolutePath(path);
    if (clean == QLatin1String("/"))
        return clean;
    char resolved[PATH_MAX];
    if (!::realpath(encodeFileName(parentPath(clean)).constData(), resolved))
        return clean;
    return childPath(decodeFileName(resolved), lastPathComponent(clean));
}

QString localPathWithoutTrailingSlashes(const QUrl &url)
{
    return url.isLocalFile() ? pathWithoutTrailingSlashes(url.toLocalFile()) : QString();
}

QUrl folderURL(QStringView path)
{
    const QStringView clean = pathWithoutTrailingSlashesView(path);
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

namespace {

// Cleans one URL after another; the folder of the last items stays open for their look-ups.
class LocalFileURLCleaner
{
public:
    explicit LocalFileURLCleaner(bool existingOnly)
        : m_existingOnly(existingOnly)
    { }

    // The URL cleaned, and its clean path in `cleanPath` where given, or none where it names no
    // absolute local path (of an existing item).
    std::optional<QUrl> clean(const QUrl &url, QString *cleanPath)
    {
        if (!url.isLocalFile())
            return std::nullopt;
        const QString local = localPathWithoutTrailingSlashes(url);
        // A leading slash answers at once for nearly every path; QDir decides the rest.
        if (!local.startsWith(QLatin1Char('/')) && !QDir::isAbsolutePath(local))
            return std::nullopt;
        const QString path = isCleanAbsolutePath(local) ? local : QDir::cleanPath(local);
        if (m_existingOnly && !exists(path))
            return std::nullopt;
        const bool plain = path == local && url.host().isEmpty() && !url.hasQuery() &&
            !url.hasFragment() && url.path() == path;
        if (cleanPath)
            *cleanPath = path;
        return plain ? url : QUrl::fromLocalFile(path);
    }

private:
    bool exists(const QString &path)
    {
        const QByteArray native = encodeFileName(path);
        const qsizetype slash = native.lastIndexOf('/');
        const bool named = slash >= 0 && slash + 1 < native.size();
        if (named) {
            const QByteArrayView parent = QByteArrayView(native).first(slash + 1);
            if (!m_folderOpened || parent != QByteArrayView(m_folderPath)) {
                m_folderPath = parent.toByteArray();
                m_folder =
                    UniqueFd(::open(m_folderPath.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
                m_folderOpened = true;
            }
        }
        struct stat st;
        return named && m_folder ? ::fstatat(m_folder.get(), native.constData() + slash + 1, &st,
                                             AT_SYMLINK_NOFOLLOW) == 0
                                 : ::lstat(native.constData(), &st) == 0;
    }

    bool m_existingOnly;
    QByteArray m_folderPath;
    UniqueFd m_folder;
    bool m_folderOpened = false;
};

// From this many URLs on (a drop of a large selection) whose items must be looked up, the second
// half is cleaned on a thread of its own: each item costs a look-up on the disk's behalf, and the
// drop waits for all of them. The cleaning alone costs less than waiting for a thread to start.
constexpr qsizetype ParallelCleaningFrom = 2048;

} // namespace

QList<QUrl> cleanLocalFileURLs(const QList<QUrl> &urls, bool existingOnly, QStringList *cleanPaths)
{
    struct Cleaned
    {
        QUrl url;
        QString path;
    };
    QList<QUrl> clean;
    clean.reserve(urls.size());
    if (cleanPaths) {
        cleanPaths->clear();
        cleanPaths->reserve(urls.size());
    }
    const auto keep = [&clean, cleanPaths](QUrl url, QString path) {
        clean.append(std::move(url));
        if (cleanPaths)
            cleanPaths->append(std::move(path));
    };
    const qsizetype half =
        existingOnly && urls.size() >= ParallelCleaningFrom ? urls.size() / 2 : urls.size();
    std::vector<std::optional<Cleaned>> second(size_t(urls.size() - half));
    std::thread helper;
    if (!second.empty())
        helper = std::thread([&urls, &second, half, existingOnly, cleanPaths] {
            LocalFileURLCleaner cleaner(existingOnly);
            // Kept only where asked for: otherwise each goes with its item here, as it came.
            QString path;
            QString *wanted = cleanPaths ? &path : nullptr;
            for (qsizetype i = half; i < urls.size(); ++i) {
                if (std::optional<QUrl> url = cleaner.clean(urls.at(i), wanted))
                    second[size_t(i - half)] = Cleaned {std::move(*url), std::move(path)};
            }
        });
    LocalFileURLCleaner cleaner(existingOnly);
    QString path;
    QString *wanted = cleanPaths ? &path : nullptr;
    for (qsizetype i = 0; i < half; ++i) {
        if (std::optional<QUrl> url = cleaner.clean(urls.at(i), wanted))
            keep(std::move(*url), std::move(path));
    }
    if (helper.joinable())
        helper.join();
    for (std::optional<Cleaned> &cleaned : second) {
        if (cleaned)
            keep(std::move(cleaned->url), std::move(cleaned->path));
    }
    return clean;
}

} // namespace platform

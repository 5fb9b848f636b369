#include "Bookmark.h"

#include "platform/archives/PropertyList.h"
#include "platform/files/FileNames.h"
#include "platform/files/Paths.h"

#include <QDir>
#include <QFile>
#include <QVariantMap>

#include <cerrno>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <sys/stat.h>

namespace platform {

namespace {

// The data: a binary property list {"bookmark": 1, "path": …, "device": …, "inode": …}.
const QString FormatKey = QStringLiteral("bookmark");
constexpr qint64 FormatVersion = 1;
const QString PathKey = QStringLiteral("path");
const QString DeviceKey = QStringLiteral("device");
const QString InodeKey = QStringLiteral("inode");

struct Identity
{
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const Identity &) const = default;
};

// The item at `path` itself (a symbolic link is its own item); `isFolder` follows links, since a
// link to a folder is opened as a folder.
bool identityAt(const QString &path, Identity *identity, bool *isFolder, int *err)
{
    const QByteArray name = encodeFileName(path);
    struct stat st = {};
    if (::lstat(name.constData(), &st) != 0) {
        *err = errno;
        return false;
    }
    identity->device = quint64(st.st_dev);
    identity->inode = quint64(st.st_ino);
    struct stat target = {};
    *isFolder = S_ISDIR(st.st_mode) ||
        (S_ISLNK(st.st_mode) && ::stat(name.constData(), &target) == 0 && S_ISDIR(target.st_mode));
    return true;
}

QUrl urlForPath(const QString &path, bool isFolder)
{
    return isFolder ? folderURL(path) : QUrl::fromLocalFile(path);
}

QString itemDisplayName(const QString &path)
{
    const QString name = lastPathComponent(path);
    return displayFileName(name.isEmpty() ? path : name);
}

Error noSuchFile(const QString &path)
{
    return Error(QString::fromLatin1(CocoaErrorDomain), FileNoSuchFileError,
                 QStringLiteral("The file “%1” couldn't be opened because there is no such file.")
                     .arg(itemDisplayName(path)),
                 {{QString::fromLatin1(FilePathErrorKey), path}});
}

// A renamed item stays in its folder under another name: look for its inode there.
QString findInFolder(const QString &folder, const Identity &identity)
{
    const QByteArray folderName = encodeFileName(folder);
    const std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(folderName.constData()), ::closedir);
    if (!dir)
        return {};
    while (const dirent *entry = ::readdir(dir.get())) {
        if (quint64(entry->d_ino) != identity.inode || std::strcmp(entry->d_name, ".") == 0 ||
            std::strcmp(entry->d_name, "..") == 0)
            continue;
        const QString candidate = childPath(folder, decodeFileName(entry->d_name));
        Identity found;
        bool isFolder = false;
        int err = 0;
        if (identityAt(candidate, &found, &isFolder, &err) && found == identity)
            return candidate;
    }
    return {};
}

} // namespace

QByteArray Bookmark::bookmarkDataForURL(const QUrl &url, Error *error)
{
    if (!url.isLocalFile() || !QDir::isAbsolutePath(url.toLocalFile())) {
        setError(error,
                 Error(QString::fromLatin1(CocoaErrorDomain), FileReadUnknownError,
                       QStringLiteral("Only file URLs can be bookmarked."),
                       {{QString::fromLatin1(URLErrorKey), url}}));
        return {};
    }
    const QString path = QDir::cleanPath(url.toLocalFile());
    Identity identity;
    bool isFolder = false;
    int err = 0;
    if (!identityAt(path, &identity, &isFolder, &err)) {
        if (err == EACCES || err == EPERM) {
            setError(error,
                     Error(QString::fromLatin1(CocoaErrorDomain), FileReadNoPermissionError,
                           QStringLiteral("The file “%1” couldn't be opened because you don't "
                                          "have permission to view it.")
                               .arg(itemDisplayName(path)),
                           {{QString::fromLatin1(FilePathErrorKey), path}}));
        } else {
            setError(error, noSuchFile(path));
        }
        return {};
    }
    const QVariantMap bookmark {
        {FormatKey, FormatVersion},
        {PathKey, path},
        {DeviceKey, qint64(identity.device)},
        {InodeKey, qint64(identity.inode)},
    };
    return PropertyList::toData(bookmark, PropertyList::Format::Binary, error);
}

QUrl Bookmark::URLByResolvingBookmarkData(const QByteArray &data, bool *isStale, Error *error)
{
    if (isStale)
        *isStale = false;
    const QVariant value = PropertyList::fromData(data);
    const QVariantMap bookmark = value.toMap();
    const QVariant path = bookmark.value(PathKey);
    const QVariant device = bookmark.value(DeviceKey);
    const QVariant inode = bookmark.value(InodeKey);
    const QVariant format = bookmark.value(FormatKey);
    if (value.typeId() != QMetaType::QVariantMap || format.typeId() != QMetaType::LongLong ||
        format.toLongLong() != FormatVersion || path.typeId() != QMetaType::QString ||
        !QDir::isAbsolutePath(path.toString()) || device.typeId() != QMetaType::LongLong ||
        inode.typeId() != QMetaType::LongLong) {
        setError(error,
                 Error(QString::fromLatin1(CocoaErrorDomain), FileReadCorruptFileError,
                       QStringLiteral("The bookmark data is damaged.")));
        return {};
    }
    const QString savedPath = path.toString();
    const Identity saved {quint64(device.toLongLong()), quint64(inode.toLongLong())};

    Identity current;
    bool isFolder = false;
    int err = 0;
    if (identityAt(savedPath, &current, &isFolder, &err)) {
        // Another item at the path replaced the saved one: the path is what the user kept.
        if (isStale)
            *isStale = !(current == saved);
        return urlForPath(savedPath, isFolder);
    }
    const QString renamed = findInFolder(parentPath(savedPath), saved);
    if (!renamed.isEmpty() && identityAt(renamed, &current, &isFolder, &err)) {
        if (isStale)
            *isStale = true;
        return urlForPath(renamed, isFolder);
    }
    setError(error, noSuchFile(savedPath));
    return {};
}

bool Bookmark::startAccessingSecurityScopedResource(const QUrl &)
{
    return true;
}

void Bookmark::stopAccessingSecurityScopedResource(const QUrl &) { }

} // namespace platform

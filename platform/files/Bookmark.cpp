#include "Bookmark.h"

#include "platform/archives/PropertyList.h"
#include "platform/files/FileNames.h"
#include "platform/files/OpenFolder.h"
#include "platform/files/Paths.h"

#include <QDir>
#include <QFile>
#include <QVariantMap>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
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

// The item named `name` in the folder open as `folder` (AT_FDCWD for a whole path) itself (a
// symbolic link is its own item); `isFolder` follows links, since a link to a folder is opened as
// a folder.
bool identityIn(int folder, const char *name, Identity *identity, bool *isFolder, int *err,
                struct stat *facts = nullptr)
{
    struct stat own = {};
    struct stat &st = facts ? *facts : own;
    if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        *err = errno;
        return false;
    }
    identity->device = quint64(st.st_dev);
    identity->inode = quint64(st.st_ino);
    struct stat target = {};
    *isFolder = S_ISDIR(st.st_mode) ||
        (S_ISLNK(st.st_mode) && ::fstatat(folder, name, &target, 0) == 0 &&
         S_ISDIR(target.st_mode));
    return true;
}

bool identityAt(const QString &path, Identity *identity, bool *isFolder, int *err)
{
    return identityIn(AT_FDCWD, encodeFileName(path).constData(), identity, isFolder, err);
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

// The error for an item at the clean `path` that could not be looked up with `err`.
void setLookUpError(Error *error, const QString &path, int err)
{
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
}

// The item's cleaned path and identity for new bookmark data; false with `error` set otherwise.
bool bookmarkedItem(const QUrl &url, QString *path, Identity *identity, Error *error)
{
    const QString local = url.isLocalFile() ? url.toLocalFile() : QString();
    if (!QDir::isAbsolutePath(local)) {
        setError(error,
                 Error(QString::fromLatin1(CocoaErrorDomain), FileReadUnknownError,
                       QStringLiteral("Only file URLs can be bookmarked."),
                       {{QString::fromLatin1(URLErrorKey), url}}));
        return false;
    }
    // Paths handed over by the thousand are mostly clean already.
    *path = isCleanAbsolutePath(local) ? local : QDir::cleanPath(local);
    bool isFolder = false;
    int err = 0;
    if (!identityAt(*path, identity, &isFolder, &err)) {
        setLookUpError(error, *path, err);
        return false;
    }
    return true;
}

// Finds the bookmarked item again: at its path (stale when another item replaced it), else
// renamed within its folder (stale), else gone.
QUrl resolveItem(const QString &savedPath, const Identity &saved, bool *isStale, Error *error)
{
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

// The compact form: the magic, device and inode (little-endian 64-bit), then the path's UTF-16
// code units. Nothing to parse but fixed fields, for bookmarks made and resolved by the
// thousand within one request. A binary property list never starts with the magic.
constexpr char CompactMagic[] = "qbbm\x01";
constexpr qsizetype CompactMagicSize = sizeof(CompactMagic) - 1;
constexpr qsizetype CompactHeaderSize = CompactMagicSize + 2 * sizeof(quint64);

QByteArray compactData(const QString &path, const Identity &identity)
{
    QByteArray data(CompactHeaderSize + path.size() * qsizetype(sizeof(char16_t)),
                    Qt::Uninitialized);
    char *out = data.data();
    std::memcpy(out, CompactMagic, CompactMagicSize);
    qToLittleEndian<quint64>(identity.device, out + CompactMagicSize);
    qToLittleEndian<quint64>(identity.inode, out + CompactMagicSize + sizeof(quint64));
    qToLittleEndian<char16_t>(path.utf16(), path.size(), out + CompactHeaderSize);
    return data;
}

Error damaged()
{
    return Error(QString::fromLatin1(CocoaErrorDomain), FileReadCorruptFileError,
                 QStringLiteral("The bookmark data is damaged."));
}

bool isCompact(const QByteArray &data)
{
    return data.startsWith(QByteArrayView(CompactMagic, CompactMagicSize));
}

// The saved path and identity of compact data; false with `error` set for damaged data.
bool readCompact(const QByteArray &data, QString *savedPath, Identity *saved, Error *error)
{
    const qsizetype pathBytes = data.size() - CompactHeaderSize;
    if (pathBytes <= 0 || pathBytes % qsizetype(sizeof(char16_t)) != 0) {
        setError(error, damaged());
        return false;
    }
    const char *in = data.constData();
    *saved = {qFromLittleEndian<quint64>(in + CompactMagicSize),
              qFromLittleEndian<quint64>(in + CompactMagicSize + sizeof(quint64))};
    *savedPath = QString(pathBytes / qsizetype(sizeof(char16_t)), Qt::Uninitialized);
    qFromLittleEndian<char16_t>(in + CompactHeaderSize, savedPath->size(),
                                reinterpret_cast<char16_t *>(savedPath->data()));
    if (!QDir::isAbsolutePath(*savedPath)) {
        setError(error, damaged());
        return false;
    }
    return true;
}

} // namespace

QByteArray Bookmark::bookmarkDataForURL(const QUrl &url, Error *error)
{
    QString path;
    Identity identity;
    if (!bookmarkedItem(url, &path, &identity, error))
        return {};
    const QVariantMap bookmark {
        {FormatKey, FormatVersion},
        {PathKey, path},
        {DeviceKey, qint64(identity.device)},
        {InodeKey, qint64(identity.inode)},
    };
    return PropertyList::toData(bookmark, PropertyList::Format::Binary, error);
}

QByteArray Bookmark::compactBookmarkDataForURL(const QUrl &url, Error *error)
{
    QString path;
    Identity identity;
    if (!bookmarkedItem(url, &path, &identity, error))
        return {};
    return compactData(path, identity);
}

namespace {

// The folder to look the clean absolute `bytes` up in and the item's name there: the folder held
// open, or AT_FDCWD and the whole path for an item at the root or in a folder that cannot be
// opened (whose look-up then tells why).
int lookUpFolderOf(OpenFolder &folder, const QByteArray &bytes, const char **name)
{
    const int fd = folder.folderOf(bytes, name);
    if (fd >= 0)
        return fd;
    *name = bytes.constData();
    return AT_FDCWD;
}

} // namespace

CompactBookmarkWriter::CompactBookmarkWriter()
    : m_folder(std::make_unique<OpenFolder>())
{ }

CompactBookmarkWriter::~CompactBookmarkWriter() = default;

QByteArray CompactBookmarkWriter::dataForURL(const QUrl &url, Error *error)
{
    const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    if (!isCleanAbsolutePath(path))
        return Bookmark::compactBookmarkDataForURL(url, error);
    const QByteArray bytes = encodeFileName(path);
    const char *name = nullptr;
    const int folder = lookUpFolderOf(*m_folder, bytes, &name);
    Identity identity;
    bool isFolder = false;
    int err = 0;
    if (!identityIn(folder, name, &identity, &isFolder, &err)) {
        setLookUpError(error, path, err);
        return {};
    }
    return compactData(path, identity);
}

namespace {

// `url` once `facts`, where asked for, tell what is there; empty if it went meanwhile.
QUrl lookedUp(const QUrl &url, Error *error, struct stat *facts)
{
    if (!facts || url.isEmpty())
        return url;
    const QString path = localPathWithoutTrailingSlashes(url);
    if (::lstat(encodeFileName(path).constData(), facts) != 0) {
        setLookUpError(error, path, errno);
        return {};
    }
    return url;
}

} // namespace

CompactBookmarkResolver::CompactBookmarkResolver()
    : m_folder(std::make_unique<OpenFolder>())
{ }

CompactBookmarkResolver::~CompactBookmarkResolver() = default;

QUrl CompactBookmarkResolver::URLByResolvingBookmarkData(const QByteArray &data, bool *isStale,
                                                         Error *error, struct stat *facts)
{
    if (isStale)
        *isStale = false;
    QString savedPath;
    Identity saved;
    if (isCompact(data) && !readCompact(data, &savedPath, &saved, error))
        return {};
    if (savedPath.isEmpty() || !isCleanAbsolutePath(savedPath)) {
        // Elsewhere than at a clean path: the one-at-a-time way, then a look at what it found.
        const QUrl url = Bookmark::URLByResolvingBookmarkData(data, isStale, error);
        return lookedUp(url, error, facts);
    }
    const QByteArray bytes = encodeFileName(savedPath);
    const char *name = nullptr;
    const int folder = lookUpFolderOf(*m_folder, bytes, &name);
    Identity current;
    bool isFolder = false;
    int err = 0;
    if (identityIn(folder, name, &current, &isFolder, &err, facts)) {
        if (isStale)
            *isStale = !(current == saved);
        return urlForPath(savedPath, isFolder);
    }
    // Gone from its path: maybe renamed within its folder.
    const QUrl url = resolveItem(savedPath, saved, isStale, error);
    return lookedUp(url, error, facts);
}

QUrl Bookmark::URLByResolvingBookmarkData(const QByteArray &data, bool *isStale, Error *error)
{
    if (isStale)
        *isStale = false;
    if (isCompact(data)) {
        QString savedPath;
        Identity saved;
        if (!readCompact(data, &savedPath, &saved, error))
            return {};
        return resolveItem(savedPath, saved, isStale, error);
    }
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
        setError(error, damaged());
        return {};
    }
    const Identity saved {quint64(device.toLongLong()), quint64(inode.toLongLong())};
    return resolveItem(path.toString(), saved, isStale, error);
}

bool Bookmark::startAccessingSecurityScopedResource(const QUrl &)
{
    return true;
}

void Bookmark::stopAccessingSecurityScopedResource(const QUrl &) { }

} // namespace platform

#include "Trash.h"

#include "FileFacts.h"
#include "FileNames.h"
#include "FileOps.h"
#include "Paths.h"
#include "SelfChangeRegistry.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr char InfoSuffix[] = ".trashinfo";
constexpr int MaxUniqueNameAttempts = 10000;
// A name in the trash leaves room for the info suffix within the longest name a file system takes.
constexpr qsizetype MaxTrashNameBytes = NAME_MAX - qsizetype(sizeof(InfoSuffix) - 1);
// Info files are a few lines; anything longer is not one of ours.
constexpr qsizetype MaxInfoFileBytes = 64 * 1024;

struct TrashFolder
{
    QString path; // holds files/ and info/
    QString topDir; // empty for the home trash, whose info paths are absolute
};

QString trashText(const char *text)
{
    return QCoreApplication::translate("Trash", text);
}

Error noTrashError(const QString &path)
{
    QVariantMap info;
    info.insert(QLatin1String(FilePathErrorKey), path);
    return Error(
        QLatin1String(CocoaErrorDomain), FeatureUnsupportedError,
        trashText("“%1” can't be moved to the Trash because its volume has no usable trash.")
            .arg(displayFileName(lastPathComponent(path))),
        info);
}

bool lstatOf(const QString &path, struct stat *st)
{
    return lstat(encodeFileName(path).constData(), st) == 0;
}

// Moves `from` to `to` without ever replacing what is there; answers 0 or an errno value.
int moveNoReplace(const QString &from, const QString &to)
{
    const QByteArray source = encodeFileName(from);
    const QByteArray target = encodeFileName(to);
    SelfChangeRegistry &registry = SelfChangeRegistry::shared();
    const SelfChangeRegistry::Token fromNote = registry.noteChange(from);
    const SelfChangeRegistry::Token toNote = registry.noteChange(to);
    FileFacts::shared().invalidate(from);
    FileFacts::shared().invalidate(to);
    if (renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0)
        return 0;
    int err = errno;
    struct stat st
    { };
    // A file system without RENAME_NOREPLACE: a hard link never replaces anything either.
    if (err == EINVAL && lstat(source.constData(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        if (link(source.constData(), target.constData()) == 0) {
            if (unlink(source.constData()) == 0)
                return 0;
            err = errno;
            unlink(target.constData());
            // The link came and went; the source stayed.
            registry.withdrawChange(fromNote);
            return err;
        }
        err = errno;
    }
    // A failed move changed neither path.
    registry.withdrawChange(fromNote);
    registry.withdrawChange(toNote);
    return err;
}

// Writes a new file that must not exist yet, whole or not at all; answers 0 or an errno value.
int createExclusively(const QString &path, const QByteArray &contents)
{
    const QByteArray target = encodeFileName(path);
    const int fd =
        open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    for (qsizetype written = 0; written < contents.size();) {
        const ssize_t n =
            write(fd, contents.constData() + written, size_t(contents.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            close(fd);
            unlink(target.constData());
            return err;
        }
        written += n;
    }
    if (close(fd) != 0) {
        const int err = errno;
        unlink(target.constData());
        return err;
    }
    return 0;
}

// The head of the plain file at `path` (never through a link); answers 0 or an errno value.
int readSmallFile(const QString &path, QByteArray *contents)
{
    const int fd = open(encodeFileName(path).constData(),
                        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat st
    { };
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return EINVAL;
    }
    contents->resize(MaxInfoFileBytes);
    qsizetype filled = 0;
    while (filled < contents->size()) {
        const ssize_t n = read(fd, contents->data() + filled, size_t(contents->size() - filled));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        filled += n;
    }
    close(fd);
    contents->truncate(filled);
    return 0;
}

// A folder of ours that is really a folder: not a link, owned by us, private.
bool makeTrashFolder(const QString &path)
{
    const QByteArray folder = encodeFileName(path);
    if (mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st
    { };
    return lstat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid();
}

bool prepareTrash(const QString &path)
{
    return makeTrashFolder(path) && makeTrashFolder(path + QLatin1String("/files")) &&
        makeTrashFolder(path + QLatin1String("/info"));
}

// Creates the folders down to `path`, new ones private.
bool makeFolders(const QString &path)
{
    struct stat st
    { };
    if (lstatOf(path, &st))
        return S_ISDIR(st.st_mode);
    const QString parent = parentPath(path);
    if (!parent.isEmpty() && !makeFolders(parent))
        return false;
    return mkdir(encodeFileName(path).constData(), 0700) == 0 || errno == EEXIST;
}

// The device of `path`, or of its nearest existing folder above.
quint64 deviceOfNearest(QString path)
{
    struct stat st
    { };
    while (!lstatOf(path, &st)) {
        const QString parent = parentPath(path);
        if (parent.isEmpty())
            return quint64(-1);
        path = parent;
    }
    return st.st_dev;
}

bool topDirTrash(const QString &topDir, TrashFolder *folder)
{
    const QString uid = QString::number(getuid());
    const QString base = topDir == QLatin1String("/") ? QString() : topDir;
    // An administrator's shared ".Trash" counts only when it is a real sticky folder.
    const QString shared = base + QLatin1String("/.Trash");
    struct stat st
    { };
    if (lstatOf(shared, &st) && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        const QString own = shared + QLatin1Char('/') + uid;
        if (prepareTrash(own)) {
            *folder = {own, topDir};
            return true;
        }
    }
    const QString own = base + QLatin1String("/.Trash-") + uid;
    if (prepareTrash(own)) {
        *folder = {own, topDir};
        return true;
    }
    return false;
}

// The name for an item in the trash: its own name, numbered after the first attempt, and cut
// short (keeping the extension) where the info file's name would be longer than a file system
// takes. The info file keeps the whole original path.
QString trashName(const QString &name, int attempt)
{
    const QString number =
        attempt == 0 ? QString() : QLatin1Char(' ') + QString::number(attempt + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QString stem = dot <= 0 ? name : name.left(dot);
    QString extension = dot <= 0 ? QString() : name.mid(dot);
    // An extension that leaves no room for a stem is not kept apart.
    if (encodeFileName(extension + number).size() >= MaxTrashNameBytes / 2) {
        stem = name;
        extension.clear();
    }
    const qsizetype fixedBytes = encodeFileName(number + extension).size();
    QByteArray stemBytes = encodeFileName(stem);
    while (!stem.isEmpty() && stemBytes.size() + fixedBytes > MaxTrashNameBytes) {
        // Whole characters only: a surrogate pair or a byte kept as a lone surrogate goes as one.
        stem.chop(stem.size() >= 2 && stem.back().isLowSurrogate() &&
                          stem.at(stem.size() - 2).isHighSurrogate()
                      ? 2
                      : 1);
        stemBytes = encodeFileName(stem);
    }
    return stem + number + extension;
}

QByteArray infoContents(const QString &recordedPath)
{
    return QByteArrayLiteral("[Trash Info]\nPath=") +
        encodeFileName(recordedPath).toPercentEncoding("/") + QByteArrayLiteral("\nDeletionDate=") +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() +
        '\n';
}

// Puts the item into `folder` under a free name; answers its new path, or an empty string
// with `error` set (EXDEV stays visible through `crossDevice`).
QString moveInto(const TrashFolder &folder, const QString &item, const QString &recordedPath,
                 Error *error, bool *crossDevice)
{
    *crossDevice = false;
    const QString name = lastPathComponent(item);
    const QByteArray contents = infoContents(recordedPath);
    for (int attempt = 0; attempt < MaxUniqueNameAttempts; ++attempt) {
        const QString candidate = trashName(name, attempt);
        const QString infoPath =
            folder.path + QLatin1String("/info/") + candidate + QLatin1String(InfoSuffix);
        const int infoError = createExclusively(infoPath, contents);
        if (infoError == EEXIST)
            continue;
        if (infoError) {
            setError(error, FileOps::errorForErrno(infoError, infoPath, FileOps::Access::Write));
            return {};
        }
        const QString target = folder.path + QLatin1String("/files/") + candidate;
        const int moveError = moveNoReplace(item, target);
        if (!moveError)
            return target;
        unlink(encodeFileName(infoPath).constData());
        if (moveError == EEXIST || moveError == ENOTEMPTY)
            continue;
        *crossDevice = moveError == EXDEV;
        setError(error, FileOps::errorForErrno(moveError, item, FileOps::Access::Write));
        return {};
    }
    setError(error, FileOps::errorForErrno(EEXIST, item, FileOps::Access::Write));
    return {};
}

// Whether `trashDir` is the home trash, whose info paths are absolute, however it is spelled.
bool isHomeTrash(const QString &trashDir)
{
    const QString home = Trash::homeTrashPath();
    if (trashDir == home)
        return true;
    struct stat a
    {
    }, b {};
    return stat(encodeFileName(trashDir).constData(), &a) == 0 &&
        stat(encodeFileName(home).constData(), &b) == 0 && a.st_dev == b.st_dev &&
        a.st_ino == b.st_ino;
}

QString infoPathFor(const QString &trashedPath)
{
    const QString filesDir = parentPath(trashedPath);
    return parentPath(filesDir) + QLatin1String("/info/") + lastPathComponent(trashedPath) +
        QLatin1String(InfoSuffix);
}

} // namespace

QString Trash::homeTrashPath()
{
    QString dataHome = decodeFileName(qgetenv("XDG_DATA_HOME"));
    if (!QDir::isAbsolutePath(dataHome)) {
        const QByteArray home = qgetenv("HOME");
        dataHome = (home.isEmpty() ? QDir::homePath() : decodeFileName(home)) +
            QLatin1String("/.local/share");
    }
    return QDir::cleanPath(dataHome + QLatin1String("/Trash"));
}

QString Trash::trashItem(const QString &path, Error *error)
{
    const QString item = canonicalItemPath(path);
    struct stat st
    { };
    if (!lstatOf(item, &st)) {
        setError(error, FileOps::errorForErrno(errno, item, FileOps::Access::Write));
        return {};
    }
    const QString home = homeTrashPath();
    if (item == home || home.startsWith(item + QLatin1Char('/'))) {
        setError(error, noTrashError(item));
        return {};
    }
    if (st.st_dev == deviceOfNearest(home)) {
        if (!makeFolders(parentPath(home)) || !prepareTrash(home)) {
            setError(error, noTrashError(item));
            return {};
        }
        bool crossDevice = false;
        Error moveError;
        const QString trashed = moveInto({home, {}}, item, item, &moveError, &crossDevice);
        if (!trashed.isEmpty() || !crossDevice) {
            setError(error, moveError);
            return trashed;
        }
        // A bind mount of the home file system: the home trash is not reachable by a rename.
    }
    const FileFacts::Volume volume = FileFacts::shared().volume(item);
    TrashFolder folder;
    if (!volume.isValid() || item == volume.mountPoint ||
        !topDirTrash(volume.mountPoint, &folder)) {
        setError(error, noTrashError(item));
        return {};
    }
    const QString prefix = volume.mountPoint == QLatin1String("/")
        ? QStringLiteral("/")
        : volume.mountPoint + QLatin1Char('/');
    bool crossDevice = false;
    Error moveError;
    const QString trashed =
        moveInto(folder, item, item.mid(prefix.size()), &moveError, &crossDevice);
    if (trashed.isEmpty())
        setError(error, crossDevice ? noTrashError(item) : moveError);
    return trashed;
}

QString Trash::originalPath(const QString &trashedPath, Error *error)
{
    const QString clean = QDir::cleanPath(trashedPath);
    const QString infoPath = infoPathFor(clean);
    QByteArray contents;
    if (const int err = readSmallFile(infoPath, &contents)) {
        setError(
            error,
            FileOps::errorForErrno(err == EINVAL ? ENOENT : err, infoPath, FileOps::Access::Read));
        return {};
    }
    QByteArray encoded;
    bool inGroup = false;
    for (const QByteArray &line : contents.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('['))
            inGroup = trimmed == "[Trash Info]";
        else if (inGroup && trimmed.startsWith("Path="))
            encoded = trimmed.mid(5);
    }
    const QString recorded = decodeFileName(QByteArray::fromPercentEncoding(encoded));
    if (recorded.isEmpty()) {
        setError(error, FileOps::errorForErrno(ENOENT, infoPath, FileOps::Access::Read));
        return {};
    }
    const QString trashDir = parentPath(parentPath(clean));
    if (isHomeTrash(trashDir))
        return QDir::isAbsolutePath(recorded)
            ? QDir::cleanPath(recorded)
            : QDir::cleanPath(parentPath(trashDir) + QLatin1Char('/') + recorded);
    // A trash at the top of a file system records paths below that top, and only those: a path
    // that is absolute or climbs with ".." would lead out of the volume.
    if (QDir::isAbsolutePath(recorded) ||
        recorded.split(QLatin1Char('/')).contains(QLatin1String(".."))) {
        QVariantMap info;
        info.insert(QLatin1String(FilePathErrorKey), infoPath);
        setError(
            error,
            Error(QLatin1String(CocoaErrorDomain), FileReadCorruptFileError,
                  trashText("“%1” can't be put back because its trash information names a place "
                            "outside its volume.")
                      .arg(displayFileName(lastPathComponent(clean))),
                  info));
        return {};
    }
    QString topDir = parentPath(trashDir);
    if (lastPathComponent(topDir) == QLatin1String(".Trash"))
        topDir = parentPath(topDir);
    return QDir::cleanPath(topDir + QLatin1Char('/') + recorded);
}

QString Trash::putBack(const QString &trashedPath, Error *error)
{
    const QString clean = QDir::cleanPath(trashedPath);
    const QString original = originalPath(clean, error);
    if (original.isEmpty())
        return {};
    if (const int err = moveNoReplace(clean, original)) {
        // The error names where the fault lies: the place taken or its name too long; the folder
        // it goes back into, gone (or no folder) while the item is still here, or one we may not
        // change; else the item.
        QString atFault = clean;
        const QString folder = parentPath(original);
        struct stat st
        { };
        if (err == EEXIST || err == ENOTEMPTY || err == ENAMETOOLONG)
            atFault = original;
        else if ((err == ENOENT || err == ENOTDIR) && lstatOf(clean, &st))
            atFault = folder;
        else if ((err == EACCES || err == EPERM || err == EROFS) &&
                 faccessat(AT_FDCWD, encodeFileName(folder).constData(), W_OK, AT_EACCESS) != 0)
            atFault = folder;
        setError(error, FileOps::errorForErrno(err, atFault, FileOps::Access::Write));
        return {};
    }
    const QString infoPath = infoPathFor(clean);
    const SelfChangeRegistry::Token note = SelfChangeRegistry::shared().noteChange(infoPath);
    if (unlink(encodeFileName(infoPath).constData()) != 0)
        SelfChangeRegistry::shared().withdrawChange(note);
    return original;
}

} // namespace platform

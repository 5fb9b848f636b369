#include "Trash.h"

#include "FileFacts.h"
#include "FileOps.h"
#include "Paths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr char InfoSuffix[] = ".trashinfo";
constexpr int MaxUniqueNameAttempts = 10000;

struct TrashFolder
{
    QString path; // holds files/ and info/
    QString topDir; // empty for the home trash, whose info paths are absolute
};

QString tr(const char *text)
{
    return QCoreApplication::translate("Trash", text);
}

QString lastComponent(const QString &path)
{
    return lastPathComponent(path);
}

QString parentPath(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

Error noTrashError(const QString &path)
{
    QVariantMap info;
    info.insert(QLatin1String(FilePathErrorKey), path);
    return Error(QLatin1String(CocoaErrorDomain), FeatureUnsupportedError,
                 tr("“%1” can't be moved to the Trash because its volume has no usable trash.")
                     .arg(lastComponent(path)),
                 info);
}

bool lstatOf(const QString &path, struct stat *st)
{
    return lstat(QFile::encodeName(path).constData(), st) == 0;
}

// A folder of ours that is really a folder: not a link, owned by us, private.
bool makePrivateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st
    { };
    return lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid();
}

bool prepareTrash(const QString &path)
{
    return makePrivateFolder(path) && makePrivateFolder(path + QLatin1String("/files")) &&
        makePrivateFolder(path + QLatin1String("/info"));
}

// Creates the folders down to `path`, new ones private.
bool makeFolders(const QString &path)
{
    struct stat st
    { };
    if (lstatOf(path, &st))
        return S_ISDIR(st.st_mode);
    const QString parent = parentPath(path);
    if (parent != path && !makeFolders(parent))
        return false;
    return mkdir(QFile::encodeName(path).constData(), 0700) == 0 || errno == EEXIST;
}

// The device of `path`, or of its nearest existing folder above.
quint64 deviceOfNearest(QString path)
{
    struct stat st
    { };
    while (!lstatOf(path, &st)) {
        const QString parent = parentPath(path);
        if (parent == path)
            return quint64(-1);
        path = parent;
    }
    return st.st_dev;
}

QString canonicalItemPath(const QString &path)
{
    const QString clean = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    char resolved[PATH_MAX];
    if (!realpath(QFile::encodeName(parentPath(clean)).constData(), resolved))
        return clean;
    QString parent = QFile::decodeName(resolved);
    if (!parent.endsWith(QLatin1Char('/')))
        parent += QLatin1Char('/');
    return parent + lastComponent(clean);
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

QString uniqueName(const QString &name, int attempt)
{
    if (attempt == 0)
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString suffix = QLatin1Char(' ') + QString::number(attempt + 1);
    if (dot <= 0)
        return name + suffix;
    return name.left(dot) + suffix + name.mid(dot);
}

QByteArray infoContents(const QString &recordedPath)
{
    return QByteArrayLiteral("[Trash Info]\nPath=") +
        QByteArray(QFile::encodeName(recordedPath)).toPercentEncoding("/") +
        QByteArrayLiteral("\nDeletionDate=") +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() +
        '\n';
}

// Puts the item into `folder` under a free name; answers its new path, or an empty string
// with `error` set (EXDEV stays visible through `crossDevice`).
QString moveInto(const TrashFolder &folder, const QString &item, const QString &recordedPath,
                 Error *error, bool *crossDevice)
{
    *crossDevice = false;
    const QString name = lastComponent(item);
    const QByteArray contents = infoContents(recordedPath);
    for (int attempt = 0; attempt < MaxUniqueNameAttempts; ++attempt) {
        const QString candidate = uniqueName(name, attempt);
        const QString infoPath =
            folder.path + QLatin1String("/info/") + candidate + QLatin1String(InfoSuffix);
        Error infoError = FileOps::createFileExclusively(infoPath, contents);
        if (infoError.code() == FileWriteFileExistsError)
            continue;
        if (infoError) {
            setError(error, infoError);
            return {};
        }
        const QString target = folder.path + QLatin1String("/files/") + candidate;
        const Error moveError = FileOps::renameItem(item, target);
        if (!moveError)
            return target;
        unlink(QFile::encodeName(infoPath).constData());
        if (moveError.code() == FileWriteFileExistsError)
            continue;
        const Error underlying =
            moveError.userInfo().value(QLatin1String(UnderlyingErrorKey)).value<Error>();
        *crossDevice = underlying.code() == EXDEV;
        setError(error, moveError);
        return {};
    }
    setError(error, FileOps::errorForErrno(EEXIST, item, FileOps::Access::Write));
    return {};
}

QString infoPathFor(const QString &trashedPath)
{
    const QString filesDir = parentPath(trashedPath);
    return parentPath(filesDir) + QLatin1String("/info/") + lastComponent(trashedPath) +
        QLatin1String(InfoSuffix);
}

} // namespace

QString Trash::homeTrashPath()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (!QDir::isAbsolutePath(dataHome))
        dataHome = QDir::homePath() + QLatin1String("/.local/share");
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
    QFile info(infoPath);
    if (!info.open(QIODevice::ReadOnly)) {
        setError(error, FileOps::errorForErrno(ENOENT, infoPath, FileOps::Access::Read));
        return {};
    }
    QByteArray encoded;
    bool inGroup = false;
    for (const QByteArray &line : info.readAll().split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('['))
            inGroup = trimmed == "[Trash Info]";
        else if (inGroup && trimmed.startsWith("Path="))
            encoded = trimmed.mid(5);
    }
    const QString recorded = QFile::decodeName(QByteArray::fromPercentEncoding(encoded));
    if (recorded.isEmpty()) {
        setError(error, FileOps::errorForErrno(ENOENT, infoPath, FileOps::Access::Read));
        return {};
    }
    if (QDir::isAbsolutePath(recorded))
        return QDir::cleanPath(recorded);
    // A trash at the top of a file system records paths below that top.
    const QString trashDir = parentPath(parentPath(clean));
    QString topDir = parentPath(trashDir);
    if (lastComponent(topDir) == QLatin1String(".Trash"))
        topDir = parentPath(topDir);
    return QDir::cleanPath(topDir + QLatin1Char('/') + recorded);
}

QString Trash::putBack(const QString &trashedPath, Error *error)
{
    const QString clean = QDir::cleanPath(trashedPath);
    const QString original = originalPath(clean, error);
    if (original.isEmpty())
        return {};
    const Error moveError = FileOps::renameItem(clean, original);
    if (moveError) {
        setError(error, moveError);
        return {};
    }
    FileOps::removeItem(infoPathFor(clean));
    return original;
}

} // namespace platform

#include "FileOps.h"

#include "FileFacts.h"
#include "SelfChangeRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

std::atomic<bool> g_noReplaceUnsupported {false};

// Chunks of a large file are sized so that one takes about this long: short enough to stop
// promptly on a slow disk, long enough that the calls cost nothing on a fast one.
constexpr qint64 ChunkTargetNs = 100 * 1000 * 1000;
constexpr qint64 MinChunk = 1 << 20;
constexpr qint64 MaxChunk = qint64(64) << 20;
constexpr size_t FallbackBufferSize = 1 << 20;

QString tr(const char *text)
{
    return QCoreApplication::translate("FileOps", text);
}

QString displayName(const QString &path)
{
    QString clean = QDir::cleanPath(path);
    const qsizetype slash = clean.lastIndexOf(QLatin1Char('/'));
    const QString name = slash < 0 ? clean : clean.mid(slash + 1);
    return name.isEmpty() ? clean : name;
}

Error makeError(qint64 code, const QString &description, const QString &path, int err = 0)
{
    QVariantMap info;
    info.insert(QLatin1String(FilePathErrorKey), path);
    if (err != 0) {
        info.insert(QLatin1String(UnderlyingErrorKey),
                    QVariant::fromValue(Error(QLatin1String(PosixErrorDomain), err,
                                              QString::fromLocal8Bit(strerror(err)))));
    }
    return Error(QLatin1String(CocoaErrorDomain), code, description, info);
}

qint64 monotonicNs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

QByteArray native(const QString &path)
{
    return QFile::encodeName(QDir::cleanPath(path));
}

QString decoded(const QByteArray &path)
{
    return QFile::decodeName(path);
}

// Our own changes are noted before they happen, so that their events always find the note,
// and the cached facts of the path are dropped.
void touch(const QByteArray &path)
{
    const QString name = decoded(path);
    SelfChangeRegistry::shared().noteChange(name);
    FileFacts::shared().invalidate(name);
}

QByteArray parentOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return ".";
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

QByteArray childPath(const QByteArray &dir, const char *name)
{
    QByteArray path;
    path.reserve(dir.size() + qsizetype(strlen(name)) + 1);
    path.append(dir);
    if (!dir.endsWith('/'))
        path.append('/');
    path.append(name);
    return path;
}

QByteArray realPath(const QByteArray &path)
{
    char resolved[PATH_MAX];
    return realpath(path.constData(), resolved) ? QByteArray(resolved) : QByteArray();
}

// Whether `inner` lies below `outer`, judged by real paths of the folders that hold
// them (so that links cannot hide it). `inner` need not exist yet.
bool isSameOrInside(const QByteArray &inner, const QByteArray &outer)
{
    const QByteArray realOuter = realPath(outer);
    const QByteArray innerParent = realPath(parentOf(inner));
    if (realOuter.isEmpty() || innerParent.isEmpty())
        return false;
    const qsizetype slash = inner.lastIndexOf('/');
    const QByteArray realInner = childPath(innerParent, inner.constData() + slash + 1);
    return realInner.startsWith(realOuter + '/') || innerParent == realOuter ||
        innerParent.startsWith(realOuter + '/');
}

mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const int mask = line.mid(6).trimmed().toInt(&ok, 8);
                if (ok)
                    return mode_t(mask);
            }
        }
    }
    return 022;
}

bool sameTime(const struct statx_timestamp &a, const struct statx_timestamp &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

constexpr unsigned CopyStatMask = STATX_TYPE | STATX_MODE | STATX_UID | STATX_GID | STATX_INO |
    STATX_SIZE | STATX_ATIME | STATX_MTIME;

// renameat2 with RENAME_NOREPLACE; -1 with errno as the call sets it. EINVAL also stands for
// a file system that lacks the flag.
int renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    if (g_noReplaceUnsupported.load(std::memory_order_relaxed)) {
        errno = EINVAL;
        return -1;
    }
    return renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
}

// A same-file rename that differs only in letter case, on a file system that ignores case:
// the new name "exists" because it is the item itself. Go through a free temporary name.
int renameCaseOnly(const QByteArray &from, const QByteArray &to)
{
    struct stat a
    {
    }, b {};
    if (lstat(from.constData(), &a) != 0 || lstat(to.constData(), &b) != 0 ||
        a.st_dev != b.st_dev || a.st_ino != b.st_ino || from == to ||
        parentOf(from) != parentOf(to)) {
        errno = EEXIST;
        return -1;
    }
    for (int i = 0; i < 100; ++i) {
        const QByteArray temporary = childPath(parentOf(from), ".qb-rename-") +
            QByteArray::number(getpid()) + '-' + QByteArray::number(i);
        if (renameat2(AT_FDCWD, from.constData(), AT_FDCWD, temporary.constData(),
                      RENAME_NOREPLACE) != 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        if (renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, to.constData(),
                      RENAME_NOREPLACE) == 0)
            return 0;
        const int err = errno;
        renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, from.constData(), RENAME_NOREPLACE);
        errno = err;
        return -1;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

void FileOps::Job::addBytes(qint64 bytes)
{
    const qint64 done = m_bytesDone.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    if (m_progress)
        m_progress(done);
}

// One copy: walks the source with descriptors relative to their folders, creates every target
// exclusively, remembers what it created so that a failure can take exactly that back, and, for
// a move, what it copied so that the sources can be checked and removed afterwards.
struct CopyEngine
{
    struct Created
    {
        QByteArray path;
        bool isDirectory;
    };
    struct Copied
    {
        QByteArray path;
        bool isDirectory;
        quint64 inode;
        quint64 size;
        struct statx_timestamp mtime;
    };
    // How data moves between two devices, learnt from the first file and kept for the rest.
    enum Method : quint8 { Unknown, Clone, CopyFileRange, SendFile, ReadWrite };

    FileOps::Job *job = nullptr;
    bool forMove = false;
    mode_t umask = 022;
    bool isRoot = geteuid() == 0;
    uid_t euid = geteuid();
    gid_t egid = getegid();
    qint64 chunk = MinChunk;
    // Everything this copy creates lies on the file system of the destination's folder.
    quint64 targetDevice = 0;
    std::vector<Created> created;
    std::vector<Copied> copied;
    QHash<quint64, Method> methods;
    QHash<quint64, bool> cloneFailed;
    std::vector<char> buffer;
    std::vector<char> names;
    std::vector<char> value;

    bool stopped() const { return job && job->isStopped(); }
    void addBytes(qint64 bytes)
    {
        if (job)
            job->addBytes(bytes);
    }

    Error readError(int err, const QByteArray &path)
    {
        return FileOps::errorForErrno(err, decoded(path), FileOps::Access::Read);
    }
    Error writeError(int err, const QByteArray &path)
    {
        return FileOps::errorForErrno(err, decoded(path), FileOps::Access::Write);
    }

    void noteCreated(const QByteArray &path, bool isDirectory)
    {
        created.push_back({path, isDirectory});
    }

    // Takes back, newest first, what this copy created. A folder that someone else put
    // something into is left in place with that content.
    void rollBack()
    {
        for (auto it = created.rbegin(); it != created.rend(); ++it) {
            touch(it->path);
            if (it->isDirectory)
                rmdir(it->path.constData());
            else
                unlink(it->path.constData());
        }
        created.clear();
    }

    Error copyTop(const QByteArray &source, const QByteArray &destination)
    {
        struct statx st
        { };
        if (statx(AT_FDCWD, source.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, CopyStatMask,
                  &st) != 0)
            return readError(errno, source);
        if (S_ISDIR(st.stx_mode) && isSameOrInside(destination, source))
            return makeError(
                FileWriteUnknownError,
                tr("“%1” can't be copied into itself.").arg(displayName(decoded(source))),
                decoded(destination), EINVAL);
        umask = currentUmask();
        const QByteArray sourceParent = parentOf(source);
        const QByteArray destinationParent = parentOf(destination);
        const int sourceDir = open(sourceParent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (sourceDir < 0)
            return readError(errno, sourceParent);
        const int destinationDir =
            open(destinationParent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (destinationDir < 0) {
            const int err = errno;
            close(sourceDir);
            return writeError(err, destinationParent);
        }
        struct stat target
        { };
        if (fstat(destinationDir, &target) == 0)
            targetDevice = target.st_dev;
        const QByteArray sourceName = source.mid(source.lastIndexOf('/') + 1);
        const QByteArray destinationName = destination.mid(destination.lastIndexOf('/') + 1);
        Error error = copyEntry(sourceDir, sourceName.constData(), source, destinationDir,
                                destinationName.constData(), destination, &st);
        close(sourceDir);
        close(destinationDir);
        if (!error && stopped())
            error = FileOps::stoppedError(decoded(source));
        if (error)
            rollBack();
        return error;
    }

    // Copies one entry of `sourceDir` to a new entry of `destinationDir`. `known` holds the
    // entry's facts when the caller has them already.
    Error copyEntry(int sourceDir, const char *sourceName, const QByteArray &sourcePath,
                    int destinationDir, const char *destinationName,
                    const QByteArray &destinationPath, const struct statx *known,
                    unsigned char direntType = DT_UNKNOWN)
    {
        if (stopped())
            return FileOps::stoppedError(decoded(sourcePath));
        if (!known && direntType == DT_REG)
            return copyRegularFile(sourceDir, sourceName, sourcePath, destinationDir,
                                   destinationName, destinationPath, nullptr);
        struct statx st
        { };
        if (known) {
            st = *known;
        } else if (statx(sourceDir, sourceName, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, CopyStatMask,
                         &st) != 0) {
            return readError(errno, sourcePath);
        }
        switch (st.stx_mode & S_IFMT) {
        case S_IFREG:
            return copyRegularFile(sourceDir, sourceName, sourcePath, destinationDir,
                                   destinationName, destinationPath, &st);
        case S_IFDIR:
            return copyDirectory(sourceDir, sourceName, sourcePath, destinationDir, destinationName,
                                 destinationPath, st);
        case S_IFLNK:
            return copySymlink(sourceDir, sourceName, sourcePath, destinationDir, destinationName,
                               destinationPath, st);
        case S_IFIFO:
            touch(destinationPath);
            if (mkfifoat(destinationDir, destinationName, st.stx_mode & 07777) != 0)
                return writeError(errno, destinationPath);
            noteCreated(destinationPath, false);
            return finishLink(destinationDir, destinationName, destinationPath, st, sourcePath);
        default:
            return makeError(FileReadUnknownError,
                             tr("“%1” can't be copied because it is a special file.")
                                 .arg(displayName(decoded(sourcePath))),
                             decoded(sourcePath));
        }
    }

    Error copyRegularFile(int sourceDir, const char *sourceName, const QByteArray &sourcePath,
                          int destinationDir, const char *destinationName,
                          const QByteArray &destinationPath, const struct statx *known)
    {
        const int in = openat(sourceDir, sourceName,
                              O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (in < 0) {
            if (errno == ELOOP && !known) // a link after all: the entry changed under us
                return copyEntry(sourceDir, sourceName, sourcePath, destinationDir, destinationName,
                                 destinationPath, nullptr, DT_LNK);
            return readError(errno, sourcePath);
        }
        struct statx st
        { };
        if (statx(in, "", AT_EMPTY_PATH, CopyStatMask, &st) != 0) {
            const int err = errno;
            close(in);
            return readError(err, sourcePath);
        }
        if (!S_ISREG(st.stx_mode)) {
            close(in);
            return copyEntry(sourceDir, sourceName, sourcePath, destinationDir, destinationName,
                             destinationPath, &st);
        }
        const mode_t mode = st.stx_mode & 07777;
        touch(destinationPath);
        const int out = openat(destinationDir, destinationName,
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0777);
        if (out < 0) {
            const int err = errno;
            close(in);
            return writeError(err, destinationPath);
        }
        noteCreated(destinationPath, false);
        Error error = copyData(in, out, st, sourcePath, destinationPath);
        if (!error)
            error = copyAttributes(in, out, sourcePath, destinationPath);
        if (!error) {
            bool chowned = false;
            if (isRoot && (st.stx_uid != euid || st.stx_gid != egid)) {
                if (fchown(out, st.stx_uid, st.stx_gid) != 0)
                    error = writeError(errno, destinationPath);
                chowned = true;
            }
            if (!error && (chowned || mode != (mode & 0777 & ~umask)) && fchmod(out, mode) != 0)
                error = writeError(errno, destinationPath);
        }
        if (!error) {
            const timespec times[2] = {{st.stx_atime.tv_sec, st.stx_atime.tv_nsec},
                                       {st.stx_mtime.tv_sec, st.stx_mtime.tv_nsec}};
            if (futimens(out, times) != 0)
                error = writeError(errno, destinationPath);
        }
        if (!error && forMove) {
            // The source must still be what was copied, or removing it would lose the change.
            struct statx after
            { };
            if (statx(in, "", AT_EMPTY_PATH, STATX_SIZE | STATX_MTIME, &after) != 0)
                error = readError(errno, sourcePath);
            else if (after.stx_size != st.stx_size || !sameTime(after.stx_mtime, st.stx_mtime))
                error = changedError(sourcePath);
            else
                copied.push_back({sourcePath, false, st.stx_ino, st.stx_size, st.stx_mtime});
        }
        if (close(out) != 0 && !error)
            error = writeError(errno, destinationPath);
        close(in);
        return error;
    }

    Error changedError(const QByteArray &sourcePath)
    {
        return makeError(FileWriteUnknownError,
                         tr("“%1” changed while it was being moved; it was left where it was.")
                             .arg(displayName(decoded(sourcePath))),
                         decoded(sourcePath));
    }

    Error copyData(int in, int out, const struct statx &st, const QByteArray &sourcePath,
                   const QByteArray &destinationPath)
    {
        const qint64 size = qint64(st.stx_size);
        if (size == 0)
            return copyByReading(in, out, sourcePath, destinationPath);
        const quint64 pair =
            (quint64(st.stx_dev_major) << 48) ^ (quint64(st.stx_dev_minor) << 32) ^ targetDevice;
        Method method = methods.value(pair, Unknown);
        if (method == Unknown || method == Clone) {
            if (!cloneFailed.value(pair) && ioctl(out, FICLONE, in) == 0) {
                methods.insert(pair, Clone);
                addBytes(size);
                return {};
            }
            cloneFailed.insert(pair, true);
            method = CopyFileRange;
            methods.insert(pair, method);
        }
        if (size > chunk)
            posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
        qint64 done = 0;
        while (done < size) {
            if (stopped())
                return FileOps::stoppedError(decoded(sourcePath));
            const qint64 length = std::min(chunk, size - done);
            const qint64 started = length == chunk ? monotonicNs() : 0;
            ssize_t n = -1;
            if (method == CopyFileRange) {
                n = copy_file_range(in, nullptr, out, nullptr, size_t(length), 0);
                if (n < 0 &&
                    (errno == EXDEV || errno == EOPNOTSUPP || errno == EINVAL || errno == ENOSYS ||
                     errno == EBADF)) {
                    method = SendFile;
                    methods.insert(pair, method);
                    continue;
                }
            } else if (method == SendFile) {
                n = sendfile(out, in, nullptr, size_t(length));
                if (n < 0 && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                    method = ReadWrite;
                    methods.insert(pair, method);
                    continue;
                }
            } else {
                return copyByReading(in, out, sourcePath, destinationPath);
            }
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return errno == EIO || errno == EISDIR ? readError(errno, sourcePath)
                                                       : writeError(errno, destinationPath);
            }
            if (n == 0)
                break; // the file shrank while we copied it
            done += n;
            addBytes(n);
            if (started)
                adaptChunk(monotonicNs() - started);
        }
        return {};
    }

    void adaptChunk(qint64 elapsedNs)
    {
        if (elapsedNs < ChunkTargetNs / 4)
            chunk = std::min(chunk * 2, MaxChunk);
        else if (elapsedNs > ChunkTargetNs * 2)
            chunk = std::max(chunk / 2, MinChunk);
    }

    // Plain reads and writes: for files whose size says nothing (kernel files report 0) and
    // for file systems that offer no in-kernel copy.
    Error copyByReading(int in, int out, const QByteArray &sourcePath,
                        const QByteArray &destinationPath)
    {
        if (buffer.empty())
            buffer.resize(FallbackBufferSize);
        for (;;) {
            if (stopped())
                return FileOps::stoppedError(decoded(sourcePath));
            const ssize_t n = read(in, buffer.data(), buffer.size());
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return readError(errno, sourcePath);
            }
            if (n == 0)
                return {};
            for (ssize_t written = 0; written < n;) {
                const ssize_t w = write(out, buffer.data() + written, size_t(n - written));
                if (w < 0) {
                    if (errno == EINTR)
                        continue;
                    return writeError(errno, destinationPath);
                }
                written += w;
            }
            addBytes(n);
        }
    }

    // Extended attributes of every namespace we may read. A target that cannot hold them
    // (or a namespace only the system may write) is no reason to fail the copy; running out of
    // space is.
    Error copyAttributes(int in, int out, const QByteArray &sourcePath,
                         const QByteArray &destinationPath)
    {
        ssize_t length = flistxattr(in, nullptr, 0);
        if (length <= 0)
            return {};
        names.resize(size_t(length));
        length = flistxattr(in, names.data(), names.size());
        if (length <= 0)
            return {};
        for (ssize_t offset = 0; offset < length;) {
            const char *name = names.data() + offset;
            offset += ssize_t(strlen(name)) + 1;
            ssize_t size = fgetxattr(in, name, nullptr, 0);
            if (size < 0)
                continue;
            value.resize(size_t(std::max<ssize_t>(size, 1)));
            size = fgetxattr(in, name, value.data(), value.size());
            if (size < 0)
                continue;
            if (fsetxattr(out, name, value.data(), size_t(size), 0) != 0) {
                if (errno == ENOSPC || errno == EDQUOT)
                    return writeError(errno, destinationPath);
                if (errno == ENOTSUP && strncmp(name, "user.", 5) == 0)
                    return {}; // the target file system keeps no user attributes
            }
        }
        return {};
    }

    Error copySymlink(int sourceDir, const char *sourceName, const QByteArray &sourcePath,
                      int destinationDir, const char *destinationName,
                      const QByteArray &destinationPath, const struct statx &st)
    {
        QByteArray target(qsizetype(st.stx_size > 0 ? st.stx_size : PATH_MAX) + 1,
                          Qt::Uninitialized);
        ssize_t n = readlinkat(sourceDir, sourceName, target.data(), size_t(target.size()));
        if (n < 0)
            return readError(errno, sourcePath);
        if (n == target.size()) {
            target.resize(PATH_MAX * 4);
            n = readlinkat(sourceDir, sourceName, target.data(), size_t(target.size()));
            if (n < 0 || n == target.size())
                return readError(n < 0 ? errno : ENAMETOOLONG, sourcePath);
        }
        target.truncate(n);
        touch(destinationPath);
        if (symlinkat(target.constData(), destinationDir, destinationName) != 0)
            return writeError(errno, destinationPath);
        noteCreated(destinationPath, false);
        if (forMove)
            copied.push_back({sourcePath, false, st.stx_ino, st.stx_size, st.stx_mtime});
        return finishLink(destinationDir, destinationName, destinationPath, st, sourcePath);
    }

    // Owner and times of an item that has no descriptor of its own here (links, pipes).
    Error finishLink(int destinationDir, const char *destinationName,
                     const QByteArray &destinationPath, const struct statx &st,
                     const QByteArray &sourcePath)
    {
        if (isRoot && (st.stx_uid != euid || st.stx_gid != egid) &&
            fchownat(destinationDir, destinationName, st.stx_uid, st.stx_gid,
                     AT_SYMLINK_NOFOLLOW) != 0)
            return writeError(errno, destinationPath);
        const timespec times[2] = {{st.stx_atime.tv_sec, st.stx_atime.tv_nsec},
                                   {st.stx_mtime.tv_sec, st.stx_mtime.tv_nsec}};
        if (utimensat(destinationDir, destinationName, times, AT_SYMLINK_NOFOLLOW) != 0 &&
            errno != EOPNOTSUPP)
            return writeError(errno, destinationPath);
        if (forMove && !S_ISLNK(st.stx_mode))
            copied.push_back({sourcePath, false, st.stx_ino, st.stx_size, st.stx_mtime});
        return {};
    }

    Error copyDirectory(int sourceDir, const char *sourceName, const QByteArray &sourcePath,
                        int destinationDir, const char *destinationName,
                        const QByteArray &destinationPath, const struct statx &st)
    {
        const int in =
            openat(sourceDir, sourceName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (in < 0)
            return readError(errno, sourcePath);
        DIR *listing = fdopendir(in);
        if (!listing) {
            const int err = errno;
            close(in);
            return readError(err, sourcePath);
        }
        touch(destinationPath);
        // Private until finished, so that nobody works in a half-copied folder.
        if (mkdirat(destinationDir, destinationName, 0700) != 0) {
            const int err = errno;
            closedir(listing);
            return writeError(err, destinationPath);
        }
        noteCreated(destinationPath, true);
        const int out = openat(destinationDir, destinationName,
                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (out < 0) {
            const int err = errno;
            closedir(listing);
            return writeError(err, destinationPath);
        }
        Error error;
        for (;;) {
            errno = 0;
            const dirent *entry = readdir(listing);
            if (!entry) {
                if (errno != 0)
                    error = readError(errno, sourcePath);
                break;
            }
            const char *name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            error = copyEntry(in, name, childPath(sourcePath, name), out, name,
                              childPath(destinationPath, name), nullptr, entry->d_type);
            if (error)
                break;
        }
        if (!error)
            error = copyAttributes(in, out, sourcePath, destinationPath);
        if (!error && isRoot && (st.stx_uid != euid || st.stx_gid != egid) &&
            fchown(out, st.stx_uid, st.stx_gid) != 0)
            error = writeError(errno, destinationPath);
        if (!error && fchmod(out, st.stx_mode & 07777) != 0)
            error = writeError(errno, destinationPath);
        if (!error) {
            const timespec times[2] = {{st.stx_atime.tv_sec, st.stx_atime.tv_nsec},
                                       {st.stx_mtime.tv_sec, st.stx_mtime.tv_nsec}};
            if (futimens(out, times) != 0)
                error = writeError(errno, destinationPath);
        }
        if (!error && forMove)
            copied.push_back({sourcePath, true, st.stx_ino, 0, st.stx_mtime});
        close(out);
        closedir(listing);
        return error;
    }

    // After a complete, flushed copy: removes the sources that were copied, each
    // only if it is still the item that was copied. The first failure before anything was
    // removed leaves the source whole; a later one leaves both (nothing is lost either way).
    Error removeCopiedSources(bool *removedAny)
    {
        *removedAny = false;
        // Children were recorded before their folders.
        for (auto it = copied.begin(); it != copied.end(); ++it) {
            struct statx st
            { };
            if (statx(AT_FDCWD, it->path.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                      STATX_INO | STATX_SIZE | STATX_MTIME, &st) != 0)
                return writeError(errno, it->path);
            if (st.stx_ino != it->inode ||
                (!it->isDirectory &&
                 (st.stx_size != it->size || !sameTime(st.stx_mtime, it->mtime))))
                return changedError(it->path);
            touch(it->path);
            const int result =
                it->isDirectory ? rmdir(it->path.constData()) : unlink(it->path.constData());
            if (result != 0) {
                if (errno == ENOTEMPTY || errno == EEXIST)
                    return changedError(it->path);
                return writeError(errno, it->path);
            }
            *removedAny = true;
        }
        return {};
    }
};

namespace {

Error removeTree(int parentDir, const char *name, const QByteArray &path, FileOps::Job *job)
{
    if (job && job->isStopped())
        return FileOps::stoppedError(decoded(path));
    touch(path);
    if (unlinkat(parentDir, name, 0) == 0)
        return {};
    if (errno != EISDIR && errno != EPERM)
        return FileOps::errorForErrno(errno, decoded(path), FileOps::Access::Write);
    const int dir = openat(parentDir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) {
        // EPERM from unlink on something that is no folder is the real answer.
        const int err = errno == ENOTDIR || errno == ELOOP ? EPERM : errno;
        return FileOps::errorForErrno(err, decoded(path), FileOps::Access::Write);
    }
    DIR *listing = fdopendir(dir);
    if (!listing) {
        const int err = errno;
        close(dir);
        return FileOps::errorForErrno(err, decoded(path), FileOps::Access::Read);
    }
    Error error;
    for (;;) {
        errno = 0;
        const dirent *entry = readdir(listing);
        if (!entry) {
            if (errno != 0)
                error = FileOps::errorForErrno(errno, decoded(path), FileOps::Access::Read);
            break;
        }
        const char *child = entry->d_name;
        if (child[0] == '.' && (child[1] == 0 || (child[1] == '.' && child[2] == 0)))
            continue;
        error = removeTree(dirfd(listing), child, childPath(path, child), job);
        if (error)
            break;
    }
    closedir(listing);
    if (!error && unlinkat(parentDir, name, AT_REMOVEDIR) != 0)
        error = FileOps::errorForErrno(errno, decoded(path), FileOps::Access::Write);
    return error;
}

} // namespace

Error FileOps::copyItem(const QString &source, const QString &destination, Job *job)
{
    CopyEngine engine;
    engine.job = job;
    const QByteArray destinationPath = native(destination);
    Error error = engine.copyTop(native(source), destinationPath);
    if (!error)
        FileFacts::recordDateAdded(decoded(destinationPath));
    return error;
}

Error FileOps::moveItem(const QString &source, const QString &destination, Job *job)
{
    const QByteArray from = native(source);
    const QByteArray to = native(destination);
    struct stat st
    { };
    if (lstat(from.constData(), &st) != 0)
        return errorForErrno(errno, source, Access::Read);
    if (S_ISDIR(st.st_mode) && isSameOrInside(to, from))
        return makeError(FileWriteUnknownError,
                         tr("“%1” can't be moved into itself.").arg(displayName(source)),
                         destination, EINVAL);
    touch(from);
    touch(to);
    int result = renameNoReplace(from, to);
    if (result != 0 && errno == EEXIST)
        result = renameCaseOnly(from, to);
    if (result == 0) {
        if (parentOf(from) != parentOf(to))
            FileFacts::recordDateAdded(decoded(to));
        if (job)
            job->addBytes(0);
        return {};
    }
    int err = errno;
    if (err == EINVAL && !S_ISDIR(st.st_mode)) {
        // No RENAME_NOREPLACE here: a hard link cannot replace anything either.
        if (link(from.constData(), to.constData()) == 0) {
            if (unlink(from.constData()) != 0) {
                err = errno;
                unlink(to.constData());
                return errorForErrno(err, source, Access::Write);
            }
            if (parentOf(from) != parentOf(to))
                FileFacts::recordDateAdded(decoded(to));
            return {};
        }
        err = errno;
        if (err != EPERM && err != EOPNOTSUPP && err != EMLINK && err != EXDEV)
            return errorForErrno(err, destination, Access::Write);
    } else if (err != EXDEV && err != EINVAL) {
        return errorForErrno(
            err, err == ENOENT && lstat(from.constData(), &st) == 0 ? destination : source,
            Access::Write);
    }

    // Across file systems (or without any safe rename): copy, check, flush, then remove.
    CopyEngine engine;
    engine.job = job;
    engine.forMove = true;
    Error error = engine.copyTop(from, to);
    if (error)
        return error;
    const int flushFd = open(parentOf(to).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int flushed = flushFd >= 0 ? syncfs(flushFd) : -1;
    const int flushErr = errno;
    if (flushFd >= 0)
        close(flushFd);
    if (flushed != 0) {
        engine.rollBack();
        return errorForErrno(flushErr, destination, Access::Write);
    }
    bool removedAny = false;
    error = engine.removeCopiedSources(&removedAny);
    if (error && !removedAny) {
        engine.rollBack();
        return error;
    }
    FileFacts::recordDateAdded(decoded(to));
    return error;
}

Error FileOps::renameItem(const QString &source, const QString &destination)
{
    const QByteArray from = native(source);
    const QByteArray to = native(destination);
    struct stat st
    { };
    if (lstat(from.constData(), &st) != 0)
        return errorForErrno(errno, source, Access::Read);
    if (S_ISDIR(st.st_mode) && isSameOrInside(to, from))
        return makeError(FileWriteUnknownError,
                         tr("“%1” can't be moved into itself.").arg(displayName(source)),
                         destination, EINVAL);
    touch(from);
    touch(to);
    int result = renameNoReplace(from, to);
    if (result != 0 && errno == EEXIST)
        result = renameCaseOnly(from, to);
    if (result == 0)
        return {};
    int err = errno;
    if (err == EINVAL && !S_ISDIR(st.st_mode)) {
        if (link(from.constData(), to.constData()) == 0) {
            if (unlink(from.constData()) == 0)
                return {};
            err = errno;
            unlink(to.constData());
            return errorForErrno(err, source, Access::Write);
        }
        err = errno;
    } else if (err == EINVAL) {
        // A folder on a file system without RENAME_NOREPLACE: no rename here can be made safe.
        err = EOPNOTSUPP;
    }
    return errorForErrno(err, err == EEXIST ? destination : source, Access::Write);
}

Error FileOps::createFolder(const QString &path)
{
    const QByteArray target = native(path);
    touch(target);
    if (mkdir(target.constData(), 0777) != 0)
        return errorForErrno(errno, path, Access::Write);
    return {};
}

Error FileOps::createFileExclusively(const QString &path, const QByteArray &contents)
{
    const QByteArray target = native(path);
    touch(target);
    const int fd =
        open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return errorForErrno(errno, path, Access::Write);
    for (qsizetype written = 0; written < contents.size();) {
        const ssize_t n =
            write(fd, contents.constData() + written, size_t(contents.size() - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            close(fd);
            unlink(target.constData());
            return errorForErrno(err, path, Access::Write);
        }
        written += n;
    }
    if (close(fd) != 0) {
        const int err = errno;
        unlink(target.constData());
        return errorForErrno(err, path, Access::Write);
    }
    return {};
}

Error FileOps::removeItem(const QString &path, Job *job)
{
    const QByteArray target = native(path);
    struct stat st
    { };
    if (lstat(target.constData(), &st) != 0)
        return errorForErrno(errno, path, Access::Write);
    const QByteArray parent = parentOf(target);
    const int parentDir = open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentDir < 0)
        return errorForErrno(errno, decoded(parent), Access::Write);
    Error error =
        removeTree(parentDir, target.constData() + target.lastIndexOf('/') + 1, target, job);
    close(parentDir);
    return error;
}

Error FileOps::removeEmptyFolder(const QString &path)
{
    const QByteArray target = native(path);
    touch(target);
    if (rmdir(target.constData()) == 0)
        return {};
    const int err = errno;
    if (err == ENOTEMPTY || err == EEXIST)
        return makeError(FileWriteUnknownError,
                         tr("The folder “%1” couldn't be removed because it isn't empty.")
                             .arg(displayName(path)),
                         path, err);
    return errorForErrno(err, path, Access::Write);
}

Error FileOps::stoppedError(const QString &path)
{
    return makeError(UserCancelledError, tr("The operation was stopped."), path, ECANCELED);
}

Error FileOps::errorForErrno(int err, const QString &path, Access access)
{
    const QString name = displayName(path);
    switch (err) {
    case ENOENT:
        return makeError(FileNoSuchFileError, tr("The file “%1” couldn't be found.").arg(name),
                         path, err);
    case EACCES:
    case EPERM:
        if (access == Access::Read)
            return makeError(FileReadNoPermissionError,
                             tr("The file “%1” couldn't be opened because you don't have "
                                "permission to view it.")
                                 .arg(name),
                             path, err);
        return makeError(FileWriteNoPermissionError,
                         tr("You don't have permission to change “%1”.").arg(name), path, err);
    case EEXIST:
    case ENOTEMPTY:
        return makeError(FileWriteFileExistsError,
                         tr("An item named “%1” already exists in this location.").arg(name), path,
                         err);
    case EROFS:
        return makeError(FileWriteVolumeReadOnlyError,
                         tr("“%1” couldn't be changed because the volume is read only.").arg(name),
                         path, err);
    case ENOSPC:
    case EDQUOT:
        return makeError(FileWriteOutOfSpaceError,
                         tr("There isn't enough space on the volume for “%1”.").arg(name), path,
                         err);
    case ENOTSUP:
        return makeError(FeatureUnsupportedError,
                         tr("The file system of “%1” doesn't support this operation.").arg(name),
                         path, err);
    case ENAMETOOLONG:
        return makeError(FileWriteInvalidFileNameError, tr("The name “%1” is too long.").arg(name),
                         path, err);
    case ECANCELED:
        return stoppedError(path);
    default:
        break;
    }
    const QString reason = QString::fromLocal8Bit(strerror(err));
    if (access == Access::Read)
        return makeError(FileReadUnknownError,
                         tr("The file “%1” couldn't be read: %2.").arg(name, reason), path, err);
    return makeError(FileWriteUnknownError, tr("“%1” couldn't be changed: %2.").arg(name, reason),
                     path, err);
}

void FileOps::setNoReplaceUnsupportedForTesting(bool unsupported)
{
    g_noReplaceUnsupported.store(unsupported, std::memory_order_relaxed);
}

} // namespace platform

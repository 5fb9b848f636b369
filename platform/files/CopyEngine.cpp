#include "CopyEngine.h"

#include "DirectoryEntries_p.h"
#include "FileOps_p.h"
#include "FileWriting.h"
#include "Paths.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform {

using namespace fileops;

namespace {

// Chunks of a large file are sized so that one takes about this long: short enough to stop
// promptly on a slow disk, long enough that the calls cost nothing on a fast one.
constexpr qint64 ChunkTargetNs = 100 * 1000 * 1000;
constexpr qint64 MinChunk = 1 << 20;
constexpr qint64 MaxChunk = qint64(64) << 20;
constexpr size_t FallbackBufferSize = 1 << 20;

constexpr unsigned CopyStatMask = STATX_TYPE | STATX_MODE | STATX_UID | STATX_GID | STATX_INO |
    STATX_SIZE | STATX_ATIME | STATX_MTIME;
constexpr int DirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

qint64 monotonicNs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

bool sameTime(const struct statx_timestamp &a, const struct statx_timestamp &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Access and modification times, as futimens and utimensat take them.
std::array<timespec, 2> timesOf(const struct statx &st)
{
    return {timespec {st.stx_atime.tv_sec, st.stx_atime.tv_nsec},
            timespec {st.stx_mtime.tv_sec, st.stx_mtime.tv_nsec}};
}

quint64 inodeOf(int fd)
{
    struct stat st
    { };
    return fstat(fd, &st) == 0 ? quint64(st.st_ino) : 0;
}

} // namespace

CopyEngine::CopyEngine(FileOps::Job *job, bool forMove)
    : m_job(job)
    , m_forMove(forMove)
    , m_isRoot(geteuid() == 0)
    , m_euid(geteuid())
    , m_egid(getegid())
    , m_chunk(MinChunk)
{ }

void CopyEngine::addBytes(qint64 bytes)
{
    if (m_job)
        m_job->addBytes(bytes);
}

void CopyEngine::addNote(const QString &note)
{
    if (m_job)
        m_job->addNote(note);
}

Error CopyEngine::readError(int err, const QByteArray &path) const
{
    return FileOps::errorForErrno(err, decoded(path), FileOps::Access::Read);
}

Error CopyEngine::writeError(int err, const QByteArray &path) const
{
    // An item cannot be made in a folder that went away meanwhile: that folder is what is missing.
    if (err == ENOENT) {
        if (Error gone = folderGoneError(parentOf(path)))
            return gone;
    }
    return FileOps::errorForErrno(err, decoded(path), FileOps::Access::Write);
}

// Names the outermost folder that went, up from `folder`; null when `folder` is still there.
Error CopyEngine::folderGoneError(const QByteArray &folder) const
{
    const auto missing = [](const QByteArray &path) {
        struct stat st
        { };
        return lstat(path.constData(), &st) != 0 && errno == ENOENT;
    };
    if (!missing(folder))
        return {};
    QByteArray gone = folder;
    for (QByteArray up = parentOf(gone); up != gone && missing(up); up = parentOf(gone))
        gone = up;
    const QString path = decoded(gone);
    return makeError(FileNoSuchFileError,
                     tr("The folder “%1” couldn't be found.").arg(displayName(path)), path, ENOENT);
}

Error CopyEngine::changedError(const QByteArray &sourcePath) const
{
    return makeError(FileWriteUnknownError,
                     tr("“%1” changed while it was being moved; it was left where it was.")
                         .arg(displayName(decoded(sourcePath))),
                     decoded(sourcePath));
}

int CopyEngine::addNode(std::vector<Node> &tree, int parent, Node node)
{
    const int index = int(tree.size());
    node.parent = parent;
    if (parent >= 0) {
        node.nextSibling = tree[size_t(parent)].firstChild;
        tree[size_t(parent)].firstChild = index;
    }
    tree.push_back(std::move(node));
    return index;
}

void CopyEngine::noteCreated(const char *name, const QByteArray &path, bool isDirectory,
                             quint64 inode, mode_t mode)
{
    Node node;
    node.name = name;
    node.path = path;
    node.isDirectory = isDirectory;
    node.inode = inode;
    node.mode = mode;
    addNode(m_created, m_createdParent, std::move(node));
}

void CopyEngine::noteCopied(const char *name, const QByteArray &path, const struct statx &st)
{
    if (!m_forMove)
        return;
    Node node;
    node.name = name;
    node.path = path;
    node.isDirectory = S_ISDIR(st.stx_mode);
    node.inode = st.stx_ino;
    node.size = st.stx_size;
    node.mtime = st.stx_mtime;
    addNode(m_copied, m_copiedParent, std::move(node));
}

Error CopyEngine::copy(const QByteArray &source, const QByteArray &destination)
{
    struct statx st
    { };
    if (statx(AT_FDCWD, source.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, CopyStatMask,
              &st) != 0)
        return readError(errno, source);
    if (S_ISDIR(st.stx_mode) && isSameOrInside(destination, source))
        return makeError(FileWriteUnknownError,
                         tr("“%1” can't be copied into itself.").arg(displayName(decoded(source))),
                         decoded(destination), EINVAL);
    m_umask = currentUmask();
    const QByteArray sourceParent = parentOf(source);
    const QByteArray destinationParent = parentOf(destination);
    m_sourceParent = UniqueFd(open(sourceParent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!m_sourceParent)
        return readError(errno, sourceParent);
    m_destinationParent =
        UniqueFd(open(destinationParent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!m_destinationParent) {
        const int err = errno;
        if (err == ENOENT) {
            if (Error gone = folderGoneError(destinationParent))
                return gone;
        }
        return writeError(err, destinationParent);
    }
    struct stat target
    { };
    if (fstat(m_destinationParent.get(), &target) == 0)
        m_targetDevice = target.st_dev;
    m_destinationPath = destination;
    const QByteArray sourceName = source.mid(source.lastIndexOf('/') + 1);
    const QByteArray destinationName = destination.mid(destination.lastIndexOf('/') + 1);
    Error error =
        copyEntry(m_sourceParent.get(), sourceName.constData(), source, m_destinationParent.get(),
                  destinationName.constData(), destination, &st);
    // A plain copy commits here, atomically against a stop: a stop that came first rolls the
    // copy back, one that comes later finds it complete. A move decides in finishMove().
    if (!error && (m_forMove ? stopped() : (m_job && !m_job->commit())))
        error = FileOps::stoppedError(decoded(source));
    if (!error && !m_created.empty())
        error = applyFolderModes(m_destinationParent.get(), 0);
    if (error)
        rollBack(&error);
    return error;
}

// Copies one entry of `sourceDir` to a new entry of `destinationDir`. `known` holds the
// entry's facts when the caller has them already.
Error CopyEngine::copyEntry(int sourceDir, const char *sourceName, const QByteArray &sourcePath,
                            int destinationDir, const char *destinationName,
                            const QByteArray &destinationPath, const struct statx *known,
                            unsigned char direntType)
{
    if (stopped())
        return FileOps::stoppedError(decoded(sourcePath));
    if (!known && direntType == DT_REG)
        return copyRegularFile(sourceDir, sourceName, sourcePath, destinationDir, destinationName,
                               destinationPath, nullptr);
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
        return copyRegularFile(sourceDir, sourceName, sourcePath, destinationDir, destinationName,
                               destinationPath, &st);
    case S_IFDIR:
        return copyDirectory(sourceDir, sourceName, sourcePath, destinationDir, destinationName,
                             destinationPath, st);
    case S_IFLNK:
        return copySymlink(sourceDir, sourceName, sourcePath, destinationDir, destinationName,
                           destinationPath, st);
    case S_IFIFO:
        if (const auto note = touchCreating(destinationPath);
            mkfifoat(destinationDir, destinationName, st.stx_mode & 07777) != 0) {
            withdraw(note);
            return writeError(errno, destinationPath);
        }
        noteCreated(destinationName, destinationPath, false);
        noteCopied(sourceName, sourcePath, st);
        return finishLink(destinationDir, destinationName, destinationPath, st);
    case S_IFSOCK:
        return copySocket(sourceName, sourcePath, destinationDir, destinationName, destinationPath,
                          st);
    default:
        return makeError(FileReadUnknownError,
                         tr("“%1” can't be copied because it is a special file.")
                             .arg(displayName(decoded(sourcePath))),
                         decoded(sourcePath));
    }
}

Error CopyEngine::copyRegularFile(int sourceDir, const char *sourceName,
                                  const QByteArray &sourcePath, int destinationDir,
                                  const char *destinationName, const QByteArray &destinationPath,
                                  const struct statx *known)
{
    UniqueFd in(
        openat(sourceDir, sourceName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!in) {
        if (errno == ELOOP && !known) // a link after all: the entry changed under us
            return copyEntry(sourceDir, sourceName, sourcePath, destinationDir, destinationName,
                             destinationPath, nullptr, DT_LNK);
        return readError(errno, sourcePath);
    }
    struct statx st
    { };
    if (statx(in.get(), "", AT_EMPTY_PATH, CopyStatMask, &st) != 0)
        return readError(errno, sourcePath);
    if (!S_ISREG(st.stx_mode)) {
        in.reset();
        return copyEntry(sourceDir, sourceName, sourcePath, destinationDir, destinationName,
                         destinationPath, &st);
    }
    const mode_t mode = st.stx_mode & 07777;
    const SelfChangeRegistry::Token note = touchCreating(destinationPath);
    UniqueFd out(openat(destinationDir, destinationName,
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0777));
    if (!out) {
        withdraw(note);
        return writeError(errno, destinationPath);
    }
    noteCreated(destinationName, destinationPath, false);
    Error error = copyData(in.get(), out.get(), st, sourcePath, destinationPath);
    if (!error)
        error = copyAttributes(in.get(), out.get(), destinationPath);
    if (!error)
        error = copyOwner(out.get(), st, destinationPath);
    // A change of owner clears the set-ID bits, so the mode goes again after it.
    if (!error && (ownerDiffers(st) || mode != (mode & 0777 & ~m_umask)) &&
        fchmod(out.get(), mode) != 0)
        error = writeError(errno, destinationPath);
    if (!error)
        error = copyTimes(out.get(), st, destinationPath);
    if (!error && m_forMove) {
        // The source must still be what was copied, or removing it would lose the change.
        struct statx after
        { };
        if (statx(in.get(), "", AT_EMPTY_PATH, STATX_SIZE | STATX_MTIME, &after) != 0)
            error = readError(errno, sourcePath);
        else if (after.stx_size != st.stx_size || !sameTime(after.stx_mtime, st.stx_mtime))
            error = changedError(sourcePath);
        else
            noteCopied(sourceName, sourcePath, st);
    }
    if (out.close() != 0 && !error)
        error = writeError(errno, destinationPath);
    return error;
}

Error CopyEngine::copyData(int in, int out, const struct statx &st, const QByteArray &sourcePath,
                           const QByteArray &destinationPath)
{
    const qint64 size = qint64(st.stx_size);
    if (size == 0)
        return copyByReading(in, out, sourcePath, destinationPath);
    const quint64 pair =
        (quint64(st.stx_dev_major) << 48) ^ (quint64(st.stx_dev_minor) << 32) ^ m_targetDevice;
    Method method = m_methods.value(pair, Unknown);
    if (method == Unknown || method == Clone) {
        if (!m_cloneFailed.value(pair) && ioctl(out, FICLONE, in) == 0) {
            m_methods.insert(pair, Clone);
            addBytes(size);
            return {};
        }
        m_cloneFailed.insert(pair, true);
        method = CopyFileRange;
        m_methods.insert(pair, method);
    }
    if (size > m_chunk)
        posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
    qint64 done = 0;
    while (done < size) {
        if (stopped())
            return FileOps::stoppedError(decoded(sourcePath));
        const qint64 length = std::min(m_chunk, size - done);
        const qint64 started = length == m_chunk ? monotonicNs() : 0;
        ssize_t n = -1;
        if (method == CopyFileRange) {
            n = copy_file_range(in, nullptr, out, nullptr, size_t(length), 0);
            if (n < 0 &&
                (errno == EXDEV || errno == EOPNOTSUPP || errno == EINVAL || errno == ENOSYS ||
                 errno == EBADF)) {
                method = SendFile;
                m_methods.insert(pair, method);
                continue;
            }
        } else if (method == SendFile) {
            n = sendfile(out, in, nullptr, size_t(length));
            if (n < 0 && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                method = ReadWrite;
                m_methods.insert(pair, method);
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

void CopyEngine::adaptChunk(qint64 elapsedNs)
{
    if (elapsedNs < ChunkTargetNs / 4)
        m_chunk = std::min(m_chunk * 2, MaxChunk);
    else if (elapsedNs > ChunkTargetNs * 2)
        m_chunk = std::max(m_chunk / 2, MinChunk);
}

// Plain reads and writes: for files whose size says nothing (kernel files report 0) and
// for file systems that offer no in-kernel copy.
Error CopyEngine::copyByReading(int in, int out, const QByteArray &sourcePath,
                                const QByteArray &destinationPath)
{
    if (m_buffer.empty())
        m_buffer.resize(FallbackBufferSize);
    for (;;) {
        if (stopped())
            return FileOps::stoppedError(decoded(sourcePath));
        const ssize_t n = read(in, m_buffer.data(), m_buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return readError(errno, sourcePath);
        }
        if (n == 0)
            return {};
        if (!writeAll(out, QByteArrayView(m_buffer.data(), n)))
            return writeError(errno, destinationPath);
        addBytes(n);
    }
}

// Extended attributes of every namespace we may read. A target that cannot hold them
// (or a namespace only the system may write) is no reason to fail the copy; running out of
// space is.
Error CopyEngine::copyAttributes(int in, int out, const QByteArray &destinationPath)
{
    ssize_t length = flistxattr(in, nullptr, 0);
    if (length <= 0)
        return {};
    m_names.resize(size_t(length));
    length = flistxattr(in, m_names.data(), m_names.size());
    if (length <= 0)
        return {};
    for (ssize_t offset = 0; offset < length;) {
        const char *name = m_names.data() + offset;
        offset += ssize_t(strlen(name)) + 1;
        ssize_t size = fgetxattr(in, name, nullptr, 0);
        if (size < 0)
            continue;
        m_value.resize(size_t(std::max<ssize_t>(size, 1)));
        size = fgetxattr(in, name, m_value.data(), m_value.size());
        if (size < 0)
            continue;
        if (fsetxattr(out, name, m_value.data(), size_t(size), 0) != 0) {
            if (errno == ENOSPC || errno == EDQUOT)
                return writeError(errno, destinationPath);
            if (errno == ENOTSUP && strncmp(name, "user.", 5) == 0)
                return {}; // the target file system keeps no user attributes
        }
    }
    return {};
}

Error CopyEngine::copySymlink(int sourceDir, const char *sourceName, const QByteArray &sourcePath,
                              int destinationDir, const char *destinationName,
                              const QByteArray &destinationPath, const struct statx &st)
{
    QByteArray target(qsizetype(st.stx_size > 0 ? st.stx_size : PATH_MAX) + 1, Qt::Uninitialized);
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
    const SelfChangeRegistry::Token note = touchCreating(destinationPath);
    if (symlinkat(target.constData(), destinationDir, destinationName) != 0) {
        withdraw(note);
        return writeError(errno, destinationPath);
    }
    noteCreated(destinationName, destinationPath, false);
    noteCopied(sourceName, sourcePath, st);
    return finishLink(destinationDir, destinationName, destinationPath, st);
}

// A socket is only a name once its program is gone, and no copy could take the program along: a
// new socket stands in where the file system allows it, else the item is left out. Either way
// the rest of the copy goes on.
Error CopyEngine::copySocket(const char *sourceName, const QByteArray &sourcePath,
                             int destinationDir, const char *destinationName,
                             const QByteArray &destinationPath, const struct statx &st)
{
    const QString name = displayName(decoded(sourcePath));
    const SelfChangeRegistry::Token note = touchCreating(destinationPath);
    if (mknodat(destinationDir, destinationName, S_IFSOCK | (st.stx_mode & 07777), 0) == 0) {
        noteCreated(destinationName, destinationPath, false);
        noteCopied(sourceName, sourcePath, st);
        addNote(
            tr("“%1” is a socket: the copy is a new one that no program listens on.").arg(name));
        return finishLink(destinationDir, destinationName, destinationPath, st);
    }
    withdraw(note);
    if (errno == EEXIST || errno == ENOSPC || errno == EDQUOT)
        return writeError(errno, destinationPath);
    addNote(tr("“%1” is a socket and was left out.").arg(name));
    if (m_forMove) {
        // Its folders cannot go from the source: they still hold it.
        for (int at = m_copiedParent; at >= 0; at = m_copied[size_t(at)].parent)
            m_copied[size_t(at)].keepsItems = true;
    }
    return {};
}

// Only root can give an item away; anyone else's copies are their own.
bool CopyEngine::ownerDiffers(const struct statx &st) const
{
    return m_isRoot && (st.stx_uid != m_euid || st.stx_gid != m_egid);
}

Error CopyEngine::copyOwner(int fd, const struct statx &st, const QByteArray &destinationPath) const
{
    if (ownerDiffers(st) && fchown(fd, st.stx_uid, st.stx_gid) != 0)
        return writeError(errno, destinationPath);
    return {};
}

Error CopyEngine::copyTimes(int fd, const struct statx &st, const QByteArray &destinationPath) const
{
    const auto times = timesOf(st);
    if (futimens(fd, times.data()) != 0)
        return writeError(errno, destinationPath);
    return {};
}

// Owner and times of an item that has no descriptor of its own here (links, pipes, sockets).
Error CopyEngine::finishLink(int destinationDir, const char *destinationName,
                             const QByteArray &destinationPath, const struct statx &st)
{
    if (ownerDiffers(st) &&
        fchownat(destinationDir, destinationName, st.stx_uid, st.stx_gid, AT_SYMLINK_NOFOLLOW) != 0)
        return writeError(errno, destinationPath);
    const auto times = timesOf(st);
    if (utimensat(destinationDir, destinationName, times.data(), AT_SYMLINK_NOFOLLOW) != 0 &&
        errno != EOPNOTSUPP)
        return writeError(errno, destinationPath);
    return {};
}

Error CopyEngine::copyDirectory(int sourceDir, const char *sourceName, const QByteArray &sourcePath,
                                int destinationDir, const char *destinationName,
                                const QByteArray &destinationPath, const struct statx &st)
{
    UniqueFd in(openat(sourceDir, sourceName, DirectoryFlags));
    if (!in)
        return readError(errno, sourcePath);
    UniqueDir listing(fdopendir(in.get()));
    if (!listing)
        return readError(errno, sourcePath);
    in.release();
    const int inFd = dirfd(listing.get());
    const SelfChangeRegistry::Token note = touchCreating(destinationPath);
    // Private until the whole copy is finished, so that nobody works in a half-copied folder and
    // a failure can always take it back.
    if (mkdirat(destinationDir, destinationName, 0700) != 0) {
        withdraw(note);
        return writeError(errno, destinationPath);
    }
    UniqueFd out(openat(destinationDir, destinationName, DirectoryFlags));
    if (!out) {
        const int err = errno;
        noteCreated(destinationName, destinationPath, true);
        return writeError(err, destinationPath);
    }
    noteCreated(destinationName, destinationPath, true, inodeOf(out.get()), st.stx_mode & 07777);
    noteCopied(sourceName, sourcePath, st);

    const int createdParent = m_createdParent;
    const int copiedParent = m_copiedParent;
    m_createdParent = int(m_created.size()) - 1;
    m_copiedParent = m_forMove ? int(m_copied.size()) - 1 : -1;
    Error error = forEachEntry(listing.get(), sourcePath, [&](const dirent &entry) {
        const char *name = entry.d_name;
        return copyEntry(inFd, name, childPath(sourcePath, QByteArray(name)), out.get(), name,
                         childPath(destinationPath, QByteArray(name)), nullptr, entry.d_type);
    });
    m_createdParent = createdParent;
    m_copiedParent = copiedParent;

    if (!error)
        error = copyAttributes(inFd, out.get(), destinationPath);
    if (!error)
        error = copyOwner(out.get(), st, destinationPath);
    if (!error)
        error = copyTimes(out.get(), st, destinationPath);
    return error;
}

// Gives every created folder its own mode, the folders inside first: a folder without write or
// search permission for us stops nothing that is already inside it.
Error CopyEngine::applyFolderModes(int dir, int first)
{
    for (int at = first; at >= 0; at = m_created[size_t(at)].nextSibling) {
        const Node &node = m_created[size_t(at)];
        if (!node.isDirectory)
            continue;
        UniqueFd fd(openat(dir, node.name.constData(), DirectoryFlags));
        if (!fd)
            return writeError(errno, node.path);
        if (Error error = applyFolderModes(fd.get(), node.firstChild))
            return error;
        if (node.mode != 0700 && fchmod(fd.get(), node.mode) != 0)
            return writeError(errno, node.path);
    }
    return {};
}

// Takes back everything this copy created. What could not be removed (a folder someone else put
// something into meanwhile) is named in the error.
void CopyEngine::rollBack(Error *error)
{
    if (m_created.empty())
        return;
    QStringList leftBehind;
    takeBack(m_destinationParent.get(), 0, &leftBehind);
    m_created.clear();
    m_copied.clear();
    if (!leftBehind.isEmpty() && error) {
        QVariantMap info = error->userInfo();
        info.insert(QLatin1String(FileOps::LeftBehindErrorKey), leftBehind);
        *error = Error(error->domain(), error->code(), error->localizedDescription(), info);
    }
}

void CopyEngine::takeBack(int dir, int first, QStringList *leftBehind)
{
    for (int at = first; at >= 0; at = m_created[size_t(at)].nextSibling) {
        const Node &node = m_created[size_t(at)];
        const SelfChangeRegistry::Token note = touch(node.path);
        if (!node.isDirectory) {
            if (unlinkat(dir, node.name.constData(), 0) != 0 && errno != ENOENT) {
                withdraw(note);
                leftBehind->append(decoded(node.path));
            }
            continue;
        }
        UniqueFd fd(openat(dir, node.name.constData(), DirectoryFlags));
        // Only a folder that is still ours is opened up again, so that we can empty it.
        if (fd && node.inode != 0 && inodeOf(fd.get()) == node.inode) {
            fchmod(fd.get(), 0700);
            takeBack(fd.get(), node.firstChild, leftBehind);
        }
        fd.reset();
        if (unlinkat(dir, node.name.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
            // It stays, changed at most in place.
            withdraw(note);
            SelfChangeRegistry::shared().noteChange(decoded(node.path),
                                                    SelfChangeRegistry::Modified);
            leftBehind->append(decoded(node.path));
        }
    }
}

Error CopyEngine::finishMove(bool *copyKept)
{
    *copyKept = true;
    // Across file systems the copy must be on disk before the only other copy goes.
    if (syncfs(m_destinationParent.get()) != 0) {
        Error error = writeError(errno, m_destinationPath);
        rollBack(&error);
        *copyKept = false;
        return error;
    }
    if (m_copied.empty())
        return {};
    // A source that can be removed only in part would leave its items in two places, and the
    // move reported as failed after most of it was done: it is found out before anything goes.
    if (Error error = checkSourcesRemovable(m_sourceParent.get(), parentOf(m_copied[0].path), 0)) {
        rollBack(&error);
        *copyKept = false;
        return error;
    }
    bool removedAny = false;
    Error error = removeSources(m_sourceParent.get(), 0, &removedAny);
    if (error && !removedAny) {
        rollBack(&error);
        *copyKept = false;
    }
    return error;
}

// Whether this user may remove the copied entries of the folder `dir` (at `dirPath`), from
// `first` on, and those of every copied folder among them: write and search permission on each
// folder that loses entries, and in a sticky folder of someone else's, ownership of each entry.
Error CopyEngine::checkSourcesRemovable(int dir, const QByteArray &dirPath, int first) const
{
    if (first < 0)
        return {};
    // The kernel's own answer for this user: modes, ACLs and a read-only volume alike.
    if (faccessat(dir, ".", W_OK | X_OK, AT_EACCESS) != 0)
        return cannotEmptyError(errno, dirPath);
    struct stat folder
    { };
    if (fstat(dir, &folder) != 0)
        return writeError(errno, dirPath);
    const bool ownEntriesOnly =
        (folder.st_mode & S_ISVTX) != 0 && !m_isRoot && folder.st_uid != m_euid;
    for (int at = first; at >= 0; at = m_copied[size_t(at)].nextSibling) {
        const Node &node = m_copied[size_t(at)];
        const char *name = node.name.constData();
        if (ownEntriesOnly) {
            struct stat entry
            { };
            if (fstatat(dir, name, &entry, AT_SYMLINK_NOFOLLOW) != 0)
                return writeError(errno, node.path);
            if (entry.st_uid != m_euid)
                return cannotEmptyError(EPERM, dirPath);
        }
        if (!node.isDirectory || node.firstChild < 0)
            continue;
        UniqueFd fd(openat(dir, name, DirectoryFlags));
        if (!fd)
            return errno == ENOTDIR || errno == ELOOP ? changedError(node.path)
                                                      : writeError(errno, node.path);
        if (Error error = checkSourcesRemovable(fd.get(), node.path, node.firstChild))
            return error;
    }
    return {};
}

Error CopyEngine::cannotEmptyError(int err, const QByteArray &folderPath) const
{
    // A read-only volume holds the whole source: the error the first removal would have given.
    if (err == EROFS)
        return writeError(err, m_copied[0].path);
    // A permission error as the failed removal itself would give, so that callers offer what
    // they offer for one (a copy instead), but naming the folder that stops the move.
    const QString folder = decoded(folderPath);
    return makeError(FileWriteNoPermissionError,
                     tr("“%1” was not moved: items can't be removed from the folder “%2”, so it "
                        "was left where it was.")
                         .arg(displayName(decoded(m_copied[0].path)), displayName(folder)),
                     folder, err);
}

// Removes each copied source, the items inside a folder before the folder, each only if it is
// still the item that was copied.
Error CopyEngine::removeSources(int dir, int first, bool *removedAny)
{
    for (int at = first; at >= 0; at = m_copied[size_t(at)].nextSibling) {
        const Node &node = m_copied[size_t(at)];
        const char *name = node.name.constData();
        if (node.isDirectory) {
            UniqueFd fd(openat(dir, name, DirectoryFlags));
            if (!fd)
                return errno == ENOTDIR || errno == ELOOP ? changedError(node.path)
                                                          : writeError(errno, node.path);
            if (inodeOf(fd.get()) != node.inode)
                return changedError(node.path);
            if (Error error = removeSources(fd.get(), node.firstChild, removedAny))
                return error;
        } else {
            struct statx st
            { };
            if (statx(dir, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                      STATX_INO | STATX_SIZE | STATX_MTIME, &st) != 0)
                return writeError(errno, node.path);
            if (st.stx_ino != node.inode || st.stx_size != node.size ||
                !sameTime(st.stx_mtime, node.mtime))
                return changedError(node.path);
        }
        const SelfChangeRegistry::Token note = touch(node.path);
        if (unlinkat(dir, name, node.isDirectory ? AT_REMOVEDIR : 0) != 0) {
            const int err = errno;
            // It stays, changed at most in place (a folder that lost what was copied).
            withdraw(note);
            if (node.isDirectory)
                SelfChangeRegistry::shared().noteChange(decoded(node.path),
                                                        SelfChangeRegistry::Modified);
            if ((err == ENOTEMPTY || err == EEXIST) && node.keepsItems)
                continue;
            if (err == ENOTEMPTY || err == EEXIST)
                return changedError(node.path);
            return writeError(err, node.path);
        }
        *removedAny = true;
    }
    return {};
}

} // namespace platform

#include "FileOps.h"

#include "CopyEngine.h"
#include "DirectoryEntries_p.h"
#include "FileFacts.h"
#include "FileNames.h"
#include "FileOps_p.h"
#include "FileWriting.h"
#include "Paths.h"
#include "SelfChangeRegistry.h"
#include "UniqueFd.h"

#include <QCoreApplication>
#include <QDir>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace fileops {

QString tr(const char *text)
{
    return QCoreApplication::translate("FileOps", text);
}

QString displayName(const QString &path)
{
    QString clean = QDir::cleanPath(path);
    const qsizetype slash = clean.lastIndexOf(QLatin1Char('/'));
    const QString name = slash < 0 ? clean : clean.mid(slash + 1);
    return displayFileName(name.isEmpty() ? clean : name);
}

Error makeError(qint64 code, const QString &description, const QString &path, int err)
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

QByteArray native(const QString &path)
{
    return encodeFileName(QDir::cleanPath(path));
}

QString decoded(const QByteArray &path)
{
    return decodeFileName(path);
}

SelfChangeRegistry::Token touch(const QByteArray &path)
{
    const QString name = decoded(path);
    SelfChangeRegistry::Token note = SelfChangeRegistry::shared().noteChange(name);
    FileFacts::shared().invalidate(name);
    return note;
}

SelfChangeRegistry::Token touchCreating(const QByteArray &path)
{
    const QString name = decoded(path);
    SelfChangeRegistry::Token note = SelfChangeRegistry::shared().noteCreation(name);
    FileFacts::shared().invalidate(name);
    return note;
}

// The note of a rename's two ends, made from what the caller already knows: the item it looked
// up at `from`, and nothing at `to` (a rename that finds an item there fails and withdraws it).
std::pair<SelfChangeRegistry::Token, SelfChangeRegistry::Token>
touchRename(const QByteArray &from, const struct stat &st, const QByteArray &to)
{
    const QString fromName = decoded(from);
    const QString toName = decoded(to);
    auto &registry = SelfChangeRegistry::shared();
    SelfChangeRegistry::Token fromNote =
        registry.noteChangeOfItem(fromName, FileIdentity(quint64(st.st_dev), quint64(st.st_ino)));
    SelfChangeRegistry::Token toNote = registry.noteCreation(toName);
    FileFacts::shared().invalidate(fromName);
    FileFacts::shared().invalidate(toName);
    return {fromNote, toNote};
}

void withdraw(const SelfChangeRegistry::Token &note)
{
    const int err = errno;
    SelfChangeRegistry::shared().withdrawChange(note);
    errno = err;
}

QByteArray parentOf(const QByteArray &path)
{
    // System calls want a folder to open: the working folder for a bare name, "/" for the root.
    if (!path.contains('/'))
        return ".";
    const QByteArray parent = parentPath(path);
    return parent.isEmpty() ? QByteArray("/") : parent;
}

namespace {

QByteArray realPath(const QByteArray &path)
{
    char resolved[PATH_MAX];
    return realpath(path.constData(), resolved) ? QByteArray(resolved) : QByteArray();
}

} // namespace

bool isSameOrInside(const QByteArray &inner, const QByteArray &outer)
{
    const QByteArray realOuter = realPath(outer);
    const QByteArray innerParent = realPath(parentOf(inner));
    if (realOuter.isEmpty() || innerParent.isEmpty())
        return false;
    const qsizetype slash = inner.lastIndexOf('/');
    const QByteArray realInner = childPath(innerParent, inner.mid(slash + 1));
    return realInner.startsWith(realOuter + '/') || innerParent == realOuter ||
        innerParent.startsWith(realOuter + '/');
}

} // namespace fileops

using namespace fileops;

namespace {

std::atomic<bool> g_noReplaceUnsupported {false};

// renameat2 with RENAME_NOREPLACE; -1 with errno as the call sets it. EINVAL also stands for
// a file system that lacks the flag.
// What a move or a rename checks before it touches anything: the source is there (`st` gets
// its facts) and a folder does not go into itself.
Error checkMovable(const QByteArray &from, const QByteArray &to, const QString &source,
                   const QString &destination, struct stat *st)
{
    if (lstat(from.constData(), st) != 0)
        return FileOps::errorForErrno(errno, source, FileOps::Access::Read);
    if (S_ISDIR(st->st_mode) && isSameOrInside(to, from))
        return makeError(FileWriteUnknownError,
                         tr("“%1” can't be moved into itself.").arg(displayName(source)),
                         destination, EINVAL);
    return {};
}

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
        const QByteArray temporary = childPath(parentOf(from), QByteArrayLiteral(".qb-rename-")) +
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

void FileOps::Job::addNote(const QString &note)
{
    std::lock_guard lock(m_notesMutex);
    m_notes.append(note);
}

QStringList FileOps::Job::notes() const
{
    std::lock_guard lock(m_notesMutex);
    return m_notes;
}

namespace {

Error removeTree(int parentDir, const char *name, const QByteArray &path, FileOps::Job *job)
{
    if (job && job->isStopped())
        return FileOps::stoppedError(decoded(path));
    const SelfChangeRegistry::Token note = touch(path);
    if (unlinkat(parentDir, name, 0) == 0)
        return {};
    if (errno != EISDIR && errno != EPERM) {
        const int err = errno;
        withdraw(note);
        return FileOps::errorForErrno(err, decoded(path), FileOps::Access::Write);
    }
    UniqueFd dir(openat(parentDir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir) {
        // EPERM from unlink on something that is no folder is the real answer.
        const int err = errno == ENOTDIR || errno == ELOOP ? EPERM : errno;
        withdraw(note);
        return FileOps::errorForErrno(err, decoded(path), FileOps::Access::Write);
    }
    UniqueDir listing(fdopendir(dir.get()));
    if (!listing) {
        const int err = errno;
        withdraw(note);
        return FileOps::errorForErrno(err, decoded(path), FileOps::Access::Read);
    }
    dir.release();
    Error error = forEachEntry(listing.get(), path, [&](const dirent &entry) {
        return removeTree(dirfd(listing.get()), entry.d_name,
                          childPath(path, QByteArray(entry.d_name)), job);
    });
    listing.reset();
    if (!error && unlinkat(parentDir, name, AT_REMOVEDIR) != 0)
        error = FileOps::errorForErrno(errno, decoded(path), FileOps::Access::Write);
    if (error) {
        // The folder stays, changed at most in place (what went from it has notes of its own).
        withdraw(note);
        SelfChangeRegistry::shared().noteChange(decoded(path), SelfChangeRegistry::Modified);
    }
    return error;
}

} // namespace

Error FileOps::copyItem(const QString &source, const QString &destination, Job *job)
{
    CopyEngine engine(job, false);
    const QByteArray destinationPath = native(destination);
    Error error = engine.copy(native(source), destinationPath);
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
    if (Error error = checkMovable(from, to, source, destination, &st))
        return error;
    const auto [fromNote, toNote] = touchRename(from, st, to);
    // A failed rename changed neither path. (Copied in by name: clang 14 cannot capture
    // structured bindings.)
    const auto renameFailed = [&, fromNote = fromNote, toNote = toNote](int err,
                                                                        const QString &path) {
        withdraw(fromNote);
        withdraw(toNote);
        return errorForErrno(err, path, Access::Write);
    };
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
                withdraw(fromNote);
                return errorForErrno(err, source, Access::Write);
            }
            if (parentOf(from) != parentOf(to))
                FileFacts::recordDateAdded(decoded(to));
            return {};
        }
        err = errno;
        if (err != EPERM && err != EOPNOTSUPP && err != EMLINK && err != EXDEV)
            return renameFailed(err, destination);
    } else if (err != EXDEV && err != EINVAL) {
        return renameFailed(
            err, err == ENOENT && lstat(from.constData(), &st) == 0 ? destination : source);
    }

    // Across file systems (or without any safe rename): copy, check, flush, then remove. The
    // copy notes each step it takes itself, so that what it leaves untouched keeps no note.
    withdraw(fromNote);
    withdraw(toNote);
    CopyEngine engine(job, true);
    Error error = engine.copy(from, to);
    if (error)
        return error;
    bool copyKept = false;
    error = engine.finishMove(&copyKept);
    if (copyKept)
        FileFacts::recordDateAdded(decoded(to));
    return error;
}

Error FileOps::renameItem(const QString &source, const QString &destination)
{
    const QByteArray from = native(source);
    const QByteArray to = native(destination);
    struct stat st
    { };
    if (Error error = checkMovable(from, to, source, destination, &st))
        return error;
    const auto [fromNote, toNote] = touchRename(from, st, to);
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
            withdraw(fromNote);
            return errorForErrno(err, source, Access::Write);
        }
        err = errno;
    } else if (err == EINVAL) {
        // A folder on a file system without RENAME_NOREPLACE: no rename here can be made safe.
        err = EOPNOTSUPP;
    }
    // Neither path changed (a case-only rename that failed half-way put the item back).
    withdraw(fromNote);
    withdraw(toNote);
    return errorForErrno(err, err == EEXIST ? destination : source, Access::Write);
}

Error FileOps::createFolder(const QString &path)
{
    const QByteArray target = native(path);
    const SelfChangeRegistry::Token note = touch(target);
    if (mkdir(target.constData(), 0777) != 0) {
        const int err = errno;
        withdraw(note);
        return errorForErrno(err, path, Access::Write);
    }
    return {};
}

Error FileOps::createFileExclusively(const QString &path, const QByteArray &contents)
{
    const QByteArray target = native(path);
    const SelfChangeRegistry::Token note = touch(target);
    UniqueFd fd(
        open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd) {
        const int err = errno;
        withdraw(note);
        return errorForErrno(err, path, Access::Write);
    }
    if (!writeAll(fd.get(), contents) || fd.close() != 0) {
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
    const UniqueFd parentDir(open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parentDir)
        return errorForErrno(errno, decoded(parent), Access::Write);
    return removeTree(parentDir.get(), target.constData() + target.lastIndexOf('/') + 1, target,
                      job);
}

Error FileOps::removeEmptyFolder(const QString &path)
{
    const QByteArray target = native(path);
    const SelfChangeRegistry::Token note = touch(target);
    if (rmdir(target.constData()) == 0)
        return {};
    const int err = errno;
    withdraw(note);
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

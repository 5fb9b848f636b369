/*
 * Puts bytes on disk so that the target name shows either the old content or the new.
 * writeFileAtomically() fills a temporary file through writeAll(), renames it into place and
 * passes the folder to syncFolder(); currentUmask() helps to set the mode of a new file.
 */
#include "FileWriting.h"

#include "FileNames.h"
#include "UniqueFd.h"

#include <QDir>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The folder part of a cleaned path.
QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    // "name" gives ".", "/name" gives "/" and "/a/b" gives "/a".
    if (slash < 0)
        return ".";
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

} // namespace

bool writeAll(int fd, QByteArrayView data)
{
    const char *bytes = data.data();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, bytes, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // After a short write of 4 bytes out of 10, the next call starts at the fifth with 6 left.
        bytes += written;
        left -= written;
    }
    return true;
}

int syncFolder(const QByteArray &folder)
{
    UniqueFd fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd)
        return errno;
    return ::fsync(fd.get()) == 0 ? 0 : errno;
}

int writeFileAtomically(const QString &path, QByteArrayView data, const AtomicWriteOptions &options)
{
    const QByteArray target = encodeFileName(QDir::cleanPath(path));
    const QByteArray folder = folderOf(target);
    const QByteArray stagingFolder = options.stagingFolder.isEmpty()
        ? folder
        : encodeFileName(QDir::cleanPath(options.stagingFolder));
    QByteArray staging = stagingFolder + '/' + options.stagingPrefix + "XXXXXX";
    // mkostemp() fills in the X's in place, so `staging` then holds the real name for the rename
    // or unlink below.
    UniqueFd fd(::mkostemp(staging.data(), O_CLOEXEC));
    if (!fd)
        return errno;
    struct stat existing
    { };
    // lstat() does not follow a link, so a link at the target gets a new file's mode. fchmod()
    // ignores the umask, hence the masking by hand: 0666 less 022 gives 0644.
    const mode_t mode = ::lstat(target.constData(), &existing) == 0 && S_ISREG(existing.st_mode)
        ? existing.st_mode & 07777
        : options.newFileMode & ~currentUmask();
    int err = 0;
    if (::fchmod(fd.get(), mode) != 0 || !writeAll(fd.get(), data) || ::fsync(fd.get()) != 0)
        err = errno;
    // Closing can report a late write error; an earlier error is kept.
    if (fd.close() != 0 && err == 0)
        err = errno;
    // rename() replaces the name itself: a link at `path` goes, its target is never opened.
    if (err == 0 && ::rename(staging.constData(), target.constData()) != 0)
        err = errno;
    // `err` was saved before unlink(), which may change errno.
    if (err != 0) {
        ::unlink(staging.constData());
        return err;
    }
    syncFolder(folder);
    return 0;
}

mode_t currentUmask()
{
    UniqueFd fd(::open("/proc/self/status", O_RDONLY | O_CLOEXEC));
    char buffer[4096];
    const ssize_t n = fd ? ::read(fd.get(), buffer, sizeof buffer - 1) : -1;
    if (n > 0) {
        buffer[n] = 0;
        const QByteArrayView status(buffer, n);
        const qsizetype at = status.indexOf("Umask:");
        if (at >= 0) {
            char *end = nullptr;
            // Skips the six characters of "Umask:"; strtol() passes over the blank and reads
            // "0022" as octal. If `end` has not moved there were no digits, and the default below
            // applies.
            const long mask = std::strtol(buffer + at + 6, &end, 8);
            if (end != buffer + at + 6)
                return mode_t(mask);
        }
    }
    return 022;
}

} // namespace platform

#include "shell/InstanceLock.h"

#include "platform/files/FileNames.h"

#include <QCryptographicHash>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The whole file, as an open-file-description lock: a second look at it from the same process
// sees it too, and it goes with the process.
struct flock wholeFile(short type)
{
    struct flock lock
    { };
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return lock;
}

} // namespace

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString InstanceLock::path()
{
    return platform::decodeFileName(nativePath());
}

QByteArray InstanceLock::nativePath()
{
    // By its bytes, so that a runtime folder whose name is not in the locale's encoding is found.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return {};
    // The runtime folder may serve several buses (a test's own, say): each has a lock of its own.
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    return runtime + "/quillbox-plus-" +
        QCryptographicHash::hash(bus, QCryptographicHash::Sha256).toHex().left(16) + ".lock";
}

bool InstanceLock::acquire()
{
    if (m_fd >= 0)
        return true;
    const QByteArray file = nativePath();
    if (file.isEmpty())
        return false;
    const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    struct flock lock = wholeFile(F_WRLCK);
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

bool InstanceLock::mayBeHeld()
{
    const QByteArray file = nativePath();
    if (file.isEmpty())
        return true;
    const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return errno != ENOENT;
    // Looked at, not taken: a start never stands in the way of an instance taking it. Something
    // else under the lock's name is no lock an instance could hold.
    struct stat facts
    { };
    struct flock lock = wholeFile(F_WRLCK);
    const bool looked =
        ::fstat(fd, &facts) == 0 && S_ISREG(facts.st_mode) && ::fcntl(fd, F_OFD_GETLK, &lock) == 0;
    ::close(fd);
    return !looked || lock.l_type != F_UNLCK;
}

// A held read pace for the program under test, so that a copy lasts long enough to be watched
// or stopped on any machine.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace e2e {

inline const QLatin1String BlkioRoot("/sys/fs/cgroup/blkio");

// The program's reads from the disk of `path` held to `bytesPerSecond`, through a blkio cgroup of
// their own (root and the cgroup v1 blkio controller), so that a copy lasts long enough to be
// watched on any machine. Gone, and the program back in the root group, when this goes.
class ReadThrottle
{
public:
    ~ReadThrottle()
    {
        if (m_group.isEmpty())
            return;
        if (m_pid > 0)
            writeTo(BlkioRoot + QStringLiteral("/cgroup.procs"), QByteArray::number(m_pid));
        ::rmdir(QFile::encodeName(m_group).constData());
    }

    // False with `why` set when the machine offers no such throttle.
    bool start(qint64 pid, const QString &path, qint64 bytesPerSecond, QString *why)
    {
        struct stat facts;
        if (::stat(QFile::encodeName(path).constData(), &facts) != 0) {
            *why = QStringLiteral("cannot stat ") + path;
            return false;
        }
        QString device = QStringLiteral("%1:%2").arg(major(facts.st_dev)).arg(minor(facts.st_dev));
        // Rules name whole disks: a partition's disk is its parent in sysfs.
        const QString sysfs = QStringLiteral("/sys/dev/block/") + device;
        if (QFile::exists(sysfs + QStringLiteral("/partition"))) {
            QFile parent(sysfs + QStringLiteral("/../dev"));
            if (parent.open(QIODevice::ReadOnly))
                device = QString::fromLatin1(parent.readAll().trimmed());
        }
        const QString group = BlkioRoot + QStringLiteral("/qb-e2e-%1").arg(pid);
        if (!QDir().mkdir(group)) {
            *why = QStringLiteral("no blkio cgroup can be made (needs root and cgroup v1's blkio)");
            return false;
        }
        m_group = group;
        if (!writeTo(group + QStringLiteral("/blkio.throttle.read_bps_device"),
                     device.toLatin1() + ' ' + QByteArray::number(bytesPerSecond))) {
            *why = QStringLiteral("the disk ") + device + QStringLiteral(" takes no read limit");
            return false;
        }
        if (!writeTo(group + QStringLiteral("/cgroup.procs"), QByteArray::number(pid))) {
            *why = QStringLiteral("the program cannot join the blkio cgroup");
            return false;
        }
        m_pid = pid;
        return true;
    }

private:
    static bool writeTo(const QString &file, const QByteArray &text)
    {
        QFile control(file);
        return control.open(QIODevice::WriteOnly) && control.write(text) == text.size() &&
            control.flush();
    }

    QString m_group;
    qint64 m_pid = 0;
};

// Writes the file's pages to the disk and drops them from the page cache, so that the next read
// comes from the disk.
inline bool evictFromCache(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool evicted =
        ::fdatasync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    ::close(fd);
    return evicted;
}

} // namespace e2e

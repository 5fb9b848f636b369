// Helpers for tests that work on real folders: files made and read with plain system calls
// (names as bytes, never through QFile's lossy conversion), changes made as another program
// would make them, and waiting on the main queue.
#pragma once

#include "support/Wait.h"

#include "platform/files/FileNames.h"
#include "platform/runtime/MainQueue.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fixtures {

// A change made by another program: plain system calls on a thread of its own.
inline bool outside(const std::function<bool()> &change)
{
    bool ok = false;
    std::thread thread([&] { ok = change(); });
    thread.join();
    return ok;
}

// Makes `home` the home and cache folders of the process, so that what the code under test saves
// there stays in the test's own folder.
inline bool useAsHome(const QString &home)
{
    if (home.isEmpty())
        return false;
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home + QStringLiteral("/cache")));
    QStandardPaths::setTestModeEnabled(true);
    return true;
}
inline bool useAsHome(const QTemporaryDir &home)
{
    return home.isValid() && useAsHome(home.path());
}

// The path as the kernel takes it.
inline QByteArray native(const QString &path)
{
    return platform::encodeFileName(path);
}

inline bool renamePath(const QString &from, const QString &to)
{
    return ::rename(native(from).constData(), native(to).constData()) == 0;
}

namespace detail {

inline bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

inline bool writeWithFlags(const QString &path, const QByteArray &bytes, int flags)
{
    const int fd = ::open(native(path).constData(), O_WRONLY | flags, 0644);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, bytes);
    return ::close(fd) == 0 && written;
}

} // namespace detail

// A new file holding `bytes`; fails where something already stands at the path.
[[nodiscard]] inline bool makeFile(const QString &path, const QByteArray &bytes = {})
{
    return detail::writeWithFlags(path, bytes, O_CREAT | O_EXCL);
}

// The file at `path` holds `bytes` and nothing else, made or replaced in place.
[[nodiscard]] inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    return detail::writeWithFlags(path, bytes, O_CREAT | O_TRUNC);
}

// The whole file, or `ifUnreadable` where it cannot be read (so a test can tell an empty file
// from a missing one).
inline QByteArray readFile(const QString &path, const QByteArray &ifUnreadable = {})
{
    const int fd = ::open(native(path).constData(), O_RDONLY);
    if (fd < 0)
        return ifUnreadable;
    QByteArray bytes;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, n);
    ::close(fd);
    return n < 0 ? ifUnreadable : bytes;
}

// One new folder; its parent must exist, and nothing may stand at the path yet.
[[nodiscard]] inline bool makeFolder(const QString &path)
{
    return ::mkdir(native(path).constData(), 0755) == 0;
}

// Sets the modification time (and the access time with it) of the item itself, not of what a
// link leads to.
[[nodiscard]] inline bool setModificationTime(const QString &path, const QDateTime &time)
{
    const qint64 ms = time.toMSecsSinceEpoch();
    const timespec times[2] = {{time_t(ms / 1000), long(ms % 1000) * 1000000},
                               {time_t(ms / 1000), long(ms % 1000) * 1000000}};
    return ::utimensat(AT_FDCWD, native(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// Files f00000, f00001, ... in the folder.
[[nodiscard]] inline bool makeFiles(const QString &folder, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!makeFile(folder + QStringLiteral("/f%1").arg(i, 5, 10, QLatin1Char('0'))))
            return false;
    }
    return true;
}

// The folder's URL as the code base keys folders: with a trailing slash.
inline QUrl folderURL(const QString &path)
{
    return QUrl::fromLocalFile(path.endsWith(u'/') ? path : path + u'/');
}

// Runs everything the main queue holds now, in order.
[[nodiscard]] inline bool drainMainQueue()
{
    bool done = false;
    platform::mainQueue().async([&done] { done = true; });
    return waitUntil([&done] { return done; });
}

} // namespace fixtures

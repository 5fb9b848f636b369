// Helpers for tests that watch real folders: files made with plain system calls, changes made
// as another program would make them, and waiting on the main queue.
#pragma once

#include "platform/files/FileNames.h"
#include "platform/runtime/MainQueue.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <fcntl.h>
#include <functional>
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
inline bool useAsHome(const QTemporaryDir &home)
{
    if (!home.isValid())
        return false;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.path() + QStringLiteral("/cache")));
    QStandardPaths::setTestModeEnabled(true);
    return true;
}

// An empty file; fails where something already stands at the path.
inline bool makeFile(const QString &path)
{
    const int fd =
        ::open(platform::encodeFileName(path).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    return fd >= 0 && ::close(fd) == 0;
}

// Files f00000, f00001, ... in the folder.
inline bool makeFiles(const QString &folder, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!makeFile(folder + QStringLiteral("/f%1").arg(i, 5, 10, QLatin1Char('0'))))
            return false;
    }
    return true;
}

// The folder's URL as the tree keys folders: with a trailing slash.
inline QUrl folderURL(const QString &path)
{
    return QUrl::fromLocalFile(path + u'/');
}

// Runs everything the main queue holds now, in order.
inline bool drainMainQueue()
{
    bool done = false;
    platform::mainQueue().async([&done] { done = true; });
    for (int i = 0; i < 10000 && !done; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done;
}

// Serves events until the condition holds; false when it still does not after the timeout.
inline bool waitFor(const std::function<bool()> &condition, int timeout = 30000)
{
    QDeadlineTimer deadline(timeout);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

} // namespace fixtures

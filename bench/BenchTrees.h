// Scratch trees of small files for the copy benchmarks, and `cp -a` as their common baseline.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QUrl>

#include <cstdio>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bench {

// Writes `folders` folders "folder N" under `root`, each holding `filesPerFolder` files "file
// N.txt" of `fileSize` bytes that differ from one another. Adds each folder's URL (with its
// trailing slash) to `folderURLs` when given.
inline bool writeSmallFileTree(const QString &root, int folders, int filesPerFolder, int fileSize,
                               QList<QUrl> *folderURLs = nullptr)
{
    QByteArray content(fileSize, 'x');
    for (int d = 0; d < folders; ++d) {
        const QString folder = root + QStringLiteral("/folder %1").arg(d);
        if (!QDir().mkpath(folder))
            return false;
        if (folderURLs)
            folderURLs->append(QUrl::fromLocalFile(folder + QLatin1Char('/')));
        for (int f = 0; f < filesPerFolder; ++f) {
            content[0] = char(f);
            content[1] = char(d);
            QFile file(folder + QStringLiteral("/file %1.txt").arg(f));
            if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
                return false;
        }
    }
    return true;
}

// Seconds `cp -a -- sources… target` took; exits the benchmark when cp fails.
inline double timeCpArchive(const QStringList &sources, const QString &target)
{
    QElapsedTimer timer;
    timer.start();
    const int status = QProcess::execute(QStringLiteral("cp"),
                                         QStringList {QStringLiteral("-a"), QStringLiteral("--")} +
                                             sources + QStringList {target});
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (status != 0) {
        std::fprintf(stderr, "cp -a failed\n");
        std::exit(1);
    }
    return seconds;
}

// A folder of `count` empty files named "file 000000.txt" onwards.
inline bool writeEmptyFiles(const QString &folder, int count)
{
    for (int i = 0; i < count; ++i) {
        const QByteArray path = QFile::encodeName(
            folder + QStringLiteral("/file %1.txt").arg(i, 6, 10, QLatin1Char('0')));
        const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0 || close(fd) != 0)
            return false;
    }
    return true;
}

// What any listing has to do at least: the names, and the facts of each entry.
inline qsizetype readdirAndLstat(const QString &folder)
{
    const QByteArray base = QFile::encodeName(folder) + '/';
    DIR *dir = opendir(base.constData());
    if (!dir)
        return 0;
    qsizetype count = 0;
    QByteArray path;
    struct stat st;
    while (const dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.' &&
            (entry->d_name[1] == 0 || (entry->d_name[1] == '.' && entry->d_name[2] == 0)))
            continue;
        path = base;
        path.append(entry->d_name);
        if (lstat(path.constData(), &st) == 0)
            ++count;
    }
    closedir(dir);
    return count;
}

} // namespace bench

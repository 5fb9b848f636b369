// Shared by the tab benchmarks: a home of their own and folders of files for the tabs.
#pragma once

#include "BenchUtil.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace bench {

// Points HOME and the settings at `scratch`, so nothing of the user's is read or written.
inline void useScratchHome(const QString &scratch)
{
    QDir().mkpath(scratch + QLatin1String("/home/config"));
    qputenv("HOME", QFile::encodeName(scratch + QLatin1String("/home")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch + QLatin1String("/home/config")));
    QStandardPaths::setTestModeEnabled(true);
}

// `count` folders of `files` small files each, below `scratch`.
inline QStringList makeTabFolders(const QString &scratch, int count, int files)
{
    QStringList folders;
    for (int i = 0; i < count; ++i) {
        const QString folder =
            QStringLiteral("%1/tab%2").arg(scratch).arg(i, 2, 10, QLatin1Char('0'));
        QDir().mkpath(folder);
        for (int f = 0; f < files; ++f) {
            QFile file(QStringLiteral("%1/file%2.txt").arg(folder).arg(f, 4, 10, QLatin1Char('0')));
            file.open(QIODevice::WriteOnly);
            file.write("q");
        }
        folders << folder;
    }
    return folders;
}

} // namespace bench

// The program's own store of earlier states of document files: before a document first writes
// over its file, the file as it was is copied into the data folder's Versions/, one folder per
// file. Versions go after thirty days.
#pragma once

#include "platform/runtime/Error.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

namespace DocumentVersions {

inline constexpr int MaximumAgeInDays = 30;

struct Version
{
    QUrl url;
    // When the version was kept (UTC).
    QDateTime date;
};

// ~/.local/share/Penwick-Works-Inc.QuillboxPlus/Versions
QString versionsFolder();
// The name of the file's folder in the store. It travels with the file through our saves (an
// extended attribute the save copies along), so a file keeps its versions across sessions; where
// the attribute cannot be written the file's device and inode name it.
QString storeKeyForFile(const QString &path);
// Copies the file at `path` into its folder, named by `date`. Any thread.
platform::Error keepVersion(const QString &path, const QString &storeKey,
                            const QDateTime &date = QDateTime::currentDateTimeUtc());
// The versions kept for the file, newest first.
QList<Version> versionsForKey(const QString &storeKey);
// Removes versions kept before `cutoff`, and folders left empty.
void removeVersionsOlderThan(const QDateTime &cutoff);

} // namespace DocumentVersions

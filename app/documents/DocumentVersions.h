// The program's own store of earlier states of document files: before a document first writes
// over its file, the file as it was is copied into the data folder's Versions/, one folder per
// file. Versions go after thirty days. Beside it, Autosaved/ holds the changes a quit without
// questions could not write to their files.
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

// ~/.local/share/Penwick-Works-Inc.QuillboxPlus/Autosaved, beside the versions: what edited
// documents held when the program had to end without asking and could not write it to their
// files. Never pruned: nothing else holds those changes.
QString autosavedFolder();
// A path not taken yet in that folder for a copy of the document `name` (without its suffix),
// dated `date` in local time so that the user can tell copies apart; the folder is made, private
// to the user. Empty when it cannot be made.
QString newAutosavedCopyPath(const QString &name, const QString &suffix,
                             const QDateTime &date = QDateTime::currentDateTime());

struct AutosavedCopy
{
    // Its name in the folder.
    QString name;
    // When it was last written (UTC).
    QDateTime modified;
};
// The copies in that folder (files and packages), oldest first.
QList<AutosavedCopy> autosavedCopies();

} // namespace DocumentVersions

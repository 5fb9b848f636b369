// The program's desktop entry (quillbox-plus.desktop): what menus, "Open With" lists and the
// handlers of its URL scheme find it by. An installed program has one from the installation; a
// program run from its build folder writes the user's own when none exists.
#pragma once

#include <QByteArray>
#include <QLatin1String>
#include <QString>
#include <QStringList>

inline constexpr QLatin1String DesktopEntryFileName("quillbox-plus.desktop");

// The program path as the Exec key's first argument: in double quotes, with the double quote,
// backquote, dollar and backslash escaped and % doubled inside, then written with the escapes of
// a desktop entry's strings.
QString desktopEntryExecArgument(const QString &programPath);

// The entry for a program at `programPath`.
QByteArray desktopEntryText(const QString &programPath);

enum class DesktopEntryResult { Written, AlreadyPresent, Failed };

// Writes the entry into `userApplicationsFolder` (made when missing) unless a folder of
// `searchedFolders` or the user's folder holds one; an existing entry is never replaced.
DesktopEntryResult writeUserDesktopEntryIfMissing(const QString &programPath,
                                                  const QString &userApplicationsFolder,
                                                  const QStringList &searchedFolders);
// The same for the user's XDG folders ($XDG_DATA_HOME/applications and $XDG_DATA_DIRS); a
// written entry is then added to the folder's MIME cache.
DesktopEntryResult writeUserDesktopEntryIfMissing(const QString &programPath);

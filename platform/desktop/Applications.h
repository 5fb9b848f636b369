// The applications installed for file types (GIO's desktop-entry database): the default one for
// a type, all of them, and launching one with files, which GIO hands over as separate arguments
// without a shell.
#pragma once

#include "lhplatform_export.h"
#include "platform/runtime/Error.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace platform {

// The desktop ids under which this program may be installed; lists of applications for a file
// never offer it.
inline constexpr const char *OwnDesktopId = "quillbox-plus.desktop";
inline constexpr const char *OwnBundleDesktopId = "Penwick-Works-Inc.QuillboxPlus.desktop";

// One application, identified by its desktop id ("org.example.Editor.desktop").
struct LHPLATFORM_EXPORT ApplicationInfo
{
    QString desktopId;
    QString name;
    // A theme icon name, or an absolute path when the entry names an icon file.
    QString iconName;

    bool isNull() const { return desktopId.isEmpty(); }
    // Applications are the same when their desktop ids are.
    bool operator==(const ApplicationInfo &other) const { return desktopId == other.desktopId; }
};

// GIO reads the XDG data folders once per process, on first use, and locks its own tables, so
// these may be called from any thread.
class LHPLATFORM_EXPORT Applications
{
public:
    // The MIME type GIO is asked about for a file: "inode/directory" for folders, otherwise the
    // shared MIME database's type from the name and, where that is ambiguous, the contents.
    static QString mimeTypeForFile(const QUrl &fileURL);

    // The default application for a type or file, this program included; null when none.
    static ApplicationInfo defaultApplicationForType(const QString &mimeType);
    static ApplicationInfo defaultApplicationForFile(const QUrl &fileURL);
    // The default handler of a URI scheme ("https" gives the web browser); null when none.
    static ApplicationInfo defaultApplicationForURIScheme(const QString &scheme);

    // Every application that opens the type or file, the default first, then in GIO's order,
    // each once; this program is left out.
    static QList<ApplicationInfo> applicationsForType(const QString &mimeType);
    // The same, with the type's default application already looked up.
    static QList<ApplicationInfo> applicationsForType(const QString &mimeType,
                                                      const ApplicationInfo &defaultApplication);
    static QList<ApplicationInfo> applicationsForFile(const QUrl &fileURL);

    static ApplicationInfo applicationForDesktopId(const QString &desktopId);
    // This program's own entry, when it is installed under one of its ids.
    static ApplicationInfo currentApplication();
    static bool isOwnApplication(const QString &desktopId);

    // Starts `application` with `urls` as separate arguments (paths or URIs, as its entry asks).
    // Returns false and sets `error` when the entry is gone or GIO cannot start it; GIO starts
    // programs through a helper, so a program that then fails to run is not reported.
    static bool launch(const ApplicationInfo &application, const QList<QUrl> &urls,
                       Error *error = nullptr);
};

} // namespace platform

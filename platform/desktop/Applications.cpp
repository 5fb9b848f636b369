/*
 * Answers which installed applications open a file, MIME type or URI scheme, and starts one of
 * them. A file URL is first turned into a MIME type, and that type goes to the GIO services
 * object, which does the real lookups and launching. When the type, scheme or id is empty, or
 * there is no services object, lookups give a null ApplicationInfo or an empty list; launching
 * without the services object fails with an error.
 */
#include "Applications.h"

#include "GioServices_p.h"
#include "platform/files/FileNames.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeDatabase>

#include <sys/stat.h>

namespace platform {

QString Applications::mimeTypeForFile(const QUrl &fileURL)
{
    const QString path = fileURL.toLocalFile();
    if (path.isEmpty())
        return {};
    // stat() follows links, so a link to a folder counts as a folder too. When it fails, the MIME
    // database is still asked.
    struct stat st;
    if (::stat(encodeFileName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return QStringLiteral("inode/directory");
    return QMimeDatabase().mimeTypeForFile(path).name();
}

// Without the GIO module, no application is installed for anything.
ApplicationInfo Applications::defaultApplicationForType(const QString &mimeType)
{
    gio::Services *services = mimeType.isEmpty() ? nullptr : gio::services();
    return services ? services->defaultApplicationForType(mimeType) : ApplicationInfo();
}

ApplicationInfo Applications::defaultApplicationForFile(const QUrl &fileURL)
{
    return defaultApplicationForType(mimeTypeForFile(fileURL));
}

ApplicationInfo Applications::defaultApplicationForURIScheme(const QString &scheme)
{
    gio::Services *services = scheme.isEmpty() ? nullptr : gio::services();
    return services ? services->defaultApplicationForURIScheme(scheme) : ApplicationInfo();
}

QList<ApplicationInfo> Applications::applicationsForType(const QString &mimeType)
{
    return applicationsForType(mimeType, defaultApplicationForType(mimeType));
}

// Drops repeats by desktop id: with default A and GIO answering B, A, C, the result is A, B, C. If
// the default is this program, it is left out and the list starts with GIO's first other
// application.
QList<ApplicationInfo> Applications::applicationsForType(const QString &mimeType,
                                                         const ApplicationInfo &defaultApplication)
{
    QList<ApplicationInfo> result;
    gio::Services *services = mimeType.isEmpty() ? nullptr : gio::services();
    if (!services)
        return result;
    if (!defaultApplication.isNull() && !isOwnApplication(defaultApplication.desktopId))
        result.append(defaultApplication);
    for (const ApplicationInfo &info : services->applicationsForType(mimeType)) {
        if (!info.isNull() && !isOwnApplication(info.desktopId) && !result.contains(info))
            result.append(info);
    }
    return result;
}

QList<ApplicationInfo> Applications::applicationsForFile(const QUrl &fileURL)
{
    return applicationsForType(mimeTypeForFile(fileURL));
}

ApplicationInfo Applications::applicationForDesktopId(const QString &desktopId)
{
    gio::Services *services = desktopId.isEmpty() ? nullptr : gio::services();
    return services ? services->applicationForDesktopId(desktopId) : ApplicationInfo();
}

ApplicationInfo Applications::currentApplication()
{
    // The bundle id is tried first, so its entry wins when both are installed.
    for (const char *id : {OwnBundleDesktopId, OwnDesktopId}) {
        const ApplicationInfo info = applicationForDesktopId(QString::fromLatin1(id));
        if (!info.isNull())
            return info;
    }
    return {};
}

bool Applications::isOwnApplication(const QString &desktopId)
{
    if (desktopId == QLatin1String(OwnDesktopId) || desktopId == QLatin1String(OwnBundleDesktopId))
        return true;
    // The declared name may come with or without the suffix: "org.example.Editor" matches itself
    // and "org.example.Editor.desktop". The empty check keeps an empty id from matching when
    // nothing is declared.
    const QString declared = QGuiApplication::desktopFileName();
    return !declared.isEmpty() &&
        (desktopId == declared || desktopId == declared + QStringLiteral(".desktop"));
}

bool Applications::launch(const ApplicationInfo &application, const QList<QUrl> &urls, Error *error)
{
    if (gio::Services *services = gio::services())
        return services->launch(application, urls, error);
    setError(error,
             Error(QString::fromLatin1(CocoaErrorDomain), FeatureUnsupportedError,
                   QCoreApplication::translate(
                       "Applications",
                       "The application “%1” can't be opened: applications are not available "
                       "on this system.")
                       .arg(application.desktopId)));
    return false;
}

} // namespace platform

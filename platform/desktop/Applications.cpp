#include "Applications.h"

#include "GioSupport.h"
#include "platform/files/FileNames.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeDatabase>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <sys/stat.h>

namespace platform {

namespace {

QString iconNameOf(GAppInfo *app)
{
    GIcon *icon = g_app_info_get_icon(app);
    if (!icon)
        return {};
    if (G_IS_THEMED_ICON(icon)) {
        const gchar *const *names = g_themed_icon_get_names(G_THEMED_ICON(icon));
        return names && names[0] ? QString::fromUtf8(names[0]) : QString();
    }
    const GCharPtr text(g_icon_to_string(icon));
    return fromGioString(text.get());
}

ApplicationInfo infoOf(GAppInfo *app)
{
    ApplicationInfo info;
    if (!app)
        return info;
    info.desktopId = fromGioString(g_app_info_get_id(app));
    info.name = fromGioString(g_app_info_get_name(app));
    info.iconName = iconNameOf(app);
    return info;
}

// Takes the reference GIO handed out.
ApplicationInfo takeInfo(GAppInfo *app)
{
    const GObjectPtr<GAppInfo> owned(app);
    return infoOf(owned.get());
}

} // namespace

QString Applications::mimeTypeForFile(const QUrl &fileURL)
{
    const QString path = fileURL.toLocalFile();
    if (path.isEmpty())
        return {};
    struct stat st;
    if (::stat(encodeFileName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return QStringLiteral("inode/directory");
    return QMimeDatabase().mimeTypeForFile(path).name();
}

ApplicationInfo Applications::defaultApplicationForType(const QString &mimeType)
{
    if (mimeType.isEmpty())
        return {};
    return takeInfo(g_app_info_get_default_for_type(mimeType.toUtf8().constData(), FALSE));
}

ApplicationInfo Applications::defaultApplicationForFile(const QUrl &fileURL)
{
    return defaultApplicationForType(mimeTypeForFile(fileURL));
}

ApplicationInfo Applications::defaultApplicationForURIScheme(const QString &scheme)
{
    if (scheme.isEmpty())
        return {};
    return takeInfo(g_app_info_get_default_for_uri_scheme(scheme.toUtf8().constData()));
}

QList<ApplicationInfo> Applications::applicationsForType(const QString &mimeType)
{
    QList<ApplicationInfo> result;
    if (mimeType.isEmpty())
        return result;
    const ApplicationInfo preferred = defaultApplicationForType(mimeType);
    if (!preferred.isNull() && !isOwnApplication(preferred.desktopId))
        result.append(preferred);
    const GObjectListPtr all(g_app_info_get_all_for_type(mimeType.toUtf8().constData()));
    for (GList *it = all.get(); it; it = it->next) {
        const ApplicationInfo info = infoOf(G_APP_INFO(it->data));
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
    if (desktopId.isEmpty())
        return {};
    return takeInfo(G_APP_INFO(g_desktop_app_info_new(desktopId.toUtf8().constData())));
}

ApplicationInfo Applications::currentApplication()
{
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
    const QString declared = QGuiApplication::desktopFileName();
    return !declared.isEmpty() &&
        (desktopId == declared || desktopId == declared + QStringLiteral(".desktop"));
}

bool Applications::launch(const ApplicationInfo &application, const QList<QUrl> &urls, Error *error)
{
    const GObjectPtr<GDesktopAppInfo> app(
        application.isNull() ? nullptr
                             : g_desktop_app_info_new(application.desktopId.toUtf8().constData()));
    if (!app) {
        setError(
            error,
            Error(QString::fromLatin1(GIOErrorDomain), G_IO_ERROR_NOT_FOUND,
                  QCoreApplication::translate("Applications", "The application “%1” was not found.")
                      .arg(application.desktopId)));
        return false;
    }
    if (const Error refused = errorForFilesThatCannotLeave(urls)) {
        setError(error, refused);
        return false;
    }
    // Kept alive until the call returns; GIO copies what it needs.
    QList<QByteArray> encoded;
    for (const QUrl &url : urls)
        encoded.append(url.toEncoded(QUrl::FullyEncoded));
    GList *uris = nullptr;
    for (QByteArray &uri : encoded)
        uris = g_list_append(uris, uri.data());
    GError *rawError = nullptr;
    const bool ok = g_app_info_launch_uris(G_APP_INFO(app.get()), uris, nullptr, &rawError);
    const GErrorPtr gerror(rawError);
    g_list_free(uris);
    if (!ok)
        setError(error, errorFromGError(gerror.get()));
    return ok;
}

} // namespace platform

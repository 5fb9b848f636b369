// The GIO module: applications for file types and the volume monitor, kept out of the platform
// library so that GIO and what it links are loaded only when first used.
#include "GioSupport.h"
#include "GioVolumeMonitor.h"

#include "platform/desktop/GioServices_p.h"
#include "platform/files/FileNames.h"

#include <QCoreApplication>
#include <QFile>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <climits>
#include <unistd.h>

namespace platform::gio {

namespace {

ApplicationInfo infoOf(GAppInfo *app)
{
    ApplicationInfo info;
    if (!app)
        return info;
    info.desktopId = fromGioString(g_app_info_get_id(app));
    info.name = fromGioString(g_app_info_get_name(app));
    info.iconName = iconNameOf(g_app_info_get_icon(app));
    return info;
}

// Takes the reference GIO handed out.
ApplicationInfo takeInfo(GAppInfo *app)
{
    const GObjectPtr<GAppInfo> owned(app);
    return infoOf(owned.get());
}

// Why the application's program cannot be started, found before it is launched: GIO starts
// programs through a helper that reports no failure of its own, so a script whose interpreter is
// missing would fail without a word. A null error when nothing is known to be wrong.
Error errorForProgramThatCannotStart(GDesktopAppInfo *app, const ApplicationInfo &info)
{
    // A bus-activated application is started by the bus, not by its program.
    if (g_desktop_app_info_get_boolean(app, G_KEY_FILE_DESKTOP_KEY_DBUS_ACTIVATABLE))
        return {};
    // The program is the Exec line's first word, unquoted (GIO's own executable keeps quotes).
    gchar *exec = g_desktop_app_info_get_string(app, G_KEY_FILE_DESKTOP_KEY_EXEC);
    gchar **argv = nullptr;
    const bool parsed = exec && g_shell_parse_argv(exec, nullptr, &argv, nullptr) && argv[0];
    const QByteArray executable = parsed ? QByteArray(argv[0]) : QByteArray();
    g_strfreev(argv);
    g_free(exec);
    if (executable.isEmpty())
        return {};
    const QString name = info.name.isEmpty() ? info.desktopId : info.name;
    gchar *found = g_find_program_in_path(executable.constData());
    const QString program = found ? QString::fromLocal8Bit(found) : QString();
    g_free(found);
    if (program.isEmpty())
        return Error(QString::fromLatin1(GIOErrorDomain), G_IO_ERROR_NOT_FOUND,
                     QCoreApplication::translate("Applications",
                                                 "The application “%1” cannot be started: its "
                                                 "program “%2” is missing.")
                         .arg(name, QString::fromLocal8Bit(executable)));
    QFile file(program);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The first line of a script names its interpreter: "#!/bin/sh -e".
    const QByteArray firstLine = file.readLine(PATH_MAX + 3).trimmed();
    if (!firstLine.startsWith("#!"))
        return {};
    const QByteArray interpreter = firstLine.mid(2).simplified().split(' ').value(0);
    if (interpreter.isEmpty() || ::access(interpreter.constData(), X_OK) == 0)
        return {};
    return Error(QString::fromLatin1(GIOErrorDomain), G_IO_ERROR_NOT_FOUND,
                 QCoreApplication::translate("Applications",
                                             "The application “%1” cannot be started: its "
                                             "program “%2” needs “%3”, which is missing.")
                     .arg(name, program, QString::fromLocal8Bit(interpreter)));
}

// GIO reads the XDG data folders once per process, on first use, and locks its own tables, so
// every function may run on any thread.
class GioServices final : public Services
{
public:
    ApplicationInfo defaultApplicationForType(const QString &mimeType) override
    {
        return takeInfo(g_app_info_get_default_for_type(mimeType.toUtf8().constData(), FALSE));
    }

    ApplicationInfo defaultApplicationForURIScheme(const QString &scheme) override
    {
        return takeInfo(g_app_info_get_default_for_uri_scheme(scheme.toUtf8().constData()));
    }

    ApplicationInfo applicationForDesktopId(const QString &desktopId) override
    {
        return takeInfo(G_APP_INFO(g_desktop_app_info_new(desktopId.toUtf8().constData())));
    }

    QList<ApplicationInfo> applicationsForType(const QString &mimeType) override
    {
        QList<ApplicationInfo> result;
        const GObjectListPtr all(g_app_info_get_all_for_type(mimeType.toUtf8().constData()));
        for (GList *it = all.get(); it; it = it->next)
            result.append(infoOf(G_APP_INFO(it->data)));
        return result;
    }

    bool launch(const ApplicationInfo &application, const QList<QUrl> &urls, Error *error) override
    {
        const GObjectPtr<GDesktopAppInfo> app(
            application.isNull()
                ? nullptr
                : g_desktop_app_info_new(application.desktopId.toUtf8().constData()));
        if (!app) {
            setError(error,
                     Error(QString::fromLatin1(GIOErrorDomain), G_IO_ERROR_NOT_FOUND,
                           QCoreApplication::translate("Applications",
                                                       "The application “%1” was not found.")
                               .arg(application.desktopId)));
            return false;
        }
        if (const Error refused = errorForFilesThatCannotLeave(urls)) {
            setError(error, refused);
            return false;
        }
        if (const Error broken = errorForProgramThatCannotStart(app.get(), application)) {
            setError(error, broken);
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

    std::unique_ptr<VolumeMonitor> createVolumeMonitor(VolumeMonitorListener *listener) override
    {
        return std::make_unique<GioVolumeMonitor>(listener);
    }
};

} // namespace

} // namespace platform::gio

extern "C" Q_DECL_EXPORT platform::gio::Services *lh_gio_services()
{
    static platform::gio::GioServices services;
    return &services;
}

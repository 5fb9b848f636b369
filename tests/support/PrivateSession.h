// A session of a test's own for a program it starts: a fresh home with its XDG folders and a
// private session bus, so that no other program or test holds the program's bus name. The program
// meets nothing of the machine's but its libraries, MIME database, icons and the tests' fonts:
// the bus starts only the services the session puts in its own folder (never another file
// manager or GIO's daemons the machine may have), the desktop's applications are only those the
// test installs, and GIO keeps to local files, so that no gvfs daemon starts and no FUSE mount
// is left behind. A menu or a default application then reads the same on any machine.
#pragma once

#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace fixtures {

class PrivateSession
{
public:
    static constexpr int ProcessTimeoutMs = 60000;

    ~PrivateSession() { stop(); }

    // Makes the home's folders (again, harmlessly).
    bool prepareHome()
    {
        if (!m_root.isValid())
            return false;
        for (const char *folder :
             {"runtime", "data", "config", "cache", "bus-services", "system-config"}) {
            if (!QDir().mkpath(path(QString::fromLatin1(folder))))
                return false;
        }
        return QFile::setPermissions(path(QStringLiteral("runtime")),
                                     QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) &&
            makeSystemDataFolders();
    }

    // Where a test puts the D-Bus service files of the services the session's bus may start.
    QString busServicesFolder() const { return path(QStringLiteral("bus-services")); }

    // Makes the home's folders and starts the bus; false with `error` set when it cannot.
    bool start(QString *error)
    {
        if (!prepareHome()) {
            *error = QStringLiteral("the home's folders cannot be made");
            return false;
        }
        const QString configuration = m_busConfiguration.isEmpty()
            ? path(QStringLiteral("session-bus.conf"))
            : m_busConfiguration;
        if (m_busConfiguration.isEmpty() && !writeBusConfiguration(configuration)) {
            *error = QStringLiteral("the bus's configuration cannot be written");
            return false;
        }
        m_busDaemon = std::make_unique<QProcess>();
        m_busDaemon->start(QStringLiteral("dbus-daemon"),
                           {QStringLiteral("--config-file=") + configuration,
                            QStringLiteral("--nofork"), QStringLiteral("--nosyslog"),
                            QStringLiteral("--address=") + busAddress(),
                            QStringLiteral("--print-address=1")});
        if (!m_busDaemon->waitForStarted(ProcessTimeoutMs) ||
            !waitUntil([&] { return m_busDaemon->canReadLine(); })) {
            *error = QStringLiteral("dbus-daemon cannot be started");
            return false;
        }
        return true;
    }

    // A configuration file of the bus's own in place of the session's (a policy that lets
    // another user connect, say). Before start().
    void setBusConfiguration(const QString &file) { m_busConfiguration = file; }

    void stop()
    {
        if (m_busDaemon && m_busDaemon->state() != QProcess::NotRunning) {
            m_busDaemon->terminate();
            m_busDaemon->waitForFinished(ProcessTimeoutMs);
        }
    }

    QString home() const { return m_root.path(); }
    QString path(const QString &relative) const { return m_root.filePath(relative); }
    QString busAddress() const
    {
        return QStringLiteral("unix:path=") + path(QStringLiteral("runtime/bus"));
    }

    // The system's environment with this session's home, XDG folders and bus, and without a
    // platform or sandbox choice of the test's own.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The desktop a developer runs the tests on chooses no theme, style or scale either.
        for (const char *name :
             {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY",
              "_LHFileManagerApplicationKitSandboxedEnvironment", "XDG_CURRENT_DESKTOP",
              "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
              "GNOME_DESKTOP_SESSION_ID", "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE",
              "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI",
              "QT_ENABLE_HIGHDPI_SCALING", "QT_AUTO_SCREEN_SCALE_FACTOR", "GTK_THEME",
              "GTK_MODULES"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("XDG_DATA_DIRS"), m_systemDataFolders);
        environment.insert(QStringLiteral("XDG_CONFIG_DIRS"),
                           path(QStringLiteral("system-config")));
        // Local files only: the machine's gvfs would otherwise be asked for every volume and
        // could mount its FUSE folder in the session's runtime folder.
        environment.insert(QStringLiteral("GIO_USE_VFS"), QStringLiteral("local"));
        environment.insert(QStringLiteral("GIO_USE_VOLUME_MONITOR"), QStringLiteral("unix"));
        environment.insert(QStringLiteral("GVFS_DISABLE_FUSE"), QStringLiteral("1"));
        environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        environment.insert(QStringLiteral("FONTCONFIG_FILE"),
                           QStringLiteral(QB_TEST_SUPPORT_DIR "/fonts.conf"));
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        environment.remove(QStringLiteral("LANGUAGE"));
        environment.insert(QStringLiteral("HOME"), home());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("cache")));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress());
        return environment;
    }

private:
    // The system's data folders with all but their applications, for XDG_DATA_DIRS: the MIME
    // database, icons and sounds stay, while the applications the desktop lists are only the
    // home's own (XDG_DATA_HOME/applications).
    bool makeSystemDataFolders()
    {
        if (!m_systemDataFolders.isEmpty())
            return true;
        const QStringList system =
            qEnvironmentVariable("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"))
                .split(QLatin1Char(':'), Qt::SkipEmptyParts);
        QStringList made;
        for (const QString &folder : system) {
            const QString copy =
                path(QStringLiteral("system-data-") + QString::number(made.size()));
            if (!QDir().mkpath(copy))
                return false;
            const QDir source(folder);
            for (const QString &entry :
                 source.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
                if (entry != QLatin1String("applications") &&
                    !QFile::link(source.filePath(entry), copy + QLatin1Char('/') + entry))
                    return false;
            }
            made.append(copy);
        }
        m_systemDataFolders = made.join(QLatin1Char(':'));
        return true;
    }

    // The tests' session bus, with the session's folder as the only one it starts services from.
    bool writeBusConfiguration(const QString &file) const
    {
        QFile out(file);
        const QByteArray text =
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig>\n"
            "  <include>" QB_TEST_SUPPORT_DIR "/session-bus.conf</include>\n"
            "  <servicedir>" +
            busServicesFolder().toHtmlEscaped().toUtf8() +
            "</servicedir>\n"
            "</busconfig>\n";
        return out.open(QIODevice::WriteOnly) && out.write(text) == text.size();
    }

    QTemporaryDir m_root;
    QString m_systemDataFolders;
    std::unique_ptr<QProcess> m_busDaemon;
    QString m_busConfiguration;
};

} // namespace fixtures

// A session of a test's own for a program it starts: a fresh home with its XDG folders and a
// private session bus, so that no other program or test holds the program's bus name.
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
        for (const char *folder : {"runtime", "data", "config", "cache"}) {
            if (!QDir().mkpath(path(QString::fromLatin1(folder))))
                return false;
        }
        return QFile::setPermissions(path(QStringLiteral("runtime")),
                                     QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Makes the home's folders and starts the bus; false with `error` set when it cannot.
    bool start(QString *error)
    {
        if (!prepareHome()) {
            *error = QStringLiteral("the home's folders cannot be made");
            return false;
        }
        m_busDaemon = std::make_unique<QProcess>();
        m_busDaemon->start(
            QStringLiteral("dbus-daemon"),
            {m_busConfiguration.isEmpty() ? QStringLiteral("--session")
                                          : QStringLiteral("--config-file=") + m_busConfiguration,
             QStringLiteral("--nofork"), QStringLiteral("--nosyslog"),
             QStringLiteral("--address=") + busAddress(), QStringLiteral("--print-address=1")});
        if (!m_busDaemon->waitForStarted(ProcessTimeoutMs) ||
            !waitUntil([&] { return m_busDaemon->canReadLine(); })) {
            *error = QStringLiteral("dbus-daemon cannot be started");
            return false;
        }
        return true;
    }

    // A configuration file of the bus's own in place of the session bus's (a policy that lets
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
        for (const char *name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY",
                                 "_LHFileManagerApplicationKitSandboxedEnvironment"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("HOME"), home());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("cache")));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress());
        return environment;
    }

private:
    QTemporaryDir m_root;
    std::unique_ptr<QProcess> m_busDaemon;
    QString m_busConfiguration;
};

} // namespace fixtures

// Fixture XDG folders for tests of application lookup and launching: desktop entries whose
// program records the arguments it was given, default and added associations, and the
// mimeinfo.cache that GIO needs before it lists an entry for a type.
//
// GIO reads the XDG folders once per process: call exportEnvironment() before its first use.
#pragma once

#include "support/TestFolder.h"

#include "platform/desktop/Applications.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <map>

class DesktopFixture
{
public:
    enum class Place { System, Home };

    DesktopFixture()
    {
        for (const char *folder :
             {"system/applications", "home/applications", "config", "work", "bin", "out"})
            QDir().mkpath(path(QString::fromLatin1(folder)));
        // The real MIME database, so that types and their parents resolve, without the real
        // applications.
        QFile::link(QStringLiteral("/usr/share/mime"), path(QStringLiteral("system/mime")));
        m_madeRecorder =
            writeExecutable(recorder(),
                            "#!/bin/sh\n"
                            "# Writes each argument after the first, NUL-terminated, to the\n"
                            "# file named by the first, which appears only when complete.\n"
                            "out=$1\n"
                            "shift\n"
                            ": > \"$out.part\"\n"
                            "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$out.part\"; done\n"
                            "mv \"$out.part\" \"$out\"\n");
    }

    bool isValid() const { return m_dir.isValid() && m_madeRecorder; }
    QString path(const QString &relative = {}) const { return m_dir.path(relative); }
    // The working folder of every fixture application.
    QString workFolder() const { return path(QStringLiteral("work")); }
    QString recorder() const { return path(QStringLiteral("bin/record-arguments")); }

    void exportEnvironment() const
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral("home"))));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(path(QStringLiteral("system"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path(QStringLiteral("config"))));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(path(QStringLiteral("config-dirs"))));
        qunsetenv("XDG_CURRENT_DESKTOP");
    }

    // An application whose program records its arguments (see arguments()); `fieldCode` is the
    // Exec line's file field code. `program` replaces the recorder.
    void addApplication(const QString &desktopId, const QString &name, const QStringList &mimeTypes,
                        Place place = Place::System,
                        const QString &fieldCode = QStringLiteral("%F"),
                        const QString &program = {})
    {
        const QString exec = quoted(program.isEmpty() ? recorder() : program) + QLatin1Char(' ') +
            quoted(outputFile(desktopId)) + QLatin1Char(' ') + fieldCode;
        QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\n"
                                       "Path=%3\nIcon=%4\nMimeType=%5;\n")
                            .arg(name, exec, workFolder(), QStringLiteral("icon-") + name,
                                 mimeTypes.join(QLatin1Char(';')));
        const QString folder = place == Place::System ? QStringLiteral("system/applications")
                                                      : QStringLiteral("home/applications");
        QVERIFY(fixtures::writeFile(path(folder + QLatin1Char('/') + desktopId), entry.toUtf8()));
    }

    // mimeapps.list: the default application of each type and the added associations, in order.
    void setAssociations(const std::map<QString, QString> &defaults,
                         const std::map<QString, QStringList> &added)
    {
        QByteArray text = "[Default Applications]\n";
        for (const auto &[type, id] : defaults)
            text += (type + QLatin1Char('=') + id + QLatin1Char('\n')).toUtf8();
        text += "[Added Associations]\n";
        for (const auto &[type, ids] : added)
            text += (type + QLatin1Char('=') + ids.join(QLatin1Char(';')) + QStringLiteral(";\n"))
                        .toUtf8();
        QVERIFY(fixtures::writeFile(path(QStringLiteral("config/mimeapps.list")), text));
    }

    // Runs update-desktop-database on both application folders.
    bool updateDatabases() const
    {
        for (const char *folder : {"system/applications", "home/applications"}) {
            if (QProcess::execute(QStringLiteral("update-desktop-database"),
                                  {path(QString::fromLatin1(folder))}) != 0)
                return false;
        }
        return QFileInfo::exists(path(QStringLiteral("system/applications/mimeinfo.cache")));
    }

    QString outputFile(const QString &desktopId) const
    {
        return path(QStringLiteral("out/") + desktopId + QStringLiteral(".args"));
    }
    bool hasRecorded(const QString &desktopId) const
    {
        return QFileInfo::exists(outputFile(desktopId));
    }
    // The arguments the application's program got, after the output file's own.
    QStringList arguments(const QString &desktopId) const
    {
        QFile file(outputFile(desktopId));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList result;
        QByteArray data = file.readAll();
        for (const QByteArray &argument : data.split('\0'))
            result.append(QFile::decodeName(argument));
        result.removeLast();
        return result;
    }
    void forgetRecording(const QString &desktopId) const { QFile::remove(outputFile(desktopId)); }

    // The desktop ids of applications, in their order, to compare with what a test expects.
    static QStringList desktopIds(const QList<platform::ApplicationInfo> &apps)
    {
        QStringList ids;
        for (const platform::ApplicationInfo &app : apps)
            ids.append(app.desktopId);
        return ids;
    }

    [[nodiscard]] static bool writeExecutable(const QString &filePath, const QByteArray &script)
    {
        return fixtures::writeFile(filePath, script) &&
            QFile::setPermissions(filePath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

private:
    // Quoting of an Exec argument, then the escaping of the desktop entry's string value.
    static QString quoted(const QString &argument)
    {
        QString result;
        for (const QChar c : argument) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                c == QLatin1Char('\\'))
                result += QLatin1Char('\\');
            result += c;
        }
        result.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        return QLatin1Char('"') + result + QLatin1Char('"');
    }

    fixtures::TestFolder m_dir;
    bool m_madeRecorder = false;
};

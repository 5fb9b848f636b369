// Runs a test function of the running test binary again as an ordinary user (nobody), for the
// faults root never meets: root opens, reads and removes whatever it likes. A test function
// runs in two halves: the first (root or not) prepares a fixture folder and calls
// runAsOrdinaryUser(); the second, in the child, finds that folder in ordinaryUserFolder().
// A data-driven function runs again only for its current row.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace support {

inline constexpr uid_t OrdinaryUserId = 65534;
inline constexpr char OrdinaryUserFolderVariable[] = "QB_ORDINARY_USER_FOLDER";

// The fixture folder of the child half; empty in the first half.
inline QString ordinaryUserFolder()
{
    return qEnvironmentVariable(OrdinaryUserFolderVariable);
}

// Whether the child half can be started (as root it needs setpriv).
inline bool canRunAsOrdinaryUser()
{
    return ::geteuid() != 0 || !QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty();
}

// Hands `folder` and everything in it to the ordinary user, so that the child owns its fixture.
inline bool handToOrdinaryUser(const QString &folder)
{
    if (::geteuid() != 0)
        return true;
    auto give = [](const QString &path) {
        return ::lchown(QFile::encodeName(path).constData(), OrdinaryUserId, OrdinaryUserId) == 0;
    };
    bool ok = give(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        ok = give(it.next()) && ok;
    return ok;
}

// Links `from` into `folder`, or copies it where no link can be made.
inline bool placeInto(const QString &from, const QString &folder)
{
    const QString to = folder + QLatin1Char('/') + QFileInfo(from).fileName();
    return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 ||
        QFile::copy(from, to);
}

// This binary and the libraries beside it in the build tree, placed where the ordinary user can
// run them: the build tree itself may lie in a folder only root may enter (a private temporary
// folder, root's home). Empty when they cannot be placed.
inline QString reachableCopyOfSelf(QString *libraryFolder)
{
    static QTemporaryDir place(QDir::tempPath() + QStringLiteral("/qb-as-user-XXXXXX"));
    static QString program;
    const QString libraries = place.path() + QStringLiteral("/lib");
    if (program.isEmpty() && place.isValid() && QDir().mkpath(libraries)) {
        const QFileInfo self(QCoreApplication::applicationFilePath());
        const QDir built(self.absolutePath() + QStringLiteral("/../lib"));
        bool ok = QFile::setPermissions(place.path(),
                                        QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                            QFileDevice::ExeOther) &&
            placeInto(self.absoluteFilePath(), place.path());
        for (const QFileInfo &library : built.entryInfoList({QStringLiteral("*.so*")}, QDir::Files))
            ok = ok && placeInto(library.absoluteFilePath(), libraries);
        if (ok)
            program = place.path() + QLatin1Char('/') + self.fileName();
    }
    *libraryFolder = libraries;
    return program;
}

// Runs `function` of this binary as the ordinary user with `folder` as the child's fixture and
// `extra` added to its environment (for what lies outside the fixture). Answers whether it
// passed; `log` gets its output.
inline bool runAsOrdinaryUser(const char *function, const QString &folder, QString *log,
                              const QProcessEnvironment &extra = QProcessEnvironment())
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(extra);
    environment.insert(QString::fromLatin1(OrdinaryUserFolderVariable), folder);
    // Root's runtime folder is not the child's to use; the fixture (private, the child's) is.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setWorkingDirectory(folder);
    child.setProcessChannelMode(QProcess::MergedChannels);
    const QString self = QCoreApplication::applicationFilePath();
    QString name = QString::fromLatin1(function);
    // Every row would otherwise run in the child, each without the fixture its own first half
    // prepared.
    if (const char *row = QTest::currentDataTag();
        row && qstrcmp(function, QTest::currentTestFunction()) == 0)
        name += QLatin1Char(':') + QString::fromUtf8(row);
    if (::geteuid() == 0) {
        QString libraries;
        const QString program = reachableCopyOfSelf(&libraries);
        if (program.isEmpty()) {
            *log =
                QStringLiteral("cannot place the test binary where the ordinary user can run it");
            return false;
        }
        environment.insert(QStringLiteral("LD_LIBRARY_PATH"), libraries);
        child.setProcessEnvironment(environment);
        const QString id = QString::number(OrdinaryUserId);
        child.start(QStringLiteral("setpriv"),
                    {QStringLiteral("--reuid=") + id, QStringLiteral("--regid=") + id,
                     QStringLiteral("--clear-groups"), program, name});
    } else {
        child.start(self, {name});
    }
    const bool finished = child.waitForFinished(100000);
    *log = QString::fromLocal8Bit(child.readAll());
    if (!finished) {
        child.kill();
        child.waitForFinished();
        return false;
    }
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

} // namespace support

#include "PrivateTemporaryFolder.h"

#include "platform/files/FileOps.h"
#include "platform/files/Paths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include <mutex>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char *CacheFolderName = "Penwick-Works-Inc.QuillboxPlus";
constexpr const char *RootFolderName = "Temporary";

std::mutex rootMutex;
QString testRoot;

// A process's start time in clock ticks since boot (field 22 of /proc/PID/stat), or empty when the
// process does not exist. With the pid it names one process, even after its pid was reused.
QByteArray processStartTime(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    // The command name may hold spaces and parentheses; the fields after it do not.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return {};
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // Fields after the name start with the third (state); the start time is the 22nd.
    constexpr int StartTimeIndex = 22 - 3;
    return fields.size() > StartTimeIndex ? fields.at(StartTimeIndex) : QByteArray();
}

// "PID.STARTTIME-", the beginning of every folder name of this process.
const QByteArray &ownPrefix()
{
    static const QByteArray prefix =
        QByteArray::number(qint64(getpid())) + '.' + processStartTime(getpid()) + '-';
    return prefix;
}

Error makeRoot(const QString &root)
{
    const QString parent = parentPath(root);
    if (!parent.isEmpty() && !QDir().mkpath(parent))
        return FileOps::errorForErrno(errno ? errno : EACCES, parent, FileOps::Access::Write);
    if (::mkdir(QFile::encodeName(root).constData(), 0700) != 0 && errno != EEXIST)
        return FileOps::errorForErrno(errno, root, FileOps::Access::Write);
    return {};
}

} // namespace

QString PrivateTemporaryFolder::rootPath()
{
    {
        std::lock_guard lock(rootMutex);
        if (!testRoot.isEmpty())
            return testRoot;
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + u'/' +
        QLatin1String(CacheFolderName) + u'/' + QLatin1String(RootFolderName);
}

QString PrivateTemporaryFolder::makeFolder(Error *error)
{
    const QString root = rootPath();
    if (const Error made = makeRoot(root)) {
        setError(error, made);
        return {};
    }
    QByteArray pattern = QFile::encodeName(root) + '/' + ownPrefix() + "XXXXXX";
    // mkdtemp makes the folder with mode 0700 and a name nobody else can have taken.
    if (!::mkdtemp(pattern.data())) {
        setError(error, FileOps::errorForErrno(errno, root, FileOps::Access::Write));
        return {};
    }
    return QFile::decodeName(pattern);
}

Error PrivateTemporaryFolder::removeFolder(const QString &path)
{
    const QString folder = pathWithoutTrailingSlashes(cleanAbsolutePath(path));
    if (parentPath(folder) != pathWithoutTrailingSlashes(cleanAbsolutePath(rootPath())) ||
        lastPathComponent(folder).startsWith(u'.'))
        return Error(QLatin1String(CocoaErrorDomain), FileWriteNoPermissionError,
                     QStringLiteral("“%1” is no private temporary folder.").arg(path));
    return FileOps::removeItem(folder);
}

int PrivateTemporaryFolder::removeFoldersOfEndedProcesses()
{
    static const QRegularExpression owner(QStringLiteral("^(\\d+)\\.(\\d+)-"));
    const QString root = rootPath();
    int removed = 0;
    const QStringList names =
        QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = owner.match(name);
        if (!match.hasMatch())
            continue;
        const QByteArray startTime = processStartTime(match.captured(1).toLongLong());
        if (!startTime.isEmpty() && startTime == match.captured(2).toLatin1())
            continue;
        if (!FileOps::removeItem(childPath(root, name)))
            ++removed;
    }
    return removed;
}

void PrivateTemporaryFolder::setRootPathForTesting(const QString &path)
{
    std::lock_guard lock(rootMutex);
    testRoot = path;
}

} // namespace platform

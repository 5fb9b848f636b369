#include "LHGetChecksumTask.h"

#include "platform/files/ProcessArguments.h"
#include "platform/runtime/MainQueue.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <memory>

namespace {

QString &checksumToolPathOverride()
{
    static QString path;
    return path;
}

// The tool's arguments for `type`, or nothing for an unknown type. The path is absolute, so the
// tool can never read it as an option.
std::optional<QStringList> checksumToolArguments(qint64 type, const QString &path)
{
    switch (type) {
    case LHChecksumAlgorithmSHA256:
        return QStringList {QStringLiteral("dgst"), QStringLiteral("-sha256"), path};
    case LHChecksumAlgorithmSHA1:
        return QStringList {QStringLiteral("sha1"), path};
    case LHChecksumAlgorithmMD5:
        return QStringList {QStringLiteral("md5"), path};
    default:
        return std::nullopt;
    }
}

// The tool prints "ALGORITHM(path)= checksum"; the path may itself hold "=", so the last one
// separates.
std::optional<QString> checksumFromToolOutput(const QByteArray &output)
{
    if (output.isEmpty())
        return std::nullopt;
    const QString text = QString::fromUtf8(output);
    const qsizetype equals = text.lastIndexOf(QLatin1Char('='));
    if (equals < 0)
        return std::nullopt;
    return text.mid(equals + 1).trimmed();
}

void checksumRunTool(const QStringList &arguments, const LHGetChecksumTask::Completion &completion)
{
    // Parented to the application, so a computation still running at quit is ended with it.
    auto *process = new QProcess(QCoreApplication::instance());
    const QString overridePath = checksumToolPathOverride();
    process->setProgram(overridePath.isEmpty() ? QString::fromLatin1(LHGetChecksumTask::ToolPath)
                                               : overridePath);
    // The path goes to the tool as the name's bytes: as text, a name that is not UTF-8 would
    // name another file.
    platform::setArgumentsByBytes(*process, arguments);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    auto answered = std::make_shared<bool>(false);
    const auto answer = [process, completion, answered](const std::optional<QString> &checksum) {
        // At quit the application ends its processes; nobody waits for their answers then.
        if (*answered || QCoreApplication::closingDown())
            return;
        *answered = true;
        process->deleteLater();
        completion(checksum);
    };
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [answer](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart)
                             answer(std::nullopt);
                     });
    QObject::connect(process, &QProcess::finished, process,
                     [process, answer](int exitCode, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || exitCode != 0) {
                             answer(std::nullopt);
                             return;
                         }
                         answer(checksumFromToolOutput(process->readAllStandardOutput()));
                     });
    process->start(QIODevice::ReadOnly);
}

} // namespace

void LHGetChecksumTask::getChecksumOfType(qint64 type, const QUrl &fileURL, Completion completion)
{
    const QString path = fileURL.isLocalFile() ? fileURL.toLocalFile() : QString();
    if (path.isEmpty()) {
        completion(std::nullopt);
        return;
    }
    const std::optional<QStringList> arguments = checksumToolArguments(type, path);
    if (!arguments) {
        completion(std::nullopt);
        return;
    }
    // The process lives on the main thread, whose event loop hears its end.
    if (platform::isMainThread())
        checksumRunTool(*arguments, completion);
    else
        platform::mainQueue().async(
            [arguments, completion] { checksumRunTool(*arguments, completion); });
}

void LHGetChecksumTask::setToolPathForTesting(const QString &path)
{
    checksumToolPathOverride() = path;
}

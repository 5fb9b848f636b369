/*
 * Turns each question or election into an argument list for one child process, and that process's
 * exit code and output back into a bool. Both kinds of call go through runPluginManager, which
 * blocks the calling thread, so false can mean a refusal as well as a program that never ran. The
 * program's path is looked up anew on each run, so an override takes effect from the next call.
 */
#include "shell/LHPluginToggler.h"

#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <optional>

namespace {

QString &programOverride()
{
    // Built on first use, so the order in which static objects are initialised does not matter.
    static QString path;
    return path;
}

struct Run
{
    int exitCode = -1;
    QByteArray output;
};

// Runs the plug-in manager to its end; none when it is missing, cannot start or crashes.
std::optional<Run> runPluginManager(const QStringList &arguments)
{
    // own path: the plug-in manager program
    const QFileInfo program(LHPluginToggler::pluginManagerProgram());
    if (!program.isFile() || !program.isExecutable())
        return std::nullopt;
    QProcess process;
    // The child's error output goes to this program's own, so the output parsed later holds
    // standard output alone.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // own path: the plug-in manager, given identifiers only
    process.start(program.filePath(), arguments, QIODevice::ReadOnly);
    // The -1 lifts QProcess's default time limit. The exit status means something only once the
    // process has finished, so it is tested last.
    if (!process.waitForStarted() || !process.waitForFinished(-1) ||
        process.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return Run {process.exitCode(), process.readAllStandardOutput()};
}

bool electPlugin(const QString &election, const QString &bundleIdentifier)
{
    const std::optional<Run> run =
        runPluginManager({QStringLiteral("-e"), election, QStringLiteral("-i"), bundleIdentifier});
    return run && run->exitCode == 0;
}

} // namespace

QString LHPluginToggler::pluginManagerProgram()
{
    return programOverride().isEmpty() ? QString(PluginManagerProgram) : programOverride();
}

void LHPluginToggler::setPluginManagerProgramForTesting(const QString &path)
{
    programOverride() = path;
}

bool LHPluginToggler::isPluginWithBundleIdentifierEnabled(const QString &bundleIdentifier)
{
    const std::optional<Run> run = runPluginManager(
        {QStringLiteral("-m"), QStringLiteral("-A"), QStringLiteral("-i"), bundleIdentifier});
    if (!run || run->exitCode != 0 || run->output.isEmpty())
        return false;
    // "+" and "!" mark an extension elected for use.
    const QString answer = QString::fromUtf8(run->output).trimmed();
    // Only the first character after trimming counts: "+ a.b" gives true, "- a.b" or a bare "a.b"
    // gives false, and with several lines the first one decides.
    return answer.startsWith(QLatin1Char('+')) || answer.startsWith(QLatin1Char('!'));
}

bool LHPluginToggler::enablePluginWithBundleIdentifier(const QString &bundleIdentifier)
{
    return electPlugin(QStringLiteral("use"), bundleIdentifier);
}

bool LHPluginToggler::disablePluginWithBundleIdentifier(const QString &bundleIdentifier)
{
    return electPlugin(QStringLiteral("ignore"), bundleIdentifier);
}

#include "ProcessArguments.h"

#include "FileNames.h"

#include <QByteArray>
#include <QList>
#include <QProcess>

#include <memory>
#include <vector>

#include <unistd.h>

namespace platform {

namespace {

// Everything the child needs, made before the fork: between fork and exec only the system's own
// calls may run.
struct ByteCommand
{
    QByteArray program;
    QByteArray workingDirectory;
    QList<QByteArray> arguments;
    std::vector<char *> argv;
    // Whether some argument's bytes are not UTF-8: QProcess's own start would run the command on
    // look-alike names.
    bool byteNamed = false;
};

// Where the working folder cannot be entered in the child, it ends with the code a shell gives a
// command it cannot run.
constexpr int CannotRunExitCode = 127;

} // namespace

void setArgumentsByBytes(QProcess &process, const QStringList &arguments,
                         const QString &workingDirectory)
{
    auto command = std::make_shared<ByteCommand>();
    command->program = encodeFileName(process.program());
    command->arguments.reserve(arguments.size() + 1);
    command->arguments.append(command->program);
    for (const QString &argument : arguments) {
        command->arguments.append(encodeFileName(argument));
        command->byteNamed = command->byteNamed || hasUndecodableBytes(argument);
    }
    for (const QByteArray &argument : std::as_const(command->arguments))
        command->argv.push_back(const_cast<char *>(argument.constData()));
    command->argv.push_back(nullptr);
    // A folder of plain text is entered by QProcess, which reports one it cannot enter as a
    // failure to start; only a folder whose name is not UTF-8 is entered by the child.
    if (hasUndecodableBytes(workingDirectory))
        command->workingDirectory = encodeFileName(workingDirectory);
    else
        process.setWorkingDirectory(workingDirectory);

    // What the process shows of itself, and what QProcess's own start runs where the child's
    // failed, unless that would be on look-alike names: then the child ends as one that cannot
    // run.
    process.setArguments(arguments);
    process.setChildProcessModifier([command = std::shared_ptr<const ByteCommand>(command)] {
        if (!command->workingDirectory.isEmpty() &&
            ::chdir(command->workingDirectory.constData()) != 0)
            ::_exit(CannotRunExitCode);
        ::execv(command->program.constData(), command->argv.data());
        if (command->byteNamed)
            ::_exit(CannotRunExitCode);
    });
}

} // namespace platform

/*
 * Settles what a start needs before a graphical application exists, and catches the toolkit's
 * failure to connect to a display. The early step parses the raw arguments, answers help or
 * version, and refuses a start that names neither a platform nor a display. A display that is
 * named but cannot be opened shows later, as a fatal Qt message, which the handler installed by
 * the guard turns into the same refusal. Until then that handler keeps messages in a list, and
 * either the guard's destructor or another fatal message replays them in order.
 */
#include "shell/CommandLine.h"

#include "platform/files/FileNames.h"

#include <QByteArray>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Also runs before any application exists; translate() then returns the English text unchanged.
QString text(const char *english)
{
    return QCoreApplication::translate("QuillboxPlus", english);
}

// Ends the program with one line: it needs an X11 display, and why there is none.
[[noreturn]] void refuseWithoutDisplay()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const QByteArray display = qgetenv("DISPLAY");
    // A chosen platform wins over the display: QT_QPA_PLATFORM=foo with DISPLAY=:0 gives "the
    // platform foo cannot start", while DISPLAY=:9 alone gives "cannot open the display :9".
    const QByteArray reason = !platform.isEmpty()
        ? QByteArrayLiteral("the platform ") + platform + QByteArrayLiteral(" cannot start")
        : display.isEmpty() ? QByteArrayLiteral("DISPLAY is not set")
                            : QByteArrayLiteral("cannot open the display ") + display;
    std::fprintf(stderr,
                 "quillbox-plus: needs an X11 display (XWayland on a Wayland session); %s\n",
                 reason.constData());
    std::fflush(stderr);
    // The toolkit may be half set up: nothing of it runs again on the way out.
    std::_Exit(1);
}

// What the toolkit says while it connects, kept until it is known whether it could.
struct HeldMessage
{
    QtMsgType type;
    QByteArray category;
    QByteArray file;
    QByteArray function;
    int line;
    QString message;
};

// A Qt message handler is a plain function without user data and may be called from several
// threads, so its list lives here behind a mutex. There is room for one guard at a time: a nested
// one would save holdMessage itself as the earlier handler.
std::mutex heldMutex;
std::vector<HeldMessage> heldMessages;
QtMessageHandler handlerBeforeGuard = nullptr;

void passOn(const HeldMessage &held)
{
    // The context only borrows these pointers, so held must outlive the call.
    const QMessageLogContext context(held.file.constData(), held.line, held.function.constData(),
                                     held.category.constData());
    handlerBeforeGuard(held.type, context, held.message);
}

void holdMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    HeldMessage held {type,
                      QByteArray(context.category),
                      QByteArray(context.file),
                      QByteArray(context.function),
                      context.line,
                      message};
    if (type != QtFatalMsg) {
        const std::lock_guard lock(heldMutex);
        heldMessages.push_back(std::move(held));
        return;
    }
    // The one fatal message of a start without a display: no platform plugin could connect.
    if (message.contains(QLatin1String("platform plugin")))
        refuseWithoutDisplay();
    {
        // Qt aborts once the handler of a fatal message returns, so the guard's destructor would
        // not get to replay these.
        const std::lock_guard lock(heldMutex);
        for (const HeldMessage &earlier : heldMessages)
            passOn(earlier);
        heldMessages.clear();
    }
    passOn(held);
}

} // namespace

QStringList commandLineArguments(int argc, char **argv)
{
    QStringList arguments;
    arguments.reserve(argc);
    // Starts at 0 because QCommandLineParser::parse() takes the first entry for the program's name
    // and skips it.
    for (int i = 0; i < argc; ++i)
        arguments.append(platform::decodeFileName(argv[i]));
    return arguments;
}

// Compares raw bytes and whole arguments, so "--service=X" does not match "--service", and in
// "prog -- -platform" the search ends at "--" with false.
bool hasCommandLineArgument(int argc, char **argv, const char *name)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            return false;
        if (std::strcmp(argv[i], name) == 0)
            return true;
    }
    return false;
}

void describeCommandLine(QCommandLineParser &parser)
{
    parser.setApplicationDescription(text(
        "A file manager in the system tray. It needs an X11 display (XWayland on a Wayland "
        "session).\n"
        "\n"
        "Services (--service NAME, then its arguments) are run by the running program; when none\n"
        "runs, the program starts and runs the service itself. Handed to a running program, the\n"
        "command ends when the service has: one that failed prints why and exits with code 1.\n"
        "  MoveHere PATH...              move the files into the folder the popover shows\n"
        "  SaveScreenshot [Interactive]  save a screenshot into the folder the popover shows:\n"
        "                                with exactly \"Interactive\", of the window you click\n"
        "                                or the area you drag over (Escape cancels: \"Failed to\n"
        "                                take screenshot.\"); with anything else or nothing, one\n"
        "                                picture of each screen\n"
        "  ViewChecksums PATH...         show the files' checksums in a window\n"
        "  OpenFoldersInNewTabs PATH...  open the folders in new tabs of the popover\n"
        "  ShowFiles PATH...             show the files in the popover"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(
        {QStringLiteral("sandboxed"), text("Reach only the folders the user grants access to.")});
    parser.addOption({QStringLiteral("service"),
                      text("Run the service NAME (see above) with the arguments that follow."),
                      QStringLiteral("NAME")});
    parser.addPositionalArgument(QStringLiteral("files"),
                                 text("Files to open, or URLs to handle; with --service, the "
                                      "service's arguments."),
                                 QStringLiteral("[file or URL...]"));
}

void settleCommandLineBeforeApplication(int argc, char **argv)
{
    QCommandLineParser parser;
    describeCommandLine(parser);
    const QStringList arguments = commandLineArguments(argc, argv);
    // Errors wait for the application, which knows the toolkit's own options (-platform, …).
    parser.parse(arguments);
    const bool version = parser.isSet(QStringLiteral("version"));
    if (version || parser.isSet(QStringLiteral("help"))) {
        // For the program's name in the usage line; it connects to nothing.
        QCoreApplication application(argc, argv);
        // showVersion() exits the process, so with both options given the version wins and
        // showHelp() is not reached.
        if (version)
            parser.showVersion();
        parser.showHelp(0);
    }
    // Only a start that names no display at all is refused here; whether a named one opens shows
    // when the application connects.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        !hasCommandLineArgument(argc, argv, "-platform") &&
        !hasCommandLineArgument(argc, argv, "--platform"))
        refuseWithoutDisplay();
}

DisplayConnectionGuard::DisplayConnectionGuard()
{
    handlerBeforeGuard = qInstallMessageHandler(holdMessage);
}

DisplayConnectionGuard::~DisplayConnectionGuard()
{
    // The earlier handler goes back first, so messages logged from now on reach it directly and
    // are not added to the list being replayed.
    qInstallMessageHandler(handlerBeforeGuard);
    const std::lock_guard lock(heldMutex);
    for (const HeldMessage &held : heldMessages)
        passOn(held);
    heldMessages.clear();
}

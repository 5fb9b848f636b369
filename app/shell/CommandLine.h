// The program's command line: the options and services --help lists, and what is settled before
// the application connects to a display, so that asking for help or the version needs none and a
// start without one ends with a line that says so.
#pragma once

#include <QStringList>

class QCommandLineParser;

// The program's arguments as text, each byte that is not UTF-8 kept (decodeFileName): the names
// the shell handed over, where the application's own list of arguments turns such bytes into
// U+FFFD and names other files.
QStringList commandLineArguments(int argc, char **argv);

// Whether `name` stands among the program's arguments, before any "--".
bool hasCommandLineArgument(int argc, char **argv, const char *name);

// The options, the arguments and the services with their arguments, as --help shows them.
void describeCommandLine(QCommandLineParser &parser);

// Before the application exists: answers --help and --version and ends the program with code 0;
// ends it with one line on stderr and code 1 when there is no X11 display to run on. Returns
// otherwise. A platform the user chose (QT_QPA_PLATFORM, -platform) is taken as it is.
void settleCommandLineBeforeApplication(int argc, char **argv);

// Held while the application connects to its display. When it cannot (a DISPLAY that names no
// running X server), the toolkit would list its platform plugins and abort; the program ends with
// one line and code 1 instead. The toolkit's other messages meanwhile are passed on when the
// guard goes.
class DisplayConnectionGuard
{
public:
    DisplayConnectionGuard();
    ~DisplayConnectionGuard();
    DisplayConnectionGuard(const DisplayConnectionGuard &) = delete;
    DisplayConnectionGuard &operator=(const DisplayConnectionGuard &) = delete;
};

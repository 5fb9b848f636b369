// The program's entry point: one instance per session, running as a tray accessory. A start while
// an instance runs hands its files, URLs or service over to it and ends, having loaded no more
// than Qt Core and Qt D-Bus; any other start loads the program's library and runs the program.
#include "shell/CommandLine.h"
#include "shell/HandOver.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <dlfcn.h>
#include <optional>

namespace {

// Found through the starter's library path, which names the program's library folder.
constexpr char ProgramLibrary[] = "libQuillboxPlusProgram.so";
constexpr char ProgramEntry[] = "quillboxPlusMain";

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("quillbox-plus"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QB_VERSION));
    // Help and the version need no display; a start without one ends here, saying so.
    settleCommandLineBeforeApplication(argc, argv);
    if (const std::optional<int> code = handOverBeforeApplication(argc, argv))
        return *code;
    // Global, as the program's modules take the program's classes from it. Never unloaded.
    void *program = dlopen(ProgramLibrary, RTLD_NOW | RTLD_GLOBAL);
    using Entry = int (*)(int, char **);
    const auto run = program ? reinterpret_cast<Entry>(dlsym(program, ProgramEntry)) : nullptr;
    if (!run) {
        std::fprintf(stderr, "quillbox-plus: the program cannot be loaded: %s\n", dlerror());
        return 1;
    }
    return run(argc, argv);
}

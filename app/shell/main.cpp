// The program's entry point: one instance per session, running as a tray accessory. A start while
// an instance runs hands its files, URLs or service over to it and ends, having loaded no more
// than Qt Core and Qt D-Bus; any other start loads the program's library and runs the program.
#include "shell/CommandLine.h"
#include "shell/HandOver.h"
#include "shell/InstanceLock.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <optional>
#include <system_error>

namespace {

// The executable lies in bin/ and the program's library in lib/ beside it, in the build tree and
// under an install prefix alike.
constexpr char ProgramLibrary[] = "lib/libQuillboxPlusProgram.so";
constexpr char ProgramEntry[] = "quillboxPlusMain";

// The program's library by its full path, found from the executable's real location, so that a
// symbolic link to the executable elsewhere starts the program too. Not by its bare name through
// the executable's run path: the loader applies that only to calls from the executable's own
// code, and a sanitizer's dlopen calls from its runtime library instead.
std::filesystem::path programLibraryPath(std::error_code &error)
{
    const std::filesystem::path executable = std::filesystem::canonical("/proc/self/exe", error);
    return error ? std::filesystem::path()
                 : executable.parent_path().parent_path() / ProgramLibrary;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("quillbox-plus"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QB_VERSION));
    // Help and the version need no display; a start without one ends here, saying so.
    settleCommandLineBeforeApplication(argc, argv);
    // Where no instance holds its lock, none runs to hand over to; the program, once it has the
    // name on the bus, still hands over to one that started meanwhile.
    if (InstanceLock::mayBeHeld()) {
        if (const std::optional<int> code = handOverBeforeApplication(argc, argv))
            return *code;
    }
    std::error_code error;
    const std::filesystem::path library = programLibraryPath(error);
    if (error) {
        std::fprintf(stderr, "quillbox-plus: the program cannot be loaded: %s\n",
                     error.message().c_str());
        return 1;
    }
    // Global, as the program's modules take the program's classes from it. Never unloaded.
    void *program = dlopen(library.c_str(), RTLD_NOW | RTLD_GLOBAL);
    using Entry = int (*)(int, char **);
    const auto run = program ? reinterpret_cast<Entry>(dlsym(program, ProgramEntry)) : nullptr;
    if (!run) {
        std::fprintf(stderr, "quillbox-plus: the program cannot be loaded: %s\n", dlerror());
        return 1;
    }
    return run(argc, argv);
}

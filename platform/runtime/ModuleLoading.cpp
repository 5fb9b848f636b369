/*
 * Finds a function by name in a library kept beside this one, loading that library on demand. The
 * folder is the test override if one is set, otherwise the place the dynamic linker reports for
 * this code. Each failure logs one warning and gives null.
 */
#include "ModuleLoading.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

#include <dlfcn.h>

#include <mutex>

namespace platform {

namespace {

std::mutex g_folderLock;
QString g_testFolder;

QString moduleFolder()
{
    {
        const std::lock_guard lock(g_folderLock);
        if (!g_testFolder.isEmpty())
            return g_testFolder;
    }
    Dl_info info {};
    // Asking about a function of this library makes dladdr() report this library's file, not the
    // program's executable.
    if (!dladdr(reinterpret_cast<void *>(&moduleFolder), &info) || !info.dli_fname)
        return {};
    // own path: the folder of the program's own library
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
}

} // namespace

QFunctionPointer resolveModuleFunction(const char *fileName, const char *symbol,
                                       const char *feature)
{
    const QString folder = moduleFolder();
    if (folder.isEmpty()) {
        qWarning("%s are not available: the folder of the platform library is unknown", feature);
        return nullptr;
    }
    // Never unloaded (see the header); QLibrary shares one handle per file between callers.
    auto *module = new QLibrary(QDir(folder).filePath(QString::fromLatin1(fileName)));
    if (!module->load()) {
        qWarning("%s are not available: %s", feature, qPrintable(module->errorString()));
        // Nothing was loaded, so only the QLibrary object goes; a later call tries afresh.
        delete module;
        return nullptr;
    }
    const QFunctionPointer function = module->resolve(symbol);
    if (!function)
        qWarning("%s are not available: %s", feature, qPrintable(module->errorString()));
    // A missing symbol also returns null here, but the module stays loaded.
    return function;
}

void setModuleFolderForTesting(const QString &folder)
{
    const std::lock_guard lock(g_folderLock);
    g_testFolder = folder;
}

} // namespace platform

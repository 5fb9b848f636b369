/*
 * Resolves the module's entry function once and keeps the result, null included, so later calls do
 * not try a failed load again.
 */
#include "GioServices_p.h"

#include "platform/runtime/ModuleLoading.h"

namespace platform::gio {

Services *services()
{
    static Services *const loaded = [] {
        const auto function = reinterpret_cast<ServicesFunction>(
            resolveModuleFunction(ModuleFileName, ServicesSymbol, "Applications and volumes"));
        return function ? function() : nullptr;
    }();
    return loaded;
}

} // namespace platform::gio

// Libraries of ours that are loaded when first needed (modules/), because what they link costs
// every start: found in the folder of this library, loaded once and never unloaded, since their
// code may still run on other threads while the process ends.
#pragma once

#include "lhplatform_export.h"

#include <QFunctionPointer>
#include <QString>

namespace platform {

// The function `symbol` of the module `fileName`, loading the module when it is not yet loaded;
// null, with a warning naming `feature` ("PDF thumbnails") and the reason, when either is missing.
// Callers keep the result (a function-local static), so each feature warns at most once.
QFunctionPointer resolveModuleFunction(const char *fileName, const char *symbol,
                                       const char *feature);

// Looks for modules in `folder` instead of beside this library; an empty folder restores that.
// Only for tests, before the first module is loaded.
LHPLATFORM_EXPORT void setModuleFolderForTesting(const QString &folder);

} // namespace platform

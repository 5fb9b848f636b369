// The system's own user defaults: the few settings that live outside the product's settings
// store (a toolbar's saved configuration, the font picker's font), kept in the user's config
// folder.
#pragma once

#include "lhplatform_export.h"

#include <memory>

class QSettings;

namespace platform {

// A fresh handle on the file; changes are written when it goes or on sync().
LHPLATFORM_EXPORT std::unique_ptr<QSettings> systemUserDefaults();

} // namespace platform

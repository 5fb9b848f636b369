// User-visible text by its English wording: each deliverable looks its texts up under its own
// translation context, and a text nobody translated comes back as written.
#pragma once

#include "lhplatform_export.h"

#include <QString>

namespace platform {

// The translation of `key` in `context` from the installed translators; `key` itself when no
// table holds it.
LHPLATFORM_EXPORT QString localizedString(const char *context, const QString &key);

} // namespace platform

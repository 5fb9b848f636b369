// The kit's user-visible texts, looked up by their English wording in the kit's own context.
#pragma once

#include <QString>

// The kit's translation context, named after its bundle identifier.
inline constexpr char LHGlobalHotKeyKitLocalizationContext[] =
    "Penwick-Works-Inc..LHGlobalHotKeyKit";

// The translation of `key`; without one, the kit's English wording for it (which differs from the
// key only where the key names another system's programs), else the key itself.
QString LHHotKeyKitLocalizedString(const QString &key);

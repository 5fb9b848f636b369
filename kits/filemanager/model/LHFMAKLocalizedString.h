// The file-manager kit's lookup of user-visible text: the English text is the key, and a text
// that the kit's table lacks comes back unchanged. Private to the kit.
#pragma once

#include <QString>

// The translation context of every text the kit shows.
inline constexpr const char *LHFMAKTranslationContext = "LHFileManagerApplicationKit";

QString LHFMAK_LocalizedString(const QString &key);

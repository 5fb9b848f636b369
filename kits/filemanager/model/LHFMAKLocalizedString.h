// The file-manager kit's lookup of user-visible text: the English text is the key, and a text
// that no table holds comes back unchanged. The few texts looked up by a key of capitals and
// underscores have their English wording in the kit's own table. Private to the kit.
#pragma once

#include <QString>

// The translation context of every text the kit shows.
inline constexpr const char *LHFMAKTranslationContext = "LHFileManagerApplicationKit";

QString LHFMAK_LocalizedString(const QString &key);

#include "LHFMAKLocalizedString.h"

#include "platform/runtime/LocalizedString.h"

#include <QLatin1String>

namespace {

// The kit's English table: the few texts looked up by a key that is not their English wording.
// Every such key needs its text here, or the key itself would reach the screen.
struct LHFMAKEnglishText
{
    const char *key;
    const char *text;
};

constexpr LHFMAKEnglishText LHFMAKEnglishTable[] = {
    {"COULD_NOT_RENAME_FILE_ERROR_ALERT_MESSAGE", "The file could not be renamed."},
    {"COULD_NOT_RENAME_FILE_NAME_BEGINS_WITH_DOT_CHOOSE_ANOTHER_NAME",
     "A name can’t be empty or begin with a period (“.”). Please choose another name."},
};

} // namespace

QString LHFMAK_LocalizedString(const QString &key)
{
    const QString translated = platform::localizedString(LHFMAKTranslationContext, key);
    if (translated != key)
        return translated;
    for (const LHFMAKEnglishText &entry : LHFMAKEnglishTable)
        if (key == QLatin1String(entry.key))
            return QString::fromUtf8(entry.text);
    return key;
}

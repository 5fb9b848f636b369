/*
 * Looks a text up in the kit's translations first, then in a small English table, and falls back
 * to the key itself.
 */
#include "LHHotKeyKitLocalizedString.h"

#include "platform/runtime/LocalizedString.h"

#include <QHash>

namespace {

// Keys that name the other system's programs read as what those programs do here.
const QHash<QString, QString> &englishTable()
{
    static const QHash<QString, QString> table {
        {QStringLiteral("Show/Hides Spotlight search"),
         QStringLiteral("Show or hide the desktop search")},
        {QStringLiteral("Shows Spotlight search results window"),
         QStringLiteral("Show the desktop search results window")},
        {QStringLiteral("Toggle voiceover"), QStringLiteral("Toggle the screen reader")},
    };
    return table;
}

} // namespace

QString LHHotKeyKitLocalizedString(const QString &key)
{
    // An unchanged result counts as no translation: "Toggle voiceover" then becomes "Toggle the
    // screen reader", while "Undo", absent from the table, comes back as it is.
    const QString translated = platform::localizedString(LHGlobalHotKeyKitLocalizationContext, key);
    if (translated != key)
        return translated;
    return englishTable().value(key, key);
}

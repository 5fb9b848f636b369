/*
 * Turns a key code and a stored modifier mask into the text shown for a hot key, and a stored mask
 * into the hot-key service's own bits. The text is put together from front to back: modifier
 * names, the function marker, then the key itself. A fixed glyph map answers for the key first,
 * and the keyboard layout is asked for keys the map lacks. The tables are constant and the map is
 * built on first use, so the text of a given combination varies with the layout alone.
 */
#include "LHHotKeyStrings.h"

#include "LHKeyboardLayout.h"
#include "platform/desktop/KeyModifiers.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>

#include <algorithm>
#include <iterator>

namespace {

struct CarbonModifierPair
{
    quint32 stored;
    quint32 carbon;
};
constexpr CarbonModifierPair CarbonModifierPairs[] = {
    {platform::KeyModifierCommand, 0x0100},  {platform::KeyModifierShift, 0x0200},
    {platform::KeyModifierCapsLock, 0x0400}, {platform::KeyModifierOption, 0x0800},
    {platform::KeyModifierControl, 0x1000},
};

// Modifiers in the order Linux desktops write them.
struct ModifierName
{
    quint64 stored;
    const char *name;
};
constexpr ModifierName ModifierNames[] = {
    {platform::KeyModifierCommand, "Ctrl+"},
    {platform::KeyModifierOption, "Alt+"},
    {platform::KeyModifierShift, "Shift+"},
    {platform::KeyModifierControl, "Super+"},
};

// Left-hand Command, Shift, Option and Control: alone they add no key part.
constexpr quint16 LeftModifierKeyCodes[] = {55, 56, 58, 59};

const QHash<quint16, QString> &HKKeyCodeToCharacterMap()
{
    // Modifier keys read as the names their modifiers have.
    static const QHash<quint16, QString> map = [] {
        QHash<quint16, QString> glyphs {
            {36, QStringLiteral("\u21A9")},        {48, QStringLiteral("\u21E5")},
            {49, QStringLiteral("\u23B5")},        {51, QStringLiteral("\u232B")},
            {53, QStringLiteral("\u238B")},        {55, QStringLiteral("Ctrl")},
            {63, QStringLiteral("Ctrl")},          {56, QStringLiteral("Shift")},
            {60, QStringLiteral("Shift")},         {57, QStringLiteral("\u21EA")},
            {58, QStringLiteral("Alt")},           {61, QStringLiteral("Alt")},
            {59, QStringLiteral("Super")},         {62, QStringLiteral("Super")},
            {72, QString::fromUtf8("\U0001F50A")}, {73, QString::fromUtf8("\U0001F508")},
            {74, QString::fromUtf8("\U0001F507")}, {117, QStringLiteral("\u2326")},
            {115, QStringLiteral("\u2196")},       {119, QStringLiteral("\u2198")},
            {116, QStringLiteral("\u21DE")},       {121, QStringLiteral("\u21DF")},
            {123, QStringLiteral("\u2190")},       {124, QStringLiteral("\u2192")},
            {125, QStringLiteral("\u2193")},       {126, QStringLiteral("\u2191")},
        };
        // The position in the array gives the number: 122 at index 0 becomes F1 and 90 at index 19
        // becomes F20. Reordering the entries renames the keys.
        const quint16 functionKeys[] = {122, 120, 99,  118, 96,  97,  98, 100, 101, 109,
                                        103, 111, 105, 107, 113, 106, 64, 79,  80,  90};
        for (int i = 0; i < int(std::size(functionKeys)); ++i)
            glyphs.insert(functionKeys[i], QStringLiteral("F%1").arg(i + 1));
        return glyphs;
    }();
    return map;
}

} // namespace

quint32 LHCarbonModifierFlagsFromCocoaModifiers(quint32 modifierFlags)
{
    quint32 carbon = 0;
    // Stored and service bits are matched pair by pair, so Command and Shift together give 0x0100
    // | 0x0200 = 0x0300.
    for (const CarbonModifierPair &pair : CarbonModifierPairs) {
        if (modifierFlags & pair.stored)
            carbon |= pair.carbon;
    }
    return carbon;
}

QString LHStringFromKeyCode(quint16 keyCode, quint64 modifierFlags)
{
    QString text;
    // The order of the table, not of the bits, decides the order of the names: Shift and Command
    // together read "Ctrl+Shift+".
    for (const ModifierName &modifier : ModifierNames) {
        if (modifierFlags & modifier.stored)
            text += QLatin1String(modifier.name);
    }
    if (modifierFlags & platform::KeyModifierFunction)
        text += QLatin1String("fn ");
    // The text ends in its plus sign here. Key code 56 with the Shift bit gives "Shift+", which
    // suits a preview that still waits for a key.
    if (std::find(std::begin(LeftModifierKeyCodes), std::end(LeftModifierKeyCodes), keyCode) !=
        std::end(LeftModifierKeyCodes)) {
        return text;
    }
    const auto glyph = HKKeyCodeToCharacterMap().constFind(keyCode);
    if (glyph != HKKeyCodeToCharacterMap().constEnd())
        return text + *glyph;
    // The layout's answer can be empty, and the text then ends after the modifiers. A key that
    // types "j", with Command held, gives "Ctrl+J".
    return text + LHKeyboardLayoutCharacterForKeyCode(keyCode).toUpper();
}

QString LHHotKeyKit_attemptToGetCurrentAppName()
{
    // Qt answers the application name when no display name was set.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // This is asked under a QGuiApplication; a program with a plain QCoreApplication goes
        // straight to the application name.
        const QString displayName = QGuiApplication::applicationDisplayName();
        if (!displayName.isEmpty())
            return displayName;
    }
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("The app") : name;
}

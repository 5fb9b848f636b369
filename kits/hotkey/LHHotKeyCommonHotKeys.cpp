/*
 * Expands the header's row lists twice, once into a factory method per row and once into calls
 * that gather the results in an ordered set. The factories go through commonHotKey, which attaches
 * the localized description, and reserved combinations add a flag on top. The set drops a later
 * hot key equal to an earlier one, so row order decides which description a combination keeps.
 */
#include "LHHotKeyCommonHotKeys.h"

#include "LHHotKeyKitLocalizedString.h"
#include "platform/desktop/KeyModifiers.h"

namespace {

// The header's rows are written with these short names, so they must be in scope wherever a row
// macro expands to code that uses the modifiers.
constexpr quint64 Ctl = platform::KeyModifierControl;
constexpr quint64 Opt = platform::KeyModifierOption;
constexpr quint64 Sft = platform::KeyModifierShift;
constexpr quint64 Cmd = platform::KeyModifierCommand;
constexpr quint64 Fn = platform::KeyModifierFunction;

const char SystemReservedDescription[] = "System Reserved";

LHHotKeyPtr commonHotKey(quint16 keyCode, quint64 modifierFlags, const char *description)
{
    auto hotKey = LHHotKey::hotKeyWithKeyCodeModifierFlagsTask(keyCode, modifierFlags, {});
    hotKey->setUserDisplayableActionPurposeDescription(
        LHHotKeyKitLocalizedString(QString::fromUtf8(description)));
    return hotKey;
}

LHHotKeyPtr reservedHotKey(quint16 keyCode, quint64 modifierFlags)
{
    auto hotKey = commonHotKey(keyCode, modifierFlags, SystemReservedDescription);
    hotKey->setIsSystemReservedHotKey(true);
    return hotKey;
}

} // namespace

// The pointer is dereferenced for the comparison, so it must not be null.
bool LHHotKeyOrderedSet::addObject(const LHHotKeyPtr &hotKey)
{
    if (containsObject(*hotKey))
        return false;
    m_hotKeys.append(hotKey);
    return true;
}

qsizetype LHHotKeyOrderedSet::indexOfObject(const LHHotKey &hotKey) const
{
    for (qsizetype i = 0; i < m_hotKeys.size(); ++i) {
        if (m_hotKeys.at(i)->isEqual(hotKey))
            return i;
    }
    return -1;
}

#define LH_DEFINE_COMMON_HOTKEY(name, keyCode, modifiers, description)                             \
    LHHotKeyPtr LHGlobalHotKeyKitCommonHotKeysExtension::name()                                    \
    {                                                                                              \
        return commonHotKey(keyCode, modifiers, description);                                      \
    }
LH_COMMON_HOTKEYS_BEFORE_RESERVED(LH_DEFINE_COMMON_HOTKEY)
LH_COMMON_HOTKEYS_AFTER_RESERVED(LH_DEFINE_COMMON_HOTKEY)
#undef LH_DEFINE_COMMON_HOTKEY

QList<LHHotKeyPtr> LHGlobalHotKeyKitCommonHotKeysExtension::appleReservedHotKeys()
{
    // Space, then F7 to F12.
    return {
        reservedHotKey(49, Sft | Cmd), reservedHotKey(98, Fn),  reservedHotKey(100, Fn),
        reservedHotKey(101, Fn),       reservedHotKey(109, Fn), reservedHotKey(103, Fn),
        reservedHotKey(111, Fn),
    };
}

LHHotKeyOrderedSet LHGlobalHotKeyKitCommonHotKeysExtension::allKnownCommonHotkeys()
{
    LHHotKeyOrderedSet set;
// The result of addObject is ignored, so a repeated combination is skipped: key code 27 with Opt |
// Cmd stays the force quit dialog, and the later screen zoom row is dropped. The seven reserved
// keys take indexes 2 to 8.
#define LH_ADD_COMMON_HOTKEY(name, keyCode, modifiers, description) set.addObject(name());
    LH_COMMON_HOTKEYS_BEFORE_RESERVED(LH_ADD_COMMON_HOTKEY)
    for (const LHHotKeyPtr &hotKey : appleReservedHotKeys())
        set.addObject(hotKey);
    LH_COMMON_HOTKEYS_AFTER_RESERVED(LH_ADD_COMMON_HOTKEY)
#undef LH_ADD_COMMON_HOTKEY
    return set;
}

#include "LHHotKeyKeyTranslator.h"

#include "LHHotKeyKeyCodes.h"
#include "platform/desktop/KeyModifiers.h"

#include <QKeyEvent>

#include <algorithm>
#include <iterator>

namespace {

using namespace platform;

constexpr quint16 ReturnKeyCode = 36;
constexpr quint16 KeypadEnterKeyCode = 76;
constexpr quint16 CapsLockKeyCode = 57;

// A modifier key and the bit it holds down.
struct ModifierKey
{
    quint16 keyCode;
    quint64 modifier;
};
constexpr ModifierKey ModifierKeys[] = {
    {55, KeyModifierCommand}, {54, KeyModifierCommand}, {56, KeyModifierShift},
    {60, KeyModifierShift},   {58, KeyModifierOption},  {61, KeyModifierOption},
    {59, KeyModifierControl}, {62, KeyModifierControl}, {CapsLockKeyCode, KeyModifierCapsLock},
};

// Keys whose events carry the Function bit: function keys, arrows and the navigation block.
constexpr quint16 FunctionKeyCodes[] = {
    122, 120, 99, 118, 96, 97,  98,  100, 101, 109, 103, 111, 105, 107, 113,
    106, 64,  79, 80,  90, 114, 115, 116, 117, 119, 121, 123, 124, 125, 126,
};
// Keys whose events carry the numeric-pad bit: the keypad and the arrows.
constexpr quint16 NumericPadKeyCodes[] = {
    65, 67, 69, 71, 75, 76, 78, 81, 82, 83, 84, 85, 86, 87, 88, 89, 91, 92, 95, 123, 124, 125, 126,
};

template<size_t N>
bool contains(const quint16 (&keyCodes)[N], quint16 keyCode)
{
    return std::find(std::begin(keyCodes), std::end(keyCodes), keyCode) != std::end(keyCodes);
}

const ModifierKey *modifierKey(quint16 keyCode)
{
    const auto found =
        std::find_if(std::begin(ModifierKeys), std::end(ModifierKeys),
                     [keyCode](const ModifierKey &key) { return key.keyCode == keyCode; });
    return found == std::end(ModifierKeys) ? nullptr : found;
}

} // namespace

std::optional<LHHotKeyEvent> LHHotKeyEventFromKeyEvent(const QKeyEvent &event)
{
    if (event.type() != QEvent::KeyPress && event.type() != QEvent::KeyRelease)
        return std::nullopt;
    const std::optional<quint16> keyCode = LHKeyCodeForX11KeyCode(event.nativeScanCode());
    if (!keyCode)
        return std::nullopt;
    const bool press = event.type() == QEvent::KeyPress;
    const ModifierKey *modifier = modifierKey(*keyCode);
    // A held modifier repeats as release and press pairs; the state does not change.
    if (modifier && event.isAutoRepeat())
        return std::nullopt;
    if (!modifier && !press)
        return std::nullopt;
    // Caps Lock locks on one press and unlocks on the next; its release changes nothing.
    if (modifier && modifier->modifier == KeyModifierCapsLock && !press)
        return std::nullopt;

    // Qt's keypad flag depends on the key's symbol; the bit follows the key's position instead.
    quint64 flags = modifierMaskForKeyEvent(event) & ~quint64(KeyModifierNumericPad);
    if (contains(FunctionKeyCodes, *keyCode))
        flags |= KeyModifierFunction;
    if (contains(NumericPadKeyCodes, *keyCode))
        flags |= KeyModifierNumericPad;
    if (modifier) {
        // X11 gives the state before the event: the changed key is applied here.
        if (modifier->modifier == KeyModifierCapsLock) {
            flags ^= KeyModifierCapsLock;
        } else if (press) {
            flags |= modifier->modifier;
        } else {
            flags &= ~modifier->modifier;
        }
    }

    LHHotKeyEvent hotKeyEvent;
    hotKeyEvent.type = modifier ? LHHotKeyEvent::FlagsChanged : LHHotKeyEvent::KeyDown;
    hotKeyEvent.keyCode = *keyCode;
    hotKeyEvent.modifierFlags = flags;
    hotKeyEvent.timestamp = double(event.timestamp()) / 1000.0;
    hotKeyEvent.isARepeat = event.isAutoRepeat();
    if (!modifier) {
        // Line ends by key, as Return and Enter carry them whatever the layout.
        if (*keyCode == ReturnKeyCode)
            hotKeyEvent.charactersIgnoringModifiers = QStringLiteral("\r");
        else if (*keyCode == KeypadEnterKeyCode)
            hotKeyEvent.charactersIgnoringModifiers = QStringLiteral("\x03");
        else
            hotKeyEvent.charactersIgnoringModifiers = charactersIgnoringModifiers(event);
        hotKeyEvent.characters = event.text();
    }
    return hotKeyEvent;
}

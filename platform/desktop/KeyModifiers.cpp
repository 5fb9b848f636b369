/*
 * Translates modifier keys between stored masks, X11 state bits and Qt's modifiers. One table
 * serves both X11 directions, so they cannot drift apart, while Qt's modifiers are mapped one by
 * one and only into masks. Key events add Caps Lock from the native state to that mapping.
 */
#include "KeyModifiers.h"

#include <QKeyEvent>

namespace platform {

namespace {

// Stored bit and X11 bit, one row per modifier.
struct ModifierPair
{
    quint64 stored;
    quint16 x11;
};
// Command with Shift, bits 20 and 17, becomes 4 | 1 = 5 for X11, and 5 maps back to the same two
// bits.
constexpr ModifierPair ModifierPairs[] = {
    {KeyModifierCommand, X11ControlMask}, {KeyModifierOption, X11Mod1Mask},
    {KeyModifierControl, X11Mod4Mask},    {KeyModifierShift, X11ShiftMask},
    {KeyModifierCapsLock, X11LockMask},
};

} // namespace

quint16 x11ModifiersForModifierMask(quint64 mask)
{
    quint16 x11 = 0;
    for (const ModifierPair &pair : ModifierPairs) {
        if (mask & pair.stored)
            x11 |= pair.x11;
    }
    return x11;
}

quint64 modifierMaskForX11Modifiers(quint16 state)
{
    quint64 mask = 0;
    for (const ModifierPair &pair : ModifierPairs) {
        if (state & pair.x11)
            mask |= pair.stored;
    }
    return mask;
}

quint64 modifierMaskForQtModifiers(Qt::KeyboardModifiers modifiers)
{
    quint64 mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= KeyModifierShift;
    if (modifiers & Qt::ControlModifier)
        mask |= KeyModifierCommand;
    if (modifiers & Qt::AltModifier)
        mask |= KeyModifierOption;
    if (modifiers & Qt::MetaModifier)
        mask |= KeyModifierControl;
    if (modifiers & Qt::KeypadModifier)
        mask |= KeyModifierNumericPad;
    return mask;
}

quint64 modifierMaskForKeyEvent(const QKeyEvent &event)
{
    quint64 mask = modifierMaskForQtModifiers(event.modifiers());
    if (event.nativeModifiers() & X11LockMask)
        mask |= KeyModifierCapsLock;
    return mask;
}

QString charactersIgnoringModifiers(const QKeyEvent &event)
{
    // Escape has the lowest of Qt's codes for keys without a character, so the test below turns
    // away everything from it up.
    const int key = event.key();
    // Qt's codes of printable keys are their Unicode values (letters upper case).
    if (key <= 0 || key >= Qt::Key_Escape || key == Qt::Key_unknown)
        return {};
    const char32_t character = char32_t(key);
    // Key_A is 0x41, so the A key gives "a" with or without Shift.
    return QString::fromUcs4(&character, 1).toLower();
}

} // namespace platform

// The one table between Qt's keyboard modifiers and the modifier masks that key equivalents and
// hot keys store: Command is Ctrl, Option is Alt, Control is Meta (Super), Shift is Shift. Masks
// keep their stored values, so settings written elsewhere read the same.
#pragma once

#include "lhplatform_export.h"

#include <QChar>
#include <QString>
#include <Qt>

class QKeyEvent;

namespace platform {

enum KeyModifierFlag : quint64 {
    KeyModifierCapsLock = 1ull << 16,
    KeyModifierShift = 1ull << 17,
    KeyModifierControl = 1ull << 18,
    KeyModifierOption = 1ull << 19,
    KeyModifierCommand = 1ull << 20,
    KeyModifierNumericPad = 1ull << 21,
    KeyModifierFunction = 1ull << 23,
    // The bits that name keys held, whatever the device.
    KeyModifierDeviceIndependentMask = 0xffff0000ull,
};

// The mask of Qt's modifiers (Caps Lock is not among them).
LHPLATFORM_EXPORT quint64 modifierMaskForQtModifiers(Qt::KeyboardModifiers modifiers);
// The mask of a key event, Caps Lock included: it is read from the native X11 state.
LHPLATFORM_EXPORT quint64 modifierMaskForKeyEvent(const QKeyEvent &event);
// The key's own character whatever modifiers are held (Qt gives no text with Ctrl held), from its
// key code; empty for keys without one (arrows, function keys).
LHPLATFORM_EXPORT QString charactersIgnoringModifiers(const QKeyEvent &event);

// X11's core modifier bits (a key event's state, a key grab's modifiers).
enum X11ModifierBit : quint16 {
    X11ShiftMask = 1u << 0,
    X11LockMask = 1u << 1,
    X11ControlMask = 1u << 2,
    X11Mod1Mask = 1u << 3,
    X11Mod4Mask = 1u << 6,
};
// The X11 modifiers of a stored mask: Command is Control, Option Mod1, Control Mod4 (Super),
// Caps Lock is Lock. The numeric-pad and Function bits have no X11 modifier and are dropped.
LHPLATFORM_EXPORT quint16 x11ModifiersForModifierMask(quint64 mask);
// The stored mask of an X11 key state; other X11 bits (NumLock, AltGr, the group) are dropped.
LHPLATFORM_EXPORT quint64 modifierMaskForX11Modifiers(quint16 state);

} // namespace platform

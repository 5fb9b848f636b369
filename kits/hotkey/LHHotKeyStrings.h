// Key combinations as text and the few helpers around hot keys that clients call directly.
#pragma once

#include "lhglobalhotkeykit_export.h"

#include <QString>

// The hot-key service's modifier mask (Command 0x0100, Shift 0x0200, Caps Lock 0x0400, Option
// 0x0800, Control 0x1000) of a stored mask; every other bit is dropped.
LHGLOBALHOTKEYKIT_EXPORT quint32 LHCarbonModifierFlagsFromCocoaModifiers(quint32 modifierFlags);

// The combination as a Linux user reads it: "Ctrl+", "Alt+", "Shift+", "Super+" for Command,
// Option, Shift and Control, "fn " for Function, then the key: its glyph, or the character the
// current keyboard layout gives it, upper-cased. A left-hand modifier key adds no key part.
LHGLOBALHOTKEYKIT_EXPORT QString LHStringFromKeyCode(quint16 keyCode, quint64 modifierFlags);

// The application's display name, else its name, else "The app".
LHGLOBALHOTKEYKIT_EXPORT QString LHHotKeyKit_attemptToGetCurrentAppName();

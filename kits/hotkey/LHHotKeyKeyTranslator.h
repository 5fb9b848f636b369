// Turns Qt's key events into the key presses and modifier changes that the recorder field reads:
// the stored key code of the key's position (from the X key code) and the stored modifier mask
// after the event, with the Function and numeric-pad bits that such keys carry.
#pragma once

#include "lhglobalhotkeykit_export.h"

#include "hotkey/LHHotKey.h"

#include <optional>

class QKeyEvent;

// A key press (KeyDown), a modifier key's press or release (FlagsChanged), or nothing: for the
// release of an ordinary key or of Caps Lock, a key the position table lacks, and a modifier
// key's auto-repeat.
LHGLOBALHOTKEYKIT_EXPORT std::optional<LHHotKeyEvent>
LHHotKeyEventFromKeyEvent(const QKeyEvent &event);

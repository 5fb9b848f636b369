// The character the user's current keyboard layout puts on a key, read from the X server's keymap.
#pragma once

#include <QString>

// The key's level-one symbol as text; empty for a dead key, a key without a symbol, or when there
// is no X server (no layout). Main thread only.
QString LHKeyboardLayoutCharacterForKeyCode(quint16 keyCode);

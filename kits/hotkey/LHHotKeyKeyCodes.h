// Stored key codes (the ANSI keyboard's virtual key codes) to the Linux input layer's codes of the
// key at the same position; an X server's key code is that code + 8.
#pragma once

#include <QtGlobal>

#include <optional>

// The X key code of a stored key code; nothing for a key that has no X key code (Function).
std::optional<quint8> LHX11KeyCodeForKeyCode(quint16 keyCode);
// The stored key code of the key at an X key code's position; nothing for a key the table lacks.
std::optional<quint16> LHKeyCodeForX11KeyCode(quint32 x11KeyCode);

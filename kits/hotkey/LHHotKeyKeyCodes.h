// Stored key codes (the ANSI keyboard's virtual key codes) to the Linux input layer's codes of the
// key at the same position; an X server's key code is that code + 8.
#pragma once

#include <QtGlobal>

#include <optional>

// The X key code of a stored key code; nothing for a key that has no X key code (Function).
std::optional<quint8> LHX11KeyCodeForKeyCode(quint16 keyCode);

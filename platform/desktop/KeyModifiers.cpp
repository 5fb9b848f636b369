#include "KeyModifiers.h"

#include <QKeyEvent>

namespace platform {

namespace {

// X11's LockMask in a key event's state.
constexpr quint32 X11LockMask = 1u << 1;

} // namespace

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
    const int key = event.key();
    // Qt's codes of printable keys are their Unicode values (letters upper case).
    if (key <= 0 || key >= Qt::Key_Escape || key == Qt::Key_unknown)
        return {};
    const char32_t character = char32_t(key);
    return QString::fromUcs4(&character, 1).toLower();
}

} // namespace platform

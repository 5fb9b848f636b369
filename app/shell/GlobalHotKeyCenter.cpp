/*
 * Passes hot-key calls on to an LHHotKeyCenter, which it points to but does not delete, and
 * reduces the outcome of a registration to a flag and a reason. The reason of the latest attempt
 * is kept for later queries; a success empties it.
 */
#include "GlobalHotKeyCenter.h"

#include "hotkey/LHHotKeyCenter.h"

namespace {

// An equal combination (the same keys, other device bits) is registered already.
const QString AlreadyRegisteredReason = QStringLiteral("already registered");

} // namespace

GlobalHotKeyCenter::GlobalHotKeyCenter(LHHotKeyCenter *center)
    : m_center(center ? center : LHHotKeyCenter::sharedHotKeyCenter())
{ }

bool GlobalHotKeyCenter::hasRegisteredHotKey(quint16 keyCode, quint64 modifierFlags) const
{
    return m_center->hasRegisteredHotKeyWithKeyCodeModifierFlags(keyCode, modifierFlags);
}

HotKeyRegistration GlobalHotKeyCenter::registerHotKey(const GlobalHotKey &hotKey)
{
    // Copied into the handler, which can run after hotKey is gone; calling an empty std::function
    // would throw, hence the check.
    std::function<void()> task = hotKey.task;
    const LHHotKeyPtr registered = m_center->registerHotKeyWithKeyCodeModifierFlagsTask(
        hotKey.keyCode, hotKey.modifierFlags, [task](const LHHotKeyEvent &) {
            if (task)
                task();
        });
    HotKeyRegistration registration;
    // An object without a hotKeyRef() counts as a failure, and is reported below as already
    // registered.
    registration.registered = registered && registered->hotKeyRef();
    if (registration.registered)
        m_lastFailureReason.clear();
    else
        m_lastFailureReason =
            registered || hasRegisteredHotKey(hotKey.keyCode, hotKey.modifierFlags)
            ? AlreadyRegisteredReason
            : m_center->lastRegistrationFailureReason();
    registration.failureReason = m_lastFailureReason;
    return registration;
}

void GlobalHotKeyCenter::unregisterHotKey(quint16 keyCode, quint64 modifierFlags)
{
    m_center->unregisterHotKeyWithKeyCodeModifierFlags(keyCode, modifierFlags);
}

void GlobalHotKeyCenter::unregisterAllHotKeys()
{
    m_center->unregisterAllHotKeys();
}

QString GlobalHotKeyCenter::lastFailureReason() const
{
    return m_lastFailureReason;
}

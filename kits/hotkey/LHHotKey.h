// One system-wide key combination and what it does when it fires: an action sent to a target, or
// a task. Key codes and modifier masks are the stored ones (platform/desktop/KeyModifiers.h).
#pragma once

#include "lhglobalhotkeykit_export.h"

#include <QByteArray>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

// The key-up event a hot key fires with: the released combination's key code, the modifiers held
// at the release, where the pointer was and when it happened. The recorder field reads key
// presses and modifier changes in the same form.
struct LHGLOBALHOTKEYKIT_EXPORT LHHotKeyEvent
{
    static constexpr int KeyDown = 10;
    static constexpr int KeyUp = 11;
    // A modifier key went down or up; the mask is the state after it.
    static constexpr int FlagsChanged = 12;
    int type = KeyUp;
    QPointF locationInWindow;
    quint64 modifierFlags = 0;
    // Seconds, on the X server's clock.
    double timestamp = 0;
    qint64 windowNumber = -1;
    QString characters;
    QString charactersIgnoringModifiers;
    bool isARepeat = false;
    quint16 keyCode = 0;
};

class LHHotKey;
using LHHotKeyPtr = std::shared_ptr<LHHotKey>;

class LHGLOBALHOTKEYKIT_EXPORT LHHotKey
{
public:
    using Task = std::function<void(const LHHotKeyEvent &event)>;

    static LHHotKeyPtr hotKeyWithKeyCodeModifierFlagsTask(quint16 keyCode, quint64 modifierFlags,
                                                          Task task);

    // The service's reference while registered; empty otherwise.
    std::optional<quint64> hotKeyRef() const { return _hotKeyRef; }
    quint32 hotKeyID() const { return _hotKeyID; }
    QObject *target() const { return _target; }
    // The name of a method of the target that takes no argument or the sender (a QVariant).
    QByteArray action() const { return _action; }
    QVariant object() const { return _object; }
    const Task &task() const { return _task; }
    quint16 keyCode() const { return _keyCode; }
    quint64 modifierFlags() const { return _modifierFlags; }
    QString userDisplayableActionPurposeDescription() const
    {
        return _userDisplayableActionPurposeDescription;
    }
    bool isSystemReservedHotKey() const { return _isSystemReservedHotKey; }

    void _setTarget(QObject *target) { _target = target; }
    void _setAction(const QByteArray &action) { _action = action; }
    void _setObject(const QVariant &object) { _object = object; }
    void _setTask(Task task) { _task = std::move(task); }
    void _setKeyCode(quint16 keyCode) { _keyCode = keyCode; }
    void _setModifierFlags(quint64 modifierFlags) { _modifierFlags = modifierFlags; }
    void setUserDisplayableActionPurposeDescription(const QString &text)
    {
        _userDisplayableActionPurposeDescription = text;
    }
    void setIsSystemReservedHotKey(bool reserved) { _isSystemReservedHotKey = reserved; }

    // Identity: the key code and the device-independent modifier bits (16-31).
    size_t hash() const;
    bool isEqual(const LHHotKey &other) const;
    QString description() const;

    // Sends the action when the target has it, else runs the task.
    void invokeWithEvent(const LHHotKeyEvent &event) const;

private:
    friend class LHHotKeyCenter;
    friend struct LHHotKeyTestAccess;

    std::optional<quint64> _hotKeyRef;
    quint32 _hotKeyID = 0;
    QPointer<QObject> _target;
    QByteArray _action;
    QVariant _object;
    Task _task;
    quint16 _keyCode = 0;
    quint64 _modifierFlags = 0;
    QString _userDisplayableActionPurposeDescription;
    bool _isSystemReservedHotKey = false;
};

// Hash and equality of hot keys held by pointer, for the centre's set.
struct LHHotKeyIdentityHash
{
    size_t operator()(const LHHotKeyPtr &hotKey) const { return hotKey->hash(); }
};
struct LHHotKeyIdentityEqual
{
    bool operator()(const LHHotKeyPtr &a, const LHHotKeyPtr &b) const { return a->isEqual(*b); }
};

/*
 * Builds a hot key, compares it, describes it as text and fires it. Two hot keys are equal when
 * their key codes and upper modifier bits agree, whatever they invoke; hash and isEqual must keep
 * using the same mask, or sets of hot keys break. Firing looks the action up by name in the
 * target's Qt meta-object and falls back to the task.
 */
#include "LHHotKey.h"

#include "platform/desktop/KeyModifiers.h"

#include <QMetaMethod>
#include <QMetaObject>
#include <QStringList>

namespace {

// Only the modifier bits that name keys decide identity; device bits (left or right key) do not.
constexpr quint64 HotKeyIdentityMask = 0xFFFF0000ull;

// The target's method named `action` that takes nothing or the sender; -1 when it has none.
int hotKeyActionMethodIndex(const QObject *target, const QByteArray &action)
{
    const QMetaObject *meta = target->metaObject();
    // The QVariant form is tried first, so a target with both overloads gets the object. The
    // action is a bare name, as the parentheses are added here.
    for (const QByteArray &signature : {action + "(QVariant)", action + "()"}) {
        const int index = meta->indexOfMethod(signature.constData());
        if (index >= 0)
            return index;
    }
    return -1;
}

} // namespace

LHHotKeyPtr LHHotKey::hotKeyWithKeyCodeModifierFlagsTask(quint16 keyCode, quint64 modifierFlags,
                                                         Task task)
{
    auto hotKey = std::make_shared<LHHotKey>();
    hotKey->_setKeyCode(keyCode);
    hotKey->_setModifierFlags(modifierFlags);
    hotKey->_setTask(std::move(task));
    return hotKey;
}

// The key code fills bits 0-15 and the masked modifiers bits 16-31, so they cannot overlap: key
// code 0x31 with flags 0x100108 gives 0x100031.
size_t LHHotKey::hash() const
{
    return size_t((quint32(_modifierFlags) & quint32(HotKeyIdentityMask)) | _keyCode);
}

bool LHHotKey::isEqual(const LHHotKey &other) const
{
    return _keyCode == other._keyCode &&
        (_modifierFlags & HotKeyIdentityMask) == (other._modifierFlags & HotKeyIdentityMask);
}

QString LHHotKey::description() const
{
    QStringList flags;
    if (_modifierFlags & platform::KeyModifierControl)
        flags << QStringLiteral("NSControlKeyMask");
    if (_modifierFlags & platform::KeyModifierCommand)
        flags << QStringLiteral("NSCommandKeyMask");
    if (_modifierFlags & platform::KeyModifierShift)
        flags << QStringLiteral("NSShiftKeyMask");
    if (_modifierFlags & platform::KeyModifierOption)
        flags << QStringLiteral("NSAlternateKeyMask");
    const QString invokes = (_target && !_action.isEmpty())
        ? QStringLiteral("[%1 %2]").arg(QString::fromLatin1(_target->metaObject()->className()),
                                        QString::fromLatin1(_action))
        : QStringLiteral("(block)");
    return QStringLiteral("<LHHotKey: 0x%1>\n\t(key: %2\n\tflags: (%3)\n\tinvokes: %4)")
        .arg(quintptr(this), 0, 16)
        .arg(_keyCode)
        .arg(flags.join(QStringLiteral(" | ")), invokes);
}

void LHHotKey::invokeWithEvent(const LHHotKeyEvent &event) const
{
    // A destroyed target reads as null here, so its hot key falls through to the task, as it does
    // when the method is not found.
    if (_target && !_action.isEmpty()) {
        const int index = hotKeyActionMethodIndex(_target, _action);
        if (index >= 0) {
            const QMetaMethod method = _target->metaObject()->method(index);
            // The method receives the stored object, not the event; only a task sees the event.
            if (method.parameterCount() == 1)
                method.invoke(_target, Qt::DirectConnection, Q_ARG(QVariant, _object));
            else
                method.invoke(_target, Qt::DirectConnection);
            return;
        }
    }
    if (_task)
        _task(event);
}

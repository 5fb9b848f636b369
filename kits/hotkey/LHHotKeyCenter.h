// The process's registry of system-wide hot keys: registers them with the hot-key service under
// identifiers that are never reused, and fires the one the service reports released. Main thread
// only.
#pragma once

#include "LHHotKey.h"
#include "LHHotKeyService.h"
#include "lhglobalhotkeykit_export.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <unordered_set>

using LHHotKeySet = std::unordered_set<LHHotKeyPtr, LHHotKeyIdentityHash, LHHotKeyIdentityEqual>;

// The signature every hot key of the process is registered under ('htk1').
inline constexpr quint32 LHHotKeySignature = 0x68746B31;

class LHGLOBALHOTKEYKIT_EXPORT LHHotKeyCenter
{
public:
    using Matcher = std::function<bool(const LHHotKeyPtr &hotKey)>;

    // The program's centre, on the system's service; made on first use, which must come after
    // the application object (the service is chosen by the application's platform).
    static LHHotKeyCenter *sharedHotKeyCenter();
    // A centre of its own on `service` (tests, or a second registry).
    explicit LHHotKeyCenter(std::unique_ptr<LHHotKeyService> service);
    ~LHHotKeyCenter();
    LHHotKeyCenter(const LHHotKeyCenter &) = delete;
    LHHotKeyCenter &operator=(const LHHotKeyCenter &) = delete;

    // The hot key, registered; the argument unchanged when an equal one is registered already;
    // null when the service refused it.
    LHHotKeyPtr registerHotKey(const LHHotKeyPtr &hotKey);
    LHHotKeyPtr registerHotKeyWithKeyCodeModifierFlagsTask(quint16 keyCode, quint64 modifierFlags,
                                                           LHHotKey::Task task);
    LHHotKeyPtr registerHotKeyWithKeyCodeModifierFlagsTargetActionObject(quint16 keyCode,
                                                                         quint64 modifierFlags,
                                                                         QObject *target,
                                                                         const QByteArray &action,
                                                                         const QVariant &object);

    // Exactly this key code and this whole modifier mask.
    bool hasRegisteredHotKeyWithKeyCodeModifierFlags(quint16 keyCode, quint64 modifierFlags) const;
    LHHotKeySet hotKeysMatching(const Matcher &matcher) const;
    // The hot keys the service holds.
    LHHotKeySet registeredHotKeys() const;

    void unregisterHotKey(const LHHotKeyPtr &hotKey);
    void unregisterHotKeysMatching(const Matcher &matcher);
    void unregisterHotKeysWithTarget(const QObject *target);
    void unregisterHotKeysWithTargetAction(const QObject *target, const QByteArray &action);
    void unregisterHotKeyWithKeyCodeModifierFlags(quint16 keyCode, quint64 modifierFlags);
    void unregisterAllHotKeys();

    // Why the last refused registration was refused; empty once one succeeds.
    QString lastRegistrationFailureReason() const { return m_lastRegistrationFailureReason; }
    // Why the service last refused this combination (same keys, device bits aside); empty when
    // it never did or has registered it since. Kept for whoever shows the combination later.
    QString registrationFailureReasonForKeyCodeModifierFlags(quint16 keyCode,
                                                             quint64 modifierFlags) const;
    quint32 nextHotKeyID() const { return _nextHotKeyID; }

private:
    friend struct LHHotKeyTestAccess;

    LHHotKeySet _registeredHotKeys;
    quint32 _nextHotKeyID = 1;
    std::unique_ptr<LHHotKeyService> m_service;
    QString m_lastRegistrationFailureReason;
    // By the combination's identity (see LHHotKeyIdentityHash).
    QHash<quint64, QString> m_refusals;
};

// The handler the centre installs in its service: fires the released hot key of the centre given
// as user data. Always answers 0 (handled).
LHGLOBALHOTKEYKIT_EXPORT int hk_hotKeyHandler(void *handlerCallRef,
                                              const LHHotKeyServiceEvent &event, void *userData);

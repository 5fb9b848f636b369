// What the centre needs of the system's hot-key service: register a key combination under a
// (signature, identifier) pair, unregister it by reference, and report released hot keys on the
// main thread. The X11 service grabs keys; tests hand the centre a service of their own.
#pragma once

#include "lhglobalhotkeykit_export.h"

#include <QPointF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The service's pair for a registered hot key.
struct LHEventHotKeyID
{
    quint32 signature = 0;
    quint32 id = 0;
};

// A released hot key, as the service reports it.
struct LHHotKeyServiceEvent
{
    LHEventHotKeyID hotKeyID;
    QPointF location;
    // The stored modifier mask of the keys held at the release.
    quint64 modifierFlags = 0;
    double timestamp = 0;
};

// Why a registration was refused, shown by the hot-key settings.
LHGLOBALHOTKEYKIT_EXPORT extern const QString LHHotKeyHeldByAnotherProgramReason;
LHGLOBALHOTKEYKIT_EXPORT extern const QString LHHotKeyNoX11DisplayReason;
LHGLOBALHOTKEYKIT_EXPORT extern const QString LHHotKeyNoKeyCodeReason;

class LHGLOBALHOTKEYKIT_EXPORT LHHotKeyService
{
public:
    // Answers a status; 0 is handled.
    using EventHandler = std::function<int(const LHHotKeyServiceEvent &event)>;

    virtual ~LHHotKeyService();
    virtual void installEventHandler(EventHandler handler) = 0;
    // The reference of the registration, or nothing with the reason in `failureReason`.
    virtual std::optional<quint64> registerEventHotKey(quint16 keyCode, quint64 modifierFlags,
                                                       LHEventHotKeyID hotKeyID,
                                                       QString *failureReason) = 0;
    virtual void unregisterEventHotKey(quint64 reference) = 0;

    // The X11 service when the program runs on an X server, else one that refuses everything
    // (Wayland, offscreen).
    static std::unique_ptr<LHHotKeyService> createSystemService();
};

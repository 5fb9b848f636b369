// The hot-key service on an X server: passive key grabs on the root window over Qt's own xcb
// connection. A hot key fires when its key is released, once however long it was held.
#pragma once

#include "LHHotKeyService.h"

#include <QHash>
#include <QList>

#include <memory>

class LHX11HotKeyService final : public LHHotKeyService
{
public:
    // Null when the program does not run on an X server.
    static std::unique_ptr<LHX11HotKeyService> create();
    ~LHX11HotKeyService() override;

    void installEventHandler(EventHandler handler) override;
    std::optional<quint64> registerEventHotKey(quint16 keyCode, quint64 modifierFlags,
                                               LHEventHotKeyID hotKeyID,
                                               QString *failureReason) override;
    void unregisterEventHotKey(quint64 reference) override;

private:
    class EventFilter;
    struct Registration
    {
        LHEventHotKeyID hotKeyID;
        quint8 x11KeyCode = 0;
        quint16 x11Modifiers = 0;
        // Every grabbed state: the modifiers alone and with Lock, NumLock or both.
        QList<quint16> grabbedStates;
    };

    explicit LHX11HotKeyService(void *connection);
    // Reads the Num Lock modifier and asks for detectable auto-repeat, once.
    void prepareKeyboard();
    QList<quint16> statesToGrab(quint16 x11Modifiers) const;
    // Grabs every state or none; false when another client holds any of them.
    bool grab(quint8 x11KeyCode, const QList<quint16> &states);
    void ungrab(quint8 x11KeyCode, const QList<quint16> &states);
    bool handleEvent(void *event);
    void regrabAfterMappingChange();

    void *m_connection = nullptr;
    quint32 m_root = 0;
    bool m_keyboardPrepared = false;
    quint16 m_numLockMask = 0;
    quint8 m_xkbFirstEvent = 0;
    EventHandler m_handler;
    QHash<quint64, Registration> m_registrations;
    quint64 m_nextReference = 1;
    // The key whose press matched a hot key, waiting for its release.
    quint8 m_pressedKeyCode = 0;
    quint64 m_pressedReference = 0;
    std::unique_ptr<EventFilter> m_filter;
};

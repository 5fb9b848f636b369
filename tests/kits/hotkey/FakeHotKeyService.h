// A hot-key service that records what the centre asks of it and reports releases on request, so
// that the centre's rules run without an X server.
#pragma once

#include "hotkey/LHHotKeyCenter.h"
#include "hotkey/LHHotKeyService.h"

#include <QHash>
#include <QList>
#include <QTest>

// Records what the centre asks of the service and reports releases on request.
class FakeHotKeyService final : public LHHotKeyService
{
public:
    struct Grab
    {
        quint16 keyCode;
        quint64 modifierFlags;
        LHEventHotKeyID hotKeyID;
    };

    void installEventHandler(EventHandler handler) override { handler_ = std::move(handler); }
    std::optional<quint64> registerEventHotKey(quint16 keyCode, quint64 modifierFlags,
                                               LHEventHotKeyID hotKeyID,
                                               QString *failureReason) override
    {
        if (refuseNext) {
            refuseNext = false;
            *failureReason = LHHotKeyHeldByAnotherProgramReason;
            return std::nullopt;
        }
        const quint64 reference = nextReference++;
        grabs.insert(reference, {keyCode, modifierFlags, hotKeyID});
        return reference;
    }
    void unregisterEventHotKey(quint64 reference) override
    {
        QVERIFY(grabs.remove(reference));
        unregistered.append(reference);
    }

    int release(quint32 id, quint64 modifierFlags = 0, double timestamp = 0)
    {
        LHHotKeyServiceEvent event;
        event.hotKeyID = {LHHotKeySignature, id};
        event.location = QPointF(12, 34);
        event.modifierFlags = modifierFlags;
        event.timestamp = timestamp;
        return handler_(event);
    }

    bool refuseNext = false;
    QHash<quint64, Grab> grabs;
    QList<quint64> unregistered;

private:
    EventHandler handler_;
    quint64 nextReference = 500;
};

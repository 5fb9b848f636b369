/*
 * Chooses the hot-key service at run time: the X11 one if it can be created, otherwise a
 * substitute that refuses each registration with a reason. Callers get an object either way and
 * need no null check.
 */
#include "LHHotKeyService.h"

#include "LHX11HotKeyService.h"

#include <QGuiApplication>

const QString LHHotKeyHeldByAnotherProgramReason = QStringLiteral("held by another program");
const QString LHHotKeyNoX11DisplayReason = QStringLiteral("no X11 display");
const QString LHHotKeyNoKeyCodeReason = QStringLiteral("no key code for this key");

LHHotKeyService::~LHHotKeyService() = default;

namespace {

// Without an X server nothing can be grabbed system-wide.
class LHUnavailableHotKeyService final : public LHHotKeyService
{
public:
    void installEventHandler(EventHandler) override { }
    std::optional<quint64> registerEventHotKey(quint16, quint64, LHEventHotKeyID,
                                               QString *failureReason) override
    {
        // Callers that don't need the reason may pass null.
        if (failureReason)
            *failureReason = LHHotKeyNoX11DisplayReason;
        return std::nullopt;
    }
    // No registration succeeds here, so no reference exists that would need releasing.
    void unregisterEventHotKey(quint64) override { }
};

} // namespace

std::unique_ptr<LHHotKeyService> LHHotKeyService::createSystemService()
{
    if (auto x11 = LHX11HotKeyService::create())
        return x11;
    return std::make_unique<LHUnavailableHotKeyService>();
}

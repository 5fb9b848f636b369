// The hot-key centre the application delegate uses: the hot-key kit's centre behind the
// delegate's small interface.
#pragma once

#include "shell/AppPartners.h"

class LHHotKeyCenter;

class GlobalHotKeyCenter final : public HotKeyCenter
{
public:
    // The kit's shared centre unless another is given.
    explicit GlobalHotKeyCenter(LHHotKeyCenter *center = nullptr);

    bool hasRegisteredHotKey(quint16 keyCode, quint64 modifierFlags) const override;
    HotKeyRegistration registerHotKey(const GlobalHotKey &hotKey) override;
    void unregisterHotKey(quint16 keyCode, quint64 modifierFlags) override;
    void unregisterAllHotKeys() override;
    QString lastFailureReason() const override;

private:
    LHHotKeyCenter *m_center;
    QString m_lastFailureReason;
};

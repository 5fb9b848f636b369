// Merges many requests for one piece of work into one run: every trigger() made before the
// handler starts leads to a single call, made on the trigger's own thread (normally the main
// thread) in a later event-loop turn, or after a delay counted from the first trigger. A trigger
// during or after the handler asks for another run. Results that workers deliver one by one
// are handled together this way.
#pragma once

#include "lhplatform_export.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>

namespace platform {

class LHPLATFORM_EXPORT CoalescingTrigger : public QObject
{
public:
    // Create it on the thread where `handler` must run. A pending run is dropped with the trigger.
    explicit CoalescingTrigger(std::function<void()> handler, QObject *parent = nullptr);
    CoalescingTrigger(double delaySeconds, std::function<void()> handler,
                      QObject *parent = nullptr);
    ~CoalescingTrigger() override;

    // Thread-safe; never runs the handler inline.
    void trigger();
    // A run was asked for and the handler has not yet started it.
    bool isPending() const { return m_pending.load(std::memory_order_acquire); }

    double delay() const { return m_delaySeconds; }

protected:
    bool event(QEvent *event) override;

private:
    void fire();

    std::function<void()> m_handler;
    double m_delaySeconds = 0;
    QTimer m_timer;
    std::atomic<bool> m_pending {false};
};

} // namespace platform

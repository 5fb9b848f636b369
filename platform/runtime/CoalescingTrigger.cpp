#include "CoalescingTrigger.h"

#include "TsanAnnotations.h"

#include <QCoreApplication>
#include <QEvent>

namespace platform {

namespace {

QEvent::Type triggeredEventType()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

} // namespace

CoalescingTrigger::CoalescingTrigger(std::function<void()> handler, QObject *parent)
    : CoalescingTrigger(0, std::move(handler), parent)
{ }

CoalescingTrigger::CoalescingTrigger(double delaySeconds, std::function<void()> handler,
                                     QObject *parent)
    : QObject(parent)
    , m_handler(std::move(handler))
    , m_delaySeconds(std::max(0.0, delaySeconds))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(int(m_delaySeconds * 1000.0 + 0.5));
    connect(&m_timer, &QTimer::timeout, this, &CoalescingTrigger::fire);
}

CoalescingTrigger::~CoalescingTrigger() = default;

void CoalescingTrigger::trigger()
{
    // Only the first trigger since the last run posts; the rest ride on it.
    if (m_pending.exchange(true, std::memory_order_acq_rel))
        return;
    // The event is made before the release, so that its construction is ordered before its
    // use and deletion on the trigger's thread.
    auto *event = new QEvent(triggeredEventType());
    QB_TSAN_RELEASE(this);
    QCoreApplication::postEvent(this, event);
}

bool CoalescingTrigger::event(QEvent *event)
{
    // Before the event is read: it may have been made on a triggering thread.
    QB_TSAN_ACQUIRE(this);
    if (event->type() != triggeredEventType())
        return QObject::event(event);
    if (m_delaySeconds > 0)
        m_timer.start();
    else
        fire();
    return true;
}

void CoalescingTrigger::fire()
{
    // Cleared before the handler runs, so that a trigger made while it runs gets a run of its own;
    // the exchange also makes what the triggering threads wrote before triggering visible here.
    if (!m_pending.exchange(false, std::memory_order_acq_rel))
        return;
    if (m_handler)
        m_handler();
}

} // namespace platform

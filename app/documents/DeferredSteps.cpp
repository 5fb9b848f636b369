/*
 * Hands a step to the scheduler that tests set, or else to a single-shot timer of the event loop.
 */
#include "documents/DeferredSteps.h"

#include <QCoreApplication>
#include <QTimer>

namespace DeferredSteps {

namespace {
Scheduler &testScheduler()
{
    static Scheduler scheduler;
    return scheduler;
}
} // namespace

void runAfter(std::chrono::milliseconds delay, std::function<void()> step)
{
    // A copy, so the scheduler may be replaced while it runs.
    if (const Scheduler scheduler = testScheduler()) {
        scheduler(delay, std::move(step));
        return;
    }
    QTimer::singleShot(delay, QCoreApplication::instance(), std::move(step));
}

void setSchedulerForTesting(Scheduler scheduler)
{
    testScheduler() = std::move(scheduler);
}

} // namespace DeferredSteps

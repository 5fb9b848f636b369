// The document windows' delayed steps on the main queue (the key-window step, the return to
// accessory), through one seam so tests can run them on a clock of their own.
#pragma once

#include <QObject>

#include <chrono>
#include <functional>

namespace DeferredSteps {

using Scheduler = std::function<void(std::chrono::milliseconds delay, std::function<void()> step)>;

// Runs `step` on the main thread after `delay`.
void runAfter(std::chrono::milliseconds delay, std::function<void()> step);
// An empty function restores the event loop's timers.
void setSchedulerForTesting(Scheduler scheduler);

} // namespace DeferredSteps

// The one way tests and benchmarks wait for a condition: serve the event loop until it holds.
// Only Qt Core, so that the benchmarks can share it.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>

namespace fixtures {

using namespace std::chrono_literals;

// Long enough for a loaded machine; a wait that runs out is a failure, never a measurement.
constexpr std::chrono::milliseconds WaitTimeout = 30s;

// How a turn of the wait serves events. Poll lets the loop block until an event comes or a short
// interval passes (for conditions other threads change without posting an event), so idle-time
// work (QAbstractEventDispatcher::aboutToBlock) runs as in the application; Spin never blocks, so
// a benchmark sees the end of the awaited work soonest.
enum class Turn { Poll, Spin };

// `timeout` grown for a machine with more runnable work than cores, where everything a test waits
// for comes later: by the load per core (the last minute's), at most four times.
inline std::chrono::milliseconds scaledForLoad(std::chrono::milliseconds timeout)
{
    double load = 0;
    if (::getloadavg(&load, 1) != 1)
        return timeout;
    const double perCore = load / std::max(1, QThread::idealThreadCount());
    return std::chrono::milliseconds(
        qint64(double(timeout.count()) * std::clamp(perCore, 1.0, 4.0)));
}

// Serves events until `condition` holds; false when it still does not after `timeout` (scaled for
// the machine's load).
inline bool waitUntil(const std::function<bool()> &condition,
                      std::chrono::milliseconds timeout = WaitTimeout, Turn turn = Turn::Poll)
{
    constexpr auto PollInterval = 5ms;
    const QDeadlineTimer deadline(scaledForLoad(timeout));
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        if (turn == Turn::Spin) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        } else {
            // The timer bounds the sleep; any event ends it sooner.
            QTimer wake;
            wake.setSingleShot(true);
            wake.start(PollInterval);
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        // What the code under test handed to deleteLater() goes now, as it would in the
        // application's own loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

} // namespace fixtures

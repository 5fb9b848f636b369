// A repeating timer that fires on a thread of its own, so that its work never waits for the
// main thread. Its target is held weakly: once the target is gone the action no longer runs.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include <QVariantMap>

#include <functional>
#include <memory>

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHBackgroundTimer
{
public:
    // Runs on the timer's thread with the timer as the only argument.
    using Action = std::function<void(LHBackgroundTimer *timer)>;

    // `interval` and `leeway` in seconds; the action runs only while `target` lives.
    LHBackgroundTimer(double interval, std::weak_ptr<void> target, Action action,
                      QVariantMap userInfo = {}, double leeway = 0.25);
    // Invalidates the timer.
    ~LHBackgroundTimer();

    LHBackgroundTimer(const LHBackgroundTimer &) = delete;
    LHBackgroundTimer &operator=(const LHBackgroundTimer &) = delete;

    // Fires at once, then every interval until invalidated. A second call does nothing.
    void start();
    // Stops the timer. Once it returns no further action runs, and an action that was running
    // has ended (unless it is the caller itself). Any thread; a second call does nothing.
    void invalidate();

    bool didStart() const;
    bool isValid() const;
    double interval() const;
    double leeway() const;
    QVariantMap userInfo() const;

private:
    struct State;
    std::shared_ptr<State> d;
};

/*
 * Runs an action repeatedly on a dedicated thread until the timer is invalidated or its target
 * dies. The timer and the thread share one State: its mutex guards the two flags and the thread
 * handle, and its condition variable cuts a wait short on cancellation. start() launches the loop
 * at most once, and invalidate() raises the flag, wakes the loop and waits for it to end.
 */
#include "LHBackgroundTimer.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

struct LHBackgroundTimer::State
{
    double interval = 1.0;
    double leeway = 0.25;
    QVariantMap userInfo;
    std::weak_ptr<void> target;
    Action action;

    std::mutex mutex;
    std::condition_variable wake;
    bool started = false;
    bool cancelled = false;
    std::thread thread;
};

LHBackgroundTimer::LHBackgroundTimer(double interval, std::weak_ptr<void> target, Action action,
                                     QVariantMap userInfo, double leeway)
    : d(std::make_shared<State>())
{
    // Zero, negative and NaN intervals all become 0, which repeats the action without a pause.
    d->interval = interval > 0 ? interval : 0.0;
    d->leeway = leeway;
    d->userInfo = std::move(userInfo);
    d->target = std::move(target);
    d->action = std::move(action);
}

LHBackgroundTimer::~LHBackgroundTimer()
{
    invalidate();
}

void LHBackgroundTimer::start()
{
    // Held until the handle is stored in the state, so the new thread, which needs this mutex
    // first, cannot run an action that invalidates before the handle is there.
    std::lock_guard lock(d->mutex);
    if (d->started || d->cancelled)
        return;
    d->started = true;
    // The thread holds the state, not the timer: an action may invalidate and drop the timer.
    d->thread = std::thread([state = d, timer = this] {
        using Clock = std::chrono::steady_clock;
        const auto period = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(state->interval));
        // Due time of the next tick, initially now, so the first action runs at once. With a 1 s
        // interval, an action lasting 2.5 s from time 0 is followed by ticks at 2.5 and 3.5.
        auto next = Clock::now();
        std::unique_lock held(state->mutex);
        while (!state->cancelled) {
            // True means cancelled; a plain timeout gives false and goes on to the action.
            if (state->wake.wait_until(held, next, [&] { return state->cancelled; }))
                break;
            // The strong reference keeps the target alive while the action runs.
            const std::shared_ptr<void> target = state->target.lock();
            if (!target)
                break;
            // Unlocked for the action, which may itself call invalidate() or the getters that
            // lock.
            held.unlock();
            state->action(timer);
            held.lock();
            // A late tick is not made up for: the next one comes a whole period later.
            next = std::max(next + period, Clock::now());
        }
    });
}

void LHBackgroundTimer::invalidate()
{
    std::thread thread;
    {
        std::lock_guard lock(d->mutex);
        d->cancelled = true;
        // Taking the handle out under the lock leaves an empty one, so a later call has nothing to
        // join.
        thread = std::move(d->thread);
    }
    d->wake.notify_all();
    if (!thread.joinable())
        return;
    // From its own action the thread cannot be joined; it ends when the action returns.
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach();
    else
        thread.join();
}

bool LHBackgroundTimer::didStart() const
{
    std::lock_guard lock(d->mutex);
    return d->started;
}

// Reports only whether invalidate() was called; a loop that ended because its target died still
// counts as valid.
bool LHBackgroundTimer::isValid() const
{
    std::lock_guard lock(d->mutex);
    return !d->cancelled;
}

// Needs no lock, since the value is fixed in the constructor.
double LHBackgroundTimer::interval() const
{
    return d->interval;
}

double LHBackgroundTimer::leeway() const
{
    return d->leeway;
}

QVariantMap LHBackgroundTimer::userInfo() const
{
    return d->userInfo;
}

/*
 * Runs functions on the application object's thread: queued, after a delay, or while the caller
 * waits. The queued forms and syncOnMain() share post(), which needs an existing application
 * object and an event loop that turns. Delayed calls are timers owned by the caller's object,
 * marked with a property by which cancelPreviousPerformRequests() finds them.
 */
#include "MainQueue.h"

#include "TsanAnnotations.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QVariant>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace platform {

namespace {

// Tells pending performs from other timers the owner may have as children.
constexpr const char *PerformTimerProperty = "_qb_delayed_perform";

QObject *mainReceiver()
{
    QCoreApplication *app = QCoreApplication::instance();
    Q_ASSERT_X(app, "platform::mainQueue", "needs a QCoreApplication");
    return app;
}

void post(QObject *receiver, std::function<void()> fn)
{
    // The shared pointer gives the job one address for both annotations, released here and
    // acquired where it runs.
    auto job = std::make_shared<std::function<void()>>(std::move(fn));
    QB_TSAN_RELEASE(job.get());
    QMetaObject::invokeMethod(
        receiver,
        [job] {
            QB_TSAN_ACQUIRE(job.get());
            (*job)();
        },
        Qt::QueuedConnection);
}

} // namespace

void MainQueue::async(std::function<void()> fn)
{
    post(mainReceiver(), std::move(fn));
}

void MainQueue::async(QObject *context, std::function<void()> fn)
{
    // Tested when the job runs, not when it is queued, so a context destroyed in between drops the
    // job. The context should live on the main thread, or it could go between the test and the
    // call.
    QPointer<QObject> guard(context);
    post(mainReceiver(), [guard, fn = std::move(fn)] {
        if (guard)
            fn();
    });
}

MainQueue &mainQueue()
{
    static MainQueue queue;
    return queue;
}

bool isMainThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void syncOnMain(const std::function<void()> &fn)
{
    // Waiting on the main thread would block the very loop that has to run the job.
    if (isMainThread()) {
        fn();
        return;
    }
    // Our own wait rather than a blocking queued call, so that the hand-off back is made with
    // standard locks that ThreadSanitizer understands.
    struct Done
    {
        std::mutex mutex;
        std::condition_variable cv;
        bool finished = false;
    };
    // Shared, because the waiter may return and drop its reference while the job is still
    // notifying or unlocking.
    auto done = std::make_shared<Done>();
    // `fn` can be taken by reference because the caller stays in wait() until the call has ended.
    post(mainReceiver(), [done, &fn] {
        fn();
        std::lock_guard lock(done->mutex);
        done->finished = true;
        done->cv.notify_one();
    });
    std::unique_lock lock(done->mutex);
    // The predicate covers a job that finished before the wait began, and wake-ups without a
    // notification.
    done->cv.wait(lock, [&] { return done->finished; });
}

void afterDelay(QObject *owner, double seconds, std::function<void()> fn)
{
    Q_ASSERT(owner);
    auto *timer = new QTimer(owner);
    timer->setSingleShot(true);
    timer->setProperty(PerformTimerProperty, true);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, fn = std::move(fn)] {
        // The timer goes first, so that the perform may cancel or schedule others freely.
        timer->setProperty(PerformTimerProperty, false);
        // Deletion is deferred because this code runs inside the timer's own signal.
        timer->deleteLater();
        fn();
    });
    // Rounds to the nearest millisecond and lifts negative delays to 0: 0.0126 s gives 12.6 + 0.5,
    // cut to 13.
    timer->start(std::max(0, int(seconds * 1000.0 + 0.5)));
}

void cancelPreviousPerformRequests(QObject *owner)
{
    if (!owner)
        return;
    const auto timers = owner->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
    for (QTimer *timer : timers) {
        if (timer->property(PerformTimerProperty).toBool()) {
            timer->stop();
            // The timer stays a child until its deferred deletion, so the mark is cleared to keep
            // a second cancel from taking it again.
            timer->setProperty(PerformTimerProperty, false);
            timer->deleteLater();
        }
    }
}

} // namespace platform

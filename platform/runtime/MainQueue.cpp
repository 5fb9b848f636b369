#include "MainQueue.h"

#include "TsanAnnotations.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

namespace {

constexpr const char *PerformTimerProperty = "_qb_delayed_perform";

// One piece of work for the main thread, posted as an event of its own: the hand-off is announced
// to ThreadSanitizer once the event is complete, and the main thread reads nothing of it before
// taking that announcement. (A queued functor is built inside Qt after any announcement could
// be made, so its captures would look unsynchronised.)
class JobEvent : public QEvent
{
public:
    explicit JobEvent(std::function<void()> fn)
        : QEvent(jobType())
        , job(std::move(fn))
    { }

    static QEvent::Type jobType()
    {
        static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
        return type;
    }

    std::function<void()> job;
};

class JobReceiver : public QObject
{
protected:
    void customEvent(QEvent *event) override
    {
        QB_TSAN_ACQUIRE(event);
        if (event->type() == JobEvent::jobType())
            static_cast<JobEvent *>(event)->job();
    }
};

// A thread waiting in syncOnMain() for its call to run.
struct SyncWait
{
    std::mutex mutex;
    std::condition_variable cv;
    bool finished = false;
    bool ran = false;
};

// The queue is open while an application runs it. Qt deletes the events still queued when the
// application goes, and does so holding its posted-event lock: a job that owns the last reference
// to an object with events or timers of its own (a cache with its triggers) would end that object
// there, and the object's own clean-up would wait for the same lock for ever. So the queue closes
// before that, on the main thread, and drops its jobs outside Qt's lock.
struct QueueState
{
    // Held while posting, so that no job arrives after the queue has closed; taken before Qt's
    // own lock, never the other way round.
    std::mutex mutex;
    bool open = false;
    bool everOpened = false;
    JobReceiver *receiver = nullptr;
    std::vector<std::shared_ptr<SyncWait>> waits;
    // Work handed over once the queue has closed: nothing will run it, and ending it on the
    // thread that handed it over could end main-thread objects there, so it is kept (and ended
    // when a later application opens the queue again).
    std::vector<std::function<void()>> abandoned;
};

QueueState &queueState()
{
    // Never destroyed: threads may hand over work until the process ends.
    static auto *s = new QueueState;
    return *s;
}

void closeMainQueue()
{
    QueueState &s = queueState();
    std::vector<std::shared_ptr<SyncWait>> waits;
    {
        std::lock_guard lock(s.mutex);
        s.open = false;
        waits.swap(s.waits);
    }
    // First the threads that wait for the main thread go on without it: ending the jobs below
    // may end objects that wait for those threads.
    for (const std::shared_ptr<SyncWait> &wait : waits) {
        std::lock_guard lock(wait->mutex);
        wait->finished = true;
        wait->cv.notify_all();
    }
    // Qt deletes what this removes after letting go of its lock.
    if (s.receiver)
        QCoreApplication::removePostedEvents(s.receiver, JobEvent::jobType());
}

// From every application's constructor, on the main thread.
void openMainQueue()
{
    QueueState &s = queueState();
    std::vector<std::function<void()>> abandoned;
    {
        std::lock_guard lock(s.mutex);
        // Lives as long as the process: work may be handed over until the very end.
        if (!s.receiver)
            s.receiver = new JobReceiver;
        s.open = true;
        s.everOpened = true;
        abandoned.swap(s.abandoned);
    }
    qAddPostRoutine(closeMainQueue);
}

// Posts `fn` to the main thread; with the queue closed, keeps it unrun. Call with the state
// locked.
void postLocked(QueueState &s, std::function<void()> fn)
{
    Q_ASSERT_X(s.everOpened, "platform::mainQueue", "needs a QCoreApplication");
    if (!s.open) {
        s.abandoned.push_back(std::move(fn));
        return;
    }
    auto *event = new JobEvent(std::move(fn));
    QB_TSAN_RELEASE(event);
    QCoreApplication::postEvent(s.receiver, event);
}

void post(std::function<void()> fn)
{
    QueueState &s = queueState();
    std::lock_guard lock(s.mutex);
    postLocked(s, std::move(fn));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(openMainQueue)

void MainQueue::async(std::function<void()> fn)
{
    post(std::move(fn));
}

void MainQueue::async(QObject *context, std::function<void()> fn)
{
    QPointer<QObject> guard(context);
    post([guard, fn = std::move(fn)] {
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

bool syncOnMain(const std::function<void()> &fn)
{
    if (isMainThread()) {
        fn();
        return true;
    }
    // Our own wait rather than a blocking queued call, so that the hand-off back is made with
    // standard locks that ThreadSanitizer understands.
    auto wait = std::make_shared<SyncWait>();
    QueueState &s = queueState();
    {
        std::lock_guard lock(s.mutex);
        if (!s.open)
            return false;
        s.waits.push_back(wait);
        postLocked(s, [wait, &fn] {
            fn();
            std::lock_guard waitLock(wait->mutex);
            wait->finished = true;
            wait->ran = true;
            wait->cv.notify_one();
        });
    }
    bool ran = false;
    {
        std::unique_lock lock(wait->mutex);
        wait->cv.wait(lock, [&] { return wait->finished; });
        ran = wait->ran;
    }
    std::lock_guard lock(s.mutex);
    s.waits.erase(std::remove(s.waits.begin(), s.waits.end(), wait), s.waits.end());
    return ran;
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
        timer->deleteLater();
        fn();
    });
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
            timer->setProperty(PerformTimerProperty, false);
            timer->deleteLater();
        }
    }
}

} // namespace platform

#include "MainQueue.h"

#include "TsanAnnotations.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QVariant>

#include <condition_variable>
#include <memory>
#include <mutex>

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

QObject *mainReceiver()
{
    QCoreApplication *app = QCoreApplication::instance();
    Q_ASSERT_X(app, "platform::mainQueue", "needs a QCoreApplication");
    // Lives as long as the process: work may be posted until the very end.
    static JobReceiver *receiver = [app] {
        auto *made = new JobReceiver;
        made->moveToThread(app->thread());
        return made;
    }();
    return receiver;
}

void post(QObject *receiver, std::function<void()> fn)
{
    auto *event = new JobEvent(std::move(fn));
    QB_TSAN_RELEASE(event);
    QCoreApplication::postEvent(receiver, event);
}

} // namespace

void MainQueue::async(std::function<void()> fn)
{
    post(mainReceiver(), std::move(fn));
}

void MainQueue::async(QObject *context, std::function<void()> fn)
{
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
    auto done = std::make_shared<Done>();
    post(mainReceiver(), [done, &fn] {
        fn();
        std::lock_guard lock(done->mutex);
        done->finished = true;
        done->cv.notify_one();
    });
    std::unique_lock lock(done->mutex);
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

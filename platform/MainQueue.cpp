#include "MainQueue.h"

#include "TsanAnnotations.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QVariant>

#include <memory>

namespace platform {

namespace {

constexpr const char *PerformTimerProperty = "_qb_delayed_perform";

QObject *mainReceiver()
{
    QCoreApplication *app = QCoreApplication::instance();
    Q_ASSERT_X(app, "platform::mainQueue", "needs a QCoreApplication");
    return app;
}

void post(QObject *receiver, std::function<void()> fn)
{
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
    auto job = std::make_shared<std::function<void()>>(fn);
    QB_TSAN_RELEASE(job.get());
    QMetaObject::invokeMethod(
        mainReceiver(),
        [job] {
            QB_TSAN_ACQUIRE(job.get());
            (*job)();
            QB_TSAN_RELEASE(job.get());
        },
        Qt::BlockingQueuedConnection);
    QB_TSAN_ACQUIRE(job.get());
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

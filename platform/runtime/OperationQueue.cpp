#include "OperationQueue.h"

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <pthread.h>

namespace platform {

namespace {

// Worker threads shared by every queue. Threads are made on demand and leave after a while
// without work. Standard threads and locks keep the hand-offs visible to ThreadSanitizer.
class WorkerPool
{
public:
    static WorkerPool &instance()
    {
        // Never destroyed: detached workers may still be finishing when static objects go.
        static auto *pool = new WorkerPool;
        return *pool;
    }

    void run(std::function<void()> job)
    {
        std::unique_lock lock(m_mutex);
        m_jobs.push_back(std::move(job));
        m_queued.store(m_jobs.size(), std::memory_order_release);
        const qsizetype waiting = qsizetype(m_jobs.size());
        // A worker still looking for work takes the job without being woken.
        if (waiting <= m_looking)
            return;
        // Idle workers that have not yet woken still count: each takes one waiting job. Woken
        // once the lock is free: woken under it, the worker would wake only to wait for it, and
        // be woken a second time as it is released.
        if (waiting <= m_looking + m_sleeping) {
            lock.unlock();
            m_wake.notify_one();
            return;
        }
        ++m_threads;
        lock.unlock();
        std::thread([this] { workerLoop(); }).detach();
    }

private:
    static constexpr auto IdleExpiry = std::chrono::seconds(30);

    void workerLoop()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            while (m_jobs.empty()) {
                ++m_looking;
                lock.unlock();
                spinForWork();
                lock.lock();
                --m_looking;
                ++m_sleeping;
                const bool woke =
                    m_wake.wait_for(lock, IdleExpiry, [this] { return !m_jobs.empty(); });
                --m_sleeping;
                if (!woke) {
                    --m_threads;
                    return;
                }
            }
            std::function<void()> job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_queued.store(m_jobs.size(), std::memory_order_release);
            lock.unlock();
            job();
            job = nullptr;
            lock.lock();
        }
    }

    // A job handed over in a chain of hops (main thread, worker, main thread, ...) comes within
    // microseconds of the previous one, and a sleeping thread takes far longer to wake than
    // that: a worker out of work looks for more for a moment before it sleeps.
    void spinForWork()
    {
        const auto until = std::chrono::steady_clock::now() + SpinTime;
        while (m_queued.load(std::memory_order_acquire) == 0 &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
    }

    static constexpr auto SpinTime = std::chrono::microseconds(200);

    std::atomic<size_t> m_queued {0};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    int m_threads = 0;
    // Idle workers: looking for work a moment (spinForWork), then asleep on m_wake.
    int m_looking = 0;
    int m_sleeping = 0;
};

void nameCurrentThread(const QByteArray &label)
{
    // Linux limits thread names to 15 bytes; the end of a reverse-DNS label says the most.
    QByteArray name = label.size() > 15 ? label.right(15) : label;
    pthread_setname_np(pthread_self(), name.constData());
}

} // namespace

struct OperationQueue::State : std::enable_shared_from_this<OperationQueue::State>
{
    QString label;
    QByteArray threadName;
    std::mutex mutex;
    std::condition_variable finished;
    std::deque<std::shared_ptr<Operation>> pending;
    int running = 0;
    int maxConcurrent = 1;

    // Claims a worker slot for as many pending operations as the width allows, with the lock
    // held; the workers are started by start() once it is released, so that a worker woken for
    // them does not find the queue still locked by the thread that woke it.
    [[nodiscard]] int claimStarts()
    {
        int starts = 0;
        while (running < maxConcurrent && qsizetype(pending.size()) > starts) {
            ++running;
            ++starts;
        }
        return starts;
    }

    void start(int starts)
    {
        for (int i = 0; i < starts; ++i)
            WorkerPool::instance().run([self = shared_from_this()] { self->drain(); });
    }

    // Runs operations until none is left for this worker's slot.
    void drain()
    {
        nameCurrentThread(threadName);
        std::unique_lock lock(mutex);
        while (!pending.empty() && running <= maxConcurrent) {
            std::shared_ptr<Operation> op = std::move(pending.front());
            pending.pop_front();
            lock.unlock();
            if (!op->isCancelled())
                op->m_work(*op);
            op->m_work = nullptr;
            op->m_finished.store(true, std::memory_order_release);
            op.reset();
            lock.lock();
        }
        --running;
        const int starts = claimStarts();
        if (running == 0 && pending.empty())
            finished.notify_all();
        lock.unlock();
        start(starts);
        nameCurrentThread(QByteArrayLiteral("qb-worker"));
    }
};

OperationQueue::OperationQueue(const QString &label, int maxConcurrentOperationCount)
    : d(std::make_shared<State>())
{
    d->label = label;
    d->threadName = label.toUtf8();
    d->maxConcurrent = std::max(1, maxConcurrentOperationCount);
}

OperationQueue::~OperationQueue()
{
    cancelAllOperations();
    waitUntilAllOperationsAreFinished();
}

QString OperationQueue::label() const
{
    return d->label;
}

int OperationQueue::maxConcurrentOperationCount() const
{
    std::lock_guard lock(d->mutex);
    return d->maxConcurrent;
}

void OperationQueue::setMaxConcurrentOperationCount(int count)
{
    int starts = 0;
    {
        std::lock_guard lock(d->mutex);
        d->maxConcurrent = std::max(1, count);
        starts = d->claimStarts();
    }
    d->start(starts);
}

std::shared_ptr<Operation> OperationQueue::addOperation(std::function<void()> work)
{
    return addCancellableOperation([work = std::move(work)](const Operation &) { work(); });
}

std::shared_ptr<Operation>
OperationQueue::addCancellableOperation(std::function<void(const Operation &)> work)
{
    auto op = std::make_shared<Operation>();
    op->m_work = std::move(work);
    int starts = 0;
    {
        std::lock_guard lock(d->mutex);
        d->pending.push_back(op);
        starts = d->claimStarts();
    }
    d->start(starts);
    return op;
}

void OperationQueue::cancelAllOperations()
{
    std::lock_guard lock(d->mutex);
    for (const auto &op : d->pending)
        op->cancel();
}

void OperationQueue::waitUntilAllOperationsAreFinished()
{
    std::unique_lock lock(d->mutex);
    d->finished.wait(lock, [this] { return d->running == 0 && d->pending.empty(); });
}

int OperationQueue::operationCount() const
{
    std::lock_guard lock(d->mutex);
    return int(d->pending.size()) + d->running;
}

void SerialQueue::sync(const std::function<void()> &work)
{
    // The signal rides on the work's captured state, so that a sync cancelled before it ran
    // releases the caller as well.
    struct Signal
    {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
    };
    struct Notifier
    {
        std::shared_ptr<Signal> signal;
        ~Notifier()
        {
            std::lock_guard lock(signal->mutex);
            signal->finished = true;
            signal->done.notify_one();
        }
    };
    auto signal = std::make_shared<Signal>();
    auto notifier = std::make_shared<Notifier>();
    notifier->signal = signal;
    async([&work, notifier] { work(); });
    notifier.reset();
    std::unique_lock lock(signal->mutex);
    signal->done.wait(lock, [&] { return signal->finished; });
}

} // namespace platform

// Background queues: an operation queue runs at most a given number of operations at once, in
// the order they were added, on shared worker threads; a serial queue is one of width 1.
#pragma once

#include "lhplatform_export.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace platform {

// One unit of work on an operation queue. Cancelling an operation that has not started keeps it
// from running; a running one sees isCancelled() and decides itself when to stop.
class LHPLATFORM_EXPORT Operation
{
public:
    bool isCancelled() const { return m_cancelled.load(std::memory_order_acquire); }
    void cancel() { m_cancelled.store(true, std::memory_order_release); }
    bool isFinished() const { return m_finished.load(std::memory_order_acquire); }

private:
    friend class OperationQueue;
    std::function<void(const Operation &)> m_work;
    std::atomic<bool> m_cancelled {false};
    std::atomic<bool> m_finished {false};
};

class LHPLATFORM_EXPORT OperationQueue
{
public:
    // `label` names the worker thread while it runs this queue's work (for debuggers and logs).
    explicit OperationQueue(const QString &label, int maxConcurrentOperationCount = 1);
    // Cancels what has not started and waits for what runs.
    virtual ~OperationQueue();

    OperationQueue(const OperationQueue &) = delete;
    OperationQueue &operator=(const OperationQueue &) = delete;

    QString label() const;

    int maxConcurrentOperationCount() const;
    void setMaxConcurrentOperationCount(int count);

    std::shared_ptr<Operation> addOperation(std::function<void()> work);
    // For work that polls its own cancellation.
    std::shared_ptr<Operation> addCancellableOperation(std::function<void(const Operation &)> work);

    void cancelAllOperations();
    // Blocks until every operation added so far (and any they add) has finished or was cancelled.
    // Never call it from an operation of the same queue.
    void waitUntilAllOperationsAreFinished();
    // Operations added and not yet finished, running ones included.
    int operationCount() const;

    struct State;

private:
    std::shared_ptr<State> d;
};

class LHPLATFORM_EXPORT SerialQueue : public OperationQueue
{
public:
    explicit SerialQueue(const QString &label)
        : OperationQueue(label, 1)
    { }

    void async(std::function<void()> work) { addOperation(std::move(work)); }
    // Runs `work` on the queue after everything queued before it, and waits for it.
    void sync(const std::function<void()> &work);
};

} // namespace platform

/*
 * Checks the main queue, delayed performs, and the serial and wider operation queues. The cases
 * run on the main thread, and work sent to the main queue needs that thread's event loop, which
 * the QTRY macros turn while they wait. Queue operations run on other threads, so their results go
 * through atomics, a mutex, or a wait that orders them before the check. Where timing matters, a
 * case holds operations on a locked mutex or polls a started flag, so that the queue is in a known
 * state before it is cancelled, widened or destroyed.
 */
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/OperationQueue.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using namespace platform;

class TestQueues : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mainQueueRunsLaterInOrder();
    void mainQueueFromWorkerThreads();
    void mainQueueContextGuard();
    void syncOnMainInlineAndFromWorker();
    void afterDelayCancelledPerOwner();
    void afterDelayDroppedWithOwner();
    void serialQueueIsFifoAndSerial();
    void operationQueueHonoursWidth();
    void wideningStartsPendingOperations();
    void operationsAddedFromManyThreadsAllRun();
    void cancelledOperationsDoNotRun();
    void runningOperationSeesCancel();
    void waitUntilFinishedIncludesNestedAdds();
    void serialSyncWaits();
    void destructorWaitsForRunningWork();
};

void TestQueues::mainQueueRunsLaterInOrder()
{
    std::vector<int> order;
    mainQueue().async([&] { order.push_back(1); });
    mainQueue().async([&] { order.push_back(2); });
    order.push_back(0); // async never runs inline
    // Turns the event loop until both queued calls have run; the 0 pushed above is already first.
    QTRY_COMPARE(order.size(), size_t(3));
    QCOMPARE(order, (std::vector<int> {0, 1, 2}));
}

void TestQueues::mainQueueFromWorkerThreads()
{
    SerialQueue queue(QStringLiteral("com.quillbox.test.main"));
    std::vector<int> seen;
    bool allOnMain = true;
    for (int i = 0; i < 100; ++i) {
        queue.async([&, i] {
            mainQueue().async([&, i] {
                allOnMain = allOnMain && isMainThread();
                seen.push_back(i);
            });
        });
    }
    // This only means that the hundred calls have been handed to the main queue. They run in the
    // QTRY_COMPARE below, on this thread, which is why seen needs no lock.
    queue.waitUntilAllOperationsAreFinished();
    QTRY_COMPARE(seen.size(), size_t(100));
    QVERIFY(allOnMain);
    // One submitting thread: its submissions arrive in order.
    QVERIFY(std::is_sorted(seen.begin(), seen.end()));
}

void TestQueues::mainQueueContextGuard()
{
    bool ran = false;
    auto *context = new QObject;
    mainQueue().async(context, [&] { ran = true; });
    // Deleted before the event loop has had a chance to run the call, so the call must be dropped
    // along with its context.
    delete context;
    bool marker = false;
    // Queued after the guarded call: once the marker has run, the guarded one has already had its
    // turn, so ran being false is final.
    mainQueue().async([&] { marker = true; });
    QTRY_VERIFY(marker);
    QVERIFY(!ran);
}

void TestQueues::syncOnMainInlineAndFromWorker()
{
    bool inlineRan = false;
    syncOnMain([&] { inlineRan = true; });
    QVERIFY(inlineRan); // inline on the main thread

    std::atomic<bool> onMain {false};
    std::atomic<bool> returned {false};
    // The worker blocks in syncOnMain until the main loop runs its call. Joining before the
    // QTRY_VERIFY below would deadlock, with each thread waiting for the other.
    std::thread worker([&] {
        syncOnMain([&] { onMain = isMainThread(); });
        returned = true;
    });
    QTRY_VERIFY(returned.load()); // needs the main loop to run the call
    worker.join();
    QVERIFY(onMain.load());
}

void TestQueues::afterDelayCancelledPerOwner()
{
    QObject owner;
    QObject other;
    int ownerRuns = 0;
    int otherRuns = 0;
    afterDelay(&owner, 0.05, [&] { ++ownerRuns; });
    afterDelay(&owner, 0.05, [&] { ++ownerRuns; });
    afterDelay(&other, 0.1, [&] { ++otherRuns; }); // fires after the cancelled ones were due
    cancelPreviousPerformRequests(&owner);
    QTRY_COMPARE(otherRuns, 1);
    QCOMPARE(ownerRuns, 0);

    // A perform may schedule the next one for the same owner; cancelling inside it is safe.
    afterDelay(&owner, 0, [&] {
        ++ownerRuns;
        cancelPreviousPerformRequests(&owner);
        // Scheduled after the cancel, so the cancel does not cover it: ownerRuns goes from 0 to 1
        // in the outer perform and to 2 in this one.
        afterDelay(&owner, 0, [&] { ++ownerRuns; });
    });
    QTRY_COMPARE(ownerRuns, 2);
}

void TestQueues::afterDelayDroppedWithOwner()
{
    bool ran = false;
    bool later = false;
    auto *owner = new QObject;
    QObject marker;
    afterDelay(owner, 0.01, [&] { ran = true; });
    afterDelay(&marker, 0.05, [&] { later = true; });
    // Neither timer can fire before this, as the event loop has not run yet. The marker is due
    // later than the dropped perform, so its firing shows that the perform's time has passed.
    delete owner;
    QTRY_VERIFY(later);
    QVERIFY(!ran);
}

void TestQueues::serialQueueIsFifoAndSerial()
{
    SerialQueue queue(QStringLiteral("com.quillbox.test.serial"));
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> concurrent {0};
    std::atomic<int> maxConcurrent {0};
    for (int i = 0; i < 200; ++i) {
        queue.async([&, i] {
            int now = ++concurrent;
            maxConcurrent = std::max(maxConcurrent.load(), now);
            {
                // The lock keeps the vector intact even if the queue let operations overlap, so
                // such an error shows as a failed comparison and not as corrupted memory.
                std::lock_guard lock(mutex);
                order.push_back(i);
            }
            --concurrent;
        });
    }
    queue.waitUntilAllOperationsAreFinished();
    QCOMPARE(maxConcurrent.load(), 1);
    QCOMPARE(order.size(), size_t(200));
    QVERIFY(std::is_sorted(order.begin(), order.end()));
    QCOMPARE(queue.operationCount(), 0);
}

void TestQueues::operationQueueHonoursWidth()
{
    OperationQueue queue(QStringLiteral("com.quillbox.test.wide"), 3);
    std::atomic<int> concurrent {0};
    std::atomic<int> maxConcurrent {0};
    std::mutex gate;
    // Held by the test so that operations which start stay running. It has to be opened before the
    // wait below, which would otherwise never return.
    gate.lock();
    std::atomic<int> started {0};
    for (int i = 0; i < 9; ++i) {
        queue.addOperation([&] {
            int now = ++concurrent;
            int seen = maxConcurrent.load();
            // Raises the maximum without losing a concurrent update. A failed exchange reloads
            // seen, so with now = 2 and another thread having just stored 3, the loop ends and 3
            // stays.
            while (now > seen && !maxConcurrent.compare_exchange_weak(seen, now)) { }
            ++started;
            std::lock_guard lock(gate); // hold until the test opens the gate
            --concurrent;
        });
    }
    QTRY_COMPARE(started.load(), 3);
    // Counts running and pending operations alike: three held at the gate and six not yet started.
    QCOMPARE(queue.operationCount(), 9);
    gate.unlock();
    queue.waitUntilAllOperationsAreFinished();
    // Read again after the other six have run, so a fourth operation slipping in at any point
    // would show here.
    QCOMPARE(maxConcurrent.load(), 3);
    QCOMPARE(started.load(), 9);
}

void TestQueues::wideningStartsPendingOperations()
{
    OperationQueue queue(QStringLiteral("com.quillbox.test.widen"), 1);
    std::mutex gate;
    gate.lock();
    std::atomic<int> started {0};
    for (int i = 0; i < 3; ++i) {
        queue.addOperation([&] {
            ++started;
            std::lock_guard lock(gate);
        });
    }
    QTRY_COMPARE(started.load(), 1);
    // The first still holds the only slot: the other two start only once the queue is wider.
    queue.setMaxConcurrentOperationCount(3);
    QTRY_COMPARE(started.load(), 3);
    gate.unlock();
    queue.waitUntilAllOperationsAreFinished();
    QCOMPARE(queue.operationCount(), 0);
}

// Workers are handed jobs while they look for work, while they sleep and while they are busy,
// from several threads at once: none is left waiting with a worker idle.
void TestQueues::operationsAddedFromManyThreadsAllRun()
{
    constexpr int Adders = 4;
    constexpr int PerAdder = 300;
    OperationQueue wide(QStringLiteral("com.quillbox.test.many.wide"), 6);
    SerialQueue serial(QStringLiteral("com.quillbox.test.many.serial"));
    std::atomic<int> ran {0};
    std::vector<std::thread> adders;
    for (int a = 0; a < Adders; ++a) {
        adders.emplace_back([&, a] {
            // Odd i goes to the wide queue and even i to the serial one, 150 each per adder, so
            // either queue gets 600 operations from four threads.
            for (int i = 0; i < PerAdder; ++i) {
                (i % 2 ? wide : serial).addOperation([&] { ++ran; });
                // Now and then long enough for every worker to fall asleep.
                if ((i + a) % 50 == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    for (std::thread &adder : adders)
        adder.join();
    // 4 * 300 = 1200. An operation left waiting would keep ran below that until the ten seconds
    // are up.
    QTRY_COMPARE_WITH_TIMEOUT(ran.load(), Adders * PerAdder, 10000);
    // Retried because ran is raised inside the operation, slightly before the queue can count that
    // operation as finished.
    QTRY_COMPARE(wide.operationCount() + serial.operationCount(), 0);
}

void TestQueues::cancelledOperationsDoNotRun()
{
    SerialQueue queue(QStringLiteral("com.quillbox.test.cancel"));
    std::mutex gate;
    // The first operation cannot get past the gate, so the two behind it are still pending when
    // second is cancelled.
    gate.lock();
    std::atomic<int> ran {0};
    queue.async([&] {
        std::lock_guard lock(gate);
        ++ran;
    });
    auto second = queue.addOperation([&] { ran += 10; });
    auto third = queue.addOperation([&] { ran += 100; });
    second->cancel();
    gate.unlock();
    queue.waitUntilAllOperationsAreFinished();
    // 1 from the first and 100 from the third; the cancelled operation's 10 is missing.
    QCOMPARE(ran.load(), 101);
    // A cancelled operation still ends up finished, so code waiting on it is not left hanging.
    QVERIFY(second->isFinished());

    gate.lock();
    queue.async([&] { std::lock_guard lock(gate); });
    queue.async([&] { ran += 1000; });
    queue.cancelAllOperations(); // the first already runs; the second has not started
    gate.unlock();
    queue.waitUntilAllOperationsAreFinished();
    // Unchanged from above: the 1000 would show if the pending operation had run.
    QCOMPARE(ran.load(), 101);
}

void TestQueues::runningOperationSeesCancel()
{
    SerialQueue queue(QStringLiteral("com.quillbox.test.poll"));
    std::atomic<bool> started {false};
    std::atomic<bool> sawCancel {false};
    auto op = queue.addCancellableOperation([&](const Operation &self) {
        started = true;
        while (!self.isCancelled())
            QThread::usleep(100);
        sawCancel = true;
    });
    // Cancelling before the start would keep the operation from running at all, and sawCancel
    // would stay false.
    QTRY_VERIFY(started.load());
    // Cancelling does not interrupt a running operation; it only makes isCancelled true, and the
    // loop above ends by polling it.
    op->cancel();
    queue.waitUntilAllOperationsAreFinished();
    QVERIFY(sawCancel.load());
}

void TestQueues::waitUntilFinishedIncludesNestedAdds()
{
    SerialQueue queue(QStringLiteral("com.quillbox.test.nested"));
    std::atomic<int> ran {0};
    queue.async([&] {
        ++ran;
        // Added while the outer operation is still running, so the queue is not empty in between
        // and a single wait covers both.
        queue.async([&] { ++ran; });
    });
    queue.waitUntilAllOperationsAreFinished();
    QCOMPARE(ran.load(), 2);
}

void TestQueues::serialSyncWaits()
{
    SerialQueue queue(QStringLiteral("com.quillbox.test.sync"));
    std::vector<int> order;
    queue.async([&] {
        // Gives sync time to overtake if it did not wait for earlier work.
        QThread::msleep(20);
        order.push_back(1);
    });
    // Takes its turn behind the pending operation and returns once its own call is done. That
    // ordering is also what lets order go without a lock.
    queue.sync([&] { order.push_back(2); });
    order.push_back(3);
    QCOMPARE(order, (std::vector<int> {1, 2, 3}));
}

void TestQueues::destructorWaitsForRunningWork()
{
    // Both flags are declared outside the block because the operation writes to them while the
    // queue is being destroyed.
    std::atomic<bool> finished {false};
    std::atomic<bool> started {false};
    {
        SerialQueue queue(QStringLiteral("com.quillbox.test.dtor"));
        queue.async([&] {
            started = true;
            QThread::msleep(30);
            finished = true;
        });
        // Makes sure that the destructor meets a running operation and not one that is still
        // pending.
        while (!started.load())
            QThread::usleep(100);
    }
    QVERIFY(finished.load());
}

QTEST_GUILESS_MAIN(TestQueues)
#include "tst_queues.moc"

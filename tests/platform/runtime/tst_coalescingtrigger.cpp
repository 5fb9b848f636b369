#include "platform/runtime/CoalescingTrigger.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/OperationQueue.h"

#include <QCoreApplication>
#include <QTest>

#include <atomic>
#include <mutex>

using namespace platform;

class TestCoalescingTrigger : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void manyTriggersOneLaterCall_data();
    void manyTriggersOneLaterCall();
    void triggersFromManyThreadsGiveOneCallOnMain();
    void triggerDuringTheHandlerRunsAgain();
    void destroyedTriggerDropsItsRun();
};

void TestCoalescingTrigger::manyTriggersOneLaterCall_data()
{
    QTest::addColumn<double>("delay");
    QTest::newRow("next turn") << 0.0;
    QTest::newRow("after a delay") << 0.02;
}

void TestCoalescingTrigger::manyTriggersOneLaterCall()
{
    QFETCH(double, delay);

    int calls = 0;
    CoalescingTrigger trigger(delay, [&] { ++calls; });
    for (int i = 0; i < 100; ++i)
        trigger.trigger();
    QCOMPARE(calls, 0); // never inline
    QVERIFY(trigger.isPending());

    // Posted events alone run an undelayed handler; a delayed one waits for its timer.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(calls, delay > 0 ? 0 : 1);
    QTRY_COMPARE(calls, 1);
    QVERIFY(!trigger.isPending());
    QCoreApplication::sendPostedEvents();
    QCOMPARE(calls, 1);

    // Triggered again after the handler ran: a second call.
    trigger.trigger();
    trigger.trigger();
    QTRY_COMPARE(calls, 2);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(calls, 2);
}

void TestCoalescingTrigger::triggersFromManyThreadsGiveOneCallOnMain()
{
    // Workers deliver results one by one and trigger after each; the handler takes them all.
    std::mutex mutex;
    QList<int> results;
    QList<qsizetype> batches;
    bool onMain = true;
    CoalescingTrigger trigger([&] {
        onMain = onMain && isMainThread();
        std::lock_guard lock(mutex);
        batches.append(results.size());
        results.clear();
    });
    {
        OperationQueue workers(QStringLiteral("com.quillbox.test.trigger"), 8);
        for (int op = 0; op < 8; ++op) {
            workers.addOperation([&, op] {
                for (int i = 0; i < 1000; ++i) {
                    {
                        std::lock_guard lock(mutex);
                        results.append(op * 1000 + i);
                    }
                    trigger.trigger();
                }
            });
        }
        // The main thread is blocked here, so the handler cannot run in between.
        workers.waitUntilAllOperationsAreFinished();
    }
    QTRY_COMPARE(batches.size(), 1);
    QCOMPARE(batches.first(), 8000);
    QVERIFY(onMain);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(batches.size(), 1);

    // Once it has run, a trigger from a worker asks for another call.
    SerialQueue worker(QStringLiteral("com.quillbox.test.trigger.again"));
    worker.async([&] {
        {
            std::lock_guard lock(mutex);
            results.append(1);
        }
        trigger.trigger();
    });
    QTRY_COMPARE(batches.size(), 2);
    QCOMPARE(batches.last(), 1);
}

void TestCoalescingTrigger::triggerDuringTheHandlerRunsAgain()
{
    int calls = 0;
    CoalescingTrigger *self = nullptr;
    CoalescingTrigger trigger([&] {
        if (++calls == 1)
            self->trigger(); // new work arrived while handling: not lost
    });
    self = &trigger;
    trigger.trigger();
    QTRY_COMPARE(calls, 2);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(calls, 2);
}

void TestCoalescingTrigger::destroyedTriggerDropsItsRun()
{
    int calls = 0;
    auto *trigger = new CoalescingTrigger([&] { ++calls; });
    trigger->trigger();
    delete trigger;
    QCoreApplication::sendPostedEvents();
    bool marker = false;
    mainQueue().async([&] { marker = true; });
    QTRY_VERIFY(marker);
    QCOMPARE(calls, 0);
}

QTEST_GUILESS_MAIN(TestCoalescingTrigger)
#include "tst_coalescingtrigger.moc"

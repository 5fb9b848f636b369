// The poll timer of background copies: it fires at once and then repeats on its own thread,
// and once invalidate() returns its action never runs again, from whichever thread it is
// called, also while the action runs or from inside it.
#include "filemanager/operations/LHBackgroundTimer.h"

#include "support/Wait.h"

#include <QTest>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;

class TestLHBackgroundTimer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firesAtOnceThenRepeatsOffTheMainThread();
    void noActionAfterInvalidateReturns();
    void invalidateWaitsForARunningAction();
    void invalidateFromItsOwnActionEndsIt();
    void actionStopsWithItsTarget();
};

void TestLHBackgroundTimer::firesAtOnceThenRepeatsOffTheMainThread()
{
    auto target = std::make_shared<int>(0);
    std::atomic<int> fired {0};
    std::atomic<bool> onMainThread {false};
    const QThread *mainThread = QThread::currentThread();
    LHBackgroundTimer *seen = nullptr;
    // A long interval: the first tick must not wait for it.
    LHBackgroundTimer first(3600, target,
                            [&](LHBackgroundTimer *timer) {
                                seen = timer;
                                onMainThread = QThread::currentThread() == mainThread;
                                ++fired;
                            },
                            {{QStringLiteral("DestinationURLKey"), 7}});
    QVERIFY(!first.didStart());
    first.start();
    QVERIFY(first.didStart());
    QVERIFY(fixtures::waitUntil([&] { return fired.load() == 1; }));
    QCOMPARE(seen, &first);
    QVERIFY(!onMainThread);
    QCOMPARE(first.userInfo().value(QStringLiteral("DestinationURLKey")).toInt(), 7);
    first.invalidate();

    std::atomic<int> repeated {0};
    LHBackgroundTimer second(0.01, target, [&](LHBackgroundTimer *) { ++repeated; });
    second.start();
    second.start(); // a second start adds no second thread of ticks
    QVERIFY(fixtures::waitUntil([&] { return repeated.load() >= 3; }));
    second.invalidate();
}

void TestLHBackgroundTimer::noActionAfterInvalidateReturns()
{
    auto target = std::make_shared<int>(0);
    std::atomic<int> fired {0};
    std::atomic<bool> afterInvalidate {false};
    std::atomic<bool> late {false};
    LHBackgroundTimer timer(0.001, target, [&](LHBackgroundTimer *) {
        if (afterInvalidate)
            late = true;
        ++fired;
    });
    timer.start();
    QVERIFY(fixtures::waitUntil([&] { return fired.load() >= 5; }));
    timer.invalidate();
    afterInvalidate = true;
    QVERIFY(!timer.isValid());
    const int count = fired;
    // Give a runaway thread many periods to show itself.
    QVERIFY(!fixtures::waitUntil([&] { return fired.load() != count; }, 200ms));
    QVERIFY(!late);
    timer.invalidate(); // harmless a second time
    timer.start(); // and no restart
    QVERIFY(!fixtures::waitUntil([&] { return fired.load() != count; }, 50ms));
}

void TestLHBackgroundTimer::invalidateWaitsForARunningAction()
{
    auto target = std::make_shared<int>(0);
    std::atomic<bool> entered {false};
    std::atomic<bool> release {false};
    std::atomic<bool> finished {false};
    std::atomic<int> runs {0};
    LHBackgroundTimer timer(3600, target, [&](LHBackgroundTimer *) {
        ++runs;
        entered = true;
        while (!release)
            std::this_thread::yield();
        finished = true;
    });
    timer.start();
    QVERIFY(fixtures::waitUntil([&] { return entered.load(); }));

    std::atomic<bool> returned {false};
    bool finishedWhenReturned = false;
    std::thread invalidating([&] {
        timer.invalidate();
        finishedWhenReturned = finished;
        returned = true;
    });
    QVERIFY(!fixtures::waitUntil([&] { return returned.load(); }, 100ms));
    release = true;
    invalidating.join();
    QVERIFY(finishedWhenReturned);
    QCOMPARE(runs.load(), 1);
}

void TestLHBackgroundTimer::invalidateFromItsOwnActionEndsIt()
{
    auto target = std::make_shared<int>(0);
    std::atomic<int> runs {0};
    auto timer = std::make_unique<LHBackgroundTimer>(0.001, target, [&](LHBackgroundTimer *t) {
        ++runs;
        t->invalidate(); // must neither deadlock nor let it tick again
    });
    timer->start();
    QVERIFY(fixtures::waitUntil([&] { return runs.load() == 1; }));
    QVERIFY(!fixtures::waitUntil([&] { return runs.load() > 1; }, 100ms));
    timer.reset();
}

void TestLHBackgroundTimer::actionStopsWithItsTarget()
{
    // The target goes away during the first action: no tick comes after it.
    auto target = std::make_shared<int>(0);
    std::atomic<int> runs {0};
    LHBackgroundTimer timer(0.001, target, [&](LHBackgroundTimer *) {
        if (++runs == 1)
            target.reset();
    });
    timer.start();
    QVERIFY(fixtures::waitUntil([&] { return runs.load() >= 1; }));
    QVERIFY(!fixtures::waitUntil([&] { return runs.load() > 1; }, 100ms));

    // A target gone before the start: nothing runs at all.
    auto gone = std::make_shared<int>(0);
    std::atomic<int> never {0};
    LHBackgroundTimer orphan(0.001, std::weak_ptr<void>(gone),
                             [&](LHBackgroundTimer *) { ++never; });
    gone.reset();
    orphan.start();
    QVERIFY(!fixtures::waitUntil([&] { return never.load() > 0; }, 100ms));
}

QTEST_GUILESS_MAIN(TestLHBackgroundTimer)
#include "tst_lhbackgroundtimer.moc"

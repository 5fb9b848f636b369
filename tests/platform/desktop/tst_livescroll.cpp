// Live scrolling of a scroll area: a held slider of either scroll bar, a wheel gesture with Qt's
// phases, and a run of phaseless wheel events that ends after a quiet interval.

#include "platform/desktop/LiveScroll.h"

#include <QListWidget>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

namespace {

// One notch down as the angle delta (-120) and no pixel delta, so the phase is the only thing that
// differs between the events of these tests.
QWheelEvent wheel(Qt::ScrollPhase phase)
{
    return QWheelEvent(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton,
                       Qt::NoModifier, phase, false);
}

} // namespace

class TestLiveScroll : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void heldSliderIsLiveScroll_data();
    void heldSliderIsLiveScroll();
    void phaselessWheelEndsAfterQuiet();
    void phasedWheelFollowsItsPhases();
    void sliderReleasedDuringAWheelRunWaitsForTheQuiet();
};

void TestLiveScroll::heldSliderIsLiveScroll_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::newRow("vertical") << true;
    QTest::newRow("horizontal") << false;
}

// No waiting is needed here: setSliderDown() emits the bar's pressed and released signals from
// within the call, so live scrolling has to begin and end before the next line runs.
void TestLiveScroll::heldSliderIsLiveScroll()
{
    QFETCH(bool, vertical);
    QListWidget area;
    platform::LiveScroll live(&area);
    QSignalSpy started(&live, &platform::LiveScroll::liveScrollStarted);
    QSignalSpy ended(&live, &platform::LiveScroll::liveScrollEnded);
    QScrollBar *bar = vertical ? area.verticalScrollBar() : area.horizontalScrollBar();
    bar->setSliderDown(true);
    QVERIFY(live.isInLiveScroll() && live.isSliderHeld());
    QCOMPARE(started.count(), 1);
    QCOMPARE(ended.count(), 0);
    bar->setSliderDown(false);
    QVERIFY(!live.isInLiveScroll());
    QCOMPARE(ended.count(), 1);
}

void TestLiveScroll::phaselessWheelEndsAfterQuiet()
{
    QListWidget area;
    platform::LiveScroll live(&area);
    QSignalSpy started(&live, &platform::LiveScroll::liveScrollStarted);
    QSignalSpy ended(&live, &platform::LiveScroll::liveScrollEnded);
    // Three events of one run must count as a single start. They go straight to noteWheelEvent(),
    // so the list itself never scrolls and need not be shown.
    for (int i = 0; i < 3; ++i) {
        const QWheelEvent event = wheel(Qt::NoScrollPhase);
        live.noteWheelEvent(&event);
    }
    QVERIFY(live.isInLiveScroll());
    QCOMPARE(started.count(), 1);
    // The 5000 ms is only an upper bound; wait() returns as soon as the signal comes.
    QVERIFY(ended.wait(5000));
    QVERIFY(!live.isInLiveScroll());
    QCOMPARE(started.count(), 1);
}

void TestLiveScroll::phasedWheelFollowsItsPhases()
{
    QListWidget area;
    platform::LiveScroll live(&area);
    QSignalSpy ended(&live, &platform::LiveScroll::liveScrollEnded);
    for (Qt::ScrollPhase phase : {Qt::ScrollBegin, Qt::ScrollUpdate, Qt::ScrollMomentum}) {
        const QWheelEvent event = wheel(phase);
        live.noteWheelEvent(&event);
        QVERIFY(live.isInLiveScroll());
    }
    const QWheelEvent last = wheel(Qt::ScrollEnd);
    live.noteWheelEvent(&last);
    // QSignalSpy::wait() counts only signals emitted while it runs, so the end of a phased gesture
    // is expected after noteWheelEvent() has returned, not from inside it.
    QVERIFY(ended.wait(5000));
    QVERIFY(!live.isInLiveScroll());
}

// Two causes overlap: the slider goes down, a phaseless wheel event arrives, and the slider is let
// go while the wheel run is still open. The release alone must not end the scroll, or one scroll
// would be reported as ended while its wheel events are still coming.
void TestLiveScroll::sliderReleasedDuringAWheelRunWaitsForTheQuiet()
{
    QListWidget area;
    platform::LiveScroll live(&area);
    QSignalSpy ended(&live, &platform::LiveScroll::liveScrollEnded);
    area.verticalScrollBar()->setSliderDown(true);
    const QWheelEvent event = wheel(Qt::NoScrollPhase);
    live.noteWheelEvent(&event);
    area.verticalScrollBar()->setSliderDown(false);
    QVERIFY(live.isInLiveScroll());
    QCOMPARE(ended.count(), 0);
    QVERIFY(ended.wait(5000));
    QVERIFY(!live.isInLiveScroll());
}

QTEST_MAIN(TestLiveScroll)
#include "tst_livescroll.moc"

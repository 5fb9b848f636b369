// The cover-flow strip with a stand-in source and a clock the test turns: which items load,
// where each goes, the scroll update's reports, hit testing, and every kind of motion: eased
// scrolls, coasting after a gesture, bouncing at the ends, keys, wheels without phases, double
// clicks and drags.

#include "filemanager/iconflow/LHCoverFlowView.h"

#include <QApplication>
#include <QDrag>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <cmath>

namespace {

// Plays both roles the view talks to and logs the calls it gets. Tests set the plain fields to
// shape the answers, then compare the counters and lists with what the view should have asked or
// reported.
struct Source : LHCoverFlowViewDataSource, LHCoverFlowViewDelegate
{
    qint64 items = 100;
    qreal width = 400;
    // Left invalid, as a default QSizeF is, each layer gets `width` by 200. A test that sets it
    // gets layers wider than the item width, and so overlapping ones.
    QSizeF layerSize;
    // While false, the pasteboard request is answered with null, which must keep a drag from
    // starting.
    bool writer = false;
    // Stands for "the view went back to its source": a reload shows up here even when no item
    // changes.
    int countRequests = 0;
    // Indexes in the order the view asked for their layers, including those asked for while a
    // Strip is being built. Clear it before checking order.
    QList<qint64> reloaded;
    int willBegin = 0, didEnd = 0, didScroll = 0, indexChanged = 0;
    int beganDragging = 0, endedDragging = 0;
    QList<qint64> doubleClicked;

    qint64 numberOfItemsInCoverFlowView(LHCoverFlowView *) override
    {
        ++countRequests;
        return items;
    }
    LHCoverFlowLayerPtr
    coverFlowViewLayerForItemAtIndex(LHCoverFlowView *, qint64 index,
                                     const LHCoverFlowLayerPtr &reusing) override
    {
        // A layer offered for reuse is handed back as the same object, but its size is set again,
        // so a changed `layerSize` or `width` takes effect on the next reload.
        LHCoverFlowLayerPtr layer = reusing ? reusing : std::make_shared<LHCoverFlowLayer>();
        layer->setSize(layerSize.isValid() ? layerSize : QSizeF(width, 200));
        reloaded << index;
        return layer;
    }
    bool respondsToPasteboardWriter() const override { return true; }
    QMimeData *coverFlowViewPasteboardWriterForItemAtIndex(LHCoverFlowView *, qint64 index) override
    {
        if (!writer)
            return nullptr;
        auto *data = new QMimeData;
        // The index as text lets a test tell from the drag's data which item was picked up.
        data->setText(QString::number(index));
        return data;
    }
    qreal coverFlowViewItemWidth(LHCoverFlowView *) override { return width; }
    void coverFlowViewWillBeginScrollingAnimation(LHCoverFlowView *) override { ++willBegin; }
    void coverFlowViewDidEndScrollingAnimation(LHCoverFlowView *) override { ++didEnd; }
    void coverFlowViewDidScroll(LHCoverFlowView *) override { ++didScroll; }
    void coverFlowViewCurrentItemIndexDidChange(LHCoverFlowView *) override { ++indexChanged; }
    void coverFlowViewWillBeginDragging(LHCoverFlowView *) override { ++beganDragging; }
    void coverFlowViewDidEndDraggingWillDecelerate(LHCoverFlowView *, bool) override
    {
        ++endedDragging;
    }
    void coverFlowViewDidDoubleClickOnCurrentItemIndex(LHCoverFlowView *, qint64 index) override
    {
        doubleClicked << index;
    }
    // Clears the four scrolling counters and nothing else. `countRequests`, `reloaded`, the
    // dragging counters and `doubleClicked` run on, so tests compare those with an earlier value
    // or clear them by hand.
    void resetCounts() { willBegin = didEnd = didScroll = indexChanged = 0; }
};

// A strip with its own clock, fed by a source.
struct Strip
{
    // Size and clock are set before the source is connected, because connecting it may already lay
    // out items and start a scroll timed by this clock. Counts are reset last, so a test sees just
    // what it causes itself.
    explicit Strip(qint64 items = 100, qreal itemWidth = 400, QSize size = QSize(800, 300))
    {
        source.items = items;
        source.width = itemWidth;
        view.resize(size);
        view.setMediaClock([this] { return now; });
        view.setDelegate(&source);
        view.setDataSource(&source);
        // Layout may have started a settling scroll; finish it.
        run(1);
        source.resetCounts();
    }
    // Ticks until `seconds` have passed, 1/60 s at a time.
    void run(double seconds)
    {
        // The last tick is cut to land on `end`. The 1e-9 slack stops rounding in the repeated
        // 1/60 additions from causing one more, almost empty tick. For example, run(0.25) makes 15
        // ticks.
        const double end = now + seconds;
        while (now < end - 1e-9) {
            now = std::min(end, now + 1.0 / 60);
            view.step();
        }
    }
    // One single step straight to `time`, with no ticks between, so an offset can be checked at an
    // exact point of a curve.
    void advanceTo(double time)
    {
        now = time;
        view.step();
    }
    QPointF centre() const { return {view.width() / 2.0, view.height() / 2.0}; }
    // A gesture that ends with the strip moving at `speed` items per second.
    void gesture(double speed, double start)
    {
        view.setScrollOffset(start);
        // Negative deltas move towards higher indexes, hence the sign. At speed 3 and width 200
        // the delta is -60, and 60 / 200 / 0.1 s gives the 3 items a second back.
        const double delta = -speed * 0.1 * source.width;
        view.scrollWheel(LHCoverFlowView::ScrollPhase::Began, delta);
        view.scrollWheel(LHCoverFlowView::ScrollPhase::Changed, delta);
        // The first two events share one moment and so have no time between them to yield a speed.
        // Only the event after this step does.
        now += 0.1;
        view.scrollWheel(LHCoverFlowView::ScrollPhase::Changed, delta);
        view.scrollWheel(LHCoverFlowView::ScrollPhase::Ended, delta);
    }

    // The order of these members matters: they are destroyed in reverse, so the view goes first,
    // while the clock value and the source it was given still exist.
    double now = 100;
    Source source;
    LHCoverFlowView view;
};

QList<qint64> loaded(const LHCoverFlowView &view)
{
    // Kept in a local so that both iterators come from the same vector.
    const std::vector<qint64> indexes = view.indexesForVisibleItems();
    return QList<qint64>(indexes.begin(), indexes.end());
}

// Both ends are included; a `last` below `first` gives an empty list.
QList<qint64> range(qint64 first, qint64 last)
{
    QList<qint64> result;
    for (qint64 i = first; i <= last; ++i)
        result << i;
    return result;
}

} // namespace

class TestLHCoverFlowView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs the private slots as tests. A slot ending in `_data` is not a test itself but
    // fills the table of the slot it is named after, which then runs once for each row.
    void visibleItemCount_data();
    void visibleItemCount();
    void loadsTheItemsAroundTheCurrentOne_data();
    void loadsTheItemsAroundTheCurrentOne();
    void placesItemsByTheirOffset_data();
    void placesItemsByTheirOffset();
    void bouncingLimitsTheOffset_data();
    void bouncingLimitsTheOffset();
    void reloadWithoutAndWithItems();
    void scrollUpdateReportsChanges();
    void reloadsItemsInAscendingOrder();
    void reloadsOnNewSizesOnly();
    void hitTestingAnswersTheNearerLayer();
    void timedScrollFollowsTheEaseCurve();
    void gestureEndCoastsOrSettles_data();
    void gestureEndCoastsOrSettles();
    void coastingPastTheEndSettlesBack();
    void motionPastTheEndsIsDamped_data();
    void motionPastTheEndsIsDamped();
    void hiddenContentIgnoresInput();
    void rightArrowOnTheLastItem();
    void wheelWithoutPhasesIsOneGesture();
    void doubleClickReportsTheCurrentItemOnly();
    void dragNeedsAPasteboardWriter();
    void offsetsStayFinite();
    void timerStopsWhenIdle();
};

void TestLHCoverFlowView::visibleItemCount_data()
{
    QTest::addColumn<int>("stripWidth");
    QTest::addColumn<qreal>("itemWidth");
    QTest::addColumn<qint64>("items");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("800 over 400-point items") << 800 << qreal(400) << qint64(100) << qint64(10);
    // Fewer items than would fit: the count is limited by what the source has.
    QTest::newRow("three items") << 800 << qreal(400) << qint64(3) << qint64(3);
    // A zero width offers nothing to divide the strip by, so the expected answer is zero items.
    QTest::newRow("no item width") << 800 << qreal(0) << qint64(100) << qint64(0);
    QTest::newRow("at most fifty") << 4000 << qreal(100) << qint64(100) << qint64(50);
}

void TestLHCoverFlowView::visibleItemCount()
{
    QFETCH(int, stripWidth);
    QFETCH(qreal, itemWidth);
    QFETCH(qint64, items);
    QFETCH(qint64, expected);
    Strip strip(items, itemWidth, QSize(stripWidth, 300));
    QCOMPARE(strip.view.numberOfVisibleItems(), expected);
    // A fresh strip rests on item 0, so the loaded window starts there and is not centred. The row
    // that expects no items checks the count alone.
    if (expected > 0)
        QCOMPARE(loaded(strip.view), range(0, expected - 1));
}

void TestLHCoverFlowView::loadsTheItemsAroundTheCurrentOne_data()
{
    QTest::addColumn<qint64>("current");
    QTest::addColumn<qint64>("first");
    // Ten items load at this size: 15 to 24 around item 20, which is five before it and four
    // after.
    QTest::newRow("middle") << qint64(20) << qint64(15);
    QTest::newRow("first item") << qint64(0) << qint64(0);
    // At the ends the window shifts instead of shrinking: item 99 still has ten loaded, 90 to 99.
    QTest::newRow("last item") << qint64(99) << qint64(90);
}

void TestLHCoverFlowView::loadsTheItemsAroundTheCurrentOne()
{
    QFETCH(qint64, current);
    QFETCH(qint64, first);
    Strip strip;
    strip.view.setCurrentItemIndex(current);
    // No tick lies between the call and these checks, so the item and its loaded window must
    // change at once, without an animation.
    QCOMPARE(strip.view.currentItemIndex(), current);
    QCOMPARE(loaded(strip.view), range(first, first + 9));
}

void TestLHCoverFlowView::placesItemsByTheirOffset_data()
{
    QTest::addColumn<double>("offset");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("z");
    QTest::addColumn<double>("degrees");
    QTest::newRow("current") << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("right neighbour") << 1.0 << 140.0 << -100.0 << -81.0;
    // Beyond the first neighbour only x goes on growing, by 50 an item here: 140 + 2 * 50 = 240.
    // Depth and angle keep the neighbour's values.
    QTest::newRow("three along") << 3.0 << 240.0 << -100.0 << -81.0;
    QTest::newRow("left neighbour") << -1.0 << -140.0 << -100.0 << 81.0;
    // Between the current place and the neighbour's, all three values run linearly: half of 140,
    // -100 and -81.
    QTest::newRow("half-way") << 0.5 << 70.0 << -50.0 << -40.5;
}

void TestLHCoverFlowView::placesItemsByTheirOffset()
{
    QFETCH(double, offset);
    QFETCH(double, x);
    QFETCH(double, z);
    QFETCH(double, degrees);
    Strip strip(100, 200);
    const QMatrix4x4 m = strip.view.transformForItemViewWithOffset(offset);
    // Translation, then the turn about the vertical axis, seen with perspective.
    QVERIFY(std::abs(m(0, 3) - x) < 1e-3);
    QVERIFY(std::abs(m(1, 3)) < 1e-3);
    QVERIFY(std::abs(m(2, 3) - z) < 1e-3);
    // Perspective is applied last, so it changes the bottom row and leaves x, z and the angle
    // readable above. At z = -100 the divisor is 1 + 0.2 = 1.2, which shrinks what lies farther
    // back.
    QVERIFY(std::abs(m(3, 3) - (1 - 0.002 * z)) < 1e-5);
    // In a turn about the vertical axis, the first row holds the cosine in column 0 and the sine
    // in column 2. Using both keeps the sign, which tells a left neighbour from a right one.
    const double angle = std::atan2(m(0, 2), m(0, 0)) * 180 / M_PI;
    QVERIFY2(std::abs(angle - degrees) < 1e-3, qPrintable(QString::number(angle)));
    // Every item still faces the viewer.
    QVERIFY(m(2, 2) > 0);
}

void TestLHCoverFlowView::bouncingLimitsTheOffset_data()
{
    QTest::addColumn<double>("offset");
    QTest::addColumn<double>("expected");
    // Five items rest at offsets 0 to 4, and the strip may go one whole item past either end, so
    // the limits are -1 and 5.
    QTest::newRow("before the first") << -1.5 << -1.0;
    QTest::newRow("after the last") << 5.5 << 5.0;
    QTest::newRow("within the bounce") << 4.5 << 4.5;
}

void TestLHCoverFlowView::bouncingLimitsTheOffset()
{
    QFETCH(double, offset);
    QFETCH(double, expected);
    Strip strip(5, 400);
    // Give the strip a speed, which the limit takes away.
    strip.view.scrollWheel(LHCoverFlowView::ScrollPhase::Began, 0);
    // Without time between the two events there would be no speed to lose. 40 points of a
    // 400-point item in 0.1 s make one item a second.
    strip.now += 0.1;
    strip.view.scrollWheel(LHCoverFlowView::ScrollPhase::Changed, -40);
    QVERIFY(strip.view.startVelocity() != 0);
    strip.view.setScrollOffset(offset);
    QCOMPARE(strip.view.scrollOffset(), expected);
    // Only an offset that was cut back must stop the strip; the row within the bounce makes no
    // claim about its speed.
    if (expected != offset)
        QCOMPARE(strip.view.startVelocity(), 0.0);
}

void TestLHCoverFlowView::reloadWithoutAndWithItems()
{
    Strip strip(0, 400);
    // With no items, offset and index both stand at -1, so that 0 can mean a real first item.
    QCOMPARE(strip.view.scrollOffset(), -1.0);
    QCOMPARE(strip.view.currentItemIndex(), qint64(-1));
    QVERIFY(loaded(strip.view).isEmpty());
    strip.source.items = 5;
    strip.view.reloadData();
    QCOMPARE(strip.view.scrollOffset(), 0.0);
    // The first items appear in place: going from -1 to 0 must not run as a scroll.
    QVERIFY(!strip.view.isScrolling());
    QCOMPARE(loaded(strip.view), range(0, 4));
}

void TestLHCoverFlowView::scrollUpdateReportsChanges()
{
    Strip strip;
    strip.view.setScrollOffset(0.4);
    QCOMPARE(strip.source.didScroll, 1);
    // The current item is the nearest whole offset: 0.4 still belongs to item 0, while 0.6 belongs
    // to item 1.
    QCOMPARE(strip.source.indexChanged, 0);
    strip.view.setScrollOffset(0.6);
    QCOMPARE(strip.source.didScroll, 2);
    QCOMPARE(strip.source.indexChanged, 1);
    // A move of 0.0000005 of an item is too small to count, so neither report goes out again.
    strip.view.setScrollOffset(0.6000005);
    QCOMPARE(strip.source.didScroll, 2);
    QCOMPARE(strip.source.indexChanged, 1);
}

void TestLHCoverFlowView::reloadsItemsInAscendingOrder()
{
    Strip strip;
    // Building the strip has already logged its first layers.
    strip.source.reloaded.clear();
    // The indexes come unsorted, and 60 lies outside the loaded items 0 to 9, so it must be left
    // out instead of being requested.
    strip.view.reloadItemsAtIndexes({4, 2, 60}, false);
    QCOMPARE(strip.source.reloaded, (QList<qint64> {2, 4}));
    // Animated, the new picture fades in on the strip's timer.
    strip.view.reloadItemAtIndex(3, true);
    QVERIFY(strip.view.itemViewAtIndex(3)->isFading());
    QVERIFY(strip.view.isAnimationTimerRunning());
    // Ticks a little beyond the fade's length, so that its last step surely falls within the run.
    strip.run(LHCoverFlowLayer::FadeDuration + 0.05);
    QVERIFY(!strip.view.itemViewAtIndex(3)->isFading());
}

void TestLHCoverFlowView::reloadsOnNewSizesOnly()
{
    Strip strip;
    // Makes sure the view has taken note of its present size, so the next call brings nothing new
    // and must not reach the source.
    strip.view.frameDidChange();
    const int before = strip.source.countRequests;
    strip.view.frameDidChange();
    QCOMPARE(strip.source.countRequests, before);
    strip.view.show();
    strip.view.hide();
    const int afterHide = strip.source.countRequests;
    strip.view.frameDidChange();
    // After being shown and hidden, the view must ask its source again although the test has not
    // resized it. The request may arrive through the event loop, so this polls for it.
    QTRY_VERIFY_WITH_TIMEOUT(strip.source.countRequests > afterHide, 5000);
}

void TestLHCoverFlowView::hitTestingAnswersTheNearerLayer()
{
    Strip strip(100, 200);
    // Layers wider than the spacing, so that neighbours overlap.
    strip.source.layerSize = QSizeF(400, 200);
    // The layers made so far have the old size; only a reload fetches the wider ones.
    strip.view.reloadData();
    strip.view.setCurrentItemIndex(10);
    const auto quad = [&](qint64 index) {
        const LHCoverFlowLayerPtr layer = strip.view.itemViewAtIndex(index);
        // An index with no layer loaded gives an empty polygon, so passing -1 as `outside`
        // subtracts nothing.
        return layer ? strip.view.projectedQuadForLayer(*layer) : QPolygonF();
    };
    // A point covered by both layers and by no nearer one.
    const auto pointInBoth = [&](qint64 a, qint64 b, qint64 outside) {
        // Item 10 covers part of its neighbours and would win there, so its quad is cut away
        // before the point is chosen. The centre of the bounding box serves only while the
        // remaining region contains it.
        const QPolygonF both = quad(a).intersected(quad(b)).subtracted(quad(outside));
        return both.boundingRect().center();
    };
    // The current item lies in front of its turned neighbour.
    QCOMPARE(strip.view.itemViewAtPoint(pointInBoth(10, 11, -1)), strip.view.itemViewAtIndex(10));
    // Two neighbours at the same depth: the one nearer the current item.
    QCOMPARE(strip.view.itemViewAtPoint(pointInBoth(12, 13, 10)), strip.view.itemViewAtIndex(12));
    // The same on the left, where the nearer neighbour has the higher index. A rule that merely
    // preferred lower indexes would pass on the right and fail here.
    QCOMPARE(strip.view.itemViewAtPoint(pointInBoth(8, 7, 10)), strip.view.itemViewAtIndex(8));
    QCOMPARE(strip.view.itemViewAtPoint(QPointF(-50, -50)), LHCoverFlowLayerPtr());
}

void TestLHCoverFlowView::timedScrollFollowsTheEaseCurve()
{
    Strip strip;
    strip.view.setScrollOffset(2);
    const double start = strip.now;
    strip.view.scrollToItemAtIndexAnimated(5, true);
    QCOMPARE(strip.source.willBegin, 1);
    QCOMPARE(strip.view.scrollDuration(), 0.25);
    strip.advanceTo(start + 0.125);
    // Half the time covers half the way, 2 + 3 / 2 = 3.5, since the curve is symmetric about its
    // middle.
    QVERIFY(std::abs(strip.view.scrollOffset() - 3.5) < 1e-9);
    QCOMPARE(strip.source.didEnd, 0);
    strip.advanceTo(start + 0.25);
    QCOMPARE(strip.view.scrollOffset(), 5.0);
    QCOMPARE(strip.source.didEnd, 1);
    // Ticks after the end must not report the same scroll a second time.
    strip.run(0.5);
    QCOMPARE(strip.source.willBegin, 1);
    QCOMPARE(strip.source.didEnd, 1);

    // Without animation the offset jumps at once and neither the begin nor the end report is sent.
    strip.view.scrollToItemAtIndexAnimated(8, false);
    QCOMPARE(strip.view.scrollOffset(), 8.0);
    QVERIFY(!strip.view.isScrolling());
    QCOMPARE(strip.source.willBegin, 1);
    QCOMPARE(strip.source.didEnd, 1);
}

void TestLHCoverFlowView::gestureEndCoastsOrSettles_data()
{
    QTest::addColumn<double>("speed");
    QTest::addColumn<bool>("coasts");
    QTest::addColumn<double>("end");
    // One item of coasting from 10.2, then on to the next whole item.
    QTest::newRow("3 items a second") << 3.0 << true << 12.0;
    // Coasting back ends at 10.2 - 1 = 9.2, and the next whole item that way is 9.
    QTest::newRow("3 items a second back") << -3.0 << true << 9.0;
    QTest::newRow("1.5 items a second") << 1.5 << false << 11.0;
    // Off the current item, it settles on the next one in the direction of travel.
    QTest::newRow("1.5 items a second back") << -1.5 << false << 9.0;
    QTest::newRow("standing still") << 0.0 << false << 10.0;
}

// A fast gesture coasts and counts as decelerating; a slow one starts a timed scroll and counts as
// scrolling, never both at once. In either case the end offset is already fixed when the gesture
// ends, before any tick.
void TestLHCoverFlowView::gestureEndCoastsOrSettles()
{
    QFETCH(double, speed);
    QFETCH(bool, coasts);
    QFETCH(double, end);
    Strip strip(100, 200);
    strip.gesture(speed, 10.2);
    QCOMPARE(strip.view.startVelocity(), speed);
    QCOMPARE(strip.view.isDecelerating(), coasts);
    QCOMPARE(strip.view.isScrolling(), !coasts);
    QCOMPARE(strip.view.endOffset(), end);
    if (!coasts)
        QCOMPARE(strip.view.scrollDuration(), 0.25);
    strip.run(2);
    QCOMPARE(strip.view.scrollOffset(), end);
    QCOMPARE(strip.view.currentItemIndex(), qint64(end));
}

void TestLHCoverFlowView::coastingPastTheEndSettlesBack()
{
    Strip strip(5, 200);
    strip.gesture(6, 4);
    QVERIFY(strip.view.isDecelerating());
    double farthest = strip.view.scrollOffset();
    // The overshoot is over by the time the strip rests, so the farthest offset has to be gathered
    // tick by tick. It must pass the last item, 4, but not the bounce limit, 5.
    for (int tick = 0; tick < 200; ++tick) {
        strip.run(1.0 / 60);
        farthest = std::max(farthest, strip.view.scrollOffset());
    }
    QVERIFY(farthest > 4);
    QVERIFY(farthest <= 5);
    QCOMPARE(strip.view.scrollOffset(), 4.0);
}

void TestLHCoverFlowView::motionPastTheEndsIsDamped_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("factor");
    QTest::newRow("inside") << 2.0 << 1.0;
    // The factor is one minus the distance past the end: 4.5 is half an item beyond 4, so half the
    // motion is left, and at 5 none is.
    QTest::newRow("half past the end") << 4.5 << 0.5;
    QTest::newRow("half before the start") << -0.5 << 0.5;
    QTest::newRow("a full bounce past") << 5.0 << 0.0;
}

void TestLHCoverFlowView::motionPastTheEndsIsDamped()
{
    QFETCH(double, start);
    QFETCH(double, factor);
    Strip strip(5, 200);
    strip.view.setScrollOffset(start);
    strip.view.scrollWheel(LHCoverFlowView::ScrollPhase::Began, 0);
    strip.now += 0.05;
    // 20 points is a tenth of an item, times the multiplier of 2.
    strip.view.scrollWheel(LHCoverFlowView::ScrollPhase::Changed, -20);
    // From 4.5 the 0.2 is halved and the strip reaches 4.6. From -0.5 the same motion leads back
    // towards the items and is damped all the same, to -0.4.
    QVERIFY(std::abs(strip.view.scrollOffset() - (start + 0.2 * factor)) < 1e-9);
}

void TestLHCoverFlowView::hiddenContentIgnoresInput()
{
    Strip strip(10, 200);
    strip.view.setScrollOffset(3);
    strip.view.contentView()->hide();
    QTest::keyClick(&strip.view, Qt::Key_Right);
    strip.view.scrollWheel(LHCoverFlowView::ScrollPhase::Began, 0);
    strip.now += 0.05;
    strip.view.scrollWheel(LHCoverFlowView::ScrollPhase::Changed, -100);
    QVERIFY(!strip.view.isScrolling());
    QVERIFY(!strip.view.isDragging());
    QCOMPARE(strip.view.scrollOffset(), 3.0);
    strip.view.contentView()->show();
    // The same key now works, which shows that the hidden content was what held it back above.
    QTest::keyClick(&strip.view, Qt::Key_Right);
    QVERIFY(strip.view.isScrolling());
    QCOMPARE(strip.view.endOffset(), 4.0);
}

void TestLHCoverFlowView::rightArrowOnTheLastItem()
{
    Strip strip(5, 200);
    strip.view.setScrollOffset(4);
    QTest::keyClick(&strip.view, Qt::Key_Right);
    QVERIFY(strip.view.isScrolling());
    // There is no item to the right, yet the key still starts a scroll, from 4 to 4, and it
    // reports its end like any other.
    QCOMPARE(strip.view.endOffset(), 4.0);
    strip.run(0.3);
    QCOMPARE(strip.view.scrollOffset(), 4.0);
    QCOMPARE(strip.source.didEnd, 1);
    // Keys during an animation are swallowed.
    QTest::keyClick(&strip.view, Qt::Key_Left);
    // The first press starts the scroll from 4 to 3. If the second were obeyed as well, the end
    // would be 2.
    QTest::keyClick(&strip.view, Qt::Key_Left);
    QCOMPARE(strip.view.endOffset(), 3.0);
}

// Wheel events without phases carry no begin or end, so the view has to supply both: the first
// notch opens a gesture, later ones join it, and a pause closes it.
void TestLHCoverFlowView::wheelWithoutPhasesIsOneGesture()
{
    Strip strip(20, 200);
    strip.view.setScrollOffset(5);
    const QPointF at = strip.centre();
    for (int notch = 0; notch < 3; ++notch) {
        strip.now += 0.05;
        QWheelEvent wheel(at, strip.view.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&strip.view, &wheel);
        QVERIFY(strip.view.isInScrollWheelEvent());
    }
    QCOMPARE(strip.source.beganDragging, 1);
    QVERIFY(strip.view.scrollOffset() > 5);
    // The test's clock stands still during this wait, so the gesture's end has to come from real
    // time in the event loop, not from a tick.
    QTRY_VERIFY_WITH_TIMEOUT(!strip.view.isInScrollWheelEvent(), 5000);
    QCOMPARE(strip.source.beganDragging, 1);
    QCOMPARE(strip.source.endedDragging, 1);
    strip.run(3);
    QVERIFY(strip.view.scrollOffset() > 5);
    // Once the gesture has closed, the strip must come to rest on a whole item and not where the
    // last notch left it.
    QCOMPARE(strip.view.scrollOffset(), std::round(strip.view.scrollOffset()));
}

void TestLHCoverFlowView::doubleClickReportsTheCurrentItemOnly()
{
    Strip strip(10, 200);
    strip.view.setScrollOffset(4);
    const QPolygonF neighbour = strip.view.projectedQuadForLayer(*strip.view.itemViewAtIndex(5));
    strip.view.doubleClickAtPoint(neighbour.boundingRect().center());
    QVERIFY(strip.source.doubleClicked.isEmpty());
    // This one goes through the widget's own mouse event, while the neighbour's click above calls
    // the handler directly.
    QTest::mouseDClick(&strip.view, Qt::LeftButton, {}, strip.centre().toPoint());
    QCOMPARE(strip.source.doubleClicked, QList<qint64> {4});
}

void TestLHCoverFlowView::dragNeedsAPasteboardWriter()
{
    Strip strip(10, 200);
    strip.view.setScrollOffset(2);
    QList<Qt::DropActions> runs;
    QString carried;
    // Takes the place of a real drag, which would need a user to finish it. It records the actions
    // on offer and the data, then answers as though the item had been copied.
    strip.view.setDragRunner([&](QDrag *drag, Qt::DropActions supported) {
        runs << supported;
        carried = drag->mimeData()->text();
        return Qt::CopyAction;
    });
    QVERIFY(!strip.view.beginDraggingItemAtPoint(strip.centre()));
    QVERIFY(runs.isEmpty());
    strip.source.writer = true;
    const QPolygonF neighbour = strip.view.projectedQuadForLayer(*strip.view.itemViewAtIndex(3));
    // Even with data available, only the current item can be dragged; its neighbour is refused
    // before the runner is called.
    QVERIFY(!strip.view.beginDraggingItemAtPoint(neighbour.boundingRect().center()));
    QVERIFY(strip.view.beginDraggingItemAtPoint(strip.centre()));
    QCOMPARE(runs, QList<Qt::DropActions> {Qt::CopyAction | Qt::MoveAction});
    QCOMPARE(carried, QStringLiteral("2"));
    // The session lasts no longer than the runner's call.
    QVERIFY(!strip.view.hasDraggingSession());
}

void TestLHCoverFlowView::offsetsStayFinite()
{
    // With a width of zero, turning points into items would divide by zero, and an infinite or NaN
    // offset would then carry over into each later step.
    Strip strip(10, 0);
    QCOMPARE(strip.view.numberOfVisibleItems(), qint64(0));
    strip.view.scrollWheel(LHCoverFlowView::ScrollPhase::Began, 0);
    strip.now += 0.05;
    strip.view.scrollWheel(LHCoverFlowView::ScrollPhase::Changed, -50);
    strip.view.scrollWheel(LHCoverFlowView::ScrollPhase::Ended, -50);
    strip.run(1);
    QVERIFY(std::isfinite(strip.view.scrollOffset()));
    QVERIFY(std::isfinite(strip.view.startVelocity()));

    // Two events at the same moment: the speed of the first stays.
    Strip timed(10, 200);
    timed.view.scrollWheel(LHCoverFlowView::ScrollPhase::Began, 0);
    timed.now += 0.1;
    timed.view.scrollWheel(LHCoverFlowView::ScrollPhase::Changed, -20);
    const double speed = timed.view.startVelocity();
    // No time has passed since the event before, so a speed worked out here would divide by zero.
    // The earlier value, 20 / 200 / 0.1 = 1 item a second, has to stay.
    timed.view.scrollWheel(LHCoverFlowView::ScrollPhase::Changed, -40);
    QCOMPARE(timed.view.startVelocity(), speed);
    timed.view.scrollWheel(LHCoverFlowView::ScrollPhase::Ended, -40);
    timed.run(2);
    QVERIFY(std::isfinite(timed.view.scrollOffset()));
    QCOMPARE(timed.view.scrollOffset(), std::round(timed.view.scrollOffset()));
}

void TestLHCoverFlowView::timerStopsWhenIdle()
{
    Strip strip(10, 200);
    strip.view.scrollToItemAtIndexAnimated(3, true);
    QVERIFY(strip.view.isAnimationTimerRunning());
    strip.run(0.25);
    // The scroll is over after 0.25 s, but the timer must go on for as long as something else
    // still moves.
    QVERIFY(strip.view.isAnimationTimerRunning());
    // The change of item flips the toggle for up to 0.4 s; then the first idle tick stops.
    strip.run(0.5);
    QVERIFY(!strip.view.isAnimationTimerRunning());
    QCOMPARE(strip.view.scrollOffset(), 3.0);
}

// Supplies main() with the QApplication that has to exist before any widget is built. The moc
// include after it is needed because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestLHCoverFlowView)
#include "tst_lhcoverflowview.moc"

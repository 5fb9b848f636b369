// Spring loading of the icon grid: a drag resting on a folder the delegate accepts opens it,
// each spring is dated, and one unspring call at the end of the drag carries the total and
// the intervals.
#include "DragTestSupport.h"

#include <QStandardPaths>
#include <QTest>

using namespace gridtest;
using platform::IndexPath;

// Drives an icon grid with drag events from outside it and checks what the grid keeps and what it
// tells its delegate. A test builds a fixture of six items, lists in the delegate which of them
// take drops and which may spring, then sends events through DragEvents. Results are read back
// from the driver's waiting flag, the highlighted index path, the items' highlight states and the
// calls the delegate recorded. The delegate's answers and the delay are set before the first
// event, because that event already decides whether a spring waits.
class TestSpringLoading : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Test mode points the writable standard locations at test directories, so a run leaves
        // the user's own files there alone.
        QStandardPaths::setTestModeEnabled(true);
        useTestFont();
    }
    void nestedSpringsReportIntervalsAndTotal();
    void noSpringNoUnspring();
    void movingToAnotherFolderMovesTheHighlight();
    void leavingTheFoldersForgetsTheSpringItem();
    void delegateCanRefuseSpringLoading();
};

void TestSpringLoading::nestedSpringsReportIntervalsAndTotal()
{
    DragFixture f(6);
    f.delegate.dropTargets = {2};
    f.delegate.springTargets = {2};
    // Real time only decides when a spring fires, so the delay can be short; the dates come from
    // the provider set below.
    f.grid->setSpringLoadingDelay(20);
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    QDateTime now = start;
    // The provider reads now by reference, so a change made inside onSpring dates whatever the
    // grid does afterwards.
    f.grid->setDateProviderForTesting([&now] { return now; });
    f.delegate.onSpring = [&](const IndexPath &) {
        // The folder opens: the grid shows its content, where a folder lies under the pointer
        // again.
        for (Entry &entry : f.source.sections[0])
            entry.title += QStringLiteral(" inside");
        f.grid->reloadData();
        // Relies on the delegate recording the spring before it calls onSpring: the list holds one
        // entry during the first call and two during the second.
        if (f.delegate.springs.size() == 1) {
            now = start.addMSecs(1500);
        } else {
            now = start.addMSecs(4000);
            // The pointer still rests on item 2 after the reload, so without this a third spring
            // would follow.
            f.delegate.springTargets.clear();
        }
    };

    DragEvents drag = f.outside();
    const QPoint point = f.frameOf(2).center().toPoint();
    drag.over(point);
    QCOMPARE(f.grid->currentItemIndexPathForSpringLoadHighlight(),
             std::optional<IndexPath>(IndexPath(0, 2)));
    QVERIFY(f.grid->springLoadingDriver()->isWaiting());
    QCOMPARE(f.item(2)->highlightState(), int(LHCollectionViewItem::HighlightStateAsDropTarget));
    QVERIFY(!f.lineShown());

    // The pointer rests: the folder springs open, and the one inside it after it.
    QTRY_COMPARE_WITH_TIMEOUT(f.delegate.springs.size(), 2, 10000);
    QCOMPARE(f.delegate.springs, QList<IndexPath>({{0, 2}, {0, 2}}));
    // Newest first: the second session began when the clock stood at 1500 ms, the first at start.
    QCOMPARE(f.grid->startDatesForNestedSpringLoadSessions(),
             std::optional<QList<QDateTime>>({start.addMSecs(1500), start}));
    QVERIFY(f.delegate.unsprings.isEmpty());

    QVERIFY(drag.drop(point));
    QCOMPARE(f.delegate.unsprings.size(), 1);
    QCOMPARE(f.delegate.unsprings[0].total, 4.0);
    // Both values count from start: 1500 ms gives 1.5 and 4000 ms gives 4.0, the same as the
    // total. Times between springs would have been 1.5 and 2.5.
    QCOMPARE(f.delegate.unsprings[0].intervals, QList<double>({1.5, 4.0}));
    QVERIFY(!f.grid->startDatesForNestedSpringLoadSessions());
    QVERIFY(!f.grid->currentItemIndexPathForSpringLoadHighlight());
    QVERIFY(!f.grid->springLoadingDriver()->isWaiting());
}

void TestSpringLoading::noSpringNoUnspring()
{
    DragFixture f(6);
    // Item 2 takes drops but is missing from springTargets, so accepting a drop must not be enough
    // to start a wait.
    f.delegate.dropTargets = {2};
    DragEvents drag = f.outside();
    drag.over(f.frameOf(2).center().toPoint());
    // No item the delegate lets spring: nothing waits.
    QVERIFY(!f.grid->springLoadingDriver()->isWaiting());
    QVERIFY(drag.drop(f.frameOf(2).center().toPoint()));
    // The first drag ended with a drop; this one ends by leaving, so both endings are checked for
    // a stray unspring.
    drag.over(f.frameOf(3).center().toPoint());
    drag.leave();
    QVERIFY(f.delegate.springs.isEmpty());
    QVERIFY(f.delegate.unsprings.isEmpty());
}

void TestSpringLoading::movingToAnotherFolderMovesTheHighlight()
{
    DragFixture f(6);
    f.delegate.dropTargets = {1, 2};
    f.delegate.springTargets = {1, 2};
    // A minute does not run out during the test, so no folder opens and the waiting state can be
    // inspected.
    f.grid->setSpringLoadingDelay(60'000);
    DragEvents drag = f.outside();
    drag.over(f.frameOf(1).center().toPoint());
    QCOMPARE(f.grid->currentItemIndexPathForSpringLoadHighlight(),
             std::optional<IndexPath>(IndexPath(0, 1)));
    QVERIFY(f.grid->springLoadingDriver()->isWaiting());

    drag.move(f.frameOf(2).center().toPoint());
    QCOMPARE(f.grid->currentItemIndexPathForSpringLoadHighlight(),
             std::optional<IndexPath>(IndexPath(0, 2)));
    QCOMPARE(f.item(1)->highlightState(), int(LHCollectionViewItem::HighlightStateNone));
    QCOMPARE(f.item(2)->highlightState(), int(LHCollectionViewItem::HighlightStateAsDropTarget));
    // The rest starts again over the new folder.
    QVERIFY(f.grid->springLoadingDriver()->isWaiting());
    QVERIFY(f.grid->springLoadingDriver()->remainingTime() > 59'000);
    drag.leave();
    QCOMPARE(f.item(2)->highlightState(), int(LHCollectionViewItem::HighlightStateNone));
    QVERIFY(!f.grid->springLoadingDriver()->isWaiting());
}

void TestSpringLoading::leavingTheFoldersForgetsTheSpringItem()
{
    DragFixture f(6);
    f.delegate.dropTargets = {1};
    f.delegate.springTargets = {1};
    f.grid->setSpringLoadingDelay(60'000);
    DragEvents drag = f.outside();
    drag.over(f.frameOf(1).center().toPoint());
    QCOMPARE(f.item(1)->highlightState(), int(LHCollectionViewItem::HighlightStateAsDropTarget));

    // Over an item that is no target to drop onto nothing springs.
    drag.move(f.frameOf(3).center().toPoint());
    QVERIFY(!f.grid->currentItemIndexPathForSpringLoadHighlight());
    QCOMPARE(f.item(1)->highlightState(), int(LHCollectionViewItem::HighlightStateNone));
    QVERIFY(!f.grid->springLoadingDriver()->isWaiting());
    // With no item to drop onto, the grid shows its insertion line instead; over folder 2 in the
    // first test that line is absent.
    QVERIFY(f.lineShown());
}

void TestSpringLoading::delegateCanRefuseSpringLoading()
{
    DragFixture f(6);
    f.delegate.dropTargets = {1};
    f.delegate.springTargets = {1};
    f.delegate.answersCanSpringLoad = true;
    // Item 1 stays listed in springTargets, so the refusal alone accounts for nothing waiting and
    // nothing being highlighted.
    f.delegate.canSpringLoad = false;
    DragEvents drag = f.outside();
    drag.enter(f.frameOf(1).center().toPoint());
    QVERIFY(!f.grid->springLoadingDriver()->isWaiting());
    QVERIFY(!f.grid->currentItemIndexPathForSpringLoadHighlight());
}

QTEST_MAIN(TestSpringLoading)
#include "tst_springloading.moc"

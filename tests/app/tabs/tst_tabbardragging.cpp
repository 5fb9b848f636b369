// Tab drags and spring loading with Qt's drag events delivered by the test: moving a tab along
// the strip, refused moves, autoscroll on a clock of the test's, tear-off, a tab joining another
// bar, and file drags springing a tab open and back.
#include "TabBarTestSupport.h"

#include "support/DragEvents.h"
#include "support/Wait.h"

#include "tabs/LHTabBarViewButtonDragPasteboardItem.h"

#include <QCursor>
#include <QDrag>
#include <QMimeData>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>

#include <functional>

using namespace tabtests;
using fixtures::DragEvents;

namespace {

// The y of nearly all pointer positions in these tests, in strip coordinates. Only x decides where
// a tab goes.
constexpr int Middle = 11;

// Runs a tab drag of the selected tab; `during` delivers the drag's events and answers how the
// drag ended.
bool dragSelectedTab(BarFixture &f, const std::function<Qt::DropAction(QDrag &)> &during)
{
    // The runner stands in for the real drag loop and is called from within
    // beginDraggingTabBarViewButton(). It may therefore hold `during` by reference, as it is
    // removed again before this function returns.
    LHDraggingSession::setRunnerForTesting(
        [&during](LHDraggingSession &, QDrag &drag) { return during(drag); });
    LHTabBarViewButton *selected = f.strip()->selectedTabButton();
    // False means that the strip refused to start the drag.
    const bool ran = f.strip()->beginDraggingTabBarViewButton(selected);
    LHDraggingSession::setRunnerForTesting({});
    return ran;
}

// Replaces the time source of the strips for as long as it lives; a test moves time on by changing
// `seconds`. The installed function points at this object, so it must not be copied or moved.
// Tests declare it before their BarFixture, which makes it outlive the bar.
struct FakeClock
{
    double seconds = 1000;
    FakeClock()
    {
        LHTabBarViewButtonStrip::setClockForTesting([this] { return seconds; });
    }
    ~FakeClock() { LHTabBarViewButtonStrip::setClockForTesting({}); }
};

} // namespace

class TestTabBarDragging : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Buttons A, B, C, 100 wide each; A is dragged along the pointer's path.
    void reorder_data()
    {
        // `path` holds the x positions of the pointer in turn, and the last one is also where the
        // tab is dropped. `moves` lists the delegate's move calls joined with a bar sign, so extra
        // or missing calls show up too.
        QTest::addColumn<QList<int>>("path");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("moves");
        QTest::newRow("over itself") << QList<int> {50, 80} << "A,B,C"
                                     << "";
        QTest::newRow("left half of B") << QList<int> {120} << "A,B,C"
                                        << "";
        // B covers 100 to 200 with its middle at 150. 170 is past it, so A goes from 0 to 1,
        // whereas 120 in the row above is short of it and changes nothing.
        QTest::newRow("right half of B") << QList<int> {170} << "B,A,C"
                                         << "move A 0>1";
        // After the first move C still covers 200 to 300, and 270 is past its middle at 250, so A
        // moves on from 1 to 2.
        QTest::newRow("then right half of C") << QList<int> {170, 270} << "B,C,A"
                                              << "move A 0>1|move A 1>2";
        // At the last step the order is B, C, A with C in the middle slot from 100 to 200. 120 is
        // in its left half, so A goes in before C, from 2 to 1.
        QTest::newRow("back over the middle slot's left half")
            << QList<int> {170, 270, 120} << "B,A,C"
            << "move A 0>1|move A 1>2|move A 2>1";
        // 315 is past the end of the last button at 300. A goes there in one move from 0 to 2,
        // without a stop at 1.
        QTest::newRow("beyond the last button") << QList<int> {315} << "B,C,A"
                                                << "move A 0>2";
    }
    void reorder()
    {
        QFETCH(QList<int>, path);
        QFETCH(QString, order);
        QFETCH(QString, moves);
        BarFixture f({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        // The positions in the rows are worked out for buttons of this width, so it is checked
        // before anything is dragged.
        QCOMPARE(f.strip()->buttons().at(1)->width(), 100);
        bool sourceStateDuringDrag = false;
        const bool ran = dragSelectedTab(f, [&](QDrag &drag) {
            DragEvents events(f.strip(), drag.mimeData(), Qt::MoveAction);
            events.enter(QPoint(path.first(), Middle));
            // Read in the middle of the drag, since the flag is cleared again by its end, as the
            // last check of this test shows.
            sourceStateDuringDrag = f.strip()->draggingTabViewButton()->draggingSourceState();
            for (int x : path) {
                events.move(QPoint(x, Middle));
                // A refused move ends the drag as ignored, without a drop.
                if (!events.accepted)
                    return Qt::IgnoreAction;
            }
            return events.drop(QPoint(path.last(), Middle)) ? Qt::MoveAction : Qt::IgnoreAction;
        });
        QVERIFY(ran);
        QVERIFY(sourceStateDuringDrag);
        QCOMPARE(f.order(), order);
        QCOMPARE(f.delegate.calls.filter(QStringLiteral("move")).join(QLatin1Char('|')), moves);
        // The buttons stand in their order, each where the one before it ends.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(f.strip()->buttons().at(i)->x(), 100 * i);
        // order() and listAllTitles() are two views of the tabs, and both must have followed the
        // move.
        QCOMPARE(f.listAllTitles().join(QLatin1Char(',')), order);
        QCOMPARE(f.selected(), QStringLiteral("A"));
        QVERIFY(!f.strip()->hasDraggingSession());
        QVERIFY(!f.strip()->selectedTabButton()->draggingSourceState());
    }

    void refusedMovesChangeNothing()
    {
        BarFixture f({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        f.delegate.canMove = false;
        QList<bool> accepted;
        dragSelectedTab(f, [&](QDrag &drag) {
            DragEvents events(f.strip(), drag.mimeData(), Qt::MoveAction);
            events.enter(QPoint(50, Middle));
            // The same positions that move A in reorder(): over the right half of B, over the
            // right half of C, and beyond the last button.
            for (int x : {170, 270, 315}) {
                events.move(QPoint(x, Middle));
                accepted.append(events.accepted);
            }
            events.drop(QPoint(315, Middle));
            // The drag reports a move even though each update was refused. The order must not
            // change on the strength of that result alone.
            return Qt::MoveAction;
        });
        QCOMPARE(accepted, (QList<bool> {false, false, false}));
        QCOMPARE(f.order(), QStringLiteral("A,B,C"));
        QVERIFY(f.delegate.calls.filter(QStringLiteral("move")).isEmpty());
    }

    void dragStartsOnlyWhenAllowed()
    {
        BarFixture f({QStringLiteral("A"), QStringLiteral("B")});
        f.delegate.canBeginDragging = false;
        QVERIFY(!dragSelectedTab(f, [](QDrag &) { return Qt::IgnoreAction; }));
        f.delegate.canBeginDragging = true;
        // The delegate permits the drag here, so it is the bar's own setting that must stop it.
        f.bar->setAllowsTabDragAndDropReorder(false);
        QVERIFY(!dragSelectedTab(f, [](QDrag &) { return Qt::IgnoreAction; }));
        f.bar->setAllowsTabDragAndDropReorder(true);
        // An unselected tab is not dragged.
        QVERIFY(!f.strip()->beginDraggingTabBarViewButton(f.strip()->buttons().at(1)));
        Qt::DropActions offered;
        QVERIFY(dragSelectedTab(f, [&](QDrag &drag) {
            // The session is found through the drag's mime data, and the actions are copied out
            // while the drag is still running.
            offered =
                LHDraggingSession::sessionForMimeData(drag.mimeData())->supportedDropActions();
            return Qt::IgnoreAction;
        }));
        QCOMPARE(offered, Qt::DropActions(Qt::MoveAction));
    }

    // Ten tabs of 100 in a strip that shows 224 points of them.
    void autoscroll()
    {
        FakeClock clock;
        QStringList labels;
        for (int i = 0; i < 10; ++i)
            labels.append(QString(QChar('A' + i)));
        BarFixture f(labels);
        // With no animation time a scroll step takes effect at once, so the origin can be read
        // right after each event.
        f.strip()->scrollAnimation()->setDuration(0);
        const qreal visibleWidth = f.strip()->visibleDocumentRect().width();
        // The ten buttons take 1000 points and 224 of them show, which leaves 1000 - 224 = 776 as
        // the largest origin.
        const qreal furthest = f.strip()->tabButtonsContainerView()->width() - visibleWidth;
        QCOMPARE(furthest, 776.0);
        QList<qreal> origins;
        QList<qreal> clamped;
        dragSelectedTab(f, [&](QDrag &drag) {
            DragEvents events(f.strip(), drag.mimeData(), Qt::MoveAction);
            // 15 points inside the visible right edge: in the right zone.
            const QPoint inZone(int(f.strip()->scrollView()->geometry().right()) - 15, Middle);
            const QPoint outside(60, Middle);
            // Sets the clock, sends one move and notes the origin, so each call adds exactly one
            // entry to `origins`.
            auto at = [&](double t, const QPoint &point) {
                clock.seconds = 1000 + t;
                events.move(point);
                origins.append(f.strip()->boundsOriginX());
            };
            events.enter(inZone);
            at(0, inZone); // starts the wait
            at(0.5, inZone);
            at(1.5, inZone); // +40
            at(2.5, inZone); // +50
            at(3.5, inZone); // +60
            // Leaving the zone drops both the wait and the growing step size. The wait begins anew
            // at 4.0; at 4.9 only 0.9 s have passed and nothing scrolls, and at 5.5 the step is 40
            // again.
            at(3.6, outside); // the wait ends
            at(4.0, inZone);
            at(4.9, inZone);
            at(5.5, inZone); // +40 again
            // A wheel event resets the wait until the next other input.
            QWheelEvent wheel(QPointF(5, 5), f.ownHost.mapToGlobal(QPointF(5, 5)), QPoint(),
                              QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                              false);
            // The event goes to the host window and not to the strip, which still has to notice
            // it.
            QCoreApplication::sendEvent(&f.ownHost, &wheel);
            // This is 1.5 s after the last step, long enough to scroll otherwise, but the wheel
            // event holds the origin at 190.
            at(7.0, inZone);
            QMouseEvent moved(QEvent::MouseMove, QPointF(5, 5),
                              f.ownHost.mapToGlobal(QPointF(5, 5)), Qt::NoButton, Qt::NoButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(&f.ownHost, &moved);
            at(7.1, inZone); // starts the wait
            // Only 0.4 s after the new wait began at 7.1, so the origin stays at 190.
            at(7.5, inZone);
            // Resting long: never past the point that shows the last button.
            for (int i = 0; i < 30; ++i) {
                clock.seconds += 5;
                events.move(inZone);
                clamped.append(f.strip()->boundsOriginX());
            }
            return Qt::IgnoreAction;
        });
        // One entry for each at() call: the steps 40, 50 and 60 add up to 0, 40, 90, 150, and the
        // second stay in the zone adds 40 to reach 190.
        QCOMPARE(origins, (QList<qreal> {0, 0, 40, 90, 150, 150, 150, 150, 190, 190, 190, 190}));
        QVERIFY(std::all_of(clamped.begin(), clamped.end(),
                            [furthest](qreal x) { return x <= furthest; }));
        // The check above would also hold for a strip that never scrolled, so the end position is
        // compared exactly.
        QCOMPARE(clamped.last(), furthest);
    }

    // X11 sends nothing while the pointer rests: the last update is repeated, so the strip
    // scrolls on without new events.
    void autoscrollWhileThePointerRests()
    {
        FakeClock clock;
        QStringList labels;
        for (int i = 0; i < 10; ++i)
            labels.append(QString(QChar('A' + i)));
        BarFixture f(labels);
        f.strip()->scrollAnimation()->setDuration(0);
        bool scrolled = false;
        dragSelectedTab(f, [&](QDrag &drag) {
            DragEvents events(f.strip(), drag.mimeData(), Qt::MoveAction);
            const QPoint inZone(int(f.strip()->scrollView()->geometry().right()) - 15, Middle);
            events.enter(inZone);
            // The only move of this test. It starts the wait and is the update to be repeated.
            events.move(inZone);
            clock.seconds += 1.5;
            // Time has gone on by 1.5 s but no further event is sent, so a change of the origin
            // can come only from the strip repeating the update while this wait lets its timers
            // run.
            scrolled = fixtures::waitUntil([&] { return f.strip()->boundsOriginX() > 0; });
            return Qt::IgnoreAction;
        });
        QVERIFY(scrolled);
    }

    void tearOff_data()
    {
        QTest::addColumn<bool>("allowed");
        QTest::newRow("allowed") << true;
        QTest::newRow("refused") << false;
    }
    void tearOff()
    {
        QFETCH(bool, allowed);
        BarFixture f({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        f.delegate.canTearOff = allowed;
        f.delegate.tearOffImage = QImage(40, 30, QImage::Format_ARGB32);
        f.delegate.tearOffImage.fill(Qt::red);
        const QPoint endPoint(900, 700);
        QSizeF imageDuringTearOff;
        dragSelectedTab(f, [&](QDrag &drag) {
            DragEvents events(f.strip(), drag.mimeData(), Qt::MoveAction);
            events.enter(QPoint(50, Middle));
            events.move(QPoint(60, Middle));
            events.leave();
            LHDraggingSession *session = LHDraggingSession::sessionForMimeData(drag.mimeData());
            // Read after the leave and before the drag ends: by then the dragged item must have
            // taken the size of the delegate's tear-off image when tearing off is allowed.
            imageDuringTearOff = session->draggingItems().first()->draggingFrame().size();
            QCursor::setPos(endPoint);
            // Nobody took the drop. This same ending tears A off in one row and leaves it in the
            // bar in the other.
            return Qt::IgnoreAction;
        });
        if (allowed) {
            QCOMPARE(f.order(), QStringLiteral("B,C"));
            QCOMPARE(f.bar->numberOfTabViewItems(), 2);
            QCOMPARE(f.delegate.calls.filter(QStringLiteral("tearOff")), QStringList {"tearOff A"});
            // Compared with where the cursor really is and not with endPoint, because a smaller
            // screen can keep it from getting there.
            QCOMPARE(f.delegate.tearOffPoint, QPointF(QCursor::pos()));
            QCOMPARE(imageDuringTearOff, QSizeF(40, 30));
            QCOMPARE(f.listAllTitles(), (QStringList {"B", "C"}));
            // With the selected tab gone another one must take over. Which of the two it is stays
            // open.
            QVERIFY(!f.selected().isEmpty());
            QVERIFY(f.selected() != QStringLiteral("A"));
        } else {
            QCOMPARE(f.order(), QStringLiteral("A,B,C"));
            QCOMPARE(f.bar->numberOfTabViewItems(), 3);
            QVERIFY(f.delegate.calls.filter(QStringLiteral("tearOff")).isEmpty());
            QCOMPARE(f.selected(), QStringLiteral("A"));
        }
    }

    // Out of the strip (tear-off allowed) and back in: the tab lands where it is dropped.
    void tabComesBackAfterLeaving()
    {
        BarFixture f({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        f.delegate.canTearOff = true;
        QString whileOutside;
        dragSelectedTab(f, [&](QDrag &drag) {
            DragEvents events(f.strip(), drag.mimeData(), Qt::MoveAction);
            events.enter(QPoint(50, Middle));
            events.leave();
            // A is taken out of the strip as soon as the drag leaves, not only when it ends.
            whileOutside = f.order();
            // Only B and C are in the strip now and end at 200, so 270 lies beyond them and A
            // comes back as the last tab.
            events.enter(QPoint(270, Middle));
            events.move(QPoint(270, Middle));
            return events.drop(QPoint(270, Middle)) ? Qt::MoveAction : Qt::IgnoreAction;
        });
        QCOMPARE(whileOutside, QStringLiteral("B,C"));
        QCOMPARE(f.order(), QStringLiteral("B,C,A"));
        QCOMPARE(f.bar->numberOfTabViewItems(), 3);
        // Leaving alone must not be reported as a tear-off, as the drag ended in an accepted drop.
        QVERIFY(f.delegate.calls.filter(QStringLiteral("tearOff")).isEmpty());
        QCOMPARE(f.selected(), QStringLiteral("A"));
        QVERIFY(f.strip()->selectedTabButton()->isVisible());
        QCOMPARE(f.listAllTitles(), (QStringList {"B", "C", "A"}));
    }

    void tabJoinsAnotherBar()
    {
        QWidget host;
        host.resize(700, 260);
        BarFixture first({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, 326,
                         &host, QPointF(0, 0));
        // The second bar begins at 350, past the first one's end at 326, so the two do not overlap
        // in the shared host.
        BarFixture second({QStringLiteral("X"), QStringLiteral("Y")}, 326, &host, QPointF(350, 0));
        host.show();
        first.delegate.canTearOff = true;
        dragSelectedTab(first, [&](QDrag &drag) {
            DragEvents out(first.strip(), drag.mimeData(), Qt::MoveAction);
            out.enter(QPoint(50, Middle));
            out.leave();
            // Both strips get the same mime data, which is what ties the second one to the drag
            // that the first one started.
            DragEvents in(second.strip(), drag.mimeData(), Qt::MoveAction);
            // With buttons 100 wide, 140 is in the left half of Y, so A goes in between X and Y.
            // At 160 the pointer is then over A's own slot, and the drop leaves it there.
            in.enter(QPoint(140, Middle));
            in.move(QPoint(160, Middle));
            return in.drop(QPoint(160, Middle)) ? Qt::MoveAction : Qt::IgnoreAction;
        });
        QCOMPARE(first.order(), QStringLiteral("B,C"));
        QCOMPARE(second.order(), QStringLiteral("X,A,Y"));
        QCOMPARE(first.listAllTitles(), (QStringList {"B", "C"}));
        QCOMPARE(second.listAllTitles(), (QStringList {"X", "A", "Y"}));
        QCOMPARE(second.selected(), QStringLiteral("A"));
        QCOMPARE(second.bar->numberOfTabViewItems(), 3);
        QCOMPARE(first.bar->numberOfTabViewItems(), 2);
        // The bar that gave up the tab hears of it through its delegate, with the receiving bar
        // named, and gets no tear-off call besides.
        QCOMPARE(first.delegate.calls.filter(QStringLiteral("draggedInto")),
                 QStringList {"draggedInto A"});
        QCOMPARE(first.delegate.draggedInto, second.bar);
        QVERIFY(first.delegate.calls.filter(QStringLiteral("tearOff")).isEmpty());
        QVERIFY(!second.strip()->hasDraggingSession());
    }

    // A file drag rests on B while A is selected; the drag ends two seconds after B sprang open.
    void springLoading_data()
    {
        QTest::addColumn<double>("keep");
        QTest::addColumn<QString>("afterEnd");
        // The drag ends 2 s after the spring, which is less than 5, so A is selected again. The
        // next row has far more than 2 s as well but leaves B selected: 9000 works as "always",
        // not as a long time.
        QTest::newRow("kept 5 s") << 5.0 << "A";
        QTest::newRow("always kept") << 9000.0 << "B";
        QTest::newRow("never kept") << 0.0 << "A";
    }
    void springLoading()
    {
        QFETCH(double, keep);
        QFETCH(QString, afterEnd);
        FakeClock clock;
        BarFixture f({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        f.bar->registerDragTypesForSpringLoading({QStringLiteral("text/uri-list")});
        f.bar->setKeepSpringLoadedItemSelectedDuration(keep);
        f.strip()->springLoadingDriver()->setDelay(20);
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp"))});
        DragEvents events(f.strip(), &files);
        // Entering has to be accepted although nothing may be dropped here, since Qt sends no
        // further moves to a widget that refuses the enter.
        events.enter(f.tabCentre(1));
        QVERIFY(events.accepted);
        // Files are not dropped on the strip; the drag only rests there.
        events.move(f.tabCentre(1));
        QVERIFY(!events.accepted);
        // Hovering while a drag is over the strip shows no close button.
        f.strip()->tabButtonsContainerView()->lookForButtonToHighlightWithEvent(
            f.strip()->mapToGlobal(QPointF(f.tabCentre(2))));
        QVERIFY(f.strip()->buttons().at(2)->highlight());
        QVERIFY(f.strip()->buttons().at(2)->closeButton()->isHidden());
        events.move(f.tabCentre(1));
        // The spring delay runs in real time: the fake clock stands still until B is selected and
        // counts only for how long B is kept.
        QTRY_COMPARE(f.selected(), QStringLiteral("B"));

        clock.seconds += 2;
        events.leave();
        // The drag leaves our windows.
        QDragLeaveEvent left;
        // This one goes to the native window's QWindow, whereas the leave before it only told the
        // strip. The end of the drag is noticed some time after it, hence the wait below.
        QCoreApplication::sendEvent(f.ownHost.windowHandle(), &left);
        QTRY_VERIFY(!f.strip()->tabButtonsContainerView()->preventShowingCloseButtonOnHover());
        QCOMPARE(f.selected(), afterEnd);
        // The remembered button is forgotten in all three rows, also when B stays selected.
        QVERIFY(!f.strip()->springLoadOriginalButton());
    }

    // A file drag of this process (as the folder views start) ends when its drag returns.
    void ownFileDragEndsWhenItsDragReturns()
    {
        FakeClock clock;
        BarFixture f({QStringLiteral("A"), QStringLiteral("B")});
        f.bar->registerDragTypesForSpringLoading({QStringLiteral("text/uri-list")});
        f.bar->setKeepSpringLoadedItemSelectedDuration(5);
        f.strip()->springLoadingDriver()->setDelay(20);
        QWidget sourceView;
        QString sprungDuringDrag;
        // The runner is set directly here because the session is started by hand from another
        // widget and not by the strip.
        LHDraggingSession::setRunnerForTesting([&](LHDraggingSession &, QDrag &drag) {
            DragEvents events(f.strip(), drag.mimeData());
            events.enter(f.tabCentre(1));
            events.move(f.tabCentre(1));
            fixtures::waitUntil([&] { return f.selected() == QStringLiteral("B"); });
            sprungDuringDrag = f.selected();
            // 1 s is less than the 5 s set above, so A has to be selected again after the drag.
            clock.seconds += 1;
            events.leave();
            // No leave event is sent to the window this time. The return of the drag is the only
            // sign of its end.
            return Qt::CopyAction;
        });
        auto item = std::make_shared<LHDraggingItem>(
            LHPasteboardWriter::forURL(QUrl::fromLocalFile(QStringLiteral("/tmp"))));
        item->setDraggingFrame(QRectF(0, 0, 10, 10));
        auto *session = new LHDraggingSession(&sourceView, nullptr, {item}, QPointF(5, 5));
        session->start();
        LHDraggingSession::setRunnerForTesting({});
        QCOMPARE(sprungDuringDrag, QStringLiteral("B"));
        // Compared without waiting, so the bar must have put its selection back by the time
        // start() returns.
        QCOMPARE(f.selected(), QStringLiteral("A"));
        QVERIFY(!f.strip()->tabButtonsContainerView()->preventShowingCloseButtonOnHover());
    }

    void selectedTabAndTabDragsNeverSpring()
    {
        BarFixture f({QStringLiteral("A"), QStringLiteral("B")});
        f.bar->registerDragTypesForSpringLoading({QStringLiteral("text/uri-list")});
        f.bar->setKeepSpringLoadedItemSelectedDuration(0);
        f.strip()->springLoadingDriver()->setDelay(1);
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp"))});
        DragEvents events(f.strip(), &files);
        events.enter(f.tabCentre(0));
        QVERIFY(events.accepted);
        // Asked right after the enter, before the event loop can run, so even the delay of 1
        // cannot have expired unnoticed.
        QVERIFY(!f.strip()->springLoadingDriver()->isWaiting());
        QVERIFY(!f.strip()->springLoadOriginalButton());
        events.leave();

        // A tab drag resting on B springs nothing.
        QList<bool> waiting;
        // The pointer is over B, which is not selected, so it is the kind of drag that must keep
        // the driver from waiting, on entering as well as on moving.
        dragSelectedTab(f, [&](QDrag &drag) {
            DragEvents tabDrag(f.strip(), drag.mimeData(), Qt::MoveAction);
            tabDrag.enter(f.tabCentre(1));
            waiting.append(f.strip()->springLoadingDriver()->isWaiting());
            tabDrag.move(f.tabCentre(1));
            waiting.append(f.strip()->springLoadingDriver()->isWaiting());
            return Qt::IgnoreAction;
        });
        QCOMPARE(waiting, (QList<bool> {false, false}));
        QCOMPARE(f.selected(), QStringLiteral("A"));
        QVERIFY(!f.strip()->springLoadOriginalButton());
    }

    // Data that is not among the registered types is not taken at all.
    void unregisteredDataIsRefused()
    {
        BarFixture f({QStringLiteral("A"), QStringLiteral("B")});
        f.bar->registerDragTypesForSpringLoading({QStringLiteral("text/uri-list")});
        QMimeData text;
        text.setText(QStringLiteral("hello"));
        DragEvents events(f.strip(), &text);
        events.enter(f.tabCentre(1));
        // The enter itself is refused, unlike that of a file drag, which is accepted and only
        // refused on its moves.
        QVERIFY(!events.accepted);
        // Our own tab type without a tab drag of this process behind it is not a tab drag.
        QMimeData forged;
        forged.setData(QString::fromLatin1(LHTabBarViewButtonDragPasteboardType), QByteArray("x"));
        DragEvents forgedEvents(f.strip(), &forged);
        forgedEvents.enter(f.tabCentre(1));
        QVERIFY(!forgedEvents.accepted);
    }
};

QTEST_MAIN(TestTabBarDragging)
#include "tst_tabbardragging.moc"

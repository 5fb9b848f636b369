// Drop targeting of the icon grid, driven by Qt drag events: targets on items, between them,
// in the margins and at the end of the section; the insertion line, the drop-target highlight
// and the focus ring; the operation agreed with the delegate; drops the grid refuses.
#include "DragTestSupport.h"
#include "imagebrowser/LHIBVKView.h"

#include <QDrag>
#include <QStandardPaths>
#include <QTest>

using namespace gridtest;
using platform::IndexPath;
using platform::IndexPathSet;

namespace {

using Fixture = DragFixture;

// Rounds to the nearest pixel, so a point can shift by up to half a pixel (99.6 becomes 100). The
// cases therefore aim several pixels inside the area they mean, not at its edge.
QPoint at(qreal x, qreal y)
{
    return QPointF(x, y).toPoint();
}

} // namespace

class TestDropTargeting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Comes before the first fixture, so that whatever a grid looks up through QStandardPaths
        // is already redirected to the test locations.
        QStandardPaths::setTestModeEnabled(true);
        useTestFont();
    }
    void layoutOfTheFixture();
    void dropOnAnItemTheDelegateAccepts();
    void targetsBetweenItems_data();
    void targetsBetweenItems();
    void cornerTestOfOneItem();
    void ownDropsOnItself_data();
    void ownDropsOnItself();
    void draggingEveryItemFindsNoPlace();
    void emptyGridTakesDropsAsAWhole();
    void copyToAPlaceIsRefusedWithoutSupport();
    void reorderingSwitches();
    void nothingValidToDrop();
    void operationAgreedWithTheDelegate();
    void ownDragLeavingTellsTheDelegate();
    void whatOwnDragsOffer_data();
    void whatOwnDragsOffer();
    void restingDragIsLookedAtAgain();
    void dragsOfOtherTypesAreNotTaken();
};

// Checks the assumptions that targetsBetweenItems builds its points on. If this test fails after a
// change to cell size, font or spacing, look here first: the numbers in the table below no longer
// describe the layout.
void TestDropTargeting::layoutOfTheFixture()
{
    Fixture f(6);
    // The cases below need two rows, the second shorter, room below them and margins on both
    // sides.
    QCOMPARE(f.columns(), 4);
    // The case below the last row points 30 under item 5; 40 keeps that point inside the grid.
    QVERIFY(f.frameOf(5).bottom() + 40 < f.grid->frame().bottom());
    // The margin cases point at half the inset, so 4 puts them at least 2 pixels away from the
    // edge and from the items.
    QVERIFY(f.inset().left() >= 4);
    QVERIFY(f.inset().right() >= 4);
    QCOMPARE(f.frameOf(0).x(), f.inset().left());
    QVERIFY(f.frameOf(4).top() > f.frameOf(0).bottom());
    QVERIFY(f.frameOf(1).left() > f.frameOf(0).right());
}

// A drop on an item is shown by that item's highlight alone, without line or ring. The highlight
// has to go in two ways, when the drag moves on and when the drop is made, and both are checked.
void TestDropTargeting::dropOnAnItemTheDelegateAccepts()
{
    Fixture f(10);
    f.delegate.dropTargets = {3};
    DragEvents drag = f.outside();
    drag.over(f.frameOf(3).center().toPoint());
    QVERIFY(drag.accepted);
    QCOMPARE(f.item(3)->highlightState(), int(LHCollectionViewItem::HighlightStateAsDropTarget));
    QVERIFY(f.grid->isDropDropOn());
    QVERIFY(!f.lineShown());
    QVERIFY(!f.ringShown());
    QCOMPARE(f.grid->dropIndexPath(), std::optional<IndexPath>(IndexPath(0, 3)));

    // Moving on to an item that is no target takes the highlight away.
    drag.move(f.frameOf(4).center().toPoint());
    QCOMPARE(f.item(3)->highlightState(), int(LHCollectionViewItem::HighlightStateNone));
    QVERIFY(!f.grid->isDropDropOn());

    // Goes back to the target first, so that the drop happens while the highlight is on and the
    // last check shows that dropping clears it.
    drag.move(f.frameOf(3).center().toPoint());
    QVERIFY(drag.drop(f.frameOf(3).center().toPoint()));
    QCOMPARE(f.delegate.drops.size(), 1);
    QCOMPARE(f.delegate.drops[0].path, IndexPath(0, 3));
    // With this operation the path names the item dropped onto. With LHCollectionViewDropBefore it
    // is a position to insert at, and may be one past the last item.
    QCOMPARE(f.delegate.drops[0].operation, LHCollectionViewDropOn);
    QCOMPARE(f.delegate.drops[0].urls, f.outsideData->urls());
    QCOMPARE(f.item(3)->highlightState(), int(LHCollectionViewItem::HighlightStateNone));
}

// Names for pointer positions. The data function cannot give points, since the frames they depend
// on exist only once a fixture has laid out its items; targetsBetweenItems turns each name into a
// point.
enum class Place {
    LeftHalf,
    RightHalf,
    RightHalfOfRowEnd,
    Gap,
    BandBelowLeft,
    BandBelowRight,
    BandBelowInMargin,
    LeftMargin,
    RightMargin,
    TopBandLeft,
    TopBandRight,
    BelowLastRow,
    AfterShortLastRow,
};
// The side of lineItem on which the insertion line is drawn. It is kept apart from the target
// because the two can belong to different items: target 4 may be drawn to the right of item 3.
enum class Line { LeftOf, RightOf };

// A target is the index to insert before, from 0 to 6 for six items. In these rows the area is the
// left side of the target item, except for target 6: no item has that index, so the right side is
// expected there.
void TestDropTargeting::targetsBetweenItems_data()
{
    QTest::addColumn<Place>("place");
    QTest::addColumn<qint64>("target");
    QTest::addColumn<qint64>("area");
    QTest::addColumn<Line>("line");
    QTest::addColumn<qint64>("lineItem");
    const qint64 left = LHIBVDropTargetAreaLeftSide;
    const qint64 right = LHIBVDropTargetAreaRightSide;
    // Six items in rows of four: 0-3, then 4 and 5.
    QTest::newRow("left half of an item")
        << Place::LeftHalf << qint64(1) << left << Line::LeftOf << qint64(1);
    QTest::newRow("right half of an item")
        << Place::RightHalf << qint64(2) << left << Line::LeftOf << qint64(2);
    // Inserting after item 3 means index 4, and item 4 starts the next row. The line stays beside
    // item 3, in the row where the pointer is, instead of jumping down to item 4.
    QTest::newRow("right half of a row's last item: after it, at the row's end")
        << Place::RightHalfOfRowEnd << qint64(4) << left << Line::RightOf << qint64(3);
    QTest::newRow("gap between two items")
        << Place::Gap << qint64(1) << left << Line::LeftOf << qint64(1);
    // The band between two rows belongs to the item above it: below item 1 the answer is 1 or 2,
    // depending on the half, and not item 5 underneath.
    QTest::newRow("band below an item, left")
        << Place::BandBelowLeft << qint64(1) << left << Line::LeftOf << qint64(1);
    QTest::newRow("band below an item, right")
        << Place::BandBelowRight << qint64(2) << left << Line::LeftOf << qint64(2);
    // The pointer is left of all items and between the rows. The row above wins here as well, so
    // the target is 0 and not 4.
    QTest::newRow("band below a row's first item reaches into the margin")
        << Place::BandBelowInMargin << qint64(0) << left << Line::LeftOf << qint64(0);
    QTest::newRow("left margin: before the row's first item")
        << Place::LeftMargin << qint64(4) << left << Line::LeftOf << qint64(4);
    QTest::newRow("right margin: after the row's last item")
        << Place::RightMargin << qint64(4) << left << Line::RightOf << qint64(3);
    // Target 2 again, as for the right half of item 1, but drawn to the right of item 1 instead of
    // to the left of item 2. A change to the line's placement has to keep these two cases apart.
    QTest::newRow("top band, left of a centre")
        << Place::TopBandLeft << qint64(2) << left << Line::RightOf << qint64(1);
    QTest::newRow("top band, right of a centre")
        << Place::TopBandRight << qint64(3) << left << Line::RightOf << qint64(2);
    QTest::newRow("below the last row: end of the section")
        << Place::BelowLastRow << qint64(6) << right << Line::RightOf << qint64(5);
    QTest::newRow("after a shorter last row: end of the section")
        << Place::AfterShortLastRow << qint64(6) << right << Line::RightOf << qint64(5);
}

// Checks each place in three steps that must agree: the target the grid computes when asked
// directly, what it shows during a drag over the same point, and what the delegate receives on the
// drop.
void TestDropTargeting::targetsBetweenItems()
{
    QFETCH(Place, place);
    QFETCH(qint64, target);
    QFETCH(qint64, area);
    QFETCH(Line, line);
    QFETCH(qint64, lineItem);
    Fixture f(6);
    const QRectF f1 = f.frameOf(1), f2 = f.frameOf(2), f3 = f.frameOf(3), f4 = f.frameOf(4),
                 f5 = f.frameOf(5);
    // Measured from the frames of two items in the same column, so the band cases point at the
    // middle of the band whatever the spacing is.
    const qreal lineSpacing = f4.top() - f.frameOf(0).bottom();
    const qreal rowOne = f4.center().y();
    QPoint point;
    switch (place) {
    case Place::LeftHalf:
        point = at(f1.left() + 5, f1.center().y());
        break;
    case Place::RightHalf:
        point = at(f1.right() - 5, f1.center().y());
        break;
    case Place::RightHalfOfRowEnd:
        point = at(f3.right() - 5, f3.center().y());
        break;
    case Place::Gap:
        point = at((f.frameOf(0).right() + f1.left()) / 2, f1.center().y());
        break;
    case Place::BandBelowLeft:
        point = at(f1.left() + 5, f1.bottom() + lineSpacing / 2);
        break;
    case Place::BandBelowRight:
        point = at(f1.right() - 5, f1.bottom() + lineSpacing / 2);
        break;
    case Place::BandBelowInMargin:
        point = at(f.inset().left() / 2, f.frameOf(0).bottom() + lineSpacing / 2);
        break;
    case Place::LeftMargin:
        point = at(f.inset().left() / 2, rowOne);
        break;
    case Place::RightMargin:
        point = at(f.grid->frame().right() - f.inset().right() / 2, f3.center().y());
        break;
    case Place::TopBandLeft:
        // Close to the upper edge of the viewport, with 10 pixels to either side of item 2's
        // centre deciding between target 2 and target 3.
        point = at(f2.center().x() - 10, 2);
        break;
    case Place::TopBandRight:
        point = at(f2.center().x() + 10, 2);
        break;
    case Place::BelowLastRow:
        // Uses the column of item 3, which has no item in the second row, so the point has nothing
        // of that row directly above it.
        point = at(f.frameOf(3).center().x(), f5.bottom() + 30);
        break;
    case Place::AfterShortLastRow:
        // Level with items 4 and 5 but in the free part of their row, where a fuller row would
        // have its third item.
        point = at(f5.right() + 30, rowOne);
        break;
    }

    DragEvents drag = f.outside();
    // Filled by hand so that the grid is asked before any event has reached it; the answer cannot
    // depend on state left by an earlier drag. The location is in the coordinates of the viewport,
    // like the events sent afterwards.
    LHDraggingInfo info;
    info.setDraggingDestinationWindow(f.grid->viewport());
    info.setDraggingLocation(point);
    const std::optional<LHIBVCollectionViewDropTargetAreaInfo> found =
        f.grid->nearestDropTargetAreaInfoForDraggingInfo(info);
    QVERIFY(found);
    QCOMPARE(found->indexPath, IndexPath(0, target));
    QCOMPARE(qint64(found->targetArea), area);
    QVERIFY(!found->isDropOnOperation);

    drag.over(point);
    QVERIFY(drag.accepted);
    // The delegate gives no answer about the operation in this fixture, and the drag then counts
    // as a move.
    QCOMPARE(drag.action, Qt::MoveAction);
    QCOMPARE(f.grid->dropIndexPath(), std::optional<IndexPath>(IndexPath(0, target)));
    QVERIFY(f.lineShown());
    QVERIFY(!f.ringShown());
    // The expected frame comes from the grid's own functions, so this compares which item and
    // which side were chosen, not the line's measurements.
    const QRectF expectedLine = line == Line::LeftOf
        ? f.grid->frameForDropLineOnLeftSideForItemAtIndexPath({0, lineItem})
        : f.grid->frameForDropLineOnRightSideForItemAtIndexPath({0, lineItem});
    QCOMPARE(f.grid->lineFrame(), expectedLine);
    // A widget has whole-number geometry, and toAlignedRect gives the smallest such rectangle that
    // holds the line: one from 10.5 to 12.5 becomes 10 to 13, and thus never thinner than
    // computed.
    QCOMPARE(f.grid->line()->geometry(), expectedLine.toAlignedRect());

    QVERIFY(drag.drop(point));
    QCOMPARE(f.delegate.drops.size(), 1);
    QCOMPARE(f.delegate.drops[0].path, IndexPath(0, target));
    QCOMPARE(f.delegate.drops[0].operation, LHCollectionViewDropBefore);
    QVERIFY(!f.lineShown());
}

// Passes in a frame of its own instead of an item's, so the numbers hold for any cell size. It
// spans 100 to 180 both ways with its centre at 140: at height 150, x 120 is on the left and x 160
// on the right, while 140, 170 straight below the centre belongs to neither side.
void TestDropTargeting::cornerTestOfOneItem()
{
    Fixture f(3);
    const QRectF frame(100, 100, 80, 80);
    LHDraggingInfo info;
    info.setDraggingDestinationWindow(f.grid->viewport());
    auto areaAt = [&](qreal x, qreal y) {
        info.setDraggingLocation(QPointF(x, y));
        return f.grid->draggingCursorLocationForLayoutAttributesDraggingInfo(frame, info);
    };
    QCOMPARE(areaAt(120, 150), LHIBVDropTargetAreaLeftSide);
    QCOMPARE(areaAt(160, 150), LHIBVDropTargetAreaRightSide);
    QCOMPARE(areaAt(140, 170), LHIBVDropTargetAreaNone);
}

// Moving item 2 before itself or before item 3 would leave the order as it was, so both are
// refused. A copy right behind the original does add something and is accepted; a copy before it
// is refused like the move.
void TestDropTargeting::ownDropsOnItself_data()
{
    QTest::addColumn<bool>("rightHalf");
    QTest::addColumn<quint64>("operation");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("before itself, move") << false << quint64(platform::DragOperationMove) << false;
    QTest::newRow("before itself, copy") << false << quint64(platform::DragOperationCopy) << false;
    QTest::newRow("right behind itself, move")
        << true << quint64(platform::DragOperationMove) << false;
    QTest::newRow("right behind itself, copy")
        << true << quint64(platform::DragOperationCopy) << true;
}

void TestDropTargeting::ownDropsOnItself()
{
    QFETCH(bool, rightHalf);
    QFETCH(quint64, operation);
    QFETCH(bool, accepted);
    Fixture f(10);
    f.delegate.answersLocal = true;
    f.delegate.localOperation = operation;
    // Lets a copy go to a place between items; copyToAPlaceIsRefusedWithoutSupport shows what
    // happens with the switch off.
    f.grid->setSupportsCopyingDropOperationToSpecificIndexPath(true);
    // Starts as true, so the rows that expect a refusal cannot pass unless the drop was really
    // tried and returned false.
    bool dropped = true;
    // The callback runs while the drag is under way, which is the time the session and the dragged
    // paths exist. A failing check inside it leaves just the callback, not the test function.
    QVERIFY(f.dragOwnItems({{0, 2}}, [&](QDrag &drag) {
        QVERIFY(f.grid->hasDraggingSession());
        QCOMPARE(f.grid->ourDraggingItemsIndexPaths(), std::optional<IndexPathSet>({{0, 2}}));
        // Sends the events with the mime data of the running drag, so that the grid can tell the
        // items are its own.
        DragEvents events {f.grid->viewport(), drag.mimeData()};
        const QRectF frame = f.frameOf(2);
        const QPoint point =
            at(rightHalf ? frame.right() - 5 : frame.left() + 5, frame.center().y());
        events.over(point);
        // A target is found in the refused rows too: 2 for the left half and 3 for the right half.
        // The refusal shows in the result of the drop.
        QCOMPARE(f.grid->dropIndexPath(),
                 std::optional<IndexPath>(IndexPath(0, rightHalf ? 3 : 2)));
        QCOMPARE(f.delegate.proposedSections.value(0), qint64(0));
        dropped = events.drop(point);
    }));
    QCOMPARE(dropped, accepted);
    QCOMPARE(f.delegate.drops.size(), accepted ? 1 : 0);
    QVERIFY(!f.grid->hasDraggingSession());
    QVERIFY(!f.grid->ourDraggingItemsIndexPaths());

    // Before another item the grid's own items may go.
    f.delegate.drops.clear();
    // A second drag of the same item with the same operation, now away from its own place. The
    // path counts the items as they stand, item 2 included: before item 5 is reported as 5 even
    // for a move.
    QVERIFY(f.dragOwnItems({{0, 2}}, [&](QDrag &drag) {
        DragEvents events {f.grid->viewport(), drag.mimeData()};
        const QPoint point = at(f.frameOf(5).left() + 5, f.frameOf(5).center().y());
        events.over(point);
        QVERIFY(events.drop(point));
    }));
    QCOMPARE(f.delegate.drops.size(), 1);
    QCOMPARE(f.delegate.drops[0].path, IndexPath(0, 5));
    QCOMPARE(f.delegate.drops[0].urls, QList<QUrl>({urlForItem(2)}));
}

// With all four items in the drag, no item is left to insert before, so a move has no target. The
// grid then shows nothing and refuses the drop.
void TestDropTargeting::draggingEveryItemFindsNoPlace()
{
    Fixture f(4);
    IndexPathSet all;
    for (qint64 i = 0; i < 4; ++i)
        all.insert({0, i});
    // Without an answer of the delegate the drop would be a move, which cannot go anywhere.
    QVERIFY(f.dragOwnItems(all, [&](QDrag &drag) {
        DragEvents events {f.grid->viewport(), drag.mimeData()};
        const QPoint point = at(f.frameOf(1).left() + 5, f.frameOf(1).center().y());
        events.over(point);
        QVERIFY(!f.grid->dropIndexPath());
        QVERIFY(!f.lineShown());
        QVERIFY(!f.ringShown());
        QVERIFY(!events.accepted);
        QVERIFY(!events.drop(point));
    }));
    QVERIFY(f.delegate.drops.isEmpty());

    // A copy goes to the end of the first section.
    f.delegate.answersOutside = true;
    f.delegate.outsideOperation = platform::DragOperationCopy;
    QVERIFY(f.dragOwnItems(all, [&](QDrag &drag) {
        DragEvents events {f.grid->viewport(), drag.mimeData()};
        const QPoint point = at(f.frameOf(1).left() + 5, f.frameOf(1).center().y());
        events.over(point);
        QCOMPARE(events.action, Qt::CopyAction);
        QVERIFY(events.drop(point));
    }));
    QCOMPARE(f.delegate.drops.size(), 1);
    // The pointer is over the left half of item 1, which would normally give index 1. As that item
    // is being dragged too, the copy goes behind all four, to index 4.
    QCOMPARE(f.delegate.drops[0].path, IndexPath(0, 4));
    QCOMPARE(f.delegate.drops[0].operation, LHCollectionViewDropBefore);
}

// While the drag is over the grid there is no index path, and the ring stands for the grid as a
// whole. The delegate still gets a position it can insert at, index 0 of section 0.
void TestDropTargeting::emptyGridTakesDropsAsAWhole()
{
    Fixture f(0);
    DragEvents drag = f.outside();
    drag.over(QPoint(200, 200));
    QVERIFY(!f.grid->dropIndexPath());
    QVERIFY(f.ringShown());
    QVERIFY(!f.lineShown());
    QVERIFY(drag.drop(QPoint(200, 200)));
    QCOMPARE(f.delegate.drops.size(), 1);
    QCOMPARE(f.delegate.drops[0].path, IndexPath(0, 0));
    QCOMPARE(f.delegate.drops[0].operation, LHCollectionViewDropBefore);
    QVERIFY(!f.ringShown());
}

// Without support for copies to a place, the drag itself is still accepted as a copy. What changes
// is the feedback: the ring around the grid replaces the insertion line.
void TestDropTargeting::copyToAPlaceIsRefusedWithoutSupport()
{
    Fixture f(10);
    f.delegate.answersOutside = true;
    f.delegate.outsideOperation = platform::DragOperationCopy;
    f.delegate.dropTargets = {4};
    DragEvents drag = f.outside();
    const QPoint between = at(f.frameOf(1).left() + 5, f.frameOf(1).center().y());
    drag.over(between);
    QCOMPARE(drag.action, Qt::CopyAction);
    QVERIFY(!f.lineShown());
    QVERIFY(f.ringShown());

    // Onto an item the copy goes to that item: no ring.
    drag.move(f.frameOf(4).center().toPoint());
    QVERIFY(!f.ringShown());
    QCOMPARE(f.item(4)->highlightState(), int(LHCollectionViewItem::HighlightStateAsDropTarget));

    // Switched in the middle of the drag: the next move has to take the new setting into account
    // and remove the ring.
    f.grid->setSupportsCopyingDropOperationToSpecificIndexPath(true);
    drag.move(between);
    QVERIFY(!f.ringShown());
    QVERIFY(!f.lineShown());
    drag.leave();
    QVERIFY(!f.ringShown());
    QCOMPARE(f.item(4)->highlightState(), int(LHCollectionViewItem::HighlightStateNone));
}

// Two switches rule drops between items. Either one being off turns an outside drag over such a
// place into a drop on the whole grid, shown by the ring; the grid's own items get no ring, as
// they are already in it.
void TestDropTargeting::reorderingSwitches()
{
    Fixture f(10);
    f.delegate.dropTargets = {4};
    const QPoint between = at(f.frameOf(1).left() + 5, f.frameOf(1).center().y());

    f.grid->setAllowsOutsideDraggingSourceToDropBetweenItemsIfAllowsReorderingYES(false);
    DragEvents drag = f.outside();
    drag.over(between);
    QVERIFY(!f.grid->dropIndexPath());
    QVERIFY(!f.lineShown());
    QVERIFY(f.ringShown());
    drag.leave();

    // Back on, so that the result below comes from the reordering switch alone.
    f.grid->setAllowsOutsideDraggingSourceToDropBetweenItemsIfAllowsReorderingYES(true);
    f.grid->setAllowsReordering(false);
    drag.over(between);
    QVERIFY(f.ringShown());
    QVERIFY(!f.lineShown());
    drag.leave();

    // The grid's own items can then only be dropped onto items.
    QVERIFY(f.dragOwnItems({{0, 7}}, [&](QDrag &data) {
        DragEvents events {f.grid->viewport(), data.mimeData()};
        events.over(between);
        QVERIFY(!f.grid->dropIndexPath());
        QVERIFY(!f.lineShown());
        QVERIFY(!f.ringShown());
        events.move(f.frameOf(4).center().toPoint());
        QCOMPARE(f.grid->dropIndexPath(), std::optional<IndexPath>(IndexPath(0, 4)));
        QVERIFY(events.drop(f.frameOf(4).center().toPoint()));
    }));
    // The outside drags above ended by leaving, so the one recorded drop is that of item 7 onto
    // item 4.
    QCOMPARE(f.delegate.drops.size(), 1);
    QCOMPARE(f.delegate.drops[0].operation, LHCollectionViewDropOn);
}

// The type is one the grid takes, but there are no bytes behind it and so no URL to read. The
// target is still computed, while the line stays hidden and the drop is refused.
void TestDropTargeting::nothingValidToDrop()
{
    Fixture f(10);
    QMimeData empty;
    empty.setData(QString::fromLatin1(LHPasteboardTypeFileURL), QByteArray());
    DragEvents drag {f.grid->viewport(), &empty};
    const QPoint between = at(f.frameOf(1).left() + 5, f.frameOf(1).center().y());
    drag.over(between);
    QCOMPARE(f.grid->dropIndexPath(), std::optional<IndexPath>(IndexPath(0, 1)));
    QVERIFY(!f.lineShown());
    QVERIFY(!drag.drop(between));
    QVERIFY(f.delegate.drops.isEmpty());
}

void TestDropTargeting::operationAgreedWithTheDelegate()
{
    Fixture f(10);
    DragEvents drag = f.outside();
    const QPoint between = at(f.frameOf(1).left() + 5, f.frameOf(1).center().y());
    // Without the delegate's answer a drag from elsewhere moves.
    drag.over(between);
    QCOMPARE(drag.action, Qt::MoveAction);
    QCOMPARE(f.grid->currentOperation(), platform::DragOperationMove);

    f.delegate.answersOutside = true;
    f.delegate.outsideOperation = platform::DragOperationNone;
    // The same point as before: what differs is the delegate's answer, so a move without any
    // change of place must ask again. An answer of none takes away acceptance, line and ring
    // together.
    drag.move(between);
    QVERIFY(!drag.accepted);
    QVERIFY(!f.lineShown());
    QVERIFY(!f.ringShown());
    QCOMPARE(f.delegate.proposedSections.last(), qint64(0));

    QCOMPARE(f.delegate.masks.last(), platform::DragOperationCopy | platform::DragOperationMove);

    // Ctrl narrows what a drag offers to copying, as the delegate sees it.
    drag.modifiers = Qt::ControlModifier;
    f.delegate.outsideOperation = platform::DragOperationCopy;
    drag.move(between);
    QCOMPARE(f.delegate.masks.last(), platform::DragOperationCopy);
    QCOMPARE(drag.action, Qt::CopyAction);
    // Accepted without the support for copies to a place: that switch withholds the position, not
    // the drop.
    QVERIFY(drag.drop(between));
    QCOMPARE(f.delegate.drops.size(), 1);
}

// The last column is the mask the delegate is shown. It starts from everything, a modifier key
// narrows it unless the delegate has keys ignored, and a mask from the delegate takes the place of
// everything.
void TestDropTargeting::whatOwnDragsOffer_data()
{
    QTest::addColumn<bool>("delegateMask");
    QTest::addColumn<bool>("ignoreModifiers");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<quint64>("offered");
    const Qt::KeyboardModifiers none;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    QTest::newRow("everything within this program")
        << false << false << none << quint64(platform::DragOperationEvery);
    QTest::newRow("ctrl: a copy") << false << false << ctrl << quint64(platform::DragOperationCopy);
    QTest::newRow("shift: a move")
        << false << false << shift << quint64(platform::DragOperationMove);
    QTest::newRow("modifier keys ignored")
        << false << true << ctrl << quint64(platform::DragOperationEvery);
    QTest::newRow("the delegate's mask")
        << true << false << none << quint64(platform::DragOperationCopy);
}

void TestDropTargeting::whatOwnDragsOffer()
{
    QFETCH(bool, delegateMask);
    QFETCH(bool, ignoreModifiers);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(quint64, offered);
    Fixture f(6);
    f.delegate.answersLocal = true;
    f.delegate.answersMask = delegateMask;
    f.delegate.mask = platform::DragOperationCopy;
    // The delegate answers this question in each row, so the rows differ by the answer and not by
    // whether there is one.
    f.delegate.answersIgnoreModifiers = true;
    f.delegate.ignoreModifiers = ignoreModifiers;
    QVERIFY(f.dragOwnItems({{0, 1}}, [&](QDrag &drag) {
        // What Qt is told can differ from what the delegate sees: Qt gets copy and move, although
        // the mask within this program is everything. A mask given by the delegate limits both.
        QCOMPARE(LHDraggingSession::sessionForMimeData(drag.mimeData())->supportedDropActions(),
                 delegateMask ? Qt::DropActions(Qt::CopyAction)
                              : Qt::DropActions(Qt::CopyAction | Qt::MoveAction));
        DragEvents events(f.grid->viewport(), drag.mimeData());
        events.modifiers = modifiers;
        events.over(at(f.frameOf(4).left() + 5, f.frameOf(4).center().y()));
        events.leave();
    }));
    // Checked first because last() must not be called on an empty list.
    QVERIFY(!f.delegate.masks.isEmpty());
    QCOMPARE(f.delegate.masks.last(), offered);
}

// The exit call is for the grid's own drags and comes when the pointer leaves, not when the drag
// ends. The outside drag at the end leaves as well and must not raise the count.
void TestDropTargeting::ownDragLeavingTellsTheDelegate()
{
    Fixture f(10);
    QVERIFY(f.dragOwnItems({{0, 1}}, [&](QDrag &data) {
        DragEvents events {f.grid->viewport(), data.mimeData()};
        events.over(f.frameOf(4).center().toPoint());
        QCOMPARE(f.delegate.localExits, 0);
        events.leave();
        QCOMPARE(f.delegate.localExits, 1);
        QVERIFY(!f.grid->dropIndexPath());
        // Still the source until the drag ends.
        QVERIFY(f.grid->hasDraggingSession());
    }));
    QVERIFY(!f.grid->hasDraggingSession());

    DragEvents drag = f.outside();
    drag.over(f.frameOf(4).center().toPoint());
    drag.leave();
    QCOMPARE(f.delegate.localExits, 1);
}

// After the target list changes no further event is sent, so the grid has to look again by itself
// while the pointer rests.
void TestDropTargeting::restingDragIsLookedAtAgain()
{
    Fixture f(10);
    DragEvents drag = f.outside();
    const QPoint point = f.frameOf(3).center().toPoint();
    drag.over(point);
    QVERIFY(!f.grid->isDropDropOn());
    // The pointer rests; what lies under it becomes a target.
    f.delegate.dropTargets = {3};
    // Runs the event loop while waiting, which the repeated look needs. The 5000 milliseconds are
    // a limit; the check ends as soon as the item is a target.
    QTRY_VERIFY_WITH_TIMEOUT(f.grid->isDropDropOn(), 5000);
    QCOMPARE(f.item(3)->highlightState(), int(LHCollectionViewItem::HighlightStateAsDropTarget));
    drag.leave();
    QCOMPARE(f.item(3)->highlightState(), int(LHCollectionViewItem::HighlightStateNone));
}

void TestDropTargeting::dragsOfOtherTypesAreNotTaken()
{
    Fixture f(10);
    QMimeData text;
    text.setText(QStringLiteral("words"));
    DragEvents drag {f.grid->viewport(), &text};
    drag.enter(f.frameOf(1).center().toPoint());
    QVERIFY(!drag.accepted);

    // Our own types count only in drags of this process.
    f.grid->registerForDraggedTypes({QStringLiteral("application/x-quillbox-test-section")});
    QMimeData own;
    own.setData(QStringLiteral("application/x-quillbox-test-section"), "1");
    DragEvents ownDrag {f.grid->viewport(), &own};
    ownDrag.enter(f.frameOf(1).center().toPoint());
    QVERIFY(!ownDrag.accepted);
}

QTEST_MAIN(TestDropTargeting)
#include "tst_droptargeting.moc"

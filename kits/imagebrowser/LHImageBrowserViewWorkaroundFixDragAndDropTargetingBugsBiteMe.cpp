/*
 * Lets an image grid take part in drag and drop: it finds where a drag would land, shows that
 * place with a line, an item highlight or a focus ring, asks the delegate for the operation and
 * hands it the drop. The Qt event handlers turn each event into an LHDraggingInfo and pass it to
 * the dragging and spring loading methods, most of which first give way to the section dragging
 * controller while a whole section is dragged. One search for the nearest target serves both the
 * drop indicator and spring loading. The target path, the drop-on flag and the current operation
 * are kept between events, and the last info is kept for the timer and the spring loading signals,
 * which bring none. However a drag ends, endDragOverGrid stops the timer and clears what is left
 * of it.
 */
#include "LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe.h"
#include "LHIBVKGeometry.h"

#include "LHCollectionViewItem.h"
#include "LHIBVKColors.h"
#include "LHIBVKView.h"
#include "LHImageBrowserCollectionView.h"
#include "LHImageBrowserCollectionViewCell.h"
#include "LHImageBrowserCollectionViewHeaderView.h"
#include "LHImageBrowserCollectionViewScrollView.h"
#include "LHImageBrowserCollectionViewSectionDraggingController.h"
#include "LHIndexPathExtensions.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

#include <algorithm>
#include <cmath>

using platform::DragOperation;
using platform::IndexPath;

namespace {

// The image of a dragged item whose cell image could not be made: too small to see.
const QImage &theEmptyDragImage()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QImage image = [] {
        QImage empty(1, 1, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has uninitialised pixels; without the fill the one pixel could show.
        empty.fill(Qt::transparent);
        return empty;
    }();
    return image;
}

// The cost is counted in image bytes, the unit the cost limit of the cache is measured against.
// Two components of 100 by 100 pixels at 4 bytes each cost 80000.
qint64 costOfComponents(const QList<LHDraggingImageComponent> &components)
{
    qint64 cost = 0;
    for (const LHDraggingImageComponent &component : components)
        cost += component.contents.sizeInBytes();
    return cost;
}

} // namespace

LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::
    LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe(QWidget *parent)
    : LHCollectionView(parent)
    , m_draggingItemsImagesCache(DraggingItemsImagesCacheCountLimit,
                                 DraggingItemsImagesCacheCostLimit)
    , m_springLoadingDriver(new LHSpringLoadingDriver(this))
{
    // The timer repeats the last update while the pointer rests, as the content can scroll beneath
    // it without a new move event.
    m_periodicDraggingUpdateTimer.setInterval(PeriodicDraggingUpdateInterval);
    connect(&m_periodicDraggingUpdateTimer, &QTimer::timeout, this,
            &LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::periodicDraggingUpdate);
    // The driver's signals carry no dragging info, so both handlers work on the one stored by the
    // latest enter, move or drop event.
    connect(m_springLoadingDriver, &LHSpringLoadingDriver::highlightChanged, this,
            [this] { springLoadingHighlightChanged(m_lastDraggingInfo); });
    connect(m_springLoadingDriver, &LHSpringLoadingDriver::activated, this,
            [this] { springLoadingActivatedDraggingInfo(true, m_lastDraggingInfo); });
}

LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::
    ~LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe()
{
    // Qt would drop this connection only in the QObject destructor, after the members here are
    // gone. Cutting it first keeps a session that ends in between from calling into a half
    // destroyed grid.
    disconnect(m_watchedSessionConnection);
}

LHImageBrowserCollectionViewDelegate *
LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::delegate() const
{
    // Gives null both when no delegate is set and when the base holds one of another type, so
    // callers have to check the result.
    return dynamic_cast<LHImageBrowserCollectionViewDelegate *>(LHCollectionView::delegate());
}

void LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::setDelegate(
    LHImageBrowserCollectionViewDelegate *delegate)
{
    LHCollectionView::setDelegate(delegate);
}

LHImageBrowserCollectionViewDataSource *
LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::dataSource() const
{
    // As with the delegate, null means either no data source or one without the image browser
    // interface.
    return dynamic_cast<LHImageBrowserCollectionViewDataSource *>(LHCollectionView::dataSource());
}

void LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::setDataSource(
    LHImageBrowserCollectionViewDataSource *dataSource)
{
    LHCollectionView::setDataSource(dataSource);
}

LHIBVKView *LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::line() const
{
    // The line is made on first use and made again when the viewport has been replaced, because it
    // has to be a child of the viewport that shows the items. Deleting a null pointer does
    // nothing, so the first use needs no case of its own.
    if (!m_line || m_line->parentWidget() != viewport()) {
        delete m_line;
        // Has to be assigned before the calls to line() below: they enter this method again, and
        // only a set m_line with the right parent keeps them from recursing without end.
        m_line = new LHIBVKView(viewport());
        // Lets mouse events pass through to the items under the line.
        line()->setAttribute(Qt::WA_TransparentForMouseEvents);
        line()->setGeometry(QRect());
        line()->setBackgroundColor(lhibvk::alternateSelectedControlColor());
        line()->hide();
    }
    return m_line;
}

LHImageBrowserCollectionView *LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::grid()
{
    // Null when this object is not an LHImageBrowserCollectionView, which is also the case while
    // the base constructors and destructors run.
    return qobject_cast<LHImageBrowserCollectionView *>(this);
}

void LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::setLineFrame(
    const QRectF &frame)
{
    // The frame is given and stored in content coordinates, while the widget lives in the
    // viewport, so the scroll offsets are taken off for it. A frame at y = 500 in a grid scrolled
    // by 300 is shown at y = 200. toAlignedRect rounds outwards, so a thin line does not vanish by
    // rounding.
    m_lineFrame = frame;
    line()->setGeometry(frame.translated(-horizontalOffset(), -verticalOffset()).toAlignedRect());
}

void LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::bringLineAboveAllSubviews()
{
    line()->raise();
}

void LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::
    _bringDropTargetIndicatorSubviewToFront()
{
    // Puts the line directly below the first visible header in index path order, so that this
    // header covers it. With no visible header, or none that has a view, the line goes on top of
    // everything.
    const QString headerKind = QString::fromLatin1(LHCollectionElementKindSectionHeader);
    const QList<IndexPath> headers = lhibvk_orderedIndexPathsFromIndexPathsSet(
        indexPathsForVisibleSupplementaryElementsOfKind(headerKind));
    if (!headers.isEmpty()) {
        if (QWidget *header = supplementaryViewForElementKind(headerKind, headers.first())) {
            line()->stackUnder(header);
            return;
        }
    }
    line()->raise();
}

void LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::setDrawFocusRing(bool draw)
{
    // Without an enclosing scroll view there is nothing to draw the ring on, and the call does
    // nothing.
    if (LHImageBrowserCollectionViewScrollView *scrollView = enclosingScrollView())
        scrollView->setDrawFocusRing(draw);
}

bool LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::isDraggingEntireSection() const
{
    // The controller is created for the first section drag and then kept, so its existence alone
    // says nothing; it must also have a session. Most drag methods ask this first to choose
    // between the controller and the handling of items.
    return m_sectionDraggingSourceController &&
        m_sectionDraggingSourceController->hasDraggingSession();
}

std::optional<IndexPath>
LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::draggingSectionIndexPath() const
{
    return m_sectionDraggingSourceController
        ? m_sectionDraggingSourceController->draggingSectionIndexPath()
        : std::nullopt;
}

void LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::removeAllDraggingItemsImages()
{
    // Cached images are found by URL alone, whatever the item size was when they were made.
    // Emptying the cache is thus the way to have them drawn again at a new size.
    m_draggingItemsImagesCache.removeAllObjects();
}

QDateTime LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::currentDate() const
{
    // A provider, when set, replaces the clock. The dates only serve to measure the spans that
    // draggingEnded reports.
    return m_dateProvider ? m_dateProvider() : QDateTime::currentDateTimeUtc();
}

bool LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::isFromThisGrid(
    const LHDraggingInfo &info) const
{
    // The source is null for a drag from another program, which therefore never counts as the
    // grid's own.
    return info.draggingSource() == this;
}

// ---- Targeting ----

QPointF
LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::localDragLocationForDraggingInfo(
    const LHDraggingInfo &info) const
{
    // Goes from window to viewport coordinates and then adds the scroll offsets to reach content
    // coordinates, in which the item frames are given. A window point (250, 120) over a viewport
    // at (50, 20), scrolled down by 600, becomes (200, 700).
    QPointF location = info.draggingLocation();
    if (QWidget *window = info.draggingDestinationWindow(); window && window != viewport())
        location = viewport()->mapFrom(window, location);
    return location + QPointF(horizontalOffset(), verticalOffset());
}

LHIBVDropTargetArea LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::
    draggingCursorLocationForLayoutAttributesDraggingInfo(const QRectF &frame,
                                                          const LHDraggingInfo &info) const
{
    const QPointF point = localDragLocationForDraggingInfo(info);
    // Both corners have the same height, so the comparison comes down to which side of the
    // vertical middle the pointer is on. For a frame 100 wide at the origin and a pointer at (30,
    // 90) the distances are about 95 and 114, which gives the left side. Exactly on the middle
    // they are equal and the answer is no side.
    const qreal toTopLeft = std::hypot(point.x() - frame.left(), point.y() - frame.top());
    const qreal toTopRight = std::hypot(point.x() - frame.right(), point.y() - frame.top());
    if (toTopLeft < toTopRight)
        return LHIBVDropTargetAreaLeftSide;
    if (toTopRight < toTopLeft)
        return LHIBVDropTargetAreaRightSide;
    return LHIBVDropTargetAreaNone;
}

std::optional<LHIBVCollectionViewDropTargetAreaInfo>
LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::
    nearestDropTargetAreaInfoForDraggingInfo(const LHDraggingInfo &info)
{
    // The frames read below have to belong to the current layout. The search then goes from the
    // most to the least specific: onto an item, the strip above the first row, the surroundings of
    // visible items in the pointer's section, and last the end of that section. The first match
    // wins.
    layoutIfNeeded();
    const QPointF P = localDragLocationForDraggingInfo(info);
    auto frameOf = [this](const IndexPath &path) {
        return layoutAttributesForItemAtIndexPath(path).value_or(QRectF());
    };
    // Before the item, or before the next one when the pointer is nearer the item's right.
    auto besideItem = [&](const IndexPath &path, const QRectF &frame) {
        // Both sides are expressed as "before some item". On the right half of item 4 the path is
        // item 5, on its left half or exact middle item 4. Behind the last item the path lies one
        // past the end of the section, which the indicator method checks for.
        const bool after = draggingCursorLocationForLayoutAttributesDraggingInfo(frame, info) ==
            LHIBVDropTargetAreaRightSide;
        return LHIBVCollectionViewDropTargetAreaInfo {
            false, IndexPath(path.section, path.item + (after ? 1 : 0)),
            LHIBVDropTargetAreaLeftSide};
    };
    auto before = [](const IndexPath &path) {
        return LHIBVCollectionViewDropTargetAreaInfo {false, path, LHIBVDropTargetAreaLeftSide};
    };

    LHImageBrowserCollectionViewDelegate *d = delegate();
    const std::optional<IndexPath> hit = indexPathForItemAtPoint(P);
    // Dropping onto an item needs the delegate's consent. Without a delegate, an answer or a yes,
    // the same point is treated as a place between items.
    if (hit && d && d->respondsToCollectionViewCanDropOnItemAtIndexPath() &&
        d->collectionViewCanDropOnItemAtIndexPath(grid(), *hit))
        return LHIBVCollectionViewDropTargetAreaInfo {true, *hit, LHIBVDropTargetAreaOnItem};

    QList<IndexPath> visible = realIndexPathsForVisibleItems();
    // Only the positions are noted here. The items are removed further down, because the test for
    // the top strip needs the visible items of every section.
    QList<qsizetype> outside;
    for (qsizetype i = 0; i < visible.size(); ++i) {
        if (!lhibvk_pointInRect(P, rectForSection(visible.at(i).section)))
            outside.append(i);
    }

    const LHCollectionViewFlowLayout *layout = collectionViewLayout();
    const QMarginsF inset = layout ? layout->sectionInset() : QMarginsF();
    const qreal itemWidth = layout ? layout->itemSize().width() : 0;

    // In the strip above the first row the pointer touches no item, so the nearest visible one
    // stands in for it. If none is found, or it has no frame, the search goes on below.
    if (P.y() <= inset.top()) {
        const std::optional<IndexPath> closest =
            indexPathForItemClosestToPointNearestTopInsetAreaOutOfIndexPaths(P, visible);
        if (closest) {
            if (const std::optional<QRectF> frame = layoutAttributesForItemAtIndexPath(*closest))
                return besideItem(*closest, *frame);
        }
    }

    // Removes from the back so that the positions still to come stay right. With 0 and 2 noted,
    // removing 0 first would make 2 refer to the item that was at 3.
    for (auto it = outside.crbegin(); it != outside.crend(); ++it)
        visible.removeAt(*it);

    // The space between two neighbours in a row, or -1 until a pair has been measured. It widens
    // the bands tested below so that they also cover the space to the right of an item.
    qreal gap = -1;
    for (const IndexPath &I : std::as_const(visible)) {
        const QRectF F = frameOf(I);
        if (lhibvk_pointInRect(P, F))
            return besideItem(I, F);

        if (const std::optional<IndexPath> N = nextItemIndexPathFromIndexPath(I)) {
            const QRectF NF = frameOf(*N);
            // The next item gets its own turn. Without this step the joined rectangle below would
            // also contain the pointer and answer "before the next item", even with the pointer on
            // that item's right half.
            if (lhibvk_pointInRect(P, NF))
                continue;
            // Equal tops mean the same row. Across a row break the joined rectangle would span the
            // whole width and catch points that belong to other items.
            const bool sameRow = NF.top() == F.top();
            // With frames from 0 to 100 and from 110 to 210, a pointer at x = 105 is in neither
            // frame but in their union, and the drop goes before the second item.
            if (sameRow && lhibvk_pointInRect(P, F.united(NF)))
                return before(*N);
            if (sameRow && gap == -1)
                gap = NF.left() - F.right();
        }

        // The same space seen from the item on its right, which matters when its left neighbour is
        // not among the items walked here.
        if (const std::optional<IndexPath> Q = previousItemIndexPathFromIndexPath(I)) {
            const QRectF QF = frameOf(*Q);
            if (QF.top() == F.top() && lhibvk_pointInRect(P, QF.united(F)))
                return before(I);
        }

        if (const std::optional<IndexPath> B = nextItemIndexPathInSameColumnFromIndexPath(I)) {
            if (const std::optional<QRectF> BF = layoutAttributesForItemAtIndexPath(*B)) {
                // Covers the space between this item and the one below it. With an item at (20,
                // 20), 100 by 100, the one below starting at y = 130 and a gap of 10, the band is
                // (20, 120), 110 by 10. With a left inset of 20 it then grows to start at x = 0
                // and be 130 wide.
                QRectF band(BF->x(), F.bottom(), F.width() + (gap != -1 ? gap : 0),
                            BF->top() - F.bottom());
                // The band below a row's first item reaches into the margin on its left.
                if (inset.left() > 0 && band.x() == inset.left())
                    band = QRectF(0, band.y(), band.width() + inset.left(), band.height());
                // The item above the band decides: the pointer's side of that item's middle
                // chooses between before and behind it.
                if (lhibvk_pointInRect(P, band))
                    return besideItem(I, F);
            }
        }

        // In the left margin the row is found by probing the middle of the first column at the
        // pointer's height: with an inset of 20 and items 100 wide, at x = 70. Between two rows
        // the probe hits nothing and the search goes on.
        if (P.x() <= inset.left()) {
            if (const std::optional<IndexPath> M =
                    indexPathForItemAtPoint(QPointF(inset.left() + itemWidth / 2, P.y())))
                return before(*M);
        }
        const qreal right = frame().right();
        if (P.x() >= right - inset.right()) {
            // The counterpart for the right margin probes half an item's width in from the right
            // edge, so at x = 450 for an edge at 500 and items 100 wide. A hit on item 3 gives
            // item 4, the place behind it.
            if (const std::optional<IndexPath> M =
                    indexPathForItemAtPoint(QPointF(right - itemWidth / 2, P.y())))
                return before(IndexPath(I.section, M->item + 1));
        }
    }

    // Inside a section but near no item, the drop goes to the section's end: with 7 items the path
    // is item 7, one past the last. Outside all sections there is no target.
    const qint64 section = sectionIndexForPoint(P);
    if (section == LHNotFound)
        return std::nullopt;
    return LHIBVCollectionViewDropTargetAreaInfo {
        false, IndexPath(section, numberOfItemsInSection(section)), LHIBVDropTargetAreaRightSide};
}

void LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::forgetDropOnHighlight()
{
    // Forgetting the item along with its highlight makes repeated calls harmless, and several
    // paths through a drag do call this more than once.
    if (_itemForLastDropOnHighlightedItem)
        _itemForLastDropOnHighlightedItem->setHighlightState(
            LHCollectionViewItem::HighlightStateNone);
    _itemForLastDropOnHighlightedItem = nullptr;
}

std::optional<IndexPath> LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::
    drawDropLocationIndicatorByNearestIndexPathForDraggingInfo(const LHDraggingInfo &info)
{
    // Returns the path a drop would go to, or nothing when there is no such place, and sets the
    // line, the focus ring and the drop-on flag to match. It runs on every update and once more
    // for the drop itself.
    const bool fromGrid = isFromThisGrid(info);
    // Every item of the grid is dragged: there is nowhere to put them.
    if (fromGrid && _ourDraggingItemsIndexPaths &&
        _ourDraggingItemsIndexPaths->size() == totalNumberOfItemsInEntireCollectionView())
        return std::nullopt;

    // The old highlight goes before the new search, so at most one item is marked as the drop
    // target.
    forgetDropOnHighlight();
    const std::optional<LHIBVCollectionViewDropTargetAreaInfo> target =
        nearestDropTargetAreaInfoForDraggingInfo(info);

    if (!target) {
        // A drag from elsewhere goes to the grid's folder as a whole.
        if (!fromGrid)
            setDrawFocusRing(true);
        line()->hide();
        return std::nullopt;
    }
    if (target->isDropOnOperation) {
        // An item without an object at that path cannot be highlighted, but the path is still
        // returned and the drop can still go onto it.
        if (LHCollectionViewItem *item = itemAtIndexPath(target->indexPath)) {
            item->setHighlightState(LHCollectionViewItem::HighlightStateAsDropTarget);
            _itemForLastDropOnHighlightedItem = item;
        }
        // Both readers of this flag check for a path first, so an old value left behind by a
        // return without a path has no effect.
        _isDropDropOn = true;
        line()->hide();
        setDrawFocusRing(false);
        return target->indexPath;
    }
    // Drops onto items were dealt with above, so turning off reordering only rules out places
    // between items.
    if (fromGrid && !m_allowsReordering) {
        line()->hide();
        _isDropDropOn = false;
        return std::nullopt;
    }
    // A drag from elsewhere needs both permissions to land between items. Lacking one, it gets the
    // focus ring and no path, which performDragOperation turns into a drop at the end of the first
    // section.
    if (!fromGrid && (!m_allowsReordering || !m_allowsOutsideDraggingSourceToDropBetweenItems)) {
        line()->hide();
        _isDropDropOn = false;
        setDrawFocusRing(true);
        return std::nullopt;
    }

    _isDropDropOn = false;
    const IndexPath path = target->indexPath;
    QRectF lineFrame;
    // A path one past the end has no frame of its own. For item 7 in a section of 7 the line is
    // drawn to the right of item 6.
    if (isItemIndexBeyondBoundsOfSection(path.item, path.section)) {
        lineFrame = frameForDropLineOnRightSideForItemAtIndexPath(
            IndexPath(path.section, numberOfItemsInSection(path.section) - 1));
    } else if (target->targetArea == LHIBVDropTargetAreaLeftSide) {
        const QRectF itemFrame = layoutAttributesForItemAtIndexPath(path).value_or(QRectF());
        const std::optional<IndexPath> previous = previousItemIndexPathFromIndexPath(path);
        // Above an item that begins a row the line ends the row above.
        if (localDragLocationForDraggingInfo(info).y() < itemFrame.top() && previous)
            lineFrame = frameForDropLineOnRightSideForItemAtIndexPath(*previous);
        else
            lineFrame = frameForDropLineOnLeftSideForItemAtIndexPath(path);
    } else if (target->targetArea == LHIBVDropTargetAreaRightSide) {
        lineFrame = frameForDropLineOnRightSideForItemAtIndexPath(path);
    }
    setLineFrame(lineFrame);
    // With nothing valid to drop the line stays hidden, yet the path is returned all the same.
    // performDragOperation turns such a drop down before it looks at any path.
    if (info.numberOfValidItemsForDrop() != 0) {
        line()->show();
        setDrawFocusRing(false);
    } else {
        line()->hide();
    }
    return path;
}

DragOperation LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::
    _returnDragOpForEnteredOrUpdatedWhenOutsideDraggingSource(const LHDraggingInfo &info,
                                                              qint64 section)
{
    // Uses the delegate unchecked: both calls are made only after the delegate was found to exist
    // and to answer this method.
    return delegate()->collectionViewEnteredOrUpdatedOutsideDragOverProposedSectionIndex(
        grid(), info, section);
}

DragOperation
LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::dragOperationForEnteredOrUpdated(
    const LHDraggingInfo &info, bool updated)
{
    // The place comes first, since the delegate is asked about the section it lies in. Drags of
    // the grid's own items and drags from elsewhere go to different delegate methods.
    _dropIndexPath = drawDropLocationIndicatorByNearestIndexPathForDraggingInfo(info);
    const bool fromGrid = isFromThisGrid(info);
    LHImageBrowserCollectionViewDelegate *d = delegate();
    const bool answersLocal =
        d && d->respondsToCollectionViewEnteredOrUpdatedLocalDragOverProposedSectionIndex();
    const bool answersOutside =
        d && d->respondsToCollectionViewEnteredOrUpdatedOutsideDragOverProposedSectionIndex();

    DragOperation op = platform::DragOperationNone;
    if (_dropIndexPath && ((fromGrid && answersLocal) || (!fromGrid && answersOutside))) {
        op = fromGrid ? d->collectionViewEnteredOrUpdatedLocalDragOverProposedSectionIndex(
                            grid(), info, _dropIndexPath->section)
                      : _returnDragOpForEnteredOrUpdatedWhenOutsideDraggingSource(
                            info, _dropIndexPath->section);
        // The line promises a place between items, so it is hidden for a refused drag and for a
        // copy. This has to follow the drawing above, which may just have shown it.
        if (op == platform::DragOperationNone || op == platform::DragOperationCopy) {
            line()->hide();
            // A copy that cannot go to a place goes to the grid's folder as a whole.
            setDrawFocusRing(op == platform::DragOperationCopy &&
                             !m_supportsCopyingDropOperationToSpecificIndexPath && !_isDropDropOn);
        }
    } else if (answersOutside) {
        // A drag without a place has no section to propose, so the delegate is asked about section
        // 0.
        op = _returnDragOpForEnteredOrUpdatedWhenOutsideDraggingSource(info, 0);
    } else if (updated && fromGrid) {
        // With no answer from the delegate, the grid's own drag is a move where there is a place
        // and nothing elsewhere. On entry, and for drags from outside, the default is a move even
        // without a place.
        op = _dropIndexPath ? platform::DragOperationMove : platform::DragOperationNone;
    } else {
        op = platform::DragOperationMove;
    }
    // Kept for the drop: performDragOperation uses it to tell a copy from a move, and dropEvent
    // reports it back to Qt.
    _currentOperation = op;
    return op;
}

// ---- Destination ----

DragOperation LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::draggingEntered(
    const LHDraggingInfo &info)
{
    if (isDraggingEntireSection())
        return m_sectionDraggingSourceController->draggingEntered(info);
    // The stacking is set once per entry and not again on each move.
    _bringDropTargetIndicatorSubviewToFront();
    if (_inProgressDraggingSession)
        _inProgressDraggingSession->setAnimatesToStartingPositionsOnCancelOrFail(true);
    return dragOperationForEnteredOrUpdated(info, false);
}

DragOperation LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::draggingUpdated(
    const LHDraggingInfo &info)
{
    if (isDraggingEntireSection())
        return m_sectionDraggingSourceController->draggingUpdated(info);
    // Also called by the timer with the last stored info, so it must not rely on the pointer
    // having moved.
    return dragOperationForEnteredOrUpdated(info, true);
}

void LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::draggingExited(
    const LHDraggingInfo &info)
{
    if (isDraggingEntireSection()) {
        m_sectionDraggingSourceController->draggingExited(info);
        return;
    }
    line()->hide();
    // The paths of the dragged items are kept, unlike the target, because the same drag may come
    // back over the grid.
    _dropIndexPath.reset();
    if (_inProgressDraggingSession)
        _inProgressDraggingSession->setAnimatesToStartingPositionsOnCancelOrFail(true);
    setDrawFocusRing(false);
    forgetDropOnHighlight();
    LHImageBrowserCollectionViewDelegate *d = delegate();
    if (isFromThisGrid(info) && d && d->respondsToCollectionViewLocalDragExited())
        d->collectionViewLocalDragExited(grid(), info);
}

bool LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::prepareForDragOperation(
    const LHDraggingInfo &)
{
    // Nothing is refused at this stage; performDragOperation decides whether the drop is taken.
    return true;
}

bool LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::acceptDrop(
    const LHDraggingInfo &info, const IndexPath &path, LHCollectionViewDropOperation operation)
{
    LHImageBrowserCollectionViewDelegate *d = delegate();
    // Without a delegate nobody can take the items, so the drop counts as refused.
    return d && d->collectionViewAcceptDropIndexPathDropOperation(this, info, path, operation);
}

bool LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::performDragOperation(
    const LHDraggingInfo &info)
{
    if (info.numberOfValidItemsForDrop() == 0)
        return false;
    if (isDraggingEntireSection())
        return m_sectionDraggingSourceController->performDragOperation(info);

    // Searches again at the point of the drop, which need not be where the last update left the
    // indicator.
    _dropIndexPath = drawDropLocationIndicatorByNearestIndexPathForDraggingInfo(info);
    if (_dropIndexPath && _isDropDropOn) {
        // The delegate is called before the cleanup, which wipes the operation and the paths of
        // the dragged items.
        const bool accepted = acceptDrop(info, *_dropIndexPath, LHCollectionViewDropOn);
        cleanUpCachedVariablesFromDraggingSession();
        return accepted;
    }
    if (_dropIndexPath) {
        // Suppose item 3 is dragged alone. Path 3, before itself, and path 4, behind itself, both
        // name the place it already has, so a move to either is refused. A copy is let through at
        // 4. For drags from elsewhere no paths are stored and neither test applies.
        const IndexPath path = *_dropIndexPath;
        const bool draggedItself =
            _ourDraggingItemsIndexPaths && _ourDraggingItemsIndexPaths->contains(path);
        // Moved items dropped right behind one of themselves would not move.
        const bool behindItself = _ourDraggingItemsIndexPaths &&
            _ourDraggingItemsIndexPaths->contains(IndexPath(path.section, path.item - 1)) &&
            _currentOperation != platform::DragOperationCopy;
        if (draggedItself || behindItself) {
            cleanUpCachedVariablesFromDraggingSession();
            return false;
        }
        const bool accepted = acceptDrop(info, path, LHCollectionViewDropBefore);
        cleanUpCachedVariablesFromDraggingSession();
        return accepted;
    }
    // Without a place the grid's own items have nowhere to move to. Copies and items from
    // elsewhere go behind the last item of section 0: with 12 items there, to path item 12.
    if (isFromThisGrid(info) && _currentOperation != platform::DragOperationCopy) {
        cleanUpCachedVariablesFromDraggingSession();
        return false;
    }
    return acceptDrop(info, IndexPath(0, numberOfItemsInSection(0)), LHCollectionViewDropBefore);
}

void LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::concludeDragOperation(
    const LHDraggingInfo &info)
{
    if (isDraggingEntireSection()) {
        m_sectionDraggingSourceController->concludeDragOperation(info);
        return;
    }
    // dropEvent comes here only after an accepted drop. A refused one is cleaned up by
    // draggingEnded, which follows in both cases.
    cleanUpCachedVariablesFromDraggingSession();
}

void LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::draggingEnded(
    const LHDraggingInfo &info)
{
    if (isDraggingEntireSection()) {
        m_sectionDraggingSourceController->draggingEnded(info);
        return;
    }
    LHImageBrowserCollectionViewDelegate *d = delegate();
    if (_startDatesForNestedSpringLoadSessions && d &&
        d->respondsToCollectionViewPerformUnspringIfDesiredWithTotalTimeSprungDurationIntervalsForAllNestedSprings()) {
        // The dates run from newest to oldest, so the last one marks the first spring and gives
        // the total. With springs at 0, 2 and 5 seconds and the end at 9, the total is 9 and the
        // intervals are 3, 2 and then the total, 9.
        const QList<QDateTime> &dates = *_startDatesForNestedSpringLoadSessions;
        const QDateTime now = currentDate();
        const double total = dates.isEmpty() ? 0.0 : dates.last().msecsTo(now) / 1000.0;
        QList<double> intervals;
        for (qsizetype i = 0; i + 1 < dates.size(); ++i)
            intervals.append(dates.at(i + 1).msecsTo(dates.at(i)) / 1000.0);
        if (!dates.isEmpty())
            intervals.append(total);
        d->collectionViewPerformUnspringIfDesiredWithTotalTimeSprungDurationIntervalsForAllNestedSprings(
            grid(), total, intervals);
    }
    cleanUpCachedVariablesFromDraggingSession();
    // The only call that also clears the dates. They have to outlive each single spring so that a
    // chain of nested ones can be reported together here.
    _murderAllCachedSpringLoadingRelatedIvarsIncludingDate(true);
}

void LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::
    cleanUpCachedVariablesFromDraggingSession()
{
    // Only puts values back to their idle state, so it may run several times for one drag, as it
    // does when a drop, its conclusion and the end of the drag follow each other.
    _currentOperation = platform::DragOperationNone;
    _ourDraggingItemsIndexPaths.reset();
    m_hasDraggingSession = false;
    _isDropDropOn = false;
    _inProgressDraggingSession = nullptr;
    line()->hide();
    setDrawFocusRing(false);
    forgetDropOnHighlight();
}

// ---- Drag images of items from elsewhere ----

void LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::updateDraggingItemsForDrag(
    LHDraggingInfo &info)
{
    _doUpdateDraggingItemsForDrag(info);
}

void LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::_doUpdateDraggingItemsForDrag(
    LHDraggingInfo &info)
{
    // Set before the delegate is asked, so a delegate that wants another formation can still
    // change it.
    info.setDraggingFormation(LHDraggingFormationPile);
    LHImageBrowserCollectionViewDelegate *d = delegate();
    // A delegate that answers takes over completely; neither the cache nor the data source is used
    // then.
    if (d && d->respondsToCollectionViewUpdateDraggingItemsForDrag()) {
        d->collectionViewUpdateDraggingItemsForDrag(this, info);
        return;
    }
    if (isFromThisGrid(info))
        return;
    const QString urlType = QString::fromLatin1(LHPasteboardTypeFileURL);
    // Images are made for file URLs only, so a grid not registered for them has nothing to do.
    if (!registeredDraggedTypes().contains(urlType))
        return;
    LHImageBrowserCollectionViewDataSource *source = dataSource();
    const bool answersInfo =
        source && source->respondsToCollectionViewProvideDragImageDisplayInfoForDraggingItem();
    const QSizeF itemSize = collectionViewLayout() ? collectionViewLayout()->itemSize() : QSizeF();
    // The provider set below is stored in the item and may run after the grid is gone. That is why
    // it holds a guarded pointer and copies of the record, URL and size instead of references to
    // locals.
    const QPointer<LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe> weakSelf(this);
    info.enumerateDraggingItemsForViewClassesUsingBlock(
        this, {urlType}, [&](const std::shared_ptr<LHDraggingItem> &item, qint64, bool *) {
            const QUrl url = item->item().url;
            // A URL seen before gets its finished images at once, without asking the data source.
            if (const std::optional<QList<LHDraggingImageComponent>> cached =
                    m_draggingItemsImagesCache.objectForKey(url)) {
                item->setImageComponents(*cached);
                return;
            }
            if (!answersInfo)
                return;
            const std::shared_ptr<LHImageBrowserViewDraggingSourceDragImageInfo> record =
                source->collectionViewProvideDragImageDisplayInfoForDraggingItem(grid(), *item);
            // Without a record the item keeps the images it came with.
            if (!record)
                return;
            item->setImageComponentsProvider([weakSelf, record, url, itemSize] {
                const QList<LHDraggingImageComponent> components =
                    createDraggingImageComponentsForMissingDraggingCellOfSizeAndImageRepresentation(
                        itemSize, QVariant::fromValue(url), record->title());
                // Only real images are cached. After an empty result the next drag of the same URL
                // tries again.
                if (!components.isEmpty()) {
                    // If the grid is gone the images are still returned; they are just not cached.
                    if (weakSelf)
                        weakSelf->m_draggingItemsImagesCache.setObjectForKeyCost(
                            components, url, costOfComponents(components));
                    return components;
                }
                return QList<LHDraggingImageComponent> {
                    {QString::fromLatin1(LHDraggingImageComponentIconKey), QRectF(2, 2, 2, 2),
                     theEmptyDragImage()}};
            });
        });
}

// ---- Source ----

void LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::draggingSessionWillBeginAtPoint(
    LHDraggingSession *session, const QPointF &screenPoint)
{
    // The section's session already exists at this point, so the controller gets the call and the
    // selected items are not recorded as dragged.
    if (isDraggingEntireSection()) {
        m_sectionDraggingSourceController->draggingSessionWillBeginAtPoint(session, screenPoint);
        m_hasDraggingSession = true;
        return;
    }
    m_hasDraggingSession = true;
    // The dragged items are the selection as it stands now. The copy is what later drops are
    // compared with, even if the selection changes during the drag.
    _ourDraggingItemsIndexPaths = selectionIndexPaths();
    LHCollectionView::draggingSessionWillBeginAtPoint(session, screenPoint);
    _inProgressDraggingSession = session;
}

void LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::
    draggingSessionEndedAtPointOperation(LHDraggingSession *session, const QPointF &screenPoint,
                                         DragOperation operation)
{
    // Asked before any cleanup, because the controller's session decides who handles the end.
    if (isDraggingEntireSection()) {
        m_sectionDraggingSourceController->draggingSessionEndedAtPointOperation(
            session, screenPoint, operation);
        m_hasDraggingSession = false;
        return;
    }
    cleanUpCachedVariablesFromDraggingSession();
    LHCollectionView::draggingSessionEndedAtPointOperation(session, screenPoint, operation);
}

DragOperation LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::
    draggingSessionSourceOperationMaskForDraggingContext(LHDraggingSession *session,
                                                         LHDraggingContext context)
{
    // The base class's answer is the proposal; a delegate that answers may replace it with any
    // mask of its own.
    const DragOperation mask =
        LHCollectionView::draggingSessionSourceOperationMaskForDraggingContext(session, context);
    LHImageBrowserCollectionViewDelegate *d = delegate();
    if (d &&
        d->respondsToCollectionViewDraggingSessionSourceOperationMaskForDraggingContextProposedDragOperation())
        return d
            ->collectionViewDraggingSessionSourceOperationMaskForDraggingContextProposedDragOperation(
                grid(), session, context, mask);
    return mask;
}

bool LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::
    ignoreModifierKeysForDraggingSession(LHDraggingSession *session)
{
    LHImageBrowserCollectionViewDelegate *d = delegate();
    if (d && d->respondsToCollectionViewIgnoreModifierKeysForDraggingSession())
        return d->collectionViewIgnoreModifierKeysForDraggingSession(grid(), session);
    // Modifier keys keep their effect unless the delegate says otherwise.
    return false;
}

// ---- Section dragging ----

bool LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::
    isSupplementaryViewDraggableWithEvent(LHImageBrowserCollectionViewHeaderView *view,
                                          QMouseEvent *event)
{
    const QString headerKind = QString::fromLatin1(LHCollectionElementKindSectionHeader);
    LHImageBrowserCollectionViewDelegate *d = delegate();
    if (!view || !d || view->supplementaryElementKind() != headerKind)
        return false;
    // A header for which the grid has no index path cannot be dragged, as the delegate could not
    // be told which section is meant.
    const std::optional<IndexPath> path = indexPathForSupplementaryElementOfKind(view, headerKind);
    return path && d->collectionViewCanDragSectionAtIndexPathWithEvent(grid(), *path, event);
}

void LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::
    createDraggingSessionForSupplementaryViewWithEvent(LHImageBrowserCollectionViewHeaderView *view,
                                                       QMouseEvent *event)
{
    // Created once and then used for every later section drag.
    if (!m_sectionDraggingSourceController)
        m_sectionDraggingSourceController =
            std::make_unique<LHImageBrowserCollectionViewSectionDraggingController>(this);
    m_sectionDraggingSourceController->createDraggingSessionForSupplementaryViewWithEvent(view,
                                                                                          event);
}

// ---- Spring loading ----

LHSpringLoadingOptions
LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::springLoadingEntered(
    const LHDraggingInfo &info)
{
    // A dragged section never springs an item open.
    if (isDraggingEntireSection())
        return LHSpringLoadingDisabled;
    LHImageBrowserCollectionViewDelegate *d = delegate();
    if (d && d->respondsToCollectionViewCanSpringLoadWithDraggingInfo() &&
        !d->collectionViewCanSpringLoadWithDraggingInfo(grid(), info))
        return LHSpringLoadingDisabled;
    return _handleSpringLoadEnteredOrUpdated(info);
}

LHSpringLoadingOptions
LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::springLoadingUpdated(
    const LHDraggingInfo &info)
{
    if (isDraggingEntireSection())
        return LHSpringLoadingDisabled;
    return _handleSpringLoadEnteredOrUpdated(info);
}

LHSpringLoadingOptions
LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::enabledSpringLoading()
{
    // The event handlers run the normal update first, which may have shown the line or the ring.
    // Both are taken away again so that only the item's highlight is left.
    line()->hide();
    setDrawFocusRing(false);
    return LHSpringLoadingEnabled;
}

LHSpringLoadingOptions
LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::_handleSpringLoadEnteredOrUpdated(
    const LHDraggingInfo &info)
{
    // Spring loading works only on items that accept a drop onto them. The candidate item and its
    // path are kept together, and each call either keeps the pair, moves it to another item or
    // clears it.
    const std::optional<LHIBVCollectionViewDropTargetAreaInfo> target =
        nearestDropTargetAreaInfoForDraggingInfo(info);
    if (!target || !target->isDropOnOperation) {
        // Reset only if there was a candidate to leave; a drag that just passes between items has
        // nothing to reset.
        if (_currentItemIndexPathForSpringLoadHighlight)
            info.resetSpringLoading();
        _murderAllCachedSpringLoadingRelatedIvarsIncludingDate(false);
        return LHSpringLoadingDisabled;
    }
    const IndexPath path = target->indexPath;
    LHCollectionViewItem *item = itemAtIndexPath(path);
    LHImageBrowserCollectionViewDelegate *d = delegate();
    const bool answers =
        d && d->respondsToCollectionViewCanSpringLoadOnItemAtIndexPathWithDraggingInfo();

    if (_currentItemForSpringLoadHighlight) {
        // Item and path must both match, so an item object that now stands at another path counts
        // as a new target. While nothing changes the delegate is not asked again.
        if (_currentItemForSpringLoadHighlight == item &&
            _currentItemIndexPathForSpringLoadHighlight == path)
            return enabledSpringLoading();
        const bool accepted = item && answers &&
            d->collectionViewCanSpringLoadOnItemAtIndexPathWithDraggingInfo(grid(), path, info);
        // The old item loses its highlight whether or not the new one is accepted.
        _currentItemForSpringLoadHighlight->setHighlightState(
            LHCollectionViewItem::HighlightStateNone);
        if (accepted) {
            _currentItemForSpringLoadHighlight = item;
            _currentItemIndexPathForSpringLoadHighlight = path;
            item->setHighlightState(LHCollectionViewItem::HighlightStateAsDropTarget);
            // The change of item starts spring loading afresh for the new candidate.
            info.resetSpringLoading();
            return enabledSpringLoading();
        }
        _murderAllCachedSpringLoadingRelatedIvarsIncludingDate(false);
        return LHSpringLoadingDisabled;
    }
    if (item && answers &&
        d->collectionViewCanSpringLoadOnItemAtIndexPathWithDraggingInfo(grid(), path, info)) {
        // The first candidate is not highlighted here; that is left to
        // springLoadingHighlightChanged when the driver signals it.
        _currentItemForSpringLoadHighlight = item;
        _currentItemIndexPathForSpringLoadHighlight = path;
        return enabledSpringLoading();
    }
    _currentItemIndexPathForSpringLoadHighlight.reset();
    return LHSpringLoadingDisabled;
}

void LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::springLoadingHighlightChanged(
    const LHDraggingInfo &info)
{
    // The signal may come when no candidate is left, for instance after the pointer moved off the
    // items.
    if (!_currentItemForSpringLoadHighlight)
        return;
    _currentItemForSpringLoadHighlight->setHighlightState(
        info.springLoadingHighlight() != LHSpringLoadingHighlightNone
            ? LHCollectionViewItem::HighlightStateAsDropTarget
            : LHCollectionViewItem::HighlightStateNone);
}

void LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::
    springLoadingActivatedDraggingInfo(bool activated, const LHDraggingInfo &info)
{
    if (!activated)
        return;
    if (!_currentItemIndexPathForSpringLoadHighlight) {
        _murderAllCachedSpringLoadingRelatedIvarsIncludingDate(false);
        return;
    }
    if (!_startDatesForNestedSpringLoadSessions)
        _startDatesForNestedSpringLoadSessions = QList<QDateTime>();
    // The newest date goes to the front; the sums in draggingEnded depend on this order.
    _startDatesForNestedSpringLoadSessions->prepend(currentDate());
    // A copy, so that the path given to the delegate holds even if its work changes the stored
    // candidate.
    const IndexPath path = *_currentItemIndexPathForSpringLoadHighlight;
    if (LHImageBrowserCollectionViewDelegate *d = delegate())
        d->collectionViewPerformSpringLoadOnItemAtIndexPath(grid(), path);
    // The delegate may have changed what the grid shows, so paths taken before may now name other
    // items. Without the reset, a drop after the spring could be refused as one onto the dragged
    // items themselves.
    _dropIndexPath.reset();
    _ourDraggingItemsIndexPaths.reset();
    info.resetSpringLoading();
    _murderAllCachedSpringLoadingRelatedIvarsIncludingDate(false);
}

void LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::
    _murderAllCachedSpringLoadingRelatedIvarsIncludingDate(bool includingDates)
{
    // The highlight is taken off while the item is still known; once the pointer is cleared
    // nothing could find it again.
    if (_currentItemForSpringLoadHighlight)
        _currentItemForSpringLoadHighlight->setHighlightState(
            LHCollectionViewItem::HighlightStateNone);
    _currentItemForSpringLoadHighlight = nullptr;
    _currentItemIndexPathForSpringLoadHighlight.reset();
    if (includingDates)
        _startDatesForNestedSpringLoadSessions.reset();
}

// ---- Qt's drag events ----

LHDraggingInfo LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::draggingInfoForEvent(
    const QDropEvent &event)
{
    LHDraggingInfo info;
    info.setDraggingDestinationWindow(window());
    // Stored in window coordinates, which stay true when the content scrolls.
    // localDragLocationForDraggingInfo adds the offsets of the moment it is called.
    info.setDraggingLocation(viewport()->mapTo(window(), event.position()));
    info.setDraggingPasteboard(event.mimeData());
    LHDraggingSession *session = LHDraggingSession::sessionForMimeData(event.mimeData());
    info.setDraggingSession(session);
    // A drag without a session falls back to Qt's own source, which is null when the drag comes
    // from another program.
    info.setDraggingSource(session ? session->sourceView() : event.source());
    info.setPossibleActions(event.possibleActions());
    info.setModifiers(event.modifiers());
    info.setSpringLoadingDriver(m_springLoadingDriver);
    // The valid items are counted once per data object and not on each of the many move events.
    // dragEnterEvent clears the pointer to force a new count.
    if (!m_countedData || m_countedData != event.mimeData()) {
        m_countedData = event.mimeData();
        m_countedValidItems = info.numberOfValidItemsForDrop();
    }
    info.setNumberOfValidItemsForDrop(m_countedValidItems);
    return info;
}

void LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::watchSessionEnd(
    LHDraggingSession *session)
{
    // A drag that leaves and comes back brings the same session, and must not be connected twice
    // or it would end twice.
    if (m_watchedSession == session)
        return;
    disconnect(m_watchedSessionConnection);
    m_watchedSession = session;
    if (!session)
        return;
    // The drag may end over another view: it ends for the grid as well.
    m_watchedSessionConnection = connect(session, &LHDraggingSession::ended, this, [this] {
        disconnect(m_watchedSessionConnection);
        m_watchedSession = nullptr;
        endDragOverGrid(m_lastDraggingInfo);
    });
}

void LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::endDragOverGrid(
    const LHDraggingInfo &info)
{
    m_periodicDraggingUpdateTimer.stop();
    // Stopped before the state is cleared, so that neither the timer nor the driver acts on a drag
    // that is over.
    m_springLoadingDriver->cancel();
    draggingEnded(info);
    // Has to come last: the session's end passes m_lastDraggingInfo itself as info, and clearing
    // it earlier would empty what draggingEnded is about to read.
    m_lastDraggingInfo = LHDraggingInfo();
}

void LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::dragEnterEvent(
    QDragEnterEvent *event)
{
    LHDraggingSession *session = LHDraggingSession::sessionForMimeData(event->mimeData());
    if (!acceptsDraggedData(event->mimeData(), session != nullptr)) {
        event->ignore();
        return;
    }
    // Qt gives every drag from another program the same data object: each drag is counted anew.
    m_countedData = nullptr;
    LHDraggingInfo info = draggingInfoForEvent(*event);
    // Stored before anything else is called, since the driver's signals read it.
    m_lastDraggingInfo = info;
    watchSessionEnd(session);
    const DragOperation op = draggingEntered(info);
    updateDraggingItemsForDrag(info);
    // Comes after draggingEntered, because an accepted spring load hides the line that call may
    // have drawn.
    m_springLoadingDriver->setOptions(springLoadingEntered(info));
    m_periodicDraggingUpdateTimer.start();
    // Accepted whatever the operation: only an accepted entry brings the moves that follow.
    event->setDropAction(platform::dropActionForDragOperation(op));
    event->accept();
}

void LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::dragMoveEvent(
    QDragMoveEvent *event)
{
    // Scrolls while the pointer is near the top or bottom edge.
    const QPoint position = event->position().toPoint();
    // A QRect's bottom is its last pixel row. With a margin of 16 and a viewport 400 high,
    // scrolling starts for y below 16 or above 383.
    const QRect area = viewport()->rect();
    if (hasAutoScroll() &&
        (position.y() - area.top() < autoScrollMargin() ||
         area.bottom() - position.y() < autoScrollMargin()))
        startAutoScroll();
    const LHDraggingInfo info = draggingInfoForEvent(*event);
    m_lastDraggingInfo = info;
    const DragOperation op = draggingUpdated(info);
    m_springLoadingDriver->setOptions(springLoadingUpdated(info));
    // Makes sure the updates go on with the next move if the timer was stopped in the meantime.
    if (!m_periodicDraggingUpdateTimer.isActive())
        m_periodicDraggingUpdateTimer.start();
    // Unlike on entry, a refusal is passed on here, so Qt can show that a drop would not be taken
    // at this point.
    if (op == platform::DragOperationNone) {
        event->ignore();
        return;
    }
    event->setDropAction(platform::dropActionForDragOperation(op));
    event->accept();
}

void LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::dragLeaveEvent(
    QDragLeaveEvent *event)
{
    stopAutoScroll();
    m_periodicDraggingUpdateTimer.stop();
    m_springLoadingDriver->cancel();
    // A copy, because ending the drag clears the stored info. A drag that has a session stays open
    // after leaving, and ends through the watched session.
    const LHDraggingInfo info = m_lastDraggingInfo;
    draggingExited(info);
    // X11 tells a window only that a drag from another program left it, never how it ended:
    // for the grid such a drag ends here.
    if (!info.draggingSession())
        endDragOverGrid(info);
}

void LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::dropEvent(QDropEvent *event)
{
    stopAutoScroll();
    // The base class's drop handler is not called, so the view's state is put back here.
    setState(NoState);
    m_periodicDraggingUpdateTimer.stop();
    m_springLoadingDriver->cancel();
    const LHDraggingInfo info = draggingInfoForEvent(*event);
    m_lastDraggingInfo = info;
    // Read before the drop is performed, since the cleanup in there sets the operation back to
    // none.
    const DragOperation op = _currentOperation;
    const bool accepted = prepareForDragOperation(info) && performDragOperation(info);
    if (accepted)
        concludeDragOperation(info);
    // The drag is ended right below. Were the connection still in place, the session's own signal
    // would end it a second time and the delegate could hear of it twice.
    disconnect(m_watchedSessionConnection);
    m_watchedSession = nullptr;
    endDragOverGrid(info);
    if (!accepted) {
        event->ignore();
        return;
    }
    // With no operation recorded, the action Qt proposed is left as it is.
    if (op != platform::DragOperationNone)
        event->setDropAction(platform::dropActionForDragOperation(op));
    event->accept();
}

void LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::periodicDraggingUpdate()
{
    // The info is invalid once a drag has ended, so a tick that still arrives only stops the
    // timer.
    if (!m_lastDraggingInfo.isValid()) {
        m_periodicDraggingUpdateTimer.stop();
        return;
    }
    // The stored point is fixed to the window while the scroll offsets are read anew, so after
    // scrolling under a resting pointer the target moves on to the item now beneath it. The copy
    // holds even if the calls below replace the stored info.
    const LHDraggingInfo info = m_lastDraggingInfo;
    draggingUpdated(info);
    m_springLoadingDriver->setOptions(springLoadingUpdated(info));
}

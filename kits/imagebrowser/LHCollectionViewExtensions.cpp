// The collection view extensions shared by the grid, its drop targeting and section dragging:
// section rectangles, neighbours in rows and columns, really visible items, insertion lines.
#include "LHCollectionView.h"
#include "LHIBVKGeometry.h"

#include "LHCollectionViewItem.h"
#include "LHImageBrowserKitFoundation.h"
#include "LHIndexPathExtensions.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// The three drop line constants are in the view's coordinate units. The height fraction leaves an
// even margin above and below: for an item 80 high the line is 68 high and starts 6 below the
// item's top.
constexpr qreal ItemDropLineWidth = 3.0;
constexpr qreal ItemDropLineHeightFraction = 0.85;
constexpr qreal SectionDropLineHeight = 2.0;

// Lets a loop start from an empty rectangle: a zero `rect` means nothing has been gathered yet and
// is replaced by `frame` instead of being united with it.
QRectF unitedOrFirst(const QRectF &rect, const QRectF &frame)
{
    return lhibvk_isZeroRect(rect) ? frame : rect.united(frame);
}

} // namespace

QRectF LHCollectionView::rectForSection(qint64 section) const
{
    return rectForSectionIncludeHeaderAndFooterViews(section, true);
}

// The order of the checks decides the result. A section without items gives a null rectangle even
// if it has a header, and a lone section covers the whole bounds. When both header and footer have
// a frame, their union is returned at once, without the widening and stretching below. Otherwise
// the one that exists, if any, is the start to which item frames are added.
QRectF
LHCollectionView::rectForSectionIncludeHeaderAndFooterViews(qint64 section,
                                                            bool includeHeaderAndFooter) const
{
    const qint64 count = numberOfItemsInSection(section);
    if (count == 0)
        return QRectF();
    if (numberOfSections() == 1)
        return bounds();
    QRectF rect;
    if (includeHeaderAndFooter) {
        const QRectF header = headerViewFrameForSection(section);
        const QRectF footer = footerViewFrameForSection(section);
        if (!lhibvk_isZeroRect(header) && !lhibvk_isZeroRect(footer))
            return header.united(footer);
        if (!lhibvk_isZeroRect(header))
            rect = header;
        else if (!lhibvk_isZeroRect(footer))
            rect = footer;
    }
    // Equal cells in rows: the first item, the last item of the first row and the last item
    // together span what every item of the section spans.
    const int columns = m_layout ? std::max(1, m_layout->numberOfColumnsInSection(section)) : 1;
    // With 10 items in 4 columns this looks at items 0, 3 and 9: the left edge, the right edge and
    // the bottom row. With 2 items in 4 columns it looks at 0, 1 and 1, and the repeat does not
    // change the union. The layout answers 0 columns for a section it does not know, so the lower
    // limit of 1 above keeps the middle index from becoming -1.
    for (const qint64 item : {qint64(0), std::min<qint64>(count, columns) - 1, count - 1}) {
        if (const std::optional<QRectF> frame = layoutAttributesForItemAtIndexPath({section, item}))
            rect = unitedOrFirst(rect, *frame);
    }
    const QRectF viewFrame = frame();
    // Only the width grows here; the x gathered from the items stays as it is.
    if (viewFrame.width() > rect.width())
        rect.setWidth(viewFrame.width());
    if (section == numberOfSections() - 1)
        rect.setHeight(viewFrame.height() - rect.y());
    return rect;
}

// Differs from rectForSectionIncludeHeaderAndFooterViews in where item frames come from: the item
// objects in m_visibleItems, not the layout. If 12 of a section's 100 items have objects, the
// rectangle spans those 12, unless header and footer both have frames and return their union
// first.
QRectF LHCollectionView::rectForSectionForDragImageModeIncludeHeaderAndFooterViews(
    qint64 section, bool includeHeaderAndFooter) const
{
    const qint64 count = numberOfItemsInSection(section);
    if (count == 0)
        return QRectF();
    if (numberOfSections() == 1)
        return bounds();
    QRectF rect;
    if (includeHeaderAndFooter) {
        const QRectF header = headerViewFrameForSection(section);
        const QRectF footer = footerViewFrameForSection(section);
        if (!lhibvk_isZeroRect(header) && !lhibvk_isZeroRect(footer))
            return header.united(footer);
        if (!lhibvk_isZeroRect(header))
            rect = header;
        else if (!lhibvk_isZeroRect(footer))
            rect = footer;
    }
    // Only items on screen have an item object; the others are skipped.
    for (auto it = m_visibleItems.cbegin(); it != m_visibleItems.cend(); ++it) {
        if (it.key().section == section)
            rect = unitedOrFirst(rect, it.value()->frame());
    }
    const QRectF viewFrame = frame();
    if (viewFrame.width() > rect.width())
        rect.setWidth(viewFrame.width());
    if (section == numberOfSections() - 1)
        rect.setHeight(viewFrame.height() - rect.y());
    return rect;
}

// Counts up to the section's item count, so an empty section gives an empty set.
platform::IndexPathSet LHCollectionView::allIndexPathsForSection(qint64 section) const
{
    platform::IndexPathSet paths;
    const qint64 count = numberOfItemsInSection(section);
    paths.reserve(count);
    for (qint64 item = 0; item < count; ++item)
        paths.insert({section, item});
    return paths;
}

// Never crosses into the next section: in a section of 5 items, item 4 has no next item. The
// searches along a column rely on this to end.
std::optional<platform::IndexPath>
LHCollectionView::nextItemIndexPathFromIndexPath(const platform::IndexPath &path) const
{
    if (path.item + 1 < numberOfItemsInSection(path.section))
        return platform::IndexPath(path.section, path.item + 1);
    return std::nullopt;
}

// Stops at item 0 and does not go back into the section before. Only 0 is tested, so the caller
// must pass an item index that is not negative.
std::optional<platform::IndexPath>
LHCollectionView::previousItemIndexPathFromIndexPath(const platform::IndexPath &path) const
{
    if (path.item != 0)
        return platform::IndexPath(path.section, path.item - 1);
    return std::nullopt;
}

// Steps through the following items until one has the same x. In 4 columns with 10 items, item 3
// leads to item 7; from item 7 the search passes 8 and 9 and gives nothing, although there is a
// row below. The exact comparison of x works with LHCollectionViewFlowLayout because columnX gives
// a column the same value in every row of a section.
std::optional<platform::IndexPath>
LHCollectionView::nextItemIndexPathInSameColumnFromIndexPath(const platform::IndexPath &path) const
{
    const std::optional<QRectF> start = layoutAttributesForItemAtIndexPath(path);
    std::optional<platform::IndexPath> candidate = nextItemIndexPathFromIndexPath(path);
    if (!start || !candidate)
        return std::nullopt;
    while (candidate) {
        const std::optional<QRectF> frame = layoutAttributesForItemAtIndexPath(*candidate);
        if (!frame)
            return std::nullopt;
        if (frame->x() == start->x())
            return candidate;
        candidate = nextItemIndexPathFromIndexPath(*candidate);
    }
    return std::nullopt;
}

// The same search backwards: with 4 columns, item 9 passes 8, 7 and 6 and finds item 5. From the
// first row it runs down to item 0 and gives nothing.
std::optional<platform::IndexPath> LHCollectionView::previousItemIndexPathInSameColumnFromIndexPath(
    const platform::IndexPath &path) const
{
    const std::optional<QRectF> start = layoutAttributesForItemAtIndexPath(path);
    std::optional<platform::IndexPath> candidate = previousItemIndexPathFromIndexPath(path);
    if (!start || !candidate)
        return std::nullopt;
    while (candidate) {
        const std::optional<QRectF> frame = layoutAttributesForItemAtIndexPath(*candidate);
        if (!frame)
            return std::nullopt;
        if (frame->x() == start->x())
            return candidate;
        candidate = previousItemIndexPathFromIndexPath(*candidate);
    }
    return std::nullopt;
}

// Null has two causes: the section has no next item, or itemAtIndexPath has no object for it.
// Callers must test the result, as the drop line methods do.
LHCollectionViewItem *
LHCollectionView::nextItemFromItemAtIndexPath(const platform::IndexPath &path) const
{
    const std::optional<platform::IndexPath> next = nextItemIndexPathFromIndexPath(path);
    return next ? itemAtIndexPath(*next) : nullptr;
}

LHCollectionViewItem *
LHCollectionView::previousItemFromItemAtIndexPath(const platform::IndexPath &path) const
{
    const std::optional<platform::IndexPath> previous = previousItemIndexPathFromIndexPath(path);
    return previous ? itemAtIndexPath(*previous) : nullptr;
}

// An entry in m_visibleItems may lie outside the visible rectangle, so each frame is tested again.
// Frames that merely touch its edge do not intersect it and are left out. The paths are sorted at
// the end so that callers need not depend on the container's order.
QList<platform::IndexPath> LHCollectionView::realIndexPathsForVisibleItems() const
{
    const QRectF visible = visibleRect();
    QList<platform::IndexPath> paths;
    for (auto it = m_visibleItems.cbegin(); it != m_visibleItems.cend(); ++it) {
        if (it.value()->frame().intersects(visible))
            paths.append(it.key());
    }
    return lhibvk_orderedIndexPathsFromIndexPathsArray(paths);
}

// Walks the paths from last to first, so the first frame that meets the visible rectangle belongs
// to the last visible item and the search can stop there.
LHCollectionViewItem *LHCollectionView::realLastVisibleItem() const
{
    const QRectF visible = visibleRect();
    const QList<platform::IndexPath> paths =
        lhibvk_reverseOrderedIndexPathsFromIndexPathsArray(m_visibleItems.keys());
    for (const platform::IndexPath &path : paths) {
        LHCollectionViewItem *item = m_visibleItems.value(path);
        if (item && item->frame().intersects(visible))
            return item;
    }
    return nullptr;
}

// An index equal to the item count is already beyond the bounds, so an insertion position after
// the last item counts as outside.
bool LHCollectionView::isItemIndexBeyondBoundsOfSection(qint64 index, qint64 section) const
{
    return index < 0 || index >= numberOfItemsInSection(section);
}

// Finds the path by asking for the view at each visible path of this kind and comparing pointers;
// `view` itself is never dereferenced. Its cost grows with the number of such views.
std::optional<platform::IndexPath>
LHCollectionView::indexPathForSupplementaryElementOfKind(const QWidget *view,
                                                         const QString &kind) const
{
    const QList<platform::IndexPath> paths = lhibvk_orderedIndexPathsFromIndexPathsSet(
        indexPathsForVisibleSupplementaryElementsOfKind(kind));
    for (const platform::IndexPath &path : paths) {
        if (supplementaryViewForElementKind(kind, path) == view)
            return path;
    }
    return std::nullopt;
}

// Uses the real visibility test, so an item object outside the visible rectangle does not count.
// The early return saves collecting and sorting paths for an empty section.
bool LHCollectionView::doesSectionHaveAtleastOneVisibleItem(qint64 section) const
{
    if (numberOfItemsInSection(section) == 0)
        return false;
    const QList<platform::IndexPath> paths = realIndexPathsForVisibleItems();
    return std::any_of(paths.cbegin(), paths.cend(),
                       [section](const platform::IndexPath &p) { return p.section == section; });
}

qint64 LHCollectionView::totalNumberOfItemsInEntireCollectionView() const
{
    qint64 total = 0;
    for (const qint64 count : m_sectionCounts)
        total += count;
    return total;
}

// Centres the line in the gap before the item. If the item starts at x 100 and the previous one
// ends at 90, the line's x is 95. Without a previous item object in the same row, the line sits at
// the item's own left edge. A path without a layout frame gives a line of height 0.
QRectF LHCollectionView::frameForDropLineOnLeftSideForItemAtIndexPath(
    const platform::IndexPath &path) const
{
    const QRectF frame = layoutAttributesForItemAtIndexPath(path).value_or(QRectF());
    const qreal height = std::floor(ItemDropLineHeightFraction * frame.height());
    const qreal y = frame.y() + (frame.height() - height) / 2;
    qreal x = frame.x();
    if (const LHCollectionViewItem *previous = previousItemFromItemAtIndexPath(path)) {
        const QRectF previousFrame = previous->frame();
        // The previous item of a row's first item ends the row above. Without comparing y, the
        // line would land halfway across the view instead of at the row's start.
        if (previousFrame.y() == frame.y())
            x = std::floor((frame.x() + previousFrame.x() + previousFrame.width()) / 2);
    }
    return QRectF(x, y, ItemDropLineWidth, height);
}

// Mirrors the left side version: the last item of a row gets the line at its right edge. Inside a
// row the formula is the same midpoint, so the right side of one item and the left side of the
// next give the same x, as long as both item objects exist and sit at their layout frames.
QRectF LHCollectionView::frameForDropLineOnRightSideForItemAtIndexPath(
    const platform::IndexPath &path) const
{
    const QRectF frame = layoutAttributesForItemAtIndexPath(path).value_or(QRectF());
    const qreal height = std::floor(ItemDropLineHeightFraction * frame.height());
    const qreal y = frame.y() + (frame.height() - height) / 2;
    qreal x = frame.x() + frame.width();
    if (const LHCollectionViewItem *next = nextItemFromItemAtIndexPath(path)) {
        const QRectF nextFrame = next->frame();
        if (nextFrame.y() == frame.y())
            x = std::floor((frame.x() + frame.width() + nextFrame.x()) / 2);
    }
    return QRectF(x, y, ItemDropLineWidth, height);
}

// Prefers the top edge of the section's header. Without a header frame, the line runs across the
// view's full width at the top of the first item. If item 0 has no object either, the result is a
// null rectangle, which callers have to expect.
QRectF LHCollectionView::frameForSectionDropLineForDestinationSection(qint64 section) const
{
    const QRectF header = headerViewFrameForSection(section);
    if (!lhibvk_isZeroRect(header))
        return QRectF(header.x(), header.y(), header.width(), SectionDropLineHeight);
    if (const LHCollectionViewItem *first = itemAtIndexPath({section, 0}))
        return QRectF(0, first->frame().y(), frame().width(), SectionDropLineHeight);
    return QRectF();
}

// Takes the sections straight from the item objects without testing frames, so it may include a
// section whose items lie outside the visible rectangle. realVisibleSections leaves those out.
platform::IndexSet LHCollectionView::visibleSections() const
{
    platform::IndexSet sections;
    for (auto it = m_visibleItems.cbegin(); it != m_visibleItems.cend(); ++it)
        sections.addIndex(it.key().section);
    return sections;
}

platform::IndexSet LHCollectionView::realVisibleSections() const
{
    platform::IndexSet sections;
    for (const platform::IndexPath &path : realIndexPathsForVisibleItems())
        sections.addIndex(path.section);
    return sections;
}

// Searches only sections that have item objects, which avoids building rectangles for the rest.
// Points on a rectangle's edge count as inside, so a point on an edge shared by two sections goes
// to the one visited first.
qint64 LHCollectionView::sectionIndexForPoint(const QPointF &point) const
{
    for (const qint64 section : visibleSections()) {
        if (rectForSection(section).contains(point))
            return section;
    }
    return LHNotFound;
}

// A widget's geometry is relative to its parent and shifts as the view scrolls. Adding the scroll
// offsets turns it into content coordinates, comparable with item frames: a header at y -40 with a
// vertical offset of 300 lies at 260. The path uses item 0 because the flow layout places
// supplementary views only there.
QRectF LHCollectionView::headerViewFrameForSection(qint64 section) const
{
    const QWidget *view = supplementaryViewForElementKind(
        QLatin1String(LHCollectionElementKindSectionHeader), {section, 0});
    return view ? QRectF(view->geometry()).translated(horizontalOffset(), verticalOffset())
                : QRectF();
}

QRectF LHCollectionView::footerViewFrameForSection(qint64 section) const
{
    const QWidget *view = supplementaryViewForElementKind(
        QLatin1String(LHCollectionElementKindSectionFooter), {section, 0});
    return view ? QRectF(view->geometry()).translated(horizontalOffset(), verticalOffset())
                : QRectF();
}

// The section is checked first, so numberOfItemsInSection is not asked about a section that does
// not exist.
bool LHCollectionView::isIndexPathInBounds(const platform::IndexPath &path) const
{
    if (numberOfSections() == 0 || path.section < 0 || path.section > numberOfSections() - 1)
        return false;
    const qint64 count = numberOfItemsInSection(path.section);
    if (count == 0)
        return false;
    // Index paths count from 0: a negative item is as much out of bounds as one past the end.
    return path.item >= 0 && path.item <= count - 1;
}

// Considers only one row: the first path with a frame sets the row's y, and the first different y
// ends the search. The paths must therefore be ordered with the wanted row in front. Given items 4
// to 11 in 4 columns, only 4 to 7 compete.
std::optional<platform::IndexPath>
LHCollectionView::indexPathForItemClosestToPointNearestTopInsetAreaOutOfIndexPaths(
    const QPointF &point, const QList<platform::IndexPath> &indexPaths) const
{
    std::optional<platform::IndexPath> best;
    qreal bestDistance = 0;
    std::optional<qreal> rowY;
    for (const platform::IndexPath &path : indexPaths) {
        const std::optional<QRectF> frame = layoutAttributesForItemAtIndexPath(path);
        if (!frame)
            continue;
        if (!rowY)
            rowY = frame->y();
        else if (frame->y() != *rowY)
            break;
        const QPointF centre = frame->center();
        const qreal distance = lhibvk_pointDistance(centre, point);
        // bestDistance starts at 0, so the first candidate must be accepted without comparison.
        // The strict comparison keeps the earlier item on a tie.
        if (!best || distance < bestDistance) {
            best = path;
            bestDistance = distance;
        }
    }
    return best;
}

/*
 * Keeps cell size, zoom, maximum size and side insets in step with the grid's width. A new zoom or
 * item size goes through setZoomValue, which derives the cells and insets from the zoom; a new
 * maximum goes the other way, keeping cells that fit and recomputing the zoom that describes them.
 * The tellLayout methods start that second path when the grid moves, appears or changes size.
 * m_lock guards the zoom, the maximum and the last visible rectangle; it is not recursive, so it
 * is released before calls that take it again.
 */
#include "LHImageBrowserCollectionViewLayout.h"
#include "LHIBVKGeometry.h"

#include "LHImageBrowserCollectionView.h"

#include <QMutexLocker>

#include <algorithm>
#include <cmath>

namespace {

QString sizeDescription(const QSizeF &size)
{
    return QStringLiteral("{%1, %2}").arg(size.width()).arg(size.height());
}

} // namespace

LHImageBrowserCollectionViewLayout::LHImageBrowserCollectionViewLayout(QObject *parent)
    : LHCollectionViewFlowLayout(parent)
{
    // What the grid's host sets up for the layout: rows 10 apart, cells of 128 points.
    setMinimumLineSpacing(10);
    setMinimumInteritemSpacing(InteritemSpacing);
    // Calls the base class directly, because this class's own setter would also derive a zoom, and
    // no maximum size is known yet.
    LHCollectionViewFlowLayout::setItemSize(QSizeF(128, 128));
}

void LHImageBrowserCollectionViewLayout::awakeFromNib()
{
    // Until this is set, setZoomValue stores a changed zoom without resizing cells or touching the
    // insets, except during a live resize.
    _wasAwokenFromNib = true;
}

QSizeF LHImageBrowserCollectionViewLayout::maxItemSize() const
{
    QMutexLocker locker(&m_lock);
    return _maxItemSize;
}

void LHImageBrowserCollectionViewLayout::setMaxItemSize(const QSizeF &size)
{
    QMutexLocker locker(&m_lock);
    if (size == _maxItemSize)
        return;
    QSizeF squared = size;
    // A side more than a sixth longer than the other is cut to match it. 600 by 500 exceeds 500 +
    // 83.3 and becomes 500 by 500, while 560 by 500 stays as it is.
    if (squared.height() > squared.width() + squared.width() / 6.0)
        squared.setHeight(squared.width());
    else if (squared.width() > squared.height() + squared.height() / 6.0)
        squared.setWidth(squared.height());
    _maxItemSize = squared;

    const QSizeF item = itemSize();
    const bool shrinkItems = item.width() > squared.width() || item.height() > squared.height();
    double zoom;
    if (shrinkItems) {
        zoom = 1;
    } else if (item.width() == squared.width() || item.height() == squared.height()) {
        zoom = 1;
    } else if (squared.width() - MinimumItemSide > 0) {
        // The zoom is where the present width lies between the smallest and the largest cell: 128
        // with a maximum of 500 gives 48 / 420, about 0.11.
        zoom = (item.width() - MinimumItemSide) / (squared.width() - MinimumItemSide);
    } else {
        // A maximum no wider than the smallest cell leaves nothing to zoom.
        zoom = 0;
    }
    const bool zoomChanged = zoom != _zoomValue;
    _zoomValue = zoom;
    // The views hear of it with the lock released.
    locker.unlock();
    // The base setter leaves the zoom alone; the override would compute it a second time.
    if (shrinkItems)
        LHCollectionViewFlowLayout::setItemSize(squared);
    // A slot may call zoomValue(), which takes the lock, so this must stay after the unlock.
    if (zoomChanged)
        Q_EMIT zoomValueChanged(zoom);
}

void LHImageBrowserCollectionViewLayout::setItemSize(const QSizeF &size)
{
    setItemSizeChangeZoom(size, true);
}

// With changeZoom true the zoom is derived from the size and passed to setZoomValue, which may set
// the size again from that zoom; that inner call passes false, which ends the recursion. The final
// cells can therefore differ from the size asked for.
void LHImageBrowserCollectionViewLayout::setItemSizeChangeZoom(const QSizeF &size, bool changeZoom)
{
    LHCollectionViewFlowLayout::setItemSize(size);
    if (!changeZoom)
        return;
    const QSizeF max = maxItemSize();
    double zoom;
    // Tested before the minimum, so when both limits are equal the zoom is 1.
    if (size == max) {
        zoom = 1;
    } else if (size == minItemSize()) {
        zoom = 0;
    } else {
        // The longer side of the maximum decides: with 500 by 400 the width is used, and a cell
        // 200 wide gives 120 / 420, about 0.29. The guard avoids dividing by zero when that side
        // is no more than 80.
        const bool alongWidth = max.width() >= max.height();
        const qreal maxSide = alongWidth ? max.width() : max.height();
        const qreal side = alongWidth ? size.width() : size.height();
        zoom =
            maxSide <= MinimumItemSide ? 0 : (side - MinimumItemSide) / (maxSide - MinimumItemSide);
    }
    setZoomValue(zoom);
}

double LHImageBrowserCollectionViewLayout::zoomValue() const
{
    QMutexLocker locker(&m_lock);
    return _zoomValue;
}

// Outside a live resize an unchanged zoom ends here and a new one is clamped to 0 to 1. During a
// live resize the value is stored as given, and cells that still fit the maximum keep their size,
// so the layout is redone just for cells that have become too large.
void LHImageBrowserCollectionViewLayout::setZoomValue(double zoomValue)
{
    LHCollectionView *view = collectionView();
    const bool inLiveResize = view && view->inLiveResize();
    QMutexLocker locker(&m_lock);
    if (inLiveResize) {
        const QSizeF item = itemSize();
        const QSizeF max = _maxItemSize;
        _zoomValue = zoomValue;
        if (item.width() <= max.width() && item.height() <= max.height())
            return;
    } else {
        if (zoomValue == _zoomValue)
            return;
        _zoomValue = std::clamp(zoomValue, 0.0, 1.0);
        if (!_wasAwokenFromNib)
            return;
        zoomValue = _zoomValue;
    }
    // Resizing the cells tells the views: not under the lock.
    locker.unlock();
    // The order matters: the insets are computed from the item size set here, and the layout is
    // invalidated once both are in place.
    setItemSizeChangeZoom(sizeFromZoomValue(zoomValue), false);
    setSectionInset(calculatedEdgeInsetsForFrame());
    invalidateLayout();
}

QSizeF LHImageBrowserCollectionViewLayout::sizeFromZoomValue(double zoomValue) const
{
    const QSizeF min = minItemSize();
    const QSizeF max = maxItemSize();
    // The two ends return the exact limits; between them each side is rounded down. With a maximum
    // of 501, a zoom of 0.5 gives 80 + 210.5 = 290.5, so 290.
    if (zoomValue == 0)
        return min;
    if (zoomValue == 1)
        return max;
    return QSizeF(std::floor(min.width() + (max.width() - min.width()) * zoomValue),
                  std::floor(min.height() + (max.height() - min.height()) * zoomValue));
}

qreal LHImageBrowserCollectionViewLayout::collectionViewFrameWidth() const
{
    return collectionView() ? collectionView()->frame().width() : 0;
}

// Counts whole cells across the frame's width, each with its spacing and without regard to the
// insets: 1000 / (128 + 6) is 7.46, so 7. Without a collection view the width, and so the count,
// is 0.
qint64 LHImageBrowserCollectionViewLayout::estimatedMaxNumberOfItemsFittingInColumn() const
{
    const qreal cell = itemSize().width() + minimumInteritemSpacing();
    if (cell <= 0)
        return 0;
    return qint64(collectionViewFrameWidth() / cell);
}

QMarginsF LHImageBrowserCollectionViewLayout::calculatedEdgeInsetsForFrame()
{
    // Reset first, because the count below uses the layout's current spacing and must agree with
    // the cell width computed here.
    setMinimumInteritemSpacing(InteritemSpacing);
    const qreal frameWidth = collectionViewFrameWidth();
    const qreal cell = itemSize().width() + InteritemSpacing;
    const qreal used = estimatedMaxNumberOfItemsFittingInColumn() * cell;
    qreal side = 0;
    // Each side gets a quarter of the width left over. In a frame of 1000, 7 cells of 134 use 938,
    // and (500 - 469) / 2 = 15.5 becomes 15. A frame no wider than one cell gets no side inset.
    if (frameWidth > cell)
        side = std::floor(((frameWidth * 0.5) - (used * 0.5)) * 0.5);
    return QMarginsF(side, VerticalSectionInset, side, VerticalSectionInset);
}

void LHImageBrowserCollectionViewLayout::reconfigureMaxSizeAndEdgeInsetsIfNecessary()
{
    const QMarginsF insets = calculatedEdgeInsetsForFrame();
    setSectionInset(insets);
    LHCollectionView *view = collectionView();
    if (!view)
        return;
    const QRectF visible = view->visibleRect();
    // A grid with no visible area keeps its former maximum, so hiding it does not shrink the cells
    // to nothing.
    if (lhibvk_isZeroRect(visible))
        return;
    setMaxItemSize(QSizeF(visible.width() - insets.left() - insets.right(), visible.height()));
}

bool LHImageBrowserCollectionViewLayout::shouldInvalidateLayoutForBoundsChange(
    const QRectF &newBounds)
{
    // Asked before the width is compared, not in a short-circuited condition, so that the base
    // class sees each change and the cached bounds stay current. A change of height alone is left
    // to its answer.
    const bool flowSays =
        LHCollectionViewFlowLayout::shouldInvalidateLayoutForBoundsChange(newBounds);
    const bool widthChanged = newBounds.width() != _cachedLastBounds.width();
    _cachedLastBounds = newBounds;
    return flowSays || widthChanged;
}

// Both sides must be at least 80, but just the width has an upper limit: a frame of 1000 with
// insets of 15 allows up to 970.
bool LHImageBrowserCollectionViewLayout::doesItemSizeFitWithinMinMaxConstraints(
    const QSizeF &size) const
{
    const QMarginsF insets = sectionInset();
    return size.width() >= MinimumItemSide && size.height() >= MinimumItemSide &&
        size.width() <= collectionViewFrameWidth() - insets.left() - insets.right();
}

void LHImageBrowserCollectionViewLayout::reconfigureAndInformGrid()
{
    // Read first, because the new maximum size can change the zoom. The grid is told the old value
    // even when the zoom stays the same.
    const double oldZoom = zoomValue();
    reconfigureMaxSizeAndEdgeInsetsIfNecessary();
    if (auto *grid = qobject_cast<LHImageBrowserCollectionView *>(collectionView()))
        grid->informThumbnailCacheOfItemSizeChangeWithOldZoom(oldZoom);
}

void LHImageBrowserCollectionViewLayout::tellLayoutCollectionViewDidUnhide()
{
    reconfigureAndInformGrid();
}

void LHImageBrowserCollectionViewLayout::tellLayoutCollectionViewDidEndLiveResize()
{
    reconfigureMaxSizeAndEdgeInsetsIfNecessary();
}

void LHImageBrowserCollectionViewLayout::tellLayoutCollectionViewDidMoveToWindow()
{
    LHCollectionView *view = collectionView();
    // A widget without a parent window is its own window(), so this holds once the view sits
    // inside another one.
    if (view && view->window() != view)
        reconfigureAndInformGrid();
}

void LHImageBrowserCollectionViewLayout::tellLayoutCollectionViewDidMoveToSuperview()
{
    LHCollectionView *view = collectionView();
    if (view && view->parentWidget())
        reconfigureAndInformGrid();
}

// Compares sizes and not positions, so scrolling alone leaves the cells as they are. An empty
// visible area returns before it is stored; coming back at the same size therefore counts as no
// change.
void LHImageBrowserCollectionViewLayout::tellLayoutCollectionViewFrameDidChange()
{
    LHCollectionView *view = collectionView();
    if (!view || !view->parentWidget())
        return;
    const QRectF visible = view->visibleRect();
    if (lhibvk_isZeroRect(visible))
        return;
    if (visible.size() != lastVisibleRect().size())
        reconfigureAndInformGrid();
    setLastVisibleRect(visible);
}

QRectF LHImageBrowserCollectionViewLayout::lastVisibleRect() const
{
    QMutexLocker locker(&m_lock);
    return _lastVisibleRect;
}

void LHImageBrowserCollectionViewLayout::setLastVisibleRect(const QRectF &rect)
{
    QMutexLocker locker(&m_lock);
    _lastVisibleRect = rect;
}

QString LHImageBrowserCollectionViewLayout::description() const
{
    const QMarginsF insets = sectionInset();
    // Without a collection view the default QSizeF is printed, which reads {-1, -1}.
    const QSizeF visible = collectionView() ? collectionView()->visibleRect().size() : QSizeF();
    return QStringLiteral("Zoom Value: %1\n Item size: %2\n Max Item Size: %3\n Min Item Size: "
                          "%4\n Visible Size: %5 \nSection Insets: %6")
        .arg(zoomValue(), 0, 'f', 6)
        .arg(sizeDescription(itemSize()), sizeDescription(maxItemSize()),
             sizeDescription(minItemSize()), sizeDescription(visible),
             QStringLiteral("Bottom: %1 Left: %2 Right: %3 Top: %4")
                 .arg(insets.bottom(), 0, 'f', 6)
                 .arg(insets.left(), 0, 'f', 6)
                 .arg(insets.right(), 0, 'f', 6)
                 .arg(insets.top(), 0, 'f', 6));
}

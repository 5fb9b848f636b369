/*
 * Arranges item layers along a strip in 3D, keeps loaded only those that can be seen, and paints
 * them into one image. Reloads and most layout options go through layOutItemViews, which settles
 * wrapping, item width and visible count and ends in didScroll; that bounds the offset, swaps
 * layers in and out, transforms them and tells the delegate. Painting and hit testing then read
 * the same transforms, in the same depth order. The shared state is _scrollOffset and _itemViews,
 * a map from index to layer in which placeholders have indexes below 0 or from _numberOfItems up.
 */
#include "LHCoverFlowView.h"

#include "LHCoverFlowPerspectivePainter.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double CoverFlowLayoutEpsilon = 0.000001;

// The layout's matrices are described on row vectors (m41..m43 the translation); ours act on
// column vectors. The one place that reads an entry by that description.
float rowVectorEntry(const QMatrix4x4 &matrix, int row, int column)
{
    // Transposes and turns one-based indexes into zero-based ones: entry (4, 3), the z
    // translation, is read as matrix(2, 3).
    return matrix(column - 1, row - 1);
}

double coverFlowClamp(double value, double low, double high)
{
    return std::min(high, std::max(low, value));
}

} // namespace

LHCoverFlowViewDataSource::~LHCoverFlowViewDataSource() = default;
LHCoverFlowViewDelegate::~LHCoverFlowViewDelegate() = default;

// Content view

LHCoverFlowContentView::LHCoverFlowContentView(LHCoverFlowView *strip)
    : QWidget(strip)
    , m_strip(strip)
    , m_background(LHCoverFlowView::defaultCoverFlowBackgroundColor())
{
    // Qt doesn't clear the widget before the paint, so paintContent has to cover all of it; it
    // does so with a frame of the widget's full size.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Events go to the strip, which decides what they do.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LHCoverFlowContentView::setBackgroundColor(const QColor &color)
{
    m_background = color;
    update();
}

void LHCoverFlowContentView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_strip->paintContent(&painter);
}

// Strip

LHCoverFlowView::LHCoverFlowView(QWidget *parent)
    : QWidget(parent)
{
    setUp();
}

LHCoverFlowView::~LHCoverFlowView()
{
    stopAnimation();
}

QColor LHCoverFlowView::defaultCoverFlowBackgroundColor()
{
    return QColor::fromRgbF(101.0 / 255.0, 101.0 / 255.0, 101.0 / 255.0);
}

void LHCoverFlowView::setUp()
{
    m_elapsed.start();
    setFocusPolicy(Qt::StrongFocus);
    // Qt's default coarse timers may be off by five per cent, which would show as uneven motion
    // between frames.
    _timer.setTimerType(Qt::PreciseTimer);
    _timer.setInterval(TimerIntervalMilliseconds);
    connect(&_timer, &QTimer::timeout, this, [this] { step(); });
    // A wheel without phases never says that it has stopped, so the end of the gesture is made up
    // here from the silence after the last event, with the translation reached by then.
    m_wheelQuietTimer.setSingleShot(true);
    m_wheelQuietTimer.setInterval(WheelQuietMilliseconds);
    connect(&m_wheelQuietTimer, &QTimer::timeout, this, [this] {
        if (m_synthesizedGesture)
            scrollWheel(ScrollPhase::Ended, _previousTranslation);
    });
    m_resizeReloadTimer.setSingleShot(true);
    m_resizeReloadTimer.setInterval(WheelQuietMilliseconds);
    connect(&m_resizeReloadTimer, &QTimer::timeout, this, [this] { coalescedResizeReload(); });
    _contentView = new LHCoverFlowContentView(this);
    _contentView->setGeometry(rect());
    // The strip keeps its colour while the content is hidden under the loading overlay.
    setAutoFillBackground(true);
    applyBackgroundToStrip(_contentView->backgroundColor());
    // A zero size differs from the size of a laid-out strip, so the first resize or show reloads.
    lastKnownSize = QSizeF(0, 0);
    if (_dataSource)
        reloadData();
}

double LHCoverFlowView::mediaTime() const
{
    if (m_clock)
        return m_clock();
    return double(m_elapsed.nsecsElapsed()) / 1e9;
}

void LHCoverFlowView::setDataSource(LHCoverFlowViewDataSource *source)
{
    if (source == _dataSource)
        return;
    // The source is held as a plain pointer and isn't deleted by the strip, so it has to outlive
    // its use here.
    _dataSource = source;
    if (_dataSource)
        reloadData();
}

void LHCoverFlowView::setDelegate(LHCoverFlowViewDelegate *delegate)
{
    if (delegate == _delegate)
        return;
    _delegate = delegate;
    // This only repaints. Options and item width are asked for during layout and transforms, so a
    // new delegate's answers show from the next of those.
    if (_delegate && _dataSource)
        _contentView->update();
}

void LHCoverFlowView::setType(qint64 type)
{
    if (type == _type)
        return;
    _type = type;
    layOutItemViews();
}

void LHCoverFlowView::setVertical(bool vertical)
{
    if (vertical == _vertical)
        return;
    _vertical = vertical;
    layOutItemViews();
}

void LHCoverFlowView::setPerspective(double perspective)
{
    _perspective = perspective;
    // Perspective affects neither the visible count nor the offset, so new transforms are enough
    // and no layout is run.
    transformItemViews();
}

void LHCoverFlowView::setViewpointOffset(const QSizeF &offset)
{
    if (offset == _viewpointOffset)
        return;
    _viewpointOffset = offset;
    transformItemViews();
}

void LHCoverFlowView::setContentOffset(const QSizeF &offset)
{
    if (offset == _contentOffset)
        return;
    _contentOffset = offset;
    layOutItemViews();
}

void LHCoverFlowView::setBackgroundColor(const QColor &color)
{
    const QColor wanted = color.isValid() ? color : defaultCoverFlowBackgroundColor();
    // _backgroundColor is invalid until the first call, while the content view starts out grey.
    // The second test lets that first call through even when it asks for the same grey.
    if (wanted == _contentView->backgroundColor() && _backgroundColor.isValid())
        return;
    _backgroundColor = wanted;
    _contentView->setBackgroundColor(wanted);
    applyBackgroundToStrip(wanted);
}

void LHCoverFlowView::applyBackgroundToStrip(const QColor &color)
{
    QPalette colours = palette();
    colours.setColor(QPalette::Window, color);
    setPalette(colours);
}

void LHCoverFlowView::setAutoscroll(double autoscroll)
{
    _autoscroll = autoscroll;
    if (_autoscroll != 0)
        startAnimation();
}

// Index and offset arithmetic

qint64 LHCoverFlowView::clampedIndex(qint64 index) const
{
    const qint64 n = _numberOfItems;
    if (n == 0)
        return -1;
    // Floor is used because the % operator keeps the sign of a negative index. With 5 items, -1
    // becomes -1 + 5 = 4, and 7 becomes 7 - 5 = 2.
    if (_wrapEnabled)
        return index - qint64(std::floor(double(index) / double(n))) * n;
    return std::min(std::max(qint64(0), index), std::max(qint64(0), n - 1));
}

double LHCoverFlowView::clampedOffset(double offset) const
{
    const qint64 n = _numberOfItems;
    if (n == 0)
        return -1.0;
    if (_wrapEnabled)
        return offset - std::floor(offset / double(n)) * double(n);
    return std::min(std::max(0.0, offset), std::max(0.0, double(n) - 1.0));
}

qint64 LHCoverFlowView::currentItemIndex() const
{
    // Rounding can step past either end, so it comes before the clamp. With 5 wrapped items,
    // offset 4.6 rounds to 5 and folds to item 0; without wrapping it stays at item 4.
    return clampedIndex(qint64(std::round(_scrollOffset)));
}

double LHCoverFlowView::offsetForItemAtIndex(qint64 index) const
{
    // Signed distance from the centre, in items. When wrapping, the shorter way round is taken:
    // with 10 items and the strip at 9, item 0 is first at -9, then at 1. A vertical strip flips
    // the sign because layer space has y up, and later items belong further down.
    double offset = double(index) - _scrollOffset;
    const double n = double(_numberOfItems);
    if (_wrapEnabled) {
        if (offset > n / 2)
            offset -= n;
        else if (offset < -n / 2)
            offset += n;
    }
    return _vertical ? -offset : offset;
}

qint64 LHCoverFlowView::minScrollDistanceFromIndexToIndex(qint64 from, qint64 to) const
{
    const qint64 direct = to - from;
    if (!_wrapEnabled)
        return direct;
    // The other way round the ring. With 10 items, going from 1 to 9 is 8 directly but 9 - 1 - 10
    // = -2 backwards, so -2 is returned; a tie keeps the direct way.
    const qint64 n = _numberOfItems;
    const qint64 wrapped = from < to ? to - from - n : to + n - from;
    return std::abs(direct) <= std::abs(wrapped) ? direct : wrapped;
}

double LHCoverFlowView::minScrollDistanceFromOffsetToOffset(double from, double to) const
{
    const double direct = to - from;
    if (!_wrapEnabled)
        return direct;
    // The same choice for fractional offsets: the length of the way across the seam is found
    // first, then its sign. From 9 to 1 of 10 it is 1 + 10 - 9 = 2 forwards; from 1 to 9 it is
    // negated to -2.
    double wrapped = std::min(to, from) + double(_numberOfItems) - std::max(to, from);
    if (from < to)
        wrapped = -wrapped;
    return std::abs(direct) <= std::abs(wrapped) ? direct : wrapped;
}

std::vector<qint64> LHCoverFlowView::indexesForVisibleItems() const
{
    return std::vector<qint64>(_itemViews.keyBegin(), _itemViews.keyEnd());
}

std::vector<LHCoverFlowLayerPtr> LHCoverFlowView::visibleItemViews() const
{
    return std::vector<LHCoverFlowLayerPtr>(_itemViews.cbegin(), _itemViews.cend());
}

LHCoverFlowLayerPtr LHCoverFlowView::itemViewAtIndex(qint64 index) const
{
    // Null when the index isn't loaded; the lookup adds no entry to the map.
    return _itemViews.value(index);
}

qint64 LHCoverFlowView::indexOfItemView(const LHCoverFlowLayerPtr &layer) const
{
    for (auto it = _itemViews.cbegin(); it != _itemViews.cend(); ++it) {
        if (it.value() == layer)
            return it.key();
    }
    return -1;
}

// The delegate may override each option by answering a value; no answer keeps the caller's
// default. It is asked seven times for each layer in each transform pass, so its answers have to
// be quick. The cast is there because the delegate takes a non-const strip, while const methods
// ask too.
double LHCoverFlowView::valueForOptionWithDefault(Option option, double value) const
{
    if (_delegate) {
        if (const std::optional<double> answer = _delegate->coverFlowViewValueForOptionWithDefault(
                const_cast<LHCoverFlowView *>(this), int(option), value))
            return *answer;
    }
    return value;
}

// Reload and layout

void LHCoverFlowView::reloadData()
{
    // Cleared before the check, so a reload without a source leaves no layers loaded.
    _itemViews.clear();
    if (!_dataSource || !_contentView)
        return;
    _numberOfVisibleItems = 0;
    _numberOfItems = _dataSource->numberOfItemsInCoverFlowView(this);
    _numberOfPlaceholders = _dataSource->numberOfPlaceholdersInCoverFlowView(this);
    // The pools are dropped as well, so the source isn't offered spare layers that date from
    // before the reload.
    _itemViewPool.clear();
    _placeholderViewPool.clear();
    _contentView->setGeometry(rect());
    layOutItemViews();
    // An empty strip leaves the offset at -1, and didScroll allows that as a bounce. Once there
    // are items, the strip is brought to the first one, gliding only if there are placeholders to
    // glide from.
    if (_numberOfItems > 0 && _scrollOffset < 0)
        scrollToItemAtIndexAnimated(0, _numberOfPlaceholders > 0);
    _contentView->update();
}

void LHCoverFlowView::layOutItemViews()
{
    if (!_dataSource || !_contentView)
        return;
    // Only the cover flow and its flipping variant are arranged here.
    if (_type == 7 || _type == 8)
        _wrapEnabled = false;
    // For types 7 and 8 wrapping was just switched off, so the delegate has to ask for it at each
    // layout. For the other types the last answer is the default.
    const double wrap = valueForOptionWithDefault(OptionWrap, _wrapEnabled ? 1 : 0);
    _wrapEnabled = wrap != 0;
    // A ring has no ends, so placeholders are shown only when the strip doesn't wrap.
    _numberOfPlaceholdersToShow = wrap == 0 ? _numberOfPlaceholders : 0;
    // The width comes first because the visible count is worked out from it.
    updateItemWidth();
    updateNumberOfVisibleItems();
    // Taken before the snap or clamp below, so that a change of offset made there counts as a
    // scroll in didScroll, while a layout that leaves the offset alone doesn't.
    _previousScrollOffset = _scrollOffset;
    if (_type == 7 || _type == 8)
        _offsetMultiplier = 2.0;
    _offsetMultiplier = valueForOptionWithDefault(OptionOffsetMultiplier, _offsetMultiplier);
    // Only a strip at rest is snapped or clamped; doing so during a gesture or animation would
    // pull the offset away from it. An index of -1 means there are no items to snap to.
    if (!_scrolling && !_decelerating && _autoscroll == 0) {
        if (_scrollToItemBoundary && currentItemIndex() != -1)
            scrollToItemAtIndexAnimated(currentItemIndex(), true);
        else
            _scrollOffset = clampedOffset(_scrollOffset);
    }
    didScroll();
}

void LHCoverFlowView::updateItemWidth()
{
    if (_delegate) {
        const qreal width = _delegate->coverFlowViewItemWidth(this);
        if (width != 0)
            _itemWidth = width;
    }
    // Loads one layer when none is loaded, item 0 or else the placeholder just before it. If it
    // isn't in the visible range, loadUnloadViews moves it to a pool.
    if (_numberOfItems > 0 && _itemViews.isEmpty())
        loadViewAtIndex(0);
    else if (_numberOfPlaceholdersToShow > 0 && _itemViews.isEmpty())
        loadViewAtIndex(-1);
}

void LHCoverFlowView::updateNumberOfVisibleItems()
{
    qint64 count = _numberOfVisibleItems;
    if (_type == 7 || _type == 8) {
        const double spacing = valueForOptionWithDefault(OptionSpacing, 0.25);
        const double extent = _vertical ? height() : width();
        // Without a width nothing can be placed, so nothing is counted.
        if (_itemWidth > 0 && spacing > 0)
            count = qint64(std::ceil(extent / (spacing * _itemWidth))) + 2;
        else
            count = 0;
    } else {
        count = 50;
    }
    // The limit of 50 applies to our own estimate; the delegate may go above it, but not above the
    // number of items and placeholders there are.
    count = std::min<qint64>(count, 50);
    count = qint64(valueForOptionWithDefault(OptionVisibleItems, double(count)));
    count = std::min(count, _numberOfItems + _numberOfPlaceholdersToShow);
    _numberOfVisibleItems = std::max<qint64>(0, count);
}

void LHCoverFlowView::loadUnloadViews()
{
    updateItemWidth();
    updateNumberOfVisibleItems();
    const qint64 v = _numberOfVisibleItems;
    const qint64 p = _numberOfPlaceholdersToShow;
    const qint64 n = _numberOfItems;
    // Centres the window of v indexes on the current item, then, without wrapping, pushes it
    // inside the ends. With 100 items, no placeholders and v = 18, item 2 gives -7, raised to 0;
    // item 98 gives 89, lowered to 82, so that 99 is the last.
    qint64 first = currentItemIndex() - v / 2;
    if (!_wrapEnabled) {
        first = std::min(first, n + p / 2 - v);
        first = std::max(first, -qint64(std::ceil(double(p) / 2)));
    }
    std::set<qint64> wanted;
    for (qint64 i = 0; i < v; ++i) {
        qint64 index = first + i;
        if (_wrapEnabled)
            index = clampedIndex(index);
        // An item faded out completely gets no layer, even inside the window.
        if (alphaForItemWithOffset(offsetForItemAtIndex(index)) != 0)
            wanted.insert(index);
    }
    // Unneeded layers are retired before new ones are loaded, so the second loop can reuse them at
    // once. The indexes are a copy, which allows taking entries out of the map on the way.
    for (const qint64 index : indexesForVisibleItems()) {
        if (wanted.count(index))
            continue;
        LHCoverFlowLayerPtr layer = _itemViews.take(index);
        if (index < 0 || index >= n)
            _placeholderViewPool.push_back(layer);
        else
            _itemViewPool.push_back(layer);
    }
    for (const qint64 index : wanted) {
        if (!_itemViews.contains(index))
            loadViewAtIndex(index);
    }
}

LHCoverFlowLayerPtr LHCoverFlowView::takeFromPool(std::vector<LHCoverFlowLayerPtr> &pool)
{
    if (pool.empty())
        return nullptr;
    LHCoverFlowLayerPtr layer = pool.back();
    pool.pop_back();
    return layer;
}

LHCoverFlowLayerPtr LHCoverFlowView::loadViewAtIndex(qint64 index)
{
    const qint64 p = _numberOfPlaceholdersToShow;
    const qint64 n = _numberOfItems;
    LHCoverFlowLayerPtr layer;
    // Placeholders before item 0 are numbered from the outside in: with four of them, index -2
    // asks for 0 and -1 for 1.
    if (index < 0) {
        layer = _dataSource->coverFlowViewPlaceholderLayerAtIndex(
            this, qint64(std::ceil(double(p) / 2)) + index, takeFromPool(_placeholderViewPool));
    } else if (index >= n) {
        layer = _dataSource->coverFlowViewPlaceholderLayerAtIndex(
            this, qint64(double(index) + double(p) * 0.5 - double(n)),
            takeFromPool(_placeholderViewPool));
    } else {
        layer =
            _dataSource->coverFlowViewLayerForItemAtIndex(this, index, takeFromPool(_itemViewPool));
    }
    // The transforms and the painting use layers without a null test, so a source that answers
    // null gets an empty layer in its place.
    if (!layer)
        layer = std::make_shared<LHCoverFlowLayer>();
    _itemViews.insert(index, layer);
    layer->setOpacity(0);
    transformItemViewAtIndex(layer, index);
    return layer;
}

void LHCoverFlowView::transformItemViews()
{
    for (auto it = _itemViews.cbegin(); it != _itemViews.cend(); ++it)
        transformItemViewAtIndex(it.value(), it.key());
    _contentView->update();
}

void LHCoverFlowView::transformItemViewAtIndex(const LHCoverFlowLayerPtr &layer, qint64 index)
{
    const double offset = offsetForItemAtIndex(index);
    layer->setOpacity(float(alphaForItemWithOffset(offset)));
    // True when the strip moves by itself rather than under the user's gesture, or when it doesn't
    // wrap and stands at or beyond an end.
    const bool moving = _decelerating || (_scrolling && !_dragging && !_didDrag) ||
        (_autoscroll != 0 && !_dragging) ||
        (!_wrapEnabled && (_scrollOffset < 0 || _scrollOffset >= double(_numberOfItems) - 1));
    // The toggle runs from 0 towards -0.5 as an item leaves the centre, jumps to the other side
    // past half-way and returns to 0: offset 0.3 gives -0.3, 0.7 gives 1 - 0.7 = 0.3, and 1 or
    // more gives 0.
    if (moving) {
        const double c = coverFlowClamp(offset, -1, 1);
        if (offset > 0)
            _toggle = (offset <= 0.5 ? 0 : 1) - c;
        else
            _toggle = (offset > -0.5 ? 0 : -1) - c;
    }
    const QMatrix4x4 transform = transformForItemViewWithOffset(offset);
    layer->setTransform(transform);
    const double showBackfaces = valueForOptionWithDefault(OptionShowBackfaces, 0);
    // This entry is the cosine of the turn. It is positive while the front faces the viewer, and a
    // layer edge-on or turned away is hidden unless backfaces are wanted.
    layer->setHidden(showBackfaces == 0 && !(rowVectorEntry(transform, 3, 3) > 0));
}

// Opacity falls in a line from 1 to the minimum over the fade range beyond a limit: with a limit
// of 2, a range of 1 and a minimum of 0, offset 2.4 gives 0.6. The default limits are infinite
// except for types 9 and 10, which fade from the centre on one side. The range must not be 0, as
// it is a divisor.
double LHCoverFlowView::alphaForItemWithOffset(double offset) const
{
    const double infinity = std::numeric_limits<double>::infinity();
    const double fadeMin = valueForOptionWithDefault(OptionFadeMin, _type == 10 ? 0 : -infinity);
    const double fadeMax = valueForOptionWithDefault(OptionFadeMax, _type == 9 ? 0 : infinity);
    const double range = valueForOptionWithDefault(OptionFadeRange, 1.0);
    const double minAlpha = valueForOptionWithDefault(OptionFadeMinAlpha, 0.0);
    // Undoes the sign flip of offsetForItemAtIndex, so the limits mean the same items in a
    // vertical strip.
    const double x = _vertical ? -offset : offset;
    double f = 0;
    if (x > fadeMax)
        f = x - fadeMax;
    else if (x < fadeMin)
        f = fadeMin - x;
    return 1.0 - (1.0 - minAlpha) * std::min(f, range) / range;
}

QMatrix4x4 LHCoverFlowView::transformForItemViewWithOffset(double offset) const
{
    QMatrix4x4 transform;
    // Perspective: the w of a point grows with its distance from the viewer.
    transform(3, 2) = float(_perspective);
    // Each later call multiplies from the right, so a point is turned first, then moved, and meets
    // the perspective last.
    transform.translate(float(-_viewpointOffset.width()), float(-_viewpointOffset.height()), 0);
    const double tilt = valueForOptionWithDefault(OptionTilt, 0.9);
    const double spacing = valueForOptionWithDefault(OptionSpacing, 0.25);
    const double w = _itemWidth;
    // Turn and depth grow only up to one item from the centre; beyond that only the spacing adds
    // distance. With a width of 200 and the default tilt and spacing, offset 1 gives d = (0.25 +
    // 0.45) * 200 = 140, z = -100 and -81 degrees; offset 2 gives d = 190 with the same z and
    // angle.
    const double c = coverFlowClamp(offset, -1, 1);
    const double d = (offset * spacing + 0.5 * c * tilt) * w;
    const double z = -std::abs(c) * w * 0.5;
    const double degrees = -c * tilt * 90.0;
    if (_vertical) {
        transform.translate(0, float(d), float(z));
        transform.rotate(float(degrees), -1, 0, 0);
    } else {
        transform.translate(float(d), 0, float(z));
        transform.rotate(float(degrees), 0, 1, 0);
    }
    return transform;
}

QPolygonF LHCoverFlowView::projectedQuadForLayer(const LHCoverFlowLayer &layer) const
{
    const QSizeF size = layer.size();
    const QPointF centre(width() / 2.0 + _contentOffset.width(),
                         height() / 2.0 + _contentOffset.height());
    const QMatrix4x4 m = layer.transform();
    const QPointF corners[] = {
        {0, 0}, {size.width(), 0}, {size.width(), size.height()}, {0, size.height()}};
    QPolygonF quad;
    for (const QPointF &corner : corners) {
        // Layer space has y up about the layer's centre; the widget has y down.
        const QVector4D p = m *
            QVector4D(float(corner.x() - size.width() / 2), float(size.height() / 2 - corner.y()),
                      0, 1);
        // A corner at or behind the viewer has no place on the screen, and dividing by its w would
        // mirror it. The whole quad is given up, and callers test for four corners.
        if (p.w() <= 0)
            return {};
        quad << QPointF(centre.x() + p.x() / p.w(), centre.y() - p.y() / p.w());
    }
    return quad;
}

std::vector<LHCoverFlowLayerPtr> LHCoverFlowView::layersInDepthOrder() const
{
    std::vector<LHCoverFlowLayerPtr> layers = visibleItemViews();
    const LHCoverFlowLayerPtr current = currentItemView();
    // The z that the point (1, 1, 1) of the layer gets from the transform. The viewer looks from
    // positive z, so sorting upwards puts the farthest first.
    const auto depth = [](const QMatrix4x4 &m) {
        return rowVectorEntry(m, 1, 3) + rowVectorEntry(m, 2, 3) + rowVectorEntry(m, 3, 3) +
            rowVectorEntry(m, 4, 3);
    };
    const auto along = [this](const QMatrix4x4 &m) {
        const int column = _vertical ? 2 : 1;
        return rowVectorEntry(m, 1, column) + rowVectorEntry(m, 2, column) +
            rowVectorEntry(m, 3, column) + rowVectorEntry(m, 4, column);
    };
    const float currentAlong = current ? along(current->transform()) : 0;
    std::stable_sort(layers.begin(), layers.end(),
                     [&](const LHCoverFlowLayerPtr &a, const LHCoverFlowLayerPtr &b) {
                         double diff = depth(a->transform()) - depth(b->transform());
                         // Neighbours on one side, an item or more from the centre, have the same
                         // depth. The one farther from the current item along the strip then goes
                         // first, so that nearer ones are painted over it.
                         if (diff == 0)
                             diff = std::abs(along(b->transform()) - currentAlong) -
                                 std::abs(along(a->transform()) - currentAlong);
                         return diff < 0;
                     });
    return layers;
}

LHCoverFlowLayerPtr LHCoverFlowView::itemViewAtPoint(const QPointF &point) const
{
    const std::vector<LHCoverFlowLayerPtr> layers = layersInDepthOrder();
    // Runs from the nearest layer back, so where layers overlap, the one painted on top answers.
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        const LHCoverFlowLayerPtr &layer = *it;
        if (layer->isHidden())
            continue;
        const QPolygonF quad = projectedQuadForLayer(*layer);
        if (quad.size() == 4 && quad.containsPoint(point, Qt::OddEvenFill))
            return layer;
    }
    return nullptr;
}

void LHCoverFlowView::paintContent(QPainter *painter)
{
    // The frame is made in an image of our own, where the layers' pictures are projected
    // directly; layers without pictures are painted into it with QPainter in their turn.
    const qreal ratio = _contentView->devicePixelRatioF();
    const QSize pixels = (QSizeF(_contentView->size()) * ratio).toSize();
    if (pixels.isEmpty())
        return;
    const QColor background = _contentView->backgroundColor();
    const QImage::Format format =
        background.alpha() == 255 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
    // The image is kept between paints and made anew only when the pixel size or the need for an
    // alpha channel changes.
    if (m_frame.size() != pixels || m_frame.format() != format)
        m_frame = QImage(pixels, format);
    // The pictures' transforms below already end in device pixels, so the image must not scale a
    // second time.
    m_frame.setDevicePixelRatio(1);

    const QRectF viewRect = rect();
    const QTransform toPixels = QTransform::fromScale(ratio, ratio);
    std::vector<LHCoverFlowPerspectivePainter::Step> steps;
    std::vector<LHCoverFlowLayer::Picture> pictures;
    for (const LHCoverFlowLayerPtr &layer : layersInDepthOrder()) {
        if (layer->isHidden() || layer->opacity() <= 0 || layer->size().isEmpty())
            continue;
        const QPolygonF quad = projectedQuadForLayer(*layer);
        if (quad.size() != 4 || !quad.boundingRect().intersects(viewRect))
            continue;
        QTransform transform;
        const QSizeF size = layer->size();
        const QPolygonF source(QRectF(QPointF(0, 0), size));
        QPolygonF sourceQuad;
        // A polygon made from a rectangle repeats its first point as a fifth one, and quadToQuad
        // takes exactly four.
        sourceQuad << source[0] << source[1] << source[2] << source[3];
        if (!QTransform::quadToQuad(sourceQuad, quad, transform))
            continue;
        LHCoverFlowPerspectivePainter::Step step;
        pictures.clear();
        if (layer->pictures(&pictures)) {
            for (const LHCoverFlowLayer::Picture &picture : pictures) {
                // Layer units for one picture pixel: a 512 pixel wide picture in a 128 wide
                // rectangle has 0.25. The product below reads left to right: picture to layer,
                // layer to strip, strip to device pixels.
                const QSizeF scale(picture.rect.width() / picture.pixels.width(),
                                   picture.rect.height() / picture.pixels.height());
                const QTransform toLayer = QTransform::fromScale(scale.width(), scale.height()) *
                    QTransform::fromTranslate(picture.rect.x(), picture.rect.y());
                step.pictures.push_back({picture.pixels, toLayer * transform * toPixels,
                                         layer->opacity(), picture.opaquePixels});
            }
        } else {
            // Runs only after this loop, so it captures by value, and the shared pointer keeps the
            // layer alive. Here the painter scales by the image's ratio, so toPixels is left out,
            // and the ratio goes back to 1 for the next step.
            step.paint = [layer, transform, ratio](QImage *frame) {
                frame->setDevicePixelRatio(ratio);
                QPainter framePainter(frame);
                framePainter.setTransform(transform);
                framePainter.setOpacity(layer->opacity());
                layer->paint(&framePainter);
                framePainter.end();
                frame->setDevicePixelRatio(1);
            };
        }
        steps.push_back(std::move(step));
    }
    LHCoverFlowPerspectivePainter::draw(&m_frame, background, steps);
    // With the ratio set again, the image is drawn at the widget's size rather than at its size in
    // pixels.
    m_frame.setDevicePixelRatio(ratio);
    painter->drawImage(QPointF(0, 0), m_frame);
}

void LHCoverFlowView::didScroll()
{
    const double n = double(_numberOfItems);
    // A bouncing strip may overshoot by the bounce distance, where its velocity is cut to 0: with
    // 5 items and a distance of 1, offsets run from -1 to 5. Otherwise the offset is wrapped or
    // held within the items.
    if (!_wrapEnabled && _bounces) {
        if (_scrollOffset < -_bounceDistance) {
            _scrollOffset = -_bounceDistance;
            _startVelocity = 0;
        } else if (_scrollOffset > std::max(0.0, n - 1) + _bounceDistance) {
            _scrollOffset = std::max(0.0, n - 1) + _bounceDistance;
            _startVelocity = 0;
        }
    } else {
        _scrollOffset = clampedOffset(_scrollOffset);
    }
    const qint64 difference =
        minScrollDistanceFromIndexToIndex(currentItemIndex(), _previousItemIndex);
    // The current item changed, so the toggle restarts at one full step: from item 2 to 3 the
    // difference is -1. The timer is started for it.
    if (difference != 0) {
        _toggleTime = mediaTime();
        _toggle = coverFlowClamp(double(difference), -1, 1);
        if (_vertical)
            _toggle = -_toggle;
        startAnimation();
    }
    // Layers are swapped first, so that the transform pass covers exactly those that stay.
    loadUnloadViews();
    transformItemViews();
    if (std::abs(_scrollOffset - _previousScrollOffset) > CoverFlowLayoutEpsilon && _delegate)
        _delegate->coverFlowViewDidScroll(this);
    if (_previousItemIndex != currentItemIndex() && _delegate)
        _delegate->coverFlowViewCurrentItemIndexDidChange(this);
    // Updated only after the delegate was told, because both tests above compare with the state
    // before this scroll.
    _previousScrollOffset = _scrollOffset;
    _previousItemIndex = currentItemIndex();
}

// Item changes

void LHCoverFlowView::reloadItemAtIndex(qint64 index, bool animated)
{
    // An item that isn't loaded needs nothing, as the source is asked for it when it comes into
    // view.
    const LHCoverFlowLayerPtr layer = _itemViews.value(index);
    if (!layer || !_dataSource)
        return;
    if (animated) {
        layer->beginFade(mediaTime());
        startAnimation();
    }
    // The answer is ignored, so the source has to refill the layer it is handed; another layer
    // returned here wouldn't be shown.
    _dataSource->coverFlowViewLayerForItemAtIndex(this, index, layer);
    _contentView->update();
}

void LHCoverFlowView::reloadItemsAtIndexes(const std::set<qint64> &indexes, bool animated)
{
    for (const qint64 index : indexes)
        reloadItemAtIndex(index, animated);
}

void LHCoverFlowView::insertItemAtIndex(qint64 index, bool animated)
{
    ++_numberOfItems;
    _wrapEnabled = valueForOptionWithDefault(OptionWrap, _wrapEnabled ? 1 : 0) != 0;
    updateNumberOfVisibleItems();
    // Clamped after the count has grown, so that appending works: with 5 items, index 5 is valid
    // once there are 6.
    index = clampedIndex(index);
    QMap<qint64, LHCoverFlowLayerPtr> shifted;
    // Opens a gap for the new layer, moving trailing placeholders along too: keys 3, 4, 5 with an
    // insertion at 4 become 3, 5, 6.
    for (auto it = _itemViews.cbegin(); it != _itemViews.cend(); ++it)
        shifted.insert(it.key() >= index ? it.key() + 1 : it.key(), it.value());
    _itemViews = shifted;
    loadViewAtIndex(index);
    if (std::abs(_itemWidth) < CoverFlowLayoutEpsilon)
        updateItemWidth();
    didScroll();
    if (_scrollOffset < 0)
        scrollToItemAtIndexAnimated(0, animated && _numberOfPlaceholders > 0);
}

void LHCoverFlowView::removeItemAtIndex(qint64 index, bool)
{
    index = clampedIndex(index);
    const LHCoverFlowLayerPtr layer = _itemViews.take(index);
    if (layer)
        _itemViewPool.push_back(layer);
    // Closes the gap: with 4 removed, keys 3 and 5 become 3 and 4.
    QMap<qint64, LHCoverFlowLayerPtr> shifted;
    for (auto it = _itemViews.cbegin(); it != _itemViews.cend(); ++it)
        shifted.insert(it.key() > index ? it.key() - 1 : it.key(), it.value());
    _itemViews = shifted;
    --_numberOfItems;
    _wrapEnabled = valueForOptionWithDefault(OptionWrap, _wrapEnabled ? 1 : 0) != 0;
    // Uses the new count, so the offset lands on an item that still exists: removing the last of 5
    // while at 4 gives 3, and an emptied strip gets -1.
    _scrollOffset = double(currentItemIndex());
    didScroll();
}

// Frame changes

void LHCoverFlowView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _contentView->setGeometry(rect());
    frameDidChange();
}

void LHCoverFlowView::frameDidChange()
{
    const QSizeF now = size();
    if (now == lastKnownSize)
        return;
    lastKnownSize = now;
    // No live resize here: reload now, then at most once more when the sizes stop coming.
    if (m_resizeReloadTimer.isActive()) {
        m_resizeReloadTimer.setProperty("pending", true);
        m_resizeReloadTimer.start();
        return;
    }
    reloadData();
    m_resizeReloadTimer.setProperty("pending", false);
    m_resizeReloadTimer.start();
}

void LHCoverFlowView::coalescedResizeReload()
{
    if (m_resizeReloadTimer.property("pending").toBool()) {
        m_resizeReloadTimer.setProperty("pending", false);
        reloadData();
    }
}

void LHCoverFlowView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Forgets the size, so that the next show counts as a change and reloads even at the same
    // size.
    lastKnownSize = QSizeF(0, 0);
}

void LHCoverFlowView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
}

void LHCoverFlowView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    frameDidChange();
}

bool LHCoverFlowView::event(QEvent *event)
{
    // Qt sends this after the parent has changed, so parentWidget() is already the new one, or
    // null when the strip was taken out.
    if (event->type() == QEvent::ParentChange) {
        if (parentWidget())
            startAnimation();
        else
            stopAnimation();
    }
    return QWidget::event(event);
}

bool LHCoverFlowView::contentHidden() const
{
    // isHidden tells whether the content itself was hidden, as under the loading overlay; content
    // that is merely off screen because its window isn't shown doesn't count.
    return !_contentView || _contentView->isHidden();
}

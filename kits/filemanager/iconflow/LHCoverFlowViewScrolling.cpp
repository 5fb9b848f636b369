// The strip's motion: jumps, timed eased scrolls, coasting after a gesture and the timer that
// advances them; and the input that starts them: wheels, keys, double clicks and drags.
#include "LHCoverFlowView.h"

#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {
// Offsets or times closer than this count as equal, so rounding left by the motion formulas does
// not start another scroll.
constexpr double CoverFlowMotionEpsilon = 0.000001;
constexpr double OnItemTolerance = 0.001;
constexpr double DecelerationFactor = 30;
constexpr double DecelerateAboveSpeed = 2.0;
constexpr double DecelerateAboveDistance = 0.1;
} // namespace

// Leaves the motion flags alone, so step() and gestureChanged() can use it in the middle of a
// motion that setScrollOffset() would end. A rejected value keeps the last good offset and skips
// didScroll().
void LHCoverFlowView::applyScrollOffset(double offset)
{
    // Every offset stays a number, whatever the input did.
    if (!std::isfinite(offset))
        return;
    _scrollOffset = offset;
    didScroll();
}

// A jump: it ends an eased scroll or coasting first, or the next step() would pull the strip back
// onto the old path. The offset is taken unclamped, so a caller that needs it in range clamps
// first.
void LHCoverFlowView::setScrollOffset(double offset)
{
    _scrolling = false;
    _decelerating = false;
    _startOffset = offset;
    _endOffset = offset;
    if (offset != _scrollOffset)
        applyScrollOffset(offset);
}

// Only records the path from here to the target; step() walks it by the clock. A new call during a
// scroll starts again from the offset reached so far, and coasting is dropped. Without wrapping
// the target is clamped, so scrolling past the last item ends on it.
void LHCoverFlowView::scrollByOffsetDuration(double delta, double duration)
{
    // A duration of zero or less is a jump, with no animation and no delegate calls.
    if (duration <= 0) {
        setScrollOffset(_scrollOffset + delta);
        return;
    }
    _decelerating = false;
    _scrolling = true;
    _startTime = mediaTime();
    _startOffset = _scrollOffset;
    _scrollDuration = duration;
    _endOffset = _startOffset + delta;
    if (!_wrapEnabled)
        _endOffset = clampedOffset(_endOffset);
    if (_delegate)
        _delegate->coverFlowViewWillBeginScrollingAnimation(this);
    startAnimation();
}

void LHCoverFlowView::scrollToOffsetDuration(double offset, double duration)
{
    scrollByOffsetDuration(minScrollDistanceFromOffsetToOffset(_scrollOffset, offset), duration);
}

void LHCoverFlowView::scrollToItemAtIndexDuration(qint64 index, double duration)
{
    scrollToOffsetDuration(double(index), duration);
}

void LHCoverFlowView::scrollToItemAtIndexAnimated(qint64 index, bool animated)
{
    scrollToItemAtIndexDuration(index, animated ? SettleDuration : 0);
}

void LHCoverFlowView::scrollByNumberOfItemsDuration(qint64 count, double duration)
{
    // The partly passed item counts as a step. From 2.3, a count of 1 goes to floor 2 + 1 = 3, a
    // count of -1 to ceil 3 - 1 = 2, and 0 settles on 2.
    if (duration > 0) {
        double target;
        if (count > 0)
            target = std::floor(_scrollOffset) + double(count);
        else if (count < 0)
            target = std::ceil(_scrollOffset) + double(count);
        else
            target = std::round(_scrollOffset);
        scrollByOffsetDuration(target - _scrollOffset, duration);
    } else {
        setScrollOffset(double(clampedIndex(_previousItemIndex + count)));
    }
}

// Cubic ease over 0 to 1: 0.25 gives 0.0625 and 0.75 gives 0.9375. The halves meet at 0.5, so the
// strip does not jump midway.
double LHCoverFlowView::easeInOut(double t)
{
    if (t < 0.5)
        return 0.5 * std::pow(2 * t, 3);
    return 0.5 * std::pow(2 * t - 2, 3) + 1;
}

// One v cancels out, so the result is v / (60 * (1 - rate)) and keeps the sign of v. With a speed
// of 6 and a rate of 0.95 that is 6 / 3 = 2 items. A speed of 0 or a rate of 1 would divide by
// zero and gives 0.
double LHCoverFlowView::decelerationDistance() const
{
    const double v = _startVelocity;
    const double denominator = 2 * DecelerationFactor * v * (1 - _decelerationRate);
    if (denominator == 0)
        return 0;
    return v * v / denominator;
}

// Both limits must be passed: a slow release, or one that would coast a tenth of an item or less,
// is settled by scrollWheel() instead.
bool LHCoverFlowView::shouldDecelerate() const
{
    return std::abs(_startVelocity) > DecelerateAboveSpeed &&
        std::abs(decelerationDistance()) > DecelerateAboveDistance;
}

bool LHCoverFlowView::shouldScroll() const
{
    return std::abs(_scrollOffset - double(currentItemIndex())) >= OnItemTolerance;
}

// Picks the end first and derives the time from it, so rounding to an item or clamping changes how
// long the strip coasts and not its starting speed. If no distance is left, _decelerating stays as
// it was, and scrollWheel() reads that flag to learn whether coasting began.
void LHCoverFlowView::startDecelerating()
{
    const double distance = decelerationDistance();
    _startOffset = _scrollOffset;
    _endOffset = _startOffset + distance;
    if (_pagingEnabled)
        _endOffset = distance > 0 ? std::ceil(_startOffset) : std::floor(_startOffset);
    else if (_stopAtItemBoundary)
        _endOffset = distance > 0 ? std::ceil(_endOffset) : std::floor(_endOffset);
    if (!_wrapEnabled) {
        if (_bounces)
            _endOffset = std::clamp(_endOffset, -_bounceDistance,
                                    double(_numberOfItems) - 1 + _bounceDistance);
        else
            _endOffset = clampedOffset(_endOffset);
    }
    _startTime = mediaTime();
    // The speed falls evenly to zero, so its average is half the starting speed: 2 items at a
    // speed of 6 take 2 / 3 = 0.667. A zero speed gives a duration that is not finite, which the
    // next test turns away.
    _scrollDuration = std::abs(_endOffset - _startOffset) / std::abs(0.5 * _startVelocity);
    if (_endOffset != _startOffset && std::isfinite(_scrollDuration)) {
        _decelerating = true;
        startAnimation();
    }
}

void LHCoverFlowView::startAnimation()
{
    if (_timer.isActive())
        return;
    // Reset only when the timer was idle; otherwise the first step() would count the whole pause
    // as one delta and autoscroll would leap.
    _lastTime = mediaTime();
    _timer.start();
}

void LHCoverFlowView::stopAnimation()
{
    _timer.stop();
}

// Keeps the clock running for others even when the strip is still. Holders are a set, so holding
// twice needs one release. A release does not stop the timer; step() does so once nothing else
// moves.
void LHCoverFlowView::setAnimationHeld(const QObject *holder, bool held)
{
    if (held) {
        m_animationHolders.insert(holder);
        startAnimation();
    } else {
        m_animationHolders.remove(holder);
    }
}

bool LHCoverFlowView::advanceFades(double now)
{
    bool running = false;
    // advanceFade() stands left of the || on purpose: the other way round, the first running fade
    // would keep the later layers from advancing.
    for (const LHCoverFlowLayerPtr &layer : std::as_const(_itemViews))
        running = layer->advanceFade(now) || running;
    return running;
}

// One tick. The branches are exclusive and ordered: an eased scroll wins over coasting, that over
// autoscroll, that over the toggle, and the timer stops only when none applies, no fade runs and
// nobody holds the clock.
void LHCoverFlowView::step()
{
    const double now = mediaTime();
    const double delta = now - _lastTime;
    _lastTime = now;
    const bool fading = advanceFades(now);
    if (_scrolling && !_dragging) {
        const double t =
            _scrollDuration > 0 ? std::min(1.0, (now - _startTime) / _scrollDuration) : 1.0;
        const double e = easeInOut(t);
        applyScrollOffset(_startOffset + (_endOffset - _startOffset) * e);
        if (t >= 1) {
            // Cleared before the delegate is told, so a scroll started from inside that call is
            // kept.
            _scrolling = false;
            if (_delegate)
                _delegate->coverFlowViewDidEndScrollingAnimation(this);
        }
    } else if (_decelerating) {
        const double d = _scrollDuration;
        const double v = _startVelocity;
        const double t = std::min(d, now - _startTime);
        // Even braking: at t = d this adds v * d / 2, which is the distance startDecelerating()
        // planned. With v = 6 and d = 0.667 that is 2 items.
        applyScrollOffset(_startOffset + v * t - 0.5 * (v / d) * t * t);
        if (std::abs(t - d) < CoverFlowMotionEpsilon) {
            _decelerating = false;
            if (_delegate)
                _delegate->coverFlowViewDidEndDecelerating(this);
            // Coasting may end between items or, with bouncing, beyond the ends; an eased scroll
            // then brings the strip to the current item. Autoscroll has its own motion and is left
            // to it.
            if ((_scrollToItemBoundary ||
                 std::abs(_scrollOffset - clampedOffset(_scrollOffset)) > CoverFlowMotionEpsilon) &&
                _autoscroll == 0) {
                if (std::abs(_scrollOffset - double(currentItemIndex())) < CoverFlowMotionEpsilon)
                    scrollToItemAtIndexDuration(currentItemIndex(), SnapDuration);
                else
                    scrollToItemAtIndexAnimated(currentItemIndex(), true);
            } else {
                double diff = std::round(_scrollOffset) - _scrollOffset;
                if (diff > 0.5)
                    diff -= 1;
                else if (diff < -0.5)
                    diff += 1;
                _toggleTime = now - 0.4 * std::abs(diff);
                _toggle = std::clamp(-diff, -1.0, 1.0);
            }
        }
    } else if (_autoscroll != 0 && !_dragging) {
        setScrollOffset(clampedOffset(_scrollOffset - delta * _autoscroll));
    } else if (std::abs(_toggle) > CoverFlowMotionEpsilon) {
        // A faster strip finishes its toggle sooner: speeds up to 1 take 0.4, a speed of 4 takes
        // 0.2 + 0.2 * 0.25 = 0.25, and it nears 0.2 from there.
        const double length = _startVelocity == 0
            ? 0.4
            : 0.2 + 0.2 * std::min(1.0, std::max(0.0, 1.0 / std::abs(_startVelocity)));
        const double t = std::min(1.0, (now - _toggleTime) / length);
        const double e = easeInOut(std::max(0.0, t));
        // The sign is kept while the size shrinks to 0, so the toggle runs out from either side
        // and the next tick can stop the timer.
        _toggle = _toggle < 0 ? e - 1 : 1 - e;
        didScroll();
    } else if (_autoscroll == 0 && !fading && m_animationHolders.isEmpty()) {
        stopAnimation();
    }
    if (fading)
        _contentView->update();
    // The progress overlay's fades run on this clock too.
    Q_EMIT animationTick(now);
}

// Input

void LHCoverFlowView::gestureChanged(double delta, double translation, double now)
{
    // Without a width no delta can be turned into items.
    if (!(_itemWidth > 0))
        return;
    // Resistance past the ends: with a bounce distance of 1, an overshoot of 0.25 lets three
    // quarters of the movement through, and at the full distance none.
    double factor = 1;
    if (!_wrapEnabled && _bounces) {
        factor = 1 -
            std::min(std::abs(_scrollOffset - clampedOffset(_scrollOffset)), _bounceDistance) /
                _bounceDistance;
    }
    const double elapsed = now - _startTime;
    // An event at or before the last one keeps the speed it had.
    if (elapsed > 0)
        _startVelocity = -(delta / elapsed * factor * _scrollSpeed) / _itemWidth;
    _startTime = now;
    const double offset = _scrollOffset -
        (translation - _previousTranslation) * factor * _offsetMultiplier / _itemWidth;
    _previousTranslation = translation;
    applyScrollOffset(offset);
}

// Runs a gesture through its phases. Began stops other motion, Changed moves the strip, and Ended
// or Cancelled chooses between coasting and settling on an item.
void LHCoverFlowView::scrollWheel(ScrollPhase phase, double delta)
{
    if (contentHidden() || _hasDraggingSession || !_scrollEnabled || _numberOfItems == 0)
        return;
    const double now = mediaTime();
    switch (phase) {
    case ScrollPhase::Began:
        _isInScrollWheelEvent = true;
        _dragging = true;
        _scrolling = false;
        _decelerating = false;
        _previousTranslation = delta;
        if (_delegate)
            _delegate->coverFlowViewWillBeginDragging(this);
        break;
    case ScrollPhase::Changed:
        gestureChanged(delta, delta, now);
        break;
    case ScrollPhase::Ended:
    case ScrollPhase::Cancelled:
        _dragging = false;
        _didDrag = true;
        // Decided before the delegate hears of the end, because that call passes on whether the
        // strip coasts.
        if (shouldDecelerate()) {
            _didDrag = false;
            startDecelerating();
        }
        if (_delegate)
            _delegate->coverFlowViewDidEndDraggingWillDecelerate(this, _decelerating);
        if (_decelerating) {
            if (_delegate)
                _delegate->coverFlowViewWillBeginDecelerating(this);
        } else if ((_scrollToItemBoundary ||
                    std::abs(_scrollOffset - clampedOffset(_scrollOffset)) >
                        CoverFlowMotionEpsilon) &&
                   _autoscroll == 0) {
            // Three ways to settle: already on the item, a short snap; between items with speed
            // left, one item further in that direction, so 3 becomes 4 when moving up; otherwise
            // back to the current item.
            if (std::abs(_scrollOffset - double(currentItemIndex())) < CoverFlowMotionEpsilon)
                scrollToItemAtIndexDuration(currentItemIndex(), SnapDuration);
            else if (shouldScroll() && _startVelocity != 0)
                scrollToItemAtIndexAnimated(currentItemIndex() + (_startVelocity > 0 ? 1 : -1),
                                            true);
            else
                scrollToItemAtIndexAnimated(currentItemIndex(), true);
        }
        _isInScrollWheelEvent = false;
        m_synthesizedGesture = false;
        break;
    case ScrollPhase::None:
        // A wheel without phases: a run of events makes one gesture.
        m_wheelQuietTimer.start();
        // The flag goes up before the nested Began call, which also zeroes the translation. Later
        // events of the run then skip this, and Ended lowers the flag for the next run.
        if (!m_synthesizedGesture) {
            m_synthesizedGesture = true;
            scrollWheel(ScrollPhase::Began, 0);
        }
        if (_dragging)
            gestureChanged(delta, _previousTranslation + delta, mediaTime());
        break;
    case ScrollPhase::Momentum:
        break;
    }
}

void LHCoverFlowView::wheelEvent(QWheelEvent *event)
{
    event->accept();
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    // Touchpads report pixels; a plain wheel often gives only an angle, usually 120 a notch, so
    // that stands in when the pixel delta is zero.
    const QPoint raw = pixels.isNull() ? angle : pixels;
    double delta = _vertical ? raw.y() : raw.x();
    // A plain wheel turns vertically; on a horizontal strip it moves along the strip.
    if (delta == 0 && !_vertical)
        delta = raw.y();
    ScrollPhase phase = ScrollPhase::None;
    switch (event->phase()) {
    case Qt::ScrollBegin:
        phase = ScrollPhase::Began;
        break;
    case Qt::ScrollUpdate:
        phase = ScrollPhase::Changed;
        break;
    case Qt::ScrollEnd:
        phase = ScrollPhase::Ended;
        break;
    case Qt::ScrollMomentum:
        phase = ScrollPhase::Momentum;
        break;
    case Qt::NoScrollPhase:
        break;
    }
    scrollWheel(phase, delta);
}

// A key during an eased scroll is dropped, so a held key does not pile up targets. Coasting does
// not block it: the new scroll replaces the coasting.
void LHCoverFlowView::keyDownWithKey(int key)
{
    if (contentHidden() || !_scrollEnabled || _scrolling)
        return;
    const int forward = _vertical ? Qt::Key_Down : Qt::Key_Right;
    const int backward = _vertical ? Qt::Key_Up : Qt::Key_Left;
    if (key == forward)
        scrollToItemAtIndexAnimated(currentItemIndex() + 1, true);
    else if (key == backward)
        scrollToItemAtIndexAnimated(currentItemIndex() - 1, true);
}

void LHCoverFlowView::keyPressEvent(QKeyEvent *event)
{
    // Tab and the window's shortcuts keep their meaning; other keys stop here.
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        QWidget::keyPressEvent(event);
        return;
    }
    keyDownWithKey(event->key());
    event->accept();
}

void LHCoverFlowView::doubleClickAtPoint(const QPointF &point)
{
    if (contentHidden() || _hasDraggingSession || _scrolling)
        return;
    const LHCoverFlowLayerPtr layer = itemViewAtPoint(point);
    if (!layer)
        return;
    const qint64 index = indexOfItemView(layer);
    if (index != -1 && index == currentItemIndex() && _delegate)
        _delegate->coverFlowViewDidDoubleClickOnCurrentItemIndex(this, index);
}

void LHCoverFlowView::mousePressEvent(QMouseEvent *event)
{
    // mouseMoveEvent() measures from this point and drags the item under it, not the one the
    // pointer has reached since.
    m_pressPoint = event->position();
    m_pressClickCount = 1;
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

void LHCoverFlowView::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_pressPoint = event->position();
    // Qt sends this in place of the second press; the count of 2 keeps a movement after it from
    // starting a drag.
    m_pressClickCount = 2;
    doubleClickAtPoint(event->position());
    event->accept();
}

void LHCoverFlowView::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    if (!(event->buttons() & Qt::LeftButton) || m_pressClickCount > 1)
        return;
    if ((event->position() - m_pressPoint).manhattanLength() < QApplication::startDragDistance())
        return;
    beginDraggingItemAtPoint(m_pressPoint);
}

// Only the current item can be dragged. QDrag takes over the mime data, and the call returns after
// the drop or cancel, so true means that a drag ran and not that something was dropped.
bool LHCoverFlowView::beginDraggingItemAtPoint(const QPointF &point)
{
    if (currentDraggingSession || !_dataSource || !_dataSource->respondsToPasteboardWriter())
        return false;
    const LHCoverFlowLayerPtr layer = itemViewAtPoint(point);
    const qint64 current = currentItemIndex();
    if (!layer || current == -1 || indexOfItemView(layer) != current)
        return false;
    QMimeData *writer = _dataSource->coverFlowViewPasteboardWriterForItemAtIndex(this, current);
    if (!writer)
        return false;
    auto *drag = new QDrag(this);
    drag->setMimeData(writer);
    QImage image;
    if (auto *item = dynamic_cast<LHCoverFlowItemLayer *>(layer.get()))
        image = item->provideDragImage();
    if (image.isNull()) {
        // The layer as it looks flat.
        const QSize size = layer->size().toSize().expandedTo(QSize(1, 1));
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        layer->paint(&painter);
    }
    drag->setPixmap(QPixmap::fromImage(image));
    drag->setHotSpot(QPoint(image.width() / 2, image.height() / 2));
    currentDraggingIndex = current;
    currentDraggingSession = drag;
    _hasDraggingSession = true;
    _dataSource->coverFlowViewDraggingSessionWillBeginAtPointForItemAtIndex(this, drag, point,
                                                                            currentDraggingIndex);
    const Qt::DropActions supported = Qt::CopyAction | Qt::MoveAction;
    const Qt::DropAction action =
        m_dragRunner ? m_dragRunner(drag, supported) : drag->exec(supported, Qt::CopyAction);
    // Tested again because exec() runs an event loop, in which the data source may have been taken
    // away. The session fields are reset only after this call, so they still hold while it runs.
    if (_dataSource)
        _dataSource->coverFlowViewDraggingSessionEndedAtPointOperation(this, drag, point, action);
    if (currentDraggingSession)
        currentDraggingSession->deleteLater();
    currentDraggingSession = nullptr;
    _hasDraggingSession = false;
    currentDraggingIndex = -1;
    return true;
}

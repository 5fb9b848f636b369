/*
 * Draws a drawer's frame and grip and turns a drag of its outer edge into new window frames. The
 * content view follows the mouse; a press while the resize cursor shows starts a loop that hands
 * each step to the window. The window picks a rule by the edge that carries the grip, and the rule
 * works along one axis in bottom-left based coordinates, asks the drawer's delegate about a
 * changed length and sets the frame. The release closes the drawer or settles it against its
 * parent and stores its length. A host, if set, places the window; otherwise the window sets its
 * own geometry.
 */
#include "shell/LHDrawerWindow.h"

#include "shell/LHDrawer.h"
#include "shell/LHDrawerHost.h"
#include "shell/ScreenEnvironment.h"

#include <QChildEvent>
#include <QEnterEvent>
#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <qdrawutil.h>

#include <algorithm>
#include <cmath>

namespace drawerwindow {

// The grip: a 12-point bar, 2 points in from the outer edge.
constexpr qreal GripLength = 12;
constexpr qreal GripInset = 2;
// The dark frame's line, centred 2 points inside the bounds.
constexpr qreal DarkBorderWidth = 5;
// A 5-point pen centred here reaches 4.5 points into the bounds, so the line stays clear of the
// inner rectangle, which starts at 5.
constexpr qreal DarkBorderInset = 2;

// Half-open, as a point on the far edge belongs to the next rectangle.
bool stripContains(const QRectF &strip, QPointF point)
{
    // QRectF::contains() would also accept the right and bottom edges. For a 4-point strip
    // starting at 100, 100 is inside and 104 is not.
    return point.x() >= strip.left() && point.x() < strip.right() && point.y() >= strip.top() &&
        point.y() < strip.bottom();
}

} // namespace drawerwindow

// The content view

LHDrawerWindowMouseTrackingView::LHDrawerWindowMouseTrackingView(QWidget *parent)
    : QWidget(parent)
{ }

void LHDrawerWindowMouseTrackingView::setEnableTheMouseTracking(bool enable)
{
    if (enable == m_enableTheMouseTracking)
        return;
    m_enableTheMouseTracking = enable;
    setMouseTracking(enable);
    // With tracking off, moves and leaving no longer reset the cursor, so it is done here. This
    // also clears the flag that lets a press start a drag.
    if (!enable)
        setArrow();
}

void LHDrawerWindowMouseTrackingView::setBackgroundColor(const QColor &color)
{
    if (color == m_backgroundColor)
        return;
    m_backgroundColor = color;
    update();
}

void LHDrawerWindowMouseTrackingView::setEdgeToShowResizeIndicatorsOn(LHRectEdge edge)
{
    if (edge == m_edgeToShowResizeIndicatorsOn)
        return;
    m_edgeToShowResizeIndicatorsOn = edge;
    update();
}

void LHDrawerWindowMouseTrackingView::setArrow()
{
    // Cursor and flag change together, because mousePressEvent() decides by the flag whether a
    // press starts a resize.
    setCursor(Qt::ArrowCursor);
    m_showingResizeCursor = false;
}

void LHDrawerWindowMouseTrackingView::updateOurCursor(QPointF globalPosition)
{
    // The strip is measured from the window's frame, so the view has to be a direct child of an
    // LHDrawerWindow; under another parent it shows the arrow.
    const auto *window = qobject_cast<LHDrawerWindow *>(parentWidget());
    if (!window) {
        setArrow();
        return;
    }
    // Measured on screen, where the mouse's pixels are: the bottom edge is the far one here.
    const QRectF f = window->globalFrame();
    const QPointF mouse = globalPosition;
    const qreal s = ResizeStripWidth;
    QRectF strip;
    bool horizontal = true;
    switch (m_edgeToShowResizeIndicatorsOn) {
    case LHRectEdge::MinX:
        strip = QRectF(f.x(), f.y(), s, f.height());
        break;
    // For a global frame from x 100 with width 300 the strip runs from 396 up to, but not
    // including, 400.
    case LHRectEdge::MaxX:
        strip = QRectF(f.x() + f.width() - s, f.y(), s, f.height());
        break;
    case LHRectEdge::MinY:
        strip = QRectF(f.x(), f.y() + f.height() - s, f.width(), s);
        horizontal = false;
        break;
    case LHRectEdge::MaxY:
        strip = QRectF(f.x(), f.y(), f.width(), s);
        horizontal = false;
        break;
    }
    if (drawerwindow::stripContains(strip, mouse)) {
        setCursor(horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor);
        m_showingResizeCursor = true;
    } else {
        setArrow();
    }
}

QRectF LHDrawerWindowMouseTrackingView::rectForInnerContentView() const
{
    const QRectF bounds = rect();
    QRectF inner = bounds.adjusted(ContentInset, ContentInset, -ContentInset, -ContentInset);
    // A view 8 points wide would be left with 8 - 10 = -2, so it gets its full 8 back. setX()
    // moves the left edge and keeps the right one, which changes the width; the width is therefore
    // set after it.
    if (inner.width() <= 0) {
        inner.setX(bounds.x());
        inner.setWidth(bounds.width());
    }
    if (inner.height() <= 0) {
        inner.setY(bounds.y());
        inner.setHeight(bounds.height());
    }
    return inner;
}

bool LHDrawerWindowMouseTrackingView::doesTheContentViewHaveBorder_whiff() const
{
    // The first child widget alone decides: it must be a scroll area with a frame shape. Children
    // that are not widgets, such as layouts, are passed over.
    for (QObject *child : children()) {
        if (auto *frame = qobject_cast<QFrame *>(child))
            return frame->inherits("QAbstractScrollArea") && frame->frameShape() != QFrame::NoFrame;
        if (child->isWidgetType())
            return false;
    }
    return false;
}

QRectF LHDrawerWindowMouseTrackingView::resizeLineIndicatorBezierPath() const
{
    const qreal w = width();
    const qreal h = height();
    const qreal half = drawerwindow::GripLength / 2;
    // In a view of 200 by 300 the grip for MaxX starts at x 200 - 2 - 1 = 197 and y 150 - 6 = 144,
    // 1 wide and 12 high.
    switch (m_edgeToShowResizeIndicatorsOn) {
    case LHRectEdge::MinX:
        return QRectF(drawerwindow::GripInset, h / 2 - half, 1, drawerwindow::GripLength);
    case LHRectEdge::MaxX:
        return QRectF(w - drawerwindow::GripInset - 1, h / 2 - half, 1, drawerwindow::GripLength);
    case LHRectEdge::MinY:
        // The bottom, which is the view's far side here.
        return QRectF(w / 2 - half, h - drawerwindow::GripInset - 1, drawerwindow::GripLength, 1);
    case LHRectEdge::MaxY:
        return QRectF(w / 2 - half, drawerwindow::GripInset, drawerwindow::GripLength, 1);
    }
    return QRectF();
}

bool LHDrawerWindowMouseTrackingView::isDarkAppearance() const
{
    // Lightness runs from 0 to 255, so the palette counts as dark in the lower half.
    return palette().color(QPalette::Window).lightness() < 128;
}

void LHDrawerWindowMouseTrackingView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF bounds = rect();
    const QRectF inner = bounds.adjusted(ContentInset, ContentInset, -ContentInset, -ContentInset);
    // The window's own background first, as the window would draw it.
    painter.fillRect(bounds, palette().color(QPalette::Window));
    if (isDarkAppearance()) {
        painter.setPen(QPen(Qt::black, drawerwindow::DarkBorderWidth));
        painter.drawRect(
            bounds.adjusted(drawerwindow::DarkBorderInset, drawerwindow::DarkBorderInset,
                            -drawerwindow::DarkBorderInset, -drawerwindow::DarkBorderInset));
    } else {
        qDrawShadeRect(&painter, rect(), palette(), true, 1);
        // A scroll area that draws its own frame gets no second line around it.
        if (!doesTheContentViewHaveBorder_whiff()) {
            QColor line(Qt::black);
            line.setAlphaF(0.3);
            painter.setPen(QPen(line, 1));
            // The half point puts the 1-point line on the outermost row of the inner rectangle:
            // centred at 5.5, it covers 5 to 6.
            painter.drawRect(inner.adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }
    // An invalid colour, which is the default, means no fill, and the window's background shows
    // through.
    if (m_backgroundColor.isValid())
        painter.fillRect(inner, m_backgroundColor);
    // The grip lies 2 to 3 points in, under the dark frame's line, which reaches to 4.5. It has to
    // be painted after the frame to be seen.
    painter.fillRect(resizeLineIndicatorBezierPath(), Qt::gray);
}

void LHDrawerWindowMouseTrackingView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The drawer's content fills the inner rectangle.
    const QRect inner = rectForInnerContentView().toRect();
    // Child widgets that are windows of their own, such as dialogs, keep their place.
    for (QObject *child : children()) {
        if (child->isWidgetType() && !static_cast<QWidget *>(child)->isWindow())
            static_cast<QWidget *>(child)->setGeometry(inner);
    }
}

void LHDrawerWindowMouseTrackingView::childEvent(QChildEvent *event)
{
    // A child may still be under construction when it is added, so nothing but its widget flag is
    // read. Removing a filter that was not installed does nothing, so the removal needs no such
    // check.
    QWidget::childEvent(event);
    // The content has its own cursor: leaving the strip for it gives the arrow back.
    if (event->added() && event->child()->isWidgetType())
        event->child()->installEventFilter(this);
    else if (event->removed())
        event->child()->removeEventFilter(this);
}

bool LHDrawerWindowMouseTrackingView::eventFilter(QObject *watched, QEvent *event)
{
    // During a drag the resize cursor stays, even if the mouse crosses the content. The event
    // itself goes on to the child as usual.
    if (event->type() == QEvent::Enter && m_enableTheMouseTracking && !m_inResizeLoop)
        setArrow();
    return QWidget::eventFilter(watched, event);
}

void LHDrawerWindowMouseTrackingView::mousePressEvent(QMouseEvent *event)
{
    // The flag comes from the last updateOurCursor() or setArrow(), so a press starts a drag
    // exactly when the user sees the resize cursor.
    if (!m_showingResizeCursor || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The loop runs until the release, wherever the mouse goes.
    m_inResizeLoop = true;
    // The first step's movement counts from the press. After a press at x 500, moves to 503 and
    // 505 give deltas of 3 and 2.
    m_lastGlobalPosition = event->globalPosition();
    // Qt lets only visible widgets grab the mouse. The loop itself depends on the flag, not on the
    // grab.
    if (isVisible())
        grabMouse();
    event->accept();
}

void LHDrawerWindowMouseTrackingView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_inResizeLoop) {
        LHDrawerMouseEvent step;
        step.type = LHDrawerMouseEvent::Dragged;
        step.globalPosition = event->globalPosition();
        step.delta = event->globalPosition() - m_lastGlobalPosition;
        m_lastGlobalPosition = event->globalPosition();
        // Without a delegate, or on a false answer, the loop ends at once and no Up step follows.
        // The window answers true to every Dragged step, so its drags last until the release.
        if (!m_delegate || !m_delegate->mouseDragOrUpEventWhileResizeCursorShowing(step, this))
            endResizeLoop();
        event->accept();
        return;
    }
    // While a button is held the cursor stays as it was, so a drag begun elsewhere does not bring
    // up the resize cursor when it crosses the strip.
    if (m_enableTheMouseTracking && event->buttons() == Qt::NoButton)
        updateOurCursor(event->globalPosition());
    QWidget::mouseMoveEvent(event);
}

void LHDrawerWindowMouseTrackingView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_inResizeLoop || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    LHDrawerMouseEvent step;
    step.type = LHDrawerMouseEvent::Up;
    step.globalPosition = event->globalPosition();
    step.delta = event->globalPosition() - m_lastGlobalPosition;
    // The answer does not matter here, as the release ends the loop in either case. The loop flag
    // is still set while the delegate handles the step.
    if (m_delegate)
        m_delegate->mouseDragOrUpEventWhileResizeCursorShowing(step, this);
    endResizeLoop();
    event->accept();
}

void LHDrawerWindowMouseTrackingView::endResizeLoop()
{
    m_inResizeLoop = false;
    // The press takes no grab while the view is hidden, and another widget may hold the mouse by
    // now, so the grab is given up only if it is this view's.
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
}

void LHDrawerWindowMouseTrackingView::enterEvent(QEnterEvent *event)
{
    // The mouse can enter right on the strip, so the cursor is set without waiting for a move.
    if (m_enableTheMouseTracking && !m_inResizeLoop)
        updateOurCursor(event->globalPosition());
    QWidget::enterEvent(event);
}

void LHDrawerWindowMouseTrackingView::leaveEvent(QEvent *event)
{
    // In a drag the mouse may be pulled out of the view; the cursor and its flag then stay.
    if (m_enableTheMouseTracking && !m_inResizeLoop)
        setArrow();
    QWidget::leaveEvent(event);
}

// The window

LHDrawerWindow::LHDrawerWindow()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint)
{
    // A drawer left open must not keep the application running once its other windows are closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    // The view is a child widget, so Qt deletes it together with the window.
    m_contentView = new LHDrawerWindowMouseTrackingView(this);
    m_contentView->setDelegate(this);
}

LHDrawerWindow::~LHDrawerWindow() = default;

QRectF LHDrawerWindow::globalFrame() const
{
    return ScreenEnvironment::current().fromYUp(m_frame);
}

void LHDrawerWindow::setFrame(const QRectF &frame, bool display)
{
    // Stored before the host is told, because globalFrame() is computed from it. It also keeps the
    // fractions that setGeometry() rounds off below, so an animation does not build up rounding
    // errors.
    m_frame = frame;
    if (m_host) {
        m_host->drawerWindowFrameChanged(this);
    } else {
        const QRectF global = globalFrame();
        setGeometry(qRound(global.x()), qRound(global.y()), qRound(global.width()),
                    qRound(global.height()));
    }
    if (display)
        update();
}

void LHDrawerWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // This resizes the content view, whose own resizeEvent() then places the drawer's content.
    m_contentView->setGeometry(rect());
}

LHRectEdge LHDrawerWindow::edgeToShowResizeIndicatorsOn() const
{
    return m_contentView->edgeToShowResizeIndicatorsOn();
}

void LHDrawerWindow::setEdgeToShowResizeIndicatorsOn(LHRectEdge edge)
{
    m_contentView->setEdgeToShowResizeIndicatorsOn(edge);
}

bool LHDrawerWindow::enableTheMouseTracking() const
{
    return m_contentView->enableTheMouseTracking();
}

void LHDrawerWindow::setEnableTheMouseTracking(bool enable)
{
    m_contentView->setEnableTheMouseTracking(enable);
}

QColor LHDrawerWindow::contentViewBackgroundColor() const
{
    return m_contentView->backgroundColor();
}

void LHDrawerWindow::setContentViewBackgroundColor(const QColor &color)
{
    m_contentView->setBackgroundColor(color);
}

QRectF LHDrawerWindow::rectForInnerContentView() const
{
    return m_contentView->rectForInnerContentView();
}

void LHDrawerWindow::toggleSidebarVisibility(QObject *)
{
    if (_lhDrawer)
        _lhDrawer->toggle();
}

bool LHDrawerWindow::mouseDragOrUpEventWhileResizeCursorShowing(const LHDrawerMouseEvent &event,
                                                                LHDrawerWindowMouseTrackingView *)
{
    // The grip sits on the outer edge, away from the parent, so its edge also tells on which side
    // the drawer hangs.
    switch (edgeToShowResizeIndicatorsOn()) {
    case LHRectEdge::MinX:
        return lhDrawerResizeLeftEdgeWithEvent(event);
    case LHRectEdge::MinY:
        return lhDrawerResizeBottomEdgeWithEvent(event);
    case LHRectEdge::MaxX:
        return lhDrawerResizeRightEdgeWithEvent(event);
    case LHRectEdge::MaxY:
        return lhDrawerResizeTopEdgeWithEvent(event);
    }
    return true;
}

QRectF LHDrawerWindow::parentFrameYUp() const
{
    return m_host ? ScreenEnvironment::current().toYUp(m_host->parentFrame()) : QRectF();
}

QPointF LHDrawerWindow::mouseYUp(const LHDrawerMouseEvent &event) const
{
    return m_host ? ScreenEnvironment::current().toYUp(event.globalPosition) : QPointF();
}

std::optional<QSizeF> LHDrawerWindow::askDelegateForSize(QSizeF proposed) const
{
    // No answer means that the edge rule keeps the length it proposed.
    if (!_lhDrawer || !_lhDrawer->delegate())
        return std::nullopt;
    return _lhDrawer->delegate()->drawerWillResizeContents(_lhDrawer, proposed);
}

void LHDrawerWindow::snapTo(const QRectF &frame)
{
    // The drawer moves the window by animation; without one the frame is set in a single step.
    if (_lhDrawer)
        _lhDrawer->animateDrawerWindowTo(frame);
    else
        setFrame(frame, true);
}

// The four outer edges share one rule per side: the left rule serves the bottom edge with the axes
// exchanged, the right rule the top edge. Axis reads the one the drag works on.

namespace drawerwindow {

// Lets one rule serve both directions by picking x and width or y and height. With vertical set, a
// frame at (10, 20) of 300 by 200 has position 20 and length 200, and with(r, 50, 120) gives (10,
// 50) and 300 by 120.
struct Axis
{
    bool vertical;
    qreal pos(const QRectF &r) const { return vertical ? r.y() : r.x(); }
    qreal len(const QRectF &r) const { return vertical ? r.height() : r.width(); }
    qreal pos(QPointF p) const { return vertical ? p.y() : p.x(); }
    qreal len(QSizeF s) const { return vertical ? s.height() : s.width(); }
    // The frame with the position and length along this axis replaced.
    QRectF with(const QRectF &r, qreal position, qreal length) const
    {
        return vertical ? QRectF(r.x(), position, r.width(), length)
                        : QRectF(position, r.y(), length, r.height());
    }
    QSizeF size(const QRectF &r, qreal length) const
    {
        return vertical ? QSizeF(r.width(), length) : QSizeF(length, r.height());
    }
    // The size with the length along this axis replaced.
    QSizeF with(QSizeF s, qreal length) const
    {
        return vertical ? QSizeF(s.width(), length) : QSizeF(length, s.height());
    }
};

// The least length the content takes along the axis: its minimum, or one point without one.
qreal minimumLength(const LHDrawerWindow *window, Axis axis)
{
    const qreal minimum = axis.len(window->contentMinSize());
    return minimum > 0 ? minimum : 1;
}

// A dragged length held to the content's maximum, when it has one.
qreal cappedLength(qreal distance, qreal maximum)
{
    // With a maximum of 400 a distance of 450 becomes 400; with a maximum of 0 it stays 450.
    return distance > maximum && maximum > 0 ? maximum : distance;
}

// Ending the drag of a drawer that stays open: the drawer keeps the length it was given.
void keepDraggedLength(LHDrawer *drawer, Axis axis, qreal length)
{
    // Only the dragged dimension is replaced, so the drawer's other one survives the drag.
    if (drawer)
        drawer->setContentSize(axis.with(drawer->contentSize(), length));
}

// The drawer hangs before the parent (left of it, or below it).
bool resizeLowerEdge(LHDrawerWindow *window, const LHDrawerMouseEvent &event, Axis axis,
                     QRectF parent, QPointF mouse,
                     const std::function<std::optional<QSizeF>(QSizeF)> &askDelegate,
                     const std::function<void(const QRectF &)> &snapTo)
{
    const qreal minimum = minimumLength(window, axis);
    const qreal maximum = axis.len(window->contentMaxSize());
    const QRectF f = window->frame();
    // p is the parent's near edge and m the mouse on the same axis. The frame starts at the mouse,
    // and its length is the distance from there to p.
    const qreal p = axis.pos(parent);
    const qreal m = axis.pos(mouse);
    if (event.type == LHDrawerMouseEvent::Dragged) {
        // Take p = 500 and a minimum of 100. A mouse at 350 gives a length of 150, which ends at
        // 500. A mouse at 450 leaves only 50, so the length stays 100 and the drawer reaches 50
        // points behind the parent.
        qreal target = minimum;
        if (m < p) {
            const qreal distance = p - m;
            if (distance >= minimum && distance > 1)
                target = cappedLength(distance, maximum);
        }
        qreal position = m;
        // The delegate is asked only if the length would change, so a drawer that slides at its
        // minimum does not bother it.
        if (target != axis.len(f)) {
            if (const auto answer = askDelegate(axis.size(f, target))) {
                const qreal given = axis.len(*answer);
                // The edge against the parent stays where the mouse put it.
                if (given != target) {
                    // With the mouse at 350 and 150 proposed, an answer of 120 moves the start to
                    // 380, and the drawer still ends at 500.
                    position += target - given;
                    target = given;
                }
            }
        }
        // However far the mouse goes over the parent, the start stops one point past the parent's
        // edge.
        position = std::min(position, p + 1);
        window->setFrame(axis.with(f, position, target),
                         position != axis.pos(f) || target != axis.len(f));
        return true;
    }
    if (event.type == LHDrawerMouseEvent::Up) {
        LHDrawer *drawer = window->lhDrawer();
        const qreal length = axis.len(f);
        // The drawer closes when it is no longer than its minimum, when its start or the mouse has
        // passed the parent's edge, or when no more than half the minimum shows. For a minimum of
        // 100 that is 50 points.
        if (length <= minimum || !(axis.pos(f) < p) || m > p ||
            p - axis.pos(f) <= std::ceil(minimum / 2)) {
            if (drawer)
                drawer->close();
        } else {
            // A 150-point drawer that starts at 340 ends at 490; it snaps to 350 so that it meets
            // the parent at 500.
            if (axis.pos(f) + length != p)
                snapTo(axis.with(f, p - length, length));
            keepDraggedLength(drawer, axis, length);
        }
    }
    return false;
}

// The drawer hangs after the parent (right of it, or above it).
bool resizeUpperEdge(LHDrawerWindow *window, const LHDrawerMouseEvent &event, Axis axis,
                     QRectF parent, QPointF mouse, qreal movement,
                     const std::function<std::optional<QSizeF>(QSizeF)> &askDelegate,
                     const std::function<void(const QRectF &)> &snapTo)
{
    const qreal minimum = minimumLength(window, axis);
    const qreal maximum = axis.len(window->contentMaxSize());
    const QRectF f = window->frame();
    // The parent's far edge, where an open drawer starts. Unlike in the lower rule, the drawer's
    // start is the fixed side and its length grows away from it.
    const qreal edge = axis.pos(parent) + axis.len(parent);
    const qreal m = axis.pos(mouse);
    const qreal position = axis.pos(f);
    const qreal length = axis.len(f);
    if (event.type == LHDrawerMouseEvent::Dragged) {
        qreal target;
        qreal newPosition;
        const bool mouseBeyond = m > edge;
        // With the edge at 900, a drawer of length 100 at 850 and the mouse at 930, the start
        // becomes 850 - 20 = 830 and the outer edge meets the mouse. Once the start is back at 900
        // the next step takes the other branch, and the drawer can grow again.
        if (length == minimum && position < edge) {
            // Partly behind the parent: it slides with the mouse at its width.
            target = length;
            newPosition = position - std::ceil(position + length - m);
        } else {
            // Beyond the edge the mouse sets the length: at 1050 it is 150. Over the parent the
            // drawer keeps its length and slides by the mouse's movement, and std::min lets it
            // move only further behind the parent.
            const qreal distance = mouseBeyond ? m - edge : length;
            if (distance < minimum || distance <= 1) {
                target = minimum;
                newPosition = position + movement;
                if (!mouseBeyond)
                    newPosition = std::min(newPosition, position);
            } else {
                target = cappedLength(distance, maximum);
                newPosition = mouseBeyond ? edge : std::min(position + movement, position);
            }
            // Only the length takes the delegate's answer. The start needs no correction, as the
            // length grows at the outer side.
            if (target != length) {
                if (const auto answer = askDelegate(axis.size(f, target)))
                    target = axis.len(*answer);
            }
        }
        // Never a gap to the parent, never wholly behind it.
        newPosition = std::clamp(newPosition, edge - target, edge);
        // For an edge at 900 and a length of 150 the start is now between 750 and 900. The last
        // argument asks for a repaint only if something changed.
        window->setFrame(axis.with(f, newPosition, target),
                         newPosition != position || target != length);
        return true;
    }
    if (event.type == LHDrawerMouseEvent::Up) {
        LHDrawer *drawer = window->lhDrawer();
        // position + length - edge is the part that shows. With a minimum of 100, a 150-point
        // drawer that starts at 790 shows 40 points beyond an edge at 900 and closes, even if the
        // mouse is still outside the parent.
        if (length <= minimum || m < edge || position + length - edge <= std::ceil(minimum / 2)) {
            if (drawer)
                drawer->close();
        } else {
            if (position != edge)
                snapTo(axis.with(f, edge, length));
            keepDraggedLength(drawer, axis, length);
        }
    }
    // Up and Other steps end here; false tells the view that the loop is over.
    return false;
}

} // namespace drawerwindow

bool LHDrawerWindow::lhDrawerResizeLeftEdgeWithEvent(const LHDrawerMouseEvent &event)
{
    // The lower rule places the frame by the mouse's position alone, so it is given no movement.
    return drawerwindow::resizeLowerEdge(
        this, event, drawerwindow::Axis {false}, parentFrameYUp(), mouseYUp(event),
        [this](QSizeF s) { return askDelegateForSize(s); }, [this](const QRectF &r) { snapTo(r); });
}

bool LHDrawerWindow::lhDrawerResizeBottomEdgeWithEvent(const LHDrawerMouseEvent &event)
{
    return drawerwindow::resizeLowerEdge(
        this, event, drawerwindow::Axis {true}, parentFrameYUp(), mouseYUp(event),
        [this](QSizeF s) { return askDelegateForSize(s); }, [this](const QRectF &r) { snapTo(r); });
}

bool LHDrawerWindow::lhDrawerResizeRightEdgeWithEvent(const LHDrawerMouseEvent &event)
{
    // Horizontal movement has the same sign in both coordinate systems and is passed as it is.
    return drawerwindow::resizeUpperEdge(
        this, event, drawerwindow::Axis {false}, parentFrameYUp(), mouseYUp(event), event.delta.x(),
        [this](QSizeF s) { return askDelegateForSize(s); }, [this](const QRectF &r) { snapTo(r); });
}

bool LHDrawerWindow::lhDrawerResizeTopEdgeWithEvent(const LHDrawerMouseEvent &event)
{
    // Qt's vertical movement grows downwards; the frames grow upwards.
    return drawerwindow::resizeUpperEdge(
        this, event, drawerwindow::Axis {true}, parentFrameYUp(), mouseYUp(event), -event.delta.y(),
        [this](QSizeF s) { return askDelegateForSize(s); }, [this](const QRectF &r) { snapTo(r); });
}

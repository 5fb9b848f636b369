#include "shell/RVPopoverWindow.h"

#include "shell/RVPopover.h"

#include "shell/ColorExtras.h"
#include "shell/PopoverAnchor.h"
#include "shell/PopoverUndoManager.h"
#include "shell/RVPopoverBackgroundView.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/Compositing.h"
#include "platform/desktop/Sound.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QEasingCurve>
#include <QKeySequence>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPolygon>
#include <QRegion>
#include <QShortcut>
#include <QTextEdit>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

// The gap between the anchor and the arrow's tip.
constexpr qreal AnchorGap = 2;
// A press this close to the right edge counts as a drag at that edge.
constexpr qreal RightEdgeGrabDistance = 15;
// The width of the strips along the free edges that start a drag.
constexpr int EdgeHandleThickness = 5;
// When narrowing a body that would start left of its screen, it may not be narrower than the
// anchor's middle minus this, nor than the minimum width; 500 when that leaves nothing.
constexpr qreal NarrowingMargin = 5;
constexpr qreal NarrowingFallbackWidth = 500;

// A strip along a free edge of the body: shows the resize cursor and drives the drag.
class EdgeHandle : public QWidget
{
public:
    EdgeHandle(RVPopoverWindow *window, Qt::Edges edges)
        : QWidget(window)
        , m_window(window)
        , m_edges(edges)
    {
        setCursor(cursorFor(edges));
    }

    Qt::Edges edges() const { return m_edges; }
    void setEdges(Qt::Edges edges)
    {
        m_edges = edges;
        setCursor(cursorFor(edges));
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton) {
            event->ignore();
            return;
        }
        m_window->beginLiveResize(m_edges, event->globalPosition());
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (m_window->inLiveResize())
            m_window->continueLiveResize(event->globalPosition());
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && m_window->inLiveResize()) {
            m_window->continueLiveResize(event->globalPosition());
            m_window->endLiveResize();
        }
        event->accept();
    }

private:
    static Qt::CursorShape cursorFor(Qt::Edges edges)
    {
        const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
        const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
        if (horizontal && vertical) {
            // "\" for the top-left and bottom-right corners, "/" for the other two.
            const bool falling = bool(edges & Qt::LeftEdge) == bool(edges & Qt::TopEdge);
            return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
        }
        return horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
    }

    RVPopoverWindow *m_window;
    Qt::Edges m_edges;
};

} // namespace

RVPopoverWindow::RVPopoverWindow()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint)
{
    // The program lives behind its tray icon: closing the popover must never end it.
    setAttribute(Qt::WA_QuitOnClose, false);
    m_translucent = platform::isCompositingManagerRunning();
    if (m_translucent)
        setAttribute(Qt::WA_TranslucentBackground);
    // The body paints what shows; the rest of the window is transparent or cut away.
    setAttribute(Qt::WA_NoSystemBackground);

    m_backgroundView = new RVPopoverBackgroundView(this);
    m_backgroundView->setBackgroundColor(qbp_windowBackgroundColorLightMode());
    connect(m_backgroundView, &RVPopoverBackgroundView::calloutShapeChanged, this,
            [this] { updateMask(); });

    // The handles come after the body, so they lie above it and above the content.
    const Qt::Edges handleEdges[] = {Qt::LeftEdge, Qt::RightEdge, Qt::BottomEdge,
                                     Qt::LeftEdge | Qt::BottomEdge, Qt::RightEdge | Qt::BottomEdge};
    for (Qt::Edges edges : handleEdges)
        m_edgeHandles.append(new EdgeHandle(this, edges));
    m_edgeHandles[0]->setObjectName(QStringLiteral("leftResizeEdge"));
    m_edgeHandles[1]->setObjectName(QStringLiteral("rightResizeEdge"));
    m_edgeHandles[2]->setObjectName(QStringLiteral("freeResizeEdge"));
    m_edgeHandles[3]->setObjectName(QStringLiteral("leftCornerResizeEdge"));
    m_edgeHandles[4]->setObjectName(QStringLiteral("rightCornerResizeEdge"));

    m_placementAnimation = new QVariantAnimation(this);
    m_placementAnimation->setDuration(ReplacementAnimationMilliseconds);
    m_placementAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_placementAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setFrame(value.toRectF(), true); });

    auto *undo = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this);
    undo->setContext(Qt::WindowShortcut);
    connect(undo, &QShortcut::activated, this, [this] { undoOrRedo(false); });
    auto *redo = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), this);
    redo->setContext(Qt::WindowShortcut);
    connect(redo, &QShortcut::activated, this, [this] { undoOrRedo(true); });

    // Sheets are placed as they are shown.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);

    layoutEdgeHandles();
    updateMask();
}

RVPopoverWindow::~RVPopoverWindow()
{
    m_placementAnimation->stop();
}

void RVPopoverWindow::setFrame(const QRectF &requested, bool display)
{
    QRectF frame = requested;
    if (m_inLiveResize)
        frame = frameForSize(requested.size());
    const bool resized = frame.size() != m_frame.size();
    const bool changed = frame != m_frame;
    m_frame = frame;
    applyGeometry();
    if (display)
        update();
    if (changed)
        Q_EMIT frameDidChange();
    if (resized) {
        if (RVPopoverWindowDelegate *d = delegate())
            d->windowDidResize(this);
    }
    noteScreen();
}

void RVPopoverWindow::applyGeometry()
{
    const qreal room = leftRoomForInset(m_leftInset);
    const QRectF outer(m_frame.x() - room, m_frame.y(), m_frame.width() + room, m_frame.height());
    setGeometry(outer.toRect());
    m_backgroundView->setGeometry(QRectF(room, 0, m_frame.width(), m_frame.height()).toRect());
    layoutEdgeHandles();
    // A hidden body gets its resize event only when shown; the mask must fit before that.
    updateMask();
}

void RVPopoverWindow::setLeftInset(qreal inset, const QRect &drawerArea)
{
    if (inset == m_leftInset && drawerArea == m_leftInsetArea)
        return;
    m_leftInset = inset;
    m_leftInsetArea = drawerArea;
    applyGeometry();
}

void RVPopoverWindow::holdLeftRoom(qreal room)
{
    if (room == m_heldLeftRoom)
        return;
    m_heldLeftRoom = room;
    applyGeometry();
}

void RVPopoverWindow::noteScreen()
{
    const auto current = screenFrame();
    const QString name = current ? current->name : QString();
    if (m_screenName && *m_screenName == name)
        return;
    const bool changed = m_screenName.has_value();
    m_screenName = name;
    if (changed) {
        if (RVPopoverWindowDelegate *d = delegate())
            d->windowDidChangeScreen(this);
    }
}

QRectF RVPopoverWindow::anchorRectForPositioning() const
{
    PopoverAnchor *anchor = anchorToViewDuringResize();
    if (!anchor)
        return QRectF();
    if (doesAnchorToViewDuringResizeHaveScreen())
        return *anchor->anchorRectOnScreen();
    QPointF origin;
    if (RVPopoverWindowDelegate *d = delegate()) {
        origin = d->imposterOriginPointForAnchorViewThatLeftScreen(
            anchor, const_cast<RVPopoverWindow *>(this), fallbackScreenForPositioning());
    }
    // The substitute point is the anchor's bottom-left corner.
    return QRectF(origin.x(), origin.y(), anchor->anchorWidth(), 0);
}

std::optional<ScreenFrame> RVPopoverWindow::anchorScreen(const QRectF &anchorRect) const
{
    if (doesAnchorToViewDuringResizeHaveScreen()) {
        if (auto found = ScreenEnvironment::current().screenFor(anchorRect))
            return found;
    }
    return fallbackScreenForPositioning();
}

void RVPopoverWindow::updateArrowDirection(const QRectF &anchorRect)
{
    // An anchor in the lower half of its screen (a panel at the bottom) gets the popover above it.
    int direction = RVPopoverBackgroundView::ArrowUp;
    if (const auto screen = anchorScreen(anchorRect)) {
        if (anchorRect.center().y() > QRectF(screen->geometry).center().y())
            direction = RVPopoverBackgroundView::ArrowDown;
    }
    if (direction != m_backgroundView->popoverArrowDirection()) {
        m_backgroundView->setPopoverArrowDirection(direction);
        layoutEdgeHandles();
    }
}

QRectF RVPopoverWindow::frameForSize(QSizeF size)
{
    const ScreenEnvironment &screens = ScreenEnvironment::current();
    if (!anchorToViewDuringResize()) {
        // Keep the horizontal centre and the top edge.
        QRectF up = screens.toYUp(m_frame);
        up = QRectF(up.x() + (up.width() - size.width()) / 2,
                    up.y() + (up.height() - size.height()), size.width(), size.height());
        return screens.fromYUp(up);
    }

    const QRectF anchorRect = anchorRectForPositioning();
    updateArrowDirection(anchorRect);
    const auto screen = anchorScreen(anchorRect);
    const qreal leftBound = screen ? QRectF(screen->availableGeometry).left() : 0;
    const std::optional<qreal> rightBound =
        screen ? std::optional<qreal>(QRectF(screen->availableGeometry).right()) : std::nullopt;

    int position = popoverArrowPosition();
    QPointF origin;
    if (m_inLiveResize) {
        // The arrow never jumps while the user drags.
        origin = computedOriginForCalloutPosition(position, size);
    } else {
        const int best = determineBestCalloutPositionForScreenLocationAssumingSize(size);
        if (best == position) {
            origin = computedOriginForCalloutPosition(position, size);
        } else {
            position = best;
            origin = computedOriginForCalloutPosition(position, size);
            m_backgroundView->setPopoverArrowPosition(position);
            if (origin.x() < leftBound) {
                const qreal anchorMid = anchorRect.x() + anchorRect.width() / 2;
                qreal width = std::max(m_minSize.width(), anchorMid - NarrowingMargin);
                if (width <= 0)
                    width = NarrowingFallbackWidth;
                size.setWidth(width);
                const int again = determineBestCalloutPositionForScreenLocationAssumingSize(size);
                if (again != position) {
                    position = again;
                    m_backgroundView->setPopoverArrowPosition(position);
                }
                origin = computedOriginForCalloutPosition(position, size);
            }
        }
    }
    // The body stays within the anchor screen's usable area, left edge first; the arrow keeps its
    // place on the body. A tray icon in the screen's corner is closer to the edge than the arrow
    // is to the body's end: the arrow then points a little left of the icon's middle.
    if (rightBound)
        origin.setX(std::min(origin.x(), *rightBound - size.width()));
    origin.setX(std::max(origin.x(), leftBound));
    // An open drawer left of the body stays on the screen too: both move right together, as far
    // as the body can.
    if (m_reservedLeftRoom > 0) {
        qreal wanted = leftBound + m_reservedLeftRoom;
        if (rightBound)
            wanted = std::min(wanted, *rightBound - size.width());
        origin.setX(std::max(origin.x(), wanted));
    }
    return QRectF(origin, size);
}

QPointF RVPopoverWindow::computedOriginForCalloutPosition(int position, QSizeF size) const
{
    const QRectF anchorRect = anchorRectForPositioning();
    const qreal anchorMid = anchorRect.x() + anchorRect.width() / 2;
    qreal x = 0;
    switch (position) {
    case RVPopoverBackgroundView::Centre:
        x = anchorMid - size.width() / 2;
        break;
    case RVPopoverBackgroundView::NearRightEnd:
    case RVPopoverBackgroundView::ThreeQuarters:
        x = anchorMid -
            RVPopoverBackgroundView::midXOfPopoverArrowForBoundsWithPopoverArrowPosition(
                QRectF(QPointF(), size), position);
        break;
    default:
        return QPointF();
    }
    // Vertically the rule reads in the bottom-up frame: the arrow's tip 2 points from the anchor.
    const ScreenEnvironment &screens = ScreenEnvironment::current();
    const QRectF anchorUp = screens.toYUp(anchorRect);
    const qreal yUp = popoverArrowDirection() == RVPopoverBackgroundView::ArrowDown
        ? anchorUp.y() + anchorUp.height() + AnchorGap
        : anchorUp.y() - size.height() - AnchorGap;
    return screens.fromYUp(QRectF(x, yUp, size.width(), size.height())).topLeft();
}

int RVPopoverWindow::determineBestCalloutPositionForScreenLocationAssumingSize(QSizeF size) const
{
    const QRectF anchorRect = anchorRectForPositioning();
    const auto screen = anchorScreen(anchorRect);
    const qreal screenMaxX = screen ? QRectF(screen->geometry).right() : 0;
    const qreal distance = screenMaxX - anchorRect.x();
    // The anchor sits in the rightmost stretch of its screen.
    if (m_minSize.width() / 2 >= distance)
        return RVPopoverBackgroundView::NearRightEnd;
    if (willProposedCalloutPositionFitInScreen(RVPopoverBackgroundView::Centre, screen, size))
        return RVPopoverBackgroundView::Centre;
    if (willProposedCalloutPositionFitInScreen(RVPopoverBackgroundView::ThreeQuarters, screen,
                                               size))
        return RVPopoverBackgroundView::ThreeQuarters;
    return RVPopoverBackgroundView::NearRightEnd;
}

bool RVPopoverWindow::willProposedCalloutPositionFitInScreen(
    int position, const std::optional<ScreenFrame> &screen, QSizeF size) const
{
    const qreal bound = screen ? QRectF(screen->geometry).right() : 0;
    return computedOriginForCalloutPosition(position, size).x() + size.width() <= bound;
}

QPointF RVPopoverWindow::originForInnerPopoverContentView() const
{
    return popoverArrowDirection() == RVPopoverBackgroundView::ArrowDown
        ? QPointF(0, 0)
        : QPointF(0, arrowIndicatorHeight());
}

int RVPopoverWindow::popoverArrowPosition() const
{
    return m_backgroundView->popoverArrowPosition();
}

int RVPopoverWindow::popoverArrowDirection() const
{
    return m_backgroundView->popoverArrowDirection();
}

void RVPopoverWindow::setAnchorToViewDuringResize(PopoverAnchor *anchor)
{
    m_anchor.reset(anchor);
}

std::optional<QRectF> RVPopoverWindow::anchorViewsRectInScreenCoordinates() const
{
    PopoverAnchor *anchor = anchorToViewDuringResize();
    return anchor ? anchor->anchorRectOnScreen() : std::nullopt;
}

bool RVPopoverWindow::doesAnchorToViewDuringResizeHaveScreen() const
{
    const auto rect = anchorViewsRectInScreenCoordinates();
    return rect && ScreenEnvironment::current().screenFor(*rect).has_value();
}

std::optional<ScreenFrame> RVPopoverWindow::fallbackScreenForPositioning()
{
    return ScreenEnvironment::current().primaryScreen();
}

std::optional<ScreenFrame> RVPopoverWindow::screenFrame() const
{
    if (m_frame.isEmpty())
        return std::nullopt;
    return ScreenEnvironment::current().screenFor(m_frame);
}

QColor RVPopoverWindow::contentViewBackgroundColor() const
{
    return m_backgroundView->backgroundColor();
}

void RVPopoverWindow::setContentViewBackgroundColor(const QColor &color)
{
    m_backgroundView->setBackgroundColor(color);
}

void RVPopoverWindow::setResizable(bool resizable)
{
    m_resizable = resizable;
    layoutEdgeHandles();
}

qreal RVPopoverWindow::widestWidthWithinRightEdge(qreal maxX) const
{
    if (!anchorToViewDuringResize()) {
        // The horizontal centre stays.
        return 2 * (maxX - m_frame.center().x());
    }
    // The body's left edge is the larger of the screen's left bound and the anchor's middle
    // less the arrow's middle, so its right edge is the larger of two lines in the width.
    const QRectF anchorRect = anchorRectForPositioning();
    const auto screen = anchorScreen(anchorRect);
    const qreal leftBound = screen ? QRectF(screen->availableGeometry).left() : 0;
    const qreal room = maxX - (anchorRect.x() + anchorRect.width() / 2);
    qreal widest = maxX - leftBound;
    switch (popoverArrowPosition()) {
    case RVPopoverBackgroundView::NearRightEnd:
        // The right edge is pinned to the anchor.
        break;
    case RVPopoverBackgroundView::ThreeQuarters:
        widest = std::min(widest, 4 * room);
        break;
    default:
        widest = std::min(widest, 2 * room);
        break;
    }
    return widest;
}

bool RVPopoverWindow::shouldPopoverPermitResizeForCurrentState()
{
    if (popoverArrowPosition() != RVPopoverBackgroundView::NearRightEnd)
        return true;
    if (tempDisableResizeRightEdge)
        return false;
    // During a drag what counts is where it started: the edge the user took hold of.
    const QPointF mouse = m_inLiveResize ? m_liveResizeStartMouse
                                         : QPointF(ScreenEnvironment::current().cursorPosition());
    const qreal fromLeft = mouse.x() - m_frame.left();
    const qreal fromRight = m_frame.right() - mouse.x();
    if (fromRight < fromLeft && fromRight < RightEdgeGrabDistance) {
        tempDisableResizeRightEdge = true;
        return false;
    }
    return true;
}

void RVPopoverWindow::beginLiveResize(Qt::Edges edges, QPointF globalPosition)
{
    if (!m_resizable || m_inLiveResize)
        return;
    m_placementAnimation->stop();
    m_inLiveResize = true;
    m_liveResizeEdges = edges;
    m_liveResizeStartFrame = m_frame;
    m_liveResizeStartMouse = globalPosition;
}

void RVPopoverWindow::continueLiveResize(QPointF globalPosition)
{
    if (!m_inLiveResize)
        return;
    const QPointF delta = globalPosition - m_liveResizeStartMouse;
    QSizeF size = m_liveResizeStartFrame.size();
    if (m_liveResizeEdges & Qt::LeftEdge)
        size.rwidth() -= delta.x();
    if (m_liveResizeEdges & Qt::RightEdge)
        size.rwidth() += delta.x();
    if (m_liveResizeEdges & Qt::BottomEdge)
        size.rheight() += delta.y();
    if (m_liveResizeEdges & Qt::TopEdge)
        size.rheight() -= delta.y();
    size = size.expandedTo(m_minSize);
    if (m_maxSize.width() > 0)
        size.setWidth(std::min(size.width(), m_maxSize.width()));
    if (m_maxSize.height() > 0)
        size.setHeight(std::min(size.height(), m_maxSize.height()));
    if (RVPopoverWindowDelegate *d = delegate())
        size = d->windowWillResize(this, size);
    if (size != m_frame.size())
        setFrame(QRectF(m_frame.topLeft(), size), true);
}

void RVPopoverWindow::endLiveResize()
{
    if (!m_inLiveResize)
        return;
    m_inLiveResize = false;
    windowDidEndLiveResizeNotification();
    if (RVPopoverWindowDelegate *d = delegate())
        d->windowDidEndLiveResize(this);
}

void RVPopoverWindow::windowDidEndLiveResizeNotification()
{
    tempDisableResizeRightEdge = false;
    if (!anchorToViewDuringResize())
        return;
    const QSizeF size = m_frame.size();
    if (determineBestCalloutPositionForScreenLocationAssumingSize(size) == popoverArrowPosition())
        return;
    const QRectF target = frameForSize(size);
    m_placementAnimation->stop();
    m_placementAnimation->setStartValue(m_frame);
    m_placementAnimation->setEndValue(target);
    m_placementAnimation->start();
}

void RVPopoverWindow::layoutEdgeHandles()
{
    const int w = qRound(m_frame.width());
    const int h = qRound(m_frame.height());
    const int x = qRound(leftRoomForInset(m_leftInset));
    const int band = qRound(arrowIndicatorHeight());
    const int t = EdgeHandleThickness;
    // The free edges are the ones away from the anchor: the bottom when the arrow is on top.
    const bool arrowDown = popoverArrowDirection() == RVPopoverBackgroundView::ArrowDown;
    const Qt::Edge free = arrowDown ? Qt::TopEdge : Qt::BottomEdge;
    const int sideTop = arrowDown ? 0 : band;
    const int sideHeight = std::max(0, h - band);
    const int freeY = arrowDown ? 0 : h - t;
    const int cornerY = arrowDown ? 0 : h - 2 * t;

    auto place = [](QWidget *handle, Qt::Edges edges, const QRect &rect) {
        static_cast<EdgeHandle *>(handle)->setEdges(edges);
        handle->setGeometry(rect);
    };
    place(m_edgeHandles[0], Qt::LeftEdge, QRect(x, sideTop, t, sideHeight));
    place(m_edgeHandles[1], Qt::RightEdge, QRect(x + w - t, sideTop, t, sideHeight));
    place(m_edgeHandles[2], free, QRect(x, freeY, w, t));
    place(m_edgeHandles[3], Qt::LeftEdge | free, QRect(x, cornerY, 2 * t, 2 * t));
    place(m_edgeHandles[4], Qt::RightEdge | free, QRect(x + w - 2 * t, cornerY, 2 * t, 2 * t));
    for (QWidget *handle : std::as_const(m_edgeHandles)) {
        handle->setVisible(m_resizable);
        handle->raise();
    }
}

void RVPopoverWindow::updateMask()
{
    const qreal room = leftRoomForInset(m_leftInset);
    // The room no panel covers yet.
    const int uncovered = qRound(room - m_leftInset);
    QRegion region;
    if (m_translucent) {
        // The window shows its transparency itself; only the uncovered room is cut out, so that
        // it takes no clicks.
        if (uncovered > 0)
            region = QRect(uncovered, 0, qRound(m_frame.width() + m_leftInset),
                           qRound(m_frame.height()));
    } else {
        // Without compositing the window cannot be transparent: cut the callout out instead.
        const QPainterPath path = m_backgroundView->calloutPath().translated(room, 0);
        region = QRegion(path.toFillPolygon().toPolygon());
        if (m_leftInset > 0) {
            region += m_leftInsetArea.isNull()
                ? QRect(uncovered, 0, qRound(m_leftInset), qRound(m_frame.height()))
                : m_leftInsetArea;
        }
    }
    // Every frame change passes here; the window system hears only of a new shape.
    if (region == m_maskRegion)
        return;
    m_maskRegion = region;
    if (region.isEmpty())
        clearMask();
    else
        setMask(region);
}

QList<QWidget *> RVPopoverWindow::sheets() const
{
    QList<QWidget *> result;
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *candidate : windows) {
        if (candidate == this || !candidate->isVisible() ||
            candidate->windowModality() != Qt::WindowModal)
            continue;
        QWidget *parent = candidate->parentWidget();
        if (parent && parent->window() == this)
            result.append(candidate);
    }
    return result;
}

void RVPopoverWindow::positionSheet(QWidget *sheet)
{
    // Sheets come down from the top of the body.
    QRectF rect(0, 0, m_frame.width(), 0);
    if (RVPopoverWindowDelegate *d = delegate())
        rect = d->windowWillPositionSheetUsingRect(this, sheet, rect);
    const QSize sheetSize = sheet->frameGeometry().size();
    const qreal x = m_frame.x() + rect.x() + (rect.width() - sheetSize.width()) / 2;
    const qreal y = m_frame.y() + rect.y();
    sheet->move(QPointF(x, y).toPoint());
}

bool RVPopoverWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched != this && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->isWindow() && widget->windowModality() == Qt::WindowModal &&
            widget->parentWidget() && widget->parentWidget()->window() == this)
            positionSheet(widget);
    }
    return QWidget::eventFilter(watched, event);
}

void RVPopoverWindow::closeWindow()
{
    willClose();
    hide();
}

void RVPopoverWindow::closeEvent(QCloseEvent *event)
{
    willClose();
    event->accept();
}

void RVPopoverWindow::willClose()
{
    m_placementAnimation->stop();
    if (m_inLiveResize) {
        m_inLiveResize = false;
        tempDisableResizeRightEdge = false;
    }
    if (RVPopoverWindowDelegate *d = delegate())
        d->windowWillClose(this);
}

void RVPopoverWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || isActiveWindow() ||
        !m_shouldAutomaticallyEndFieldEditorEditingSessionWhenWindowResignsKey)
        return;
    // An inline rename ends when the popover stops being the active window.
    QWidget *focus = focusWidget();
    if (qobject_cast<QLineEdit *>(focus) || qobject_cast<QTextEdit *>(focus) ||
        qobject_cast<QPlainTextEdit *>(focus))
        focus->clearFocus();
}

void RVPopoverWindow::undoOrRedo(bool redo)
{
    RVPopoverWindowDelegate *d = delegate();
    PopoverUndoManager *manager = d ? d->windowWillReturnUndoManager(this) : nullptr;
    if (!manager) {
        platform::beep();
        return;
    }
    // Asked first: the check below may turn the refused step into a placeholder or drop it.
    const PopoverUndoRefusal refused = manager->refusal(redo);
    if (!(redo ? manager->canRedo() : manager->canUndo())) {
        if (refused.message.isEmpty()) {
            platform::beep();
            return;
        }
        // A beep alone says nothing where there is no sound device, and nothing about why.
        platform::Alert alert;
        alert.setAlertStyle(platform::Alert::Style::Warning);
        alert.setMessageText(refused.message);
        alert.setInformativeText(refused.reason);
        alert.beginSheetModalForWindow(nullptr, {});
        return;
    }
    if (redo)
        manager->redo();
    else
        manager->undo();
}

void RVPopoverWindow::toggleSidebarVisibility(QObject *sender)
{
    if (auto *popover = dynamic_cast<RVPopover *>(delegate()))
        popover->toggleSidebarVisibility(sender);
}

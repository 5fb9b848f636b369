// The window that carries a drawer, and its content view: they draw the drawer's frame and the grip
// on its outer edge, show a resize cursor over a 4-point strip along that edge while the drawer is
// open, and run the resize loop while the user drags the edge. Frames are bottom-left based (see
// ScreenEnvironment::toYUp); the mouse arrives in Qt's global coordinates. Main thread only.
#pragma once

#include "shell/LHDrawer.h"
#include "shell/PopoverDrawer.h"

#include <QColor>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <optional>

class LHDrawerHost;
class LHDrawerWindowMouseTrackingView;

// One step of the resize loop: where the mouse is (Qt global) and how far it moved since the last
// step (Qt's directions: y grows downwards).
struct LHDrawerMouseEvent
{
    enum Type { Dragged, Up, Other };
    Type type = Other;
    QPointF globalPosition;
    QPointF delta;
};

class LHDrawerWindowMouseTrackingViewDelegate
{
public:
    virtual ~LHDrawerWindowMouseTrackingViewDelegate() = default;
    // True keeps the resize loop running.
    virtual bool
    mouseDragOrUpEventWhileResizeCursorShowing(const LHDrawerMouseEvent &event,
                                               LHDrawerWindowMouseTrackingView *view) = 0;
};

class LHDrawerWindowMouseTrackingView : public QWidget
{
    Q_OBJECT

public:
    static constexpr qreal ResizeStripWidth = 4;
    static constexpr qreal ContentInset = 5;

    explicit LHDrawerWindowMouseTrackingView(QWidget *parent = nullptr);

    bool showingResizeCursor() const { return m_showingResizeCursor; }
    bool enableTheMouseTracking() const { return m_enableTheMouseTracking; }
    void setEnableTheMouseTracking(bool enable);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);
    LHRectEdge edgeToShowResizeIndicatorsOn() const { return m_edgeToShowResizeIndicatorsOn; }
    void setEdgeToShowResizeIndicatorsOn(LHRectEdge edge);
    void setDelegate(LHDrawerWindowMouseTrackingViewDelegate *delegate) { m_delegate = delegate; }

    // The cursor for a mouse at a global position: the resize cursor inside the strip along the
    // outer edge, the arrow elsewhere.
    void updateOurCursor(QPointF globalPosition);
    // The bounds inset by 5 points; a side that would vanish keeps the bounds' length.
    QRectF rectForInnerContentView() const;
    bool doesTheContentViewHaveBorder_whiff() const;
    // The grip on the outer edge, in the view's (top-left based) coordinates.
    QRectF resizeLineIndicatorBezierPath() const;
    bool isInResizeLoop() const { return m_inResizeLoop; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void childEvent(QChildEvent *event) override;

private:
    void setArrow();
    void endResizeLoop();
    bool isDarkAppearance() const;

    bool m_showingResizeCursor = false;
    bool m_enableTheMouseTracking = false;
    QColor m_backgroundColor;
    LHRectEdge m_edgeToShowResizeIndicatorsOn = LHRectEdge::MinX;
    LHDrawerWindowMouseTrackingViewDelegate *m_delegate = nullptr;
    bool m_inResizeLoop = false;
    QPointF m_lastGlobalPosition;
};

class LHDrawerWindow : public QWidget, public LHDrawerWindowMouseTrackingViewDelegate
{
    Q_OBJECT
    // What the drawer's animations move: the frame, bottom-left based.
    Q_PROPERTY(QRectF frame READ frame WRITE setAnimatedFrame)

public:
    // A separate frameless window until a host takes it in.
    LHDrawerWindow();
    ~LHDrawerWindow() override;

    bool canBecomeKeyWindow() const { return canBecomeKeyWindowDrawerBacking; }
    void setCanBecomeKeyWindow(bool flag) { canBecomeKeyWindowDrawerBacking = flag; }
    LHDrawer *lhDrawer() const { return _lhDrawer; }
    void setLhDrawer(LHDrawer *drawer) { _lhDrawer = drawer; }
    LHDrawerHost *host() const { return m_host; }
    void setHost(LHDrawerHost *host) { m_host = host; }

    // The frame, bottom-left based, and the same in Qt's global coordinates.
    QRectF frame() const { return m_frame; }
    QRectF globalFrame() const;
    // The host shows the window at its new frame.
    void setFrame(const QRectF &frame, bool display);
    void setAnimatedFrame(const QRectF &frame) { setFrame(frame, true); }

    // Limits of a drag at the outer edge; a maximum dimension of 0 means none.
    QSizeF contentMinSize() const { return m_contentMinSize; }
    void setContentMinSize(QSizeF size) { m_contentMinSize = size; }
    QSizeF contentMaxSize() const { return m_contentMaxSize; }
    void setContentMaxSize(QSizeF size) { m_contentMaxSize = size; }

    LHDrawerWindowMouseTrackingView *contentView() const { return m_contentView; }
    LHRectEdge edgeToShowResizeIndicatorsOn() const;
    void setEdgeToShowResizeIndicatorsOn(LHRectEdge edge);
    bool enableTheMouseTracking() const;
    void setEnableTheMouseTracking(bool enable);
    QColor contentViewBackgroundColor() const;
    void setContentViewBackgroundColor(const QColor &color);
    QRectF rectForInnerContentView() const;

    bool mouseDragOrUpEventWhileResizeCursorShowing(const LHDrawerMouseEvent &event,
                                                    LHDrawerWindowMouseTrackingView *view) override;
    // The sidebar toggle while the drawer's window has the focus.
    void toggleSidebarVisibility(QObject *sender);

    // One step of a drag at each outer edge; true keeps the loop running.
    bool lhDrawerResizeLeftEdgeWithEvent(const LHDrawerMouseEvent &event);
    bool lhDrawerResizeBottomEdgeWithEvent(const LHDrawerMouseEvent &event);
    bool lhDrawerResizeRightEdgeWithEvent(const LHDrawerMouseEvent &event);
    bool lhDrawerResizeTopEdgeWithEvent(const LHDrawerMouseEvent &event);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The parent's frame (bottom-left based) and the mouse; zero without a host.
    QRectF parentFrameYUp() const;
    QPointF mouseYUp(const LHDrawerMouseEvent &event) const;
    // The drawer's delegate's size for a proposed one; none without a delegate.
    std::optional<QSizeF> askDelegateForSize(QSizeF proposed) const;
    void snapTo(const QRectF &frame);

    bool canBecomeKeyWindowDrawerBacking = false;
    QPointer<LHDrawer> _lhDrawer;
    LHDrawerHost *m_host = nullptr;
    LHDrawerWindowMouseTrackingView *m_contentView = nullptr;
    QRectF m_frame;
    QSizeF m_contentMinSize {0, 0};
    QSizeF m_contentMaxSize {0, 0};
};

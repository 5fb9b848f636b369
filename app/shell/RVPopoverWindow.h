// The popover's frameless tool window. It holds the body (the callout background with the content)
// and, later, the sidebar drawer's panel left of the body. Every frame rule is in body terms: it
// hangs the body under its anchor with the arrow pointing at the anchor's middle, picks where
// along the edge the arrow sits so that the body stays on the anchor's screen, keeps that place
// while the user drags an edge, and glides to a better place when the drag ends. Main thread only.
#pragma once

#include "platform/runtime/WeakInterface.h"
#include "shell/ScreenEnvironment.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QSizeF>
#include <QWidget>

#include <algorithm>
#include <optional>

class PopoverAnchor;
class PopoverUndoManager;
class QVariantAnimation;
class RVPopoverBackgroundView;
class RVPopoverWindow;

class RVPopoverWindowDelegate
{
public:
    virtual ~RVPopoverWindowDelegate() = default;

    // Where the anchor would be when it is on no screen: the bottom-left corner of its rectangle,
    // in Qt's global coordinates. `screen` is the screen to assume, none when there is none.
    virtual QPointF
    imposterOriginPointForAnchorViewThatLeftScreen(PopoverAnchor *anchor, RVPopoverWindow *window,
                                                   const std::optional<ScreenFrame> &screen) = 0;

    // The size a drag at an edge may give the body; the current size refuses it.
    virtual QSizeF windowWillResize(RVPopoverWindow *, QSizeF size) { return size; }
    // The body changed its size.
    virtual void windowDidResize(RVPopoverWindow *) { }
    virtual void windowDidEndLiveResize(RVPopoverWindow *) { }
    virtual void windowWillClose(RVPopoverWindow *) { }
    virtual void windowDidChangeScreen(RVPopoverWindow *) { }
    // Where a sheet goes, in body coordinates: it is centred on the rectangle's width with its top
    // at the rectangle's top.
    virtual QRectF windowWillPositionSheetUsingRect(RVPopoverWindow *, QWidget *,
                                                    const QRectF &rect)
    {
        return rect;
    }
    virtual PopoverUndoManager *windowWillReturnUndoManager(RVPopoverWindow *) { return nullptr; }
};

class RVPopoverWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr qreal arrowIndicatorHeight() { return 10; }
    // How long the body takes to glide to a better place after a drag.
    static constexpr int ReplacementAnimationMilliseconds = 500;

    RVPopoverWindow();
    ~RVPopoverWindow() override;

    RVPopoverWindowDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(RVPopoverWindowDelegate *delegate) { m_delegate.reset(delegate); }

    // The toolbar's sidebar button reaches the popover through the window: its action travels up
    // the widget chain, and the drawer belongs to the popover.
    Q_INVOKABLE void toggleSidebarVisibility(QObject *sender);

    // The body: the callout background that holds the content.
    RVPopoverBackgroundView *backgroundView() const { return m_backgroundView; }

    // The body's frame in Qt's global coordinates.
    QRectF frame() const { return m_frame; }
    // During a drag at an edge only the size counts; the place comes from the anchor.
    void setFrame(const QRectF &frame, bool display);
    // The frame the body should have for a size: hung under the anchor, the arrow placed so that
    // the body fits on the anchor's screen. May choose a new arrow position (and then a narrower
    // width when the body would start left of the screen).
    QRectF frameForSize(QSizeF size);

    // The body's top-left corner for an arrow position and a size; (0, 0) for an unknown position.
    QPointF computedOriginForCalloutPosition(int position, QSizeF size) const;
    int determineBestCalloutPositionForScreenLocationAssumingSize(QSizeF size) const;
    // Only the screen's right edge is tested; without a screen the bound is 0.
    bool willProposedCalloutPositionFitInScreen(int position,
                                                const std::optional<ScreenFrame> &screen,
                                                QSizeF size) const;

    // Where the content goes in the body: below the arrow band when the arrow is on top.
    QPointF originForInnerPopoverContentView() const;
    int popoverArrowPosition() const;
    int popoverArrowDirection() const;

    PopoverAnchor *anchorToViewDuringResize() const { return m_anchor.get(); }
    void setAnchorToViewDuringResize(PopoverAnchor *anchor);
    std::optional<QRectF> anchorViewsRectInScreenCoordinates() const;
    bool doesAnchorToViewDuringResizeHaveScreen() const;
    // The primary screen, none when there is no screen.
    static std::optional<ScreenFrame> fallbackScreenForPositioning();
    // The screen the body is on.
    std::optional<ScreenFrame> screenFrame() const;

    QColor contentViewBackgroundColor() const;
    void setContentViewBackgroundColor(const QColor &color);

    bool shouldAutomaticallyEndFieldEditorEditingSessionWhenWindowResignsKey() const
    {
        return m_shouldAutomaticallyEndFieldEditorEditingSessionWhenWindowResignsKey;
    }
    void setShouldAutomaticallyEndFieldEditorEditingSessionWhenWindowResignsKey(bool flag)
    {
        m_shouldAutomaticallyEndFieldEditorEditingSessionWhenWindowResignsKey = flag;
    }

    // Limits of a drag at an edge; a maximum dimension of 0 means no limit.
    QSizeF minSize() const { return m_minSize; }
    void setMinSize(QSizeF size) { m_minSize = size; }
    QSizeF maxSize() const { return m_maxSize; }
    void setMaxSize(QSizeF size) { m_maxSize = size; }
    // Whether the body's free edges can be dragged.
    bool isResizable() const { return m_resizable; }
    void setResizable(bool resizable);
    bool inLiveResize() const { return m_inLiveResize; }
    // The widest the body can be during a drag without its right edge passing maxX, as the
    // drag places it.
    qreal widestWidthWithinRightEdge(qreal maxX) const;
    // False while a drag at the right edge is refused (the arrow sits near the right end, so the
    // right edge is pinned to the anchor). Asked for each step of a drag.
    bool shouldPopoverPermitResizeForCurrentState();

    // Space at the window's left for the drawer's panel; the body keeps its place on screen.
    // `drawerArea` (window coordinates) is the part of it the panel covers; none means all of it.
    qreal leftInset() const { return m_leftInset; }
    void setLeftInset(qreal inset, const QRect &drawerArea = QRect());
    // Room the body keeps free between its left edge and its screen's, for an open drawer, as far
    // as the screen's width allows.
    qreal reservedLeftRoom() const { return m_reservedLeftRoom; }
    void setReservedLeftRoom(qreal room) { m_reservedLeftRoom = room; }
    // Room the window keeps left of the body whatever the drawer's panel covers of it, 0 for
    // none: held while a drawer slides, so that the window keeps its frame meanwhile and the body
    // does not jump each step while the window system catches up with a new window frame. What
    // the panel does not cover of it shows nothing and takes no clicks.
    void holdLeftRoom(qreal room);
    // How far the window reaches left of the body with a drawer's panel `inset` wide.
    qreal leftRoomForInset(qreal inset) const { return std::max(inset, m_heldLeftRoom); }

    // The visible window-modal dialogs over this window.
    QList<QWidget *> sheets() const;
    // Places a sheet where the delegate wants it.
    void positionSheet(QWidget *sheet);

    // The drag at an edge, as the edge handles drive it (global positions).
    void beginLiveResize(Qt::Edges edges, QPointF globalPosition);
    void continueLiveResize(QPointF globalPosition);
    void endLiveResize();

    // Closes as a close by the window manager would (the delegate hears of it), but only hides
    // the window, so that the next show reuses its native window.
    void closeWindow();

Q_SIGNALS:
    // The body moved or changed its size.
    void frameDidChange();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QRectF anchorRectForPositioning() const;
    std::optional<ScreenFrame> anchorScreen(const QRectF &anchorRect) const;
    void updateArrowDirection(const QRectF &anchorRect);
    void applyGeometry();
    void updateMask();
    void layoutEdgeHandles();
    void noteScreen();
    void windowDidEndLiveResizeNotification();
    void undoOrRedo(bool redo);
    void willClose();

    bool tempDisableResizeRightEdge = false;
    bool m_shouldAutomaticallyEndFieldEditorEditingSessionWhenWindowResignsKey = false;
    platform::WeakInterface<PopoverAnchor> m_anchor;

    platform::WeakInterface<RVPopoverWindowDelegate> m_delegate;
    RVPopoverBackgroundView *m_backgroundView = nullptr;
    QList<QWidget *> m_edgeHandles;
    QVariantAnimation *m_placementAnimation = nullptr;
    QRectF m_frame;
    qreal m_leftInset = 0;
    QRect m_leftInsetArea;
    qreal m_reservedLeftRoom = 0;
    qreal m_heldLeftRoom = 0;
    QSizeF m_minSize;
    QSizeF m_maxSize;
    bool m_resizable = true;
    // Without a compositing manager the callout is cut out with a mask.
    bool m_translucent = false;
    QRegion m_maskRegion;
    bool m_inLiveResize = false;
    Qt::Edges m_liveResizeEdges;
    QRectF m_liveResizeStartFrame;
    QPointF m_liveResizeStartMouse;
    std::optional<QString> m_screenName;
};

// What the popover needs of its sidebar drawer, a panel that slides out of one edge of the popover
// body, and what the drawer tells its delegate. The drawer itself implements PopoverDrawer.
#pragma once

#include <QSizeF>

#include <functional>
#include <memory>

class QWidget;
class PopoverDrawer;
class RVPopoverWindow;

// Edges of a rectangle, by the values settings and callers use.
enum class LHRectEdge : int { MinX = 0, MinY = 1, MaxX = 2, MaxY = 3 };

// Every method is optional; the defaults behave as a delegate that does not answer.
class LHDrawerDelegate
{
public:
    virtual ~LHDrawerDelegate() = default;

    // False cancels an open.
    virtual bool drawerShouldOpen(PopoverDrawer *) { return true; }
    // False cancels a close; the drawer goes back to its open frame.
    virtual bool drawerShouldClose(PopoverDrawer *) { return true; }
    // The size to use while the user drags the drawer's edge.
    virtual QSizeF drawerWillResizeContents(PopoverDrawer *, QSizeF proposedSize)
    {
        return proposedSize;
    }
    virtual void drawerWillOpen(PopoverDrawer *) { }
    virtual void drawerDidOpen(PopoverDrawer *) { }
    virtual void drawerWillClose(PopoverDrawer *) { }
    virtual void drawerDidClose(PopoverDrawer *) { }
};

class PopoverDrawer
{
public:
    enum State : int { Closed = 0, Opening = 1, Open = 2, Closing = 3 };

    virtual ~PopoverDrawer() = default;

    virtual State state() const = 0;
    virtual void openOnEdge(LHRectEdge edge) = 0;
    virtual void close() = 0;

    virtual QWidget *contentView() const = 0;
    virtual void setContentView(QWidget *view) = 0;
    virtual QSizeF contentSize() const = 0;
    virtual void setContentSize(QSizeF size) = 0;
    // Space left free along the parent's edge: leading at the top, trailing at the bottom.
    virtual qreal leadingOffset() const = 0;
    virtual void setLeadingOffset(qreal offset) = 0;
    virtual qreal trailingOffset() const = 0;
    virtual void setTrailingOffset(qreal offset) = 0;

    // The dark appearance; false inherits the parent's.
    virtual bool isAppearanceDark() const = 0;
    virtual void setAppearanceDark(bool dark) = 0;

    virtual bool isOnActiveSpace() const = 0;
    // Attaches an open drawer to its parent again after they ended up on different desktops.
    virtual void noteActiveSpaceChangeInconsistencyWithParentWindow() = 0;

    // Held weakly: the delegate clears itself before it goes.
    virtual LHDrawerDelegate *delegate() const = 0;
    virtual void setDelegate(LHDrawerDelegate *delegate) = 0;
};

// Makes a closed drawer of the content size on the edge of the popover window; nullptr when there
// is no drawer to be had.
using PopoverDrawerFactory = std::function<std::unique_ptr<PopoverDrawer>(
    QSizeF contentSize, LHRectEdge edge, RVPopoverWindow *parentWindow)>;

// What the popover tells its delegate and asks of it. Every method is optional; the defaults
// behave as a delegate that does not answer.
#pragma once

#include <QRectF>

class PopoverUndoManager;
class QWidget;
class RVPopover;

class RVPopoverDelegate
{
public:
    virtual ~RVPopoverDelegate() = default;

    virtual void popoverWillShow(RVPopover *) { }
    // The window is on screen and the content placed; the drawer is not updated yet.
    virtual void popoverDidShow(RVPopover *) { }
    virtual void popoverWillClose(RVPopover *) { }
    // The popover is no longer shown.
    virtual void popoverDidClose(RVPopover *) { }
    // False keeps the popover open when it is asked to close.
    virtual bool popoverShouldClose(RVPopover *) { return true; }
    // The size the user chose is stored by now.
    virtual void popoverDidEndLiveResize(RVPopover *) { }
    // Where a sheet goes, in body coordinates; `rect` already lies below the arrow band.
    virtual QRectF popoverWillPositionSheetUsingRect(RVPopover *, QWidget *, const QRectF &rect)
    {
        return rect;
    }
    // The undo manager for the popover window's Undo and Redo; nullptr when there is none.
    virtual PopoverUndoManager *popoverWillReturnUndoManager(RVPopover *) { return nullptr; }
};

// The undo manager the popover window's Undo and Redo keys ask: its delegate's, if any.
#pragma once

class PopoverUndoManager
{
public:
    virtual ~PopoverUndoManager() = default;

    virtual bool canUndo() const = 0;
    virtual bool canRedo() const = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;
};

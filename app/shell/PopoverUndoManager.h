// The undo manager the popover window's Undo and Redo keys ask: its delegate's, if any.
#pragma once

#include <QString>

// Why Undo or Redo is refused, for the alert that says so; an empty message when there is
// nothing to tell (nothing to undo, or the step may run).
struct PopoverUndoRefusal
{
    QString message;
    QString reason;
};

class PopoverUndoManager
{
public:
    virtual ~PopoverUndoManager() = default;

    virtual bool canUndo() const = 0;
    virtual bool canRedo() const = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;
    // Asked before canUndo() or canRedo(), whose check may replace or drop a refused step.
    virtual PopoverUndoRefusal refusal(bool redo) const = 0;
};

/*
 * Translates between stored drag masks and Qt's drop actions, with one pair of functions for whole
 * masks and one for single actions, and narrows a mask by the modifier keys held. Only the copy
 * and move bits cross over; other mask bits and Qt's link action are dropped. The functions keep
 * no state.
 */
#include "DragOperations.h"

namespace platform {

Qt::DropAction dropActionForDragOperation(DragOperation operation)
{
    if (operation & DragOperationMove)
        return Qt::MoveAction;
    if (operation & DragOperationCopy)
        return Qt::CopyAction;
    return Qt::IgnoreAction;
}

Qt::DropActions dropActionsForDragOperationMask(DragOperation mask)
{
    Qt::DropActions actions;
    if (mask & DragOperationCopy)
        actions |= Qt::CopyAction;
    if (mask & DragOperationMove)
        actions |= Qt::MoveAction;
    return actions;
}

DragOperation dragOperationMaskForDropActions(Qt::DropActions actions)
{
    DragOperation mask = DragOperationNone;
    if (actions & Qt::CopyAction)
        mask |= DragOperationCopy;
    if (actions & Qt::MoveAction)
        mask |= DragOperationMove;
    return mask;
}

DragOperation dragOperationForDropAction(Qt::DropAction action)
{
    switch (action) {
    case Qt::CopyAction:
        return DragOperationCopy;
    case Qt::MoveAction:
        return DragOperationMove;
    default:
        return DragOperationNone;
    }
}

DragOperation dragOperationMaskForModifiers(DragOperation mask, Qt::KeyboardModifiers modifiers)
{
    const bool copy = modifiers & Qt::ControlModifier;
    const bool move = modifiers & Qt::ShiftModifier;
    // Ctrl on a mask that allows moving alone gives 16 & 1 = 0, so the drag offers nothing rather
    // than falling back to a move.
    if (copy && !move)
        return mask & DragOperationCopy;
    if (move && !copy)
        return mask & DragOperationMove;
    return mask;
}

} // namespace platform

// Drag operations as the rest of the code speaks of them (none 0, copy 1, move 16), the Qt drop
// actions they travel as, and the one table of modifier keys for drags: Ctrl asks for a copy and
// Shift for a move, as Linux file managers do.
#pragma once

#include "lhplatform_export.h"

#include <QtGlobal>
#include <qnamespace.h>

namespace platform {

using DragOperation = quint64;

inline constexpr DragOperation DragOperationNone = 0;
inline constexpr DragOperation DragOperationCopy = 1;
inline constexpr DragOperation DragOperationMove = 16;
inline constexpr DragOperation DragOperationEvery = ~DragOperation(0);

// The one action an answer stands for: a move when it allows moving, else a copy when it allows
// copying, else none.
LHPLATFORM_EXPORT Qt::DropAction dropActionForDragOperation(DragOperation operation);
LHPLATFORM_EXPORT Qt::DropActions dropActionsForDragOperationMask(DragOperation mask);
LHPLATFORM_EXPORT DragOperation dragOperationMaskForDropActions(Qt::DropActions actions);
LHPLATFORM_EXPORT DragOperation dragOperationForDropAction(Qt::DropAction action);

// What a drag offers while these modifier keys are held: Ctrl keeps only copying, Shift only
// moving. Both together, or neither, leave the mask as it is.
LHPLATFORM_EXPORT DragOperation dragOperationMaskForModifiers(DragOperation mask,
                                                              Qt::KeyboardModifiers modifiers);

} // namespace platform

// Cursors of the kit.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include <QCursor>

// The cursor a drop target shows when it refuses a drop: the kit's image
// "NotAllowedCursorImage" with its hot spot at the top-left corner. A new cursor on each call.
LHFILEMANAGERAPPLICATIONKIT_EXPORT QCursor lhfmk_notAllowedCursor();

// Application-wide images of the kit.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

class QPixmap;

// A transparent 1 x 1 image, made on first use and kept for the process: drags that must show
// no picture use it. Main thread only.
LHFILEMANAGERAPPLICATIONKIT_EXPORT const QPixmap &lhfmk_EmtpyDragImage();

// The folder views describe frames with the origin at the bottom left of the parent and y
// growing upward; Qt places children from the top left. These two functions are the one place
// where the display layer converts between them.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include <QRectF>

class QWidget;

// `widget`'s frame in its parent, y-up.
LHFILEMANAGERAPPLICATIONKIT_EXPORT QRectF frameInSuperview(const QWidget *widget);
// Places `widget` at `frame` (y-up) in its parent, rounded to whole pixels.
LHFILEMANAGERAPPLICATIONKIT_EXPORT void setFrameInSuperview(QWidget *widget, const QRectF &frame);
// A y-up frame inside a parent `parentHeight` high, in Qt's coordinates.
LHFILEMANAGERAPPLICATIONKIT_EXPORT QRectF flippedFrame(const QRectF &frame, qreal parentHeight);

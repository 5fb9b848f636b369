// Rectangle helpers of the grid. The cell's layout rules speak of frames with y growing upwards
// from the bottom edge of the enclosing view; Qt paints with y growing downwards. Frames computed
// by those rules pass through this one conversion (it is its own inverse).
#pragma once

#include <QPointF>
#include <QRectF>

inline QRectF lhibvk_rectFromBottomUp(const QRectF &rect, qreal containerHeight)
{
    return QRectF(rect.x(), containerHeight - rect.y() - rect.height(), rect.width(),
                  rect.height());
}

inline QPointF lhibvk_pointFromBottomUp(const QPointF &point, qreal containerHeight)
{
    return QPointF(point.x(), containerHeight - point.y());
}

// The empty frame that stands for "no frame" (no header, no footer, no target).
inline bool lhibvk_isZeroRect(const QRectF &rect)
{
    return rect.x() == 0 && rect.y() == 0 && rect.width() == 0 && rect.height() == 0;
}

// Points on the right or bottom edge lie outside, as for every rectangle test of the targeting.
inline bool lhibvk_pointInRect(const QPointF &point, const QRectF &rect)
{
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top() &&
        point.y() < rect.bottom();
}

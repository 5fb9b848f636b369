// The cell's layout rules speak of frames with y growing upwards from the bottom edge of the
// enclosing view; Qt paints with y growing downwards. Frames computed by those rules pass
// through this one conversion (it is its own inverse).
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

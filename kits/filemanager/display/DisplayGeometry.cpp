/*
 * Flips frames between y-up and Qt's y-down coordinates; x and size pass through unchanged.
 */
#include "DisplayGeometry.h"

#include <QWidget>

namespace {

qreal parentHeightOf(const QWidget *widget)
{
    return widget->parentWidget() ? widget->parentWidget()->height() : 0;
}

} // namespace

QRectF flippedFrame(const QRectF &frame, qreal parentHeight)
{
    // In a parent 100 high, y 10 with height 20 becomes 70, and 70 becomes 10 again.
    return {frame.x(), parentHeight - frame.y() - frame.height(), frame.width(), frame.height()};
}

QRectF frameInSuperview(const QWidget *widget)
{
    // The conversion is its own inverse.
    return flippedFrame(QRectF(widget->geometry()), parentHeightOf(widget));
}

void setFrameInSuperview(QWidget *widget, const QRectF &frame)
{
    widget->setGeometry(flippedFrame(frame, parentHeightOf(widget)).toRect());
}

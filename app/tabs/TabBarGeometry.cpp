/*
 * Converts between Qt's y-down widget geometry and y-up frames with one flip that is its own
 * inverse.
 */
#include "tabs/TabBarGeometry.h"

#include <QCoreApplication>
#include <QResizeEvent>
#include <QWidget>

QRectF lhtb_flipped(const QRectF &rect, qreal height)
{
    // In a height of 100, y 10 with height 20 gives 70, and flipping 70 gives 10 again.
    return {rect.x(), height - rect.y() - rect.height(), rect.width(), rect.height()};
}

QRectF lhtb_frame(const QWidget *widget)
{
    const qreal parentHeight = widget->parentWidget() ? widget->parentWidget()->height() : 0;
    return lhtb_flipped(QRectF(widget->geometry()), parentHeight);
}

void lhtb_setFrame(QWidget *widget, const QRectF &frame)
{
    const qreal parentHeight = widget->parentWidget() ? widget->parentWidget()->height() : 0;
    const QSize oldSize = widget->size();
    widget->setGeometry(lhtb_flipped(frame, parentHeight).toRect());
    // Qt holds back a hidden widget's resize event until it is shown.
    if (!widget->isVisible() && widget->size() != oldSize) {
        QResizeEvent event(widget->size(), oldSize);
        QCoreApplication::sendEvent(widget, &event);
    }
}

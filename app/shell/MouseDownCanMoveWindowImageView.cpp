/*
 * A left press is offered to the windowing system as a window move; other presses, and declined
 * ones, get the label's usual handling.
 */
#include "shell/MouseDownCanMoveWindowImageView.h"

#include <QMouseEvent>
#include <QWindow>

MouseDownCanMoveWindowImageView::MouseDownCanMoveWindowImageView(QWidget *parent)
    : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
}

void MouseDownCanMoveWindowImageView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // Null until the top-level widget has a native window.
        QWindow *handle = window()->windowHandle();
        // The window manager takes over the drag where it can.
        if (handle && handle->startSystemMove()) {
            event->accept();
            return;
        }
    }
    QLabel::mousePressEvent(event);
}

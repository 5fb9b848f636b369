/*
 * Paints a widget's optional background colour, which the setter and the paint handler share under
 * a lock, and hands a left press to the window system as a window move when the flag allows it.
 */
#include "shell/RVView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

RVView::RVView(QWidget *parent)
    : QWidget(parent)
{ }

QColor RVView::backgroundColor() const
{
    std::lock_guard lock(m_lock);
    return m_backgroundColor;
}

void RVView::setBackgroundColor(const QColor &color)
{
    {
        std::lock_guard lock(m_lock);
        m_backgroundColor = color;
    }
    update();
}

void RVView::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    const QColor color = backgroundColor();
    if (color.isValid()) {
        QPainter painter(this);
        painter.fillRect(rect(), color);
    }
}

void RVView::mousePressEvent(QMouseEvent *event)
{
    if (m_mouseDownCanMoveWindowStorage && event->button() == Qt::LeftButton) {
        // windowHandle() is null until the window has a native counterpart, hence the test before
        // the move.
        QWindow *handle = window()->windowHandle();
        // Where the window manager cannot take over the drag, the press is an ordinary one.
        if (handle && handle->startSystemMove()) {
            event->accept();
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

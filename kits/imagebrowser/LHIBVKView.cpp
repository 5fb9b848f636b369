#include "LHIBVKView.h"

#include "LHIBVKColors.h"

#include <QMutexLocker>
#include <QPainter>
#include <QPen>

LHIBVKView::LHIBVKView(QWidget *parent)
    : QWidget(parent)
{ }

QColor LHIBVKView::backgroundColor() const
{
    QMutexLocker locker(&m_mutex);
    return _backgroundColor;
}

void LHIBVKView::setBackgroundColor(const QColor &color)
{
    {
        QMutexLocker locker(&m_mutex);
        if (_backgroundColor == color)
            return;
        _backgroundColor = color;
    }
    update();
}

void LHIBVKView::paintEvent(QPaintEvent *)
{
    const QColor color = backgroundColor();
    if (!color.isValid())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), color);
}

LHIBVKFocusRingView::LHIBVKFocusRingView(QWidget *parent)
    : QWidget(parent)
{
    // An overlay: clicks and drags go to the grid beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void LHIBVKFocusRingView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QPen pen(lhibvk_focusRingColor(), LineWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on the bounds: half of it lies inside the view.
    painter.drawRect(QRectF(rect()));
}

/*
 * Paints a view's background from a colour guarded by a lock, so another thread may set it while
 * the main thread paints.
 */
#include "LHFMAKView.h"

#include "platform/runtime/MainQueue.h"

#include <QMutexLocker>
#include <QPainter>

LHFMAKView::LHFMAKView(QWidget *parent)
    : QWidget(parent)
{ }

QColor LHFMAKView::backgroundColor() const
{
    QMutexLocker locker(&m_lock);
    return _backgroundColor;
}

void LHFMAKView::setBackgroundColor(const QColor &color)
{
    {
        // The lock ends with this block, before the repaint is requested: paintEvent() takes the
        // same non-recursive mutex through backgroundColor().
        QMutexLocker locker(&m_lock);
        _backgroundColor = color;
    }
    // The whole view, not only what changed: the colour covers all of it.
    if (platform::isMainThread())
        update();
    else
        QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
}

void LHFMAKView::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    const QColor color = backgroundColor();
    if (!color.isValid())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), color);
}

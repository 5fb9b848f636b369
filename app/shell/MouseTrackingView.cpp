/*
 * Enter and leave events get the base widget's handling first, then go to the delegate, if there
 * is one, together with the view itself.
 */
#include "shell/MouseTrackingView.h"

#include <QEnterEvent>

MouseTrackingView::MouseTrackingView(QWidget *parent)
    : QWidget(parent)
{ }

void MouseTrackingView::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (MouseTrackingViewDelegate *delegate = m_delegate.get())
        delegate->mouseTrackingViewDetectedMouseEnteredEvent(event, this);
}

void MouseTrackingView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (MouseTrackingViewDelegate *delegate = m_delegate.get())
        delegate->mouseTrackingViewDetectedMouseExitedEvent(event, this);
}

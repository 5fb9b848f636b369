/*
 * While a view is registered, this object sits on the application as an event filter and sees
 * mouse presses before the widgets they are meant for. Left presses on widgets go to
 * handleMouseDown(), which drops repeats, checks window and position against the view, and returns
 * the delegate's answer as the filter's result. Unregistering, also done by the destructor, takes
 * the filter off again.
 */
#include "_LHVBTKLocalMouseDownEventDispatcher.h"

#include <QCoreApplication>
#include <QMouseEvent>

_LHVBTKLocalMouseDownEventDispatcherDelegate::~_LHVBTKLocalMouseDownEventDispatcherDelegate() =
    default;

_LHVBTKLocalMouseDownEventDispatcher::_LHVBTKLocalMouseDownEventDispatcher(
    _LHVBTKLocalMouseDownEventDispatcherDelegate *delegate, QObject *parent)
    : QObject(parent)
{
    _delegate.reset(delegate);
}

_LHVBTKLocalMouseDownEventDispatcher::~_LHVBTKLocalMouseDownEventDispatcher()
{
    unregisterMouseEventDispatcher();
}

void _LHVBTKLocalMouseDownEventDispatcher::registerMouseDownEventDispatcherWithView(QWidget *view)
{
    if (_isMouseDownEventDispatcherRegistered)
        return;
    _isMouseDownEventDispatcherRegistered = true;
    _viewRegistered = view;
    // A press remembered from an earlier registration must not hide the first one of this
    // registration.
    m_hasLast = false;
    QCoreApplication::instance()->installEventFilter(this);
    _localMouseDownMonitor = true;
}

void _LHVBTKLocalMouseDownEventDispatcher::unregisterMouseEventDispatcher()
{
    if (!_isMouseDownEventDispatcherRegistered)
        return;
    // instance() is null once the application object is gone, which can be so when the destructor
    // runs late.
    if (_localMouseDownMonitor && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    _localMouseDownMonitor = false;
    _isMouseDownEventDispatcherRegistered = false;
    _viewRegistered = nullptr;
}

bool _LHVBTKLocalMouseDownEventDispatcher::eventFilter(QObject *watched, QEvent *event)
{
    // The application filter sees events of windows and other objects too; the widget test is what
    // makes the cast below valid.
    if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType())
        return false;
    auto *press = static_cast<QMouseEvent *>(event);
    if (press->button() != Qt::LeftButton)
        return false;
    return handleMouseDown(static_cast<QWidget *>(watched), press);
}

bool _LHVBTKLocalMouseDownEventDispatcher::handleMouseDown(QWidget *receiver, QMouseEvent *event)
{
    // The copies sent on to parent widgets share time and position with the first event, so the
    // two together identify a press.
    if (m_hasLast && event->timestamp() == m_lastTimestamp &&
        event->globalPosition() == m_lastGlobalPosition)
        return false;
    m_hasLast = true;
    m_lastTimestamp = event->timestamp();
    m_lastGlobalPosition = event->globalPosition();

    QWidget *view = _viewRegistered;
    // Another window may lie over the view, so a matching position alone does not make it a press
    // on the view.
    if (!view || receiver->window() != view->window())
        return false;
    QWidget *superview = view->parentWidget();
    const QPoint global = event->globalPosition().toPoint();
    // The point is mapped to the space the frame is in: geometry() is in the parent's coordinates,
    // rect() in the view's own. A 50×30 view at (100, 20) takes parent points from (100, 20) to
    // (149, 49).
    const QPoint point = superview ? superview->mapFromGlobal(global) : view->mapFromGlobal(global);
    const QRect frame = superview ? view->geometry() : view->rect();
    if (!frame.contains(point))
        return false;
    _LHVBTKLocalMouseDownEventDispatcherDelegate *delegate = _delegate.get();
    return delegate && delegate->mouseDownEventDispatcherDetectedEvent(this, event);
}

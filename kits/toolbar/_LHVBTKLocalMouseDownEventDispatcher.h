// Watches the application's left-button presses for one widget and hands those that land on it
// to a delegate, which may swallow them. The toolbar starts its item drags from it while its
// customization palette is up.
#pragma once

#include "lhviewbasedtoolbarkit_export.h"

#include "platform/runtime/WeakInterface.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

class QMouseEvent;
class _LHVBTKLocalMouseDownEventDispatcher;

class LHVIEWBASEDTOOLBARKIT_EXPORT _LHVBTKLocalMouseDownEventDispatcherDelegate
{
public:
    virtual ~_LHVBTKLocalMouseDownEventDispatcherDelegate();
    // True swallows the press; false lets it go on to its own widget.
    virtual bool
    mouseDownEventDispatcherDetectedEvent(_LHVBTKLocalMouseDownEventDispatcher *dispatcher,
                                          QMouseEvent *event) = 0;
};

class LHVIEWBASEDTOOLBARKIT_EXPORT _LHVBTKLocalMouseDownEventDispatcher : public QObject
{
    Q_OBJECT

public:
    // The delegate is held weakly; the parent (the toolbar) ends the dispatcher with itself.
    explicit _LHVBTKLocalMouseDownEventDispatcher(
        _LHVBTKLocalMouseDownEventDispatcherDelegate *delegate, QObject *parent = nullptr);
    ~_LHVBTKLocalMouseDownEventDispatcher() override;

    // Ignored while registered.
    void registerMouseDownEventDispatcherWithView(QWidget *view);
    void unregisterMouseEventDispatcher();

    bool isMouseDownEventDispatcherRegistered() const
    {
        return _isMouseDownEventDispatcherRegistered;
    }
    void setIsMouseDownEventDispatcherRegistered(bool registered)
    {
        _isMouseDownEventDispatcherRegistered = registered;
    }
    QWidget *viewRegistered() const { return _viewRegistered; }
    void setViewRegistered(QWidget *view) { _viewRegistered = view; }
    _LHVBTKLocalMouseDownEventDispatcherDelegate *delegate() const { return _delegate.get(); }
    void setDelegate(_LHVBTKLocalMouseDownEventDispatcherDelegate *delegate)
    {
        _delegate.reset(delegate);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool handleMouseDown(QWidget *receiver, QMouseEvent *event);

    bool _localMouseDownMonitor = false;
    bool _isMouseDownEventDispatcherRegistered = false;
    QPointer<QWidget> _viewRegistered;
    platform::WeakInterface<_LHVBTKLocalMouseDownEventDispatcherDelegate> _delegate;
    // A press travels up the widget tree as one event per widget; it is reported once.
    quint64 m_lastTimestamp = 0;
    QPointF m_lastGlobalPosition;
    bool m_hasLast = false;
};

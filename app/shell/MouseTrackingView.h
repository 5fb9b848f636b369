// A view that tells its delegate when the mouse enters and leaves it.
#pragma once

#include "platform/runtime/WeakInterface.h"

#include <QWidget>

class QEnterEvent;
class QEvent;
// Declared early because the delegate's methods name the view before its class is defined.
class MouseTrackingView;

// Both methods are pure virtual, so an implementer must define each, even with an empty body. The
// event belongs to Qt and must not be kept after the call returns.
class MouseTrackingViewDelegate
{
public:
    virtual ~MouseTrackingViewDelegate() = default;
    virtual void mouseTrackingViewDetectedMouseEnteredEvent(QEnterEvent *event,
                                                            MouseTrackingView *trackingView) = 0;
    virtual void mouseTrackingViewDetectedMouseExitedEvent(QEvent *event,
                                                           MouseTrackingView *trackingView) = 0;
};

class MouseTrackingView : public QWidget
{
    Q_OBJECT

public:
    explicit MouseTrackingView(QWidget *parent = nullptr);

    // Held weakly.
    MouseTrackingViewDelegate *delegate() const { return m_delegate.get(); }
    // Replaces the former delegate: a view reports to one at a time.
    void setDelegate(MouseTrackingViewDelegate *delegate) { m_delegate.reset(delegate); }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    platform::WeakInterface<MouseTrackingViewDelegate> m_delegate;
};

// The controller of a mouse-tracking view: it passes the mouse leaving its view on to its own
// delegate. Its view is made on first use.
#pragma once

#include "platform/runtime/WeakInterface.h"
#include "shell/MouseTrackingView.h"

#include <QObject>
#include <QPointer>

class MouseTrackingViewController;

class MouseTrackingViewControllerDelegate
{
public:
    virtual ~MouseTrackingViewControllerDelegate() = default;
    virtual void mouseTrackingViewControllerDetectedMouseExitedEvent(
        QEvent *event, MouseTrackingViewController *controller) = 0;
};

class MouseTrackingViewController : public QObject, public MouseTrackingViewDelegate
{
    Q_OBJECT

public:
    explicit MouseTrackingViewController(QObject *parent = nullptr);
    // Deletes the view unless a window has taken it in.
    ~MouseTrackingViewController() override;

    // Made and loaded on first use.
    MouseTrackingView *view();
    bool isViewLoaded() const { return !m_view.isNull(); }

    // Held weakly.
    MouseTrackingViewControllerDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(MouseTrackingViewControllerDelegate *delegate) { m_delegate.reset(delegate); }

    void mouseTrackingViewDetectedMouseEnteredEvent(QEnterEvent *event,
                                                    MouseTrackingView *trackingView) override;
    void mouseTrackingViewDetectedMouseExitedEvent(QEvent *event,
                                                   MouseTrackingView *trackingView) override;

protected:
    virtual void viewDidLoad() { }

private:
    QPointer<MouseTrackingView> m_view;
    platform::WeakInterface<MouseTrackingViewControllerDelegate> m_delegate;
};

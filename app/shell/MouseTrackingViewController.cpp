/*
 * Creates the view on demand with this controller as its delegate, so that leave events pass
 * through here while enter events stop here.
 */
#include "shell/MouseTrackingViewController.h"

MouseTrackingViewController::MouseTrackingViewController(QObject *parent)
    : QObject(parent)
{ }

MouseTrackingViewController::~MouseTrackingViewController()
{
    // The QPointer is null if a parent has already deleted the view, which prevents a second
    // deletion.
    if (m_view && !m_view->parentWidget())
        delete m_view.data();
}

MouseTrackingView *MouseTrackingViewController::view()
{
    if (!m_view) {
        m_view = new MouseTrackingView;
        // m_view is set before viewDidLoad() runs, so an override may call view() without creating
        // another view.
        m_view->setDelegate(this);
        viewDidLoad();
    }
    return m_view;
}

void MouseTrackingViewController::mouseTrackingViewDetectedMouseEnteredEvent(QEnterEvent *,
                                                                             MouseTrackingView *)
{ }

void MouseTrackingViewController::mouseTrackingViewDetectedMouseExitedEvent(QEvent *event,
                                                                            MouseTrackingView *)
{
    if (MouseTrackingViewControllerDelegate *delegate = m_delegate.get())
        delegate->mouseTrackingViewControllerDetectedMouseExitedEvent(event, this);
}

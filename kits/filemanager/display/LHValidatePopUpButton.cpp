/*
 * Enables or disables a pop-up button each time its window reports an update. The button observes
 * one window at a time: event() calls viewDidMoveToWindow() when the window may have changed,
 * which moves the registration, and each notice then leads to isActionValid(). That looks up the
 * receiver just as sendAction() does, from the same action, target and sender.
 */
#include "LHValidatePopUpButton.h"

#include "platform/desktop/ResponderChain.h"
#include "platform/desktop/UserInterfaceValidations.h"
#include "platform/desktop/WindowUpdateNotifier.h"

#include <QEvent>

LHValidatePopUpButton::LHValidatePopUpButton(QWidget *parent)
    : QToolButton(parent)
{
    platform::WindowUpdateNotifier::instance();
    setPopupMode(QToolButton::InstantPopup);
    viewDidMoveToWindow();
}

LHValidatePopUpButton::~LHValidatePopUpButton()
{
    // The observer's lambda holds this button's pointer, so it must go with the button.
    platform::NotificationCenter::defaultCenter().removeObserver(m_windowUpdateToken);
}

bool LHValidatePopUpButton::sendAction()
{
    return platform::ResponderChain::sendAction(m_action, m_target, this);
}

bool LHValidatePopUpButton::isActionValid()
{
    QObject *receiver = platform::ResponderChain::targetForAction(m_action, m_target, this);
    if (!receiver)
        return false;
    // A receiver that does no validation of its own counts as accepting the action.
    if (auto *validator = dynamic_cast<platform::UserInterfaceValidations *>(receiver))
        return validator->validateUserInterfaceItem(*this);
    return true;
}

void LHValidatePopUpButton::viewDidMoveToWindow()
{
    QWidget *current = window();
    // Repeated calls for the same window, as on each show, keep the registration they have.
    if (current == m_observedWindow && m_windowUpdateToken.isValid())
        return;
    platform::NotificationCenter &center = platform::NotificationCenter::defaultCenter();
    // The member is emptied before the new registration, so it stays empty if there is no window
    // to observe.
    center.removeObserver(std::exchange(m_windowUpdateToken, {}));
    m_observedWindow = current;
    if (!current)
        return;
    m_windowUpdateToken = center.addObserver(
        QString::fromLatin1(platform::WindowDidUpdateNotification), current,
        [this](const platform::Notification &note) { windowDidUpdateNotification(note); }, this);
}

void LHValidatePopUpButton::windowDidUpdateNotification(const platform::Notification &notification)
{
    QWidget *myWindow = window();
    if (notification.object != static_cast<const void *>(myWindow))
        return;
    // A hidden button, or one in a hidden part of its window, keeps its state.
    if (myWindow != this ? !isVisibleTo(myWindow) : isHidden())
        return;
    setEnabled(isActionValid());
}

bool LHValidatePopUpButton::event(QEvent *event)
{
    const bool handled = QToolButton::event(event);
    // The window changes with a new parent of the button or of an ancestor; either way the
    // button is shown again afterwards.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        viewDidMoveToWindow();
    return handled;
}

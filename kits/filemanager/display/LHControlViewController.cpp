/*
 * Creates a controller's view on demand and turns the Qt events of that view into layout hooks.
 * The controller is an event filter on its view, so showing, hiding, moving and resizing reach it
 * without a widget subclass. Showing lays the view out and opens the period in which frame changes
 * cause a new layout; hiding ends it.
 */
#include "LHControlViewController.h"

#include "platform/desktop/Alert.h"

#include <QEvent>

LHControlViewController::LHControlViewController(QObject *parent)
    : QObject(parent)
{ }

LHControlViewController::~LHControlViewController()
{
    // The guarded pointer reads null once a parent widget has deleted the view, so it is not
    // deleted twice.
    if (m_view) {
        m_view->removeEventFilter(this);
        if (!m_view->parent())
            delete m_view.data();
    }
}

QWidget *LHControlViewController::view()
{
    if (!m_view) {
        m_view = loadView();
        m_view->installEventFilter(this);
        // The view is stored by now, so an override that calls view() gets it instead of loading a
        // second one.
        viewDidLoad();
    }
    return m_view;
}

QWidget *LHControlViewController::window() const
{
    if (!m_view)
        return nullptr;
    // A view nobody placed and nobody shows is in no window yet.
    if (!m_view->parentWidget() && !m_view->isVisible())
        return nullptr;
    return m_view->window();
}

void LHControlViewController::relayoutInterface() { }

void LHControlViewController::showAlertWithTitleInformativeText(const QString &title,
                                                                const QString &informativeText)
{
    platform::Alert alert;
    if (!title.isNull())
        alert.setMessageText(title);
    if (!informativeText.isNull())
        alert.setInformativeText(informativeText);
    alert.setFloating(true);
    alert.runModal();
}

QWidget *LHControlViewController::loadView()
{
    return new QWidget;
}

void LHControlViewController::viewDidLoad() { }

void LHControlViewController::viewWillAppear()
{
    m_observesFrameChanges = true;
    relayoutInterface();
}

void LHControlViewController::viewDidDisappear()
{
    m_observesFrameChanges = false;
}

void LHControlViewController::viewFrameDidChangeNotification()
{
    relayoutInterface();
}

bool LHControlViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view) {
        switch (event->type()) {
        case QEvent::Show:
            viewWillAppear();
            break;
        case QEvent::Hide:
            viewDidDisappear();
            break;
        case QEvent::Resize:
        case QEvent::Move:
            if (m_observesFrameChanges)
                viewFrameDidChangeNotification();
            break;
        default:
            break;
        }
    }
    // The base returns false, so the view still handles the event itself.
    return QObject::eventFilter(watched, event);
}

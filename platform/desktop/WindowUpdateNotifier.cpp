/*
 * Collects the need for an update while events are handled and acts on it when the event loop is
 * about to wait. An event filter on the application object raises m_needsUpdate, and the
 * dispatcher's aboutToBlock signal runs updateWindows(), which lowers it and posts the notices.
 * However many events came in between, they lead to one round.
 */
#include "WindowUpdateNotifier.h"

#include "platform/runtime/NotificationCenter.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace platform {

WindowUpdateNotifier *WindowUpdateNotifier::instance()
{
    // The notifier is a child of the application object and dies with it; the guarded pointer then
    // turns null, and the next call makes a new one for the new application.
    static QPointer<WindowUpdateNotifier> notifier;
    if (!notifier) {
        QCoreApplication *app = QCoreApplication::instance();
        Q_ASSERT_X(app, "WindowUpdateNotifier", "needs a QApplication");
        notifier = new WindowUpdateNotifier(app);
    }
    return notifier;
}

WindowUpdateNotifier::WindowUpdateNotifier(QObject *parent)
    : QObject(parent)
{
    // A filter on the application object sees the events of other objects too, before they get
    // them.
    parent->installEventFilter(this);
    if (auto *dispatcher = QAbstractEventDispatcher::instance(parent->thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                &WindowUpdateNotifier::updateWindows);
}

void WindowUpdateNotifier::setWindowsNeedUpdate()
{
    m_needsUpdate = true;
    // Make sure the event loop turns once more even when nothing else is pending.
    if (auto *dispatcher = QAbstractEventDispatcher::instance(thread()))
        dispatcher->wakeUp();
}

bool WindowUpdateNotifier::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::TouchEnd:
    case QEvent::Drop:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::ApplicationStateChange:
        // What the update itself shows or hides does not ask for another one.
        if (!m_updating)
            m_needsUpdate = true;
        break;
    default:
        break;
    }
    // The event is only observed: the base class returns false, so it goes on to its receiver.
    return QObject::eventFilter(watched, event);
}

void WindowUpdateNotifier::updateWindows()
{
    // An observer that runs a nested event loop brings aboutToBlock here again; m_updating stops a
    // second round inside the first.
    if (!m_needsUpdate || m_updating)
        return;
    // Lowered before posting, so that a setWindowsNeedUpdate() call from an observer survives and
    // leads to another round.
    m_needsUpdate = false;
    m_updating = true;
    QList<QPointer<QWidget>> windows;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible())
            windows.append(widget);
    }
    NotificationCenter &center = NotificationCenter::defaultCenter();
    for (const QPointer<QWidget> &window : windows) {
        // An observer may close or delete a window that comes later in the list.
        if (window && window->isVisible())
            center.post(QString::fromLatin1(WindowDidUpdateNotification), window.data());
    }
    m_updating = false;
}

} // namespace platform

/*
 * Watches the application's events from one filter on qApp and keeps two facts from them: whether
 * the latest input was a wheel event, and how many windows a drag is over. A drop, or a leave that
 * no enter follows, ends in foreignDragEnded. The filter returns false throughout, so it takes no
 * event from its receiver.
 */
#include "tabs/LHTabBarDragMonitor.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

LHTabBarDragMonitor *LHTabBarDragMonitor::shared()
{
    // The monitor is a child of qApp and is deleted with it; the QPointer then reads null instead
    // of dangling.
    static QPointer<LHTabBarDragMonitor> monitor;
    if (!monitor)
        monitor = new LHTabBarDragMonitor(qApp);
    return monitor;
}

LHTabBarDragMonitor::LHTabBarDragMonitor(QObject *parent)
    : QObject(parent)
{
    qApp->installEventFilter(this);
}

bool LHTabBarDragMonitor::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Wheel:
        m_lastInputWasWheel = true;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        m_lastInputWasWheel = false;
        break;
    default:
        break;
    }
    // Drags reach a window first; its widgets get them afterwards.
    if (!watched->isWindowType())
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
        ++m_windowsUnderDrag;
        break;
    case QEvent::DragLeave:
        // Leaving one window for another counts 1, 0, 1, so the queued check finds 1 and stays
        // quiet.
        m_windowsUnderDrag = std::max(0, m_windowsUnderDrag - 1);
        if (!m_leaveCheckPending) {
            m_leaveCheckPending = true;
            // The next window's enter, if any, comes right after.
            QTimer::singleShot(0, this, &LHTabBarDragMonitor::checkDragLeftAllWindows);
        }
        break;
    case QEvent::Drop:
        m_windowsUnderDrag = 0;
        QTimer::singleShot(0, this, &LHTabBarDragMonitor::foreignDragEnded);
        break;
    default:
        break;
    }
    return false;
}

void LHTabBarDragMonitor::checkDragLeftAllWindows()
{
    m_leaveCheckPending = false;
    if (m_windowsUnderDrag == 0)
        Q_EMIT foreignDragEnded();
}

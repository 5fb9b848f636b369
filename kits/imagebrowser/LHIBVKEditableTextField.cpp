#include "LHIBVKEditableTextField.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>

LHIBVKEditableTextField::LHIBVKEditableTextField(QWidget *parent)
    : QLineEdit(parent)
{ }

void LHIBVKEditableTextField::endEditing()
{
    if (!m_inSession)
        return;
    m_inSession = false;
    Q_EMIT action();
}

void LHIBVKEditableTextField::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        event->accept();
        endEditing();
        return;
    case Qt::Key_Escape:
        event->accept();
        Q_EMIT cancelRequested();
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

void LHIBVKEditableTextField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // The field's own context menu and a switch to another window leave the edit running.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    // A secondary click takes the focus before it arrives; where it lands on the grid it cancels
    // the edit, so the edit ends only once the click has been handled.
    if (event->reason() == Qt::MouseFocusReason &&
        (QGuiApplication::mouseButtons() & Qt::RightButton)) {
        QMetaObject::invokeMethod(this, &LHIBVKEditableTextField::endEditing, Qt::QueuedConnection);
        return;
    }
    endEditing();
}

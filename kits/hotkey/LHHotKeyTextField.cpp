#include "LHHotKeyTextField.h"

#include "LHHotKeyStrings.h"
#include "LHHotKeyTextFieldEditor.h"
#include "platform/desktop/ResponderChain.h"
#include "platform/runtime/MainQueue.h"

#include <QEvent>
#include <QFocusEvent>

LHHotKeyTextFieldDelegate::~LHHotKeyTextFieldDelegate() = default;

std::optional<bool> LHHotKeyTextFieldDelegate::shouldHotKeyTextFieldAcceptNewHotKeyForKeyCode(
    LHHotKeyTextField *, quint64, quint64, const LHHotKeyEvent &)
{
    return std::nullopt;
}

std::optional<bool>
LHHotKeyTextFieldDelegate::shouldHotKeyTextFieldAcceptDetectedKeyPressWithNoModifierFlagsForKeyCode(
    LHHotKeyTextField *, quint64, const LHHotKeyEvent &)
{
    return std::nullopt;
}

LHHotKeyTextFieldEditor *LHHotKeyTextFieldCell::fieldEditorForView(QWidget *view)
{
    auto *field = qobject_cast<LHHotKeyTextField *>(view);
    if (!field)
        return nullptr;
    LHHotKeyTextFieldEditor *editor = HKFieldEditor();
    editor->setHotKeyField(field);
    return editor;
}

LHHotKeyTextField::LHHotKeyTextField(QWidget *parent)
    : QLineEdit(parent)
{
    // Keys are recorded, never typed: no caret, no editing of the text.
    setReadOnly(true);
    setFocusPolicy(Qt::StrongFocus);
    // A context menu would take the focus, and so end the recording, under the pointer.
    setContextMenuPolicy(Qt::NoContextMenu);
    viewDidMoveToWindow();
}

LHHotKeyTextField::~LHHotKeyTextField()
{
    if (m_observedWindow)
        m_observedWindow->removeEventFilter(this);
    LHHotKeyTextFieldEditor *editor = HKFieldEditor();
    if (editor->hotKeyField() == this)
        editor->resignFirstResponder();
}

void LHHotKeyTextField::setHotKey(const LHHotKeyPtr &hotKey)
{
    if (hotKey == _hotKey)
        return;
    _hotKey = hotKey;
    m_refusalReason.clear();
    doSetStringValueFromHotKey(hotKey);
}

void LHHotKeyTextField::setRefusalReason(const QString &reason)
{
    if (reason == m_refusalReason)
        return;
    m_refusalReason = reason;
    doSetStringValueFromHotKey(_hotKey);
}

void LHHotKeyTextField::doSetStringValueFromHotKey(const LHHotKeyPtr &hotKey)
{
    // Setting the value of a field being recorded ends that recording first. The text is shown
    // on a later turn, when the field may record again: a recording begun since then is the
    // user's next one, which neither ends nor loses its preview to this older value.
    const quint64 recording = isBeingRecorded() ? HKFieldEditor()->recordingNumber() : 0;
    platform::mainQueue().async(this, [this, hotKey, recording] {
        LHHotKeyTextFieldEditor *editor = HKFieldEditor();
        if (isBeingRecorded()) {
            if (editor->recordingNumber() != recording)
                return;
            if (hasFocus())
                clearFocus();
            else
                editor->resignFirstResponder();
        }
        QString text =
            hotKey ? LHStringFromKeyCode(hotKey->keyCode(), hotKey->modifierFlags()) : QString();
        // The reason belongs to the hot key held now, not to an older one queued before it.
        if (hotKey && hotKey == _hotKey && !m_refusalReason.isEmpty())
            text += QStringLiteral(" — ") + m_refusalReason;
        QLineEdit::setText(text);
        window()->repaint();
    });
}

bool LHHotKeyTextField::sendAction()
{
    if (m_action.isEmpty())
        return false;
    return platform::ResponderChain::sendAction(m_action, m_target, this);
}

void LHHotKeyTextField::setStringValue(const QString &string)
{
    qWarning("-[LHHotKeyTextField setStringValue:] is not what you want. Use -[LHHotKeyTextField "
             "setHotKey:] instead.");
    QLineEdit::setText(string);
}

QString LHHotKeyTextField::stringValue() const
{
    qWarning("-[LHHotKeyTextField stringValue] is not what you want. Use -[LHHotKeyTextField "
             "hotKey] instead.");
    return QLineEdit::text();
}

void LHHotKeyTextField::doWorkaroundFixOSXBugThatCouldCauseKeyEventsToBeSwallowedByUs()
{
    if (!isBeingRecorded())
        return;
    // The focus leaves the field for good, so reactivating the window does not record again.
    if (hasFocus())
        clearFocus();
    else
        HKFieldEditor()->resignFirstResponder();
    if (_hotKey)
        doSetStringValueFromHotKey(_hotKey);
}

bool LHHotKeyTextField::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        viewDidMoveToWindow();
        break;
    case QEvent::WindowDeactivate:
    case QEvent::Close:
        // The field's own window; a parent window is watched through the filter.
        if (isWindow())
            doWorkaroundFixOSXBugThatCouldCauseKeyEventsToBeSwallowedByUs();
        break;
    default:
        break;
    }
    return QLineEdit::event(event);
}

bool LHHotKeyTextField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_observedWindow &&
        (event->type() == QEvent::WindowDeactivate || event->type() == QEvent::Close)) {
        doWorkaroundFixOSXBugThatCouldCauseKeyEventsToBeSwallowedByUs();
    }
    return QLineEdit::eventFilter(watched, event);
}

void LHHotKeyTextField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (LHHotKeyTextFieldEditor *editor = LHHotKeyTextFieldCell::fieldEditorForView(this))
        editor->becomeFirstResponder();
}

void LHHotKeyTextField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (HKFieldEditor()->hotKeyField() != this)
        return;
    HKFieldEditor()->resignFirstResponder();
    textDidEndEditing();
}

void LHHotKeyTextField::viewDidMoveToWindow()
{
    QWidget *newWindow = isWindow() ? nullptr : window();
    if (newWindow == m_observedWindow)
        return;
    if (m_observedWindow)
        m_observedWindow->removeEventFilter(this);
    m_observedWindow = newWindow;
    if (m_observedWindow)
        m_observedWindow->installEventFilter(this);
}

void LHHotKeyTextField::textDidEndEditing()
{
    if (_hotKey)
        doSetStringValueFromHotKey(_hotKey);
}

bool LHHotKeyTextField::isBeingRecorded() const
{
    const LHHotKeyTextFieldEditor *editor = HKFieldEditor();
    return editor->hotKeyField() == this && editor->globalMonitor();
}

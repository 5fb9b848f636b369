// A field in which the user records a hot key by pressing it. While the field has the focus, the
// shared recorder editor takes every key of the program, previews the modifiers held and turns
// the first key pressed with Shift, Ctrl, Alt or Super into the field's hot key; Return keeps
// the hot key, Escape restores it. The field only records: registering is the client's business.
#pragma once

#include "lhglobalhotkeykit_export.h"

#include "hotkey/LHHotKey.h"
#include "platform/runtime/WeakInterface.h"

#include <QLineEdit>
#include <QPointer>

#include <optional>

class LHHotKeyTextField;

class LHGLOBALHOTKEYKIT_EXPORT LHHotKeyTextFieldDelegate
{
public:
    virtual ~LHHotKeyTextFieldDelegate();
    // May the field take this combination? Asked after the conflict check; unanswered means yes.
    virtual std::optional<bool>
    shouldHotKeyTextFieldAcceptNewHotKeyForKeyCode(LHHotKeyTextField *field, quint64 keyCode,
                                                   quint64 modifierFlags,
                                                   const LHHotKeyEvent &event);
    // May a key pressed without Shift, Ctrl, Alt or Super be recorded? Unanswered means no.
    virtual std::optional<bool>
    shouldHotKeyTextFieldAcceptDetectedKeyPressWithNoModifierFlagsForKeyCode(
        LHHotKeyTextField *field, quint64 keyCode, const LHHotKeyEvent &event);
};

class LHGLOBALHOTKEYKIT_EXPORT LHHotKeyTextField : public QLineEdit
{
    Q_OBJECT

public:
    explicit LHHotKeyTextField(QWidget *parent = nullptr);
    ~LHHotKeyTextField() override;

    LHHotKeyPtr hotKey() const { return _hotKey; }
    // Another object than the one held is stored and shown on the next main-queue turn.
    void setHotKey(const LHHotKeyPtr &hotKey);
    // Shows the hot key on the next main-queue turn, ending a recording in progress first.
    void doSetStringValueFromHotKey(const LHHotKeyPtr &hotKey);

    // Why the system refused the hot key shown, written after it ("Ctrl+Alt+J — held by another
    // program"), so that a combination that does not work never looks as if it did. A new hot
    // key clears it.
    QString refusalReason() const { return m_refusalReason; }
    void setRefusalReason(const QString &reason);

    LHHotKeyTextFieldDelegate *hotKeyDelegate() const { return _hotKeyDelegate.get(); }
    void setHotKeyDelegate(LHHotKeyTextFieldDelegate *delegate) { _hotKeyDelegate.reset(delegate); }

    // With the check on, combinations the desktop and common programs use are refused with an
    // alert that names what they do.
    bool
    automaticallyPreventUserAndShowAlertWhenEnteringCommonHotKeyThatMayConflictWithOtherAppsAndTheSystem()
        const
    {
        return _automaticallyPreventUserAndShowAlertWhenEnteringCommonHotKeyThatMayConflictWithOtherAppsAndTheSystem;
    }
    void
    setAutomaticallyPreventUserAndShowAlertWhenEnteringCommonHotKeyThatMayConflictWithOtherAppsAndTheSystem(
        bool prevent)
    {
        _automaticallyPreventUserAndShowAlertWhenEnteringCommonHotKeyThatMayConflictWithOtherAppsAndTheSystem =
            prevent;
    }

    // The action sent for each recorded combination, Return, Escape and modifiers released
    // without a key: a method of the target, else of the responder chain (ResponderChain.h).
    QString action() const { return m_action; }
    void setAction(const QString &action) { m_action = action; }
    QObject *target() const { return m_target; }
    void setTarget(QObject *target) { m_target = target; }
    bool sendAction();

    // Not for clients: the shown text follows the hot key. Both still work, and say so.
    void setStringValue(const QString &string);
    QString stringValue() const;

    // Ends a recording when the field's window deactivates or closes, so that the keys reach the
    // window again (a sheet on it among them).
    void doWorkaroundFixOSXBugThatCouldCauseKeyEventsToBeSwallowedByUs();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void viewDidMoveToWindow();
    void textDidEndEditing();
    bool isBeingRecorded() const;

    LHHotKeyPtr _hotKey;
    platform::WeakInterface<LHHotKeyTextFieldDelegate> _hotKeyDelegate;
    bool
        _automaticallyPreventUserAndShowAlertWhenEnteringCommonHotKeyThatMayConflictWithOtherAppsAndTheSystem =
            false;
    QString m_action;
    QString m_refusalReason;
    QPointer<QObject> m_target;
    QPointer<QWidget> m_observedWindow;
};

// Hands the recorder editor to recorder fields; other fields keep their own editing.
class LHGLOBALHOTKEYKIT_EXPORT LHHotKeyTextFieldCell
{
public:
    // The shared editor, now serving `view`, for a recorder field; null for any other widget.
    static class LHHotKeyTextFieldEditor *fieldEditorForView(QWidget *view);
};

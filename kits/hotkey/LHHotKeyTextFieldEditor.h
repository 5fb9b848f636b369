// The one recorder editor of the process: while a recorder field has the focus it takes every key
// press, key release and shortcut of the program (an application event filter), so that no menu,
// shortcut or other widget sees a key, and turns them into the field's new hot key.
#pragma once

#include "lhglobalhotkeykit_export.h"

#include "hotkey/LHHotKey.h"

#include <QObject>
#include <QPointer>

class LHHotKeyTextField;

class LHGLOBALHOTKEYKIT_EXPORT LHHotKeyTextFieldEditor : public QObject
{
    Q_OBJECT

public:
    LHHotKeyTextFieldEditor();
    ~LHHotKeyTextFieldEditor() override;

    LHHotKeyTextField *hotKeyField() const { return _hotKeyField; }
    // Also takes the field's hot key as the one to restore (none for no field).
    void setHotKeyField(LHHotKeyTextField *field);
    LHHotKeyPtr originalHotKey() const { return _originalHotKey; }
    bool hasSeenKeyDown() const { return _hasSeenKeyDown; }
    // True while recording: the event filter is installed.
    bool globalMonitor() const { return _globalMonitor; }
    // Counts the recordings begun, so that work queued during one can tell a later one apart.
    quint64 recordingNumber() const { return m_recordingNumber; }

    // Starts recording for the field it serves; ending forgets the field.
    bool becomeFirstResponder();
    bool resignFirstResponder();

    // The text shown in the field while recording.
    QString string() const { return m_string; }
    void setString(const QString &string);

    // One key press or modifier change while recording.
    void processHotkeyEvent(const LHHotKeyEvent &event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sendFieldAction();
    // Takes the focus away from the field, which ends the recording.
    void makeFirstResponderNothing();
    void showConflictAlert(const LHHotKey &candidate, const LHHotKey &commonHotKey);

    QPointer<LHHotKeyTextField> _hotKeyField;
    LHHotKeyPtr _originalHotKey;
    bool _hasSeenKeyDown = false;
    bool _globalMonitor = false;
    QString m_string;
    // A combination was taken; the recording ends on the next main-queue turn.
    bool m_hasAcceptedHotKey = false;
    quint64 m_recordingNumber = 0;
    // The field holding the keyboard for the recording.
    QPointer<LHHotKeyTextField> m_keyboardGrabber;
};

// The shared editor, made on first use.
LHGLOBALHOTKEYKIT_EXPORT LHHotKeyTextFieldEditor *HKFieldEditor();

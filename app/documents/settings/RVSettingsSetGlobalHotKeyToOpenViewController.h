// The Hot Key settings pane: turns on the system-wide hot key that opens and closes the popover
// and records it. The pane stores the choice and announces it; the application delegate
// registers it. Ctrl+[ and Ctrl+] stay the browser's Go Back and Go Forward and are refused.
#pragma once

#include "documents/settings/RVSettingsPane.h"

#include "hotkey/LHHotKeyTextField.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;
class RVSettingsWindowController;

class RVSettingsSetGlobalHotKeyToOpenViewController : public QWidget,
                                                      public RVSettingsPane,
                                                      public LHHotKeyTextFieldDelegate
{
    Q_OBJECT

public:
    explicit RVSettingsSetGlobalHotKeyToOpenViewController(
        RVSettingsWindowController *parentWindowController, QWidget *parent = nullptr);

    QWidget *view() override { return this; }
    void updateUserInterfaceControlsState() override;

    void enableGlobalHotKeyToOpenQuillboxCheckboxAction();
    // Sent by the recorder field for each recorded combination.
    Q_INVOKABLE void hotKeyTextFieldAction(QObject *sender);

    std::optional<bool>
    shouldHotKeyTextFieldAcceptNewHotKeyForKeyCode(LHHotKeyTextField *field, quint64 keyCode,
                                                   quint64 modifierFlags,
                                                   const LHHotKeyEvent &event) override;
    std::optional<bool> shouldHotKeyTextFieldAcceptDetectedKeyPressWithNoModifierFlagsForKeyCode(
        LHHotKeyTextField *field, quint64 keyCode, const LHHotKeyEvent &event) override;

    QCheckBox *enableGlobalHotKeyToOpenQuillboxCheckbox() const { return m_checkbox; }
    LHHotKeyTextField *hotKeyTextField() const { return m_field; }
    QLabel *informativeLabel() const { return m_informativeLabel; }
    // Whether the hint is red (a refused key press or a refused registration).
    bool isInformativeLabelRed() const { return m_hintIsRed; }
    RVSettingsWindowController *parentWindowController() const { return m_parentWindowController; }

    static QString hotKeyHeldByAnotherProgramText();
    static QString hotKeyRefusedText();

private:
    void setHint(bool red, const QString &text = {});
    // Why the system refused this combination while the hot key is on; empty when it is in
    // force, off, or was never refused.
    QString refusalReason(quint16 keyCode, quint64 modifierFlags) const;
    // In the field after the combination, and as the hint in red.
    void showRefusal(const QString &reason);
    // The refusal of the stored combination, or none when it is in force or off.
    void showWhetherStoredHotKeyIsInForce();

    QPointer<RVSettingsWindowController> m_parentWindowController;
    QCheckBox *m_checkbox = nullptr;
    LHHotKeyTextField *m_field = nullptr;
    QLabel *m_informativeLabel = nullptr;
    QString m_hintText;
    bool m_hintIsRed = false;
};

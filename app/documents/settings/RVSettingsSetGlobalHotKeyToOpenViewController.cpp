/*
 * Records a hot key, stores it and reports whether it took effect. A combination passes from the
 * field through the delegate checks to the defaults, then a notification is posted, and only after
 * that is the hot key center asked whether the combination is registered or was refused. This
 * order matters: the answer is read straight after the post, so it counts on the registration
 * having been tried by then. The refresh asks the same question about the stored pair. Both
 * outcomes end in the hint label, whose colour state is kept in m_hintIsRed.
 */
#include "documents/settings/RVSettingsSetGlobalHotKeyToOpenViewController.h"

#include "documents/settings/SettingsPaneText.h"

#include "documents/settings/RVSettingsWindowController.h"
#include "shell/AppDelegate.h"

#include "filemanager/model/LHUserDefaults.h"
#include "hotkey/LHHotKey.h"
#include "hotkey/LHHotKeyCenter.h"
#include "platform/desktop/Alert.h"
#include "platform/desktop/KeyModifiers.h"
#include "platform/desktop/Sound.h"
#include "platform/runtime/NotificationCenter.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// A key code and its modifier flags, which mean something only as a pair.
struct StoredHotKey
{
    quint16 keyCode = 0;
    quint64 modifierFlags = 0;
};

// Reads the pair afresh on each call, since the stored values can change while a notification is
// handled. A value that does not convert to a number reads as 0, and the key code keeps its low 16
// bits, so 65537 would read as 1.
StoredHotKey storedHotKey()
{
    LHUserDefaults *defaults = LHUserDefaults::standardUserDefaults();
    return {
        quint16(defaults->objectForKey(GlobalHotKeyToOpenCloseAppKeyCodeKey).toULongLong()),
        quint64(defaults->objectForKey(GlobalHotKeyToOpenCloseAppModifierFlagsKey).toULongLong())};
}

} // namespace

RVSettingsSetGlobalHotKeyToOpenViewController::RVSettingsSetGlobalHotKeyToOpenViewController(
    RVSettingsWindowController *parentWindowController, QWidget *parent)
    : QWidget(parent)
    , m_parentWindowController(parentWindowController)
{
    setObjectName(QStringLiteral("RVSettingsSetGlobalHotKeyToOpenViewController"));
    m_checkbox =
        new QCheckBox(settingsPaneText("Open and close Quillbox Plus with a global hot key"), this);
    m_field = new LHHotKeyTextField(this);
    m_field->setObjectName(QStringLiteral("hotKeyTextField"));
    m_field->setMinimumWidth(180);
    m_field->setTarget(this);
    // The action is found by name, so this string and the invokable method hotKeyTextFieldAction
    // must be renamed together.
    m_field->setAction(QStringLiteral("hotKeyTextFieldAction:"));
    m_field->setHotKeyDelegate(this);
    // A combination that the desktop and ordinary programs already use is refused with a word
    // on what it normally does: taken globally, it would stop working everywhere else.
    m_field
        ->setAutomaticallyPreventUserAndShowAlertWhenEnteringCommonHotKeyThatMayConflictWithOtherAppsAndTheSystem(
            true);
    // Kept as a member because setHint puts this text back whenever it is called without one.
    m_hintText =
        settingsPaneText("Click the field, then press the combination. It needs at least one "
                         "of Ctrl, Alt, Shift or Super.");
    m_informativeLabel = new QLabel(m_hintText, this);
    m_informativeLabel->setObjectName(QStringLiteral("informativeLabel"));
    m_informativeLabel->setWordWrap(true);

    auto *form = new QFormLayout;
    form->addRow(settingsPaneText("Hot key:"), m_field);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(m_checkbox);
    layout->addLayout(form);
    layout->addWidget(m_informativeLabel);
    layout->addStretch(1);
    // The clicked signal is not sent by setChecked, so a refresh that sets the box does not store
    // the setting or post the notification.
    connect(m_checkbox, &QCheckBox::clicked, this,
            &RVSettingsSetGlobalHotKeyToOpenViewController::
                enableGlobalHotKeyToOpenQuillboxCheckboxAction);
    setHint(false);
    resize(460, 150);
}

QString RVSettingsSetGlobalHotKeyToOpenViewController::hotKeyHeldByAnotherProgramText()
{
    return settingsPaneText("This hot key is used by another program.");
}

QString RVSettingsSetGlobalHotKeyToOpenViewController::hotKeyRefusedText()
{
    return settingsPaneText("The system refused this hot key.");
}

// The registered check comes before the question about failures, so a combination that is in force
// now gives no reason, whatever the center may remember of an earlier attempt.
QString RVSettingsSetGlobalHotKeyToOpenViewController::refusalReason(quint16 keyCode,
                                                                     quint64 modifierFlags) const
{
    if (!LHUserDefaults::standardUserDefaults()->boolForKey(GlobalHotKeyToOpenCloseAppEnabledKey))
        return {};
    const LHHotKeyCenter *center = LHHotKeyCenter::sharedHotKeyCenter();
    if (center->hasRegisteredHotKeyWithKeyCodeModifierFlags(keyCode, modifierFlags))
        return {};
    return center->registrationFailureReasonForKeyCodeModifierFlags(keyCode, modifierFlags);
}

// The field gets the reason as the center gave it, while the label shows one of two fixed
// sentences: any reason other than the one for another program becomes the general refusal.
void RVSettingsSetGlobalHotKeyToOpenViewController::showRefusal(const QString &reason)
{
    m_field->setRefusalReason(reason);
    setHint(true,
            reason == LHHotKeyHeldByAnotherProgramReason ? hotKeyHeldByAnotherProgramText()
                                                         : hotKeyRefusedText());
}

// Colour and text are independent: setHint(true) with no text turns the standing instruction red,
// and a text given with it replaces the instruction until the next call without one.
void RVSettingsSetGlobalHotKeyToOpenViewController::setHint(bool red, const QString &text)
{
    m_hintIsRed = red;
    m_informativeLabel->setText(text.isEmpty() ? m_hintText : text);
    QPalette palette = m_informativeLabel->palette();
    // Black as asked; in the dark appearance the window's own text colour.
    const QColor normal = palette.color(QPalette::Window).lightness() < 128
        ? palette.color(QPalette::WindowText)
        : QColor(Qt::black);
    palette.setColor(QPalette::WindowText, red ? QColor(Qt::red) : normal);
    m_informativeLabel->setPalette(palette);
}

void RVSettingsSetGlobalHotKeyToOpenViewController::updateUserInterfaceControlsState()
{
    const bool enabled =
        LHUserDefaults::standardUserDefaults()->boolForKey(GlobalHotKeyToOpenCloseAppEnabledKey);
    m_checkbox->setChecked(enabled);
    m_field->setEnabled(enabled);
    const StoredHotKey stored = storedHotKey();
    // The hot key is rebuilt from the two stored numbers with an empty task, as it is only there
    // for the field to show.
    m_field->setHotKey(
        LHHotKey::hotKeyWithKeyCodeModifierFlagsTask(stored.keyCode, stored.modifierFlags, {}));
    // Comes after setHotKey, so that the refusal mark is set for the combination the field now
    // holds.
    showWhetherStoredHotKeyIsInForce();
}

void RVSettingsSetGlobalHotKeyToOpenViewController::showWhetherStoredHotKeyIsInForce()
{
    // A stored combination the system refused (at start, or since) is not in force: the pane
    // says so rather than show it as if it worked.
    const StoredHotKey stored = storedHotKey();
    if (const QString reason = refusalReason(stored.keyCode, stored.modifierFlags);
        !reason.isEmpty()) {
        showRefusal(reason);
        return;
    }
    m_field->setRefusalReason(QString());
    if (m_hintIsRed)
        setHint(false);
}

void RVSettingsSetGlobalHotKeyToOpenViewController::enableGlobalHotKeyToOpenQuillboxCheckboxAction()
{
    const bool on = m_checkbox->checkState() == Qt::Checked;
    // Stored before the post, so that whoever handles the notification reads the new state.
    LHUserDefaults::standardUserDefaults()->setBoolForKey(on, GlobalHotKeyToOpenCloseAppEnabledKey);
    m_field->setEnabled(on);
    // The window is held by a QPointer, so the sender is null rather than dangling if the window
    // is already gone.
    platform::NotificationCenter::defaultCenter().post(GlobalHotkeySettingChangedNotification,
                                                       m_parentWindowController.data());
    // The application delegate has registered the stored combination, or been refused.
    showWhetherStoredHotKeyIsInForce();
}

void RVSettingsSetGlobalHotKeyToOpenViewController::hotKeyTextFieldAction(QObject *)
{
    const LHHotKeyPtr hotKey = m_field->hotKey();
    // With no combination in the field there is nothing to store, and the registered one stays as
    // it is.
    if (!hotKey)
        return;
    LHHotKeyCenter *center = LHHotKeyCenter::sharedHotKeyCenter();
    // Recording the combination that is already in force ends here, before anything is
    // unregistered or posted. Only the hint is reset, in case an earlier key press turned it red.
    if (center->hasRegisteredHotKeyWithKeyCodeModifierFlags(hotKey->keyCode(),
                                                            hotKey->modifierFlags())) {
        setHint(false);
        return;
    }
    // This clears the shared center, not just this pane's combination, so the old hot key no
    // longer holds when the new one is tried.
    center->unregisterAllHotKeys();
    LHUserDefaults *defaults = LHUserDefaults::standardUserDefaults();
    // Both halves are written before the post; a handler that ran between the two writes would
    // pair the new key with the old modifiers.
    defaults->setObjectForKey(qint64(hotKey->keyCode()), GlobalHotKeyToOpenCloseAppKeyCodeKey);
    defaults->setObjectForKey(qint64(hotKey->modifierFlags()),
                              GlobalHotKeyToOpenCloseAppModifierFlagsKey);
    defaults->synchronize();
    platform::NotificationCenter::defaultCenter().post(GlobalHotkeySettingChangedNotification,
                                                       m_parentWindowController.data());

    // The delegate registered it, or the system refused it: then the delegate brought the
    // previous combination back (and stored it), or nothing holds the key now. The field keeps
    // the refused combination, marked as refused.
    if (const QString reason = refusalReason(hotKey->keyCode(), hotKey->modifierFlags());
        !reason.isEmpty()) {
        // The reason was asked for the recorded combination, not the stored pair, because after a
        // refusal the defaults may hold the previous combination again, and that one would look
        // fine.
        showRefusal(reason);
        return;
    }
    setHint(false);
}

// Decides on a combination with modifiers before the field takes it: true lets it through, false
// drops it. Events other than a key press pass at once, so the alert and the hint reset are tied
// to presses.
std::optional<bool>
RVSettingsSetGlobalHotKeyToOpenViewController::shouldHotKeyTextFieldAcceptNewHotKeyForKeyCode(
    LHHotKeyTextField *, quint64, quint64 modifierFlags, const LHHotKeyEvent &event)
{
    if (event.type != LHHotKeyEvent::KeyDown)
        return true;
    const QString characters = event.charactersIgnoringModifiers;
    // Command need only be among the flags, so Command with Alt and [ is refused too. The key is
    // compared by its character, not its key code, so the rule follows the bracket wherever the
    // keyboard layout puts it.
    if ((modifierFlags & platform::KeyModifierCommand) &&
        (characters == QLatin1String("[") || characters == QLatin1String("]"))) {
        platform::Alert alert;
        alert.setMessageText(settingsPaneText("Global Hotkey Not Accepted"));
        alert.setInformativeText(settingsPaneText(
            "You cannot use this global hotkey because this app uses those hotkeys for "
            "'Go Forward' and 'Go Backward' events."));
        platform::beep();
        alert.runModal();
        return false;
    }
    // Takes away the red left by an earlier press that had no modifier.
    setHint(false);
    return true;
}

// A press without modifiers is refused by turning the hint red, as its text already says that a
// modifier is needed. No alert interrupts the user, who can simply press again.
std::optional<bool> RVSettingsSetGlobalHotKeyToOpenViewController::
    shouldHotKeyTextFieldAcceptDetectedKeyPressWithNoModifierFlagsForKeyCode(LHHotKeyTextField *,
                                                                             quint64,
                                                                             const LHHotKeyEvent &)
{
    setHint(true);
    return false;
}

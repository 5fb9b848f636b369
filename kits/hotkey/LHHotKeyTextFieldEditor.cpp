/*
 * Runs the recording of a hot key for one field at a time. The field is set first, which also
 * fixes the hot key to restore; becoming first responder then installs the event filter and grabs
 * the keyboard, and resigning undoes both. In between, the filter translates key events and passes
 * them to processHotkeyEvent, which previews modifiers, ends on Return or Escape, or checks a
 * combination and stores it in the field. Storing makes the field queue an update that ends the
 * recording, so two flags carry the state across events: whether a key was pressed, and whether a
 * combination was already accepted.
 */
#include "LHHotKeyTextFieldEditor.h"

#include "LHHotKeyCommonHotKeys.h"
#include "LHHotKeyKeyTranslator.h"
#include "LHHotKeyKitLocalizedString.h"
#include "LHHotKeyStrings.h"
#include "LHHotKeyTextField.h"
#include "platform/desktop/Alert.h"
#include "platform/desktop/KeyModifiers.h"
#include "platform/desktop/Sound.h"

#include <QApplication>
#include <QKeyEvent>

namespace {

using namespace platform;

constexpr quint64 NonPlainModifierMask =
    KeyModifierShift | KeyModifierControl | KeyModifierOption | KeyModifierCommand;
constexpr quint16 EscapeKeyCode = 53;
// What the keypad's Enter key types.
constexpr char16_t EnterCharacter = 0x0003;

// Caps Lock and Function are not in the mask, so a key pressed with nothing but these still counts
// as plain.
bool isPlain(quint64 flags)
{
    return (flags & NonPlainModifierMask) == 0;
}

bool isNewlineCharacter(QChar c)
{
    switch (c.unicode()) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
    case EnterCharacter:
        return true;
    default:
        return false;
    }
}

// The recording shows the combination with the function marker in capitals; the key part is
// upper-cased already.
QString editorStringFromKeyCode(quint16 keyCode, quint64 modifierFlags)
{
    return LHStringFromKeyCode(keyCode, modifierFlags)
        .replace(QLatin1String("fn "), QLatin1String("FN "));
}

QString editorStringForHotKey(const LHHotKeyPtr &hotKey)
{
    return hotKey ? editorStringFromKeyCode(hotKey->keyCode(), hotKey->modifierFlags()) : QString();
}

} // namespace

LHHotKeyTextFieldEditor::LHHotKeyTextFieldEditor() = default;

LHHotKeyTextFieldEditor::~LHHotKeyTextFieldEditor()
{
    // qApp is null once the application object is gone, and there is then nothing to remove the
    // filter from.
    if (_globalMonitor && qApp)
        qApp->removeEventFilter(this);
}

LHHotKeyTextFieldEditor *HKFieldEditor()
{
    // Lives as long as the process, like the fields it serves may.
    static LHHotKeyTextFieldEditor *const editor = new LHHotKeyTextFieldEditor();
    return editor;
}

// The hot key is read at this moment. A later setHotKey on the field does not move the restore
// point, but calling this again does, and passing null drops it.
void LHHotKeyTextFieldEditor::setHotKeyField(LHHotKeyTextField *field)
{
    _hotKeyField = field;
    _originalHotKey = field ? field->hotKey() : nullptr;
}

bool LHHotKeyTextFieldEditor::becomeFirstResponder()
{
    _hasSeenKeyDown = false;
    m_hasAcceptedHotKey = false;
    // A second call during a recording neither installs the filter again nor changes the number,
    // so an update the field queued earlier in this recording still recognises it.
    if (!_globalMonitor) {
        qApp->installEventFilter(this);
        ++m_recordingNumber;
    }
    _globalMonitor = true;
    // The keyboard itself, not only the program's keys: a combination another X client has
    // grabbed would otherwise go to that client, and the recording would see only its
    // modifiers. Held until the recording ends.
    if (_hotKeyField) {
        _hotKeyField->grabKeyboard();
        m_keyboardGrabber = _hotKeyField;
    }
    m_string = _hotKeyField ? _hotKeyField->text() : QString();
    return true;
}

bool LHHotKeyTextFieldEditor::resignFirstResponder()
{
    // The grabbing field has its own pointer because _hotKeyField may have moved to another field
    // by now. The grab is released if that field still holds it; a widget that has grabbed the
    // keyboard since keeps it. A repeated call finds no grabber and no filter and changes nothing.
    if (m_keyboardGrabber) {
        if (QWidget::keyboardGrabber() == m_keyboardGrabber)
            m_keyboardGrabber->releaseKeyboard();
        m_keyboardGrabber = nullptr;
    }
    setHotKeyField(nullptr);
    m_hasAcceptedHotKey = false;
    if (_globalMonitor) {
        qApp->removeEventFilter(this);
        _globalMonitor = false;
    }
    return true;
}

// Changes the shown text and leaves the field's hot key as it is, which lets previews be written
// freely during a recording.
void LHHotKeyTextFieldEditor::setString(const QString &string)
{
    m_string = string;
    if (_hotKeyField)
        _hotKeyField->QLineEdit::setText(string);
}

bool LHHotKeyTextFieldEditor::eventFilter(QObject *watched, QEvent *event)
{
    Q_UNUSED(watched);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Accepted, so that no shortcut runs; the press that follows comes here too.
        event->accept();
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // Each key reaches the filter first with its window as receiver, then with the focus
        // widget; taking it at once handles it once.
        if (const auto hotKeyEvent = LHHotKeyEventFromKeyEvent(*static_cast<QKeyEvent *>(event)))
            processHotkeyEvent(*hotKeyEvent);
        // A key the translator yields no event for is consumed as well, so it cannot act on
        // another widget in the middle of a recording.
        return true;
    }
    default:
        return false;
    }
}

void LHHotKeyTextFieldEditor::sendFieldAction()
{
    if (_hotKeyField)
        _hotKeyField->sendAction();
}

// Clearing the focus reaches resignFirstResponder through the field's focusOutEvent. A field that
// is gone or lacks the focus sends no such event, so the editor then resigns directly.
void LHHotKeyTextFieldEditor::makeFirstResponderNothing()
{
    if (_hotKeyField && _hotKeyField->hasFocus())
        _hotKeyField->clearFocus();
    else if (_globalMonitor)
        resignFirstResponder();
}

void LHHotKeyTextFieldEditor::processHotkeyEvent(const LHHotKeyEvent &event)
{
    // X11 delivers a burst of keys in one event-loop turn: the releases that follow an accepted
    // combination can arrive before the recording ends, and must not undo it.
    if (m_hasAcceptedHotKey)
        return;
    const quint64 flags = event.modifierFlags;
    const bool plain = isPlain(flags);

    if (event.type == LHHotKeyEvent::KeyDown) {
        // Tells a later modifier change that a key was pressed. The paths that refuse a key clear
        // it again, so releasing the modifiers afterwards counts as letting go without a key.
        _hasSeenKeyDown = true;
        const bool lineEnd = plain && !event.charactersIgnoringModifiers.isEmpty() &&
            isNewlineCharacter(event.charactersIgnoringModifiers.at(0));
        // Return ends the recording when it is plain; with Ctrl held it goes on as a combination
        // to record. Escape ends it whatever modifiers are held.
        if (lineEnd || event.keyCode == EscapeKeyCode) {
            if (event.keyCode == EscapeKeyCode) {
                if (_hotKeyField)
                    _hotKeyField->setHotKey(_originalHotKey);
                // setHotKey returns early when the field still holds the same object, so the
                // preview has to be replaced by the original's text here.
                setString(editorStringForHotKey(_originalHotKey));
            }
            // The action goes out before the focus is given up, because resigning forgets the
            // field and there would be no one left to send it.
            sendFieldAction();
            makeFirstResponderNothing();
            return;
        }
    }

    // Option's key code 58 arriving with the Option and Shift bits previews "Alt+Shift+". When the
    // last of these modifiers is released and no key was pressed, the flags are plain and the
    // original hot key returns.
    if (event.type == LHHotKeyEvent::FlagsChanged) {
        if (!plain && !_hasSeenKeyDown) {
            // Modifiers held, no key yet: show what is held.
            setString(editorStringFromKeyCode(event.keyCode, flags));
            _hasSeenKeyDown = false;
            return;
        }
        // Every modifier let go without a key: the recording goes back to where it began.
        if (!_hasSeenKeyDown) {
            if (_hotKeyField)
                _hotKeyField->setHotKey(_originalHotKey);
            setString(editorStringForHotKey(_originalHotKey));
            sendFieldAction();
            _hasSeenKeyDown = false;
        }
        return;
    }

    if (event.type != LHHotKeyEvent::KeyDown)
        return;

    LHHotKeyTextFieldDelegate *delegate = _hotKeyField ? _hotKeyField->hotKeyDelegate() : nullptr;
    // With no delegate, or one that gives no answer, a plain key is refused, so ordinary typing
    // does not become a hot key by accident.
    if (plain) {
        const std::optional<bool> allowed = delegate
            ? delegate->shouldHotKeyTextFieldAcceptDetectedKeyPressWithNoModifierFlagsForKeyCode(
                  _hotKeyField, event.keyCode, event)
            : std::nullopt;
        if (!allowed.value_or(false)) {
            _hasSeenKeyDown = false;
            return;
        }
    }

    // The candidate takes over the original's task, so recording a new combination changes the
    // keys and not what they trigger. Without an original the task is empty.
    auto candidate = LHHotKey::hotKeyWithKeyCodeModifierFlagsTask(
        event.keyCode, flags, _originalHotKey ? _originalHotKey->task() : LHHotKey::Task());

    if (_hotKeyField &&
        _hotKeyField
            ->automaticallyPreventUserAndShowAlertWhenEnteringCommonHotKeyThatMayConflictWithOtherAppsAndTheSystem()) {
        const LHHotKeyOrderedSet common =
            LHGlobalHotKeyKitCommonHotKeysExtension::allKnownCommonHotkeys();
        // A negative index means the combination is not a known one. Otherwise the entry found is
        // passed on beside the candidate, since the entry holds the description of what the
        // combination does.
        const qsizetype index = common.indexOfObject(*candidate);
        if (index >= 0) {
            showConflictAlert(*candidate, *common.objectAtIndex(index));
            _hasSeenKeyDown = false;
            setString(editorStringForHotKey(_originalHotKey));
            return;
        }
    }

    // The default is the reverse of the one for plain keys: no answer here means the combination
    // is taken.
    if (delegate &&
        !delegate
             ->shouldHotKeyTextFieldAcceptNewHotKeyForKeyCode(_hotKeyField, event.keyCode, flags,
                                                              event)
             .value_or(true)) {
        _hasSeenKeyDown = false;
        return;
    }

    // The field shows the new hot key in a queued update, which also ends this recording. Until
    // that runs, m_hasAcceptedHotKey makes further key events return early, and setString shows
    // the combination at once.
    if (_hotKeyField)
        _hotKeyField->setHotKey(candidate);
    m_hasAcceptedHotKey = true;
    setString(editorStringFromKeyCode(event.keyCode, flags));
    sendFieldAction();
    _hasSeenKeyDown = false;
}

void LHHotKeyTextFieldEditor::showConflictAlert(const LHHotKey &candidate,
                                                const LHHotKey &commonHotKey)
{
    // Placeholders are filled in after the lookup of the localized text, so the lookup key stays
    // constant and a translation may put the name or combination where its grammar needs it.
    const QString placeholder = QStringLiteral("%@");
    QString informative =
        LHHotKeyKitLocalizedString(
            QStringLiteral("%@ is not setting the following global hotkey because we have "
                           "detected that doing so will likely conflict with common hotkeys used "
                           "throughout the system."))
            .replace(placeholder, LHHotKeyKit_attemptToGetCurrentAppName());
    informative += QStringLiteral("\n\n");
    informative +=
        LHHotKeyKitLocalizedString(
            QStringLiteral("The hot key you typed %@ is typically used throughout the "
                           "system to perform the following operation:"))
            .replace(placeholder,
                     LHStringFromKeyCode(candidate.keyCode(), candidate.modifierFlags()));
    informative += commonHotKey.userDisplayableActionPurposeDescription();
    informative += QStringLiteral(".\n\n");
    informative +=
        LHHotKeyKitLocalizedString(QStringLiteral("Please choose a different key combination."));

    Alert alert;
    alert.setMessageText(LHHotKeyKitLocalizedString(QStringLiteral("Global Hotkey Conflict")));
    alert.setInformativeText(informative);
    beep();
    // The alert is attached as a sheet when the field's window is visible; without such a window
    // it runs as a modal alert of its own.
    QWidget *window = _hotKeyField ? _hotKeyField->window() : nullptr;
    if (window && window->isVisible())
        alert.beginSheetModalForWindow(window, {});
    else
        alert.runModal();
}

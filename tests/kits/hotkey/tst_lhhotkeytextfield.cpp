/*
 * Drives the hot key text field the way a user would and checks what it records, shows and
 * reports. Focusing the field attaches a shared editor, HKFieldEditor(), which grabs the keyboard
 * and remembers the starting hot key. Keyboard sends Qt key events with X11 key codes and state,
 * the key translator turns them into the kit's events, and the editor previews, accepts or refuses
 * them. An accepted hot key reaches ActionTarget at once, but the recording ends only when posted
 * events run. Every test gets a new window from init(), while the editor lives on, so cleanup()
 * checks that it was let go.
 */
#include "hotkey/LHHotKeyKeyCodes.h"
#include "hotkey/LHHotKeyKeyTranslator.h"
#include "hotkey/LHHotKeyStrings.h"
#include "hotkey/LHHotKeyTextField.h"
#include "hotkey/LHHotKeyTextFieldEditor.h"
#include "platform/desktop/Alert.h"
#include "platform/desktop/KeyModifiers.h"
#include "platform/desktop/Sound.h"
#include "support/Wait.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace platform;

namespace {

// The quint64 type matches the "flags" columns below, so combinations can be streamed into rows
// without casts.
constexpr quint64 Ctl = KeyModifierControl;
constexpr quint64 Opt = KeyModifierOption;
constexpr quint64 Sft = KeyModifierShift;
constexpr quint64 Cmd = KeyModifierCommand;
constexpr quint64 Fn = KeyModifierFunction;
constexpr quint64 Caps = KeyModifierCapsLock;
constexpr quint64 Pad = KeyModifierNumericPad;

constexpr quint16 KeyK = 40;
constexpr quint16 KeyForwardDelete = 117;
constexpr quint16 KeyReturn = 36;
constexpr quint16 KeyF5 = 96;
constexpr quint16 KeyLeft = 123;
// Unchanged: the field keeps the hot key it had when recording began.
constexpr int Unchanged = -1;

// A key of the test keyboard: its stored key code, Qt's key, and the modifier it holds.
struct Key
{
    // The name used in the key scripts, such as "+Cmd" or "K".
    const char *name;
    quint16 keyCode;
    Qt::Key qtKey;
    // The bit this key switches, or 0 for an ordinary key. Keyboard uses it to tell modifiers from
    // typing keys.
    quint64 modifier;
};
// Command is paired with Qt::Key_Control and Control with Qt::Key_Meta. qtModifiers() crosses them
// in the same way, and the two must stay in step or a key would disagree with the modifier it
// reports.
constexpr Key Keys[] = {
    {"Cmd", 55, Qt::Key_Control, Cmd},
    {"Shift", 56, Qt::Key_Shift, Sft},
    {"Alt", 58, Qt::Key_Alt, Opt},
    {"Super", 59, Qt::Key_Meta, Ctl},
    {"Caps", 57, Qt::Key_CapsLock, Caps},
    {"K", KeyK, Qt::Key_K, 0},
    {"Q", 12, Qt::Key_Q, 0},
    {"W", 13, Qt::Key_W, 0},
    {"Space", 49, Qt::Key_Space, 0},
    {"F5", KeyF5, Qt::Key_F5, 0},
    {"F7", 98, Qt::Key_F7, 0},
    {"Return", KeyReturn, Qt::Key_Return, 0},
    {"Enter", 76, Qt::Key_Enter, 0},
    {"Escape", 53, Qt::Key_Escape, 0},
    {"Left", KeyLeft, Qt::Key_Left, 0},
};

const Key &keyNamed(const QString &name)
{
    for (const Key &key : Keys) {
        if (name == QLatin1String(key.name))
            return key;
    }
    // qFatal() ends the program, so a misspelt key in a script stops the run at once, and no
    // return is needed after it.
    qFatal("no key %s", qPrintable(name));
}

Qt::KeyboardModifiers qtModifiers(quint64 mask)
{
    // Caps Lock, Function and the numeric pad have no line here. Caps Lock travels only in the
    // event's native state, and the other two are expected from the translator, which derives them
    // from the key.
    Qt::KeyboardModifiers modifiers;
    if (mask & Cmd)
        modifiers |= Qt::ControlModifier;
    if (mask & Opt)
        modifiers |= Qt::AltModifier;
    if (mask & Ctl)
        modifiers |= Qt::MetaModifier;
    if (mask & Sft)
        modifiers |= Qt::ShiftModifier;
    return modifiers;
}

// Sends keys as an X server does: each event with its X key code and the modifier state before
// it, the shortcut check first for a press, to the focus widget (the window when none).
class Keyboard
{
public:
    explicit Keyboard(QWidget *window)
        : m_window(window)
    { }

    // The modifiers in force before the next event, in the kit's own bits. Tests may set it
    // directly, for instance to start with Caps Lock on without sending a key.
    quint64 state = 0;

    void send(QEvent::Type type, const Key &key, bool autoRepeat = false)
    {
        // The target is looked up for each event, so once a recording has given up the focus, the
        // same script goes to the window.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : m_window;
        const Qt::KeyboardModifiers modifiers = qtModifiers(state);
        const quint32 nativeState = x11ModifiersForModifierMask(state);
        QString text;
        // Qt numbers its non-character keys from Key_Escape upwards, so only keys below it get a
        // text: Key_K gives "k", F5 and Return give nothing.
        if (!key.modifier && key.qtKey < Qt::Key_Escape)
            text = QString(QChar(key.qtKey)).toLower();
        // The X key code goes in the scan code position and the X state in the native modifiers.
        // The dereference needs a position table entry for each key listed in Keys.
        QKeyEvent event(type, key.qtKey, modifiers, *LHX11KeyCodeForKeyCode(key.keyCode), 0,
                        nativeState, text, autoRepeat);
        // A press that a shortcut takes is not delivered as a key press, as in a running program.
        // Leaving this step out would hide shortcuts that fire during a recording.
        if (type == QEvent::KeyPress &&
            qt_sendShortcutOverrideEvent(target, event.timestamp(), key.qtKey, modifiers, text))
            return;
        QApplication::sendEvent(target, &event);
    }

    void press(const QString &name)
    {
        const Key &key = keyNamed(name);
        // Sent before the state changes, because X reports the modifiers as they were before the
        // event. For "+Cmd K" the Command press carries 0 and the K press carries Command.
        send(QEvent::KeyPress, key);
        // Caps Lock is a lock: a press flips it, and its release below leaves it alone. Other
        // modifiers last only while they are held.
        if (key.modifier == Caps)
            state ^= Caps;
        else
            state |= key.modifier;
    }
    void release(const QString &name)
    {
        const Key &key = keyNamed(name);
        send(QEvent::KeyRelease, key);
        if (key.modifier != Caps)
            state &= ~key.modifier;
    }
    // "+Cmd" holds a modifier, "-Cmd" lets it go, "K" types a key. Posted work runs after each.
    void type(const QString &steps)
    {
        for (const QString &step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (step.startsWith(QLatin1Char('+'))) {
                press(step.mid(1));
            } else if (step.startsWith(QLatin1Char('-'))) {
                release(step.mid(1));
            } else {
                // Press and release go out before posted work runs, so the release of an accepted
                // key still arrives while the recording is on.
                press(step);
                release(step);
            }
            // Stands in for the event loop's next turn. An accepted combination ends its recording
            // here, before the next step of the script is sent.
            QCoreApplication::sendPostedEvents();
        }
    }

private:
    QWidget *m_window;
};

// The window the field lives in: it counts the keys that reach it and the F5 shortcut.
class Window : public QWidget
{
public:
    int keyPresses = 0;

protected:
    // Qt passes a key press that a child widget ignores on to its parent, so a count above zero
    // means that the field let a key through.
    void keyPressEvent(QKeyEvent *) override { ++keyPresses; }
};

class ActionTarget : public QObject
{
    Q_OBJECT

public:
    int count = 0;
    // The field's hot key at the moment of the call. It shows that the new value is already in
    // place when the action runs.
    LHHotKeyPtr hotKeyAtAction;

public Q_SLOTS:
    // The slot's name and signature must fit the "hotKeyChanged:" action set in init(). The cast
    // relies on the text field being the sender.
    void hotKeyChanged(QObject *sender)
    {
        ++count;
        hotKeyAtAction = static_cast<LHHotKeyTextField *>(sender)->hotKey();
    }
};

// None means that no delegate is installed at all. Unanswering installs one that returns no
// answer, and the recording rows expect the same outcome for both.
enum class DelegateMode { None, Unanswering, Veto, AllowPlain };

class Delegate : public LHHotKeyTextFieldDelegate
{
public:
    DelegateMode mode = DelegateMode::Unanswering;
    int acceptNewCalls = 0;
    quint64 askedFlags = 0;

    // Asked about a combination that could be accepted. The call count lets recording() prove that
    // a conflict is settled before the delegate hears of it.
    std::optional<bool> shouldHotKeyTextFieldAcceptNewHotKeyForKeyCode(
        LHHotKeyTextField *, quint64, quint64 modifierFlags, const LHHotKeyEvent &) override
    {
        ++acceptNewCalls;
        askedFlags = modifierFlags;
        if (mode == DelegateMode::Veto)
            return false;
        return std::nullopt;
    }
    // Only a true answer lets a key without modifiers be recorded. With no answer the field
    // ignores the key.
    std::optional<bool> shouldHotKeyTextFieldAcceptDetectedKeyPressWithNoModifierFlagsForKeyCode(
        LHHotKeyTextField *, quint64, const LHHotKeyEvent &) override
    {
        if (mode == DelegateMode::AllowPlain)
            return true;
        return std::nullopt;
    }
};

// The layout's character for a key: none without an X server.
QString layoutCharacter(quint16 keyCode)
{
    // Asks the code under test for the character, so the expected texts hold with a keyboard
    // layout and without one, where the result is empty.
    return LHStringFromKeyCode(keyCode, 0);
}

// Holds copies of the texts, as the responder sees the alert only by reference.
struct AlertSeen
{
    QString messageText;
    QString informativeText;
    QStringList buttons;
};

} // namespace

// Makes the enum usable in addColumn() and QFETCH, which pass values through QVariant. The macro
// has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(DelegateMode)

class TestLHHotKeyTextField : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // init() and cleanup() run around every test function and every data row, so rows do not
    // inherit each other's window.
    void init();
    void cleanup();

    void translator_data();
    void translator();
    void recording_data();
    void recording();
    void heldModifiersPreviewThenRestore();
    void acceptedCombinationEndsOnTheNextTurn();
    void refusalShowsAfterItsHotKey();
    void conflictAlertText();
    void recordingEnds_data();
    void recordingEnds();
    void oneEditorFollowsTheFocus();
    void shortcutsWaitUntilTheWindowIsLeft();
    void stringAccessorsSayWhatToUse();

private:
    void startRecording();

    std::unique_ptr<Window> m_window;
    // The window owns both widgets. These pointers turn null by themselves when cleanup() destroys
    // it.
    QPointer<LHHotKeyTextField> m_field;
    QPointer<QLineEdit> m_other;
    ActionTarget m_target;
    Delegate m_delegate;
    // The hot key each test starts with. "Unchanged" is checked as the same object, not merely an
    // equal one.
    LHHotKeyPtr m_start;
    int m_taskRuns = 0;
    int m_beeps = 0;
    int m_f5Shortcuts = 0;
    QList<AlertSeen> m_alerts;
};

void TestLHHotKeyTextField::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // The conflict alert opens with this name, and conflictAlertText() compares the whole
    // sentence.
    QCoreApplication::setApplicationName(QStringLiteral("Recorder Test"));
    // Answers an alert with its first button in place of a user and keeps its texts for the tests
    // to read.
    Alert::setResponder([this](const Alert &alert) {
        m_alerts.append({alert.messageText(), alert.informativeText(), alert.buttonTitles()});
        return int(Alert::FirstButtonReturn);
    });
    setBeepHandlerForTesting([this] { ++m_beeps; });
}

void TestLHHotKeyTextField::init()
{
    m_window = std::make_unique<Window>();
    auto *layout = new QVBoxLayout(m_window.get());
    m_other = new QLineEdit(m_window.get());
    m_field = new LHHotKeyTextField(m_window.get());
    layout->addWidget(m_other);
    layout->addWidget(m_field);
    // A plain F5 shortcut on the window. A recording must keep F5 away from it, and once the
    // recording ends F5 must fire it again.
    auto *f5 = new QShortcut(QKeySequence(Qt::Key_F5), m_window.get());
    connect(f5, &QShortcut::activated, this, [this] { ++m_f5Shortcuts; });

    m_taskRuns = 0;
    // The task counts its runs, so a test can tell whether a newly recorded hot key took it over.
    m_start = LHHotKey::hotKeyWithKeyCodeModifierFlagsTask(
        KeyForwardDelete, Cmd | Opt, [this](const LHHotKeyEvent &) { ++m_taskRuns; });
    m_field->setHotKey(m_start);
    m_field->setTarget(&m_target);
    m_field->setAction(QStringLiteral("hotKeyChanged:"));
    // Cleared after the field is set up, so nothing counted during the setup is blamed on the
    // test.
    m_target.count = 0;
    m_target.hotKeyAtAction.reset();
    m_delegate = Delegate();
    m_beeps = 0;
    m_f5Shortcuts = 0;
    m_alerts.clear();

    m_window->show();
    m_window->activateWindow();
    // A widget has the focus only in an active window, so the focus calls would have no effect on
    // the recording before this.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // Puts the focus elsewhere first, so a later setFocus() on the field is a real change and
    // starts the recording.
    m_other->setFocus();
    // The field updates its text later, hence the wait. Command, Option and key code 117 read as
    // Ctrl, Alt and the Forward Delete glyph.
    QTRY_COMPARE_WITH_TIMEOUT(m_field->text(), QStringLiteral("Ctrl+Alt+\u2326"), 30000);
}

void TestLHHotKeyTextField::cleanup()
{
    // Destroys the field, possibly in the middle of a recording. The shared editor must then drop
    // its monitor, or it would carry over into the next test.
    m_window.reset();
    QCoreApplication::sendPostedEvents();
    QVERIFY(!HKFieldEditor()->globalMonitor());
}

void TestLHHotKeyTextField::startRecording()
{
    // Focus alone starts a recording. The checks below cover what the editor takes on: its
    // monitor, the field, the hot key to restore and the keyboard grab.
    m_field->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(m_field->hasFocus(), 30000);
    QVERIFY(HKFieldEditor()->globalMonitor());
    QCOMPARE(HKFieldEditor()->hotKeyField(), m_field.data());
    QCOMPARE(HKFieldEditor()->originalHotKey(), m_start);
    // The keyboard itself, so that combinations other clients grabbed reach the field too.
    QCOMPARE(QWidget::keyboardGrabber(), m_field.data());
}

void TestLHHotKeyTextField::translator_data()
{
    QTest::addColumn<bool>("press");
    QTest::addColumn<QString>("key");
    QTest::addColumn<quint64>("stateBefore");
    QTest::addColumn<bool>("autoRepeat");
    // -1: no event.
    QTest::addColumn<int>("type");
    QTest::addColumn<quint64>("flags");

    // The enum values are stored as int to fit the "type" column, where -1 is free to mean that no
    // event is expected.
    const int down = LHHotKeyEvent::KeyDown;
    const int flagsChanged = LHHotKeyEvent::FlagsChanged;
    QTest::newRow("K with Command and Shift")
        << true << "K" << (Cmd | Sft) << false << down << (Cmd | Sft);
    QTest::newRow("K with Caps Lock on") << true << "K" << Caps << false << down << Caps;
    QTest::newRow("K released: nothing") << false << "K" << Cmd << false << -1 << quint64(0);
    // The state before is 0, yet the flags expected are Command. The translator has to apply the
    // key's own effect, as X reports the state before the event.
    QTest::newRow("Command pressed: held after the event")
        << true << "Cmd" << quint64(0) << false << flagsChanged << Cmd;
    QTest::newRow("Shift pressed while Command is held")
        << true << "Shift" << Cmd << false << flagsChanged << (Cmd | Sft);
    QTest::newRow("Command released: gone after the event")
        << false << "Cmd" << (Cmd | Sft) << false << flagsChanged << Sft;
    // A repeat changes no modifier, so it must not come through as another flags change.
    QTest::newRow("Command repeating while held: nothing")
        << true << "Cmd" << Cmd << true << -1 << quint64(0);
    // Caps Lock is judged by its press: 0 before gives locked, locked before gives 0. Its release
    // changes nothing and yields no event.
    QTest::newRow("Caps Lock pressed: locked")
        << true << "Caps" << quint64(0) << false << flagsChanged << Caps;
    QTest::newRow("Caps Lock pressed again: unlocked")
        << true << "Caps" << Caps << false << flagsChanged << quint64(0);
    QTest::newRow("Caps Lock released: nothing")
        << false << "Caps" << Caps << false << -1 << quint64(0);
    QTest::newRow("F5 carries Function") << true << "F5" << Cmd << false << down << (Cmd | Fn);
    // These bits come from the key and not from the sender's state, which holds only Control here.
    QTest::newRow("an arrow carries Function and numeric pad")
        << true << "Left" << Ctl << false << down << (Ctl | Fn | Pad);
    QTest::newRow("keypad Enter carries numeric pad")
        << true << "Enter" << quint64(0) << false << down << Pad;
}

void TestLHHotKeyTextField::translator()
{
    QFETCH(bool, press);
    QFETCH(QString, key);
    QFETCH(quint64, stateBefore);
    QFETCH(bool, autoRepeat);
    QFETCH(int, type);
    QFETCH(quint64, flags);

    const Key &k = keyNamed(key);
    // Qt's own keypad flag is not what decides the bit.
    QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, k.qtKey,
                    qtModifiers(stateBefore) | Qt::KeypadModifier,
                    *LHX11KeyCodeForKeyCode(k.keyCode), 0, x11ModifiersForModifierMask(stateBefore),
                    QString(), autoRepeat);
    const std::optional<LHHotKeyEvent> translated = LHHotKeyEventFromKeyEvent(event);
    // Rows that expect no event stop here, as there is nothing to read from an empty optional.
    if (type < 0) {
        QVERIFY(!translated);
        return;
    }
    QVERIFY(translated);
    QCOMPARE(translated->type, type);
    QCOMPARE(translated->keyCode, k.keyCode);
    QCOMPARE(translated->modifierFlags, flags);

    // A key the position table lacks is no key at all (offscreen keys carry no X key code).
    QKeyEvent unknown(QEvent::KeyPress, k.qtKey, qtModifiers(stateBefore), 0, 0, 0);
    // Same key, but with scan code 0. The result must be empty, which shows that the key is
    // identified by its X key code and not by Qt's key value.
    QVERIFY(!LHHotKeyEventFromKeyEvent(unknown));
}

void TestLHHotKeyTextField::recording_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("capsLock");
    QTest::addColumn<bool>("conflictCheck");
    QTest::addColumn<DelegateMode>("delegate");
    // The recorded hot key, or Unchanged.
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<quint64>("flags");
    QTest::addColumn<int>("actions");
    QTest::addColumn<QString>("editorText");
    // The conflict alert's operation; empty when no alert may show.
    QTest::addColumn<QString>("conflict");
    QTest::addColumn<bool>("ends");

    const QString start = QStringLiteral("Ctrl+Alt+\u2326");
    const auto none = DelegateMode::None;
    // "%K" is replaced by the layout's character for K when the row runs, since that text depends
    // on the machine.
    QTest::newRow("Command, Shift and K, check off, no delegate")
        << "+Cmd +Shift K" << false << false << none << int(KeyK) << (Cmd | Sft) << 1
        << "Ctrl+Shift+%K" << QString() << true;
    // After a conflict the editor goes back to the starting text although Command is still held,
    // and the recording goes on.
    QTest::newRow("check on: Command and Q conflicts")
        << "+Cmd Q" << false << true << none << Unchanged << quint64(0) << 0 << start
        << "Quit the running app" << false;
    QTest::newRow("check on: Shift, Command and Space is reserved")
        << "+Shift +Cmd Space" << false << true << none << Unchanged << quint64(0) << 0 << start
        << "System Reserved" << false;
    // F7's event carries Function by itself, and the common table lists F7 with exactly that bit.
    // The conflict therefore wins even where the delegate would allow plain keys.
    QTest::newRow("check on: F7 alone is reserved, also where plain keys are allowed")
        << "F7" << false << true << DelegateMode::AllowPlain << Unchanged << quint64(0) << 0
        << start << "System Reserved" << false;
    QTest::newRow("check on: a combination no one uses is taken")
        << "+Cmd +Shift K" << false << true << none << int(KeyK) << (Cmd | Sft) << 1
        << "Ctrl+Shift+%K" << QString() << true;
    // The table has Left with Control only, while the typed arrow also carries Function and the
    // numeric-pad bit. The two are not equal, so no conflict is found and the full flags are
    // recorded.
    QTest::newRow("check on: an arrow's own bits keep it from the Control row")
        << "+Super Left" << false << true << none << int(KeyLeft) << (Ctl | Fn | Pad) << 1
        << "Super+FN \u2190" << QString() << true;
    // Function does not count as a modifier that makes a combination: F5 carries it and is still
    // treated as a plain key.
    QTest::newRow("plain F5 without the delegate method is ignored")
        << "F5" << false << false << none << Unchanged << quint64(0) << 0 << start << QString()
        << false;
    QTest::newRow("plain F5, the delegate leaves the question unanswered")
        << "F5" << false << false << DelegateMode::Unanswering << Unchanged << quint64(0) << 0
        << start << QString() << false;
    QTest::newRow("a delegate allowing plain keys records F5")
        << "F5" << false << false << DelegateMode::AllowPlain << int(KeyF5) << Fn << 1 << "FN F5"
        << QString() << true;
    // Unlike a conflict, a veto leaves the preview of the held modifiers in the editor, and there
    // is neither a beep nor an alert.
    QTest::newRow("a delegate veto refuses")
        << "+Cmd +Shift K" << false << false << DelegateMode::Veto << Unchanged << quint64(0) << 0
        << "Ctrl+Shift+" << QString() << false;
    QTest::newRow("the conflict is found before the delegate is asked")
        << "+Cmd Q" << false << true << DelegateMode::Veto << Unchanged << quint64(0) << 0 << start
        << "Quit the running app" << false;
    QTest::newRow("Shift and Return is a combination")
        << "+Shift Return" << false << false << none << int(KeyReturn) << Sft << 1 << "Shift+\u21A9"
        << QString() << true;
    // Return ends the recording and sends the action once, though the hot key stays the same. With
    // Shift held, as in the row above, it is recorded like another key.
    QTest::newRow("Return alone keeps the hot key and ends")
        << "Return" << false << false << none << Unchanged << quint64(0) << 1 << start << QString()
        << true;
    QTest::newRow("keypad Enter alone keeps the hot key and ends")
        << "Enter" << false << false << none << Unchanged << quint64(0) << 1 << start << QString()
        << true;
    QTest::newRow("Escape restores and ends, also with a modifier held")
        << "+Alt Escape" << false << false << none << Unchanged << quint64(0) << 1 << start
        << QString() << true;
    // Caps Lock alone does not turn K into a combination. In the next row, where Command and Shift
    // do, its bit is kept in the flags but not shown in the text.
    QTest::newRow("K with only Caps Lock is plain")
        << "K" << true << false << none << Unchanged << quint64(0) << 0 << start << QString()
        << false;
    QTest::newRow("a combination typed with Caps Lock keeps its bit")
        << "+Cmd +Shift K" << true << false << none << int(KeyK) << (Cmd | Sft | Caps) << 1
        << "Ctrl+Shift+%K" << QString() << true;
}

void TestLHHotKeyTextField::recording()
{
    QFETCH(QString, keys);
    QFETCH(bool, capsLock);
    QFETCH(bool, conflictCheck);
    QFETCH(DelegateMode, delegate);
    QFETCH(int, keyCode);
    QFETCH(quint64, flags);
    QFETCH(int, actions);
    QFETCH(QString, editorText);
    QFETCH(QString, conflict);
    QFETCH(bool, ends);

    m_field
        ->setAutomaticallyPreventUserAndShowAlertWhenEnteringCommonHotKeyThatMayConflictWithOtherAppsAndTheSystem(
            conflictCheck);
    m_delegate.mode = delegate;
    // Without this condition the None rows would run with a delegate installed and repeat the
    // Unanswering ones.
    if (delegate != DelegateMode::None)
        m_field->setHotKeyDelegate(&m_delegate);
    startRecording();

    Keyboard keyboard(m_window.get());
    // Sets the lock without sending a key, so the editor first learns of it from the state of the
    // next event.
    if (capsLock)
        keyboard.state = Caps;
    keyboard.type(keys);

    if (keyCode == Unchanged) {
        QCOMPARE(m_field->hotKey(), m_start);
    } else {
        QVERIFY(m_field->hotKey() != m_start);
        QCOMPARE(m_field->hotKey()->keyCode(), quint16(keyCode));
        QCOMPARE(m_field->hotKey()->modifierFlags(), flags);
        // The recorded hot key still does what the old one did.
        m_field->hotKey()->invokeWithEvent({});
        QCOMPARE(m_taskRuns, 1);
    }
    QCOMPARE(m_target.count, actions);
    // The action must see the final hot key, so the field has to store it before it calls the
    // target.
    if (actions > 0)
        QCOMPARE(m_target.hotKeyAtAction, m_field->hotKey());
    if (!editorText.isEmpty()) {
        editorText.replace(QLatin1String("%K"), layoutCharacter(KeyK));
        QCOMPARE(HKFieldEditor()->string(), editorText);
    }

    if (conflict.isEmpty()) {
        QCOMPARE(m_alerts.size(), 0);
        QCOMPARE(m_beeps, 0);
    } else {
        // The beep comes at once and the alert later, so only the alert is waited for.
        QCOMPARE(m_beeps, 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_alerts.size(), 1, 30000);
        QCOMPARE(m_alerts.first().messageText, QStringLiteral("Global Hotkey Conflict"));
        // The colon and the closing ".\n\n" frame the operation's text, so a longer description
        // that merely contains it would not pass.
        QVERIFY2(m_alerts.first().informativeText.contains(QStringLiteral(":") + conflict +
                                                           QStringLiteral(".\n\n")),
                 qPrintable(m_alerts.first().informativeText));
        QCOMPARE(m_delegate.acceptNewCalls, 0);
    }

    // No key went past the recorder: neither the window nor its F5 shortcut saw one.
    QCOMPARE(m_window->keyPresses, 0);
    QCOMPARE(m_f5Shortcuts, 0);

    if (ends) {
        QVERIFY(!HKFieldEditor()->globalMonitor());
        QVERIFY(!m_field->hasFocus());
        const LHHotKeyPtr shown = m_field->hotKey();
        // The field falls back to the text made from the stored flags, with Function written "fn",
        // where the editor writes "FN".
        QCOMPARE(m_field->text(), LHStringFromKeyCode(shown->keyCode(), shown->modifierFlags()));
        // Keys reach the window again.
        keyboard.state = 0;
        // The state was cleared because a script such as "+Cmd +Shift K" leaves its modifiers
        // held, and the shortcut matches only F5 on its own.
        keyboard.type(QStringLiteral("F5"));
        QCOMPARE(m_f5Shortcuts, 1);
    } else {
        QVERIFY(HKFieldEditor()->globalMonitor());
        QVERIFY(m_field->hasFocus());
    }
}

void TestLHHotKeyTextField::heldModifiersPreviewThenRestore()
{
    startRecording();
    Keyboard keyboard(m_window.get());
    keyboard.type(QStringLiteral("+Cmd"));
    QCOMPARE(HKFieldEditor()->string(), QStringLiteral("Ctrl+"));
    QCOMPARE(m_field->text(), QStringLiteral("Ctrl+"));
    keyboard.type(QStringLiteral("+Shift"));
    QCOMPARE(HKFieldEditor()->string(), QStringLiteral("Ctrl+Shift+"));
    // A preview changes the texts only: no action is sent while modifiers are merely held.
    QCOMPARE(m_target.count, 0);

    keyboard.type(QStringLiteral("-Shift -Cmd"));
    QCOMPARE(m_field->hotKey(), m_start);
    QCOMPARE(HKFieldEditor()->string(), QStringLiteral("Ctrl+Alt+\u2326"));
    QCOMPARE(m_field->text(), QStringLiteral("Ctrl+Alt+\u2326"));
    // Two releases, one action: it reports the return to the starting hot key.
    QCOMPARE(m_target.count, 1);
    // Letting go of the modifiers does not end the recording.
    QVERIFY(HKFieldEditor()->globalMonitor());
}

void TestLHHotKeyTextField::acceptedCombinationEndsOnTheNextTurn()
{
    startRecording();
    Keyboard keyboard(m_window.get());
    keyboard.type(QStringLiteral("+Cmd +Shift"));
    // Uses send() and not type(), which would run posted events and end the recording before the
    // state in between can be checked.
    keyboard.send(QEvent::KeyPress, keyNamed(QStringLiteral("K")));
    QCOMPARE(m_field->hotKey()->keyCode(), KeyK);
    QCOMPARE(m_target.count, 1);
    QVERIFY(HKFieldEditor()->globalMonitor());
    QCOMPARE(m_field->text(), QStringLiteral("Ctrl+Shift+") + layoutCharacter(KeyK));
    // The releases of a quick chord come in the same turn (X11 delivers bursts): they neither
    // preview nor restore the starting hot key.
    keyboard.release(QStringLiteral("K"));
    // The modifiers go while the editor is still attached. Without an accepted combination this
    // would restore the starting hot key, as in heldModifiersPreviewThenRestore().
    keyboard.release(QStringLiteral("Shift"));
    keyboard.release(QStringLiteral("Cmd"));
    QCOMPARE(m_field->hotKey()->keyCode(), KeyK);
    QCOMPARE(m_target.count, 1);
    QCOMPARE(m_field->text(), QStringLiteral("Ctrl+Shift+") + layoutCharacter(KeyK));

    // Runs the posted end of the recording. After it the editor must hold neither the field nor
    // the old hot key, and the keyboard must be free for other programs.
    QCoreApplication::sendPostedEvents();
    QVERIFY(!HKFieldEditor()->globalMonitor());
    QVERIFY(!m_field->hasFocus());
    QCOMPARE(m_field->text(), QStringLiteral("Ctrl+Shift+") + layoutCharacter(KeyK));
    QCOMPARE(HKFieldEditor()->hotKeyField(), nullptr);
    QCOMPARE(HKFieldEditor()->originalHotKey(), nullptr);
    QCOMPARE(QWidget::keyboardGrabber(), nullptr);
}

void TestLHHotKeyTextField::refusalShowsAfterItsHotKey()
{
    m_field->setRefusalReason(QStringLiteral("held by another program"));
    // The reason follows the hot key's own text after a dash, so the user still sees which
    // combination was refused.
    QTRY_COMPARE_WITH_TIMEOUT(m_field->text(),
                              QStringLiteral("Ctrl+Alt+\u2326 — held by another program"), 30000);
    // A recording that ends without a new hot key shows the same, reason and all.
    startRecording();
    Keyboard keyboard(m_window.get());
    keyboard.type(QStringLiteral("Escape"));
    QTRY_COMPARE_WITH_TIMEOUT(m_field->text(),
                              QStringLiteral("Ctrl+Alt+\u2326 — held by another program"), 30000);
    // A new hot key is not the refused one.
    m_field->setHotKey(LHHotKey::hotKeyWithKeyCodeModifierFlagsTask(KeyF5, Cmd, {}));
    // Setting a hot key clears the reason, which belonged to the previous one.
    QVERIFY(m_field->refusalReason().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(m_field->text(), QStringLiteral("Ctrl+F5"), 30000);
}

void TestLHHotKeyTextField::conflictAlertText()
{
    m_field
        ->setAutomaticallyPreventUserAndShowAlertWhenEnteringCommonHotKeyThatMayConflictWithOtherAppsAndTheSystem(
            true);
    startRecording();
    Keyboard keyboard(m_window.get());
    keyboard.type(QStringLiteral("+Cmd Q"));
    // The alert is shown after the key has been handled, so the test waits before it reads the
    // texts.
    QTRY_COMPARE_WITH_TIMEOUT(m_alerts.size(), 1, 30000);
    QCOMPARE(m_alerts.first().informativeText,
             QStringLiteral(
                 "Recorder Test is not setting the following global hotkey because we have "
                 "detected that doing so will likely conflict with common hotkeys used throughout "
                 "the system.\n\nThe hot key you typed Ctrl+%1 is typically used throughout the "
                 "system to perform the following operation:Quit the running app.\n\nPlease "
                 "choose a different key combination.")
                 .arg(layoutCharacter(12)));
    // No buttons of its own: the alert shows its single OK.
    QCOMPARE(m_alerts.first().buttons, QStringList());
}

void TestLHHotKeyTextField::recordingEnds_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the focus moves to another widget") << "focus";
    QTest::newRow("another window takes the activation") << "deactivate";
    QTest::newRow("the window closes") << "close";
}

void TestLHHotKeyTextField::recordingEnds()
{
    QFETCH(QString, how);
    startRecording();
    Keyboard keyboard(m_window.get());
    keyboard.type(QStringLiteral("+Cmd"));
    // Makes sure that a preview is showing, or the later check that the field's own text comes
    // back would prove nothing.
    QCOMPARE(m_field->text(), QStringLiteral("Ctrl+"));

    QWidget other;
    if (how == QLatin1String("focus")) {
        m_other->setFocus();
    } else if (how == QLatin1String("deactivate")) {
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
    } else {
        m_window->close();
    }
    // Checked without a wait: an interruption ends the recording directly, not through posted work
    // as an accepted combination does.
    QVERIFY(!HKFieldEditor()->globalMonitor());
    QCOMPARE(HKFieldEditor()->hotKeyField(), nullptr);
    QCOMPARE(QWidget::keyboardGrabber(), nullptr);
    // The field shows its hot key again, not the preview.
    QTRY_COMPARE_WITH_TIMEOUT(m_field->text(), QStringLiteral("Ctrl+Alt+\u2326"), 30000);
    QCOMPARE(m_field->hotKey(), m_start);
    // No action is sent when a recording is interrupted, whereas Escape or Return sends one.
    QCOMPARE(m_target.count, 0);
}

void TestLHHotKeyTextField::oneEditorFollowsTheFocus()
{
    auto *second = new LHHotKeyTextField(m_window.get());
    m_window->layout()->addWidget(second);
    // A widget added to a window that is already visible stays hidden until it is shown, and a
    // hidden one cannot take the focus.
    second->show();
    const LHHotKeyPtr secondStart = LHHotKey::hotKeyWithKeyCodeModifierFlagsTask(KeyF5, Cmd, {});
    second->setHotKey(secondStart);
    // Shown before recording starts: showing a value ends a recording in progress.
    QTRY_COMPARE_WITH_TIMEOUT(second->text(), QStringLiteral("Ctrl+F5"), 30000);
    startRecording();

    second->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(second->hasFocus(), 30000);
    // The same editor has moved over, with the second field's hot key as the one to restore.
    // Keeping the first field's would put the wrong value back on Escape.
    QCOMPARE(HKFieldEditor()->hotKeyField(), second);
    QCOMPARE(HKFieldEditor()->originalHotKey(), secondStart);
    QVERIFY(HKFieldEditor()->globalMonitor());
    QCOMPARE(QWidget::keyboardGrabber(), second);

    Keyboard keyboard(m_window.get());
    keyboard.type(QStringLiteral("+Cmd +Shift K"));
    QCOMPARE(second->hotKey()->keyCode(), KeyK);
    QCOMPARE(m_field->hotKey(), m_start);
    QTRY_COMPARE_WITH_TIMEOUT(m_field->text(), QStringLiteral("Ctrl+Alt+\u2326"), 30000);
}

void TestLHHotKeyTextField::shortcutsWaitUntilTheWindowIsLeft()
{
    int closes = 0;
    // Qt::CTRL is what the test keyboard's "Cmd" key sends, so "+Cmd W" is exactly this shortcut.
    auto *closeShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), m_window.get());
    connect(closeShortcut, &QShortcut::activated, this, [&closes] { ++closes; });

    // Ctrl+W is refused as a conflict, so the recording goes on after it.
    m_field
        ->setAutomaticallyPreventUserAndShowAlertWhenEnteringCommonHotKeyThatMayConflictWithOtherAppsAndTheSystem(
            true);
    startRecording();
    Keyboard keyboard(m_window.get());
    keyboard.type(QStringLiteral("+Cmd W -Cmd"));
    // The beep on the next line shows that the field did receive and refuse Ctrl+W, so zero closes
    // means the shortcut was held back.
    QCOMPARE(closes, 0);
    QCOMPARE(m_beeps, 1);
    QVERIFY(HKFieldEditor()->globalMonitor());

    // Another window takes the activation: the recording ends for good.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QVERIFY(!HKFieldEditor()->globalMonitor());
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // Coming back to the window must not give the field its focus again, as focus alone would
    // start a new recording and swallow the next Ctrl+W.
    QVERIFY(!m_field->hasFocus());
    QVERIFY(!HKFieldEditor()->globalMonitor());

    keyboard.type(QStringLiteral("+Cmd W -Cmd"));
    QCOMPARE(closes, 1);
    QCOMPARE(m_field->hotKey(), m_start);
}

void TestLHHotKeyTextField::stringAccessorsSayWhatToUse()
{
    // Has to be set before the call that warns. QTest also fails the test if the announced message
    // does not arrive.
    QTest::ignoreMessage(QtWarningMsg,
                         "-[LHHotKeyTextField setStringValue:] is not what you want. Use "
                         "-[LHHotKeyTextField setHotKey:] instead.");
    m_field->setStringValue(QStringLiteral("typed"));
    QTest::ignoreMessage(QtWarningMsg,
                         "-[LHHotKeyTextField stringValue] is not what you want. Use "
                         "-[LHHotKeyTextField hotKey] instead.");
    // The accessors still work as plain text access despite the warning, but the hot key stays as
    // it was.
    QCOMPARE(m_field->stringValue(), QStringLiteral("typed"));
    QCOMPARE(m_field->hotKey(), m_start);
}

QTEST_MAIN(TestLHHotKeyTextField)
#include "tst_lhhotkeytextfield.moc"

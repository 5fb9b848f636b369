/*
 * Checks the system hot key service against a live X server: which key combinations it grabs, when
 * a hot key fires, and how keys are named under a layout. Input comes from xdotool, a native event
 * filter counts the key events that reach the program, and a second X connection competes for the
 * same grabs. Each test gets a new center and counter, while the window stays for the whole run.
 * Keyboard layout, lock states and modifier mapping belong to the server and outlast a test, so
 * whatever a test changes there has to be put back.
 */
#include "hotkey/LHHotKeyCenter.h"
#include "hotkey/LHHotKeyStrings.h"
#include "platform/desktop/KeyModifiers.h"
#include "support/Wait.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

using namespace platform;

namespace {

// The same physical key has two numbers here: 40 is what the hot key classes take, 45 is what X
// events and grabs carry.
constexpr quint16 KeyK = 40;
constexpr quint8 X11KeyK = 45;
constexpr quint8 X11KeyX = 53;
constexpr quint64 CommandShift = KeyModifierCommand | KeyModifierShift;
// X numbers the modifiers Shift, Lock, Control, Mod1 to Mod5 from bit 0, so Mod2 is bit 4 (16) and
// Mod3 is bit 5 (32). The mapping test below uses the same 4 and 5 as row numbers.
constexpr quint16 X11Mod2Mask = 1u << 4;
constexpr quint16 X11Mod3Mask = 1u << 5;
constexpr quint8 X11NumLockKey = 77;

// Runs xdotool to the end: the keys it sends are then on their way to the server.
void xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
}

// A failed check ends only this helper, not the calling test, which goes on with the failure
// already recorded.
void runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
}

// Sees every key event that reaches the program before anything else does.
class KeyEventCounter final : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        // Qt's xcb platform passes its events under this type name. With another type the message
        // must not be read as an xcb event.
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_key_press_event_t *>(message);
        // The top bit marks events made with SendEvent. Without it 0x82 becomes 2, a key press, so
        // both kinds are counted alike.
        const quint8 type = event->response_type & ~0x80;
        if (type == XCB_KEY_PRESS) {
            ++presses[event->detail];
            // X reports the modifier state from just before the event, so this shows the modifiers
            // and locks that were already on when the key went down.
            lastPressState = event->state;
        } else if (type == XCB_KEY_RELEASE) {
            ++releases[event->detail];
        }
        // Returning false passes the event on; true would keep it from the service under test and
        // from the window.
        return false;
    }
    QHash<quint8, int> presses;
    QHash<quint8, int> releases;
    quint16 lastPressState = 0;
};

// Another program on the same X server, with grabs of its own.
class OtherXClient
{
public:
    OtherXClient()
        : m_connection(xcb_connect(nullptr, nullptr))
        , m_root(xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root)
    { }
    ~OtherXClient()
    {
        ungrabAll();
        xcb_disconnect(m_connection);
    }
    // Takes every state, or none of them when any is held by someone else.
    bool grab(quint8 keyCode, const QList<quint16> &states)
    {
        QList<quint16> taken;
        for (const quint16 state : states) {
            xcb_generic_error_t *error =
                xcb_request_check(m_connection,
                                  xcb_grab_key_checked(m_connection, 0, m_root, state, keyCode,
                                                       XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            if (error)
                std::free(error);
            else
                taken.append(state);
        }
        for (const quint16 state : taken)
            m_grabs.append({keyCode, state});
        // Four states with one refused leave three in taken, and 3 != 4 leads to the release. That
        // release covers all of m_grabs, so grabs from earlier successful calls go as well.
        if (taken.size() == states.size())
            return true;
        ungrabAll();
        return false;
    }
    void ungrabAll()
    {
        for (const auto &[keyCode, state] : std::as_const(m_grabs))
            xcb_ungrab_key(m_connection, keyCode, m_root, state);
        m_grabs.clear();
        // The reply itself is not used. Waiting for it proves that the server has handled the
        // ungrab requests sent before it; otherwise a grab made next over the program's own
        // connection could still be refused.
        std::free(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }
    // Lets a test send its own requests over this connection. It is closed by the destructor, so
    // the caller must not disconnect it or use it after this object is gone.
    xcb_connection_t *connection() const { return m_connection; }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_root;
    QList<std::pair<quint8, quint16>> m_grabs;
};

// A key grab matches one exact modifier state, so a combination that should work whatever the
// locks are needs four grabs. Ctrl+Shift is 5 and gives 5, 7 with Caps Lock, 21 with Num Lock and
// 23 with both.
QList<quint16> withLocks(quint16 state, quint16 numLock = X11Mod2Mask)
{
    return {state, quint16(state | X11LockMask), quint16(state | numLock),
            quint16(state | X11LockMask | numLock)};
}

} // namespace

class TestLHX11HotKeyService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void firesOnceOnRelease_data();
    void firesOnceOnRelease();
    void eachModifierGrabsItsKey_data();
    void eachModifierGrabsItsKey();
    void otherCombinationsDoNotFire();
    void combinationHeldByAnotherClientIsRefused_data();
    void combinationHeldByAnotherClientIsRefused();
    void unregisteredKeysGoBackToOthers();
    void keyWithoutX11KeyCodeIsRefused();
    void numLockMovedToAnotherModifierIsGrabbedAgain_data();
    void numLockMovedToAnotherModifierIsGrabbedAgain();
    void keyNamesFollowTheLayout_data();
    void keyNamesFollowTheLayout();
    void deadKeyShowsOnlyModifiers();

private:
    // Presses and releases x, a key no hot key uses, and waits for its release: every key event
    // sent before it has then been handled.
    void settle();

    // Made once in initTestCase() and kept, since it has to be the active window for ungrabbed
    // keys to arrive here.
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<LHHotKeyCenter> m_center;
    std::unique_ptr<KeyEventCounter> m_counter;
    // Lock keys the running test has switched on. A test adds a key right after pressing it, so
    // that cleanup() can switch it off again even if a later check fails.
    QStringList m_toggledLocks;
};

void TestLHX11HotKeyService::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("needs xdotool");
    // Keys no hot key takes go to this window, so the test sees them arrive.
    m_window = std::make_unique<QWidget>();
    m_window->setGeometry(0, 0, 300, 200);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    xdotool({QStringLiteral("mousemove"), QStringLiteral("100"), QStringLiteral("100")});
    m_window->activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(m_window->isActiveWindow(), 30000);
    // Key names and the letters typed by xdotool both depend on the layout, so the tests start
    // from a known one.
    runTool(QStringLiteral("setxkbmap"), {QStringLiteral("us")});
}

void TestLHX11HotKeyService::init()
{
    // A new center starts counting its hot keys at 1 again, which several tests rely on when they
    // compare ids.
    m_center = std::make_unique<LHHotKeyCenter>(LHHotKeyService::createSystemService());
    // Installed last, so it sees each event before the service does.
    m_counter = std::make_unique<KeyEventCounter>();
    qApp->installNativeEventFilter(m_counter.get());
}

void TestLHX11HotKeyService::cleanup()
{
    // Lock keys toggle, so a second press turns the lock off. Left on, it would change the
    // modifier state of the keys in the tests that follow.
    for (const QString &lock : std::as_const(m_toggledLocks))
        xdotool({QStringLiteral("key"), lock});
    m_toggledLocks.clear();
    m_center.reset();
    qApp->removeNativeEventFilter(m_counter.get());
    m_counter.reset();
}

void TestLHX11HotKeyService::settle()
{
    // The count is taken before typing, since earlier calls in the same test have already raised
    // it.
    const int before = m_counter->releases.value(X11KeyX);
    xdotool({QStringLiteral("key"), QStringLiteral("x")});
    QVERIFY(fixtures::waitUntil([&] { return m_counter->releases.value(X11KeyX) > before; }));
}

void TestLHX11HotKeyService::firesOnceOnRelease_data()
{
    QTest::addColumn<QString>("lock");
    QTest::addColumn<quint16>("lockState");
    QTest::addColumn<bool>("modifiersFirst");
    // QTest wants each value to have exactly its column's type, hence quint16(0): a plain 0 would
    // be an int.
    QTest::newRow("plain") << QString() << quint16(0) << false;
    QTest::newRow("Caps Lock on") << QStringLiteral("Caps_Lock") << quint16(X11LockMask) << false;
    QTest::newRow("Num Lock on") << QStringLiteral("Num_Lock") << X11Mod2Mask << false;
    QTest::newRow("modifiers released first") << QString() << quint16(0) << true;
}

void TestLHX11HotKeyService::firesOnceOnRelease()
{
    QFETCH(QString, lock);
    QFETCH(quint16, lockState);
    QFETCH(bool, modifiersFirst);

    QList<LHHotKeyEvent> fired;
    const auto hotKey = m_center->registerHotKeyWithKeyCodeModifierFlagsTask(
        KeyK, CommandShift, [&](const LHHotKeyEvent &event) { fired.append(event); });
    QVERIFY(hotKey);
    QCOMPARE(hotKey->hotKeyID(), 1u);
    if (!lock.isEmpty()) {
        xdotool({QStringLiteral("key"), lock});
        m_toggledLocks.append(lock);
    }

    xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+shift+k")});
    // Held until the key repeats: repeated presses, never a release, nothing fired.
    QVERIFY(fixtures::waitUntil([&] { return m_counter->presses.value(X11KeyK) >= 3; }));
    // In rows without a lock lockState is 0 and this holds trivially. In the others it proves that
    // the lock was really on during the press.
    QCOMPARE(m_counter->lastPressState & lockState, lockState);
    QCOMPARE(m_counter->releases.value(X11KeyK), 0);
    QCOMPARE(fired.size(), 0);

    // With the modifiers up first, K is released with a state that no longer matches the
    // combination, and the hot key still has to fire.
    if (modifiersFirst)
        xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+shift"), QStringLiteral("k")});
    else
        xdotool({QStringLiteral("keyup"), QStringLiteral("k"), QStringLiteral("ctrl+shift")});
    QVERIFY(fixtures::waitUntil([&] { return !fired.isEmpty(); }));
    // The wait above ends at the first call. Settling gives a second, unwanted one time to arrive
    // before the count is compared.
    settle();
    QCOMPARE(fired.size(), 1);
    const LHHotKeyEvent &event = fired.first();
    QCOMPARE(event.keyCode, KeyK);
    QCOMPARE(event.type, LHHotKeyEvent::KeyUp);
    QVERIFY(event.timestamp > 0);
    // The modifiers still held at the release.
    const quint64 held = modifiersFirst ? 0 : CommandShift;
    QCOMPARE(event.modifierFlags & CommandShift, held);
    // Only the Caps Lock row expects the flag; with Num Lock on it must stay clear.
    QCOMPARE(bool(event.modifierFlags & KeyModifierCapsLock), lockState == X11LockMask);
}

void TestLHX11HotKeyService::eachModifierGrabsItsKey_data()
{
    QTest::addColumn<quint64>("flags");
    QTest::addColumn<QString>("lock");
    QTest::addColumn<QString>("modifier");
    QTest::newRow("Command is Ctrl")
        << quint64(KeyModifierCommand) << QString() << QStringLiteral("ctrl");
    QTest::newRow("Option is Alt")
        << quint64(KeyModifierOption) << QString() << QStringLiteral("alt");
    QTest::newRow("Control is Super")
        << quint64(KeyModifierControl) << QString() << QStringLiteral("super");
    QTest::newRow("Shift is Shift")
        << quint64(KeyModifierShift) << QString() << QStringLiteral("shift");
    QTest::newRow("Caps Lock is Lock") << quint64(KeyModifierCapsLock | KeyModifierCommand)
                                       << QStringLiteral("Caps_Lock") << QStringLiteral("ctrl");
    // Neither has an X11 modifier: the keys alone fire.
    QTest::newRow("numeric-pad and Function bits are not grabbed")
        << quint64(KeyModifierNumericPad | KeyModifierFunction | KeyModifierCommand) << QString()
        << QStringLiteral("ctrl");
}

void TestLHX11HotKeyService::eachModifierGrabsItsKey()
{
    QFETCH(quint64, flags);
    QFETCH(QString, lock);
    QFETCH(QString, modifier);
    // K is let go first, so the modifier is still held when the hot key fires.
    const QStringList press = {QStringLiteral("keydown"), modifier + QStringLiteral("+k"),
                               QStringLiteral("keyup"),   QStringLiteral("k"),
                               QStringLiteral("keyup"),   modifier};
    QList<quint64> fired;
    QVERIFY(m_center->registerHotKeyWithKeyCodeModifierFlagsTask(
        KeyK, flags, [&](const LHHotKeyEvent &event) { fired.append(event.modifierFlags); }));
    // A Caps Lock bit in the flags makes the lock part of the combination. Ctrl+K alone must then
    // stay silent, and fires only after the lock is switched on.
    if (!lock.isEmpty()) {
        // Without the lock the combination is another one.
        xdotool(press);
        settle();
        QCOMPARE(fired.size(), 0);
        xdotool({QStringLiteral("key"), lock});
        m_toggledLocks.append(lock);
    }
    xdotool(press);
    QVERIFY(fixtures::waitUntil([&] { return !fired.isEmpty(); }));
    // The numeric-pad and Function bits are left out of the comparison, so the last row expects
    // just KeyModifierCommand to be reported.
    const quint64 heldKeys = KeyModifierCommand | KeyModifierOption | KeyModifierControl |
        KeyModifierShift | KeyModifierCapsLock;
    QCOMPARE(fired.first() & heldKeys, flags & heldKeys);
}

void TestLHX11HotKeyService::otherCombinationsDoNotFire()
{
    int fired = 0;
    QVERIFY(m_center->registerHotKeyWithKeyCodeModifierFlagsTask(
        KeyK, CommandShift, [&](const LHHotKeyEvent &) { ++fired; }));
    // One has too few modifiers, another too few of the other kind, one has Alt on top and one has
    // none, so both subsets and supersets of Ctrl+Shift are tried.
    for (const char *keys : {"ctrl+k", "shift+k", "ctrl+alt+shift+k", "k"})
        xdotool({QStringLiteral("key"), QString::fromLatin1(keys)});
    settle();
    // They reached the focused window instead.
    QCOMPARE(m_counter->releases.value(X11KeyK), 4);
    QCOMPARE(fired, 0);
}

void TestLHX11HotKeyService::combinationHeldByAnotherClientIsRefused_data()
{
    QTest::addColumn<quint16>("heldState");
    const quint16 controlAlt = X11ControlMask | X11Mod1Mask;
    QTest::newRow("Ctrl+Alt+K") << controlAlt;
    // Held only with both locks: the other three grabs succeed first and must be let go.
    QTest::newRow("Ctrl+Alt+K with Caps Lock and Num Lock")
        << quint16(controlAlt | X11LockMask | X11Mod2Mask);
}

void TestLHX11HotKeyService::combinationHeldByAnotherClientIsRefused()
{
    QFETCH(quint16, heldState);
    const quint64 commandOption = KeyModifierCommand | KeyModifierOption;
    const quint16 controlAlt = X11ControlMask | X11Mod1Mask;
    OtherXClient other;
    QVERIFY(other.grab(X11KeyK, {heldState}));

    QVERIFY(!m_center->registerHotKeyWithKeyCodeModifierFlagsTask(KeyK, commandOption, {}));
    QCOMPARE(m_center->lastRegistrationFailureReason(), QStringLiteral("held by another program"));
    // A refused registration uses up no id and leaves no entry behind, so the later successful one
    // still gets id 1.
    QCOMPARE(m_center->nextHotKeyID(), 1u);
    QVERIFY(m_center->registeredHotKeys().empty());
    // Nothing of the combination stayed grabbed by us.
    other.ungrabAll();
    // This succeeds only if all four states are free, so one grab left over from the refused
    // registration would fail it.
    QVERIFY(other.grab(X11KeyK, withLocks(controlAlt)));

    // Once the other program lets go, the same registration succeeds and fires.
    other.ungrabAll();
    int fired = 0;
    const auto hotKey = m_center->registerHotKeyWithKeyCodeModifierFlagsTask(
        KeyK, commandOption, [&](const LHHotKeyEvent &) { ++fired; });
    QVERIFY(hotKey);
    QCOMPARE(hotKey->hotKeyID(), 1u);
    QVERIFY(m_center->lastRegistrationFailureReason().isEmpty());
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+k")});
    QVERIFY(fixtures::waitUntil([&] { return fired == 1; }));
}

void TestLHX11HotKeyService::unregisteredKeysGoBackToOthers()
{
    int fired = 0;
    const auto hotKey = m_center->registerHotKeyWithKeyCodeModifierFlagsTask(
        KeyK, CommandShift, [&](const LHHotKeyEvent &) { ++fired; });
    QVERIFY(hotKey);
    OtherXClient other;
    // The refusal shows that the program itself holds the combination. It also leaves this client
    // without grabs, so the key typed below is not caught by it.
    QVERIFY(!other.grab(X11KeyK, {X11ControlMask | X11ShiftMask}));

    m_center->unregisterHotKey(hotKey);
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+k")});
    settle();
    // The release now comes to the focused window as an ordinary key, once, and the task is not
    // called.
    QCOMPARE(m_counter->releases.value(X11KeyK), 1);
    QCOMPARE(fired, 0);
    QVERIFY(other.grab(X11KeyK, withLocks(X11ControlMask | X11ShiftMask)));
}

void TestLHX11HotKeyService::keyWithoutX11KeyCodeIsRefused()
{
    // The Function key has no X key code.
    QVERIFY(!m_center->registerHotKeyWithKeyCodeModifierFlagsTask(63, KeyModifierCommand, {}));
    QCOMPARE(m_center->lastRegistrationFailureReason(), QStringLiteral("no key code for this key"));
    QCOMPARE(m_center->nextHotKeyID(), 1u);
}

void TestLHX11HotKeyService::numLockMovedToAnotherModifierIsGrabbedAgain_data()
{
    QTest::addColumn<bool>("registeredBeforeTheMove");
    QTest::newRow("hot key registered before the move") << true;
    // The service reads the mapping only with its first hot key.
    QTest::newRow("first hot key registered after the move") << false;
}

void TestLHX11HotKeyService::numLockMovedToAnotherModifierIsGrabbedAgain()
{
    QFETCH(bool, registeredBeforeTheMove);
    if (registeredBeforeTheMove)
        QVERIFY(m_center->registerHotKeyWithKeyCodeModifierFlagsTask(KeyK, CommandShift, {}));
    OtherXClient other;
    xcb_connection_t *c = other.connection();
    // Move Num Lock from Mod2 to Mod3 through the server's modifier mapping.
    auto *mapping = xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr);
    QVERIFY(mapping);
    const int perModifier = mapping->keycodes_per_modifier;
    QList<xcb_keycode_t> original(xcb_get_modifier_mapping_keycodes(mapping),
                                  xcb_get_modifier_mapping_keycodes(mapping) + 8 * perModifier);
    std::free(mapping);
    QList<xcb_keycode_t> moved = original;
    for (int j = 0; j < perModifier; ++j) {
        // Zero marks an empty slot. Num Lock must leave Mod2 before it is entered under Mod3, or
        // it would belong to both.
        if (moved[4 * perModifier + j] == X11NumLockKey)
            moved[4 * perModifier + j] = 0;
    }
    moved[5 * perModifier] = X11NumLockKey;
    const auto setMapping = [&](const QList<xcb_keycode_t> &codes) {
        auto *reply = xcb_set_modifier_mapping_reply(
            c, xcb_set_modifier_mapping(c, perModifier, codes.constData()), nullptr);
        // The server can refuse a mapping, for example while affected keys are held down, and says
        // so in the status. Without a reply the result is false, and freeing null does nothing.
        const bool done = reply && reply->status == XCB_MAPPING_STATUS_SUCCESS;
        std::free(reply);
        return done;
    };
    QVERIFY(setMapping(moved));
    if (!registeredBeforeTheMove)
        QVERIFY(m_center->registerHotKeyWithKeyCodeModifierFlagsTask(KeyK, CommandShift, {}));
    const quint16 withNewNumLock = X11ControlMask | X11ShiftMask | X11Mod3Mask;
    // Probes until the service holds Ctrl+Shift with Mod3, state 37. A refused grab means that it
    // does; a successful one is given back at once, because keeping it would itself block the
    // service.
    const bool regrabbed = fixtures::waitUntil([&] {
        if (!other.grab(X11KeyK, {withNewNumLock}))
            return true;
        other.ungrabAll();
        return false;
    });
    // The mapping is restored before the result is checked, since a failing QVERIFY returns and
    // would leave Num Lock on Mod3 for later tests.
    QVERIFY(setMapping(original));
    QVERIFY(regrabbed);
}

void TestLHX11HotKeyService::keyNamesFollowTheLayout_data()
{
    QTest::addColumn<quint16>("keyCode");
    QTest::addColumn<quint64>("flags");
    QTest::addColumn<QString>("us");
    QTest::addColumn<QString>("de");

    // The expected text lists modifiers in a fixed order, Ctrl, Alt, Shift, Super, whatever the
    // order of the flags. Command shows as Ctrl and Control as Super.
    const quint64 all =
        KeyModifierControl | KeyModifierOption | KeyModifierShift | KeyModifierCommand;
    QTest::newRow("A with Shift and Command")
        << quint16(0) << quint64(KeyModifierShift | KeyModifierCommand)
        << QStringLiteral("Ctrl+Shift+A") << QStringLiteral("Ctrl+Shift+A");
    QTest::newRow("A with all four")
        << quint16(0) << all << QStringLiteral("Ctrl+Alt+Shift+Super+A")
        << QStringLiteral("Ctrl+Alt+Shift+Super+A");
    QTest::newRow("Option shows the key's own character")
        << quint16(0) << quint64(KeyModifierOption) << QStringLiteral("Alt+A")
        << QStringLiteral("Alt+A");
    // Key codes stand for positions, not letters: code 6 is Z on the US layout and Y on the German
    // one.
    QTest::newRow("the Z position")
        << quint16(6) << quint64(0) << QStringLiteral("Z") << QStringLiteral("Y");
    QTest::newRow("the semicolon position")
        << quint16(41) << quint64(0) << QStringLiteral(";") << QStringLiteral("\u00D6");
    QTest::newRow("a digit") << quint16(18) << quint64(KeyModifierCommand)
                             << QStringLiteral("Ctrl+1") << QStringLiteral("Ctrl+1");
}

void TestLHX11HotKeyService::keyNamesFollowTheLayout()
{
    QFETCH(quint16, keyCode);
    QFETCH(quint64, flags);
    QFETCH(QString, us);
    QFETCH(QString, de);
    QCOMPARE(LHStringFromKeyCode(keyCode, flags), us);
    runTool(QStringLiteral("setxkbmap"), {QStringLiteral("de")});
    // The new keymap is announced to the program asynchronously.
    QTRY_COMPARE_WITH_TIMEOUT(LHStringFromKeyCode(6, 0), QStringLiteral("Y"), 30000);
    QCOMPARE(LHStringFromKeyCode(keyCode, flags), de);
    runTool(QStringLiteral("setxkbmap"), {QStringLiteral("us")});
    // Waiting for Z again makes sure that the next row doesn't start while the German names are
    // still in use.
    QTRY_COMPARE_WITH_TIMEOUT(LHStringFromKeyCode(6, 0), QStringLiteral("Z"), 30000);
}

void TestLHX11HotKeyService::deadKeyShowsOnlyModifiers()
{
    runTool(QStringLiteral("setxkbmap"), {QStringLiteral("de")});
    QTRY_COMPARE_WITH_TIMEOUT(LHStringFromKeyCode(6, 0), QStringLiteral("Y"), 30000);
    // The key left of 1 is a dead circumflex on the German layout.
    QCOMPARE(LHStringFromKeyCode(50, KeyModifierCommand | KeyModifierShift),
             QStringLiteral("Ctrl+Shift+"));
    runTool(QStringLiteral("setxkbmap"), {QStringLiteral("us")});
    // Here the tested key can serve as the marker itself, as it has a printable name on the US
    // layout.
    QTRY_COMPARE_WITH_TIMEOUT(LHStringFromKeyCode(50, 0), QStringLiteral("`"), 30000);
}

QTEST_MAIN(TestLHX11HotKeyService)
#include "tst_lhx11hotkeyservice.moc"

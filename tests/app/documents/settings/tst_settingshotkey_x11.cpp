// The Hot Key pane with the real hot-key kit on an X server with a window manager: keys typed
// with xdotool into the recorder field, the application delegate registering what the pane
// stores, and the registered hot key pressed while the settings window is away.
#include "documents/settings/RVSettingsPanes.h"
#include "documents/settings/RVSettingsSetGlobalHotKeyToOpenViewController.h"
#include "documents/settings/RVSettingsWindowController.h"

#include "app/shell/StartupDoubles.h"

#include "shell/AppDelegate.h"
#include "shell/GlobalHotKeyCenter.h"
#include "shell/QBPopoverMenuBarItemPositionSynchronizer.h"
#include "shell/QBStatusItem.h"

#include "filemanager/model/LHUserDefaults.h"
#include "hotkey/LHHotKey.h"
#include "hotkey/LHHotKeyCenter.h"
#include "hotkey/LHHotKeyKeyCodes.h"
#include "hotkey/LHHotKeyStrings.h"
#include "hotkey/LHHotKeyTextFieldEditor.h"
#include "platform/desktop/Alert.h"
#include "platform/desktop/KeyModifiers.h"
#include "platform/desktop/Sound.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/NotificationCenter.h"
#include "support/Wait.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

namespace {

// Types real keys through the X server and checks four results: the stored key code and flags, the
// registration in the hot-key center, what the pane shows, and how often the status item was
// clicked. initTestCase() builds one delegate and one settings window for all the cases. The cases
// run in the order they are declared and build on each other's stored hot key, so their order
// matters. focusField() begins a recording and leaveSettings() ends it by activating another
// window. QB_HOTKEY_GROUP chooses at compile time which cases a program runs.
constexpr quint16 KeyK = 40;
constexpr quint16 KeyL = 37;
// The Ctrl key is stored as KeyModifierCommand and Alt as KeyModifierOption; the Meta key arrives
// as KeyModifierControl.
constexpr quint64 CtrlAlt = platform::KeyModifierCommand | platform::KeyModifierOption;

LHUserDefaults *store()
{
    return LHUserDefaults::standardUserDefaults();
}

// True only if xdotool started, ended by itself within ten seconds and returned 0.
bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
        process.exitCode() == 0;
}

bool pressKeys(const QString &keys)
{
    return xdotool({QStringLiteral("key"), keys});
}

// Reads 0 when nothing is stored, because an empty value converts to 0.
quint16 storedKeyCode()
{
    return quint16(store()->objectForKey(GlobalHotKeyToOpenCloseAppKeyCodeKey).toULongLong());
}

// As stored, with whatever device bits the recording kept.
quint64 rawStoredFlags()
{
    return store()->objectForKey(GlobalHotKeyToOpenCloseAppModifierFlagsKey).toULongLong();
}

// Drops the device bits, so the result can be compared with a plain constant such as CtrlAlt.
quint64 storedFlags()
{
    return store()->objectForKey(GlobalHotKeyToOpenCloseAppModifierFlagsKey).toULongLong() &
        platform::KeyModifierDeviceIndependentMask;
}

// Another X client holding a key combination, as a program that took it first would.
class ForeignGrab
{
public:
    // Any failure on the way leaves isHeld() false, so a test has to check it before relying on
    // the grab.
    ForeignGrab(quint16 keyCode, quint16 x11Modifiers)
    {
        // xcb_connect() returns an object even when it fails, so the error is asked for separately
        // and the destructor disconnects in both cases.
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_root = screen->root;
        m_x11KeyCode = LHX11KeyCodeForKeyCode(keyCode).value_or(0);
        // Every lock state our own grab would ask for too.
        for (const int locks : {0, int(XCB_MOD_MASK_LOCK), int(XCB_MOD_MASK_2),
                                int(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2)}) {
            // An X grab matches the exact modifier state, so Caps Lock and Mod2 need grabs of
            // their own. Control and Mod1 are 4 + 8 = 12, which gives the four states 12, 14, 28
            // and 30. The checked request waits for the server's answer, so a refusal is known at
            // once.
            xcb_generic_error_t *error = xcb_request_check(
                m_connection,
                xcb_grab_key_checked(m_connection, 0, m_root, quint16(x11Modifiers | locks),
                                     m_x11KeyCode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            if (error) {
                // The caller owns an error returned by xcb and frees it with free().
                std::free(error);
                return;
            }
        }
        m_held = true;
    }
    ~ForeignGrab()
    {
        // The X server releases a client's grabs when its connection closes, so there is no ungrab
        // for each key.
        if (m_connection)
            xcb_disconnect(m_connection);
    }
    bool isHeld() const { return m_held; }

private:
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    quint8 m_x11KeyCode = 0;
    bool m_held = false;
};

// The held-elsewhere case needs a hot key in force from the launch, before the settings window
// opens; it runs as a second process of this program, the other cases as the first.
#ifndef QB_HOTKEY_GROUP
#define QB_HOTKEY_GROUP 1
#endif

// Gives the group a case belongs to; init() skips the case when this program was built for the
// other group.
int groupOfTest(const QByteArray &function)
{
    return function == "combinationHeldElsewhereKeepsThePreviousOne" ? 2 : 1;
}

} // namespace

class TestSettingsHotKeyX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void keyWithoutModifiersIsNotRecorded();
    void goBackIsRefusedWithAnAlert();
    // Leaves Ctrl+Alt+K registered, which the next case takes as its starting point.
    void recordedHotKeyIsStoredAndTogglesThePopover();
    void recordingTheRegisteredCombinationStoresNothing();
    void combinationHeldElsewhereKeepsThePreviousOne();
    void switchingAwayWhileRecordingShowsTheStoredHotKey();
    void closingWhileRecordingShowsTheStoredHotKey();
    void checkboxOffUnregistersAndKeepsTheKeys();

private:
    // Gives the recorder field the keyboard.
    bool focusField();
    // Takes the keyboard away from the settings window, as switching to another program does.
    bool leaveSettings();
    int togglesAfterPressing(const QString &keys);

    doubles::Partners m_partners;
    // Declared before the delegate, which is given a plain pointer to it, so that it is destroyed
    // after the delegate.
    std::unique_ptr<GlobalHotKeyCenter> m_hotKeys;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<RVSettingsWindowController> m_window;
    // Found through m_window and not owned here; it must not be used once the window has been
    // reset.
    RVSettingsSetGlobalHotKeyToOpenViewController *m_pane = nullptr;
    // An ordinary window of this process that takes the keyboard, which is enough to make the
    // settings window inactive.
    std::unique_ptr<QWidget> m_elsewhere;
    // Counts clicks of the status item, which is how a pressed hot key shows itself to these
    // tests.
    std::unique_ptr<QSignalSpy> m_toggles;
    QStringList m_alerts;
    int m_beeps = 0;
};

void TestSettingsHotKeyX11::initTestCase()
{
    // A skip here skips all the cases, but cleanupTestCase() still runs and must cope with members
    // that were never created.
    if (qEnvironmentVariableIsEmpty("DISPLAY") || QGuiApplication::platformName() != "xcb")
        QSKIP("needs an X server with a window manager (scripts/xvfb-run --tray)");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
             "xdotool is missing (scripts/setup installs it)");
    // The key names below are those of a US layout.
    QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("us")});
    platform::setBeepHandlerForTesting([this] { ++m_beeps; });
    // Answers each alert at once with its first button and notes its title, so no alert stops the
    // test waiting for a user.
    platform::Alert::setResponder([this](const platform::Alert &alert) {
        m_alerts.append(alert.messageText());
        return int(platform::Alert::FirstButtonReturn);
    });

    // Has to be stored before the delegate launches, because this group needs the launch itself to
    // register the hot key.
    if (QB_HOTKEY_GROUP == 2) {
        // The hot key in force before the settings window opens.
        store()->setBoolForKey(true, GlobalHotKeyToOpenCloseAppEnabledKey);
        store()->setObjectForKey(qint64(KeyK), GlobalHotKeyToOpenCloseAppKeyCodeKey);
        store()->setObjectForKey(qint64(CtrlAlt), GlobalHotKeyToOpenCloseAppModifierFlagsKey);
    }
    m_hotKeys = std::make_unique<GlobalHotKeyCenter>();
    AppPartners partners = m_partners.make();
    // The other partners stay doubles; only the hot-key center is real, so that key presses go
    // through the X server.
    partners.hotKeyCenter = m_hotKeys.get();
    m_delegate = std::make_unique<AppDelegate>(partners);
    m_delegate->applicationDidFinishLaunching();
    m_toggles = std::make_unique<QSignalSpy>(
        m_delegate->menuBarItemPositionSynchronizer()->statusItem(), &QBStatusItem::clicked);

    registerSettingsPanes();
    m_window = std::make_unique<RVSettingsWindowController>();
    m_window->showWindow();
    m_window->selectToolbarItemWithIdentifier(QString::fromLatin1(GlobalHotKeyToolbarItemID));
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_pane = dynamic_cast<RVSettingsSetGlobalHotKeyToOpenViewController *>(
        m_window->paneForIdentifier(QString::fromLatin1(GlobalHotKeyToolbarItemID)));
    QVERIFY(m_pane);
    m_elsewhere = std::make_unique<QWidget>();
    m_elsewhere->setWindowTitle(QStringLiteral("Another program"));
    m_elsewhere->resize(200, 100);

    // Clicked only when it is off, since a click on a box already on from the store would turn the
    // hot key off.
    if (!m_pane->enableGlobalHotKeyToOpenQuillboxCheckbox()->isChecked())
        m_pane->enableGlobalHotKeyToOpenQuillboxCheckbox()->click();
    QVERIFY(store()->boolForKey(GlobalHotKeyToOpenCloseAppEnabledKey));
    QVERIFY(m_pane->hotKeyTextField()->isEnabled());
}

void TestSettingsHotKeyX11::init()
{
    // A skip in init() skips just the case about to run.
    if (groupOfTest(QTest::currentTestFunction()) != QB_HOTKEY_GROUP)
        QSKIP("runs in another process of this program");
}

void TestSettingsHotKeyX11::cleanupTestCase()
{
    m_window.reset();
    m_delegate.reset();
    // After a skipped start m_hotKeys is null, and the shared center is then not asked for at all.
    if (LHHotKeyCenter *center = m_hotKeys ? LHHotKeyCenter::sharedHotKeyCenter() : nullptr)
        center->unregisterAllHotKeys();
    // Both handlers hold a pointer to this test object, so they are taken out before it goes.
    platform::setBeepHandlerForTesting({});
    platform::Alert::setResponder({});
}

bool TestSettingsHotKeyX11::focusField()
{
    m_elsewhere->hide();
    m_window->showWindow();
    if (!QTest::qWaitForWindowActive(m_window.get()))
        return false;
    // The refresh shows the stored hot key on a later turn of the main queue, which would end
    // a recording begun before it.
    bool drained = false;
    platform::mainQueue().async([&drained] { drained = true; });
    if (!fixtures::waitUntil([&drained] { return drained; }))
        return false;
    LHHotKeyTextField *field = m_pane->hotKeyTextField();
    const QPoint centre = field->mapToGlobal(field->rect().center());
    xdotool(
        {QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y())});
    // Setting the focus on a widget that already has it does nothing; moving it to the checkbox
    // first makes sure the field really gains the focus.
    m_pane->enableGlobalHotKeyToOpenQuillboxCheckbox()->setFocus(Qt::TabFocusReason);
    field->setFocus(Qt::MouseFocusReason);
    // The field editor is shared, so a running monitor is not enough: it also has to be working
    // for this field.
    return fixtures::waitUntil([field] {
        return HKFieldEditor()->globalMonitor() && HKFieldEditor()->hotKeyField() == field;
    });
}

bool TestSettingsHotKeyX11::leaveSettings()
{
    m_elsewhere->show();
    m_elsewhere->activateWindow();
    return QTest::qWaitForWindowActive(m_elsewhere.get());
}

int TestSettingsHotKeyX11::togglesAfterPressing(const QString &keys)
{
    // Returns the number of new clicks, or -1 if the key could not be sent: a count of 3 before
    // and 4 after gives 1. The wait ends at the first click or after five seconds, so 0 means that
    // the hot key did nothing.
    const qsizetype before = m_toggles->count();
    if (!pressKeys(keys))
        return -1;
    m_toggles->wait(5000);
    return int(m_toggles->count() - before);
}

void TestSettingsHotKeyX11::recordedHotKeyIsStoredAndTogglesThePopover()
{
    int posted = 0;
    const platform::ObserverToken token = platform::NotificationCenter::defaultCenter().addObserver(
        GlobalHotkeySettingChangedNotification, nullptr,
        [&posted](const platform::Notification &) { ++posted; });
    QVERIFY(focusField());
    QVERIFY(pressKeys(QStringLiteral("ctrl+alt+k")));
    // The key code and the flags are two stored values, so the wait is for both.
    QVERIFY(
        fixtures::waitUntil([] { return storedKeyCode() == KeyK && storedFlags() == CtrlAlt; }));
    QVERIFY(posted >= 1);
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    // Asks with the flags as stored, device bits included.
    QVERIFY(LHHotKeyCenter::sharedHotKeyCenter()->hasRegisteredHotKeyWithKeyCodeModifierFlags(
        KeyK, rawStoredFlags()));
    QVERIFY(!m_pane->isInformativeLabelRed());

    // With the settings window left, the next press goes to the registered hot key and not to the
    // recorder field.
    QVERIFY(leaveSettings());
    QCOMPARE(togglesAfterPressing(QStringLiteral("ctrl+alt+k")), 1);
    // A second press shows that the hot key stays registered after it has been used once.
    QCOMPARE(togglesAfterPressing(QStringLiteral("ctrl+alt+k")), 1);
}

void TestSettingsHotKeyX11::recordingTheRegisteredCombinationStoresNothing()
{
    QVERIFY(focusField());
    // A key without modifiers first, so that the hint is red.
    QVERIFY(pressKeys(QStringLiteral("j")));
    QVERIFY(fixtures::waitUntil([this] { return m_pane->isInformativeLabelRed(); }));
    int posted = 0;
    const platform::ObserverToken token = platform::NotificationCenter::defaultCenter().addObserver(
        GlobalHotkeySettingChangedNotification, nullptr,
        [&posted](const platform::Notification &) { ++posted; });
    // Counts writes to the store, so even storing the same values again would be noticed.
    int writes = 0;
    store()->setWillWriteHookForTesting([&writes] { ++writes; });
    const qsizetype toggles = m_toggles->count();
    // Typed into the field, the registered combination reaches the recording, not the hot key:
    // the field holds the keyboard while it records. It is recognised as the registered one.
    QVERIFY(pressKeys(QStringLiteral("ctrl+alt+k")));
    // The recording ends although nothing is stored, and this is the sign to wait for.
    QVERIFY(fixtures::waitUntil([] { return !HKFieldEditor()->globalMonitor(); }));
    QCOMPARE(m_pane->hotKeyTextField()->hotKey()->keyCode(), KeyK);
    QVERIFY(!m_pane->isInformativeLabelRed());
    // The press must not have toggled the popover as well.
    QCOMPARE(m_toggles->count(), toggles);
    store()->setWillWriteHookForTesting({});
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    QCOMPARE(posted, 0);
    QCOMPARE(writes, 0);
    QVERIFY(LHHotKeyCenter::sharedHotKeyCenter()->hasRegisteredHotKeyWithKeyCodeModifierFlags(
        KeyK, rawStoredFlags()));
}

void TestSettingsHotKeyX11::goBackIsRefusedWithAnAlert()
{
    m_alerts.clear();
    m_beeps = 0;
    const quint16 keyCodeBefore = storedKeyCode();
    const quint64 flagsBefore = storedFlags();
    QVERIFY(focusField());
    QVERIFY(pressKeys(QStringLiteral("ctrl+bracketleft")));
    QVERIFY(fixtures::waitUntil([this] { return !m_alerts.isEmpty(); }));
    // Comparing the whole list shows that there was exactly one alert, not just that this one is
    // among them.
    QCOMPARE(m_alerts, QStringList {QStringLiteral("Global Hotkey Not Accepted")});
    QCOMPARE(m_beeps, 1);
    // Sent without calling focusField() again, so it also shows that the recording goes on after a
    // refusal.
    QVERIFY(pressKeys(QStringLiteral("ctrl+bracketright")));
    QVERIFY(fixtures::waitUntil([this] { return m_alerts.size() == 2; }));
    QCOMPARE(m_beeps, 2);
    QCOMPARE(storedKeyCode(), keyCodeBefore);
    QCOMPARE(storedFlags(), flagsBefore);
    // Meta with the same key is no browser command.
    QVERIFY(pressKeys(QStringLiteral("super+bracketleft")));
    // The left bracket is stored as key code 33, and the Meta key as KeyModifierControl. This
    // replaces the stored hot key, so the next case records Ctrl+Alt+K anew.
    QVERIFY(fixtures::waitUntil(
        [] { return storedKeyCode() == 33 && storedFlags() == platform::KeyModifierControl; }));
    QCOMPARE(m_alerts.size(), 2);
    // Makes sure the Meta key is up, or it would join the key presses of the next case.
    xdotool({QStringLiteral("keyup"), QStringLiteral("super")});
}

void TestSettingsHotKeyX11::keyWithoutModifiersIsNotRecorded()
{
    const quint16 keyCode = storedKeyCode();
    QVERIFY(focusField());
    QVERIFY(pressKeys(QStringLiteral("j")));
    QVERIFY(fixtures::waitUntil([this] { return m_pane->isInformativeLabelRed(); }));
    // Checks the colour really used for the text as well as the pane's own flag.
    QCOMPARE(m_pane->informativeLabel()->palette().color(QPalette::WindowText), QColor(Qt::red));
    // Neither the store nor the field may have taken the plain key.
    QCOMPARE(storedKeyCode(), keyCode);
    QCOMPARE(m_pane->hotKeyTextField()->hotKey()->keyCode(), keyCode);
    // Still recording: the next combination is taken and gives the hint back.
    QVERIFY(HKFieldEditor()->globalMonitor());
    QVERIFY(pressKeys(QStringLiteral("ctrl+alt+k")));
    QVERIFY(
        fixtures::waitUntil([] { return storedKeyCode() == KeyK && storedFlags() == CtrlAlt; }));
    QVERIFY(!m_pane->isInformativeLabelRed());
}

void TestSettingsHotKeyX11::combinationHeldElsewhereKeepsThePreviousOne()
{
    // Ctrl+Alt+K is in force since the launch.
    QVERIFY(LHHotKeyCenter::sharedHotKeyCenter()->hasRegisteredHotKeyWithKeyCodeModifierFlags(
        KeyK, CtrlAlt));
    // Takes Ctrl+Alt+L on a connection of its own, so the X server sees a different client. It is
    // released when this case ends.
    ForeignGrab grab(KeyL, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
    // Without the grab in place the recording would succeed and the checks below would fail for
    // the wrong reason.
    QVERIFY(grab.isHeld());
    // Typed on the keyboard: the field holds it while recording, so the holder's grab does not
    // take the key; the X server refuses the combination, and the field says so.
    QVERIFY(focusField());
    QVERIFY(pressKeys(QStringLiteral("ctrl+alt+l")));
    // The refusal reaches the field only after the registration was tried, so the text is polled.
    QTRY_COMPARE(m_pane->hotKeyTextField()->text(),
                 LHStringFromKeyCode(KeyL, CtrlAlt) + QStringLiteral(" — held by another program"));
    QCOMPARE(m_pane->informativeLabel()->text(),
             QStringLiteral("This hot key is used by another program."));
    QVERIFY(m_pane->isInformativeLabelRed());
    // The refused combination must not stay in the store, or the next launch would ask for it
    // again.
    QCOMPARE(storedKeyCode(), KeyK);
    QCOMPARE(storedFlags(), CtrlAlt);

    // The one in force stays, and the pane shows it once the window is left.
    QVERIFY(leaveSettings());
    QTRY_COMPARE(m_pane->hotKeyTextField()->text(), LHStringFromKeyCode(KeyK, CtrlAlt));
    QVERIFY(!m_pane->isInformativeLabelRed());
    // The text alone would not prove it: the press shows that the earlier registration still
    // works.
    QCOMPARE(togglesAfterPressing(QStringLiteral("ctrl+alt+k")), 1);
}

void TestSettingsHotKeyX11::switchingAwayWhileRecordingShowsTheStoredHotKey()
{
    const quint16 keyCode = storedKeyCode();
    const quint64 flags = storedFlags();
    QVERIFY(focusField());
    // Modifiers held, no key yet: the field previews them.
    QVERIFY(xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+shift")}));
    QVERIFY(fixtures::waitUntil(
        [this] { return m_pane->hotKeyTextField()->text().contains(QStringLiteral("Shift")); }));
    // Leaves in the middle of a recording, with the modifiers still down.
    QVERIFY(leaveSettings());
    // The keys stay down on the X server until released, whichever window is active, and would be
    // added to later presses.
    QVERIFY(xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+shift")}));
    QTRY_VERIFY(!m_pane->hotKeyTextField()->text().contains(QStringLiteral("Shift")));
    QVERIFY(!HKFieldEditor()->globalMonitor());
    QCOMPARE(m_pane->hotKeyTextField()->hotKey()->keyCode(), keyCode);
    // Masked like storedFlags(), so that device bits kept in the hot key do not make equal
    // combinations differ.
    QCOMPARE(m_pane->hotKeyTextField()->hotKey()->modifierFlags() &
                 platform::KeyModifierDeviceIndependentMask,
             flags);
    QCOMPARE(storedKeyCode(), keyCode);
}

void TestSettingsHotKeyX11::closingWhileRecordingShowsTheStoredHotKey()
{
    const quint16 keyCode = storedKeyCode();
    const quint64 flags = storedFlags();
    QVERIFY(focusField());
    QVERIFY(xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+shift")}));
    QVERIFY(fixtures::waitUntil(
        [this] { return m_pane->hotKeyTextField()->text().contains(QStringLiteral("Shift")); }));
    // Closing has to end the recording just as leaving does, but here no other window takes the
    // keyboard.
    m_window->close();
    QVERIFY(xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+shift")}));
    QTRY_VERIFY(!m_pane->hotKeyTextField()->text().contains(QStringLiteral("Shift")));
    QVERIFY(!HKFieldEditor()->globalMonitor());
    QCOMPARE(m_pane->hotKeyTextField()->hotKey()->keyCode(), keyCode);
    QCOMPARE(storedKeyCode(), keyCode);
    // The previewed Ctrl+Shift must not have reached the store.
    QCOMPARE(storedFlags(), flags);
}

void TestSettingsHotKeyX11::checkboxOffUnregistersAndKeepsTheKeys()
{
    // The case before this one closed the window, so it has to be shown again.
    m_window->showWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    const quint16 keyCode = storedKeyCode();
    const quint64 flags = rawStoredFlags();
    LHHotKeyCenter *center = LHHotKeyCenter::sharedHotKeyCenter();
    // Checked first, because the later check that it is gone would prove nothing if it had never
    // been registered.
    QVERIFY(center->hasRegisteredHotKeyWithKeyCodeModifierFlags(keyCode, flags));
    m_pane->enableGlobalHotKeyToOpenQuillboxCheckbox()->click();
    QVERIFY(!m_pane->hotKeyTextField()->isEnabled());
    QVERIFY(!center->hasRegisteredHotKeyWithKeyCodeModifierFlags(keyCode, flags));
    // Only the registration goes; the key code and the flags stay stored exactly as they were.
    QCOMPARE(storedKeyCode(), keyCode);
    QCOMPARE(rawStoredFlags(), flags);
}

int main(int argc, char *argv[])
{
    // Both folders are redirected before the application object exists, so no settings of the user
    // are read or changed. Declared first, the temporary folder is also removed last.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    // Declared after the application, so its windows are destroyed while the application object
    // still exists.
    TestSettingsHotKeyX11 test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settingshotkey_x11.moc"

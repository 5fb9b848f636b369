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

constexpr quint16 KeyK = 40;
constexpr quint16 KeyL = 37;
constexpr quint64 CtrlAlt = platform::KeyModifierCommand | platform::KeyModifierOption;

LHUserDefaults *store()
{
    return LHUserDefaults::standardUserDefaults();
}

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

quint16 storedKeyCode()
{
    return quint16(store()->objectForKey(GlobalHotKeyToOpenCloseAppKeyCodeKey).toULongLong());
}

// As stored, with whatever device bits the recording kept.
quint64 rawStoredFlags()
{
    return store()->objectForKey(GlobalHotKeyToOpenCloseAppModifierFlagsKey).toULongLong();
}

quint64 storedFlags()
{
    return store()->objectForKey(GlobalHotKeyToOpenCloseAppModifierFlagsKey).toULongLong() &
        platform::KeyModifierDeviceIndependentMask;
}

// Another X client holding a key combination, as a program that took it first would.
class ForeignGrab
{
public:
    ForeignGrab(quint16 keyCode, quint16 x11Modifiers)
    {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_root = screen->root;
        m_x11KeyCode = LHX11KeyCodeForKeyCode(keyCode).value_or(0);
        // Every lock state our own grab would ask for too.
        for (const int locks : {0, int(XCB_MOD_MASK_LOCK), int(XCB_MOD_MASK_2),
                                int(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2)}) {
            xcb_generic_error_t *error = xcb_request_check(
                m_connection,
                xcb_grab_key_checked(m_connection, 0, m_root, quint16(x11Modifiers | locks),
                                     m_x11KeyCode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            if (error) {
                std::free(error);
                return;
            }
        }
        m_held = true;
    }
    ~ForeignGrab()
    {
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

} // namespace

class TestSettingsHotKeyX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void recordedHotKeyIsStoredAndTogglesThePopover();
    void recordingTheRegisteredCombinationStoresNothing();
    void goBackIsRefusedWithAnAlert();
    void keyWithoutModifiersIsNotRecorded();
    void combinationHeldElsewhereKeepsThePreviousOne();
    void leavingWhileRecordingShowsTheStoredHotKey();
    void checkboxOffUnregistersAndKeepsTheKeys();

private:
    // Gives the recorder field the keyboard.
    bool focusField();
    // Takes the keyboard away from the settings window, as switching to another program does.
    bool leaveSettings();
    int togglesAfterPressing(const QString &keys);

    doubles::Partners m_partners;
    std::unique_ptr<GlobalHotKeyCenter> m_hotKeys;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<RVSettingsWindowController> m_window;
    RVSettingsSetGlobalHotKeyToOpenViewController *m_pane = nullptr;
    std::unique_ptr<QWidget> m_elsewhere;
    std::unique_ptr<QSignalSpy> m_toggles;
    QStringList m_alerts;
    int m_beeps = 0;
};

void TestSettingsHotKeyX11::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || QGuiApplication::platformName() != "xcb")
        QSKIP("needs an X server with a window manager (scripts/xvfb-run --tray)");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
             "xdotool is missing (scripts/setup installs it)");
    // The key names below are those of a US layout.
    QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("us")});
    platform::setBeepHandlerForTesting([this] { ++m_beeps; });
    platform::Alert::setResponder([this](const platform::Alert &alert) {
        m_alerts.append(alert.messageText());
        return int(platform::Alert::FirstButtonReturn);
    });

    m_hotKeys = std::make_unique<GlobalHotKeyCenter>();
    AppPartners partners = m_partners.make();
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

    m_pane->enableGlobalHotKeyToOpenQuillboxCheckbox()->click();
    QVERIFY(store()->boolForKey(GlobalHotKeyToOpenCloseAppEnabledKey));
    QVERIFY(m_pane->hotKeyTextField()->isEnabled());
}

void TestSettingsHotKeyX11::cleanupTestCase()
{
    m_window.reset();
    m_delegate.reset();
    if (LHHotKeyCenter *center = m_hotKeys ? LHHotKeyCenter::sharedHotKeyCenter() : nullptr)
        center->unregisterAllHotKeys();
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
    field->setFocus(Qt::MouseFocusReason);
    return fixtures::waitUntil([] { return HKFieldEditor()->globalMonitor(); });
}

bool TestSettingsHotKeyX11::leaveSettings()
{
    m_elsewhere->show();
    m_elsewhere->activateWindow();
    return QTest::qWaitForWindowActive(m_elsewhere.get());
}

int TestSettingsHotKeyX11::togglesAfterPressing(const QString &keys)
{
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
    QVERIFY(
        fixtures::waitUntil([] { return storedKeyCode() == KeyK && storedFlags() == CtrlAlt; }));
    QVERIFY(posted >= 1);
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    QVERIFY(LHHotKeyCenter::sharedHotKeyCenter()->hasRegisteredHotKeyWithKeyCodeModifierFlags(
        KeyK, rawStoredFlags()));
    QVERIFY(!m_pane->isInformativeLabelRed());

    QVERIFY(leaveSettings());
    QCOMPARE(togglesAfterPressing(QStringLiteral("ctrl+alt+k")), 1);
    QCOMPARE(togglesAfterPressing(QStringLiteral("ctrl+alt+k")), 1);
}

void TestSettingsHotKeyX11::recordingTheRegisteredCombinationStoresNothing()
{
    QVERIFY(focusField());
    int posted = 0;
    const platform::ObserverToken token = platform::NotificationCenter::defaultCenter().addObserver(
        GlobalHotkeySettingChangedNotification, nullptr,
        [&posted](const platform::Notification &) { ++posted; });
    int writes = 0;
    store()->setWillWriteHookForTesting([&writes] { ++writes; });
    // Typed into the field, the registered combination is the hot key's: the X server hands it
    // to the grab, so the popover toggles and nothing is recorded.
    QCOMPARE(togglesAfterPressing(QStringLiteral("ctrl+alt+k")), 1);
    QVERIFY(pressKeys(QStringLiteral("Escape")));
    // Handed to the pane as a recording, it is recognised as the registered one.
    m_pane->shouldHotKeyTextFieldAcceptDetectedKeyPressWithNoModifierFlagsForKeyCode(
        m_pane->hotKeyTextField(), KeyK, {});
    QVERIFY(m_pane->isInformativeLabelRed());
    m_pane->hotKeyTextField()->setHotKey(
        LHHotKey::hotKeyWithKeyCodeModifierFlagsTask(KeyK, rawStoredFlags(), {}));
    m_pane->hotKeyTextFieldAction(m_pane->hotKeyTextField());
    QVERIFY(!m_pane->isInformativeLabelRed());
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
    QVERIFY(focusField());
    QVERIFY(pressKeys(QStringLiteral("ctrl+bracketleft")));
    QVERIFY(fixtures::waitUntil([this] { return !m_alerts.isEmpty(); }));
    QCOMPARE(m_alerts, QStringList {QStringLiteral("Global Hotkey Not Accepted")});
    QCOMPARE(m_beeps, 1);
    QVERIFY(pressKeys(QStringLiteral("ctrl+bracketright")));
    QVERIFY(fixtures::waitUntil([this] { return m_alerts.size() == 2; }));
    QCOMPARE(m_beeps, 2);
    QCOMPARE(storedKeyCode(), KeyK);
    QCOMPARE(storedFlags(), CtrlAlt);
    // Meta with the same key is no browser command.
    QVERIFY(pressKeys(QStringLiteral("super+bracketleft")));
    QVERIFY(fixtures::waitUntil([] { return storedFlags() == platform::KeyModifierControl; }));
    QCOMPARE(m_alerts.size(), 2);
    // Back to Ctrl+Alt+K for the tests that follow.
    QVERIFY(focusField());
    QVERIFY(pressKeys(QStringLiteral("ctrl+alt+k")));
    QVERIFY(
        fixtures::waitUntil([] { return storedKeyCode() == KeyK && storedFlags() == CtrlAlt; }));
}

void TestSettingsHotKeyX11::keyWithoutModifiersIsNotRecorded()
{
    QVERIFY(focusField());
    QVERIFY(pressKeys(QStringLiteral("j")));
    QVERIFY(fixtures::waitUntil([this] { return m_pane->isInformativeLabelRed(); }));
    QCOMPARE(m_pane->informativeLabel()->palette().color(QPalette::WindowText), QColor(Qt::red));
    QCOMPARE(storedKeyCode(), KeyK);
    QCOMPARE(m_pane->hotKeyTextField()->hotKey()->keyCode(), KeyK);
    QVERIFY(pressKeys(QStringLiteral("Escape")));
}

void TestSettingsHotKeyX11::combinationHeldElsewhereKeepsThePreviousOne()
{
    ForeignGrab grab(KeyL, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
    QVERIFY(grab.isHeld());
    QVERIFY(focusField());
    QVERIFY(pressKeys(QStringLiteral("ctrl+alt+l")));
    QVERIFY(fixtures::waitUntil([this] { return m_pane->isInformativeLabelRed(); }));
    QCOMPARE(m_pane->informativeLabel()->text(),
             QStringLiteral("This hot key is used by another program."));
    QCOMPARE(storedKeyCode(), KeyK);
    QCOMPARE(storedFlags(), CtrlAlt);
    QTRY_COMPARE(m_pane->hotKeyTextField()->hotKey()->keyCode(), KeyK);

    QVERIFY(leaveSettings());
    QCOMPARE(togglesAfterPressing(QStringLiteral("ctrl+alt+k")), 1);
}

void TestSettingsHotKeyX11::leavingWhileRecordingShowsTheStoredHotKey()
{
    QVERIFY(focusField());
    // Modifiers held, no key yet: the field previews them.
    QVERIFY(xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+shift")}));
    QVERIFY(fixtures::waitUntil([this] { return m_pane->hotKeyTextField()->text() != QString(); }));
    QVERIFY(leaveSettings());
    QVERIFY(xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+shift")}));
    QTRY_COMPARE(m_pane->hotKeyTextField()->hotKey()->keyCode(), KeyK);
    QCOMPARE(m_pane->hotKeyTextField()->hotKey()->modifierFlags() &
                 platform::KeyModifierDeviceIndependentMask,
             CtrlAlt);
    QCOMPARE(storedKeyCode(), KeyK);

    // Closing the window while recording does the same.
    QVERIFY(focusField());
    QVERIFY(xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+alt")}));
    m_window->close();
    QVERIFY(xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+alt")}));
    QTRY_COMPARE(m_pane->hotKeyTextField()->hotKey()->modifierFlags() &
                     platform::KeyModifierDeviceIndependentMask,
                 CtrlAlt);
    QCOMPARE(storedKeyCode(), KeyK);
}

void TestSettingsHotKeyX11::checkboxOffUnregistersAndKeepsTheKeys()
{
    m_window->showWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_pane->enableGlobalHotKeyToOpenQuillboxCheckbox()->click();
    QVERIFY(!m_pane->hotKeyTextField()->isEnabled());
    QVERIFY(!LHHotKeyCenter::sharedHotKeyCenter()->hasRegisteredHotKeyWithKeyCodeModifierFlags(
        KeyK, rawStoredFlags()));
    QCOMPARE(storedKeyCode(), KeyK);
    QCOMPARE(storedFlags(), CtrlAlt);
    QVERIFY(leaveSettings());
    QCOMPARE(togglesAfterPressing(QStringLiteral("ctrl+alt+k")), 0);
}

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    TestSettingsHotKeyX11 test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settingshotkey_x11.moc"

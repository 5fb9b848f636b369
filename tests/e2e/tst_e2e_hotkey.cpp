// The global hot key, as a user meets it: the combination set in the settings (Ctrl+Shift+K) shows
// the popover and hides it again, pressed on the keyboard while another program has the focus; a
// combination another X client holds (Ctrl+Alt+J, grabbed by this test on a connection of its own)
// is refused when typed into the Hot Key pane of the settings, with the pane's hint in red, and the
// one set before stays in force and in the settings file. The program runs in a fresh home and
// ends with Quit.
#include "Scenario.h"

#include "hotkey/LHHotKeyKeyCodes.h"
#include "platform/desktop/KeyModifiers.h"

#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>

using namespace e2e;

namespace {

// The program's codes of K and J, and the stored modifiers of Ctrl+Shift.
constexpr qint64 KeyK = 40;
constexpr quint16 KeyJ = 38;
constexpr qint64 CommandShift = platform::KeyModifierCommand | platform::KeyModifierShift;

const QLatin1String EnabledKey("GlobalHotKeyToOpenCloseAppEnabled");
const QLatin1String KeyCodeKey("GlobalHotKeyToOpenCloseAppKeyCode");
const QLatin1String FlagsKey("GlobalHotKeyToOpenCloseAppModifierFlags");

// The settings pop-up button at the left end of the popover's bottom bar, from the popover's
// bottom-left corner.
const QPoint SettingsButtonFromFoot(18, -12);
// The settings pop-up's item that opens the settings window.
const QString SettingsItem = QStringLiteral("Settings…");
// In the settings window, from its top-left corner: the toolbar's Hot Key button, and the
// recorder field of the Hot Key pane.
const QPoint HotKeyButton(282, 28);
const QPoint RecorderField(250, 114);

// Another X client holding a key combination with every lock state, as a program that took it
// first would.
class ForeignGrab
{
public:
    ForeignGrab(quint16 keyCode, quint16 x11Modifiers)
    {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const quint8 x11KeyCode = LHX11KeyCodeForKeyCode(keyCode).value_or(0);
        for (const int locks : {0, int(XCB_MOD_MASK_LOCK), int(XCB_MOD_MASK_2),
                                int(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2)}) {
            xcb_generic_error_t *error = xcb_request_check(
                m_connection,
                xcb_grab_key_checked(m_connection, 0, root, quint16(x11Modifiers | locks),
                                     x11KeyCode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            if (error) {
                std::free(error);
                return;
            }
        }
        m_held = x11KeyCode != 0;
    }
    ~ForeignGrab()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }
    ForeignGrab(const ForeignGrab &) = delete;
    ForeignGrab &operator=(const ForeignGrab &) = delete;
    bool isHeld() const { return m_held; }

private:
    xcb_connection_t *m_connection = nullptr;
    bool m_held = false;
};

// A key with modifiers pressed and let go in `window`, sent to it directly as the X server would
// deliver it, without the keyboard (xdotool's XTEST).
bool sendKey(xcb_window_t window, quint16 keyCode, quint16 x11Modifiers)
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    bool sent = !xcb_connection_has_error(connection);
    if (sent) {
        xcb_key_press_event_t event {};
        event.detail = LHX11KeyCodeForKeyCode(keyCode).value_or(0);
        event.time = XCB_CURRENT_TIME;
        event.root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        event.event = window;
        event.child = XCB_NONE;
        event.state = x11Modifiers;
        event.same_screen = 1;
        for (const quint8 type : {quint8(XCB_KEY_PRESS), quint8(XCB_KEY_RELEASE)}) {
            event.response_type = type;
            xcb_generic_error_t *error = xcb_request_check(
                connection,
                xcb_send_event_checked(connection, 0, window,
                                       type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS
                                                             : XCB_EVENT_MASK_KEY_RELEASE,
                                       reinterpret_cast<const char *>(&event)));
            if (error) {
                std::free(error);
                sent = false;
            }
        }
        sent = sent && event.detail != 0;
    }
    xcb_disconnect(connection);
    return sent;
}

// Whether some client holds a grab of the key with these modifiers: a grab of ours is refused.
bool isGrabbedElsewhere(quint16 keyCode, quint16 x11Modifiers)
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    bool held = false;
    if (!xcb_connection_has_error(connection)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const quint8 x11KeyCode = LHX11KeyCodeForKeyCode(keyCode).value_or(0);
        xcb_generic_error_t *error =
            xcb_request_check(connection,
                              xcb_grab_key_checked(connection, 0, root, x11Modifiers, x11KeyCode,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        held = error != nullptr;
        std::free(error);
    }
    xcb_disconnect(connection);
    return held;
}

// How many pixels of a picture are plainly red, as the pane's hint is when it refuses.
int redPixels(const QImage &picture)
{
    int count = 0;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            if (qRed(line[x]) > 180 && qGreen(line[x]) < 80 && qBlue(line[x]) < 80)
                ++count;
        }
    }
    return count;
}

} // namespace

class TestHotKey : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void hotKeyTogglesAndAHeldOneIsRefused();

private:
    ProgramSession m_session;
};

void TestHotKey::initTestCase()
{
    QB_E2E_INIT_SCENARIO();
    // The key names below are those of a US layout.
    runTool(QStringLiteral("setxkbmap"), {QStringLiteral("us")});
}

void TestHotKey::cleanupTestCase()
{
    m_session.stop();
}

void TestHotKey::hotKeyTogglesAndAHeldOneIsRefused()
{
    // Ctrl+Shift+K set in the settings; Ctrl+Alt+J held by another client before the start.
    QVERIFY(m_session.seedSettings({{EnabledKey, true},
                                    {KeyCodeKey, KeyK},
                                    {FlagsKey, CommandShift},
                                    {SidebarHiddenKey, true}}));
    const ForeignGrab holder(KeyJ, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
    QVERIFY(holder.isHeld());
    QString error;
    QVERIFY2(m_session.start(QStringLiteral(QB_PROGRAM), &error), qPrintable(error));
    const std::optional<TrayIcon> icon = waitForIconInTray(m_session, displaySize());
    QVERIFY2(icon, m_session.output().constData());

    // The hot key, pressed on the keyboard once the program holds it, shows the popover under the
    // icon and hides it again.
    QVERIFY2(fixtures::waitUntil([] {
                 return isGrabbedElsewhere(quint16(KeyK),
                                           XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT);
             }),
             "the program never took the hot key");
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+k")}));
    const std::optional<QString> popover = waitForOneOtherWindow({icon->window});
    QVERIFY2(popover, "no popover after the hot key");
    QRect frame;
    QVERIFY2(fixtures::waitUntil([&] {
                 frame = windowGeometry(*popover);
                 return isViewable(*popover) && frame.y() == icon->frame.bottom() + 1 + AnchorGap;
             }),
             "the popover the hot key showed never settled under the icon");
    const QImage byHotKey = settledPicture(frame);
    QVERIFY(!byHotKey.isNull());
    QVERIFY(save(grab(QRect(QPoint(0, 0), displaySize())), QStringLiteral("hotkey-shown.png")));
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+k")}));
    QVERIFY2(fixtures::waitUntil([&] { return !isViewable(*popover); }),
             "the popover stayed on screen after the hot key was pressed again");

    // Settings… from the popover's settings pop-up button, then the Hot Key pane.
    const std::optional<ShownPopover> opened = showPopover(m_session, &error);
    QVERIFY2(opened, qPrintable(error));
    QVERIFY(!settledPicture(opened->frame).isNull());
    const QStringList withPopover = visibleWindowsOfClass(ProgramClass);
    QVERIFY(clickAt(
        QPoint(opened->frame.left(), opened->frame.bottom() + 1) + SettingsButtonFromFoot, 1));
    const std::optional<QString> menu = waitForOneOtherWindow(withPopover);
    QVERIFY2(menu, "no menu from the settings button");
    const QStringList before = visibleWindowsOfClass(ProgramClass);
    QVERIFY2(m_session.menus().click(SettingsItem, &error), qPrintable(error));
    std::optional<QString> settings;
    QVERIFY2(fixtures::waitUntil([&] {
                 QStringList now = visibleWindowsOfClass(ProgramClass);
                 for (const QString &known : before)
                     now.removeAll(known);
                 now.removeAll(*menu);
                 if (now.size() != 1)
                     return false;
                 settings = now.constFirst();
                 return true;
             }),
             "Settings… opened no window");
    QRect settingsFrame;
    QVERIFY(fixtures::waitUntil([&] {
        settingsFrame = clientArea(*settings);
        return isViewable(*settings) && !settingsFrame.isEmpty();
    }));
    const QImage general = settledPicture(settingsFrame);
    QVERIFY(save(general, QStringLiteral("hotkey-settings.png")));
    QVERIFY(clickAt(settingsFrame.topLeft() + HotKeyButton, 1));
    // The window fits itself to the pane, animated: its area once it stopped changing.
    QRect paneFrame;
    QImage pane;
    QVERIFY(fixtures::waitUntil([&] {
        const QRect now = clientArea(*settings);
        if (now != paneFrame) {
            paneFrame = now;
            return false;
        }
        pane = settledPicture(paneFrame);
        return clientArea(*settings) == paneFrame && pane != general;
    }));
    QVERIFY(!pane.isNull());
    QVERIFY(save(pane, QStringLiteral("hotkey-pane.png")));
    QCOMPARE(redPixels(pane), 0);

    // Ctrl+Alt+J typed into the recorder: the X server refuses the grab, and the pane says so in
    // red. The key is sent to the settings window itself; typed on the keyboard it reaches the
    // field as well, which holds the keyboard while it records.
    QVERIFY(clickAt(paneFrame.topLeft() + RecorderField, 1));
    // Recording once the field shows it has the keyboard.
    const QImage recording = settledPicture(paneFrame, pane);
    QVERIFY2(!recording.isNull(), "a click on the field did not give it the keyboard");
    QVERIFY(sendKey(settings->toUInt(), KeyJ, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
    QImage refused;
    const bool hinted = fixtures::waitUntil([&] {
        refused = grab(paneFrame);
        return redPixels(refused) > 50;
    });
    QVERIFY(save(settledPicture(paneFrame), QStringLiteral("hotkey-refused.png")));
    QVERIFY2(hinted, "the pane showed no red hint for the held combination");

    // The combination set before still works: it shows the popover, or hides it if it is shown.
    const bool wasShown = isViewable(opened->window);
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+k")}));
    QVERIFY2(fixtures::waitUntil([&] { return isViewable(opened->window) != wasShown; }),
             "the hot key set before no longer toggles the popover");

    QVERIFY2(quitFromMenu(m_session, opened->icon, shownWindowsBesides(opened->icon), &error),
             qPrintable(error));
    const QVariantMap saved = platform::PropertyList::fromFile(m_session.settingsFile()).toMap();
    QVERIFY(saved.value(EnabledKey).toBool());
    QCOMPARE(saved.value(KeyCodeKey).toLongLong(), KeyK);
    QCOMPARE(saved.value(FlagsKey).toULongLong() & platform::KeyModifierDeviceIndependentMask,
             quint64(CommandShift));
}

QTEST_MAIN(TestHotKey)
#include "tst_e2e_hotkey.moc"

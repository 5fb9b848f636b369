// The settings window tells the truth at once, as a user meets it: a hot key the X server refuses
// (another X client, this test on a connection of its own, holds the combination) shows as refused
// in the Hot Key pane's recorder field, whether it was stored before the start or typed into the
// field on the keyboard; a font chosen in the font picker shows in the Text Editor pane by the
// name font lists give it, at once and after the settings window is opened again. One program
// runs for all of it, in a fresh home, and ends with Quit.
#include "Scenario.h"

#include "hotkey/LHHotKeyKeyCodes.h"
#include "platform/desktop/KeyModifiers.h"

#include <QClipboard>
#include <QLabel>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>

using namespace e2e;

namespace {

// The program's code of J, and the stored modifiers of Ctrl+Alt.
constexpr qint64 KeyJ = 38;
constexpr qint64 CommandOption = platform::KeyModifierCommand | platform::KeyModifierOption;

const QLatin1String EnabledKey("GlobalHotKeyToOpenCloseAppEnabled");
const QLatin1String KeyCodeKey("GlobalHotKeyToOpenCloseAppKeyCode");
const QLatin1String FlagsKey("GlobalHotKeyToOpenCloseAppModifierFlags");

// The settings pop-up button at the left end of the popover's bottom bar, from the popover's
// bottom-left corner.
const QPoint SettingsButtonFromFoot(18, -12);
// The settings pop-up's item that opens the settings window.
const QString SettingsItem = QStringLiteral("Settings…");
// In the settings window, from its top-left corner: the toolbar's Hot Key and Text Editor
// buttons, the Hot Key pane's recorder field and the Text Editor pane's Change… button.
const QPoint HotKeyButton(282, 28);
const QPoint TextEditorButton(352, 28);
const QPoint RecorderField(250, 114);
const QPoint ChangeFontButton(430, 148);
// In the font picker, from its top-left corner: a row of the family column and the first row of
// the typeface column; from its bottom-right corner: the Set button.
const QPoint FamilyColumn(80, 60);
const QPoint TypefaceColumn(260, 25);
const QPoint SetButtonFromCorner(-57, -26);

// Another X client holding a key combination with every lock state, as a program that took it
// first would. Released when it goes.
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

// Keys pressed on the keyboard as a user would (XTEST), whichever window has the focus; a pause
// after them so that no key is still down for what follows.
bool press(const QString &combination)
{
    return xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100"),
                    combination, QStringLiteral("sleep"), QStringLiteral("0.3")})
        .has_value();
}

// Text typed on the keyboard into whatever has the focus.
bool typeText(const QString &text)
{
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text,
                    QStringLiteral("sleep"), QStringLiteral("0.3")})
        .has_value();
}

// How many pixels of a picture are plainly red, as the Hot Key pane's hint is when it refuses.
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

// A label's text as a plain label draws it, cut to its ink: this process and the program draw
// with the same fonts on the same X server.
QImage inkOf(const QString &text)
{
    QLabel label(text);
    label.adjustSize();
    const QImage drawn = label.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb background = drawn.pixel(0, 0);
    QRect ink;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            if (drawn.pixel(x, y) != background)
                ink |= QRect(x, y, 1, 1);
        }
    }
    return drawn.copy(ink);
}

// Whether `picture` shows `text` somewhere, pixel for pixel as a label draws it.
bool showsText(const QImage &picture, const QString &text)
{
    const QImage needle = inkOf(text);
    const QImage haystack = picture.convertToFormat(QImage::Format_RGB32);
    if (needle.isNull() || needle.width() > haystack.width() || needle.height() > haystack.height())
        return false;
    for (int y = 0; y + needle.height() <= haystack.height(); ++y) {
        for (int x = 0; x + needle.width() <= haystack.width(); ++x) {
            bool same = true;
            for (int row = 0; row < needle.height() && same; ++row) {
                const auto *a = reinterpret_cast<const QRgb *>(haystack.constScanLine(y + row)) + x;
                const auto *b = reinterpret_cast<const QRgb *>(needle.constScanLine(row));
                same = std::equal(b, b + needle.width(), a);
            }
            if (same)
                return true;
        }
    }
    return false;
}

} // namespace

class TestSettingsShowTruth : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void refusedHotKeyShowsInTheField_data();
    void refusedHotKeyShowsInTheField();
    void chosenFontShowsByItsNameAtOnceAndAfterReopening();

private:
    // Settings… from the popover's settings button; the settings window's id.
    std::optional<QString> openSettings(QString *failure);
    // A toolbar button of the settings window clicked, and the window's area once the pane it
    // shows has settled there.
    QRect showPane(QPoint button, QImage *picture);
    // The recorder field's text as the user selects it with a triple click (the X selection).
    QString recorderFieldText(const QRect &pane);

    ProgramSession m_session;
    std::unique_ptr<ForeignGrab> m_storedHolder;
    std::optional<ShownPopover> m_popover;
    std::optional<QString> m_settings;
};

void TestSettingsShowTruth::initTestCase()
{
    QB_E2E_INIT_SCENARIO();
    // The key names below are those of a US layout.
    runTool(QStringLiteral("setxkbmap"), {QStringLiteral("us")});

    // Ctrl+Alt+J stored and on, held by another client before the program starts.
    QVERIFY(m_session.seedSettings({{EnabledKey, true},
                                    {KeyCodeKey, KeyJ},
                                    {FlagsKey, CommandOption},
                                    {SidebarHiddenKey, true}}));
    m_storedHolder =
        std::make_unique<ForeignGrab>(quint16(KeyJ), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
    QVERIFY(m_storedHolder->isHeld());
    QString error;
    QVERIFY2(m_session.start(QStringLiteral(QB_PROGRAM), &error), qPrintable(error));
    m_popover = showPopover(m_session, &error);
    QVERIFY2(m_popover, qPrintable(error));
    m_settings = openSettings(&error);
    QVERIFY2(m_settings, qPrintable(error));
}

void TestSettingsShowTruth::cleanupTestCase()
{
    if (m_popover && m_session.isRunning()) {
        QString error;
        QVERIFY2(
            quitFromMenu(m_session, m_popover->icon, shownWindowsBesides(m_popover->icon), &error),
            qPrintable(error));
    }
    m_session.stop();
}

std::optional<QString> TestSettingsShowTruth::openSettings(QString *failure)
{
    const QStringList withPopover = visibleWindowsOfClass(ProgramClass);
    if (!isViewable(m_popover->window)) {
        *failure = QStringLiteral("the popover is not shown");
        return std::nullopt;
    }
    clickAt(QPoint(m_popover->frame.left(), m_popover->frame.bottom() + 1) + SettingsButtonFromFoot,
            1);
    const std::optional<QString> menu = waitForOneOtherWindow(withPopover);
    if (!menu) {
        *failure = QStringLiteral("no menu from the settings button");
        return std::nullopt;
    }
    const QStringList before = visibleWindowsOfClass(ProgramClass);
    if (!m_session.menus().click(SettingsItem, failure))
        return std::nullopt;
    std::optional<QString> settings;
    if (!fixtures::waitUntil([&] {
            QStringList now = visibleWindowsOfClass(ProgramClass);
            for (const QString &known : before)
                now.removeAll(known);
            now.removeAll(*menu);
            if (now.size() != 1)
                return false;
            settings = now.constFirst();
            return isViewable(*settings) && !clientArea(*settings).isEmpty();
        })) {
        *failure = QStringLiteral("Settings… opened no window");
        return std::nullopt;
    }
    return settings;
}

QRect TestSettingsShowTruth::showPane(QPoint button, QImage *picture)
{
    clickAt(clientArea(*m_settings).topLeft() + button, 1);
    // The window fits itself to the pane, animated: its area once it stopped changing.
    QRect area;
    fixtures::waitUntil([&] {
        const QRect now = clientArea(*m_settings);
        if (now != area) {
            area = now;
            return false;
        }
        *picture = settledPicture(area);
        return clientArea(*m_settings) == area && !picture->isNull();
    });
    return area;
}

QString TestSettingsShowTruth::recorderFieldText(const QRect &pane)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(QString(), QClipboard::Selection);
    const QPoint field = pane.topLeft() + RecorderField;
    xdotool({QStringLiteral("mousemove"), QString::number(field.x()), QString::number(field.y()),
             QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("3"),
             QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
    QString text;
    fixtures::waitUntil([&] {
        text = clipboard->text(QClipboard::Selection);
        return !text.isEmpty();
    });
    // The click gave the field the keyboard: Escape ends that recording as it began.
    press(QStringLiteral("Escape"));
    return text;
}

void TestSettingsShowTruth::refusedHotKeyShowsInTheField_data()
{
    QTest::addColumn<quint16>("keyCode");
    // xdotool's name of the combination typed into the field; none for the stored one.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");

    QTest::newRow("stored, held since before the start")
        << quint16(KeyJ) << QString() << QStringLiteral("Ctrl+Alt+J — held by another program");
    // L: key code 37.
    QTest::newRow("typed into the field, held by another client")
        << quint16(37) << QStringLiteral("ctrl+alt+l")
        << QStringLiteral("Ctrl+Alt+L — held by another program");
}

void TestSettingsShowTruth::refusedHotKeyShowsInTheField()
{
    QFETCH(quint16, keyCode);
    QFETCH(QString, typed);
    QFETCH(QString, shown);

    QImage pane;
    const QRect paneFrame = showPane(HotKeyButton, &pane);
    QVERIFY(!paneFrame.isEmpty());
    std::unique_ptr<ForeignGrab> holder;
    if (!typed.isEmpty()) {
        holder = std::make_unique<ForeignGrab>(keyCode, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
        QVERIFY(holder->isHeld());
        // The field records once it has the keyboard: a click gives it.
        const QImage idle = settledPicture(paneFrame);
        QVERIFY(clickAt(paneFrame.topLeft() + RecorderField, 1));
        QVERIFY2(!settledPicture(paneFrame, idle).isNull(),
                 "a click on the field did not give it the keyboard");
        // On the keyboard: the holder's grab would take the key unless the field holds the
        // keyboard while it records.
        QVERIFY(press(typed));
    }
    QString text;
    const bool refused = fixtures::waitUntil([&] {
        text = recorderFieldText(paneFrame);
        return text == shown;
    });
    const QImage picture = settledPicture(paneFrame);
    QVERIFY(save(picture,
                 QStringLiteral("settingsshowtruth-hotkey-%1.png").arg(typed.isEmpty() ? 1 : 2)));
    QVERIFY2(refused, qPrintable(QStringLiteral("the field shows \"%1\"").arg(text)));
    // The hint under the field says so too, in red.
    QVERIFY(redPixels(picture) > 50);
}

void TestSettingsShowTruth::chosenFontShowsByItsNameAtOnceAndAfterReopening()
{
    QImage before;
    const QRect paneFrame = showPane(TextEditorButton, &before);
    QVERIFY(!paneFrame.isEmpty());
    QVERIFY(save(before, QStringLiteral("settingsshowtruth-font-before.png")));
    QVERIFY(showsText(before, QStringLiteral("Default")));

    // Change…: the picker, as a sheet on the settings window. DejaVu Serif and its Book face
    // (PostScript name DejaVuSerif) chosen by typing their names into the two columns; then Set.
    const QString postscriptName = QStringLiteral("DejaVuSerif");
    const QString fullName = QStringLiteral("DejaVu Serif");
    const QStringList shown = visibleWindowsOfClass(ProgramClass);
    QVERIFY(clickAt(paneFrame.topLeft() + ChangeFontButton, 1));
    const std::optional<QString> picker = waitForOneOtherWindow(shown);
    QVERIFY2(picker, "Change… showed no font picker");
    QRect pickerFrame;
    QVERIFY(fixtures::waitUntil([&] {
        pickerFrame = clientArea(*picker);
        return isViewable(*picker) && !pickerFrame.isEmpty() &&
            isWindowOrDescendant(focusedWindow(), *picker);
    }));
    QVERIFY(clickAt(pickerFrame.topLeft() + FamilyColumn, 1));
    QVERIFY(typeText(fullName));
    QVERIFY(!settledPicture(pickerFrame).isNull());
    QVERIFY(clickAt(pickerFrame.topLeft() + TypefaceColumn, 1));
    QVERIFY(typeText(QStringLiteral("Book")));
    const QImage chosen = settledPicture(pickerFrame);
    QVERIFY(save(chosen, QStringLiteral("settingsshowtruth-font-picker.png")));
    QVERIFY(clickAt(pickerFrame.bottomRight() + SetButtonFromCorner, 1));
    QVERIFY2(fixtures::waitUntil([&] { return !isViewable(*picker); }), "Set left the picker open");

    // At once, with the settings window as it is.
    QImage atOnce;
    const bool named = fixtures::waitUntil([&] {
        atOnce = settledPicture(clientArea(*m_settings));
        return showsText(atOnce, fullName);
    });
    QVERIFY(save(atOnce, QStringLiteral("settingsshowtruth-font-set.png")));
    QVERIFY2(named, qPrintable(QStringLiteral("the pane does not show \"%1\"").arg(fullName)));
    QVERIFY(!showsText(atOnce, QStringLiteral("Default")));

    // Closed (the window manager's Close, Alt+F4) and opened again from the popover.
    QVERIFY(
        fixtures::waitUntil([&] { return isWindowOrDescendant(focusedWindow(), *m_settings); }));
    QVERIFY(press(QStringLiteral("alt+F4")));
    QVERIFY2(fixtures::waitUntil([&] { return !isViewable(*m_settings); }),
             "the settings window did not close");
    if (!isViewable(m_popover->window)) {
        QString error;
        m_popover = showPopover(m_session, &error);
        QVERIFY2(m_popover, qPrintable(error));
    }
    QString error;
    m_settings = openSettings(&error);
    QVERIFY2(m_settings, qPrintable(error));
    QImage reopened;
    const bool stillNamed = fixtures::waitUntil([&] {
        reopened = settledPicture(clientArea(*m_settings));
        return showsText(reopened, fullName);
    });
    QVERIFY(save(reopened, QStringLiteral("settingsshowtruth-font-reopened.png")));
    QVERIFY2(stillNamed,
             qPrintable(QStringLiteral("reopened, the pane does not show \"%1\"").arg(fullName)));
    QVERIFY(!showsText(reopened, postscriptName));
}

QTEST_MAIN(TestSettingsShowTruth)
#include "tst_e2e_settingsshowtruth.moc"

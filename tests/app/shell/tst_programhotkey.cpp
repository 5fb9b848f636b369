// The built program with its global hot key turned on in the settings, on an X server with a
// window manager and a tray: the keys, pressed while no window of the program has the focus,
// show the popover and hide it again. With QB_HOTKEY_SCREENSHOT set to a file name, the screen
// with the popover the keys opened is saved there.
#include "ProgramDriver.h"

#include "platform/desktop/KeyModifiers.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

using namespace programdriver;

namespace {

// Ctrl+Shift+K on the keyboard: K and the stored Command and Shift modifiers.
constexpr qint64 KeyK = 40;
constexpr qint64 CommandShift = platform::KeyModifierCommand | platform::KeyModifierShift;

} // namespace

class TestProgramHotKey : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void hotKeyShowsAndHidesThePopover();

private:
    ProgramSession m_session;
};

void TestProgramHotKey::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X server with a window manager and a tray (scripts/xvfb-run --tray)");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
             "xdotool is missing (scripts/setup installs it)");
    QVERIFY(m_session.seedSettings({
        {QStringLiteral("GlobalHotKeyToOpenCloseAppEnabled"), true},
        {QStringLiteral("GlobalHotKeyToOpenCloseAppKeyCode"), KeyK},
        {QStringLiteral("GlobalHotKeyToOpenCloseAppModifierFlags"), CommandShift},
    }));
    QString error;
    QVERIFY2(m_session.start(QStringLiteral(QB_PROGRAM), &error), qPrintable(error));
}

void TestProgramHotKey::cleanupTestCase()
{
    m_session.stop();
}

void TestProgramHotKey::hotKeyShowsAndHidesThePopover()
{
    const std::optional<TrayIcon> icon = waitForIconInTray(m_session, displaySize());
    QVERIFY2(icon, m_session.output().constData());

    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+k")}));
    const std::optional<QString> popover = waitForOneOtherWindow({icon->window});
    QVERIFY2(popover, "no popover after the hot key");
    QVERIFY(fixtures::waitUntil([&] { return isViewable(*popover); }));

    const QString screenshot = qEnvironmentVariable("QB_HOTKEY_SCREENSHOT");
    if (!screenshot.isEmpty()) {
        // Once the window manager has placed it under the icon.
        fixtures::waitUntil([&] { return windowGeometry(*popover).y() > icon->frame.y(); });
        QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(screenshot));
    }

    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+k")}));
    QVERIFY2(fixtures::waitUntil([&] { return !isViewable(*popover); }),
             "the popover stayed on screen after the hot key was pressed again");
    QVERIFY(m_session.isRunning());
}

QTEST_MAIN(TestProgramHotKey)
#include "tst_programhotkey.moc"

// The built program on an X server with a window manager and a tray, driven from outside as a user
// would: its icon goes into the tray, a click on it shows the popover under it with the keyboard
// focus, a second click hides it, and Quit from the icon's menu ends the program, saving the
// default settings into a settings folder that started empty.
#include "ProgramDriver.h"

#include "platform/archives/PropertyList.h"

#include <QStandardPaths>
#include <QTest>

using namespace programdriver;

namespace {

// The arrow's tip hangs this far below the icon.
constexpr int AnchorGap = 2;

} // namespace

class TestProgramOnTray : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void iconIsEmbeddedInTheTrayAtTheTopRight();
    void clickShowsThePopoverUnderTheIconWithTheFocus();
    void secondClickHidesThePopover();
    void quitFromTheIconsMenuEndsTheProgramAndSavesTheDefaults();

private:
    // The program's visible windows other than the icon and those in `known`.
    QStringList otherProgramWindows(const QStringList &known = {}) const;

    ProgramSession m_session;
    QSize m_display;
    TrayIcon m_icon;
    QString m_popover;
};

void TestProgramOnTray::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X server with a window manager and a tray (scripts/xvfb-run --tray)");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
             "xdotool is missing (scripts/setup installs it)");
    m_display = displaySize();
    QVERIFY(!m_display.isEmpty());

    QString error;
    QVERIFY2(m_session.start(QStringLiteral(QB_PROGRAM), &error), qPrintable(error));
}

void TestProgramOnTray::cleanupTestCase()
{
    m_session.stop();
}

QStringList TestProgramOnTray::otherProgramWindows(const QStringList &known) const
{
    QStringList windows = visibleWindowsOfClass(ProgramClass);
    windows.removeAll(m_icon.window);
    for (const QString &window : known)
        windows.removeAll(window);
    return windows;
}

void TestProgramOnTray::iconIsEmbeddedInTheTrayAtTheTopRight()
{
    const std::optional<TrayIcon> icon = waitForIconInTray(m_session, m_display);
    QVERIFY2(m_session.isRunning(), m_session.output().constData());
    QVERIFY2(!trayPanelAtTopRight(m_display).isEmpty(),
             "no tray at the top right (scripts/xvfb-run --tray starts one)");
    QVERIFY2(icon, "the icon never showed in the tray");
    m_icon = *icon;
    QVERIFY(m_icon.frame.width() <= m_icon.panel.height() &&
            m_icon.frame.height() <= m_icon.panel.height());
    // Nothing else shows: no popover, and no fallback button standing in for the icon.
    QCOMPARE(otherProgramWindows(), QStringList());
}

void TestProgramOnTray::clickShowsThePopoverUnderTheIconWithTheFocus()
{
    QVERIFY(!m_icon.window.isEmpty());
    QVERIFY(clickAt(m_icon.frame.center(), 1));
    const std::optional<QString> popover = waitForOneOtherWindow({m_icon.window});
    QVERIFY2(popover, "no popover after a click on the icon");
    m_popover = *popover;

    // The window manager may place it once more after mapping: wait for it to settle under the
    // icon, then name what differs.
    const int iconBottom = m_icon.frame.y() + m_icon.frame.height();
    const int iconMiddle = m_icon.frame.x() + m_icon.frame.width() / 2;
    QRect frame;
    fixtures::waitUntil([&] {
        frame = windowGeometry(m_popover);
        return frame.y() == iconBottom + AnchorGap;
    });
    // The arrow's tip, the window's top edge, 2 points under the icon.
    QCOMPARE(frame.y(), iconBottom + AnchorGap);
    QVERIFY2(frame.left() <= iconMiddle && iconMiddle < frame.left() + frame.width(),
             qPrintable(QStringLiteral("icon middle %1 outside %2..%3")
                            .arg(iconMiddle)
                            .arg(frame.left())
                            .arg(frame.left() + frame.width())));
    // Nothing of it lies past the screen's edges.
    QVERIFY2(frame.left() >= 0 && frame.left() + frame.width() <= m_display.width() &&
                 frame.top() + frame.height() <= m_display.height(),
             qPrintable(QStringLiteral("popover at %1,%2 %3x%4 on a %5x%6 screen")
                            .arg(frame.x())
                            .arg(frame.y())
                            .arg(frame.width())
                            .arg(frame.height())
                            .arg(m_display.width())
                            .arg(m_display.height())));

    // The keyboard goes to the popover.
    QString focus;
    const bool focused = fixtures::waitUntil([&] {
        focus = focusedWindow();
        return isWindowOrDescendant(focus, m_popover);
    });
    QVERIFY2(
        focused,
        qPrintable(
            QStringLiteral("the focus is on %1, not on the popover %2").arg(focus, m_popover)));
}

void TestProgramOnTray::secondClickHidesThePopover()
{
    QVERIFY(!m_popover.isEmpty());
    QVERIFY(isViewable(m_popover));
    // Away from the first click by more than the double-click distance (5 points), still on the
    // icon: a click of its own, not the second half of a double click, which only opens.
    QVERIFY(clickAt(m_icon.frame.center() + QPoint(m_icon.frame.width() / 3, 0), 1));
    QVERIFY2(fixtures::waitUntil([&] { return !isViewable(m_popover); }),
             "the popover stayed on screen after a second click on the icon");
    QCOMPARE(otherProgramWindows(), QStringList());
    QVERIFY(m_session.isRunning());
}

void TestProgramOnTray::quitFromTheIconsMenuEndsTheProgramAndSavesTheDefaults()
{
    QVERIFY(!m_icon.window.isEmpty());
    QVERIFY(clickAt(m_icon.frame.center(), 3));
    const std::optional<QString> menu = waitForOneOtherWindow({m_icon.window, m_popover});
    QVERIFY2(menu, "no menu after a right-click on the icon");
    // A right-click never shows the popover.
    QVERIFY(m_popover.isEmpty() || !isViewable(m_popover));

    QString failure;
    QVERIFY2(m_session.menus().click(QStringLiteral("Quit Quillbox Plus"), &failure),
             qPrintable(failure));
    QProcess *program = m_session.process();
    QVERIFY2(program->waitForFinished(ProcessTimeoutMs), "the program did not end after Quit");
    QCOMPARE(program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(program->exitCode(), 0);

    // The settings folder was empty: what the program registered at launch is in the file.
    const QString settingsFile = m_session.settingsFile();
    QVERIFY2(QFile::exists(settingsFile), qPrintable(settingsFile));
    const QVariantMap saved = platform::PropertyList::fromFile(settingsFile).toMap();
    const QVariantMap defaults =
        platform::PropertyList::fromFile(QStringLiteral(QB_DEFAULT_PREFERENCES)).toMap();
    QVERIFY(!defaults.isEmpty());
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        QVERIFY2(saved.value(it.key()) == it.value(),
                 qPrintable(
                     QStringLiteral("%1: saved %2, registered %3")
                         .arg(it.key(), saved.value(it.key()).toString(), it.value().toString())));
    }
}

QTEST_GUILESS_MAIN(TestProgramOnTray)
#include "tst_programontray.moc"

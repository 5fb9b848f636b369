// The menu's keys as a user types them: on an X server with a window manager, each window is
// focused by the window manager and xdotool types the key; the command of the focused window's
// kind runs, and no other.
#include "MenuBarTestWindows.h"

#include "shell/QBApplicationMenuBar.h"
#include "shell/RVPopoverWindow.h"

#include "support/Wait.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <memory>

namespace {

// True needs three things: xdotool ended within 30 seconds, ended normally and returned 0. A
// program that cannot be started makes waitForFinished() return false, so it counts as a failure
// too. The wait comes first because the exit status and code mean nothing until the process has
// ended.
bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
        process.exitCode() == 0;
}

} // namespace

class TestQBApplicationMenuBarX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void typedKeysRunTheFocusedKindsCommand_data();
    void typedKeysRunTheFocusedKindsCommand();

private:
    // Translates the names in the data rows into the menu bar's actions; null for a name it does
    // not know.
    QAction *commandNamed(const QString &name) const;

    // Declared before the windows, so that the windows are destroyed first even without
    // cleanupTestCase().
    std::unique_ptr<QBApplicationMenuBar> m_menuBar;
    std::unique_ptr<MenuBarTestWindows> m_windows;
};

void TestQBApplicationMenuBarX11::initTestCase()
{
    // Points QStandardPaths at its test locations, away from the user's own files.
    QStandardPaths::setTestModeEnabled(true);
    // A skip here skips the whole test class, before any menu bar or window exists;
    // cleanupTestCase() then resets empty pointers, which does nothing.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (scripts/xvfb-run --tray)");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("needs xdotool (scripts/setup installs it)");

    m_menuBar = std::make_unique<QBApplicationMenuBar>();
    m_menuBar->awakeFromNib();
    m_windows = std::make_unique<MenuBarTestWindows>();
    // Windows stand side by side: each is 360 wide and the next starts 400 further right (40, 440,
    // 840 and so on), which leaves 40 pixels between the requested places.
    int x = 40;
    for (QWidget *window : m_windows->all()) {
        // Main windows get the menu bar and a line edit as central widget, which they then own.
        // Other windows get a plain child line edit and no menu bar here, so their keys have to
        // work without one installed by this loop.
        if (auto *main = qobject_cast<QMainWindow *>(window)) {
            main->setCentralWidget(new QLineEdit);
            m_menuBar->installMenuBarInWindow(main);
        } else {
            (new QLineEdit(window))->setGeometry(20, 30, 200, 30);
        }
        window->setGeometry(x, 100, 360, 240);
        x += 400;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
}

void TestQBApplicationMenuBarX11::cleanupTestCase()
{
    // The windows go before the menu bar that was installed in them.
    m_windows.reset();
    m_menuBar.reset();
}

QAction *TestQBApplicationMenuBarX11::commandNamed(const QString &name) const
{
    if (name == QLatin1String("get info"))
        return m_menuBar->getInfoMenuItem();
    if (name == QLatin1String("italics"))
        return m_menuBar->italicsMenuItem();
    if (name == QLatin1String("go to folder"))
        return m_menuBar->goToFolderMenuItem();
    if (name == QLatin1String("find previous"))
        return m_menuBar->findPreviousMenuItem();
    if (name == QLatin1String("move items here"))
        return m_menuBar->moveItemsHereMenuItem();
    if (name == QLatin1String("paste style"))
        return m_menuBar->pasteStyleMenuItem();
    if (name == QLatin1String("zoom in"))
        return m_menuBar->zoomInMenuItem();
    return nullptr;
}

void TestQBApplicationMenuBarX11::typedKeysRunTheFocusedKindsCommand_data()
{
    QTest::addColumn<QStringList>("focused");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("command");
    const QString popover = QStringLiteral("popover"), text = QStringLiteral("text"),
                  image = QStringLiteral("image"), other = QStringLiteral("other");
    QTest::newRow("Ctrl+I in the popover")
        << QStringList {text, popover} << QStringLiteral("ctrl+i") << QStringLiteral("get info");
    QTest::newRow("Ctrl+I in a text window")
        << QStringList {popover, text} << QStringLiteral("ctrl+i") << QStringLiteral("italics");
    QTest::newRow("Ctrl+Shift+G in the popover")
        << QStringList {text, popover} << QStringLiteral("ctrl+shift+g")
        << QStringLiteral("go to folder");
    QTest::newRow("Ctrl+Shift+G in another window after the popover")
        << QStringList {popover, other} << QStringLiteral("ctrl+shift+g")
        << QStringLiteral("find previous");
    QTest::newRow("Ctrl+Alt+V in the popover")
        << QStringList {text, popover} << QStringLiteral("ctrl+alt+v")
        << QStringLiteral("move items here");
    QTest::newRow("Ctrl+Alt+V in a text window")
        << QStringList {popover, text} << QStringLiteral("ctrl+alt+v")
        << QStringLiteral("paste style");
    // xdotool takes key names, so the plus key is spelled "plus" rather than as a second "+".
    QTest::newRow("Ctrl++ in an image window")
        << QStringList {text, image} << QStringLiteral("ctrl+plus") << QStringLiteral("zoom in");
}

void TestQBApplicationMenuBarX11::typedKeysRunTheFocusedKindsCommand()
{
    QFETCH(QStringList, focused);
    QFETCH(QString, keys);
    QFETCH(QString, command);
    for (const QString &kind : focused) {
        QWidget *window = m_windows->ofKind(kind);
        // Activation goes through the window manager, as a user's would, and --sync makes xdotool
        // wait for it. The window is named by its X id, written in decimal.
        QVERIFY(xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                         QString::number(window->winId())}));
        // xdotool sees the server's side; Qt learns of the focus through its own events, so the
        // loop waits for Qt to agree before going on to the next window or the key.
        QVERIFY2(fixtures::waitUntil(
                     [window] { return QGuiApplication::focusWindow() == window->windowHandle(); }),
                 qPrintable(kind));
    }
    QWidget *window = m_windows->ofKind(focused.constLast());
    QVERIFY(window->isActiveWindow());

    QStringList ran;
    QList<QMetaObject::Connection> connections;
    // Listens to all of the window commands, not just the expected one, so that a wrong command is
    // recorded as well.
    for (QAction *item : m_menuBar->windowCommands()) {
        connections << connect(item, &QAction::triggered, this, [this, item, &ran] {
            for (const QString &name :
                 {QStringLiteral("get info"), QStringLiteral("italics"),
                  QStringLiteral("go to folder"), QStringLiteral("find previous"),
                  QStringLiteral("move items here"), QStringLiteral("paste style"),
                  QStringLiteral("zoom in")}) {
                if (commandNamed(name) == item) {
                    ran << name;
                    return;
                }
            }
            // A command outside the seven names is recorded by its menu text, which then shows up
            // in the failed comparison.
            ran << item->text();
        });
    }
    // --clearmodifiers lifts modifiers that are held down at that moment, so that they do not mix
    // with the typed shortcut.
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys}));
    const bool arrived = fixtures::waitUntil([&ran] { return !ran.isEmpty(); });
    // Disconnects ahead of the two checks below, because a failing check returns at once and the
    // lambdas hold a reference to the local list.
    for (const QMetaObject::Connection &connection : std::as_const(connections))
        disconnect(connection);
    QVERIFY2(arrived, qPrintable(keys + QStringLiteral(" ran no command")));
    QCOMPARE(ran, QStringList {command});
}

QTEST_MAIN(TestQBApplicationMenuBarX11)
#include "tst_qbapplicationmenubar_x11.moc"

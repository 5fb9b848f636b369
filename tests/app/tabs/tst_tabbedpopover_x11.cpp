// The popover holding the tabbed browser on an X server with a window manager, driven by real
// keys from xdotool: it opens with one tab at the default folder, Ctrl+T adds a selected tab,
// Ctrl+Tab and Ctrl+Shift+Tab move between tabs, and Ctrl+Z undoes in the selected tab only.
#include "app/shell/PopoverFixtures.h"

#include "shell/QBPopoverController.h"
#include "shell/RVPopover.h"
#include "tabs/LHTabBarView.h"
#include "tabs/QBFileManagerViewController.h"
#include "tabs/TabItem.h"
#include "tabs/TabItemRestoration.h"

#include "documents/settings/QBSettingsTabsViewController.h"
#include "filemanager/model/LHUserDefaults.h"
#include "filemanager/operations/LHFileManagementUndoManager.h"

#include "platform/desktop/Sound.h"

#include "support/Wait.h"
#include "support/XdotoolDrag.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using popoverfixtures::FakeAnchor;
using Restoration = QBFileManagerViewControllerTabsRestoration;

namespace {

// Keeps one popover open for the whole class, sends it keys and waits for its state to follow.
// initTestCase prepares the settings, builds anchor, popover and controller in that order, and
// waits until the window is active, since the keys go to whichever window has the focus. The tests
// share that window and depend on their order: the first finds one tab, the second leaves two, and
// the third needs both. Patience bounds the waits, because a key passes through another process
// and the X server before the program sees it.
constexpr std::chrono::seconds Patience(30);

// Blocks until xdotool has ended, and gives false if it cannot start, crashes or reports an error.
// True says only that the keys were sent; the program handles them later in its event loop, so
// callers must wait for the effect.
bool pressKeys(const QString &keys)
{
    return QProcess::execute(
               QStringLiteral("xdotool"),
               {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60"), keys}) == 0;
}

// Drops the slashes at the end, so that a folder's URL compares equal to a plain path:
// "/tmp/default/" gives "/tmp/default". The size check keeps the root "/" from becoming empty.
QString pathOf(const QUrl &url)
{
    QString path = url.toLocalFile();
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

} // namespace

class TestTabbedPopoverX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void opensWithOneTabAtTheDefaultFolder();
    void tabKeysAddAndSwitchTabs();
    void undoKeyActsOnTheSelectedTab();

private:
    int selectedIndex() const
    {
        LHTabBarView *tabBar = m_controller->popoverContentViewController()->tabBarView();
        return int(tabBar->indexOfTabViewItem(tabBar->selectedTabViewItem()));
    }

    QTemporaryDir m_dir;
    QString m_default;
    // Members are destroyed from the last to the first, so the controller goes before the popover
    // it was given, and the popover before its anchor.
    std::unique_ptr<FakeAnchor> m_anchor;
    std::unique_ptr<RVPopover> m_popover;
    std::unique_ptr<QBPopoverController> m_controller;
};

void TestTabbedPopoverX11::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X server with a window manager (scripts/xvfb-run --tray)");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("needs xdotool (scripts/setup installs it)");
    platform::setBeepHandlerForTesting([] {});
    LHUserDefaults *store = LHUserDefaults::standardUserDefaults();
    // Done before the controller is built, so that it finds no saved tabs and opens the default
    // folder.
    store->removeObjectForKey(QString::fromLatin1(QBTabsRestorationKey));
    store->setBoolForKey(true, QString::fromLatin1(LHRestoreTabsOnAppLaunchUserDefaultKey));
    m_default = m_dir.filePath(QStringLiteral("default"));
    // The folder must exist before it is set as the default, since setting a missing one fails.
    QDir().mkpath(m_default);
    QVERIFY(Restoration::setDefaultRootDirectoryURLForNewTabsError(
        QUrl::fromLocalFile(m_default + QLatin1Char('/')), nullptr));

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // A square of 24 whose left edge is 60 from the right edge of the screen. QRect::right() is
    // one less than that edge, hence the + 1: on a screen 1920 wide, 1919 + 1 - 60 = 1860.
    m_anchor = std::make_unique<FakeAnchor>(QRectF(screen.right() + 1 - 60, screen.top(), 24, 24));
    m_popover = std::make_unique<RVPopover>();
    m_popover->setAnchorToViewDuringResize(m_anchor.get());
    m_controller = std::make_unique<QBPopoverController>(m_popover.get());
    m_popover->showRelativeToRectOfAnchorView();
    QWidget *window = m_popover->windowWidget();
    // The window must be on screen, then placed, then active. Keys sent before the last step could
    // land in another window.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(fixtures::waitUntilPlaced(window));
    QVERIFY(fixtures::waitUntil([window] { return window->isActiveWindow(); }, Patience));
}

void TestTabbedPopoverX11::cleanupTestCase()
{
    // Runs even when initTestCase has skipped the class; resetting the empty pointers then does
    // nothing.
    m_controller.reset();
    m_popover.reset();
    platform::setBeepHandlerForTesting({});
}

void TestTabbedPopoverX11::opensWithOneTabAtTheDefaultFolder()
{
    QBFileManagerViewController *content = m_controller->popoverContentViewController();
    // Tabs are restored in the background, so their number is settled only when that has ended.
    QVERIFY(fixtures::waitUntil(
        [content] { return !content->tabRestoration()->isRestoringTabInformation(); }, Patience));
    LHTabBarView *tabBar = content->tabBarView();
    QCOMPARE(tabBar->numberOfTabViewItems(), 1);
    QCOMPARE(pathOf(directoryRestorationObject(tabBar->tabViewItemAtIndex(0))->directoryURL()),
             m_default);
    QVERIFY(content->view()->isVisible());
    QCOMPARE(content->title(), QStringLiteral("default"));
}

void TestTabbedPopoverX11::tabKeysAddAndSwitchTabs()
{
    LHTabBarView *tabBar = m_controller->popoverContentViewController()->tabBarView();
    QVERIFY(pressKeys(QStringLiteral("ctrl+t")));
    QVERIFY(
        fixtures::waitUntil([tabBar] { return tabBar->numberOfTabViewItems() == 2; }, Patience));
    // Waited for apart from the count, as the new tab may be there before it is selected.
    QVERIFY(fixtures::waitUntil([this] { return selectedIndex() == 1; }, Patience));
    QVERIFY(!tabBar->isTabBarHidden());

    // Both moves go round the end: forward from the last tab, 1, to 0, then backward from 0 to 1.
    QVERIFY(pressKeys(QStringLiteral("ctrl+Tab")));
    QVERIFY(fixtures::waitUntil([this] { return selectedIndex() == 0; }, Patience));
    QVERIFY(pressKeys(QStringLiteral("ctrl+shift+Tab")));
    QVERIFY(fixtures::waitUntil([this] { return selectedIndex() == 1; }, Patience));
}

void TestTabbedPopoverX11::undoKeyActsOnTheSelectedTab()
{
    QBFileManagerViewController *content = m_controller->popoverContentViewController();
    LHTabBarView *tabBar = content->tabBarView();
    QCOMPARE(tabBar->numberOfTabViewItems(), 2);
    QStringList undone;
    for (int i = 0; i < 2; ++i) {
        tabBar->selectTabViewItemAtIndex(i);
        // Asked for after each selection, since it must be the selected tab's manager. Were one
        // manager shared, the first Ctrl+Z below would undo "1", the step registered last.
        platform::UndoManager *manager = content->undoManager();
        QVERIFY(manager);
        manager->beginUndoGrouping();
        // The index is captured by value, because the loop variable is gone by the time the step
        // runs.
        manager->registerUndoWithTarget(nullptr,
                                        [&undone, i](QObject *) { undone << QString::number(i); });
        manager->endUndoGrouping();
    }
    tabBar->selectTabViewItemAtIndex(0);
    m_popover->windowWidget()->activateWindow();
    QVERIFY(fixtures::waitUntil([this] { return m_popover->windowWidget()->isActiveWindow(); },
                                Patience));
    QVERIFY(pressKeys(QStringLiteral("ctrl+z")));
    QVERIFY(fixtures::waitUntil([&undone] { return !undone.isEmpty(); }, Patience));
    QCOMPARE(undone, QStringList {QStringLiteral("0")});
    tabBar->selectTabViewItemAtIndex(1);
    QVERIFY(pressKeys(QStringLiteral("ctrl+z")));
    QVERIFY(fixtures::waitUntil([&undone] { return undone.size() == 2; }, Patience));
    QCOMPARE(undone, (QStringList {QStringLiteral("0"), QStringLiteral("1")}));
}

// Written out in place of QTEST_MAIN, because the two variables must point into the temporary
// folder before QApplication or the settings read them. As home is declared first, it is deleted
// last, after the application is gone.
int main(int argc, char *argv[])
{
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    TestTabbedPopoverX11 test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tabbedpopover_x11.moc"

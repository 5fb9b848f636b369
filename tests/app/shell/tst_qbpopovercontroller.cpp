// The popover joined to the tabbed content: the saved size, dark mode switched at once, resizing
// stopped while a name is edited in place, a sheet keeping the popover open, the drawer following
// the content's own sidebar only, the tabs saved on close and on quit, and Undo reaching the
// selected tab's undo manager.
#include "shell/QBPopoverController.h"
#include "shell/RVPopover.h"
#include "shell/StandInPopoverController.h"

#include "tabs/LHTabBarView.h"
#include "tabs/QBFileManagerViewController.h"

#include "documents/settings/QBSettingsTabsViewController.h"
#include "documents/settings/RVSettingsWindowController.h"
#include "filemanager/browser/LHSidebarFileManagerViewController.h"
#include "filemanager/model/LHUserDefaults.h"
#include "filemanager/operations/LHFileManagementUndoManager.h"
#include "platform/desktop/ResponderChain.h"

#include "platform/runtime/NotificationCenter.h"

#include "tests/support/Wait.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using Restoration = QBFileManagerViewControllerTabsRestoration;

namespace {

// The upper limit for waiting on tabs to be restored or saved. A wait ends as soon as its
// condition holds, so the full 20 seconds pass only when a test fails.
constexpr std::chrono::milliseconds Patience(20000);

LHUserDefaults *store()
{
    return LHUserDefaults::standardUserDefaults();
}

// A popover with sheets attached, as a rename or confirmation sheet would be.
class PopoverWithSheets : public RVPopover
{
public:
    // Answers from a plain list, so a test can attach a sheet by appending a widget without
    // showing one.
    QList<QWidget *> sheets() const override { return m_sheets; }
    // The list does not own the widgets; the test that adds one keeps it alive for as long as the
    // controller may ask.
    QList<QWidget *> m_sheets;
};

// Restoring can still be going on when the controller's constructor returns. Tests that open tabs,
// start an edit or send actions wait here first, and get false if it has not ended within
// Patience.
bool waitForRestoring(QBPopoverController &controller)
{
    return fixtures::waitUntil(
        [&] {
            return !controller.popoverContentViewController()
                        ->tabRestoration()
                        ->isRestoringTabInformation();
        },
        Patience);
}

} // namespace

// Each test builds its own popover and controller on the stack, the popover first, so the
// controller that points to it is destroyed before it. What they share is the settings store,
// which init() puts back to a known state.
class TestQBPopoverController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void contentTakesTheSavedSizeWhenLargeEnough_data();
    void contentTakesTheSavedSizeWhenLargeEnough();
    void darkModeSwitchesPopoverAndContentAtOnce();
    void renameInPlaceStopsResizingUntilItEnds();
    void attachedSheetKeepsThePopoverOpen();
    void drawerFollowsTheContentsSidebarOnly();
    void sidebarButtonTogglesTheDrawer();
    void closingSavesInTheBackgroundQuitAtOnce();
    void undoActsOnTheSelectedTab();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestQBPopoverController::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // The store outlives each test, so tabs saved by the quitting test would otherwise be restored
    // by the next controller.
    store()->removeObjectForKey(QString::fromLatin1(QBTabsRestorationKey));
    store()->removeObjectForKey(SavedSizeForContentViewControllerKey);
    store()->setBoolForKey(false, DarkModeEnabledKey);
    store()->setBoolForKey(true, QString::fromLatin1(LHRestoreTabsOnAppLaunchUserDefaultKey));
    // The folder used by the test before was deleted when m_dir was replaced, so a remembered root
    // must be dropped before the new one is set.
    Restoration::resetDefaultRootDirectoryCacheForTesting();
    const QString folder = m_dir->filePath(QStringLiteral("default"));
    // The folder is made before it is named as the default for new tabs, and the URL ends in a
    // slash to mark it as a folder.
    QDir().mkpath(folder);
    QVERIFY(Restoration::setDefaultRootDirectoryURLForNewTabsError(
        QUrl::fromLocalFile(folder + QLatin1Char('/')), nullptr));
}

void TestQBPopoverController::contentTakesTheSavedSizeWhenLargeEnough_data()
{
    QTest::addColumn<QString>("saved");
    QTest::addColumn<bool>("used");
    // Only the height falls short: 200 is below the 250 that the next row is accepted with. The
    // whole size is then dropped, not just the height.
    QTest::newRow("too low") << QStringLiteral("{400, 200}") << false;
    // The limits themselves are allowed, so 394 by 250 is used as it stands.
    QTest::newRow("exactly the minimum") << QStringLiteral("{394, 250}") << true;
    QTest::newRow("large") << QStringLiteral("{1000, 800}") << true;
    // Text that is no size counts as nothing saved, and savedContentSize() comes back empty.
    QTest::newRow("not a size") << QStringLiteral("wide") << false;
}

void TestQBPopoverController::contentTakesTheSavedSizeWhenLargeEnough()
{
    QFETCH(QString, saved);
    QFETCH(bool, used);
    // Has to be in the store before the controller is built, as the view's size is checked right
    // after construction with no event loop in between.
    store()->setObjectForKey(saved, SavedSizeForContentViewControllerKey);
    RVPopover popover;
    QBPopoverController controller(&popover);
    const QSize size = controller.popoverContentViewController()->view()->size();
    // A usable size must match the view exactly. For the other rows savedContentSize() is empty
    // and the view must still be at least 250 high.
    if (used)
        QCOMPARE(QSizeF(size), *QBPopoverController::savedContentSize());
    else
        QVERIFY(!QBPopoverController::savedContentSize() && size.height() >= 250);
    // The popover holds the content's own view, not a wrapper around it.
    QCOMPARE(popover.contentViewController(), controller.popoverContentViewController()->view());
}

void TestQBPopoverController::darkModeSwitchesPopoverAndContentAtOnce()
{
    RVPopover popover;
    QBPopoverController controller(&popover);
    QVERIFY(!popover.isDarkModeEnabled());
    RVSettingsWindowController::sharedSettingsWindowController()->setDarkModeEnabled(true);
    // Posted by hand and checked on the next lines without waiting, so both the popover and the
    // content have to switch during the post itself.
    platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(EnableDarkModePreferenceChangedNotification), nullptr);
    QVERIFY(popover.isDarkModeEnabled());
    QVERIFY(controller.popoverContentViewController()->darkModeEnabled());
    RVSettingsWindowController::sharedSettingsWindowController()->setDarkModeEnabled(false);
    platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(EnableDarkModePreferenceChangedNotification), nullptr);
    QVERIFY(!popover.isDarkModeEnabled());
    QVERIFY(!controller.popoverContentViewController()->darkModeEnabled());
}

// Resizing and the ending of the edit on losing key go opposite ways: while a name is edited the
// first is off and the second on, and both swap back afterwards.
void TestQBPopoverController::renameInPlaceStopsResizingUntilItEnds()
{
    RVPopover popover;
    QBPopoverController controller(&popover);
    QVERIFY(waitForRestoring(controller));
    controller.popoverContentViewController()->setInEditingSession(true);
    QVERIFY(!popover.isResizingEnabled());
    QVERIFY(popover.shouldAutomaticallyEndFieldEditorEditingSessionWhenWindowResignsKey());
    controller.popoverContentViewController()->setInEditingSession(false);
    QVERIFY(popover.isResizingEnabled());
    QVERIFY(!popover.shouldAutomaticallyEndFieldEditorEditingSessionWhenWindowResignsKey());
}

void TestQBPopoverController::attachedSheetKeepsThePopoverOpen()
{
    PopoverWithSheets popover;
    QBPopoverController controller(&popover);
    // Asked once without a sheet, so the refusal further down can only come from the sheet.
    QVERIFY(controller.popoverShouldClose(&popover));
    QWidget sheet;
    popover.m_sheets.append(&sheet);
    QVERIFY(!controller.popoverShouldClose(&popover));
}

void TestQBPopoverController::sidebarButtonTogglesTheDrawer()
{
    RVPopover popover;
    QBPopoverController controller(&popover);
    QVERIFY(waitForRestoring(controller));
    // The toolbar's sidebar item sends its action up the chain of the control that sent it.
    const QList<QAbstractButton *> controls = popover.window()->findChildren<QAbstractButton *>();
    // An empty list would make first() invalid. Which button is taken does not matter, as the
    // action only needs a starting point inside the popover's window.
    QVERIFY(!controls.isEmpty());
    // Gives the toggle a known start: hidden before, so it must be visible afterwards.
    popover.setSidebarHidden(true);
    // With no target given, the action climbs from the sending control; true means that something
    // on the way handled it.
    QVERIFY(platform::ResponderChain::sendAction(QStringLiteral("toggleSidebarVisibility:"),
                                                 nullptr, controls.first()));
    QVERIFY(!popover.isSidebarHidden());
}

void TestQBPopoverController::drawerFollowsTheContentsSidebarOnly()
{
    RVPopover popover;
    QBPopoverController controller(&popover);
    LHSidebarFileManagerViewController *sidebar =
        controller.popoverContentViewController()->sidebarViewController();
    QVERIFY(sidebar);
    QCOMPARE(popover.sidebarViewController(), sidebar->view());
    QCOMPARE(popover.preferredSidebarViewControllerHeight(), sidebar->heightOfAllRows());

    const QString name(LHSidebarFilemanagerViewControllerHeightOfAllRowsChangedNotification);
    // A marker value: if it is still there after a notification, the controller left the height
    // alone.
    popover.setPreferredSidebarViewControllerHeight(1);
    // A sidebar that does not belong to this popover. It posts the same notification name, so only
    // the sender tells the two apart.
    LHSidebarFileManagerViewController other;
    platform::NotificationCenter::defaultCenter().post(name, &other);
    QCOMPARE(popover.preferredSidebarViewControllerHeight(), 1.0);
    platform::NotificationCenter::defaultCenter().post(name, sidebar);
    QCOMPARE(popover.preferredSidebarViewControllerHeight(), sidebar->heightOfAllRows());
}

void TestQBPopoverController::closingSavesInTheBackgroundQuitAtOnce()
{
    RVPopover popover;
    QBPopoverController controller(&popover);
    QVERIFY(waitForRestoring(controller));
    QBFileManagerViewController *content = controller.popoverContentViewController();
    Restoration *restoration = content->tabRestoration();
    const QString key = QString::fromLatin1(QBTabsRestorationKey);

    // A new tab puts changeCount() ahead of lastSavedChangeCount(), which gives the save on
    // closing something to do.
    content->newTabAction();
    controller.popoverDidClose(&popover);
    QVERIFY(fixtures::waitUntil(
        [&] { return restoration->lastSavedChangeCount() == restoration->changeCount(); },
        Patience));
    // init() removed this key, so data found here was written by this test's save.
    QVERIFY(store()->dataForKey(key));

    // Quitting right after opening a tab keeps it: the save is done when the answer comes.
    content->newTabAction();
    // Read before quitting, so the check below compares with the state that includes the new tab.
    // There is no wait after the answer, unlike after closing.
    const quint64 changes = restoration->changeCount();
    QCOMPARE(controller.applicationShouldTerminate(), ApplicationTerminateReply::TerminateNow);
    QCOMPARE(restoration->lastSavedChangeCount(), changes);
}

void TestQBPopoverController::undoActsOnTheSelectedTab()
{
    RVPopover popover;
    QBPopoverController controller(&popover);
    QVERIFY(waitForRestoring(controller));
    QBFileManagerViewController *content = controller.popoverContentViewController();
    content->newTabAction();
    LHTabBarView *tabBar = content->tabBarView();
    QStringList undone;
    // Each of the two tabs gets one action in its own undo manager, which writes the tab's index
    // when undone. The loop ends with tab 1 selected.
    for (int i = 0; i < 2; ++i) {
        tabBar->selectTabViewItemAtIndex(i);
        platform::UndoManager *manager = content->undoManager();
        QVERIFY(manager);
        // The explicit group closes each registration as one step, so it can be undone at once.
        manager->beginUndoGrouping();
        manager->registerUndoWithTarget(nullptr,
                                        [&undone, i](QObject *) { undone << QString::number(i); });
        manager->endUndoGrouping();
    }
    // Asked for once and used across the change of tab: the same object has to follow whichever
    // tab is selected.
    PopoverUndoManager *undo = controller.popoverWillReturnUndoManager(&popover);
    QVERIFY(undo && undo->canUndo());
    undo->undo();
    QCOMPARE(undone, QStringList {QStringLiteral("1")});
    // Tab 0 still has its action, but with tab 1 selected it must not be offered.
    QVERIFY(!undo->canUndo());
    tabBar->selectTabViewItemAtIndex(0);
    QVERIFY(undo->canUndo());
    undo->undo();
    QCOMPARE(undone, (QStringList {QStringLiteral("1"), QStringLiteral("0")}));
}

// A main() of its own, because the environment has to point at the temporary home before the
// application and the settings store exist. The folder is declared first, so it is removed only
// after the application has gone.
int main(int argc, char *argv[])
{
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    TestQBPopoverController test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_qbpopovercontroller.moc"

// The synchronizer with a recording popover, a status item whose place the test sets and a
// detector whose answer the test sets: clicks, the screens' changes, desktop switches, the icon's
// moves, its images, and files dragged onto the fallback button.
#include "StatusItemTestSupport.h"

#include "shell/QBPopoverMenuBarItemPositionSynchronizer.h"
#include "shell/QBStatusBarButton.h"

#include "filemanager/model/LHUserDefaults.h"
#include "platform/runtime/MainQueue.h"
#include "support/Wait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace statusitemtest;

namespace {

using Synchronizer = QBPopoverMenuBarItemPositionSynchronizer;

// The two images the icon switches between. Tests set or expect them by name, so no picture has to
// be loaded for a comparison.
const QString NormalImage = QStringLiteral("DrawerMenuBarIcon");
const QString ActiveImage = QStringLiteral("DrawerMenuBarIconActive");

// One call of the display callback: which display changed and the flag bits that came with it. The
// data rows hold lists of these to play back in order.
struct DisplayEvent
{
    QString display;
    quint32 flags;
};

// Waits until every perform scheduled so far with a delay up to `seconds` has run: timers fire
// in the order of their due times, so one due later than all of them fires after them.
void waitForPerformsDueWithin(double seconds)
{
    QObject owner;
    bool fired = false;
    // The margin grows with the delay: for 0.1 seconds the marker is due after 0.25 seconds. The
    // owner lives until this function returns, so the marker stays scheduled during the wait.
    platform::afterDelay(&owner, seconds * 1.5 + 0.1, [&fired] { fired = true; });
    QVERIFY(fixtures::waitUntil([&fired] { return fired; }));
}

// Builds the notification of a change of desktop by hand. The flag in the user info says whether
// the new desktop belongs to a full-screen application.
platform::Notification spaceChange(bool fullScreen)
{
    return {
        QString::fromLatin1(QBPActiveSpaceChangedNotification), nullptr,
        QVariantMap {{QString::fromLatin1(QBPActiveSpaceHasFullScreenAppUserInfoKey), fullScreen}}};
}

} // namespace

// Lets a list of events be a test data column. The macro has to stand in the global namespace, so
// it comes after the unnamed one is closed.
Q_DECLARE_METATYPE(QList<DisplayEvent>)

class TestQBPopoverMenuBarItemPositionSynchronizer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void creationSetsUpTheIconAndItsAnchor();
    void clickShowsClosesOrMovesThePopover_data();
    void clickShowsClosesOrMovesThePopover();
    void hotKeyClickActsAsAClick();
    void iconNoTrayTookInGivesWayToTheFallbackButton();

    void reconfigurationBurstResyncsOnceAfterTheLastEvent();
    void reconfigurationOfThePopoversDisplay_data();
    void reconfigurationOfThePopoversDisplay();

    void fullScreenDesktopSuspendsAndTheNextChangeOnlyClears();
    void desktopChangeBringsAPopoverLeftOnAnotherDesktop();
    void ownFullScreenWindowClosesThePopoverOnADesktopChange();
    void desktopChangeIgnoredWhenThePopoverIsNotUnderTheIcon();
    void detectorTellsTheSynchronizer();

    void iconMoveResyncs_data();
    void iconMoveResyncs();
    void iconScreenChangeResyncsOnlyOnThePopoversDisplay();

    void imagesFollowTheProgramAndThePopover();

    void fileDragOpensThePopoverAndAnswersCopy_data();
    void fileDragOpensThePopoverAndAnswersCopy();
    void dragIsRefusedWhileThePopoverShows();
    void dragEndedElsewhereClosesThePopoverWhenAsked();

private:
    // Called by each test instead of by init(), since some tests need the fallback button and
    // others the fake tray icon.
    void makeSynchronizer(QBStatusItem *item = nullptr);

    std::unique_ptr<ScreensFixture> m_screens;
    std::unique_ptr<FakePopover> m_popover;
    std::unique_ptr<FakeDetector> m_detector;
    std::unique_ptr<Synchronizer> m_synchronizer;
    // Set only when makeSynchronizer() makes the fake item itself. The synchronizer is the item's
    // parent and deletes it, so this pointer is good only as long as the synchronizer keeps that
    // item.
    FakeStatusItem *m_item = nullptr;
    // The answer to whether the program has a full-screen window of its own. The query reads it at
    // each call, so a test can change it after the synchronizer is made.
    bool m_ownFullScreenWindow = false;
};

void TestQBPopoverMenuBarItemPositionSynchronizer::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    qRegisterMetaType<QList<DisplayEvent>>();
}

void TestQBPopoverMenuBarItemPositionSynchronizer::init()
{
    m_screens = std::make_unique<ScreensFixture>();
    m_popover = std::make_unique<FakePopover>();
    m_detector = std::make_unique<FakeDetector>();
    m_ownFullScreenWindow = false;
    // The drag test writes this setting into the shared store, so it is put back to off before
    // each test and data row.
    LHUserDefaults::standardUserDefaults()->setBoolForKey(
        false, QString::fromLatin1(AutoCloseWindowWhenMenuItemDraggingSessionFinishesKey));
}

void TestQBPopoverMenuBarItemPositionSynchronizer::cleanup()
{
    // The synchronizer goes first, because it still works with the popover and the detector when
    // it is destroyed. Its child item goes with it, which is why m_item is cleared next.
    m_synchronizer.reset();
    m_item = nullptr;
    m_detector.reset();
    m_popover.reset();
    m_screens.reset();
}

// The synchronizer over `item`, or over a fake item on screen A when none is given.
void TestQBPopoverMenuBarItemPositionSynchronizer::makeSynchronizer(QBStatusItem *item)
{
    if (!item) {
        // Created without a parent: the synchronizer takes it over when it is constructed.
        m_item = new FakeStatusItem;
        m_item->geometry = QRect(1800, 0, 24, 24);
        item = m_item;
    }
    // The fake popover needs the same item as its anchor, so both have to be changed together when
    // a test replaces the item.
    m_popover->anchorItem = item;
    m_synchronizer =
        std::make_unique<Synchronizer>(m_popover.get(), item, m_detector.get(), nullptr);
    // Replaces the look at real windows with the test's own flag, so the result does not depend on
    // what is open on the desktop.
    m_synchronizer->setFullScreenWindowQueryForTesting([this] { return m_ownFullScreenWindow; });
}

void TestQBPopoverMenuBarItemPositionSynchronizer::creationSetsUpTheIconAndItsAnchor()
{
    QBStatusItem *item = QBStatusItem::createFallback();
    makeSynchronizer(item);
    // Being the parent means owning the item: it is deleted together with the synchronizer.
    QCOMPARE(item->parent(), m_synchronizer.get());
    QCOMPARE(item->image(), NormalImage);
    QBStatusBarButton *button = item->button();
    QVERIFY(button);
    QCOMPARE(button->regularImage(), NormalImage);
    QCOMPARE(button->draggingSessionHighlightedImage(),
             QStringLiteral("DrawerMenuBarIconHighlighted"));
    // With the synchronizer as delegate and drops accepted, files dragged onto the button are
    // answered by the synchronizer.
    QCOMPARE(button->dragAndDropDelegate(), m_synchronizer.get());
    QVERIFY(button->acceptDrops());
    QCOMPARE(m_popover->anchorToViewDuringResize(), item);
    QCOMPARE(m_detector->delegate(), m_synchronizer.get());

    // Gone, it leaves nothing that points back at it.
    m_synchronizer.reset();
    // The detector and the popover both live on after the synchronizer, so a pointer left in
    // either would lead to a deleted object.
    QCOMPARE(m_detector->delegate(), nullptr);
    QCOMPARE(m_popover->anchorToViewDuringResize(), nullptr);
}

void TestQBPopoverMenuBarItemPositionSynchronizer::clickShowsClosesOrMovesThePopover_data()
{
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("onActiveSpace");
    QTest::addColumn<QString>("popoverScreen");
    QTest::addColumn<QString>("iconScreen");
    QTest::addColumn<bool>("refusesClose");
    QTest::addColumn<int>("closeRequests");
    QTest::addColumn<int>("shows");
    QTest::addColumn<bool>("shownAfter");
    QTest::addColumn<QString>("imageAfter");

    const QString a = QStringLiteral("A");
    const QString b = QStringLiteral("B");
    // A marker, not an image name. The test reads it as the active image it set just before the
    // click.
    const QString unchanged = QStringLiteral("unchanged");
    // Shown on this desktop and on the icon's screen: one request to close, no new show, and the
    // icon goes back to its normal image.
    QTest::newRow("same screen closes")
        << true << true << a << a << false << 1 << 0 << false << NormalImage;
    // The popover beeps and refuses while a sheet is open on it.
    QTest::newRow("a sheet keeps it open")
        << true << true << a << a << true << 1 << 0 << true << unchanged;
    // The popover is on A and the icon on B, so the click brings the popover over with one show
    // and sends no request to close.
    QTest::newRow("icon on another screen moves it")
        << true << true << a << b << false << 0 << 1 << true << unchanged;
    // The screens match but the popover is on another desktop, so the click shows it here instead
    // of closing something the user cannot see.
    QTest::newRow("shown on another desktop comes here")
        << true << false << a << a << false << 0 << 1 << true << unchanged;
    QTest::newRow("not shown opens")
        << false << true << a << a << false << 0 << 1 << true << unchanged;
}

void TestQBPopoverMenuBarItemPositionSynchronizer::clickShowsClosesOrMovesThePopover()
{
    QFETCH(bool, shown);
    QFETCH(bool, onActiveSpace);
    QFETCH(QString, popoverScreen);
    QFETCH(QString, iconScreen);
    QFETCH(bool, refusesClose);
    QFETCH(int, closeRequests);
    QFETCH(int, shows);
    QFETCH(bool, shownAfter);
    QFETCH(QString, imageAfter);

    makeSynchronizer();
    // Fixes the screen the item reports, so a row can put the icon on B while its geometry stays
    // as it was.
    m_item->fixedScreen = iconScreen;
    m_popover->shown = shown;
    m_popover->onActiveSpace = onActiveSpace;
    m_popover->screen = popoverScreen;
    m_popover->displayID = popoverScreen;
    m_popover->refusesClose = refusesClose;
    // A click clears a suspension left by a switch to a full-screen desktop.
    if (shown && iconScreen == popoverScreen) {
        // A full-screen desktop suspends the syncing only while the popover is shown on the icon's
        // screen, so the suspension can be set up just for such rows.
        m_synchronizer->activeSpaceChangedNotification(spaceChange(true));
        QVERIFY(m_synchronizer->isSuspendedSyncingWithActiveSpace());
    }
    // Set right before the click, so that a normal image afterwards proves a change and an active
    // one proves that there was none.
    m_item->setImage(ActiveImage);

    m_item->performClick();

    QCOMPARE(m_popover->performCloseSenders.size(), closeRequests);
    // The request names the icon as its sender; closing because of the program's own full-screen
    // window sends none.
    if (closeRequests)
        QCOMPARE(m_popover->performCloseSenders.first(), m_item);
    QCOMPARE(m_popover->shows, shows);
    QCOMPARE(m_popover->isShown(), shownAfter);
    QCOMPARE(m_item->image(), imageAfter == QLatin1String("unchanged") ? ActiveImage : imageAfter);
    if (shows) {
        QVERIFY(!m_synchronizer->isSuspendedSyncingWithActiveSpace());
        // The detector now watches the popover's screen, the icon's.
        QCOMPARE(m_detector->currentDirectDisplayID(), iconScreen);
    }
}

void TestQBPopoverMenuBarItemPositionSynchronizer::hotKeyClickActsAsAClick()
{
    // Before any click the fallback button is the anchor, with its own frame.
    makeSynchronizer(QBStatusItem::createFallback());
    QBStatusItem *item = m_synchronizer->statusItem();
    // The click comes from code and not from the mouse, as a hot key would do it, so there is no
    // pointer position to go by.
    item->performClick();
    QCOMPARE(m_popover->shows, 1);
    QVERIFY(m_popover->isShown());
    QVERIFY(!item->pointerAtActivation());
    QVERIFY(!item->iconGeometry().isEmpty());
    // A missing rectangle becomes an empty one, which cannot pass, because the icon's geometry was
    // just found not to be empty.
    QCOMPARE(m_popover->anchorToViewDuringResize()->anchorRectOnScreen().value_or(QRectF()),
             QRectF(item->iconGeometry()));
    // The popover now shows on the icon's own screen, so the same click means close.
    item->performClick();
    QCOMPARE(m_popover->performCloseSenders.size(), 1);
    QVERIFY(!m_popover->isShown());
}

void TestQBPopoverMenuBarItemPositionSynchronizer::iconNoTrayTookInGivesWayToTheFallbackButton()
{
    makeSynchronizer();
    QMenu menu;
    // The menu and the active image are given to the tray icon first, to see both carried over to
    // its replacement.
    m_item->setContextMenu(&menu);
    m_synchronizer->applicationDidBecomeActive();
    // Becomes null when the item is deleted, which the plain m_item pointer would not show.
    QPointer<FakeStatusItem> tray = m_item;
    Q_EMIT m_item->replacementNeeded();

    QBStatusItem *fallback = m_synchronizer->statusItem();
    QVERIFY(fallback != tray);
    QVERIFY(fallback->button());
    // The old item may be gone already or still wait for its deletion; in the second case it must
    // at least be hidden.
    QVERIFY(!tray || !tray->visible);
    // The item is itself sending the signal that replaces it, so its deletion may come on a later
    // turn of the event loop.
    QVERIFY(fixtures::waitUntil([&tray] { return tray.isNull(); }));
    // Cleared because the item it pointed to has just been deleted.
    m_item = nullptr;
    QCOMPARE(fallback->contextMenu(), &menu);
    QCOMPARE(fallback->image(), ActiveImage);
    QCOMPARE(fallback->button()->dragAndDropDelegate(), m_synchronizer.get());
    QCOMPARE(m_popover->anchorToViewDuringResize(), fallback);
    // makeSynchronizer() gave the fake popover the old item as its anchor, so the new one has to
    // be set by hand before the click.
    m_popover->anchorItem = fallback;
    fallback->performClick();
    QCOMPARE(m_popover->shows, 1);
}

void TestQBPopoverMenuBarItemPositionSynchronizer::
    reconfigurationBurstResyncsOnceAfterTheLastEvent()
{
    makeSynchronizer();
    // showOn() puts the popover in the shown state without adding to shows, so the counts below
    // start at zero.
    m_popover->showOn(QStringLiteral("A"));
    QElapsedTimer clock;
    clock.start();
    qint64 lastEvent = 0;
    // Ten changes about a tenth of a second apart: a resync counted from the first would come
    // right after the last.
    for (int i = 0; i < 10; ++i) {
        // Change number i is sent no earlier than i times 100 ms, so the ten changes go from 0 to
        // about 900 ms. Waiting on one clock keeps small delays from adding up.
        QVERIFY(fixtures::waitUntil([&] { return clock.elapsed() >= i * 100; }));
        // Checked before each change: none of the earlier ones may have led to a resync yet.
        QCOMPARE(m_popover->shows, 0);
        m_synchronizer->popoverDisplayReconfigurationCallback(
            QStringLiteral("A"), Synchronizer::DisplayGeometryChangedFlags);
        // Taken from the popover's clock, not the local one, because it is compared with the
        // popover's showTimes below.
        lastEvent = m_popover->clock.elapsed();
    }
    QVERIFY(fixtures::waitUntil([this] { return m_popover->shows > 0; }));
    QCOMPARE(m_popover->shows, 1);
    // Counted from the first change it would come about 100 ms after the last; counted from the
    // last, about a second after it. Halfway tells the two apart however the timers round.
    QVERIFY2(m_popover->showTimes.first() - lastEvent >= 500,
             qPrintable(QStringLiteral("resynced %1 ms after the last change")
                            .arg(m_popover->showTimes.first() - lastEvent)));
    // Waits out another full delay, so that a second resync left over from an earlier change would
    // be counted.
    waitForPerformsDueWithin(Synchronizer::DisplayReconfigurationDelay);
    QCOMPARE(m_popover->shows, 1);
    // The drawer is attached again only after a removal, and these changes were all of the
    // geometry kind.
    QCOMPARE(m_popover->drawerNotes, 0);
}

void TestQBPopoverMenuBarItemPositionSynchronizer::reconfigurationOfThePopoversDisplay_data()
{
    QTest::addColumn<QList<DisplayEvent>>("events");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("shows");
    QTest::addColumn<int>("drawerNotes");

    const QString a = QStringLiteral("A");
    const QString b = QStringLiteral("B");
    const quint32 removed = Synchronizer::DisplayRemovedFlag;
    // This bit and the next each lead to a resync without touching the drawer. The row "other
    // flags" uses 0x10 and 0x1, which lead to nothing.
    const quint32 mode = 0x8;
    const quint32 shape = 0x1000;
    // Two removals in a row still give one show and one drawer note, as the second replaces the
    // pending work of the first.
    QTest::newRow("removal re-attaches the drawer")
        << QList<DisplayEvent> {{a, removed}, {a, removed}} << true << 1 << 1;
    // The removal takes over the pending resync.
    QTest::newRow("mode set, then removed")
        << QList<DisplayEvent> {{a, mode}, {a, removed}} << true << 1 << 1;
    QTest::newRow("shape changes") << QList<DisplayEvent> {{a, shape}, {a, mode}} << true << 1 << 0;
    // Even a removal is ignored when it concerns a display other than the popover's.
    QTest::newRow("another display")
        << QList<DisplayEvent> {{b, removed}, {b, shape}} << true << 0 << 0;
    QTest::newRow("other flags") << QList<DisplayEvent> {{a, 0x10}, {a, 0x1}} << true << 0 << 0;
    QTest::newRow("popover not shown")
        << QList<DisplayEvent> {{a, removed}, {a, shape}} << false << 0 << 0;
}

void TestQBPopoverMenuBarItemPositionSynchronizer::reconfigurationOfThePopoversDisplay()
{
    QFETCH(QList<DisplayEvent>, events);
    QFETCH(bool, shown);
    QFETCH(int, shows);
    QFETCH(int, drawerNotes);

    makeSynchronizer();
    m_popover->showOn(QStringLiteral("A"));
    // Set after showOn(), so a row can have a hidden popover that still belongs to display A.
    m_popover->shown = shown;
    for (const DisplayEvent &event : events)
        m_synchronizer->popoverDisplayReconfigurationCallback(event.display, event.flags);
    // The callback only schedules: nothing may move until the delay has passed.
    QCOMPARE(m_popover->shows, 0);
    // The events were sent without a pause, so one wait covers whatever any of them scheduled.
    waitForPerformsDueWithin(Synchronizer::DisplayReconfigurationDelay);
    QCOMPARE(m_popover->shows, shows);
    QCOMPARE(m_popover->drawerNotes, drawerNotes);
}

void TestQBPopoverMenuBarItemPositionSynchronizer::
    fullScreenDesktopSuspendsAndTheNextChangeOnlyClears()
{
    makeSynchronizer();
    m_item->fixedScreen = QStringLiteral("A");
    m_popover->showOn(QStringLiteral("A"));

    // To a full-screen application's desktop: the popover stays on its own.
    m_synchronizer->activeSpaceChangedNotification(spaceChange(true));
    QVERIFY(m_synchronizer->isSuspendedSyncingWithActiveSpace());
    // From here the popover counts as left behind on its own desktop, so a resync after the delay
    // would show up as a show.
    m_popover->onActiveSpace = false;
    waitForPerformsDueWithin(Synchronizer::ActiveSpaceChangeDelay);
    QCOMPARE(m_popover->shows, 0);

    // Back: only the suspension ends, the popover does not move.
    m_synchronizer->activeSpaceChangedNotification(spaceChange(false));
    QVERIFY(!m_synchronizer->isSuspendedSyncingWithActiveSpace());
    // The popover is still marked as on another desktop, a state that brings it along on an
    // ordinary change. That nothing moves here is due to the suspension, which used up this
    // change.
    waitForPerformsDueWithin(Synchronizer::ActiveSpaceChangeDelay);
    QCOMPARE(m_popover->shows, 0);
    QCOMPARE(m_popover->performCloseSenders.size(), 0);

    // Closing the popover ends a suspension too.
    m_synchronizer->activeSpaceChangedNotification(spaceChange(true));
    QVERIFY(m_synchronizer->isSuspendedSyncingWithActiveSpace());
    // The test calls only the popover's close(); the synchronizer has to learn of it by itself and
    // end the suspension.
    m_popover->close();
    QVERIFY(!m_synchronizer->isSuspendedSyncingWithActiveSpace());
}

void TestQBPopoverMenuBarItemPositionSynchronizer::desktopChangeBringsAPopoverLeftOnAnotherDesktop()
{
    makeSynchronizer();
    m_item->fixedScreen = QStringLiteral("A");
    m_popover->showOn(QStringLiteral("A"));
    m_popover->onActiveSpace = false;
    m_synchronizer->activeSpaceChangedNotification(spaceChange(false));
    // Bringing the popover over is delayed, so nothing has happened when the notification returns.
    QCOMPARE(m_popover->shows, 0);
    QVERIFY(fixtures::waitUntil([this] { return m_popover->shows == 1; }));
    // The show has to place the popover on the desktop in use, not merely show it again where it
    // was.
    QVERIFY(m_popover->isShownOnActiveSpace());
    QVERIFY(!m_synchronizer->isSuspendedSyncingWithActiveSpace());
}

void TestQBPopoverMenuBarItemPositionSynchronizer::
    ownFullScreenWindowClosesThePopoverOnADesktopChange()
{
    makeSynchronizer();
    m_item->fixedScreen = QStringLiteral("A");
    m_popover->showOn(QStringLiteral("A"));
    // Stands for a window of this program that fills the screen, as opposed to the full-screen
    // application of the tests above.
    m_ownFullScreenWindow = true;
    m_synchronizer->activeSpaceChangedNotification(spaceChange(true));
    // The null sender marks a request made by the synchronizer itself, not by a click on the icon.
    QCOMPARE(m_popover->performCloseSenders, QList<QObject *> {nullptr});
    QVERIFY(!m_popover->isShown());
    // Closed, nothing more happens: no suspension.
    QVERIFY(!m_synchronizer->isSuspendedSyncingWithActiveSpace());

    // A refused close goes on with the other rules: the full-screen desktop suspends, and as
    // the popover is not on it, it follows.
    m_popover->showOn(QStringLiteral("A"));
    m_popover->refusesClose = true;
    m_popover->onActiveSpace = false;
    m_synchronizer->activeSpaceChangedNotification(spaceChange(true));
    // One request from the first half and the refused one. The refusal does not keep the remaining
    // rules from being applied.
    QCOMPARE(m_popover->performCloseSenders.size(), 2);
    QVERIFY(m_synchronizer->isSuspendedSyncingWithActiveSpace());
    QVERIFY(fixtures::waitUntil([this] { return m_popover->shows == 1; }));
}

void TestQBPopoverMenuBarItemPositionSynchronizer::
    desktopChangeIgnoredWhenThePopoverIsNotUnderTheIcon()
{
    makeSynchronizer();
    // The icon is on B, the popover was shown for A.
    m_item->fixedScreen = QStringLiteral("B");
    m_popover->showOn(QStringLiteral("A"));
    m_popover->onActiveSpace = false;
    // A change to a full-screen desktop would suspend the syncing if the icon and the popover were
    // on the same screen; here they are not.
    m_synchronizer->activeSpaceChangedNotification(spaceChange(true));
    QVERIFY(!m_synchronizer->isSuspendedSyncingWithActiveSpace());
    waitForPerformsDueWithin(Synchronizer::ActiveSpaceChangeDelay);
    QCOMPARE(m_popover->shows, 0);

    // An icon on no screen counts as on the first one.
    m_item->fixedScreen.clear();
    // With neither a fixed screen nor a geometry, nothing tells where the icon is.
    m_item->geometry = QRect();
    m_synchronizer->activeSpaceChangedNotification(spaceChange(true));
    // The first screen is A, where the popover was shown, so the two count as together again and
    // the same change now suspends.
    QVERIFY(m_synchronizer->isSuspendedSyncingWithActiveSpace());
}

void TestQBPopoverMenuBarItemPositionSynchronizer::detectorTellsTheSynchronizer()
{
    makeSynchronizer();
    m_item->fixedScreen = QStringLiteral("A");
    m_popover->showOn(QStringLiteral("A"));
    m_screens->environment.setCursorPosition(QPoint(100, 100));
    m_detector->fullScreen = true;
    // Goes through the detector instead of calling the synchronizer, which tests the delegate link
    // made when the synchronizer was created.
    m_detector->activeSpacechangedNotification();
    QVERIFY(m_synchronizer->isSuspendedSyncingWithActiveSpace());
}

void TestQBPopoverMenuBarItemPositionSynchronizer::iconMoveResyncs_data()
{
    QTest::addColumn<bool>("sheet");
    QTest::addColumn<bool>("fullScreenDesktop");
    QTest::addColumn<QString>("iconScreen");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("resyncs");

    const QString a = QStringLiteral("A");
    // The base case, with all conditions met. Each later row changes one of them, so a failing row
    // names the condition that is not respected.
    QTest::newRow("popover under the icon") << false << false << a << true << true;
    QTest::newRow("a sheet is open") << true << false << a << true << false;
    QTest::newRow("on a full-screen desktop") << false << true << a << true << false;
    QTest::newRow("icon on another screen")
        << false << false << QStringLiteral("B") << true << false;
    QTest::newRow("popover not shown") << false << false << a << false << false;
}

void TestQBPopoverMenuBarItemPositionSynchronizer::iconMoveResyncs()
{
    QFETCH(bool, sheet);
    QFETCH(bool, fullScreenDesktop);
    QFETCH(QString, iconScreen);
    QFETCH(bool, shown);
    QFETCH(bool, resyncs);

    QWidget sheetWidget;
    makeSynchronizer();
    m_item->fixedScreen = iconScreen;
    m_popover->showOn(QStringLiteral("A"));
    // Overrides what showOn() set, so that the popover can be hidden while its screen is still A.
    m_popover->shown = shown;
    if (sheet)
        m_popover->openSheets = {&sheetWidget};
    m_detector->fullScreen = fullScreenDesktop;
    // Makes the detector take up the new answer now, before the icon moves, without posting a
    // change of desktop.
    m_detector->refreshFullScreenStatus();

    Q_EMIT m_item->moved();
    // Checked right after the signal with no wait: a move is followed at once, unlike changes of
    // display or desktop.
    QCOMPARE(m_popover->shows, resyncs ? 1 : 0);
}

// Differs from a plain move of the icon in one rule: an open sheet stops the resync for a move,
// but not for a change of screen.
void TestQBPopoverMenuBarItemPositionSynchronizer::iconScreenChangeResyncsOnlyOnThePopoversDisplay()
{
    makeSynchronizer();
    m_popover->showOn(QStringLiteral("A"));
    // A tray icon that went to B: the popover was shown for A.
    m_item->fixedScreen = QStringLiteral("B");
    Q_EMIT m_item->screenChanged();
    QCOMPARE(m_popover->shows, 0);
    // A sheet does not hold back a change of screen.
    QWidget sheetWidget;
    m_popover->openSheets = {&sheetWidget};
    // Back on the popover's own screen, so this time the signal leads to a resync although a sheet
    // is open.
    m_item->fixedScreen = QStringLiteral("A");
    Q_EMIT m_item->screenChanged();
    QCOMPARE(m_popover->shows, 1);
}

void TestQBPopoverMenuBarItemPositionSynchronizer::imagesFollowTheProgramAndThePopover()
{
    makeSynchronizer();
    QCOMPARE(m_item->image(), NormalImage);
    m_synchronizer->applicationDidBecomeActive();
    QCOMPARE(m_item->image(), ActiveImage);
    m_synchronizer->applicationDidResignActive();
    QCOMPARE(m_item->image(), NormalImage);
    // Made active again, so that the image can return to normal below only because the popover
    // closed.
    m_synchronizer->applicationDidBecomeActive();
    // Another popover closing is not ours.
    FakePopover other;
    // Posts the same kind of closing as ours would, from another popover, which the synchronizer
    // must tell apart.
    other.close();
    QCOMPARE(m_item->image(), ActiveImage);
    m_popover->close();
    // The program is still active at this point, so closing the popover alone is enough to bring
    // the normal image back.
    QCOMPARE(m_item->image(), NormalImage);
}

void TestQBPopoverMenuBarItemPositionSynchronizer::fileDragOpensThePopoverAndAnswersCopy_data()
{
    QTest::addColumn<bool>("autoClose");
    QTest::newRow("popover stays") << false;
    QTest::newRow("popover closes with the drag") << true;
}

void TestQBPopoverMenuBarItemPositionSynchronizer::fileDragOpensThePopoverAndAnswersCopy()
{
    QFETCH(bool, autoClose);
    makeSynchronizer(QBStatusItem::createFallback());
    // The settings pane writes the setting and says so.
    LHUserDefaults::standardUserDefaults()->setBoolForKey(
        autoClose, QString::fromLatin1(AutoCloseWindowWhenMenuItemDraggingSessionFinishesKey));
    // Sent after the setting has been written, because the synchronizer picks up the new value
    // when it hears the notification. The check follows without a wait.
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(
        ShouldAutocloseWindowWhenMenuItemDraggingSessionFinishesSettingChangedNotification));
    QCOMPARE(m_synchronizer->shouldAutoCloseWindowWhenStatusBarButtonDraggingSessionEnds(),
             autoClose);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("report.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Known content, so the end of the test can show that the drop left the file where it was and
    // as it was.
    file.write("quarterly figures\n");
    file.close();

    QBStatusBarButton *button = m_synchronizer->statusItem()->button();
    // Takes the place of the real mouse button and reports it as held, as it would be during a
    // drag.
    button->setPointerButtonProbeForTesting([] { return true; });
    // The drag is given only the bare pointer, so this owner must stay in scope until the last
    // drag event.
    const auto data = urlData({QUrl::fromLocalFile(path)});
    DragEvents drag(button, data.get());
    // Hovering is enough to open the popover; the files need not be dropped on the button.
    drag.over();
    QCOMPARE(m_popover->shows, 1);
    QVERIFY(m_popover->isShown());
    QCOMPARE(drag.action, Qt::CopyAction);
    QCOMPARE(button->image(), QStringLiteral("DrawerMenuBarIconHighlighted"));
    // The drop on the button is taken and answered as a copy, but no file is copied or moved by
    // it.
    drag.drop();
    QVERIFY(drag.accepted);
    QCOMPARE(drag.action, Qt::CopyAction);
    // The highlight lasts only as long as the drag and goes away with the drop.
    QCOMPARE(button->image(), NormalImage);

    QCOMPARE(m_popover->isShown(), !autoClose);
    // Closed without asking (no beep): close(), not performClose().
    QCOMPARE(m_popover->closes, autoClose ? 1 : 0);
    QVERIFY(m_popover->performCloseSenders.isEmpty());
    // The folder holds just the one file, so the drop neither removed it nor left a second one
    // beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList {QStringLiteral("report.txt")});
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("quarterly figures\n"));
}

void TestQBPopoverMenuBarItemPositionSynchronizer::dragIsRefusedWhileThePopoverShows()
{
    makeSynchronizer(QBStatusItem::createFallback());
    // Switched on so that the end of the refused drag would be noticed: if it were followed, the
    // popover would close.
    m_synchronizer->setShouldAutoCloseWindowWhenStatusBarButtonDraggingSessionEnds(true);
    m_popover->showOn(QStringLiteral("A"));
    QBStatusBarButton *button = m_synchronizer->statusItem()->button();
    // Read through a reference each time the button asks, so setting it to false counts as letting
    // go of the mouse.
    bool pressed = true;
    button->setPointerButtonProbeForTesting([&pressed] { return pressed; });
    const auto data = urlData({QUrl::fromLocalFile(QStringLiteral("/nonexistent/qb/a.txt"))});
    DragEvents drag(button, data.get());
    drag.over();
    QVERIFY(!drag.accepted);
    // The button remembers the refusal, which is what keeps the end of this drag from being acted
    // on.
    QVERIFY(button->didDelegateDenyDraggingSessionStart());
    drag.leave();
    // The pointer has left and the mouse button is up, which for an accepted drag would be its
    // end.
    pressed = false;
    // Its end would close the popover.
    waitForPerformsDueWithin(0.1);
    QCOMPARE(m_popover->closes, 0);
    QVERIFY(m_popover->isShown());

    // A drag while the popover is closed is taken, and its end closes it.
    m_popover->shown = false;
    // Pressed again before the second drag starts; otherwise it would look as if it had already
    // ended.
    pressed = true;
    DragEvents later(button, data.get());
    later.over();
    QVERIFY(later.accepted);
    // This counts only the show made by the drag, as showOn() at the start does not add to it.
    QCOMPARE(m_popover->shows, 1);
    later.leave();
    pressed = false;
    // The end is noticed some time after the mouse button is released, so the test waits for the
    // close instead of checking at once.
    QVERIFY(fixtures::waitUntil([this] { return m_popover->closes > 0; }));
    QCOMPARE(m_popover->closes, 1);
}

void TestQBPopoverMenuBarItemPositionSynchronizer::dragEndedElsewhereClosesThePopoverWhenAsked()
{
    makeSynchronizer(QBStatusItem::createFallback());
    m_synchronizer->setShouldAutoCloseWindowWhenStatusBarButtonDraggingSessionEnds(true);
    QBStatusBarButton *button = m_synchronizer->statusItem()->button();
    bool pressed = true;
    button->setPointerButtonProbeForTesting([&pressed] { return pressed; });
    const auto data = urlData({QUrl::fromLocalFile(QStringLiteral("/nonexistent/qb/a.txt"))});
    DragEvents drag(button, data.get());
    drag.over();
    QVERIFY(m_popover->isShown());
    // On into the popover, where the files are dropped into a folder.
    drag.leave();
    waitForPerformsDueWithin(0.1);
    // Leaving the button is not the end of the drag while the mouse is still held, so the popover
    // has to stay open for the drop.
    QVERIFY(m_popover->isShown());
    // Letting go somewhere else sends the button no drop event; only the probe tells that the drag
    // is over.
    pressed = false;
    QVERIFY(fixtures::waitUntil([this] { return !m_popover->isShown(); }));
    // Closed once through close(), although the drag ended away from the button.
    QCOMPARE(m_popover->closes, 1);
}

QTEST_MAIN(TestQBPopoverMenuBarItemPositionSynchronizer)
#include "tst_qbpopovermenubaritempositionsynchronizer.moc"

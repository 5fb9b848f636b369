// The popover's rules for its sidebar drawer, against a drawer that records what it is asked.
#include "PopoverFixtures.h"
#include "RecordingDrawer.h"

#include "shell/RVPopover.h"
#include "shell/RVPopoverWindow.h"

#include <QStandardPaths>
#include <QStringList>
#include <QTest>
#include <QVariant>
#include <QWidget>

#include <memory>

using namespace popoverfixtures;

// Drives a real popover through show, toggle and resize, and reads the outcome back from the
// drawer, the popover's own getters and the stored defaults. Apart from the resize test, which
// calls the delegate method directly, each test installs a factory that hands out the recording
// drawer, sets an anchor and sidebar, then shows the popover. The factory has to be in place
// before the drawer is made. The drawer's call list grows until a test clears it, and its opening
// or closing is ended by the test itself. Settings and fake screens are shared state, renewed
// around each run.
class TestRVPopoverDrawer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    // Qt Test pairs a test with its data by the _data suffix, so both names must change together.
    // The test then runs once per row, with init and cleanup around each row.
    void drawerMadeAtShowFromStoredWidth_data();
    void drawerMadeAtShowFromStoredWidth();
    void drawerResizeRemembersWidthFrom115_data();
    void drawerResizeRemembersWidthFrom115();
    void drawerHeightFollowsPreferredHeight_data();
    void drawerHeightFollowsPreferredHeight();
    void hiddenSidebarPersistsAcrossLaunches();
    void toggleOpensClosesAndIgnoresMovingDrawer_data();
    void toggleOpensClosesAndIgnoresMovingDrawer();
    void noSidebarMakesNoDrawer();
    void drawerOnAnotherDesktopIsReattached();
    void darkModeReachesDrawer();

private:
    // Rebuilt for each row, so a screen layout set by one row can't reach the next.
    std::unique_ptr<FakeScreens> m_screens;
};

void TestRVPopoverDrawer::initTestCase()
{
    // Sends QStandardPaths to its test locations, so files placed through it stay out of the
    // user's own settings. It has to happen before a path is looked up.
    QStandardPaths::setTestModeEnabled(true);
}

void TestRVPopoverDrawer::init()
{
    clearPopoverSettings();
    m_screens = std::make_unique<FakeScreens>();
}

void TestRVPopoverDrawer::cleanup()
{
    // Runs after the test function has returned, even on a failed check, so the popover and anchor
    // local to it are already destroyed when the screens go.
    m_screens.reset();
}

// A stored width counts only when it is above zero; otherwise the drawer comes out 150 wide. A
// usable fraction is rounded up to a whole point, so 200.4 gives 201.
void TestRVPopoverDrawer::drawerMadeAtShowFromStoredWidth_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<qreal>("width");

    QTest::newRow("absent") << QVariant() << 150.0;
    QTest::newRow("zero") << QVariant(0.0) << 150.0;
    QTest::newRow("negative") << QVariant(-20.0) << 150.0;
    QTest::newRow("fraction rounded up") << QVariant(200.4) << 201.0;
}

void TestRVPopoverDrawer::drawerMadeAtShowFromStoredWidth()
{
    QFETCH(QVariant, stored);
    QFETCH(qreal, width);
    LHUserDefaults::standardUserDefaults()->setObjectForKey(stored, SidebarDrawerWidthKey);

    // Declared before the popover, which is given its address, so that it is destroyed after it.
    // The other tests keep the same order.
    FakeAnchor anchor(topAnchorAt(1000));
    RVPopover popover;
    RecordingDrawer *drawer = nullptr;
    int made = 0;
    installRecordingDrawerFactory(popover, &drawer, &made);
    popover.setAnchorToViewDuringResize(&anchor);
    popover.setContentViewController(makeWidget(QSize(600, 400)));
    QWidget *sidebar = makeWidget(QSize(150, 300));
    popover.setSidebarViewController(sidebar);
    // Nothing to hang a drawer on before the first show.
    QCOMPARE(made, 0);

    popover.showRelativeToRectOfAnchorView();

    QCOMPARE(made, 1);
    QCOMPARE(popover.drawer(), drawer);
    // The height is that of the whole window: 400 of content plus 10 of arrow band makes 410.
    QCOMPARE(drawer->createdContentSize, QSizeF(width, 410));
    QCOMPARE(drawer->createdEdge, LHRectEdge::MinX);
    QCOMPARE(drawer->createdParent, popover.window());
    // QCOMPARE wants both sides to have one type, and the cast also yields the address of the
    // delegate base within the popover.
    QCOMPARE(drawer->delegate(), static_cast<LHDrawerDelegate *>(&popover));
    QCOMPARE(drawer->contentView(), sidebar);
    // Below the arrow band.
    QCOMPARE(drawer->leadingOffset(), 10.0);
    // Comparing the whole list also proves that nothing else was asked of the drawer during the
    // show.
    QCOMPARE(drawer->calls, QStringList {QStringLiteral("open 0")});

    // A second show keeps the drawer.
    drawer->finishOpening();
    popover.showRelativeToRectOfAnchorView();
    QCOMPARE(made, 1);
}

// The limit is inclusive: 114 leaves nothing stored, 115 is kept. An invalid QVariant stands for
// no stored value. Unlike the width read at show, 260.5 is stored unrounded.
void TestRVPopoverDrawer::drawerResizeRemembersWidthFrom115_data()
{
    QTest::addColumn<qreal>("proposed");
    QTest::addColumn<QVariant>("stored");

    QTest::newRow("114") << 114.0 << QVariant();
    QTest::newRow("115") << 115.0 << QVariant(115.0);
    QTest::newRow("260.5") << 260.5 << QVariant(260.5);
}

void TestRVPopoverDrawer::drawerResizeRemembersWidthFrom115()
{
    QFETCH(qreal, proposed);
    QFETCH(QVariant, stored);

    RVPopover popover;
    // No drawer or window is needed here. The proposed size comes back unchanged even at 114, so
    // the limit governs what is remembered and not how far the drawer may shrink.
    const QSizeF answer = popover.drawerWillResizeContents(nullptr, QSizeF(proposed, 300));

    QCOMPARE(answer, QSizeF(proposed, 300));
    const QVariant value =
        LHUserDefaults::standardUserDefaults()->objectForKey(SidebarDrawerWidthKey);
    // Validity is compared first because an invalid QVariant converts to 0.0, which would hide the
    // difference between nothing stored and a stored zero.
    QCOMPARE(value.isValid(), stored.isValid());
    if (stored.isValid())
        QCOMPARE(value.toDouble(), stored.toDouble());
}

// Leading is the gap at the top and trailing the gap at the bottom. With the arrow on top, a
// height of 300 leaves 500 - 10 - 300 = 190 below; with the arrow at the bottom, 500 - 300 = 200.
void TestRVPopoverDrawer::drawerHeightFollowsPreferredHeight_data()
{
    QTest::addColumn<bool>("anchorAtBottom");
    QTest::addColumn<qreal>("preferred");
    QTest::addColumn<qreal>("leading");
    QTest::addColumn<qreal>("trailing");
    QTest::addColumn<qreal>("preferredAfter");

    // A 500-high window: 10 points of arrow band and 490 of content.
    QTest::newRow("no preference: the content's height") << false << 0.0 << 10.0 << 0.0 << 500.0;
    QTest::newRow("300 of 500") << false << 300.0 << 10.0 << 190.0 << 300.0;
    QTest::newRow("taller than the window: lowered for good")
        << false << 700.0 << 10.0 << 0.0 << 500.0;
    // Above a bottom panel the arrow band is at the bottom, the drawer hangs from the top.
    QTest::newRow("300 of 500, arrow at the bottom") << true << 300.0 << 0.0 << 200.0 << 300.0;
    // The drawer stops short of the arrow band, hence the trailing 10, though the preference still
    // reads back as the full 500.
    QTest::newRow("no preference, arrow at the bottom") << true << 0.0 << 0.0 << 10.0 << 500.0;
}

void TestRVPopoverDrawer::drawerHeightFollowsPreferredHeight()
{
    QFETCH(bool, anchorAtBottom);
    QFETCH(qreal, preferred);
    QFETCH(qreal, leading);
    QFETCH(qreal, trailing);
    QFETCH(qreal, preferredAfter);

    // The screen must be set before the show, which places the window by it. The bottom anchor
    // spans 876 to 900.
    m_screens->environment.setScreens({screen1440(QStringLiteral("Main"), 0, anchorAtBottom)});
    FakeAnchor anchor(anchorAtBottom ? QRectF(1000, 876, 22, 24) : topAnchorAt(1000));
    RVPopover popover;
    RecordingDrawer *drawer = nullptr;
    installRecordingDrawerFactory(popover, &drawer);
    popover.setAnchorToViewDuringResize(&anchor);
    popover.setContentViewController(makeWidget(QSize(600, 490)));
    popover.setSidebarViewController(makeWidget(QSize(150, 300)));
    // Set before a drawer exists, so the popover has to hold the value until the show.
    popover.setPreferredSidebarViewControllerHeight(preferred);

    popover.showRelativeToRectOfAnchorView();

    QVERIFY(drawer);
    QCOMPARE(popover.window()->frame().height(), 500.0);
    QCOMPARE(drawer->leadingOffset(), leading);
    QCOMPARE(drawer->trailingOffset(), trailing);
    // With no preference (0) or one that is too tall (700), the getter gives the window height of
    // 500 after the show.
    QCOMPARE(popover.preferredSidebarViewControllerHeight(), preferredAfter);

    // A new preference while shown applies at once: 200 high beside the content.
    popover.setPreferredSidebarViewControllerHeight(200);
    // 500 - 200 = 300 with the arrow at the bottom, and 500 - 10 - 200 = 290 with it on top.
    QCOMPARE(drawer->trailingOffset(), anchorAtBottom ? 300.0 : 290.0);
}

void TestRVPopoverDrawer::hiddenSidebarPersistsAcrossLaunches()
{
    FakeAnchor anchor(topAnchorAt(1000));
    LHUserDefaults *defaults = LHUserDefaults::standardUserDefaults();
    {
        // The inner block ends the first popover's life, so the second one can learn of the hidden
        // sidebar only through the stored defaults.
        RVPopover popover;
        QVERIFY(!popover.isSidebarHidden());
        RecordingDrawer *drawer = nullptr;
        installRecordingDrawerFactory(popover, &drawer);
        popover.setAnchorToViewDuringResize(&anchor);
        popover.setContentViewController(makeWidget(QSize(600, 400)));
        popover.setSidebarViewController(makeWidget(QSize(150, 300)));
        popover.showRelativeToRectOfAnchorView();
        // A toggle is ignored while the drawer is opening, so the opening is ended before the
        // toggle below.
        drawer->finishOpening();
        QCOMPARE(defaults->objectForKey(SidebarDrawerHiddenKey), QVariant(false));

        // Closed by the user (a button, or by dragging its edge shut).
        popover.toggleSidebarVisibility(nullptr);
        // The popover reports the sidebar hidden as soon as closing is asked for, before the
        // drawer has finished.
        QVERIFY(popover.isSidebarHidden());
        drawer->finishClosing();
        QCOMPARE(defaults->objectForKey(SidebarDrawerHiddenKey), QVariant(true));
    }

    // The next launch starts with the sidebar hidden and makes no drawer at show.
    RVPopover popover;
    QVERIFY(popover.isSidebarHidden());
    RecordingDrawer *drawer = nullptr;
    int made = 0;
    installRecordingDrawerFactory(popover, &drawer, &made);
    popover.setAnchorToViewDuringResize(&anchor);
    popover.setContentViewController(makeWidget(QSize(600, 400)));
    popover.setSidebarViewController(makeWidget(QSize(150, 300)));
    popover.showRelativeToRectOfAnchorView();
    QCOMPARE(made, 0);

    // Asking for the sidebar then makes the drawer and opens it.
    popover.toggleSidebarVisibility(nullptr);
    QCOMPARE(made, 1);
    QVERIFY(!popover.isSidebarHidden());
    QCOMPARE(drawer->calls, QStringList {QStringLiteral("open 0")});
    drawer->finishOpening();
    QCOMPARE(defaults->objectForKey(SidebarDrawerHiddenKey), QVariant(false));
}

// Only a drawer at rest reacts. The popover starts with its sidebar not hidden, so an ignored
// toggle leaves the flag false, and only the open row turns it true.
void TestRVPopoverDrawer::toggleOpensClosesAndIgnoresMovingDrawer_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("hiddenAfter");

    QTest::newRow("open") << int(PopoverDrawer::Open) << QStringList {QStringLiteral("close")}
                          << true;
    QTest::newRow("closed") << int(PopoverDrawer::Closed) << QStringList {QStringLiteral("open 0")}
                            << false;
    QTest::newRow("opening") << int(PopoverDrawer::Opening) << QStringList() << false;
    QTest::newRow("closing") << int(PopoverDrawer::Closing) << QStringList() << false;
}

void TestRVPopoverDrawer::toggleOpensClosesAndIgnoresMovingDrawer()
{
    QFETCH(int, state);
    QFETCH(QStringList, calls);
    QFETCH(bool, hiddenAfter);

    FakeAnchor anchor(topAnchorAt(1000));
    RVPopover popover;
    RecordingDrawer *drawer = nullptr;
    installRecordingDrawerFactory(popover, &drawer);
    popover.setAnchorToViewDuringResize(&anchor);
    popover.setSidebarViewController(makeWidget(QSize(150, 300)));
    popover.showRelativeToRectOfAnchorView();
    // Drops the "open 0" from the show, leaving just what the toggle causes.
    drawer->calls.clear();
    // Forces the state on the drawer alone; the popover isn't told, and must ask the drawer when
    // toggled.
    drawer->setStateForTesting(PopoverDrawer::State(state));

    popover.toggleSidebarVisibility(nullptr);

    QCOMPARE(drawer->calls, calls);
    QCOMPARE(popover.isSidebarHidden(), hiddenAfter);
}

void TestRVPopoverDrawer::noSidebarMakesNoDrawer()
{
    FakeAnchor anchor(topAnchorAt(1000));
    RVPopover popover;
    RecordingDrawer *drawer = nullptr;
    int made = 0;
    installRecordingDrawerFactory(popover, &drawer, &made);
    popover.setAnchorToViewDuringResize(&anchor);
    popover.setContentViewController(makeWidget(QSize(600, 400)));
    popover.showRelativeToRectOfAnchorView();
    QCOMPARE(made, 0);

    // A sidebar given while shown comes out at once.
    QWidget *sidebar = makeWidget(QSize(150, 300));
    popover.setSidebarViewController(sidebar);
    QCOMPARE(made, 1);
    QCOMPARE(drawer->contentView(), sidebar);
    drawer->finishOpening();

    // Hiding closes it.
    popover.setSidebarHidden(true);
    // The list was never cleared, so it still begins with the opening caused by setting the
    // sidebar.
    QCOMPARE(drawer->calls, QStringList({QStringLiteral("open 0"), QStringLiteral("close")}));

    // A replaced sidebar goes to the drawer; the old one is let go, not deleted.
    drawer->finishClosing();
    QWidget *other = makeWidget(QSize(150, 300));
    popover.setSidebarViewController(other);
    QCOMPARE(drawer->contentView(), other);
    // Takes over the old sidebar and deletes it at the end of the test; had the popover deleted it
    // too, this would be a double delete.
    std::unique_ptr<QWidget> old(sidebar);
}

void TestRVPopoverDrawer::drawerOnAnotherDesktopIsReattached()
{
    FakeAnchor anchor(topAnchorAt(1000));
    RVPopover popover;
    RecordingDrawer *drawer = nullptr;
    installRecordingDrawerFactory(popover, &drawer);
    popover.setAnchorToViewDuringResize(&anchor);
    popover.setSidebarViewController(makeWidget(QSize(150, 300)));
    popover.showRelativeToRectOfAnchorView();
    drawer->finishOpening();
    drawer->calls.clear();

    // Offscreen the window counts as on the current desktop; the drawer says it is not.
    drawer->onActiveSpace = false;
    popover.showRelativeToRectOfAnchorView();
    QCOMPARE(drawer->calls, QStringList {QStringLiteral("reattach")});

    // The drawer still reports another desktop, so this direct notice adds a second reattach to
    // the one from the show.
    popover.noteSidebarActiveSpaceChangeInconsistencyWithParentWindow();
    QCOMPARE(drawer->calls, QStringList({QStringLiteral("reattach"), QStringLiteral("reattach")}));
}

void TestRVPopoverDrawer::darkModeReachesDrawer()
{
    FakeAnchor anchor(topAnchorAt(1000));
    RVPopover popover;
    RecordingDrawer *drawer = nullptr;
    installRecordingDrawerFactory(popover, &drawer);
    popover.setAnchorToViewDuringResize(&anchor);
    popover.setSidebarViewController(makeWidget(QSize(150, 300)));

    // A drawer made while dark starts dark.
    popover.setDarkModeEnabled(true);
    popover.showRelativeToRectOfAnchorView();
    QVERIFY(drawer->isAppearanceDark());

    popover.setDarkModeEnabled(false);
    QVERIFY(!drawer->isAppearanceDark());
    popover.setDarkModeEnabled(true);
    QVERIFY(drawer->isAppearanceDark());
}

// The moc include that follows is needed because the Q_OBJECT class is defined in a source file,
// not in a header.
QTEST_MAIN(TestRVPopoverDrawer)
#include "tst_rvpopoverdrawer.moc"

// The popover with its real drawer, offscreen on fake screens: the drawer's size from the settings
// and the sidebar's height, the one top-level window growing left by the open drawer while the
// body stays under its anchor, a closed drawer showing nothing, and a popover at the screen's
// left edge keeping its drawer on the screen.
#include "PopoverFixtures.h"

#include "shell/LHDrawer.h"
#include "shell/LHDrawerWindow.h"
#include "shell/RVPopover.h"
#include "shell/RVPopoverBackgroundView.h"
#include "shell/RVPopoverWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QStandardPaths>
#include <QTest>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <memory>

using namespace popoverfixtures;

namespace {

LHDrawer *realDrawer(const RVPopover &popover)
{
    return dynamic_cast<LHDrawer *>(popover.drawer());
}

// The body's place on screen with no drawer, for the same anchor and content.
QRectF bodyWithoutDrawer(PopoverAnchor *anchor, QSize content)
{
    RVPopover popover;
    popover.setAnchorToViewDuringResize(anchor);
    popover.setContentViewController(makeWidget(content));
    popover.showRelativeToRectOfAnchorView();
    return popover.window()->frame();
}

// Shows the popover under the anchor, with content and a sidebar for its drawer.
void showWithSidebar(RVPopover &popover, FakeAnchor &anchor)
{
    popover.setAnchorToViewDuringResize(&anchor);
    popover.setContentViewController(makeWidget(QSize(600, 490)));
    popover.setSidebarViewController(makeWidget(QSize(150, 300)));
    popover.showRelativeToRectOfAnchorView();
}

} // namespace

class TestRVPopoverLHDrawer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void openDrawerBesideBody_data();
    void openDrawerBesideBody();
    void windowKeepsItsFrameWhileTheDrawerSlides_data();
    void windowKeepsItsFrameWhileTheDrawerSlides();
    void closedDrawerShowsNothing();
    void closingAndShowingThePopoverBringsTheDrawerBack();
    void drawerStaysOnScreenAtItsLeftEdge_data();
    void drawerStaysOnScreenAtItsLeftEdge();

private:
    std::unique_ptr<FakeScreens> m_screens;
};

void TestRVPopoverLHDrawer::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestRVPopoverLHDrawer::init()
{
    clearPopoverSettings();
    m_screens = std::make_unique<FakeScreens>();
}

void TestRVPopoverLHDrawer::cleanup()
{
    m_screens.reset();
}

void TestRVPopoverLHDrawer::openDrawerBesideBody_data()
{
    QTest::addColumn<QVariant>("storedWidth");
    QTest::addColumn<qreal>("preferredHeight");
    QTest::addColumn<qreal>("width");
    QTest::addColumn<qreal>("height");

    // A 500-high window: a 10-point arrow band over 490 of content.
    QTest::newRow("defaults") << QVariant() << 0.0 << 150.0 << 490.0;
    QTest::newRow("stored 200.4, 300 high") << QVariant(200.4) << 300.0 << 201.0 << 300.0;
}

void TestRVPopoverLHDrawer::openDrawerBesideBody()
{
    QFETCH(QVariant, storedWidth);
    QFETCH(qreal, preferredHeight);
    QFETCH(qreal, width);
    QFETCH(qreal, height);
    LHUserDefaults::standardUserDefaults()->setObjectForKey(storedWidth, SidebarDrawerWidthKey);

    FakeAnchor anchor(topAnchorAt(1000));
    const QRectF alone = bodyWithoutDrawer(&anchor, QSize(600, 490));
    RVPopover popover;
    popover.setAnchorToViewDuringResize(&anchor);
    popover.setContentViewController(makeWidget(QSize(600, 490)));
    QWidget *sidebar = makeWidget(QSize(150, 300));
    popover.setSidebarViewController(sidebar);
    popover.setPreferredSidebarViewControllerHeight(preferredHeight);

    popover.showRelativeToRectOfAnchorView();
    LHDrawer *drawer = realDrawer(popover);
    QVERIFY(drawer);
    QCOMPARE(drawer->state(), PopoverDrawer::Opening);
    finishAnimation(*drawer);
    QCOMPARE(drawer->state(), PopoverDrawer::Open);

    RVPopoverWindow *window = popover.window();
    const QRectF body = window->frame();
    // The body stays under the anchor; the drawer hangs left of it, below the arrow band.
    QCOMPARE(body, alone);
    LHDrawerWindow *drawerWindow = drawer->drawerWindow();
    QCOMPARE(drawerWindow->globalFrame(), QRectF(body.x() - width, body.y() + 10, width, height));
    QCOMPARE(drawer->contentSize().width(), width);
    // One top-level, grown to the left by the drawer.
    QCOMPARE(drawerWindow->parentWidget(), window);
    QVERIFY(drawerWindow->isVisible());
    QCOMPARE(window->geometry(),
             QRectF(body.x() - width, body.y(), body.width() + width, body.height()).toRect());
    QCOMPARE(window->backgroundView()->geometry().topLeft(), QPoint(int(width), 0));
    QCOMPARE(drawerWindow->geometry(), QRect(0, 10, int(width), int(height)));
    QCOMPARE(sidebar->window(), window);
    QCOMPARE(sidebar->geometry(), QRect(5, 5, int(width) - 10, int(height) - 10));
    QCOMPARE(LHUserDefaults::standardUserDefaults()->objectForKey(SidebarDrawerHiddenKey),
             QVariant(false));
}

void TestRVPopoverLHDrawer::windowKeepsItsFrameWhileTheDrawerSlides_data()
{
    QTest::addColumn<bool>("opening");
    QTest::newRow("opening") << true;
    QTest::newRow("closing") << false;
}

void TestRVPopoverLHDrawer::windowKeepsItsFrameWhileTheDrawerSlides()
{
    // Each new frame of the window reaches the screen before the window is drawn again in it:
    // the body would jump aside and back at every step of the drawer's slide.
    QFETCH(bool, opening);
    FakeAnchor anchor(topAnchorAt(1000));
    RVPopover popover;
    showWithSidebar(popover, anchor);
    LHDrawer *drawer = realDrawer(popover);
    QVERIFY(drawer);
    RVPopoverWindow *window = popover.window();
    const QRectF body = window->frame();
    const QRect withDrawer(int(body.x()) - 150, int(body.y()), int(body.width()) + 150,
                           int(body.height()));
    if (!opening) {
        finishAnimation(*drawer);
        popover.toggleSidebarVisibility(nullptr);
        QCOMPARE(drawer->state(), PopoverDrawer::Closing);
    }
    QPropertyAnimation *slide = drawer->runningAnimation();
    QVERIFY(slide);
    QList<int> shownWidths;
    for (int step = 0; step < 5; ++step) {
        slide->setCurrentTime(step * slide->duration() / 5);
        QCOMPARE(window->geometry(), withDrawer);
        QCOMPARE(window->backgroundView()->geometry().topLeft(), QPoint(150, 0));
        QCOMPARE(window->frame(), body);
        const QRect panel = drawer->drawerWindow()->geometry();
        shownWidths << std::clamp(150 - panel.x(), 0, 150);
    }
    // The drawer itself does slide.
    QVERIFY2(opening ? shownWidths.first() < shownWidths.last()
                     : shownWidths.first() > shownWidths.last(),
             qPrintable(QStringLiteral("shown widths %1, %2")
                            .arg(shownWidths.first())
                            .arg(shownWidths.last())));
    // Once it has slid, the window is just as large as what it shows.
    finishAnimation(*drawer);
    QCOMPARE(window->geometry(), opening ? withDrawer : body.toRect());
    QCOMPARE(window->frame(), body);
}

void TestRVPopoverLHDrawer::closedDrawerShowsNothing()
{
    FakeAnchor anchor(topAnchorAt(1000));
    RVPopover popover;
    popover.setAnchorToViewDuringResize(&anchor);
    popover.setContentViewController(makeWidget(QSize(600, 490)));
    auto *sidebar = new QLineEdit;
    popover.setSidebarViewController(sidebar);
    popover.showRelativeToRectOfAnchorView();
    LHDrawer *drawer = realDrawer(popover);
    finishAnimation(*drawer);
    const QRectF body = popover.window()->frame();
    QApplication::setActiveWindow(popover.window());
    sidebar->setFocus();
    QTRY_VERIFY(sidebar->hasFocus());

    popover.toggleSidebarVisibility(nullptr);
    QCOMPARE(drawer->state(), PopoverDrawer::Closing);
    finishAnimation(*drawer);

    QCOMPARE(drawer->state(), PopoverDrawer::Closed);
    QVERIFY(!drawer->drawerWindow()->isVisible());
    QCOMPARE(popover.window()->frame(), body);
    QCOMPARE(popover.window()->geometry(), body.toRect());
    QCOMPARE(LHUserDefaults::standardUserDefaults()->objectForKey(SidebarDrawerHiddenKey),
             QVariant(true));
    // The keyboard goes back to the body.
    QVERIFY(!sidebar->hasFocus());
    QCOMPARE(QApplication::focusWidget(), popover.window()->backgroundView());
}

void TestRVPopoverLHDrawer::closingAndShowingThePopoverBringsTheDrawerBack()
{
    FakeAnchor anchor(topAnchorAt(1000));
    RVPopover popover;
    showWithSidebar(popover, anchor);
    LHDrawer *drawer = realDrawer(popover);
    finishAnimation(*drawer);
    const QRect grown = popover.window()->geometry();

    popover.close();
    QVERIFY(!drawer->drawerWindow()->isVisible());
    QCOMPARE(drawer->state(), PopoverDrawer::Open);
    popover.showRelativeToRectOfAnchorView();

    // Back at once, without opening again.
    QCOMPARE(drawer->runningAnimation(), nullptr);
    QVERIFY(drawer->drawerWindow()->isVisible());
    QCOMPARE(popover.window()->geometry(), grown);
}

void TestRVPopoverLHDrawer::drawerStaysOnScreenAtItsLeftEdge_data()
{
    QTest::addColumn<int>("screenWidth");
    QTest::addColumn<qreal>("bodyX");
    QTest::addColumn<QRectF>("drawer");

    // Alone, the body would start at the screen's left edge.
    QTest::newRow("room to move right") << 1440 << 150.0 << QRectF(0, 36, 150, 490);
    QTest::newRow("too narrow for both: the drawer narrows")
        << 700 << 100.0 << QRectF(0, 36, 100, 490);
    QTest::newRow("narrower still: not below its minimum")
        << 620 << 20.0 << QRectF(-25, 36, 45, 490);
}

void TestRVPopoverLHDrawer::drawerStaysOnScreenAtItsLeftEdge()
{
    QFETCH(int, screenWidth);
    QFETCH(qreal, bodyX);
    QFETCH(QRectF, drawer);

    m_screens->environment.setScreens(
        {{QStringLiteral("Main"), QRect(0, 0, screenWidth, 900), QRect(0, 24, screenWidth, 876)}});
    FakeAnchor anchor(topAnchorAt(20));
    QCOMPARE(bodyWithoutDrawer(&anchor, QSize(600, 490)).x(), 0.0);
    RVPopover popover;
    popover.setAnchorToViewDuringResize(&anchor);
    popover.setContentViewController(makeWidget(QSize(600, 490)));
    popover.setSidebarViewController(makeWidget(QSize(150, 300)));

    popover.showRelativeToRectOfAnchorView();
    LHDrawer *lhDrawer = realDrawer(popover);
    finishAnimation(*lhDrawer);

    QCOMPARE(popover.window()->frame().x(), bodyX);
    QCOMPARE(lhDrawer->drawerWindow()->globalFrame(), drawer);
    QCOMPARE(popover.window()->geometry().x(), int(drawer.x()));

    // A later show keeps the room: the drawer is still open.
    popover.close();
    popover.showRelativeToRectOfAnchorView();
    QCOMPARE(popover.window()->frame().x(), bodyX);
    QCOMPARE(lhDrawer->drawerWindow()->globalFrame(), drawer);
}

QTEST_MAIN(TestRVPopoverLHDrawer)
#include "tst_rvpopoverlhdrawer.moc"

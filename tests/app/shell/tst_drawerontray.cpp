// The popover's drawer on a real X server with a window manager and a panel, dragged with xdotool
// as a user would: its outer edge pulled out widens it and stores the width, pulled almost shut it
// closes and stores that the sidebar is hidden, and the next popover shows without it. A popover
// under an icon at the screen's left edge keeps its drawer on the screen.
#include "PopoverFixtures.h"

#include "shell/LHDrawer.h"
#include "shell/LHDrawerWindow.h"
#include "shell/RVPopover.h"
#include "shell/RVPopoverWindow.h"

#include "support/XdotoolDrag.h"

#include <QGuiApplication>
#include <QListWidget>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

using namespace popoverfixtures;

namespace {

QWidget *makeSidebar()
{
    auto *sidebar = new QListWidget;
    sidebar->setFrameShape(QFrame::NoFrame);
    for (const char *name : {"Home", "Documents", "Downloads"})
        sidebar->addItem(QString::fromLatin1(name));
    return sidebar;
}

bool drag(QPoint from, QPoint to)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), fixtures::xdotoolDragPath(from, to));
    return xdotool.waitForFinished(60000) && xdotool.exitCode() == 0;
}

// A point on the drawer's outer (left) edge, halfway down.
QPoint onOuterEdge(const LHDrawer *drawer)
{
    const QRectF frame = drawer->drawerWindow()->globalFrame();
    return QPoint(qRound(frame.left()) + 1, qRound(frame.center().y()));
}

} // namespace

class TestDrawerOnTray : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void dragWidensThenShutsAndTheNextPopoverHasNoDrawer();
    void drawerAtTheScreensLeftEdgeIsWhollyOnScreen();
};

void TestDrawerOnTray::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    clearPopoverSettings();
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
             "xdotool is missing (scripts/setup installs it)");
}

void TestDrawerOnTray::init()
{
    clearPopoverSettings();
}

void TestDrawerOnTray::dragWidensThenShutsAndTheNextPopoverHasNoDrawer()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect geometry = screen->geometry();
    const int panel = std::max(screen->availableGeometry().top() - geometry.top(), 24);
    FakeAnchor anchor(QRectF(geometry.right() + 1 - 400, geometry.top(), 24, panel));
    LHUserDefaults *defaults = LHUserDefaults::standardUserDefaults();
    QRectF body;
    {
        RVPopover popover;
        popover.setAnchorToViewDuringResize(&anchor);
        popover.setContentViewController(makeWidget(QSize(480, 360)));
        popover.setSidebarViewController(makeSidebar());
        popover.showRelativeToRectOfAnchorView();
        RVPopoverWindow *window = popover.window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *drawer = dynamic_cast<LHDrawer *>(popover.drawer());
        QVERIFY(drawer);
        QTRY_COMPARE(drawer->state(), PopoverDrawer::Open);
        body = window->frame();
        // The window manager leaves the grown window where it was put.
        QTRY_COMPARE(window->geometry(),
                     QRect(qRound(body.x()) - 150, qRound(body.y()), qRound(body.width()) + 150,
                           qRound(body.height())));

        // Out by 60: the mouse ends one point right of where it was let go (the drag's rest).
        const QPoint from = onOuterEdge(drawer);
        QVERIFY(drag(from, from - QPoint(60, 0)));
        const qreal widened = body.x() - (from.x() - 60 + 1);
        QTRY_COMPARE(drawer->drawerWindow()->globalFrame().width(), widened);
        QTRY_VERIFY(!drawer->drawerWindow()->contentView()->isInResizeLoop());
        QCOMPARE(drawer->state(), PopoverDrawer::Open);
        QCOMPARE(drawer->contentSize().width(), widened);
        QCOMPARE(defaults->doubleForKey(SidebarDrawerWidthKey), widened);
        QCOMPARE(window->frame(), body);
        QTRY_COMPARE(window->geometry().left(), qRound(body.x() - widened));

        // In to 10 points short of the body: shut.
        const QPoint outer = onOuterEdge(drawer);
        QVERIFY(drag(outer, QPoint(qRound(body.x()) - 11, outer.y())));
        QTRY_COMPARE(drawer->state(), PopoverDrawer::Closed);
        QCOMPARE(defaults->objectForKey(SidebarDrawerHiddenKey), QVariant(true));
        QVERIFY(popover.isSidebarHidden());
        QVERIFY(!drawer->drawerWindow()->isVisible());
        QTRY_COMPARE(window->geometry(), body.toRect());
        // The width the user chose stays stored.
        QCOMPARE(defaults->doubleForKey(SidebarDrawerWidthKey), widened);
    }

    // The next launch shows the popover alone.
    RVPopover popover;
    QVERIFY(popover.isSidebarHidden());
    popover.setAnchorToViewDuringResize(&anchor);
    popover.setContentViewController(makeWidget(QSize(480, 360)));
    popover.setSidebarViewController(makeSidebar());
    popover.showRelativeToRectOfAnchorView();
    QVERIFY(QTest::qWaitForWindowExposed(popover.window()));
    QCOMPARE(popover.drawer(), nullptr);
    QTRY_COMPARE(popover.window()->geometry(), body.toRect());
}

void TestDrawerOnTray::drawerAtTheScreensLeftEdgeIsWhollyOnScreen()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect available = screen->availableGeometry();
    FakeAnchor anchor(QRectF(available.left() + 10, screen->geometry().top(), 24,
                             std::max(available.top() - screen->geometry().top(), 24)));
    RVPopover popover;
    popover.setAnchorToViewDuringResize(&anchor);
    popover.setContentViewController(makeWidget(QSize(480, 490)));
    popover.setSidebarViewController(makeSidebar());
    popover.setPreferredSidebarViewControllerHeight(300);
    popover.showRelativeToRectOfAnchorView();
    RVPopoverWindow *window = popover.window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto *drawer = dynamic_cast<LHDrawer *>(popover.drawer());
    QVERIFY(drawer);
    QTRY_COMPARE(drawer->state(), PopoverDrawer::Open);

    // 300 high in a 500-high popover, hanging below the arrow band, from the screen's left edge.
    const QRectF body = window->frame();
    QCOMPARE(body.height(), 500.0);
    QCOMPARE(drawer->drawerWindow()->globalFrame(),
             QRectF(available.left(), body.y() + 10, 150, 300));
    QCOMPARE(body.x(), available.left() + 150.0);
    QTRY_COMPARE(window->geometry(),
                 QRect(available.left(), qRound(body.y()), 150 + qRound(body.width()), 500));
}

QTEST_MAIN(TestDrawerOnTray)
#include "tst_drawerontray.moc"

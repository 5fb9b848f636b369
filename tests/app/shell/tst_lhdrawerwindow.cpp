// The drawer window's outer edge under synthetic mouse events: the resize cursor over its strip,
// the drawer following a drag between its limits, and what a release leaves: the drawer against
// its parent at the new size, or closed.
#include "PlainWindowDrawerHost.h"
#include "PopoverFixtures.h"

#include "shell/LHDrawer.h"
#include "shell/LHDrawerWindow.h"

#include <QMouseEvent>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace popoverfixtures;

namespace {

// Short enough that opening, closing and settling after a release are over when the call returns,
// so the tests check frames straight away.
constexpr double Instant = 0.0001;

// Parent 500 × 400, bottom-left based, with its left edge at 300 and its right edge at 800.
const QRectF Parent(300, 100, 500, 400);

// Stands in for a delegate that limits the size during a drag. A cap of zero or less lets the
// proposed size through, and the height is never touched.
class CappingDelegate : public LHDrawerDelegate
{
public:
    explicit CappingDelegate(qreal cap)
        : cap(cap)
    { }
    QSizeF drawerWillResizeContents(PopoverDrawer *, QSizeF proposed) override
    {
        asked.append(proposed);
        return cap > 0 ? QSizeF(std::min(proposed.width(), cap), proposed.height()) : proposed;
    }
    qreal cap;
    QList<QSizeF> asked;
};

// Sends a mouse event to the drawer window's view; `global` is in Qt's global coordinates.
void sendMouse(LHDrawerWindow *window, QEvent::Type type, QPointF global,
               Qt::MouseButton button = Qt::NoButton)
{
    // The event goes to the content view, not the window, because that is where the resize cursor
    // and the drag loop are kept.
    QWidget *view = window->contentView();
    // The buttons held while the event happens: the left one for a press and for a drag. A release
    // reports none, since the button is already up by then, as Qt does for real events.
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonPress || (type == QEvent::MouseMove && button != Qt::NoButton)
        ? Qt::MouseButtons(Qt::LeftButton)
        : Qt::MouseButtons(Qt::NoButton);
    // Qt reports NoButton as the cause of a move, even in a drag. For moves the button argument
    // therefore only selects between hovering and dragging.
    const Qt::MouseButton which = type == QEvent::MouseMove ? Qt::NoButton : button;
    QMouseEvent event(type, view->mapFromGlobal(global), global, which, buttons, Qt::NoModifier);
    // sendEvent() delivers before it returns, so the caller can check the result on the next line
    // and the event can live on the stack.
    QCoreApplication::sendEvent(view, &event);
}

// A drawer of this content size opened on one edge of the plain parent; animations end at once.
struct OpenDrawer
{
    // The host is declared before the drawer and so already exists when its address is passed
    // here.
    OpenDrawer(QSizeF contentSize, LHRectEdge edge)
        : drawer(contentSize, edge, &host)
    {
        drawer.setAnimationDuration(Instant);
        drawer.open();
    }

    PlainWindowDrawerHost host {Parent};
    LHDrawer drawer;
};

// A drag at the outer edge: over the strip, press, move to `to`, and optionally release there.
struct Drag
{
    LHDrawerWindow *window;

    void pressAtOuterEdge(LHRectEdge edge)
    {
        // The global frame is in Qt's coordinates, where y grows downwards. The bottom drawer's
        // outer edge is therefore g.bottom() and the top drawer's g.top(), the reverse of the y-up
        // frames the tests compare.
        const QRectF g = window->globalFrame();
        QPointF at;
        switch (edge) {
        case LHRectEdge::MinX:
            // One unit inside the outer edge, well within the strip. For the left drawer at x 150
            // the press lands at 151.
            at = QPointF(g.left() + 1, g.center().y());
            break;
        case LHRectEdge::MaxX:
            at = QPointF(g.right() - 1, g.center().y());
            break;
        case LHRectEdge::MinY:
            at = QPointF(g.center().x(), g.bottom() - 1);
            break;
        case LHRectEdge::MaxY:
            at = QPointF(g.center().x(), g.top() + 1);
            break;
        }
        // The hover has to come first: it brings up the resize cursor, and the press then starts
        // the loop.
        sendMouse(window, QEvent::MouseMove, at);
        // A failed check here returns from this helper only, not from the test that called it; the
        // failure is still recorded.
        QVERIFY(window->contentView()->showingResizeCursor());
        sendMouse(window, QEvent::MouseButtonPress, at, Qt::LeftButton);
        QVERIFY(window->contentView()->isInResizeLoop());
    }
    void moveTo(QPointF global) { sendMouse(window, QEvent::MouseMove, global, Qt::LeftButton); }
    void releaseAt(QPointF global)
    {
        sendMouse(window, QEvent::MouseButtonRelease, global, Qt::LeftButton);
    }
};

// The Qt global point at an x, halfway up the parent.
QPointF atX(qreal x)
{
    // Only x matters when a side drawer is dragged. The y is converted because the parent's frame
    // is y-up and mouse events are not.
    return QPointF(x, ScreenEnvironment::current().fromYUp(Parent).center().y());
}

} // namespace

class TestLHDrawerWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void leftEdgeDrag_data();
    void leftEdgeDrag();
    void rightEdgeDrag_data();
    void rightEdgeDrag();
    void rightEdgeDragWithTheMouse();
    void bottomAndTopEdgeDrags();
    void otherEventsEndTheLoopWithoutChange();
    void resizeCursorOnlyOverStripWhileOpen_data();
    void resizeCursorOnlyOverStripWhileOpen();

private:
    std::unique_ptr<FakeScreens> m_screens;
};

void TestLHDrawerWindow::init()
{
    m_screens = std::make_unique<FakeScreens>();
}

void TestLHDrawerWindow::cleanup()
{
    m_screens.reset();
}

// The parent's left edge is at 300 and the drawer opens at x 150, 150 wide. The left edge follows
// the mouse and the width is what remains up to 300. For rows that close, releasedX is not looked
// at.
void TestLHDrawerWindow::leftEdgeDrag_data()
{
    QTest::addColumn<qreal>("maximum");
    QTest::addColumn<qreal>("cap");
    QTest::addColumn<qreal>("mouseX");
    QTest::addColumn<qreal>("draggedX");
    QTest::addColumn<qreal>("draggedWidth");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<qreal>("releasedX");

    // 300 - 100 = 200 wide; the drawer already touches the parent, so the release changes nothing.
    QTest::newRow("wider") << 0.0 << 0.0 << 100.0 << 100.0 << 200.0 << false << 100.0;
    // The mouse is past the parent's edge, so x stops at 300 + 1 and the width at the minimum of
    // 45.
    QTest::newRow("over the parent: at its edge plus one, shut")
        << 0.0 << 0.0 << 320.0 << 301.0 << 45.0 << true << 0.0;
    // 300 - 260 = 40 is under the minimum. The window is held at 45, so it overlaps the parent by
    // 5 during the drag, and the release closes it.
    QTest::newRow("below the minimum: shut") << 0.0 << 0.0 << 260.0 << 260.0 << 45.0 << true << 0.0;
    // 400 would be needed to reach the parent, but 300 is the limit. The window stays under the
    // mouse from -100 to 200, a gap of 100, and the release moves it to 300 - 300 = 0.
    QTest::newRow("past the maximum: a gap, then against the parent")
        << 300.0 << 0.0 << -100.0 << -100.0 << 300.0 << false << 0.0;
    // The same gap with the default limit: on release x is 300 - 10000 = -9700.
    QTest::newRow("no maximum is 10000")
        << 0.0 << 0.0 << -20000.0 << -20000.0 << 10000.0 << false << -9700.0;
    // The mouse proposes 300 - 100 = 200 and the delegate answers 180. Unlike the maximum, this
    // leaves no gap, since x becomes 300 - 180 = 120.
    QTest::newRow("the delegate caps the width: the x follows")
        << 0.0 << 180.0 << 100.0 << 120.0 << 180.0 << false << 120.0;
}

void TestLHDrawerWindow::leftEdgeDrag()
{
    QFETCH(qreal, maximum);
    QFETCH(qreal, cap);
    QFETCH(qreal, mouseX);
    QFETCH(qreal, draggedX);
    QFETCH(qreal, draggedWidth);
    QFETCH(bool, closes);
    QFETCH(qreal, releasedX);

    PlainWindowDrawerHost host(Parent);
    LHDrawer drawer(QSizeF(150, 400), LHRectEdge::MinX, &host);
    CappingDelegate delegate(cap);
    drawer.setDelegate(&delegate);
    drawer.setAnimationDuration(Instant);
    // A zero in either dimension means no maximum, so most rows run without one.
    drawer.setMaxContentSize(QSizeF(maximum, 0));
    drawer.open();
    LHDrawerWindow *window = drawer.drawerWindow();
    QCOMPARE(window->frame(), QRectF(150, 100, 150, 400));

    Drag drag {window};
    drag.pressAtOuterEdge(LHRectEdge::MinX);
    drag.moveTo(atX(mouseX));
    QCOMPARE(window->frame(), QRectF(draggedX, 100, draggedWidth, 400));
    // A drag never changes the state by itself, even under the minimum. Whether to close is
    // settled at the release.
    QCOMPARE(drawer.state(), PopoverDrawer::Open);

    drag.releaseAt(atX(mouseX));
    QVERIFY(!window->contentView()->isInResizeLoop());
    if (closes) {
        QCOMPARE(drawer.state(), PopoverDrawer::Closed);
        // A drag that closes the drawer does not store its narrow width: the next open starts from
        // 150 again.
        QCOMPARE(drawer.contentSize(), QSizeF(150, 400));
        return;
    }
    QCOMPARE(drawer.state(), PopoverDrawer::Open);
    QCOMPARE(window->frame(), QRectF(releasedX, 100, draggedWidth, 400));
    // The new width lasts: the next open frame has it.
    QCOMPARE(drawer.contentSize(), QSizeF(draggedWidth, 400));
    QCOMPARE(drawer.computeDrawerWindowRectForEdge(LHRectEdge::MinX, false),
             QRectF(300 - draggedWidth, 100, draggedWidth, 400));
}

// The parent's right edge is at 800 and the drawer's outer edge at 950. The inner edge should stay
// on the parent, so here the width changes rather than x, except where the drawer slides behind
// the parent.
void TestLHDrawerWindow::rightEdgeDrag_data()
{
    QTest::addColumn<qreal>("mouseX");
    QTest::addColumn<qreal>("movement");
    QTest::addColumn<QRectF>("dragged");
    QTest::addColumn<bool>("closes");

    // Over the parent the drawer is moved, not narrowed: x is 800 - 30 = 770 and the width stays
    // 150.
    QTest::newRow("over the parent, 30 to the left: slides behind it, then shut")
        << 780.0 << -30.0 << QRectF(770, 100, 150, 400) << true;
    // The width is the mouse's distance from the parent, 1000 - 800 = 200. The movement of 51 is
    // the way from a press at 949.
    QTest::newRow("out at 1000: 200 wide against the parent")
        << 1000.0 << 51.0 << QRectF(800, 100, 200, 400) << false;
    // 820 - 800 = 20 is raised to 45, and the window is placed at 800 - 45 = 755, so its outer
    // edge is level with the parent's.
    QTest::newRow("just out, below the minimum: no gap, shut")
        << 820.0 << -129.0 << QRectF(755, 100, 45, 400) << true;
}

void TestLHDrawerWindow::rightEdgeDrag()
{
    QFETCH(qreal, mouseX);
    QFETCH(qreal, movement);
    QFETCH(QRectF, dragged);
    QFETCH(bool, closes);

    OpenDrawer rig(QSizeF(150, 400), LHRectEdge::MaxX);
    LHDrawer &drawer = rig.drawer;
    LHDrawerWindow *window = drawer.drawerWindow();
    QCOMPARE(window->frame(), QRectF(800, 100, 150, 400));

    // One step of the loop, with the movement a mouse could not make from the strip in one go.
    LHDrawerMouseEvent step {LHDrawerMouseEvent::Dragged, atX(mouseX), QPointF(movement, 0)};
    // True means the loop goes on; the Up step below returns false, which ends it.
    QVERIFY(window->mouseDragOrUpEventWhileResizeCursorShowing(step, window->contentView()));
    QCOMPARE(window->frame(), dragged);

    // The release repeats the position of the drag, so only its type can account for the change of
    // state.
    step.type = LHDrawerMouseEvent::Up;
    QVERIFY(!window->mouseDragOrUpEventWhileResizeCursorShowing(step, window->contentView()));
    QCOMPARE(drawer.state(), closes ? PopoverDrawer::Closed : PopoverDrawer::Open);
    if (!closes)
        QCOMPARE(drawer.contentSize().width(), dragged.width());
}

void TestLHDrawerWindow::rightEdgeDragWithTheMouse()
{
    PlainWindowDrawerHost host(Parent);
    LHDrawer drawer(QSizeF(150, 400), LHRectEdge::MaxX, &host);
    drawer.setAnimationDuration(Instant);
    drawer.setMaxContentSize(QSizeF(180, 0));
    drawer.open();
    LHDrawerWindow *window = drawer.drawerWindow();

    Drag drag {window};
    drag.pressAtOuterEdge(LHRectEdge::MaxX);
    drag.moveTo(atX(1100));
    // The mouse asks for 300 but the maximum is 180. The inner edge stays at 800, so the right
    // side shows no gap while dragging, unlike the left.
    QCOMPARE(window->frame(), QRectF(800, 100, 180, 400));
    // Back over the parent: it slides behind it at its width, never wholly.
    drag.moveTo(atX(700));
    // The slide stops at 800 - 180 = 620, where the outer edge meets the parent's, although the
    // mouse went 400 to the left.
    QCOMPARE(window->frame(), QRectF(620, 100, 180, 400));
    drag.moveTo(atX(960));
    // Out again, the width comes from the mouse position alone, 960 - 800 = 160; nothing of the
    // earlier slide is carried over.
    QCOMPARE(window->frame(), QRectF(800, 100, 160, 400));
    drag.releaseAt(atX(960));
    QCOMPARE(drawer.state(), PopoverDrawer::Open);
    QCOMPARE(drawer.contentSize(), QSizeF(160, 400));
}

void TestLHDrawerWindow::bottomAndTopEdgeDrags()
{
    // Bottom: the parent's bottom is at y 100; the mouse 150 below it makes it 150 high.
    {
        OpenDrawer rig(QSizeF(500, 100), LHRectEdge::MinY);
        LHDrawer &drawer = rig.drawer;
        LHDrawerWindow *window = drawer.drawerWindow();
        QCOMPARE(window->frame(), QRectF(300, 0, 500, 100));
        Drag drag {window};
        drag.pressAtOuterEdge(LHRectEdge::MinY);
        // The point is given in y-up terms and converted, so -50 lies below the parent's bottom:
        // 100 - (-50) = 150 high.
        const QPointF mouse = ScreenEnvironment::current().fromYUp(QPointF(550, -50));
        drag.moveTo(mouse);
        QCOMPARE(window->frame(), QRectF(300, -50, 500, 150));
        drag.releaseAt(mouse);
        QCOMPARE(drawer.state(), PopoverDrawer::Open);
        QCOMPARE(drawer.contentSize(), QSizeF(500, 150));
    }
    // Top: the parent's top is at y 500; the mouse 80 above it, then back over the parent.
    {
        OpenDrawer rig(QSizeF(500, 100), LHRectEdge::MaxY);
        LHDrawer &drawer = rig.drawer;
        LHDrawerWindow *window = drawer.drawerWindow();
        QCOMPARE(window->frame(), QRectF(300, 500, 500, 100));
        Drag drag {window};
        drag.pressAtOuterEdge(LHRectEdge::MaxY);
        drag.moveTo(ScreenEnvironment::current().fromYUp(QPointF(550, 580)));
        // The height is 580 - 500 = 80 and the bottom stays on the parent's top.
        QCOMPARE(window->frame(), QRectF(300, 500, 500, 80));
        const QPointF over = ScreenEnvironment::current().fromYUp(QPointF(550, 450));
        drag.moveTo(over);
        // The mouse at 450 is over the parent, so the drawer slides down at its height of 80 and
        // stops at 500 - 80 = 420.
        QCOMPARE(window->frame(), QRectF(300, 420, 500, 80));
        drag.releaseAt(over);
        // 80 is above the minimum, so it is the release over the parent that closes the drawer,
        // not its size.
        QCOMPARE(drawer.state(), PopoverDrawer::Closed);
    }
}

void TestLHDrawerWindow::otherEventsEndTheLoopWithoutChange()
{
    OpenDrawer rig(QSizeF(150, 400), LHRectEdge::MinX);
    LHDrawer &drawer = rig.drawer;
    LHDrawerWindow *window = drawer.drawerWindow();

    const LHDrawerMouseEvent other {LHDrawerMouseEvent::Other, atX(100), QPointF(-50, 0)};
    // The event carries a position and a movement that would widen the drawer if it were a drag.
    // Only the type keeps it from having an effect, and false ends the loop.
    QVERIFY(!window->mouseDragOrUpEventWhileResizeCursorShowing(other, window->contentView()));
    QCOMPARE(window->frame(), QRectF(150, 100, 150, 400));
    QCOMPARE(drawer.state(), PopoverDrawer::Open);

    // A press away from the strip starts no loop.
    sendMouse(window, QEvent::MouseMove, atX(200));
    QVERIFY(!window->contentView()->showingResizeCursor());
    sendMouse(window, QEvent::MouseButtonPress, atX(200), Qt::LeftButton);
    QVERIFY(!window->contentView()->isInResizeLoop());
    // Inside a loop this move would make the drawer 200 wide, so an unchanged frame shows that
    // none was started.
    sendMouse(window, QEvent::MouseMove, atX(100), Qt::LeftButton);
    QCOMPARE(window->frame(), QRectF(150, 100, 150, 400));
}

// The strip covers insets 0 to 3 from the outer edge; 3 and 4 are tested on each edge as the last
// one in and the first one out. A closed drawer shows the arrow even inside the strip.
void TestLHDrawerWindow::resizeCursorOnlyOverStripWhileOpen_data()
{
    QTest::addColumn<int>("edge");
    QTest::addColumn<qreal>("inset");
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("shape");

    const int horizontal = Qt::SizeHorCursor;
    const int vertical = Qt::SizeVerCursor;
    const int arrow = Qt::ArrowCursor;
    QTest::newRow("left, on the edge") << 0 << 0.0 << true << horizontal;
    QTest::newRow("left, 3 in") << 0 << 3.0 << true << horizontal;
    QTest::newRow("left, 4 in") << 0 << 4.0 << true << arrow;
    QTest::newRow("left, 3 in, closed") << 0 << 3.0 << false << arrow;
    QTest::newRow("right, 3 in") << 2 << 3.0 << true << horizontal;
    QTest::newRow("right, 4 in") << 2 << 4.0 << true << arrow;
    QTest::newRow("bottom, 3 in") << 1 << 3.0 << true << vertical;
    QTest::newRow("bottom, 4 in") << 1 << 4.0 << true << arrow;
    QTest::newRow("top, 3 in") << 3 << 3.0 << true << vertical;
    QTest::newRow("top, 4 in") << 3 << 4.0 << true << arrow;
}

void TestLHDrawerWindow::resizeCursorOnlyOverStripWhileOpen()
{
    QFETCH(int, edge);
    QFETCH(qreal, inset);
    QFETCH(bool, open);
    QFETCH(int, shape);

    const bool sides = edge == 0 || edge == 2;
    OpenDrawer rig(sides ? QSizeF(150, 400) : QSizeF(500, 100), LHRectEdge(edge));
    LHDrawer &drawer = rig.drawer;
    // The rig always opens the drawer, so the closed rows start from an open one and close it,
    // which ends at once.
    if (!open) {
        drawer.close();
        // Closing goes the same way once it is open again.
        QVERIFY(!drawer.drawerWindow()->enableTheMouseTracking());
    }
    LHDrawerWindow *window = drawer.drawerWindow();
    // Read after the possible close, so that the point is measured from where the window is now.
    const QRectF g = window->globalFrame();
    QPointF at;
    switch (LHRectEdge(edge)) {
    case LHRectEdge::MinX:
        at = QPointF(g.left() + inset, g.center().y());
        break;
    case LHRectEdge::MaxX:
        // right() is the coordinate just past the last unit, so an inset of 0 means right() - 1:
        // for an edge at 950 and an inset of 3, x is 946. The bottom works the same way, while
        // left and top need no correction.
        at = QPointF(g.right() - 1 - inset, g.center().y());
        break;
    case LHRectEdge::MinY:
        at = QPointF(g.center().x(), g.bottom() - 1 - inset);
        break;
    case LHRectEdge::MaxY:
        at = QPointF(g.center().x(), g.top() + inset);
        break;
    }

    sendMouse(window, QEvent::MouseMove, at);

    QCOMPARE(int(window->contentView()->cursor().shape()), shape);
    // The view's own flag must agree with the cursor that is set, since the press relies on it to
    // start a drag.
    QCOMPARE(window->contentView()->showingResizeCursor(), shape != int(Qt::ArrowCursor));
    // Leaving the window gives the arrow back.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(window->contentView(), &leave);
    QVERIFY(!window->contentView()->showingResizeCursor());
}

QTEST_MAIN(TestLHDrawerWindow)
#include "tst_lhdrawerwindow.moc"

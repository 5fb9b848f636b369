// The drawer on a plain window: its frames on each edge, its limits, and its states with the
// delegate's calls and the notifications that go with each transition.
#include "PlainWindowDrawerHost.h"
#include "PopoverFixtures.h"

#include "shell/LHDrawer.h"
#include "shell/LHDrawerWindow.h"

#include "platform/runtime/NotificationCenter.h"

#include <QPropertyAnimation>
#include <QStringList>
#include <QTest>

#include <memory>

using namespace popoverfixtures;

namespace {

// Short enough to finish as it starts: no animation runs.
constexpr double Instant = 0.0001;
// Long enough to stop half-way; the test moves the clock.
constexpr double Slow = 10;

// A 500 × 400 parent at (100, 100), bottom-left based.
const QRectF Parent(100, 100, 500, 400);

// Logs the delegate's calls and the drawer's notifications in one list, in the order they come.
class RecordingDelegate : public LHDrawerDelegate
{
public:
    // Registers one callback per notification name for this drawer, writing into the same list as
    // the overrides below. That shared list is what lets a test compare the order of delegate
    // calls and notifications, not just their presence.
    explicit RecordingDelegate(LHDrawer *drawer)
    {
        for (const char *name : {LHDrawerWillOpenNotification, LHDrawerDidOpenNotification,
                                 LHDrawerWillCloseNotification, LHDrawerDidCloseNotification}) {
            // The callback captures this, so each token is kept until the destructor takes the
            // observer out again.
            m_tokens.append(platform::NotificationCenter::defaultCenter().addObserver(
                QString::fromLatin1(name), static_cast<QObject *>(drawer),
                [this](const platform::Notification &n) { log << n.name; }));
        }
    }
    // The notification center outlives a single test, and the callbacks point at this object, so
    // they have to be removed before the log goes away.
    ~RecordingDelegate() override
    {
        for (const platform::ObserverToken &token : std::as_const(m_tokens))
            platform::NotificationCenter::defaultCenter().removeObserver(token);
    }

    // Logs before it answers, so a refused open still leaves one entry, and that entry is the
    // proof that the drawer asked.
    bool drawerShouldOpen(PopoverDrawer *) override
    {
        log << QStringLiteral("shouldOpen");
        return allowOpen;
    }
    bool drawerShouldClose(PopoverDrawer *) override
    {
        log << QStringLiteral("shouldClose");
        return allowClose;
    }
    void drawerWillOpen(PopoverDrawer *) override { log << QStringLiteral("willOpen"); }
    void drawerDidOpen(PopoverDrawer *) override { log << QStringLiteral("didOpen"); }
    void drawerWillClose(PopoverDrawer *) override { log << QStringLiteral("willClose"); }
    void drawerDidClose(PopoverDrawer *) override { log << QStringLiteral("didClose"); }

    QStringList log;
    // The answers to the two questions. Both default to true, so a test sets one to false only to
    // play a refusal.
    bool allowOpen = true;
    bool allowClose = true;

private:
    QList<platform::ObserverToken> m_tokens;
};

// The full order of one open: the question, then each delegate call just ahead of its
// notification. The first three entries come while open() runs and the last two when the animation
// ends, which is why the tests compare mid(0, 3) while the drawer is still Opening.
const QStringList OpenSteps {QStringLiteral("shouldOpen"), QStringLiteral("willOpen"),
                             QStringLiteral("LHDrawerWillOpenNotification"),
                             QStringLiteral("didOpen"),
                             QStringLiteral("LHDrawerDidOpenNotification")};
// The same shape for a close: three entries at the start, two at the end.
const QStringList CloseSteps {QStringLiteral("shouldClose"), QStringLiteral("willClose"),
                              QStringLiteral("LHDrawerWillCloseNotification"),
                              QStringLiteral("didClose"),
                              QStringLiteral("LHDrawerDidCloseNotification")};

// A 150 × 400 drawer on the left of a plain parent, with a recording delegate set.
struct DelegatedDrawer
{
    // Members are built in the order they are declared below, not in the order of this list, and
    // each needs the one before it: the drawer takes the host's address, the delegate the
    // drawer's. On the way out the delegate goes first and unregisters its observers, so nothing
    // is logged while the drawer is torn down.
    explicit DelegatedDrawer(double duration, const QRectF &parentFrame = Parent)
        : host(parentFrame)
        , drawer(QSizeF(150, 400), LHRectEdge::MinX, &host)
        , delegate(&drawer)
    {
        drawer.setDelegate(&delegate);
        drawer.setAnimationDuration(duration);
    }

    PlainWindowDrawerHost host;
    LHDrawer drawer;
    RecordingDelegate delegate;
};

} // namespace

class TestLHDrawer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void framesOnEachEdge_data();
    void framesOnEachEdge();
    void minimumAndMaximumContentSize_data();
    void minimumAndMaximumContentSize();
    void openAndCloseCallDelegateThenNotify();
    void openWhenOpenAndCloseWhenClosedPostNothing();
    void refusedOpenLeavesItClosed();
    void refusedCloseAnimatesBackToOpenFrame();
    void openingWhileClosingRestartsOpening();
    void closingWhileOpeningEndsClosed();
    void followsParentFrame();
    void parentClosedAndOrderedInBringsOpenDrawerBack();
    void activeSpaceInconsistencyReopensOpenDrawer();
    void offsetsMoveAnOpenDrawerAtOnce();
    void contentViewFillsInnerRectangle();
    void detachedDrawerLeavesItsParent();

private:
    std::unique_ptr<FakeScreens> m_screens;
};

// Qt Test calls this before each test function and again before each data row, so no row sees the
// screens of another.
void TestLHDrawer::init()
{
    m_screens = std::make_unique<FakeScreens>();
}

void TestLHDrawer::cleanup()
{
    m_screens.reset();
}

// The edge is stored as the integer that the test casts back to LHRectEdge: 0 left, 1 bottom, 2
// right, 3 top. Frames have a bottom-left origin, so a negative y lies below the origin and a
// larger y is higher up.
void TestLHDrawer::framesOnEachEdge_data()
{
    QTest::addColumn<int>("edge");
    QTest::addColumn<QSizeF>("contentSize");
    QTest::addColumn<qreal>("leading");
    QTest::addColumn<qreal>("trailing");
    QTest::addColumn<QRectF>("open");
    QTest::addColumn<QRectF>("closed");

    // Only the size across the edge comes from the content: 150 wide at the sides, 120 high at the
    // bottom and top. The length along the edge is worked out from the parent and the offsets.
    const QSizeF side(150, 400);
    const QSizeF across(300, 120);
    // On a side edge the leading offset is taken from the top and the trailing one from the
    // bottom: the height is 400 - 10 - 190 = 200 and y is 100 + 190 = 290. Open, the drawer ends
    // at the parent's left edge, 100 - 150 = -50; closed, it starts at that edge, x 100.
    QTest::newRow("left") << 0 << side << 10.0 << 190.0 << QRectF(-50, 290, 150, 200)
                          << QRectF(100, 290, 150, 200);
    // One negative offset drops both: the valid leading 10 is not applied either.
    QTest::newRow("left, negative trailing: the full height")
        << 0 << side << 10.0 << -5.0 << QRectF(-50, 100, 150, 400) << QRectF(100, 100, 150, 400);
    // 300 + 200 is more than the parent's height of 400, so the offsets are ignored rather than
    // giving a negative height.
    QTest::newRow("left, offsets leaving no room: the full height")
        << 0 << side << 300.0 << 200.0 << QRectF(-50, 100, 150, 400) << QRectF(100, 100, 150, 400);
    // The parent's right edge is 100 + 500 = 600. Open, the drawer starts there; closed, it ends
    // there, at 600 - 150 = 450.
    QTest::newRow("right") << 2 << side << 10.0 << 190.0 << QRectF(600, 290, 150, 200)
                           << QRectF(450, 290, 150, 200);
    // Along the bottom the leading offset is taken from the left: x is 100 + 10 = 110 and the
    // width 500 - 10 - 190 = 300. Open, y is 100 - 120 = -20.
    QTest::newRow("bottom") << 1 << across << 10.0 << 190.0 << QRectF(110, -20, 300, 120)
                            << QRectF(110, 100, 300, 120);
    QTest::newRow("bottom, negative leading: the full width")
        << 1 << across << -5.0 << 190.0 << QRectF(100, -20, 500, 120) << QRectF(100, 100, 500, 120);
    // The parent's top is 100 + 400 = 500, so the closed drawer starts at 500 - 120 = 380.
    QTest::newRow("top") << 3 << across << 10.0 << 190.0 << QRectF(110, 500, 300, 120)
                         << QRectF(110, 380, 300, 120);
    // Closed, a drawer wider than half the parent shows no more than half of it behind it.
    QTest::newRow("left, wider than half the parent")
        << 0 << QSizeF(320, 400) << 0.0 << 0.0 << QRectF(-220, 100, 320, 400)
        << QRectF(100, 100, 250, 400);
}

void TestLHDrawer::framesOnEachEdge()
{
    QFETCH(int, edge);
    QFETCH(QSizeF, contentSize);
    QFETCH(qreal, leading);
    QFETCH(qreal, trailing);
    QFETCH(QRectF, open);
    QFETCH(QRectF, closed);

    PlainWindowDrawerHost host(Parent);
    LHDrawer drawer(contentSize, LHRectEdge(edge), &host);
    // With this duration open() and close() reach their final state before they return, so the
    // checks need no waiting.
    drawer.setAnimationDuration(Instant);
    drawer.setLeadingOffset(leading);
    drawer.setTrailingOffset(trailing);

    drawer.open();

    QCOMPARE(drawer.state(), PopoverDrawer::Open);
    QCOMPARE(drawer.drawerWindow()->frame(), open);
    // The second argument picks the frame: false for open, true for closed. The open one must
    // agree with where the window really is.
    QCOMPARE(drawer.computeDrawerWindowRectForEdge(LHRectEdge(edge), false), open);
    // The closed frame takes the window's current size, now the open one.
    QCOMPARE(drawer.computeDrawerWindowRectForEdge(LHRectEdge(edge), true), closed);
    // Shown where the frame says, in Qt's terms.
    QTRY_COMPARE(QRectF(drawer.drawerWindow()->geometry()),
                 ScreenEnvironment::current().fromYUp(open));

    drawer.close();
    QCOMPARE(drawer.state(), PopoverDrawer::Closed);
    QCOMPARE(drawer.drawerWindow()->frame(), closed);
}

void TestLHDrawer::minimumAndMaximumContentSize_data()
{
    // The default minimum depends on the content size given to the constructor. A width of 45 or
    // less gives no minimum at all, even with a height of 300; at 46 × 46 the minimum is 45 both
    // ways.
    QTest::addColumn<QSizeF>("contentSize");
    QTest::addColumn<QSizeF>("minimum");

    QTest::newRow("40 × 300") << QSizeF(40, 300) << QSizeF(0, 0);
    QTest::newRow("45 × 300") << QSizeF(45, 300) << QSizeF(0, 0);
    QTest::newRow("46 × 46") << QSizeF(46, 46) << QSizeF(45, 45);
}

void TestLHDrawer::minimumAndMaximumContentSize()
{
    QFETCH(QSizeF, contentSize);
    QFETCH(QSizeF, minimum);

    PlainWindowDrawerHost host(Parent);
    LHDrawer drawer(contentSize, LHRectEdge::MinX, &host);
    drawer.setAnimationDuration(Instant);
    // Read before anything is opened or set, so these are the constructor's defaults. A zero
    // maximum stands for no maximum.
    QCOMPARE(drawer.minContentSize(), minimum);
    QCOMPARE(drawer.maxContentSize(), QSizeF(0, 0));

    // Open, the window's limits are the content's across the edge and its own height along it;
    // no maximum is 10000.
    drawer.open();
    LHDrawerWindow *window = drawer.drawerWindow();
    // The content asked for a height of 300, but the window runs along the whole 400 of the
    // parent's side, and both limits are pinned to that. Only the width can vary.
    QCOMPARE(window->contentMinSize(), QSizeF(minimum.width(), 400));
    QCOMPARE(window->contentMaxSize(), QSizeF(10000, 400));
    // A new maximum reaches the open window at once. The zero height means no limit, and the
    // window's own 400 still applies there.
    drawer.setMaxContentSize(QSizeF(300, 0));
    QCOMPARE(window->contentMaxSize(), QSizeF(300, 400));
}

void TestLHDrawer::openAndCloseCallDelegateThenNotify()
{
    DelegatedDrawer rig(Slow);
    // The names are bound to the rig's members in the order they are declared, so reordering
    // DelegatedDrawer would change what each name means here.
    auto &[host, drawer, delegate] = rig;

    drawer.open();
    QCOMPARE(drawer.state(), PopoverDrawer::Opening);
    // The slow animation is still running, so the drawer has announced the opening but not its
    // end.
    QCOMPARE(delegate.log, OpenSteps.mid(0, 3));
    // No resize cursor until it is open.
    QVERIFY(!drawer.drawerWindow()->enableTheMouseTracking());
    finishAnimation(drawer);
    QCOMPARE(drawer.state(), PopoverDrawer::Open);
    QCOMPARE(delegate.log, OpenSteps);
    QVERIFY(drawer.drawerWindow()->enableTheMouseTracking());

    delegate.log.clear();
    drawer.close();
    QCOMPARE(drawer.state(), PopoverDrawer::Closing);
    QCOMPARE(delegate.log, CloseSteps.mid(0, 3));
    // Resizing is switched off when the close begins, not when it ends.
    QVERIFY(!drawer.drawerWindow()->enableTheMouseTracking());
    finishAnimation(drawer);
    QCOMPARE(drawer.state(), PopoverDrawer::Closed);
    QCOMPARE(delegate.log, CloseSteps);
    // It stays the parent's, hidden behind it.
    QVERIFY(host.isChildDrawerWindow(drawer.drawerWindow()));
    // The closed frame starts at the parent's left edge, x 100, so the drawer lies entirely within
    // the parent's frame.
    QCOMPARE(drawer.drawerWindow()->frame(), QRectF(100, 100, 150, 400));

    // The toggle does the one or the other.
    delegate.log.clear();
    // Each toggle needs its animation finished first, so that the second one starts from Open and
    // the log holds two complete sequences.
    drawer.toggle();
    finishAnimation(drawer);
    drawer.toggle();
    finishAnimation(drawer);
    QCOMPARE(delegate.log, OpenSteps + CloseSteps);
}

void TestLHDrawer::openWhenOpenAndCloseWhenClosedPostNothing()
{
    DelegatedDrawer rig(Instant);
    auto &[host, drawer, delegate] = rig;

    // Closing a closed drawer does not even ask the delegate: shouldClose would show in the log.
    drawer.close();
    QCOMPARE(delegate.log, QStringList());
    drawer.open();
    delegate.log.clear();
    // The request names another edge, yet an open drawer ignores it and stays on MinX. It does not
    // close and move over.
    drawer.openOnEdge(LHRectEdge::MaxX);
    QCOMPARE(delegate.log, QStringList());
    QCOMPARE(drawer.currentEdge(), LHRectEdge::MinX);

    // Nor does a second close while the first one runs.
    drawer.setAnimationDuration(Slow);
    // This first close is left running in the Closing state; its own entries are cleared so that
    // only the second call could add one.
    drawer.close();
    delegate.log.clear();
    drawer.close();
    QCOMPARE(delegate.log, QStringList());
}

void TestLHDrawer::refusedOpenLeavesItClosed()
{
    DelegatedDrawer rig(Instant);
    auto &[host, drawer, delegate] = rig;
    delegate.allowOpen = false;
    // Taken before the refusal, so that the last check shows the window was never moved to a
    // starting position.
    const QRectF closedFrame = drawer.drawerWindow()->frame();

    drawer.open();

    QCOMPARE(drawer.state(), PopoverDrawer::Closed);
    QCOMPARE(delegate.log, QStringList {QStringLiteral("shouldOpen")});
    QCOMPARE(drawer.drawerWindow()->frame(), closedFrame);
}

void TestLHDrawer::refusedCloseAnimatesBackToOpenFrame()
{
    // The parent's left edge is at 300 here, so the open frame is x 300 - 150 = 150.
    DelegatedDrawer rig(Slow, QRectF(300, 100, 500, 400));
    auto &[host, drawer, delegate] = rig;
    drawer.open();
    finishAnimation(drawer);
    // The user dragged it narrower, then let go.
    LHDrawerWindow *window = drawer.drawerWindow();
    // This moves only the window. The drawer's content size is still 150 wide, and the way back is
    // computed from that.
    window->setFrame(QRectF(250, 100, 50, 400), true);
    delegate.allowClose = false;
    delegate.log.clear();

    drawer.close();

    QCOMPARE(delegate.log, QStringList {QStringLiteral("shouldClose")});
    // The state is Open all along, even while the window travels back. The animation only corrects
    // the frame, so no open or close step is logged for it.
    QCOMPARE(drawer.state(), PopoverDrawer::Open);
    QVERIFY(drawer.runningAnimation());
    QCOMPARE(drawer.runningAnimation()->endValue().toRectF(), QRectF(150, 100, 150, 400));
    finishAnimation(drawer);
    QCOMPARE(window->frame(), QRectF(150, 100, 150, 400));
    QCOMPARE(drawer.state(), PopoverDrawer::Open);
    QCOMPARE(delegate.log, QStringList {QStringLiteral("shouldClose")});
    QVERIFY(window->enableTheMouseTracking());
}

void TestLHDrawer::openingWhileClosingRestartsOpening()
{
    DelegatedDrawer rig(Slow);
    auto &[host, drawer, delegate] = rig;
    drawer.open();
    finishAnimation(drawer);
    drawer.close();
    // Stops the close half-way, with the window between its two frames, so that a restart can be
    // told from a mere reversal.
    drawer.runningAnimation()->setCurrentTime(drawer.runningAnimation()->duration() / 2);
    delegate.log.clear();

    drawer.open();

    QCOMPARE(drawer.state(), PopoverDrawer::Opening);
    // The delegate is asked again, as for an open from Closed.
    QCOMPARE(delegate.log, OpenSteps.mid(0, 3));
    // Started over from the closed frame, towards the open one.
    QCOMPARE(drawer.runningAnimation()->startValue().toRectF(), QRectF(100, 100, 150, 400));
    QCOMPARE(drawer.runningAnimation()->endValue().toRectF(), QRectF(-50, 100, 150, 400));
    finishAnimation(drawer);
    QCOMPARE(drawer.state(), PopoverDrawer::Open);
    // The interrupted close never finished.
    QCOMPARE(delegate.log, OpenSteps);
}

void TestLHDrawer::closingWhileOpeningEndsClosed()
{
    DelegatedDrawer rig(Slow);
    auto &[host, drawer, delegate] = rig;
    drawer.open();
    drawer.runningAnimation()->setCurrentTime(drawer.runningAnimation()->duration() / 2);
    // Drops the three opening entries. If the interrupted opening still reported its end, didOpen
    // would appear in the comparison below.
    delegate.log.clear();

    drawer.close();
    QCOMPARE(drawer.state(), PopoverDrawer::Closing);
    finishAnimation(drawer);

    QCOMPARE(drawer.state(), PopoverDrawer::Closed);
    QCOMPARE(delegate.log, CloseSteps);
}

void TestLHDrawer::followsParentFrame()
{
    PlainWindowDrawerHost host(Parent);
    LHDrawer drawer(QSizeF(150, 400), LHRectEdge::MaxX, &host);
    drawer.setAnimationDuration(Instant);
    drawer.setLeadingOffset(10);
    drawer.open();

    // The new right edge is 200 + 600 = 800, the height 300 - 10 = 290, and y stays at the
    // parent's bottom because the leading offset comes off the top.
    host.setParentFrameYUp(QRectF(200, 50, 600, 300));
    QCOMPARE(drawer.drawerWindow()->frame(), QRectF(800, 50, 150, 290));

    drawer.close();
    host.setParentFrameYUp(QRectF(100, 100, 500, 400));
    // A closed drawer follows too, using the closed formula: 600 - 150 = 450, with a height of 400
    // - 10 = 390.
    QCOMPARE(drawer.drawerWindow()->frame(), QRectF(450, 100, 150, 390));
}

void TestLHDrawer::parentClosedAndOrderedInBringsOpenDrawerBack()
{
    PlainWindowDrawerHost host(Parent);
    host.orderIn();
    LHDrawer drawer(QSizeF(150, 400), LHRectEdge::MinX, &host);
    RecordingDelegate delegate(&drawer);
    drawer.setDelegate(&delegate);
    // The duration is slow on purpose: if coming back were animated, runningAnimation() would
    // still be set at the check below.
    drawer.setAnimationDuration(Slow);
    drawer.open();
    finishAnimation(drawer);
    delegate.log.clear();

    host.orderOut();
    QVERIFY(!host.isChildDrawerWindow(drawer.drawerWindow()));
    QVERIFY(!drawer.drawerWindow()->isVisible());
    // Hiding the parent detaches and hides the drawer window but leaves its state alone. That
    // state is what brings the drawer back on orderIn().
    QCOMPARE(drawer.state(), PopoverDrawer::Open);
    // The parent comes back elsewhere.
    host.setParentFrameYUp(QRectF(300, 200, 500, 400));
    host.orderIn();

    QVERIFY(host.isChildDrawerWindow(drawer.drawerWindow()));
    QVERIFY(drawer.drawerWindow()->isVisible());
    // Computed from the parent's new place, not restored from the old frame: x is 300 - 150 = 150
    // and y is 200.
    QCOMPARE(drawer.drawerWindow()->frame(), QRectF(150, 200, 150, 400));
    QCOMPARE(drawer.runningAnimation(), nullptr);
    QCOMPARE(delegate.log, QStringList());

    // A closed drawer stays where it is, behind the parent.
    drawer.close();
    finishAnimation(drawer);
    host.orderOut();
    host.orderIn();
    // Only an open drawer is attached again; a closed one stays detached until something opens it.
    QVERIFY(!host.isChildDrawerWindow(drawer.drawerWindow()));
    QCOMPARE(drawer.state(), PopoverDrawer::Closed);
}

void TestLHDrawer::activeSpaceInconsistencyReopensOpenDrawer()
{
    DelegatedDrawer rig(Slow);
    auto &[host, drawer, delegate] = rig;

    // Closed: nothing to re-attach.
    drawer.noteActiveSpaceChangeInconsistencyWithParentWindow();
    QCOMPARE(delegate.log, QStringList());

    drawer.open();
    finishAnimation(drawer);
    delegate.log.clear();
    drawer.noteActiveSpaceChangeInconsistencyWithParentWindow();

    // Closed without a word, then opened as any open is.
    QCOMPARE(drawer.state(), PopoverDrawer::Opening);
    QCOMPARE(drawer.runningAnimation()->startValue().toRectF(), QRectF(100, 100, 150, 400));
    finishAnimation(drawer);
    // No close entry stands before the opening ones, so the delegate never hears of the step in
    // between.
    QCOMPARE(delegate.log, OpenSteps);
    QVERIFY(host.isChildDrawerWindow(drawer.drawerWindow()));
}

void TestLHDrawer::offsetsMoveAnOpenDrawerAtOnce()
{
    PlainWindowDrawerHost host(Parent);
    LHDrawer drawer(QSizeF(150, 400), LHRectEdge::MinX, &host);
    drawer.setAnimationDuration(Instant);
    drawer.open();

    drawer.setTrailingOffset(190);
    // With no leading offset the height is 400 - 190 = 210 and y is 100 + 190 = 290. The window's
    // limits along the edge follow at once, as the next check shows.
    QCOMPARE(drawer.drawerWindow()->frame(), QRectF(-50, 290, 150, 210));
    QCOMPARE(drawer.drawerWindow()->contentMinSize(), QSizeF(45, 210));

    // A new content size waits for the next frame computation.
    drawer.setContentSize(QSizeF(220, 400));
    QCOMPARE(drawer.drawerWindow()->frame(), QRectF(-50, 290, 150, 210));
    drawer.setLeadingOffset(10);
    // Changing an offset recomputes the frame and picks up the waiting width of 220: x is 100 -
    // 220 = -120 and the height 400 - 190 - 10 = 200.
    QCOMPARE(drawer.drawerWindow()->frame(), QRectF(-120, 290, 220, 200));
}

void TestLHDrawer::contentViewFillsInnerRectangle()
{
    PlainWindowDrawerHost host(Parent);
    LHDrawer drawer(QSizeF(150, 400), LHRectEdge::MinX, &host);
    drawer.setAnimationDuration(Instant);
    auto *content = new QWidget;
    drawer.setContentView(content);
    drawer.open();

    QCOMPARE(content->parentWidget(), drawer.drawerWindow()->contentView());
    // The content is inset by 5 on each side: 150 - 10 = 140 and 400 - 10 = 390.
    QTRY_COMPARE(content->geometry(), QRect(5, 5, 140, 390));
    drawer.setContentSize(QSizeF(200, 400));
    // Moving the parent forces the frame computation that applies the new content width; the
    // content then becomes 200 - 10 = 190 wide.
    host.setParentFrameYUp(Parent.translated(10, 0));
    QTRY_COMPARE(content->geometry(), QRect(5, 5, 190, 390));

    // A replaced view leaves the drawer and is not deleted.
    auto *other = new QWidget;
    drawer.setContentView(other);
    QCOMPARE(content->parentWidget(), nullptr);
    QCOMPARE(other->geometry(), QRect(5, 5, 190, 390));
    // With its parent gone, the replaced view belongs to the caller again, so the test deletes it.
    delete content;
}

void TestLHDrawer::detachedDrawerLeavesItsParent()
{
    PlainWindowDrawerHost host(Parent);
    // Held by pointer so that the test can destroy it while the host and the other drawer live on.
    auto drawer = std::make_unique<LHDrawer>(QSizeF(150, 400), LHRectEdge::MinX, &host);
    LHDrawer other(QSizeF(150, 400), LHRectEdge::MaxX, &host);
    // Constructing a drawer registers it with its host, in the order of creation.
    QCOMPARE(host.lhDrawers(), (QList<LHDrawer *> {drawer.get(), &other}));
    drawer->setAnimationDuration(Instant);
    drawer->open();

    drawer->detachDrawerFromParentWindowAndInvalidate();

    QCOMPARE(host.lhDrawers(), QList<LHDrawer *> {&other});
    QVERIFY(!host.isChildDrawerWindow(drawer->drawerWindow()));
    QVERIFY(!drawer->drawerWindow()->isVisible());
    QVERIFY(!drawer->drawerWindow()->enableTheMouseTracking());
    // The parent's changes no longer reach it, nor does a destroyed drawer stay listed.
    host.orderIn();
    QVERIFY(!drawer->drawerWindow()->isVisible());
    drawer.reset();
    // This one is destroyed without being detached first, so its destructor alone has to take it
    // off the host's list.
    LHDrawer *third = new LHDrawer(QSizeF(150, 400), LHRectEdge::MinY, &host);
    delete third;
    QCOMPARE(host.lhDrawers(), QList<LHDrawer *> {&other});
}

QTEST_MAIN(TestLHDrawer)
#include "tst_lhdrawer.moc"

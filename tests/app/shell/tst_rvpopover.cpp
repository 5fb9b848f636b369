/*
 * Takes a popover through showing, closing, edge drags, sheets, undo keys, dark mode and inline
 * rename, and compares the results with exact values. Fake screens and a fake anchor stand in for
 * the desktop, so window frames can be worked out by hand. The usual order is to set the anchor,
 * then the content and the delegate, then to show, and after that to act. Delegate calls and
 * posted notifications go into one shared log, which is how their order is checked. Drags are
 * mouse events sent straight to the edge handles, and a counter notes the beeps.
 */
#include "PopoverFixtures.h"

#include "shell/ColorExtras.h"
#include "shell/PopoverUndoManager.h"
#include "shell/RVPopover.h"
#include "shell/RVPopoverBackgroundView.h"
#include "shell/RVPopoverDelegate.h"
#include "shell/RVPopoverWindow.h"
#include "shell/SizeStrings.h"

#include "platform/desktop/Alert.h"
#include "platform/runtime/NotificationCenter.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

using namespace popoverfixtures;

namespace {

// A delegate that records what it is told, in order, into a shared log.
class RecordingDelegate : public RVPopoverDelegate
{
public:
    // The log is borrowed, not owned. The tests pass m_log, into which the notification observers
    // write as well.
    explicit RecordingDelegate(QStringList *log)
        : log(log)
    { }

    void popoverWillShow(RVPopover *) override { *log << QStringLiteral("willShow"); }
    void popoverDidShow(RVPopover *) override { *log << QStringLiteral("didShow"); }
    // The shown state is part of the entry, because closing is expected to switch it between the
    // two calls: 1 in popoverWillClose(), 0 in popoverDidClose().
    void popoverWillClose(RVPopover *popover) override
    {
        *log << QStringLiteral("willClose shown=%1").arg(popover->isShown());
    }
    void popoverDidClose(RVPopover *popover) override
    {
        *log << QStringLiteral("didClose shown=%1").arg(popover->isShown());
    }
    bool popoverShouldClose(RVPopover *) override
    {
        *log << QStringLiteral("shouldClose");
        // The question is logged whatever the answer, so a log without this entry means the
        // delegate was not asked.
        return allowClose;
    }
    void popoverDidEndLiveResize(RVPopover *) override
    {
        // Reads the stored size at the moment of the call, so the entry shows whether the size was
        // saved before the delegate heard of the resize. A dash stands for nothing stored.
        const auto saved = LHUserDefaults::standardUserDefaults()->stringForKey(
            SavedSizeForContentViewControllerKey);
        *log
            << QStringLiteral("didEndLiveResize saved=%1").arg(saved.value_or(QStringLiteral("-")));
    }
    QRectF popoverWillPositionSheetUsingRect(RVPopover *, QWidget *, const QRectF &rect) override
    {
        // Keeps the rectangle the popover proposed, so that a test can check it even when the
        // delegate answers with another one.
        proposedSheetRect = rect;
        return sheetRect ? *sheetRect : rect;
    }
    PopoverUndoManager *popoverWillReturnUndoManager(RVPopover *) override { return undoManager; }

    QStringList *log;
    bool allowClose = true;
    // Without a value the delegate accepts the proposed rectangle unchanged.
    std::optional<QRectF> sheetRect;
    QRectF proposedSheetRect;
    PopoverUndoManager *undoManager = nullptr;
};

// Its answers come from plain fields and its undo and redo calls are counted, so a test can tell
// whether a key press got through or was stopped.
class RecordingUndoManager : public PopoverUndoManager
{
public:
    bool canUndo() const override { return undoable; }
    bool canRedo() const override { return redoable; }
    void undo() override { ++undos; }
    void redo() override { ++redos; }
    PopoverUndoRefusal refusal(bool redo) const override
    {
        // A redo gets an empty refusal, which means no objection. The text set by a test applies
        // to undo alone.
        return redo ? PopoverUndoRefusal() : refused;
    }

    PopoverUndoRefusal refused;
    bool undoable = true;
    bool redoable = true;
    int undos = 0;
    int redos = 0;
};

// The widget comes back without a parent. The tests hand it to setContentViewController(), after
// which its parent is the window's background view.
QWidget *makeContent(QSize size)
{
    auto *content = new QWidget;
    content->resize(size);
    return content;
}

// A press, moves and a release on an edge handle, at global positions.
void dragEdge(QWidget *handle, QPointF from, const QList<QPointF> &moves, bool release = true)
{
    // The local position is worked out anew for each event, since the handle may have moved with
    // the window after the previous one. The global position is what stays meaningful through a
    // drag.
    auto send = [handle](QEvent::Type type, QPointF global, Qt::MouseButton button,
                         Qt::MouseButtons buttons) {
        const QPointF local = handle->mapFromGlobal(global);
        QMouseEvent event(type, local, local, global, button, buttons, Qt::NoModifier);
        QApplication::sendEvent(handle, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    QPointF last = from;
    for (const QPointF &to : moves) {
        // As in Qt's own move events, no button caused the event, but the left one is reported as
        // held down.
        send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        last = to;
    }
    // The release comes at the last position, so it adds no movement of its own. Without it the
    // drag stays open and the caller can look at the window in the middle of it.
    if (release)
        send(QEvent::MouseButtonRelease, last, Qt::LeftButton, Qt::NoButton);
}

// A tray icon that the tray has not taken in yet: it keeps who waits for it until it takes its
// place.
class AnchorTakingItsPlace : public FakeAnchor
{
public:
    bool callWhenInPlace(QObject *context, std::function<void()> then) override
    {
        // False means the anchor is already in place: nothing is kept, "then" will not be called,
        // and the caller has to go on by itself. True means the call comes later, from
        // takePlace().
        if (!takingItsPlace)
            return false;
        waiting.emplace_back(context, std::move(then));
        return true;
    }
    // The frame and the flag are set before the callbacks run, so a callback that asks about the
    // anchor again finds it in place.
    void takePlace(const QRectF &frame)
    {
        rect = frame;
        takingItsPlace = false;
        // The list is emptied before the loop, so a callback that registered again would not
        // change the list being walked. A context destroyed in the meantime has become null and is
        // passed over.
        for (auto &[context, then] : std::exchange(waiting, {}))
            if (context)
                then();
    }

    bool takingItsPlace = true;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> waiting;
};

QWidget *edgeHandle(RVPopover &popover, const char *name)
{
    // Handles are found by object name at any depth below the window. An unknown name gives null,
    // which dragEdge() does not check for.
    return popover.window()->findChild<QWidget *>(QLatin1String(name));
}

} // namespace

class TestRVPopover : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    // Showing.
    void firstShowSizesWindowFromContent();
    void showFitsHeightToScreenAndNeverGrowsBack();
    void showFitsWidthToScreen();
    void anchorOffScreenHangsFromSubstitutePoint();
    void bottomAnchorPutsPopoverAbove();
    void showWaitsForAnAnchorTakingItsPlace_data();
    void showWaitsForAnAnchorTakingItsPlace();

    // Closing.
    void performClose_data();
    void performClose();
    void closeTellsDelegateThenPosts();
    void anotherWindowGoingFullScreenCloses_data();
    void anotherWindowGoingFullScreenCloses();

    // Resizing by the edges.
    void rightEdgeRefusedUntilReleaseWhileArrowAtRightEnd();
    void widthStopsAtScreenRightEdge();
    void disabledResizingRefusesDrags();
    void endOfLiveResizeStoresSizeAndNotifies_data();
    void endOfLiveResizeStoresSizeAndNotifies();
    void endOfLiveResizeGlidesToBetterPlace();

    // Sheets, undo, appearance, inline rename.
    void sheetPlacedWhereDelegateSays();
    void undoKeysAskDelegatesUndoManager();
    void darkModeSwitchesPaletteAndBackground();
    void inlineRenameEndsWhenWindowDeactivates_data();
    void inlineRenameEndsWhenWindowDeactivates();

private:
    std::unique_ptr<FakeScreens> m_screens;
    std::unique_ptr<BeepCounter> m_beeps;
    QStringList m_log;
    platform::ObserverToken m_closeToken;
    platform::ObserverToken m_resizeToken;
};

void TestRVPopover::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestRVPopover::init()
{
    clearPopoverSettings();
    m_screens = std::make_unique<FakeScreens>();
    m_beeps = std::make_unique<BeepCounter>();
    m_log.clear();
    auto &center = platform::NotificationCenter::defaultCenter();
    // With null as the object, posts from any sender are heard. The sender's address goes into the
    // entry, so a test can tell that its own popover posted.
    m_closeToken = center.addObserver(
        QString::fromLatin1(RVPopoverDidCloseNotification), nullptr,
        [this](const platform::Notification &n) {
            m_log << QStringLiteral("DidCloseNotification from=%1").arg(quintptr(n.object), 0, 16);
        });
    m_resizeToken =
        center.addObserver(QString::fromLatin1(RVPopoverDidEndLiveResizeNotification), nullptr,
                           [this](const platform::Notification &n) {
                               m_log << QStringLiteral("DidEndLiveResizeNotification from=%1")
                                            .arg(quintptr(n.object), 0, 16);
                           });
}

void TestRVPopover::cleanup()
{
    auto &center = platform::NotificationCenter::defaultCenter();
    // init() registers anew for each test, so observers left in place would log later
    // notifications twice.
    center.removeObserver(m_closeToken);
    center.removeObserver(m_resizeToken);
    m_beeps.reset();
    m_screens.reset();
}

// Must format the address exactly as the observers in init() do, since the results are compared as
// text.
static QString from(const void *object)
{
    return QStringLiteral("from=%1").arg(quintptr(object), 0, 16);
}

void TestRVPopover::firstShowSizesWindowFromContent()
{
    // Declared before the popover and therefore destroyed after it, so the pointer the popover
    // holds stays valid for the popover's whole life.
    FakeAnchor anchor(topAnchorAt(1000));
    RVPopover popover;
    popover.setAnchorToViewDuringResize(&anchor);
    QWidget *content = makeContent(QSize(600, 400));
    popover.setContentViewController(content);

    popover.showRelativeToRectOfAnchorView();

    RVPopoverWindow *window = popover.window();
    QVERIFY(popover.isShown());
    QVERIFY(window->isVisible());
    // The window takes the width of the content and adds the arrow band to its height: 400 + 10 =
    // 410.
    QCOMPARE(window->frame().size(), QSizeF(600, 410));
    // The content lies below the 10-point arrow band.
    QCOMPARE(content->parentWidget(), window->backgroundView());
    QCOMPARE(content->geometry(), QRect(0, 10, 600, 400));
    QCOMPARE(popover.currentDirectDisplayID(), QStringLiteral("Main"));
    QCOMPARE(popover.screenName(), QStringLiteral("Main"));
}

void TestRVPopover::showFitsHeightToScreenAndNeverGrowsBack()
{
    FakeAnchor anchor(topAnchorAt(1000));
    RVPopover popover;
    popover.setAnchorToViewDuringResize(&anchor);
    QWidget *content = makeContent(QSize(600, 1000));
    popover.setContentViewController(content);

    popover.showRelativeToRectOfAnchorView();

    // From 2 points below the top panel to the screen's bottom edge.
    RVPopoverWindow *window = popover.window();
    // With the anchor's centre at x 1011, a width of 600 starts at 1011 - 300 = 711. The height is
    // 900 - 26 = 874, which leaves 874 - 10 = 864 for the content instead of the 1000 it asked
    // for.
    QCOMPARE(window->frame(), QRectF(711, 26, 600, 874));
    QCOMPARE(content->size(), QSize(600, 864));

    popover.close();
    m_screens->environment.setScreens(
        {{QStringLiteral("Tall"), QRect(0, 0, 1440, 1600), QRect(0, 24, 1440, 1576)}});
    popover.showRelativeToRectOfAnchorView();
    // The taller screen would have room for 1600 - 26 = 1574 points, but the content was cut to
    // 864 by the first show and keeps that size.
    QCOMPARE(window->frame(), QRectF(711, 26, 600, 874));
}

void TestRVPopover::showFitsWidthToScreen()
{
    FakeAnchor anchor(topAnchorAt(1400));
    RVPopover popover;
    popover.setAnchorToViewDuringResize(&anchor);
    QWidget *content = makeContent(QSize(400, 400));
    popover.setContentViewController(content);
    popover.showRelativeToRectOfAnchorView();
    // The anchor's centre at x 1411 is 29 points from the screen's right edge, far too few for
    // half of the 400 points, so the body reaches out to the left.
    QCOMPARE(popover.window()->popoverArrowPosition(), int(RVPopoverBackgroundView::NearRightEnd));
    popover.close();

    // A width saved on a larger monitor: the arrow keeps its place at the right end, so nothing
    // narrows the window but the fit to the screen.
    content->resize(2000, 400);
    popover.showRelativeToRectOfAnchorView();

    const QRectF frame = popover.window()->frame();
    // 2000 points are cut to the screen's 1440, which puts the left edge at 0. The height is
    // untouched at 400 + 10.
    QCOMPARE(frame, QRectF(0, 26, 1440, 410));
    QCOMPARE(content->width(), 1440);
}

void TestRVPopover::anchorOffScreenHangsFromSubstitutePoint()
{
    m_screens->environment.setScreens(
        {screen1440(QStringLiteral("Left")), screen1440(QStringLiteral("Right"), 1440)});
    // The right screen covers x 1440 to 2880, so this anchor lies on it.
    FakeAnchor anchor(QRectF(2000, 0, 22, 24));
    RVPopover popover;
    popover.setAnchorToViewDuringResize(&anchor);
    popover.setContentViewController(makeContent(QSize(400, 300)));
    popover.showRelativeToRectOfAnchorView();
    QCOMPARE(popover.currentDirectDisplayID(), QStringLiteral("Right"));

    // The status item left every screen: the substitute point is 42 points plus its width left
    // of the primary screen's right edge, just below the top panel.
    anchor.rect.reset();
    popover.showRelativeToRectOfAnchorView();

    RVPopoverWindow *window = popover.window();
    QVERIFY(!popover.doesAnchorToViewDuringResizeHaveScreen());
    // Anchor at x 1376: 64 points from the right edge, so the arrow sits near the right end.
    QCOMPARE(window->popoverArrowPosition(), int(RVPopoverBackgroundView::NearRightEnd));
    // The anchor's x is 1440 - 42 - 22 = 1376 and its centre 1376 + 11 = 1387. Near the right end
    // the arrow sits 21 points from the window's edge, so it is 400 - 21 = 379 from the left, and
    // the frame starts at 1008.
    QCOMPARE(window->frame(), QRectF(1387 - 379, 26, 400, 310));
    // The window now hangs on the primary screen, yet the id stays that of the display where the
    // anchor was last seen.
    QCOMPARE(popover.currentDirectDisplayID(), QStringLiteral("Right"));
}

void TestRVPopover::showWaitsForAnAnchorTakingItsPlace_data()
{
    QTest::addColumn<bool>("closedMeanwhile");
    QTest::newRow("shows under it once in place") << false;
    QTest::newRow("closed while waiting") << true;
}

void TestRVPopover::showWaitsForAnAnchorTakingItsPlace()
{
    QFETCH(bool, closedMeanwhile);
    // Asked to show at the first start, before the tray took the icon in.
    AnchorTakingItsPlace anchor;
    RVPopover popover;
    popover.setAnchorToViewDuringResize(&anchor);
    popover.setContentViewController(makeContent(QSize(600, 400)));
    popover.showRelativeToRectOfAnchorView();
    popover.showRelativeToRectOfAnchorView();
    QVERIFY(!popover.isShown());
    QVERIFY(!popover.window()->isVisible());
    // Two requests to show leave a single waiter. A second one would show the popover twice when
    // the anchor gets its place.
    QCOMPARE(anchor.waiting.size(), size_t(1));
    if (closedMeanwhile)
        popover.close();

    anchor.takePlace(topAnchorAt(1000));
    // takePlace() runs the callback directly, so the result can be checked at once. A close()
    // during the wait withdraws the request, even though the anchor may still make its call.
    QCOMPARE(popover.isShown(), !closedMeanwhile);
    QCOMPARE(popover.window()->isVisible(), !closedMeanwhile);
    if (!closedMeanwhile)
        QCOMPARE(popover.window()->frame(), QRectF(711, 26, 600, 410));
}

void TestRVPopover::bottomAnchorPutsPopoverAbove()
{
    m_screens->environment.setScreens({screen1440(QStringLiteral("Main"), 0, true)});
    FakeAnchor anchor(QRectF(1000, 876, 22, 24));
    RVPopover popover;
    popover.setAnchorToViewDuringResize(&anchor);
    QWidget *content = makeContent(QSize(600, 400));
    popover.setContentViewController(content);

    popover.showRelativeToRectOfAnchorView();

    RVPopoverWindow *window = popover.window();
    QCOMPARE(window->popoverArrowDirection(), int(RVPopoverBackgroundView::ArrowDown));
    // The panel starts at 876, so the window's bottom is 2 points above it, at 874, and its top at
    // 874 - 410 = 464.
    QCOMPARE(window->frame(), QRectF(711, 874 - 410, 600, 410));
    // The content on top, the arrow band below it.
    QCOMPARE(content->geometry(), QRect(0, 0, 600, 400));

    // Too tall for the room above the panel: it keeps its bottom and loses its top.
    content->resize(600, 1200);
    popover.showRelativeToRectOfAnchorView();
    // The content wants 1200 + 10 = 1210 points, but there are 874 between the screen's top and
    // the window's bottom.
    QCOMPARE(window->frame(), QRectF(711, 0, 600, 874));
}

void TestRVPopover::performClose_data()
{
    QTest::addColumn<bool>("withSheet");
    // -1: no delegate; 0: a delegate that refuses; 1: one that allows.
    QTest::addColumn<int>("delegateAnswer");
    QTest::addColumn<bool>("closes");

    QTest::newRow("no delegate") << false << -1 << true;
    QTest::newRow("delegate allows") << false << 1 << true;
    QTest::newRow("delegate refuses") << false << 0 << false;
    QTest::newRow("open sheet, no delegate") << true << -1 << false;
    QTest::newRow("open sheet, delegate allows") << true << 1 << false;
}

void TestRVPopover::performClose()
{
    QFETCH(bool, withSheet);
    QFETCH(int, delegateAnswer);
    QFETCH(bool, closes);

    FakeAnchor anchor(topAnchorAt(1000));
    RVPopover popover;
    popover.setAnchorToViewDuringResize(&anchor);
    popover.setContentViewController(makeContent(QSize(600, 400)));
    RecordingDelegate delegate(&m_log);
    // For -1 this sets false as well, which has no effect because the delegate is not handed to
    // the popover.
    delegate.allowClose = delegateAnswer == 1;
    if (delegateAnswer >= 0)
        popover.setDelegate(&delegate);
    popover.showRelativeToRectOfAnchorView();
    // A stack object with a parent has to go before that parent, which would otherwise delete it.
    // Being declared after the popover ensures this.
    QDialog sheet(popover.windowWidget());
    if (withSheet) {
        // Window modality is what makes a dialog count as a sheet. A modeless one would not hold
        // the popover open.
        sheet.setWindowModality(Qt::WindowModal);
        sheet.open();
        QCOMPARE(popover.sheets(), QList<QWidget *> {&sheet});
    }

    QCOMPARE(popover.performClose(nullptr), closes);

    QCOMPARE(popover.isShown(), !closes);
    QCOMPARE(popover.window()->isVisible(), !closes);
    // A refusal is told by exactly one beep, whether it comes from the delegate or from an open
    // sheet. A sheet refuses even when the delegate would allow the close.
    QCOMPARE(m_beeps->count, closes ? 0 : 1);
    QCOMPARE(m_log.contains(QStringLiteral("DidCloseNotification ") + from(&popover)), closes);
}

void TestRVPopover::closeTellsDelegateThenPosts()
{
    FakeAnchor anchor(topAnchorAt(1000));
    RVPopover popover;
    popover.setAnchorToViewDuringResize(&anchor);
    RecordingDelegate delegate(&m_log);
    popover.setDelegate(&delegate);
    popover.showRelativeToRectOfAnchorView();
    // Drops what showing has logged, so the comparison below covers the close alone.
    m_log.clear();

    popover.close();

    // There is no shouldClose entry: close() does not ask for permission, unlike performClose().
    QCOMPARE(m_log,
             QStringList({QStringLiteral("willClose shown=1"), QStringLiteral("didClose shown=0"),
                          QStringLiteral("DidCloseNotification ") + from(&popover)}));
    QVERIFY(!popover.window()->isVisible());
}

void TestRVPopover::anotherWindowGoingFullScreenCloses_data()
{
    QTest::addColumn<bool>("allowClose");
    QTest::newRow("delegate allows") << true;
    QTest::newRow("delegate refuses") << false;
}

void TestRVPopover::anotherWindowGoingFullScreenCloses()
{
    QFETCH(bool, allowClose);
    FakeAnchor anchor(topAnchorAt(1000));
    RVPopover popover;
    popover.setAnchorToViewDuringResize(&anchor);
    RecordingDelegate delegate(&m_log);
    delegate.allowClose = allowClose;
    popover.setDelegate(&delegate);
    popover.showRelativeToRectOfAnchorView();

    QWidget other;
    other.showFullScreen();

    // Checked without waiting, so the popover has to react while showFullScreen() is still
    // running. The delegate's refusal holds here too.
    QCOMPARE(popover.isShown(), !allowClose);
    QCOMPARE(popover.window()->isVisible(), !allowClose);
    // Without a beep either way.
    QCOMPARE(m_beeps->count, 0);
}

void TestRVPopover::rightEdgeRefusedUntilReleaseWhileArrowAtRightEnd()
{
    FakeAnchor anchor(topAnchorAt(1400));
    RVPopover popover;
    popover.setAnchorToViewDuringResize(&anchor);
    popover.setContentViewController(makeContent(QSize(400, 300)));
    popover.showRelativeToRectOfAnchorView();
    RVPopoverWindow *window = popover.window();
    QCOMPARE(window->popoverArrowPosition(), int(RVPopoverBackgroundView::NearRightEnd));
    const QRectF start = window->frame();
    // The arrow is 21 points from the right edge, so the frame starts at 1411 - (400 - 21) = 1032
    // and ends at 1432.
    QCOMPARE(start, QRectF(1032, 26, 400, 310));

    // Pressed at the right edge: the whole drag is refused, also once the mouse is far from it.
    QWidget *right = edgeHandle(popover, "rightResizeEdge");
    const qreal y = start.center().y();
    // The press is 2 points inside the edge. The first move goes outwards and the next two far
    // inwards, so a refusal that was judged again at each move would show up as a changed frame.
    dragEdge(right, QPointF(start.right() - 2, y),
             {QPointF(start.right() + 5, y), QPointF(start.right() - 100, y),
              QPointF(start.right() - 150, y)});
    QCOMPARE(window->frame(), start);

    // The left edge works; the right edge stays pinned under the anchor.
    QWidget *left = edgeHandle(popover, "leftResizeEdge");
    dragEdge(left, QPointF(start.left() + 2, y), {QPointF(start.left() - 58, y)});
    // The pointer goes 60 points to the left, from 1034 to 974, so the width grows from 400 to
    // 460. The right edge stays at 972 + 460 = 1432.
    QCOMPARE(window->frame(), QRectF(1411 - (460 - 21), 26, 460, 310));

    // A later drag at the right edge is judged afresh, and refused again.
    const QRectF wider = window->frame();
    dragEdge(right, QPointF(wider.right() - 2, y), {QPointF(wider.right() - 60, y)});
    QCOMPARE(window->frame(), wider);
}

void TestRVPopover::widthStopsAtScreenRightEdge()
{
    FakeAnchor anchor(topAnchorAt(1000));
    RVPopover popover;
    popover.setAnchorToViewDuringResize(&anchor);
    popover.setContentViewController(makeContent(QSize(400, 300)));
    popover.showRelativeToRectOfAnchorView();
    RVPopoverWindow *window = popover.window();
    const QRectF start = window->frame();
    QCOMPARE(start, QRectF(811, 26, 400, 310));

    // Centred under the anchor, the body widens both ways: 500 more would take its right edge
    // to 1461, so it stops at the screen's edge, 858 wide, in one step.
    QWidget *right = edgeHandle(popover, "rightResizeEdge");
    const qreal y = start.center().y();
    dragEdge(right, QPointF(start.right() - 2, y), {QPointF(start.right() + 498, y)});
    // From the centre at 1011 to the screen's edge there are 1440 - 1011 = 429 points, so the
    // greatest width is twice that, 858. The 900 points asked for would need 450 on each side.
    QCOMPARE(window->frame(), QRectF(1011 - 429, 26, 858, 310));
}

void TestRVPopover::disabledResizingRefusesDrags()
{
    FakeAnchor anchor(topAnchorAt(1000));
    RVPopover popover;
    popover.setAnchorToViewDuringResize(&anchor);
    popover.setContentViewController(makeContent(QSize(400, 300)));
    popover.showRelativeToRectOfAnchorView();
    RVPopoverWindow *window = popover.window();
    const QRectF start = window->frame();
    QWidget *bottom = edgeHandle(popover, "freeResizeEdge");
    QVERIFY(bottom->isVisible());

    popover.setResizingEnabled(false);
    // Switched off twice on purpose: the calls are not counted, and the single call with true
    // further down must bring resizing back.
    popover.setResizingEnabled(false);
    QVERIFY(!bottom->isVisible());
    // Events sent this way reach a hidden widget too, so hiding the handle is not enough and the
    // drag itself must be refused.
    dragEdge(bottom, QPointF(start.center().x(), start.bottom() - 2),
             {QPointF(start.center().x(), start.bottom() + 100)});
    QCOMPARE(window->frame(), start);
    QVERIFY(!m_log.contains(QStringLiteral("DidEndLiveResizeNotification ") + from(&popover)));

    popover.setResizingEnabled(true);
    QVERIFY(bottom->isVisible());
    dragEdge(bottom, QPointF(start.center().x(), start.bottom() - 2),
             {QPointF(start.center().x(), start.bottom() + 98)});
    // The pointer moves 100 points, from 2 inside the edge to 98 beyond it, so the height goes
    // from 310 to 410.
    QCOMPARE(window->frame().size(), QSizeF(400, 410));
}

void TestRVPopover::endOfLiveResizeStoresSizeAndNotifies_data()
{
    QTest::addColumn<bool>("withContent");
    QTest::addColumn<QString>("saved");
    QTest::newRow("content") << true << QStringLiteral("{400, 400}");
    // Without content there is no size to store, but the delegate and the notification still
    // follow.
    QTest::newRow("no content") << false << QStringLiteral("-");
}

void TestRVPopover::endOfLiveResizeStoresSizeAndNotifies()
{
    QFETCH(bool, withContent);
    QFETCH(QString, saved);

    FakeAnchor anchor(topAnchorAt(1000));
    RVPopover popover;
    popover.setAnchorToViewDuringResize(&anchor);
    if (withContent)
        popover.setContentViewController(makeContent(QSize(400, 300)));
    RecordingDelegate delegate(&m_log);
    popover.setDelegate(&delegate);
    popover.showRelativeToRectOfAnchorView();
    RVPopoverWindow *window = popover.window();
    // Without content the first show does not take its size from a widget, so the frame is set by
    // hand to give both rows the same start.
    window->setFrame(window->frameForSize(QSizeF(400, 310)), true);
    const QRectF start = window->frame();
    m_log.clear();

    QWidget *bottom = edgeHandle(popover, "freeResizeEdge");
    dragEdge(bottom, QPointF(start.center().x(), start.bottom() - 2),
             {QPointF(start.center().x(), start.bottom() + 50),
              QPointF(start.center().x(), start.bottom() + 98)});

    // Two moves add up to 100 points of height. The top left corner stays, as the popover hangs
    // from the top.
    QCOMPARE(window->frame(), QRectF(start.topLeft(), QSizeF(400, 410)));
    // Stored before the delegate hears of it, and the notification comes last.
    QCOMPARE(m_log,
             QStringList({QStringLiteral("didEndLiveResize saved=") + saved,
                          QStringLiteral("DidEndLiveResizeNotification ") + from(&popover)}));
    // The stored size is that of the content, 400 high, and not that of the window, which has the
    // 10-point arrow band on top.
    if (withContent)
        QCOMPARE(sizeFromString(saved), QSizeF(400, 400));
}

void TestRVPopover::endOfLiveResizeGlidesToBetterPlace()
{
    FakeAnchor anchor(topAnchorAt(1200));
    RVPopover popover;
    popover.setAnchorToViewDuringResize(&anchor);
    popover.setContentViewController(makeContent(QSize(600, 300)));
    popover.showRelativeToRectOfAnchorView();
    RVPopoverWindow *window = popover.window();
    // Centred under x 1211, the body would reach 1211 + 300 = 1511, past the screen's 1440. With
    // the arrow at three quarters of the width it starts at 1211 - 450 = 761 and ends at 1361.
    QCOMPARE(window->frame(), QRectF(761, 26, 600, 310));
    QCOMPARE(window->popoverArrowPosition(), int(RVPopoverBackgroundView::ThreeQuarters));

    // Narrowed to 400 from the left edge: the arrow keeps its place during the drag.
    QWidget *left = edgeHandle(popover, "leftResizeEdge");
    const qreal y = 200;
    // Left unreleased, so that the frame can be checked while the drag is still going on. The
    // pointer moves 200 points to the right, which narrows 600 to 400.
    dragEdge(left, QPointF(763, y), {QPointF(863, y), QPointF(963, y)}, false);
    // Three quarters of the new width are 300, so the frame starts at 911. The right edge moves as
    // well, from 1361 to 1311, to keep the arrow under the anchor.
    QCOMPARE(window->frame(), QRectF(1211 - 300, 26, 400, 310));
    QCOMPARE(window->popoverArrowPosition(), int(RVPopoverBackgroundView::ThreeQuarters));

    // Ends the drag that dragEdge() left open, at the position of its last move, so that the size
    // does not change again.
    QMouseEvent release(QEvent::MouseButtonRelease, left->mapFromGlobal(QPointF(963, y)),
                        left->mapFromGlobal(QPointF(963, y)), QPointF(963, y), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(left, &release);

    // Centred now fits: the arrow moves at once, the window glides there.
    QCOMPARE(window->popoverArrowPosition(), int(RVPopoverBackgroundView::Centre));
    // No event loop has run since the release, so the window has not left its old place yet.
    // Centred, it would span 1211 - 200 = 1011 to 1411, which is within the screen.
    QCOMPARE(window->frame(), QRectF(911, 26, 400, 310));
    QTRY_COMPARE_WITH_TIMEOUT(window->frame(), QRectF(1011, 26, 400, 310), 10000);
}

void TestRVPopover::sheetPlacedWhereDelegateSays()
{
    FakeAnchor anchor(topAnchorAt(1000));
    RVPopover popover;
    popover.setAnchorToViewDuringResize(&anchor);
    popover.setContentViewController(makeContent(QSize(600, 400)));
    RecordingDelegate delegate(&m_log);
    delegate.sheetRect = QRectF(0, 50, 600, 0);
    popover.setDelegate(&delegate);
    popover.showRelativeToRectOfAnchorView();
    const QRectF frame = popover.window()->frame();

    // A dialog on a widget inside the content is a sheet of the popover too.
    QDialog sheet(popover.contentViewController());
    sheet.setWindowModality(Qt::WindowModal);
    sheet.resize(200, 100);
    sheet.open();

    // Offered just below the arrow band.
    QCOMPARE(delegate.proposedSheetRect, QRectF(0, 11, 600, 0));
    // Centred on the rectangle, window frame included, its top at the rectangle's top.
    const QRect placed = sheet.frameGeometry();
    // The delegate's rectangle counts from the window's top left corner. With the frame at (711,
    // 26), a sheet 200 points wide including its frame would be placed at x 711 + 200 = 911 and y
    // 26 + 50 = 76.
    QCOMPARE(placed.topLeft(),
             QPoint(qRound(frame.x() + (600 - placed.width()) / 2.0), qRound(frame.y()) + 50));
    QCOMPARE(popover.sheets(), QList<QWidget *> {&sheet});

    QDialog modeless(popover.windowWidget());
    modeless.show();
    QCOMPARE(popover.sheets(), QList<QWidget *> {&sheet});

    // Closing is enough to take the dialog off the list, although the object lives on until the
    // test returns.
    sheet.reject();
    QVERIFY(popover.sheets().isEmpty());
}

void TestRVPopover::undoKeysAskDelegatesUndoManager()
{
    FakeAnchor anchor(topAnchorAt(1000));
    RVPopover popover;
    popover.setAnchorToViewDuringResize(&anchor);
    auto *content = makeContent(QSize(600, 400));
    auto *field = new QLineEdit(content);
    auto *plain = new QWidget(content);
    // A plain QWidget accepts no focus by default, and the key presses are meant for a focused
    // widget that has no undo of its own.
    plain->setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(content);
    layout->addWidget(field);
    layout->addWidget(plain);
    popover.setContentViewController(content);
    RecordingDelegate delegate(&m_log);
    RecordingUndoManager manager;
    popover.showRelativeToRectOfAnchorView();
    QWidget *window = popover.windowWidget();
    // Focus and shortcuts depend on the window being active, so the keys wait for that.
    QVERIFY(QTest::qWaitForWindowActive(window));
    plain->setFocus();

    // Without a delegate there is nothing to undo.
    QTest::keyClick(plain, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(m_beeps->count, 1);

    popover.setDelegate(&delegate);
    delegate.undoManager = &manager;
    QTest::keyClick(plain, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(plain, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(manager.undos, 1);
    QCOMPARE(manager.redos, 1);

    manager.undoable = false;
    QTest::keyClick(plain, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(manager.undos, 1);
    // With canUndo() false the key is answered by a beep, and undo() is not called.
    QCOMPARE(m_beeps->count, 2);

    // A step refused for a reason is refused with an alert that tells it, not a beep.
    QStringList told;
    platform::Alert::setResponder([&told](const platform::Alert &alert) {
        told << alert.messageText() << alert.informativeText();
        return int(platform::Alert::FirstButtonReturn);
    });
    manager.refused = {QStringLiteral("Can’t Undo Copy"), QStringLiteral("Changed since.")};
    QTest::keyClick(plain, Qt::Key_Z, Qt::ControlModifier);
    // canUndo() is still false here, so a reason takes precedence over the plain beep: the alert
    // appears and the beep count stays at 2.
    QTRY_COMPARE(
        told, QStringList({QStringLiteral("Can’t Undo Copy"), QStringLiteral("Changed since.")}));
    platform::Alert::setResponder(nullptr);
    QCOMPARE(manager.undos, 1);
    QCOMPARE(m_beeps->count, 2);
    manager.refused = {};

    // A text field undoes its own typing.
    manager.undoable = true;
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("abc"));
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(field->text(), QString());
    // The manager could undo again by now, but its count stays at 1: the focused field took the
    // key for itself.
    QCOMPARE(manager.undos, 1);
}

void TestRVPopover::darkModeSwitchesPaletteAndBackground()
{
    FakeAnchor anchor(topAnchorAt(1000));
    RVPopover popover;
    popover.setAnchorToViewDuringResize(&anchor);
    QWidget *content = makeContent(QSize(600, 400));
    popover.setContentViewController(content);
    // Taken before the switch, to show at the end that leaving dark mode brings back the very same
    // text colour.
    const QColor lightText = QApplication::palette().color(QPalette::WindowText);
    QCOMPARE(popover.backgroundColor(), qbp_windowBackgroundColorLightMode());

    popover.setDarkModeEnabled(true);
    QCOMPARE(popover.backgroundColor(), qbp_windowBackgroundColorDarkMode());
    // The content inherits the dark palette: light text on a dark window.
    QVERIFY(content->palette().color(QPalette::WindowText).lightness() > 200);
    QVERIFY(content->palette().color(QPalette::Window).lightness() < 60);

    popover.setDarkModeEnabled(false);
    QCOMPARE(popover.backgroundColor(), qbp_windowBackgroundColorLightMode());
    QCOMPARE(content->palette().color(QPalette::WindowText), lightText);
}

void TestRVPopover::inlineRenameEndsWhenWindowDeactivates_data()
{
    QTest::addColumn<bool>("endEditing");
    QTest::newRow("ends the edit") << true;
    QTest::newRow("keeps the edit") << false;
}

void TestRVPopover::inlineRenameEndsWhenWindowDeactivates()
{
    QFETCH(bool, endEditing);
    FakeAnchor anchor(topAnchorAt(1000));
    RVPopover popover;
    popover.setAnchorToViewDuringResize(&anchor);
    auto *content = makeContent(QSize(600, 400));
    auto *field = new QLineEdit(content);
    popover.setContentViewController(content);
    popover.setShouldAutomaticallyEndFieldEditorEditingSessionWhenWindowResignsKey(endEditing);
    popover.showRelativeToRectOfAnchorView();
    QWidget *window = popover.windowWidget();
    QVERIFY(QTest::qWaitForWindowActive(window));
    field->setFocus();
    // focusWidget() of a window remembers the focused child while the window is inactive. It can
    // therefore tell, after the other window has taken over, whether the edit was really ended.
    QCOMPARE(window->focusWidget(), field);

    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    // The other window becoming active and this one ceasing to be so are awaited separately,
    // before the result is read.
    QTRY_VERIFY(!window->isActiveWindow());

    QCOMPARE(window->focusWidget() == field, !endEditing);
}

QTEST_MAIN(TestRVPopover)
#include "tst_rvpopover.moc"

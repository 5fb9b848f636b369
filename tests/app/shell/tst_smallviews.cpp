// The small shared views and controls: the background view's fill, the pull-down button that
// never looks pressed, the toolbar item's two images, raising a view above its siblings and the
// views that report the mouse entering and leaving.
#include "shell/MouseTrackingView.h"
#include "shell/MouseTrackingViewController.h"
#include "shell/NoHighlightPullDownButton.h"
#include "shell/RVView.h"
#include "shell/ToggleToolbarItem.h"
#include "shell/ViewExtras.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QMenu>
#include <QPalette>
#include <QPixmap>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// Each call makes a new pixmap and icon, so two results have different cache keys even when the
// colours are equal.
QIcon image(Qt::GlobalColor color)
{
    QPixmap pixmap(8, 8);
    pixmap.fill(color);
    return QIcon(pixmap);
}

// Records what a tracking view and its controller report.
class Recorder : public QObject,
                 public MouseTrackingViewDelegate,
                 public MouseTrackingViewControllerDelegate
{
public:
    void mouseTrackingViewDetectedMouseEnteredEvent(QEnterEvent *event,
                                                    MouseTrackingView *view) override
    {
        calls << QStringLiteral("entered");
        lastEvent = event;
        lastView = view;
    }
    void mouseTrackingViewDetectedMouseExitedEvent(QEvent *event, MouseTrackingView *view) override
    {
        calls << QStringLiteral("exited");
        lastEvent = event;
        lastView = view;
    }
    void mouseTrackingViewControllerDetectedMouseExitedEvent(
        QEvent *event, MouseTrackingViewController *controller) override
    {
        calls << QStringLiteral("controller exited");
        lastEvent = event;
        lastController = controller;
    }

    QStringList calls;
    // Kept only to compare addresses. The events live on the stack of the test that sends them.
    QEvent *lastEvent = nullptr;
    MouseTrackingView *lastView = nullptr;
    MouseTrackingViewController *lastController = nullptr;
};

// sendEvent delivers at once, so the recorder is already filled when this returns, and no real
// pointer has to move.
void enter(QWidget *widget, QEnterEvent *event)
{
    QApplication::sendEvent(widget, event);
}

} // namespace

class TestSmallViews : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void backgroundViewFillsWithItsColour();
    void pullDownButtonNeverLooksPressed();
    void toggleItemShowsTheImageOfItsState();
    void bringSubviewToFrontRaisesAndMoves();
    void trackingViewTellsItsDelegate();
    void trackingControllerPassesOnOnlyTheExit();
};

// Reads single pixels of the grabbed parent in three states: no colour set, blue set, and colour
// taken away again.
void TestSmallViews::backgroundViewFillsWithItsColour()
{
    // A red parent shows through wherever the view draws nothing.
    QWidget parent;
    parent.resize(40, 40);
    QPalette palette = parent.palette();
    palette.setColor(QPalette::Window, Qt::red);
    parent.setPalette(palette);
    parent.setAutoFillBackground(true);
    auto *view = new RVView(&parent);
    // Covers the pixels 10 to 29 in both directions, since 10 + 20 - 1 = 29.
    view->setGeometry(10, 10, 20, 20);
    QVERIFY(!view->mouseDownCanMoveWindow());

    QImage grabbed = parent.grab().toImage();
    // Before a colour is set the view must paint nothing, so its middle shows the parent's red.
    QCOMPARE(grabbed.pixelColor(20, 20), QColor(Qt::red));

    view->setBackgroundColor(QColor(0, 0, 255));
    QCOMPARE(view->backgroundColor(), QColor(0, 0, 255));
    grabbed = parent.grab().toImage();
    // The first and last pixel of the view, (10, 10) and (29, 29), must be blue, and (30, 30), the
    // first one outside, still red. Together they show that the fill reaches the edges and stops
    // there.
    QCOMPARE(grabbed.pixelColor(10, 10), QColor(0, 0, 255));
    QCOMPARE(grabbed.pixelColor(29, 29), QColor(0, 0, 255));
    QCOMPARE(grabbed.pixelColor(30, 30), QColor(Qt::red));

    // An invalid QColor means no fill: the view goes back to letting the parent through instead of
    // keeping the blue or painting black.
    view->setBackgroundColor(QColor());
    grabbed = parent.grab().toImage();
    QCOMPARE(grabbed.pixelColor(20, 20), QColor(Qt::red));
}

// Compares pictures of the button drawn up and down, because the pressed state itself may change
// as long as nothing of it is seen.
void TestSmallViews::pullDownButtonNeverLooksPressed()
{
    QMenu menu;
    menu.addAction(QStringLiteral("First"));
    NoHighlightPullDownButton button;
    button.setText(QStringLiteral("Actions"));
    button.setMenu(&menu);
    button.resize(90, 30);
    // The test never sets the popup mode, so the button must choose it by itself.
    QCOMPARE(button.popupMode(), QToolButton::InstantPopup);
    QVERIFY(!button.isHighlighted());

    const QImage normal = button.grab().toImage();
    // Sets the pressed state directly, without a mouse press that would open the menu and block
    // the test.
    button.setDown(true);
    QCOMPARE(button.grab().toImage(), normal);

    // An ordinary tool button does look pressed, so the comparison above can tell.
    QToolButton plain;
    // Set up with the same text, menu, popup mode and size as the button under test, so that the
    // class is the only difference.
    plain.setText(QStringLiteral("Actions"));
    plain.setMenu(&menu);
    plain.setPopupMode(QToolButton::InstantPopup);
    plain.resize(90, 30);
    const QImage plainNormal = plain.grab().toImage();
    plain.setDown(true);
    QVERIFY(plain.grab().toImage() != plainNormal);
}

// Copies of a QIcon keep its cache key, so comparing keys tells which of the two images the item
// shows without comparing pixels.
void TestSmallViews::toggleItemShowsTheImageOfItsState()
{
    ToggleToolbarItem item;
    const QIcon on = image(Qt::green);
    const QIcon off = image(Qt::gray);
    item.setActiveImage(on);
    item.setInactiveImage(off);

    item.setActiveState(true);
    QVERIFY(item.activeState());
    QCOMPARE(item.icon().cacheKey(), on.cacheKey());
    item.setActiveState(false);
    QVERIFY(!item.activeState());
    QCOMPARE(item.icon().cacheKey(), off.cacheKey());

    // No active image: the item shows none rather than keeping the inactive one.
    item.setActiveImage(QIcon());
    // The item was inactive and showed the grey image, so a null icon here proves that the change
    // of state replaced it.
    item.setActiveState(true);
    QVERIFY(item.activeState());
    QVERIFY(item.icon().isNull());
}

// childAt returns the topmost child at a point. All children cover the same area, so its answer at
// (25, 25) is the one in front.
void TestSmallViews::bringSubviewToFrontRaisesAndMoves()
{
    QWidget superview;
    superview.resize(50, 50);
    auto *first = new QWidget(&superview);
    auto *second = new QWidget(&superview);
    for (QWidget *child : {first, second})
        child->setGeometry(0, 0, 50, 50);
    // childAt passes over hidden children, and these two become visible only when their parent is
    // shown. The later sibling starts on top, which gives the raise something to change.
    superview.show();
    QCOMPARE(superview.childAt(25, 25), second);

    bringSubviewToFront(&superview, first);
    QCOMPARE(superview.childAt(25, 25), first);

    // A view from elsewhere moves in on top, keeping its shown or hidden state.
    QWidget elsewhere;
    auto *visitor = new QWidget(&elsewhere);
    visitor->setGeometry(0, 0, 50, 50);
    // Changing a widget's parent in Qt hides it, so the helper has to bring back a view that
    // nobody had hidden.
    bringSubviewToFront(&superview, visitor);
    QCOMPARE(visitor->parentWidget(), &superview);
    QVERIFY(!visitor->isHidden());
    QCOMPARE(superview.childAt(25, 25), visitor);

    auto *hiddenVisitor = new QWidget(&elsewhere);
    // Neither visitor is on screen, since their first parent is never shown. This explicit hide()
    // is what tells the second from the first, and it must outlast the move.
    hiddenVisitor->hide();
    bringSubviewToFront(&superview, hiddenVisitor);
    QCOMPARE(hiddenVisitor->parentWidget(), &superview);
    QVERIFY(hiddenVisitor->isHidden());
}

// Events are sent straight to the view, and the delegate must receive the very same event object
// and the view it came from.
void TestSmallViews::trackingViewTellsItsDelegate()
{
    MouseTrackingView view;
    auto recorder = std::make_unique<Recorder>();
    view.setDelegate(recorder.get());

    QEnterEvent entered(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    enter(&view, &entered);
    QCOMPARE(recorder->calls, QStringList {QStringLiteral("entered")});
    QCOMPARE(recorder->lastEvent, &entered);
    QCOMPARE(recorder->lastView, &view);

    QEvent left(QEvent::Leave);
    QApplication::sendEvent(&view, &left);
    QCOMPARE(recorder->calls, QStringList({QStringLiteral("entered"), QStringLiteral("exited")}));
    QCOMPARE(recorder->lastEvent, &left);

    // The delegate is held weakly.
    recorder.reset();
    // Destroying the recorder must clear the view's reference to it; a plain pointer would still
    // hold the old address here.
    QCOMPARE(view.delegate(), nullptr);
    // With no delegate left the event must pass without a call. There is nothing to compare: the
    // step fails by crashing.
    QApplication::sendEvent(&view, &left);
}

// Reports run from the view to the controller and from there to the recorder. Entering stops at
// the controller; leaving goes on, under the controller's own method and with the original event.
void TestSmallViews::trackingControllerPassesOnOnlyTheExit()
{
    MouseTrackingViewController controller;
    // The view is made on the first call of view(), not with the controller. Asking isViewLoaded()
    // must not create it, and a second view() must return the same one.
    QVERIFY(!controller.isViewLoaded());
    Recorder recorder;
    controller.setDelegate(&recorder);
    MouseTrackingView *view = controller.view();
    QVERIFY(controller.isViewLoaded());
    QCOMPARE(controller.view(), view);
    // The controller makes itself the view's delegate, so the test has only the controller's
    // delegate to set.
    QCOMPARE(view->delegate(), &controller);

    QEnterEvent entered(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    enter(view, &entered);
    QVERIFY(recorder.calls.isEmpty());

    QEvent left(QEvent::Leave);
    QApplication::sendEvent(view, &left);
    QCOMPARE(recorder.calls, QStringList {QStringLiteral("controller exited")});
    QCOMPARE(recorder.lastEvent, &left);
    QCOMPARE(recorder.lastController, &controller);
}

QTEST_MAIN(TestSmallViews)
#include "tst_smallviews.moc"

// The scroll view that can stop wheel scrolling: with scrolling off, the wheel moves neither the
// view (over its content or its scroll bar) nor an enclosing view, while code still scrolls it.
#include "shell/RVScrollView.h"

#include <QApplication>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QWheelEvent>

namespace {

// One notch of the wheel towards the bottom, delivered as one from the mouse would be: an event
// the target ignores goes on to its parents.
void turnWheel(QWidget *target)
{
    const QPointF pos(5, 5);
    QWheelEvent event(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::sendEvent(target, &event);
}

QWidget *tallContent(int height)
{
    auto *content = new QWidget;
    content->resize(100, height);
    return content;
}

} // namespace

class TestRVScrollView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wheelScrollsOnlyWhenEnabled_data();
    void wheelScrollsOnlyWhenEnabled();
    void disabledViewStillScrollsFromCode();
    void droppedWheelDoesNotScrollTheEnclosingView();
};

void TestRVScrollView::wheelScrollsOnlyWhenEnabled_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("overScrollBar");

    QTest::newRow("enabled, over the content") << true << false;
    QTest::newRow("enabled, over the scroll bar") << true << true;
    QTest::newRow("disabled, over the content") << false << false;
    QTest::newRow("disabled, over the scroll bar") << false << true;
}

void TestRVScrollView::wheelScrollsOnlyWhenEnabled()
{
    QFETCH(bool, enabled);
    QFETCH(bool, overScrollBar);

    RVScrollView view;
    QVERIFY(view.scrollingEnabled());
    view.resize(120, 100);
    view.setWidget(tallContent(1000));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setScrollingEnabled(enabled);

    QScrollBar *bar = view.verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), 0);
    turnWheel(overScrollBar ? static_cast<QWidget *>(bar) : view.viewport());
    QCOMPARE(bar->value() > 0, enabled);
}

void TestRVScrollView::disabledViewStillScrollsFromCode()
{
    RVScrollView view;
    view.resize(120, 100);
    QWidget *content = tallContent(1000);
    view.setWidget(content);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setScrollingEnabled(false);

    view.verticalScrollBar()->setValue(300);
    QCOMPARE(view.verticalScrollBar()->value(), 300);
    QCOMPARE(content->y(), -300);
    view.ensureVisible(0, 900);
    QVERIFY(view.verticalScrollBar()->value() > 300);
}

void TestRVScrollView::droppedWheelDoesNotScrollTheEnclosingView()
{
    QScrollArea outer;
    outer.resize(140, 200);
    auto *holder = tallContent(1000);
    auto *inner = new RVScrollView(holder);
    inner->setGeometry(0, 0, 120, 100);
    inner->setWidget(tallContent(1000));
    outer.setWidget(holder);
    outer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&outer));

    inner->setScrollingEnabled(false);
    turnWheel(inner->viewport());
    QCOMPARE(inner->verticalScrollBar()->value(), 0);
    QCOMPARE(outer.verticalScrollBar()->value(), 0);
}

QTEST_MAIN(TestRVScrollView)
#include "tst_rvscrollview.moc"

/*
 * Checks the popover's window on fake screens: where its frame lands for an anchor, where its
 * arrow points, and which pixels the callout paints and the window's mask keeps. Placement takes
 * two steps, frameForSize working out a rectangle and setFrame applying it, so the minimum size,
 * the anchor and the starting arrow position have to be set before them. The arrow position is an
 * input and a result: a row can start centred and end at another position. Slots ending in _data
 * supply the rows for the slot they are named after.
 */
#include "PopoverFixtures.h"

#include "shell/RVPopoverBackgroundView.h"
#include "shell/RVPopoverWindow.h"

#include <QImage>
#include <QRegion>
#include <QTest>

using namespace popoverfixtures;

class TestRVPopoverWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void calloutPlacement_data();
    void calloutPlacement();
    void anchorInLowerHalfHangsPopoverAbove();
    void withoutAnchorKeepsCentreAndTop();
    void arrowMiddle_data();
    void arrowMiddle();
    void calloutShape_data();
    void calloutShape();
};

// The anchor's centre lies at anchorX + 11. Unless the body is pushed back onto the screen,
// expectedX is that centre less the arrow's middle: 1000 gives 1011 - 200 = 811, and 1400 gives
// 1411 - 379 = 1032.
void TestRVPopoverWindow::calloutPlacement_data()
{
    QTest::addColumn<qreal>("anchorX");
    QTest::addColumn<qreal>("width");
    QTest::addColumn<int>("startPosition");
    QTest::addColumn<qreal>("expectedX");
    QTest::addColumn<qreal>("expectedWidth");
    QTest::addColumn<int>("expectedPosition");
    QTest::addColumn<qreal>("expectedArrowMiddle");

    QTest::newRow("centred arrow fits") << 1000.0 << 400.0 << 0 << 811.0 << 400.0 << 0 << 200.0;
    // Centred it would end at 1511, past the screen's 1440.
    QTest::newRow("three quarters") << 1200.0 << 600.0 << 0 << 761.0 << 600.0 << 2 << 450.0;
    // 40 points from the right edge, less than half the 394 minimum width.
    QTest::newRow("near the right end") << 1400.0 << 400.0 << 0 << 1032.0 << 400.0 << 1 << 379.0;
    // An icon in the screen's corner: hung from it the body would end at 1449, past the screen's
    // 1440, so it ends at the edge and the arrow's tip (1419) stays on the icon.
    QTest::newRow("near the right end, kept on screen")
        << 1417.0 << 400.0 << 0 << 1040.0 << 400.0 << 1 << 379.0;
    // Centred under the anchor the body would start at -269: narrowed to the minimum width it
    // would still start at -166, so it starts at the screen's left edge.
    QTest::newRow("narrowed, then kept on screen")
        << 20.0 << 600.0 << 1 << 0.0 << 394.0 << 0 << 197.0;
    // Same anchor and width as the row above; only the start position differs, and from 0 the body
    // keeps its 600 points instead of shrinking to 394.
    QTest::newRow("kept on screen at full width")
        << 20.0 << 600.0 << 0 << 0.0 << 600.0 << 0 << 300.0;
}

void TestRVPopoverWindow::calloutPlacement()
{
    QFETCH(qreal, anchorX);
    QFETCH(qreal, width);
    QFETCH(int, startPosition);
    QFETCH(qreal, expectedX);
    QFETCH(qreal, expectedWidth);
    QFETCH(int, expectedPosition);
    QFETCH(qreal, expectedArrowMiddle);

    // Declared first so that it is destroyed last: the anchor and the window go while the fake
    // screens still exist.
    FakeScreens screens;
    FakeAnchor anchor(topAnchorAt(anchorX));
    RVPopoverWindow window;
    window.setMinSize(QSizeF(394, 250));
    window.setAnchorToViewDuringResize(&anchor);
    window.backgroundView()->setPopoverArrowPosition(startPosition);

    window.setFrame(window.frameForSize(QSizeF(width, 300)), true);

    // The arrow's tip 2 points below the 24-point panel.
    QCOMPARE(window.frame(), QRectF(expectedX, 26, expectedWidth, 300));
    QCOMPARE(window.popoverArrowPosition(), expectedPosition);
    QCOMPARE(window.popoverArrowDirection(), int(RVPopoverBackgroundView::ArrowUp));
    QCOMPARE(window.backgroundView()->midXOfPopoverArrow(), expectedArrowMiddle);
    QCOMPARE(window.originForInnerPopoverContentView(), QPointF(0, 10));
}

// The anchor spans 876 to 900, so the body's bottom edge belongs at 874 and its top at 874 - 300 =
// 574. With the arrow band below the content, the content's origin is 0 rather than the 10 it has
// under an upward arrow.
void TestRVPopoverWindow::anchorInLowerHalfHangsPopoverAbove()
{
    FakeScreens screens({screen1440(QStringLiteral("Main"), 0, true)});
    FakeAnchor anchor(QRectF(1000, 876, 22, 24));
    RVPopoverWindow window;
    window.setMinSize(QSizeF(394, 250));
    window.setAnchorToViewDuringResize(&anchor);

    window.setFrame(window.frameForSize(QSizeF(400, 300)), true);

    // The arrow's tip 2 points above the bottom panel, the content above the arrow band.
    QCOMPARE(window.frame(), QRectF(811, 574, 400, 300));
    QCOMPARE(window.popoverArrowDirection(), int(RVPopoverBackgroundView::ArrowDown));
    QCOMPARE(window.originForInnerPopoverContentView(), QPointF(0, 0));
}

// The frame set here has its centre at x 300, so a width of 300 starts at 150 and one of 600 at 0.
// The top stays at 100 and a change of height moves only the bottom edge.
void TestRVPopoverWindow::withoutAnchorKeepsCentreAndTop()
{
    FakeScreens screens;
    RVPopoverWindow window;
    window.setFrame(QRectF(100, 100, 400, 300), true);

    QCOMPARE(window.frameForSize(QSizeF(300, 200)), QRectF(150, 100, 300, 200));
    QCOMPARE(window.frameForSize(QSizeF(600, 500)), QRectF(0, 100, 600, 500));
}

void TestRVPopoverWindow::arrowMiddle_data()
{
    QTest::addColumn<QRectF>("bounds");
    QTest::addColumn<int>("position");
    QTest::addColumn<qreal>("expected");

    QTest::newRow("centre") << QRectF(0, 0, 400, 300) << 0 << 200.0;
    QTest::newRow("near the right end") << QRectF(0, 0, 400, 300) << 1 << 379.0;
    QTest::newRow("three quarters") << QRectF(0, 0, 400, 300) << 2 << 300.0;
    // The same width starting at x 100 gives 350: 300 for the width plus half of the offset.
    QTest::newRow("three quarters, bounds off the origin")
        << QRectF(100, 0, 400, 300) << 2 << 350.0;
    QTest::newRow("unknown position is the centre") << QRectF(0, 0, 400, 300) << 7 << 200.0;
}

void TestRVPopoverWindow::arrowMiddle()
{
    QFETCH(QRectF, bounds);
    QFETCH(int, position);
    QFETCH(qreal, expected);
    QCOMPARE(RVPopoverBackgroundView::midXOfPopoverArrowForBoundsWithPopoverArrowPosition(bounds,
                                                                                          position),
             expected);
}

// The band holding the arrow is 10 points high, at the top for direction 0 and at the bottom for
// 1. Points inside it are filled only at the arrow; (395, 12) and (395, 285) lie just outside the
// band and belong to the body.
void TestRVPopoverWindow::calloutShape_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("position");
    QTest::addColumn<QList<QPoint>>("filled");
    QTest::addColumn<QList<QPoint>>("clear");

    // A 400 × 300 body.
    QTest::newRow("arrow up, centred") << 0 << 0 << QList<QPoint> {{200, 3}, {5, 295}, {395, 12}}
                                       << QList<QPoint> {{5, 5}, {395, 5}, {150, 3}};
    QTest::newRow("arrow up, near the right end")
        << 0 << 1 << QList<QPoint> {{379, 3}, {200, 150}} << QList<QPoint> {{200, 5}, {395, 5}};
    QTest::newRow("arrow down, three quarters")
        << 1 << 2 << QList<QPoint> {{300, 296}, {5, 5}, {395, 285}}
        << QList<QPoint> {{100, 295}, {395, 295}, {200, 296}};
}

void TestRVPopoverWindow::calloutShape()
{
    QFETCH(int, direction);
    QFETCH(int, position);
    QFETCH(QList<QPoint>, filled);
    QFETCH(QList<QPoint>, clear);

    FakeScreens screens;
    RVPopoverWindow window;
    window.setFrame(QRectF(100, 100, 400, 300), true);
    RVPopoverBackgroundView *body = window.backgroundView();
    body->setPopoverArrowDirection(direction);
    body->setPopoverArrowPosition(position);
    body->setBackgroundColor(Qt::red);

    QImage painted(body->size(), QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::transparent);
    // Empty flags leave out the window background and the children that render draws by default,
    // so the pixels come from the body's own painting alone.
    body->render(&painted, QPoint(), QRegion(), QWidget::RenderFlags());
    // Offscreen there is no compositing manager: the window is cut to the callout.
    const QRegion mask = window.mask();

    // Alpha has to be exactly 255 here and exactly 0 below, so a new point must keep away from the
    // callout's blended edges. One point serves both image and mask because no drawer shifts the
    // body inside the window.
    for (const QPoint &point : filled) {
        QVERIFY2(qAlpha(painted.pixel(point)) == 255, qPrintable(QTest::toString(point)));
        QVERIFY2(mask.contains(point), qPrintable(QTest::toString(point)));
    }
    for (const QPoint &point : clear) {
        QVERIFY2(qAlpha(painted.pixel(point)) == 0, qPrintable(QTest::toString(point)));
        QVERIFY2(!mask.contains(point), qPrintable(QTest::toString(point)));
    }
}

QTEST_MAIN(TestRVPopoverWindow)
#include "tst_rvpopoverwindow.moc"

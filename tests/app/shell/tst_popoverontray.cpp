// The popover on a real X server with a window manager and a panel at the top: it lands where it
// was placed, takes the focus, and shows the callout (cut out by its mask, as nothing composites).
#include "PopoverFixtures.h"

#include "shell/ColorExtras.h"
#include "shell/RVPopover.h"
#include "shell/RVPopoverBackgroundView.h"
#include "shell/RVPopoverWindow.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

using namespace popoverfixtures;

namespace {

QRgb screenPixel(QPoint global)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen->grabWindow(0, global.x(), global.y(), 1, 1).toImage().pixel(0, 0) | 0xff000000;
}

} // namespace

class TestPopoverOnTray : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void showsUnderAnchorWithCallout();
};

void TestPopoverOnTray::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    clearPopoverSettings();
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server");
}

void TestPopoverOnTray::showsUnderAnchorWithCallout()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect geometry = screen->geometry();
    const int panel = screen->availableGeometry().top() - geometry.top();
    // An icon 40 points from the right edge, in the panel band.
    FakeAnchor anchor(QRectF(geometry.right() + 1 - 40, geometry.top(), 24, std::max(panel, 24)));

    RVPopover popover;
    popover.setAnchorToViewDuringResize(&anchor);
    auto *content = new QWidget;
    content->resize(400, 300);
    popover.setContentViewController(content);
    popover.showRelativeToRectOfAnchorView();

    RVPopoverWindow *window = popover.window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->popoverArrowPosition(), int(RVPopoverBackgroundView::NearRightEnd));
    const QRect frame = window->frame().toRect();
    QCOMPARE(frame.topLeft(),
             QPoint(int(anchor.rect->center().x()) - 379, int(anchor.rect->bottom()) + 2));
    // The window manager leaves it where it was put, and it takes the focus.
    QTRY_COMPARE(window->geometry(), frame);
    QTRY_VERIFY(window->isActiveWindow());

    const QRgb light = qbp_windowBackgroundColorLightMode().rgb();
    const int middle = frame.left() + 379;
    // The arrow's tip and the body are drawn; beside the arrow the desktop shows through.
    QTRY_COMPARE(screenPixel(QPoint(middle, frame.top() + 4)), light);
    QTRY_COMPARE(screenPixel(QPoint(frame.left() + 5, frame.bottom() - 5)), light);
    QVERIFY(screenPixel(QPoint(frame.left() + 5, frame.top() + 3)) != light);
}

QTEST_MAIN(TestPopoverOnTray)
#include "tst_popoverontray.moc"

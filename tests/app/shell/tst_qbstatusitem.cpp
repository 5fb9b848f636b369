// What the status item offers the popover as its anchor, how it tells of moves, and the
// fallback button's place, clicks and context menu.
#include "StatusItemTestSupport.h"

#include "shell/QBFallbackStatusItem.h"
#include "shell/QBStatusBarButton.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>

using namespace statusitemtest;

namespace {

// The primary screen of 1920 by 1080 with a panel as named, and a second screen right of it
// with a 30-pixel panel at the top.
QList<ScreenFrame> screensWithPanel(const QString &panel)
{
    QRect available(0, 0, 1920, 1080);
    if (panel == QLatin1String("top"))
        available = QRect(0, 28, 1920, 1052);
    else if (panel == QLatin1String("bottom"))
        available = QRect(0, 0, 1920, 1040);
    else if (panel == QLatin1String("left"))
        available = QRect(48, 0, 1872, 1080);
    return {{QStringLiteral("primary"), QRect(0, 0, 1920, 1080), available},
            {QStringLiteral("second"), QRect(1920, 0, 1280, 1024), QRect(1920, 30, 1280, 994)}};
}

} // namespace

class TestQBStatusItem : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void anchorIsTheIconOrTheClickInThePanel_data();
    void anchorIsTheIconOrTheClickInThePanel();
    void noAnchorBeforeAnyClickWithoutGeometry();
    void geometryChangesAreToldAsMovesAndScreenChanges();

    void fallbackButtonSitsAtTheTopRightOfThePrimaryScreen_data();
    void fallbackButtonSitsAtTheTopRightOfThePrimaryScreen();
    void fallbackButtonClickAndContextMenu();
};

void TestQBStatusItem::anchorIsTheIconOrTheClickInThePanel_data()
{
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QRect>("icon");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QRectF>("anchor");
    QTest::addColumn<QString>("screen");

    const QRect none;
    const QString primary = QStringLiteral("primary");
    QTest::newRow("icon geometry") << QStringLiteral("top") << QRect(1700, 2, 22, 22)
                                   << QPoint(500, 500) << QRectF(1700, 2, 22, 22) << primary;
    QTest::newRow("panel at the top")
        << QStringLiteral("top") << none << QPoint(1000, 10) << QRectF(988, 0, 24, 28) << primary;
    // A click that reached the icon is in its panel; its height is what counts.
    QTest::newRow("panel at the bottom") << QStringLiteral("bottom") << none << QPoint(800, 1060)
                                         << QRectF(788, 1040, 24, 40) << primary;
    QTest::newRow("no panel") << QStringLiteral("none") << none << QPoint(640, 0)
                              << QRectF(628, 0, 24, 1) << primary;
    QTest::newRow("panel at the side only")
        << QStringLiteral("left") << none << QPoint(20, 400) << QRectF(8, 0, 24, 1) << primary;
    QTest::newRow("at the right edge")
        << QStringLiteral("top") << none << QPoint(1915, 5) << QRectF(1896, 0, 24, 28) << primary;
    QTest::newRow("on the second screen") << QStringLiteral("top") << none << QPoint(2500, 12)
                                          << QRectF(2488, 0, 24, 30) << QStringLiteral("second");
}

void TestQBStatusItem::anchorIsTheIconOrTheClickInThePanel()
{
    QFETCH(QString, panel);
    QFETCH(QRect, icon);
    QFETCH(QPoint, pointer);
    QFETCH(QRectF, anchor);
    QFETCH(QString, screen);

    ScreensFixture screens(screensWithPanel(panel));
    FakeStatusItem item;
    item.geometry = icon;
    item.clickAt(screens.environment, pointer);
    // Where the pointer goes later does not matter.
    screens.environment.setCursorPosition(QPoint(3000, 900));

    QVERIFY(item.anchorRectOnScreen());
    QCOMPARE(*item.anchorRectOnScreen(), anchor);
    QCOMPARE(item.anchorWidth(), anchor.width());
    QCOMPARE(item.screenName(), screen);
}

void TestQBStatusItem::noAnchorBeforeAnyClickWithoutGeometry()
{
    ScreensFixture screens(screensWithPanel(QStringLiteral("top")));
    FakeStatusItem item;
    // The hot key clicks before any click on the icon: the popover uses its substitute point.
    item.performClick();
    QVERIFY(!item.anchorRectOnScreen());
    QVERIFY(item.screenName().isEmpty());
    QCOMPARE(item.anchorWidth(), qreal(QBStatusItem::DefaultIconWidth));

    // A width seen once is kept while the icon is off screen.
    item.geometry = QRect(1700, 2, 20, 22);
    item.lookAtGeometry();
    item.geometry = QRect();
    QCOMPARE(item.anchorWidth(), 20.0);
}

void TestQBStatusItem::geometryChangesAreToldAsMovesAndScreenChanges()
{
    ScreensFixture screens(screensWithPanel(QStringLiteral("top")));
    FakeStatusItem item;
    QSignalSpy moves(&item, &QBStatusItem::moved);
    QSignalSpy screenChanges(&item, &QBStatusItem::screenChanged);

    item.geometry = QRect(1700, 2, 22, 22);
    item.lookAtGeometry();
    QCOMPARE(moves.size(), 0);
    item.lookAtGeometry();
    QCOMPARE(moves.size(), 0);
    // Another icon joined the tray.
    item.geometry = QRect(1676, 2, 22, 22);
    item.lookAtGeometry();
    QCOMPARE(moves.size(), 1);
    QCOMPARE(screenChanges.size(), 0);
    // The tray went to the other screen.
    item.geometry = QRect(3000, 4, 22, 22);
    item.lookAtGeometry();
    QCOMPARE(moves.size(), 2);
    QCOMPARE(screenChanges.size(), 1);
    // Off screen for a while: nothing to tell.
    item.geometry = QRect();
    item.lookAtGeometry();
    QCOMPARE(moves.size(), 2);
}

void TestQBStatusItem::fallbackButtonSitsAtTheTopRightOfThePrimaryScreen_data()
{
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QPoint>("topLeft");
    const int left = 1920 - QBFallbackStatusItem::ButtonSize.width();
    QTest::newRow("no panel") << QStringLiteral("none") << QPoint(left, 0);
    // Below a panel at the top, so that it hides none of the panel's items.
    QTest::newRow("panel at the top") << QStringLiteral("top") << QPoint(left, 28);
    QTest::newRow("panel at the bottom") << QStringLiteral("bottom") << QPoint(left, 0);
}

void TestQBStatusItem::fallbackButtonSitsAtTheTopRightOfThePrimaryScreen()
{
    QFETCH(QString, panel);
    QFETCH(QPoint, topLeft);
    ScreensFixture screens(screensWithPanel(panel));
    QCOMPARE(QBFallbackStatusItem::buttonFrameOnPrimaryScreen(),
             QRect(topLeft, QBFallbackStatusItem::ButtonSize));
}

void TestQBStatusItem::fallbackButtonClickAndContextMenu()
{
    QBFallbackStatusItem item;
    QBStatusBarButton *button = item.button();
    QVERIFY(button->isVisible());
    QVERIFY(button->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(button->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(button->windowType(), Qt::Tool);
    QCOMPARE(item.iconGeometry(), button->frameGeometry());
    QCOMPARE(item.image(), QStringLiteral("DrawerMenuBarIcon"));

    QMenu menu;
    menu.addAction(QStringLiteral("Quit"));
    item.setContextMenu(&menu);
    QSignalSpy clicks(&item, &QBStatusItem::clicked);
    QTest::mouseClick(button, Qt::RightButton);
    QTRY_VERIFY(menu.isVisible());
    QCOMPARE(clicks.size(), 0);
    menu.hide();

    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicks.size(), 1);
    QVERIFY(item.pointerAtActivation());
    QVERIFY(!menu.isVisible());

    item.setVisible(false);
    QVERIFY(item.iconGeometry().isEmpty());
}

QTEST_MAIN(TestQBStatusItem)
#include "tst_qbstatusitem.moc"

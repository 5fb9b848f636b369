// The tray icon in a real tray (trayer, under openbox): the tray takes it in, a click on it
// toggles the popover, a right-click opens the context menu and leaves the popover alone.
#include "StatusItemTestSupport.h"

#include "shell/QBPopoverMenuBarItemPositionSynchronizer.h"
#include "shell/QBTrayStatusItem.h"

#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

#include <chrono>
#include <optional>

using namespace statusitemtest;

namespace {

constexpr int Timeout = 10000;

bool clickWith(int button, const QPoint &at)
{
    return QProcess::execute(QStringLiteral("xdotool"),
                             {QStringLiteral("mousemove"), QString::number(at.x()),
                              QString::number(at.y()), QStringLiteral("click"),
                              QString::number(button)}) == 0;
}

// In the tray, not at the corner where an icon sits before a tray takes it in.
bool isInTheTray(const QRect &frame)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return !frame.isEmpty() && frame.topLeft() != QPoint(0, 0) && screen.contains(frame);
}

} // namespace

class TestQBTrayStatusItem : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void trayTakesTheIconIn();
    void iconsPlaceIsHeardOfWithoutPolling();
    void clickTogglesAndRightClickOpensTheMenu();
};

void TestQBTrayStatusItem::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("needs xdotool (scripts/setup installs it)");
    QVERIFY2(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, Timeout),
             "needs a tray (scripts/xvfb-run --tray starts trayer)");
}

void TestQBTrayStatusItem::trayTakesTheIconIn()
{
    std::unique_ptr<QBStatusItem> item(QBStatusItem::createForDesktop());
    QVERIFY(qobject_cast<QBTrayStatusItem *>(item.get()));
    QVERIFY(!item->button());
    auto *tray = static_cast<QBTrayStatusItem *>(item.get());
    bool replaced = false;
    connect(item.get(), &QBStatusItem::replacementNeeded, this, [&replaced] { replaced = true; });
    // Until the tray has it, the icon has no place; once it has, nothing more is asked of the
    // tray.
    std::optional<QRect> placedAt;
    bool followedAfterPlace = true;
    connect(item.get(), &QBStatusItem::tookItsPlace, this, [&] {
        placedAt = item->iconGeometry();
        followedAfterPlace = tray->isFollowingEmbedding();
    });
    QVERIFY(item->isTakingItsPlace() || isInTheTray(item->iconGeometry()));
    QTRY_VERIFY_WITH_TIMEOUT(placedAt, Timeout);
    QVERIFY2(isInTheTray(*placedAt),
             qPrintable(QStringLiteral("placed at %1,%2").arg(placedAt->x()).arg(placedAt->y())));
    QVERIFY(!followedAfterPlace);
    QVERIFY(!item->isTakingItsPlace());
    QCOMPARE(item->screenName(), QGuiApplication::primaryScreen()->name());
    QCOMPARE(item->anchorRectOnScreen().value_or(QRectF()), QRectF(item->iconGeometry()));
    QCOMPARE(item->image(), QStringLiteral("DrawerMenuBarIcon"));
    // A tray that took the icon in keeps it: no fallback button, and nothing left that could
    // bring one when the time for the tray is up.
    QVERIFY(!replaced);
    QVERIFY(!tray->isFollowingEmbedding());
    QVERIFY(isInTheTray(item->iconGeometry()));
}

void TestQBTrayStatusItem::iconsPlaceIsHeardOfWithoutPolling()
{
    // A popover waiting for the icon shows once the icon has its place: the tray's taking it in
    // is heard from the X server, not found at the next look.
    QBTrayStatusItem item(nullptr, std::chrono::hours(1));
    std::optional<QRect> placedAt;
    connect(&item, &QBStatusItem::tookItsPlace, this, [&] { placedAt = item.iconGeometry(); });
    QTRY_VERIFY_WITH_TIMEOUT(placedAt, Timeout);
    QVERIFY2(isInTheTray(*placedAt),
             qPrintable(QStringLiteral("placed at %1,%2").arg(placedAt->x()).arg(placedAt->y())));
    QVERIFY(!item.isFollowingEmbedding());
}

void TestQBTrayStatusItem::clickTogglesAndRightClickOpensTheMenu()
{
    FakePopover popover;
    FakeDetector detector;
    QBStatusItem *item = QBStatusItem::createForDesktop();
    popover.anchorItem = item;
    QBPopoverMenuBarItemPositionSynchronizer synchronizer(&popover, item, &detector);
    QMenu menu;
    menu.addAction(QStringLiteral("Quit"));
    item->setContextMenu(&menu);
    QTRY_VERIFY_WITH_TIMEOUT(isInTheTray(item->iconGeometry()), 5000);
    const QPoint centre = item->iconGeometry().center();

    QVERIFY(clickWith(1, centre));
    QTRY_COMPARE_WITH_TIMEOUT(popover.shows, 1, Timeout);
    QVERIFY(popover.isShown());
    QVERIFY(item->pointerAtActivation());

    QVERIFY(clickWith(3, centre));
    QTRY_VERIFY_WITH_TIMEOUT(menu.isVisible(), Timeout);
    QVERIFY(popover.isShown());
    QCOMPARE(popover.shows, 1);
    QVERIFY(popover.performCloseSenders.isEmpty());
    menu.hide();

    // The right-click in between keeps this from being a double click: it closes the popover.
    QVERIFY(clickWith(1, centre));
    QTRY_VERIFY_WITH_TIMEOUT(!popover.isShown(), Timeout);
    QCOMPARE(popover.performCloseSenders.size(), 1);
}

QTEST_MAIN(TestQBTrayStatusItem)
#include "tst_qbtraystatusitem.moc"

// The tab strip: how the buttons share the width and overflow (the geometry of every piece), the
// scroll targets of the two scroll buttons and their enabled states, selection and its scrolling,
// closing with the delegate's consent, the lookups, and theme changes.
#include "TabStripTestSupport.h"

#include "tabs/LHTabBarViewAddNewTabButton.h"
#include "tabs/LHTabBarViewButtonContainerView.h"
#include "tabs/LHTabBarViewButtonDragPasteboardItem.h"

#include "platform/desktop/Sound.h"

#include <QMenu>
#include <QPropertyAnimation>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

using namespace tabtests;

namespace {

// The height of the strip and of the pieces laid out along it.
constexpr qreal H = 22;

// Asks whether the widget itself was hidden, not whether it is on screen, so the answer does not
// depend on the window being shown. A null widget counts as not shown.
bool isShown(const QWidget *widget)
{
    return widget && !widget->isHidden();
}

// Counts the paint events of a widget tree.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *root)
    {
        // The filter goes on the root and all its present descendants. Widgets created later are
        // not counted, so the strip must be complete before the counter is made.
        root->installEventFilter(this);
        const QList<QWidget *> children = root->findChildren<QWidget *>();
        for (QWidget *child : children)
            child->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // The events are only watched; returning true would stop the widgets from painting.
        return false;
    }
};

// Runs three rounds because handling one event may post another, for example a layout that then
// asks for a repaint.
void settlePaints()
{
    // Repaints are posted update requests; serving the posted events delivers every one asked for.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace

class TestTabBarViewButtonStrip : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void layoutSharesTheWidthOrOverflows_data();
    void layoutSharesTheWidthOrOverflows();
    void zeroWidthOverflowsToTheMinimum();
    void closingTheLastTabReplacesOnlyTheLines();
    void linesFollowTheVisibleWidthAndStayWhenScrolled();
    void scrollTargets_data();
    void scrollTargets();
    void scrollButtonsFollowTheFirstAndLastButtons();
    void selectionScrollsTheButtonIntoView();
    void selectingTheSelectedItemDoesNotScroll();
    void clickingAButtonSelectsThroughTheTabView();
    void closingAsksTheDelegateAndRunsTheSequence();
    void lookups();
    void addButtonReachesTheDelegate();
    void themeChangeSwitchesLinesAndEqualThemeRepaintsNothing();
    void draggedTabTypeIsAlwaysRegistered();
};

void TestTabBarViewButtonStrip::layoutSharesTheWidthOrOverflows_data()
{
    QTest::addColumn<qreal>("width");
    QTest::addColumn<int>("tabs");
    QTest::addColumn<bool>("hideAdd");
    QTest::addColumn<QRectF>("scrollView");
    QTest::addColumn<qreal>("buttonWidth");
    QTest::addColumn<qreal>("containerWidth");
    QTest::addColumn<QRectF>("addButton");
    // Empty rectangles: the overflow buttons are hidden.
    QTest::addColumn<QRectF>("leftButton");
    QTest::addColumn<QRectF>("rightButton");
    QTest::addColumn<QRectF>("listButton");
    QTest::addColumn<bool>("rightSeparator");

    // The add button takes 26 of the 326 points, which leaves 300, or 150 for each tab. It starts
    // at 299 and is 27 wide, so it still ends at 326.
    QTest::newRow("two tabs share 300, the add button overlaps by a point")
        << 326.0 << 2 << false << QRectF(0, 0, 300, H) << 150.0 << 300.0 << QRectF(299, 0, 27, H)
        << QRectF() << QRectF() << QRectF() << false;
    // 600 - 26 = 574, and 574 / 3 = 191.3 rounds up to 192. Three of those need 576, so the scroll
    // view reaches 2 points beyond the start of the add button at 574.
    QTest::newRow("three tabs round up and widen the scroll view")
        << 600.0 << 3 << false << QRectF(0, 0, 576, H) << 192.0 << 576.0 << QRectF(574, 0, 26, H)
        << QRectF() << QRectF() << QRectF() << false;
    // 574 / 8 = 71.75 is below the 100-point minimum, so the tabs keep 100 and the container grows
    // to 800. The scroll view gets what the other pieces leave: 600 - 3 * 25 - 27 = 498.
    QTest::newRow("eight tabs overflow")
        << 600.0 << 8 << false << QRectF(25, 0, 498, H) << 100.0 << 800.0 << QRectF(548, 0, 27, H)
        << QRectF(0, 0, 25, H) << QRectF(523, 0, 25, H) << QRectF(575, 0, 25, H) << false;
    // The hidden add button has no width, and its 27 points go to the scroll view: 498 + 27 = 525.
    // The right scroll button now meets the list button directly and draws the separator itself.
    QTest::newRow("eight tabs overflow, add button hidden")
        << 600.0 << 8 << true << QRectF(25, 0, 525, H) << 100.0 << 800.0 << QRectF(575, 0, 0, H)
        << QRectF(0, 0, 25, H) << QRectF(550, 0, 25, H) << QRectF(575, 0, 25, H) << true;
}

void TestTabBarViewButtonStrip::layoutSharesTheWidthOrOverflows()
{
    QFETCH(qreal, width);
    QFETCH(int, tabs);
    QFETCH(bool, hideAdd);
    QFETCH(QRectF, scrollView);
    QFETCH(qreal, buttonWidth);
    QFETCH(qreal, containerWidth);
    QFETCH(QRectF, addButton);
    QFETCH(QRectF, leftButton);
    QFETCH(QRectF, rightButton);
    QFETCH(QRectF, listButton);
    QFETCH(bool, rightSeparator);

    // The strip starts empty and the tabs come one by one, so the final layout has to follow from
    // the additions and not from a resize.
    StripFixture f(width);
    f.strip->setHideAddNewTabButton(hideAdd);
    for (int i = 0; i < tabs; ++i)
        f.addTab(QStringLiteral("Tab %1").arg(i));
    LHTabBarViewButtonStrip *strip = f.strip;

    QCOMPARE(f.frame(strip->scrollView()), scrollView);
    QCOMPARE(f.frame(strip->tabButtonsContainerView()), QRectF(0, 0, containerWidth, H));
    // The buttons stand side by side without gaps; rounding is taken up by the container's width,
    // not by one odd button.
    for (int i = 0; i < tabs; ++i)
        QCOMPARE(f.frame(f.button(i)), QRectF(i * buttonWidth, 0, buttonWidth, H));
    QCOMPARE(f.frame(strip->addNewTabButton()), addButton);
    QCOMPARE(isShown(strip->addNewTabButton()), !hideAdd);

    // The row's left button decides for all three overflow buttons, as they appear and go
    // together. Frames of hidden ones are not compared, since they may hold anything.
    const bool overflowing = !leftButton.isEmpty();
    QCOMPARE(isShown(strip->scrollLeftIndicatorButton()), overflowing);
    QCOMPARE(isShown(strip->scrollRightIndicatorButton()), overflowing);
    QCOMPARE(isShown(strip->listAllTabsPopUpButton()), overflowing);
    if (overflowing) {
        QCOMPARE(f.frame(strip->scrollLeftIndicatorButton()), leftButton);
        QCOMPARE(f.frame(strip->scrollRightIndicatorButton()), rightButton);
        QCOMPARE(f.frame(strip->listAllTabsPopUpButton()), listButton);
        QCOMPARE(strip->scrollRightIndicatorButton()->drawLineSeperatorOnRightEdge(),
                 rightSeparator);
    }
}

void TestTabBarViewButtonStrip::zeroWidthOverflowsToTheMinimum()
{
    // A strip with no width still gives its tab the minimum of 100 instead of a zero or negative
    // width.
    StripFixture f(0, 1);
    QCOMPARE(f.frame(f.button(0)), QRectF(0, 0, 100, H));
    QCOMPARE(f.strip->tabButtonsContainerView()->width(), 100);

    // Growing the strip ends the overflow: the one tab takes the whole width.
    f.setWidth(326);
    QCOMPARE(f.frame(f.button(0)), QRectF(0, 0, 300, H));
    QVERIFY(!isShown(f.strip->scrollLeftIndicatorButton()));
}

void TestTabBarViewButtonStrip::closingTheLastTabReplacesOnlyTheLines()
{
    // Two tabs that overflow their 300 points.
    StripFixture f(326, 2);
    // Two tabs now need 2 * 400 = 800 points where 300 are free, so changing the minimum has to
    // lay the strip out again.
    f.strip->setMinWidthForTabButtons(400);
    QVERIFY(isShown(f.strip->listAllTabsPopUpButton()));
    QVERIFY(f.strip->performCloseTabViewItem(f.item(0)));
    // One tab of 400 is still wider than 300, so the strip goes on overflowing with a container of
    // one button.
    QCOMPARE(f.strip->tabButtonsContainerView()->size(), QSize(400, 22));

    QVERIFY(f.strip->performCloseTabViewItem(f.item(0)));
    QCOMPARE(f.strip->numberOfTabViewButtons(), 0);
    QCOMPARE(f.strip->firstTabViewItem(), nullptr);

    // The overflow state and the container stay as they were; the lines span the scroll view.
    QVERIFY(isShown(f.strip->scrollLeftIndicatorButton()));
    QVERIFY(isShown(f.strip->listAllTabsPopUpButton()));
    QCOMPARE(f.strip->tabButtonsContainerView()->size(), QSize(400, 22));
    QCOMPARE(f.frame(f.strip->scrollView()), QRectF(0, 0, 300, H));
    // The top line is expected at y = 22 - 1 = 21 and the bottom line at y = 0. Both are 300 wide
    // like the scroll view, not 400 like the container.
    QCOMPARE(f.frame(f.strip->topLineView()), QRectF(0, H - 1, 300, 1));
    QCOMPARE(f.frame(f.strip->bottomLineView()), QRectF(0, 0, 300, 1));
}

void TestTabBarViewButtonStrip::linesFollowTheVisibleWidthAndStayWhenScrolled()
{
    StripFixture f(600, 8);
    LHTabBarViewButtonContainerViewBottomLine *top = f.strip->topLineView();
    // The lines belong to the scroll view and not to the container that moves inside it, which is
    // why scrolling leaves them in place.
    QCOMPARE(top->parentWidget(), f.strip->scrollView());
    QCOMPARE(f.frame(top), QRectF(0, H - 1, 498, 1));
    f.scrollTo(200);
    QCOMPARE(f.strip->boundsOriginX(), 200.0);
    QCOMPARE(f.frame(top), QRectF(0, H - 1, 498, 1));
    // The light theme draws the top line only.
    QVERIFY(isShown(top));
    QVERIFY(!isShown(f.strip->bottomLineView()));
}

void TestTabBarViewButtonStrip::scrollTargets_data()
{
    QTest::addColumn<bool>("right");
    QTest::addColumn<qreal>("scroll");
    QTest::addColumn<int>("target");
    QTest::addColumn<qreal>("origin");

    // Twelve 100-point buttons seen through 498 points.
    QTest::newRow("left: first visible cut off at 5 goes to 4") << false << 520.0 << 4 << 400.0;
    // A whole first button sends the target two back, from 5 to 3. A cut one, as in the row above,
    // sends it one back. The target then becomes the leftmost visible button, so the origin is 3 *
    // 100 = 300.
    QTest::newRow("left: 5 whole at the left edge goes to 3") << false << 500.0 << 3 << 300.0;
    QTest::newRow("left: 1 cut off goes to 0") << false << 150.0 << 0 << 0.0;
    QTest::newRow("left: at the start stays on 0") << false << 0.0 << 0 << 0.0;
    // Button 4 ends at 500 and the view at 498, and those 2 points are forgiven. The target 6 ends
    // at 700, and its right edge meets the view's: 700 - 498 = 202.
    QTest::newRow("right: 4 whole at the edge goes to 6") << true << 0.0 << 6 << 202.0;
    // The view ends at 97 + 498 = 595, so 5 points of button 5 are missing. That is too much to
    // count as seen, and the target is 6 instead of 7.
    QTest::newRow("right: 5 out by 5 points goes to 6") << true << 97.0 << 6 << 202.0;
    QTest::newRow("right: 5 out by 2 points counts as seen, goes to 7")
        << true << 100.0 << 7 << 302.0;
    // The view ends at 1148, inside button 11, and there is no button after it. The furthest
    // origin is 1200 - 498 = 702.
    QTest::newRow("right: the last one at the edge is the target") << true << 650.0 << 11 << 702.0;
}

void TestTabBarViewButtonStrip::scrollTargets()
{
    QFETCH(bool, right);
    QFETCH(qreal, scroll);
    QFETCH(int, target);
    QFETCH(qreal, origin);

    StripFixture f(600, 12);
    f.scrollTo(scroll);
    // Makes sure the starting point was reached exactly and not clamped, since the target depends
    // on it.
    QCOMPARE(f.strip->boundsOriginX(), scroll);
    LHTabBarViewButton *found = right ? f.strip->rightScrollTarget() : f.strip->leftScrollTarget();
    // The target is read before the action runs, because the scrolling changes which buttons are
    // visible and so the answer.
    QCOMPARE(f.strip->buttons().indexOf(found), target);

    if (right)
        f.strip->scrollRightButtonAction();
    else
        f.strip->scrollLeftButtonAction();
    QCOMPARE(f.strip->scrollAnimation()->duration(), 250);
    // The scroll is animated, so the origin is polled until it arrives. The long limit is for slow
    // machines; the duration itself is checked above.
    QTRY_COMPARE_WITH_TIMEOUT(f.strip->boundsOriginX(), origin, 10000);
}

void TestTabBarViewButtonStrip::scrollButtonsFollowTheFirstAndLastButtons()
{
    StripFixture f(600, 8);
    QVERIFY(!f.strip->canScrollLeft());
    QVERIFY(f.strip->canScrollRight());
    f.scrollTo(150);
    QVERIFY(f.strip->canScrollLeft());
    QVERIFY(f.strip->canScrollRight());
    // 302 is the end of the way: 800 points of buttons less the 498 visible.
    f.scrollTo(302);
    QVERIFY(f.strip->canScrollLeft());
    QVERIFY(!f.strip->canScrollRight());

    // Once the tabs fit again the scroll buttons are gone, and with them the scrolling.
    for (int i = 0; i < 4; ++i)
        QVERIFY(f.strip->performCloseTabViewItem(f.item(0)));
    // Four tabs share 574 points at more than 143 each, well over the minimum of 100, so nothing
    // is left to scroll to.
    QVERIFY(!f.strip->canScrollLeft());
    QVERIFY(!f.strip->canScrollRight());
}

void TestTabBarViewButtonStrip::selectionScrollsTheButtonIntoView()
{
    StripFixture f(600, 8);
    f.tabView.selectTabViewItem(f.item(7));
    QCOMPARE(f.strip->selectedTabButton(), f.button(7));
    QVERIFY(f.button(7)->isSelected());
    // Cut off on the right: its right edge meets the visible right edge.
    QTRY_COMPARE_WITH_TIMEOUT(f.strip->boundsOriginX(), 302.0, 10000);

    f.tabView.selectTabViewItem(f.item(1));
    QVERIFY(!f.button(7)->isSelected());
    QVERIFY(f.button(1)->isSelected());
    // Cut off on the left: it becomes the leftmost visible button.
    QTRY_COMPARE_WITH_TIMEOUT(f.strip->boundsOriginX(), 100.0, 10000);

    // A whole visible button does not move the strip.
    f.tabView.selectTabViewItem(f.item(3));
    // Waiting for the animation to stop gives a scroll started by mistake the time to show itself
    // in the origin.
    QTRY_COMPARE(f.strip->scrollAnimation()->state(), QAbstractAnimation::Stopped);
    QCOMPARE(f.strip->boundsOriginX(), 100.0);
}

void TestTabBarViewButtonStrip::selectingTheSelectedItemDoesNotScroll()
{
    StripFixture f(600, 8);
    f.tabView.selectTabViewItem(f.item(7));
    QTRY_COMPARE_WITH_TIMEOUT(f.strip->boundsOriginX(), 302.0, 10000);
    // Moves the selected button out of view by hand, so that a scroll back to it could not go
    // unnoticed.
    f.scrollTo(0);
    f.strip->selectTabViewItem(f.item(7));
    // Checked without waiting: the selection must not even have started the animation.
    QCOMPARE(f.strip->scrollAnimation()->state(), QAbstractAnimation::Stopped);
    QCOMPARE(f.strip->boundsOriginX(), 0.0);
    QCOMPARE(f.strip->listAllTabsPopUpButton()->selectedMenuItem()->text(),
             QStringLiteral("Tab 7"));
}

void TestTabBarViewButtonStrip::clickingAButtonSelectsThroughTheTabView()
{
    StripFixture f(326, 2);
    f.tabView.selectTabViewItem(f.item(0));
    // Drops the entry of the selection made above, so the log holds what the clicks cause.
    f.tabView.log.clear();

    // Meta stands for the other system's Control: the click is left for the context menu.
    QTest::mouseClick(f.button(1), Qt::LeftButton, Qt::MetaModifier, QPoint(100, 11));
    QVERIFY(f.tabView.log.isEmpty());
    QTest::mouseClick(f.button(1), Qt::RightButton, {}, QPoint(100, 11));
    QVERIFY(f.tabView.log.isEmpty());
    // The selected tab is not selected again.
    QTest::mouseClick(f.button(0), Qt::LeftButton, {}, QPoint(100, 11));
    QVERIFY(f.tabView.log.isEmpty());

    QTest::mouseClick(f.button(1), Qt::LeftButton, {}, QPoint(100, 11));
    // The strip does not select on its own: the click goes to the tab view, and the strip follows
    // its choice.
    QCOMPARE(f.tabView.log, QStringList {QStringLiteral("select Tab 1")});
    QCOMPARE(f.strip->selectedTabButton(), f.button(1));
    QVERIFY(!f.button(0)->isSelected());
}

void TestTabBarViewButtonStrip::closingAsksTheDelegateAndRunsTheSequence()
{
    StripFixture f(600, 3);
    f.tabView.selectTabViewItem(f.item(0));
    int beeps = 0;
    platform::setBeepHandlerForTesting([&beeps] { ++beeps; });

    // Refused: a beep, and everything stays.
    f.delegate.canClose = false;
    f.button(1)->closeButtonAction();
    QCOMPARE(beeps, 1);
    QCOMPARE(f.strip->numberOfTabViewButtons(), 3);
    // Closing from code asks the delegate just as the button does, and reports the refusal by
    // returning false.
    QVERIFY(!f.strip->performCloseTabViewItem(f.item(1)));
    QCOMPARE(f.delegate.calls,
             QStringList({QStringLiteral("canClose Tab 1"), QStringLiteral("canClose Tab 1")}));

    // Allowed: will-close before the button goes, the tab view's removal, then did-close.
    f.delegate.canClose = true;
    f.delegate.calls.clear();
    f.tabView.log.clear();
    // Kept as a pointer, because after the closing index 0 names the next tab.
    TabItem *closed = f.item(0);
    f.button(0)->closeButtonAction();
    // The button counts fix the order: three buttons while will-close runs, two when did-close
    // does.
    QCOMPARE(f.delegate.calls,
             QStringList({QStringLiteral("canClose Tab 0"),
                          QStringLiteral("willClose Tab 0 (3 buttons)"),
                          QStringLiteral("didClose Tab 0 (2 buttons)")}));
    // The tab view chose the next selection, and the strip followed.
    QCOMPARE(f.tabView.log,
             QStringList({QStringLiteral("remove Tab 0"), QStringLiteral("select Tab 1")}));
    QCOMPARE(f.strip->indexOfTabViewItem(closed), -1);
    QCOMPARE(f.strip->selectedTabButton(), f.button(0));
    QCOMPARE(f.strip->listAllTabsPopUpButton()->numberOfItems(), 2);
    // Closing lays the strip out again: 574 / 2 = 287 for each of the two tabs left.
    QCOMPARE(f.frame(f.button(1)), QRectF(287, 0, 287, H));

    // An item the strip does not hold.
    TabItem stranger;
    // An unknown item is refused on closing and ignored on removal, so the count stays at 2.
    QVERIFY(!f.strip->performCloseTabViewItem(&stranger));
    f.strip->removeTabViewItem(&stranger);
    QCOMPARE(f.strip->numberOfTabViewButtons(), 2);
    platform::setBeepHandlerForTesting({});
}

void TestTabBarViewButtonStrip::lookups()
{
    StripFixture f(600);
    QObject controller;
    TabItem *a = f.addTab(QStringLiteral("A"));
    TabItem *c = f.addTab(QStringLiteral("C"));
    // Made here and not by the fixture, to give it an identifier and a controller that the lookups
    // can find.
    auto b = std::make_unique<TabItem>(QVariant(QStringLiteral("b-id")));
    b->setLabel(QStringLiteral("B"));
    b->setViewController(&controller);
    f.tabView.add(b.get());
    // Added last but placed in the middle, so a lookup that follows the order of adding would be
    // caught.
    f.strip->insertTabViewItemAtIndex(b.get(), 1);

    QCOMPARE(f.strip->tabViewItems(), (QList<TabItem *> {a, b.get(), c}));
    QCOMPARE(f.strip->firstTabViewItem(), a);
    QCOMPARE(f.strip->lastTabViewItem(), c);
    QCOMPARE(f.strip->indexOfTabViewItem(c), 2);
    QCOMPARE(f.strip->indexOfTabViewItemWithIdentifier(QStringLiteral("b-id")), 1);
    QCOMPARE(f.strip->indexOfTabViewItemWithIdentifier(QStringLiteral("none")), -1);
    QCOMPARE(f.strip->indexOfTabViewItemForViewController(&controller), 1);
    // An object that is no tab's controller answers -1.
    QCOMPARE(f.strip->indexOfTabViewItemForViewController(&f.host), -1);
    QCOMPARE(f.strip->tabViewItemAtIndex(1), b.get());
    // A position out of range answers null instead of failing.
    QCOMPARE(f.strip->tabViewItemAtIndex(3), nullptr);
    QCOMPARE(f.strip->tabViewItemAtIndex(-1), nullptr);
    // The list-all menu keeps the strip's order.
    const QList<QAction *> entries =
        f.strip->listAllTabsPopUpButton()->tabsMenuformRepresentation()->actions();
    QCOMPARE(entries.at(1)->text(), QStringLiteral("B"));

    // The button under a point and under the pointer.
    const QPointF middleOfB(f.button(1)->geometry().center());
    // The centre is in the container's coordinates. It serves as a point in the strip because the
    // scroll view starts at 0 and nothing is scrolled.
    QCOMPARE(f.strip->tabBarViewButtonAtPoint(middleOfB), f.button(1));
    QCOMPARE(f.strip->tabViewItemForEvent(f.strip->mapToGlobal(middleOfB)), b.get());
    // The three buttons end at 3 * 192 = 576, so 590 lies over the add button and no tab answers.
    QCOMPARE(f.strip->tabViewItemForEvent(f.strip->mapToGlobal(QPointF(590, 11))), nullptr);
    // `b` belongs to this function and is destroyed before the fixture, so the strip must let go
    // of it first.
    f.strip->removeTabViewItem(b.get());
}

void TestTabBarViewButtonStrip::addButtonReachesTheDelegate()
{
    StripFixture f(326, 2);
    QTest::mouseClick(f.strip->addNewTabButton()->innerButton(), Qt::LeftButton);
    // The mouse click and the call from code take the same way to the delegate, hence two equal
    // entries.
    f.strip->performClickAddNewTabButtonAction();
    QCOMPARE(f.delegate.calls,
             QStringList({QStringLiteral("addNewTab"), QStringLiteral("addNewTab")}));

    f.strip->setEnableAddNewTabButton(false);
    QVERIFY(!f.strip->enableAddNewTabButton());
    QTest::mouseClick(f.strip->addNewTabButton()->innerButton(), Qt::LeftButton);
    // Still two calls: the click on the disabled button did not get through.
    QCOMPARE(f.delegate.calls.size(), 2);
}

void TestTabBarViewButtonStrip::themeChangeSwitchesLinesAndEqualThemeRepaintsNothing()
{
    StripFixture f(600, 8);
    // A window that is not exposed does not paint, and a count of zero would then prove nothing.
    QVERIFY(QTest::qWaitForWindowExposed(&f.host));
    QVERIFY(isShown(f.strip->topLineView()));
    QVERIFY(!isShown(f.strip->bottomLineView()));
    settlePaints();

    // Installed after the first paints have been served, so they are not counted.
    PaintCounter counter(&f.host);
    // A new theme object equal to the one in use: the strip has to compare the themes themselves
    // and not their addresses.
    f.strip->setTabBarTheme(QBTabBarViewTheme::make());
    settlePaints();
    QCOMPARE(counter.count, 0);

    f.strip->setTabBarTheme(QBTabBarViewThemeDarkMode::make());
    QVERIFY(isShown(f.strip->topLineView()));
    QVERIFY(isShown(f.strip->bottomLineView()));
    // Shows that the counter does see repaints, which gives the zero counts before and after their
    // meaning.
    QTRY_VERIFY(counter.count > 0);
    // Every piece took the theme, the list button too, which began with the default one.
    const QString dark = QStringLiteral("QBTabBarViewThemeDarkMode");
    QCOMPARE(f.button(3)->tabBarTheme()->uniqueThemeName(), dark);
    QCOMPARE(f.strip->addNewTabButton()->tabBarTheme()->uniqueThemeName(), dark);
    QCOMPARE(f.strip->scrollLeftIndicatorButton()->tabBarTheme()->uniqueThemeName(), dark);
    QCOMPARE(f.strip->listAllTabsPopUpButton()->tabBarTheme()->uniqueThemeName(), dark);
    QCOMPARE(f.strip->bottomLineView()->tabBarTheme()->uniqueThemeName(), dark);
    QCOMPARE(f.strip->scrollView()->viewport()->palette().color(QPalette::Window),
             QBTabBarViewThemeDarkMode().unselectedTabColor());

    settlePaints();
    // Starts again from zero to repeat the equal-theme check with the dark theme in use.
    counter.count = 0;
    f.strip->setTabBarTheme(QBTabBarViewThemeDarkMode::make());
    settlePaints();
    QCOMPARE(counter.count, 0);
}

void TestTabBarViewButtonStrip::draggedTabTypeIsAlwaysRegistered()
{
    StripFixture f(326);
    const QString own = QString::fromLatin1(LHTabBarViewButtonDragPasteboardType);
    QCOMPARE(f.strip->registeredDraggedTypes(), QStringList {own});
    // The caller's list leaves the strip's own type out, and it is appended at the end.
    f.strip->registerForDraggedTypes({QStringLiteral("text/uri-list")});
    QCOMPARE(f.strip->registeredDraggedTypes(),
             QStringList({QStringLiteral("text/uri-list"), own}));
    // When the caller names the own type, it keeps its place in the list and is not added a second
    // time.
    f.strip->registerForDraggedTypes({own, QStringLiteral("text/uri-list")});
    QCOMPARE(f.strip->registeredDraggedTypes(),
             QStringList({own, QStringLiteral("text/uri-list")}));
}

QTEST_MAIN(TestTabBarViewButtonStrip)
#include "tst_lhtabbarviewbuttonstrip.moc"

// The add, scroll and list-all buttons: their sizes and inner parts, the list button's image
// frame, its menu kept in step with the tabs (titles shown as typed), choosing an entry, and where
// the menu opens.
#include "TabStripTestSupport.h"

#include "tabs/LHTabBarViewAddNewTabButton.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace tabtests;

// Builds the small buttons alone or as parts of a strip made by StripFixture, and compares what
// they report with literal values or with the theme's own images. Tests of a lone button hand it a
// theme or a frame directly. The menu tests go through the strip and its tab view, so that adding,
// renaming, selecting and closing tabs reach the list button by way of the strip. Each test makes
// its own widgets on the stack, so none depends on what another left behind.
class TestTabBarSmallButtons : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void addButtonIsASquareItsInnerButtonFills();
    void scrollButtonsShowTheirDirectionAndRepeat();
    void listImageFrame_data();
    void listImageFrame();
    void listButtonDimsWhileDisabled();
    void menuFollowsTheTabs();
    void choosingAnEntrySelectsItsTabUnlessSelected();
    void menuOpensLeftwardsBelowTheButton();
};

void TestTabBarSmallButtons::addButtonIsASquareItsInnerButtonFills()
{
    QWidget host;
    host.resize(100, 100);
    LHTabBarViewAddNewTabButton button(QBTabBarViewTheme::make(), &host);
    QCOMPARE(button.size(), QSize(26, 26));
    QCOMPARE(button.innerButton()->geometry(), QRect(0, 0, 26, 26));
    // The inner button must follow each new frame of the outer one. Its geometry is relative to
    // the button, so its origin stays 0, 0 although the frame starts at x 10.
    lhtb_setFrame(&button, QRectF(10, 0, 27, 22));
    QCOMPARE(button.innerButton()->geometry(), QRect(0, 0, 27, 22));

    QSignalSpy triggered(&button, &LHTabBarViewAddNewTabButton::triggered);
    button.performClick();
    QCOMPARE(triggered.size(), 1);
    // The call through QWidget:: further down passes over the button's own isEnabled, which is how
    // one object can give two different answers.
    button.setEnabled(false);
    QVERIFY(!button.isEnabled());
    // The view stays enabled; only its action is off.
    QVERIFY(button.QWidget::isEnabled());
}

void TestTabBarSmallButtons::scrollButtonsShowTheirDirectionAndRepeat()
{
    // The first argument is the direction: 0 gives the left image, 1 the right one.
    LHTabBarViewScrollOverflowButton left(0, {});
    LHTabBarViewScrollOverflowButton right(1, {});
    QCOMPARE(right.size(), QSize(25, 25));
    // QIcon has no equality operator, so cache keys are compared. They match only if both sides
    // share one icon's data, so the image functions must hand out the same icon each time.
    QCOMPARE(right.image().cacheKey(), lhtb_scrollRightImage().cacheKey());
    QCOMPARE(left.image().cacheKey(), lhtb_scrollLeftImage().cacheKey());
    QVERIFY(right.innerButton()->autoRepeat());

    // A new theme gives the image afresh, by direction.
    right.setImage(QIcon());
    right.setTabBarTheme(QBTabBarViewTheme::make());
    QCOMPARE(right.image().cacheKey(), lhtb_scrollRightImage().cacheKey());
}

void TestTabBarSmallButtons::listImageFrame_data()
{
    QTest::addColumn<QSizeF>("imageSize");
    QTest::addColumn<QRectF>("frame");
    // Only the height is centred: (22 - 24) / 2 = -1, so the image reaches one point above and one
    // below the button. The width of 24 starts at x 0 and leaves the spare point on the right.
    QTest::newRow("24 by 24: flush left, centred") << QSizeF(24, 24) << QRectF(0, -1, 24, 24);
    QTest::newRow("no size: fills the button") << QSizeF(0, 0) << QRectF(0, 0, 25, 22);
}

void TestTabBarSmallButtons::listImageFrame()
{
    QFETCH(QSizeF, imageSize);
    QFETCH(QRectF, frame);
    QWidget host;
    host.resize(100, 100);
    LHTabBarViewListAllTabsPopUpButton button({}, QRectF(0, 0, 25, 22), &host);
    button.setTabBarTheme(std::make_shared<ListImageTheme>(imageSize));
    lhtb_setFrame(&button, QRectF(0, 0, 25, 22));
    QCOMPARE(lhtb_frame(button.displayImageView()), frame);
}

void TestTabBarSmallButtons::listButtonDimsWhileDisabled()
{
    LHTabBarViewListAllTabsPopUpButton button;
    QCOMPARE(button.alphaValue(), 1.0);
    button.setEnabled(false);
    QCOMPARE(button.alphaValue(), 0.5);
    // A disabled button opens nothing.
    button.popUpMenu();
    QVERIFY(!button.highlight());
    button.setEnabled(true);
    QCOMPARE(button.alphaValue(), 1.0);
}

void TestTabBarSmallButtons::menuFollowsTheTabs()
{
    StripFixture f(600, 3);
    LHTabBarViewListAllTabsPopUpButton *list = f.strip->listAllTabsPopUpButton();
    // Reads the menu anew at each call, so a comparison sees the entries as they are at that
    // moment.
    auto titles = [list] {
        QStringList result;
        const QList<QAction *> actions = list->tabsMenuformRepresentation()->actions();
        for (QAction *action : actions)
            result.append(action->text());
        return result;
    };
    QCOMPARE(titles(), QStringList({"Tab 0", "Tab 1", "Tab 2"}));

    // A folder name with "&" shows as it is, not as a mnemonic.
    f.item(1)->setLabel(QStringLiteral("Tom & Jerry"));
    // QAction takes a single "&" as the mark of a shortcut letter, so the entry's text must hold
    // it doubled. iconText strips such marks and gives the typed title back.
    QCOMPARE(titles(), QStringList({"Tab 0", "Tom && Jerry", "Tab 2"}));
    QCOMPARE(list->tabsMenuformRepresentation()->actions().at(1)->iconText(),
             QStringLiteral("Tom & Jerry"));

    TabItem *inserted = f.addTab(QStringLiteral("Inserted"));
    f.strip->removeTabViewItem(inserted);
    f.strip->insertTabViewItemAtIndex(inserted, 0);
    QCOMPARE(titles(), QStringList({"Inserted", "Tab 0", "Tom && Jerry", "Tab 2"}));

    // The check mark sits on the selected tab only.
    f.tabView.selectTabViewItem(f.item(2));
    // Two selections in a row: the mark set by the first must be taken off by the second, or the
    // count below would be 2.
    f.tabView.selectTabViewItem(f.item(3));
    int checked = 0;
    for (QAction *action : list->tabsMenuformRepresentation()->actions())
        checked += action->isChecked() ? 1 : 0;
    QCOMPARE(checked, 1);
    QCOMPARE(list->selectedMenuItem()->text(), QStringLiteral("Tab 2"));

    // A closed tab's entry goes, and its later renames reach nothing.
    TabItem *closed = f.item(1);
    // Item 1 is "Tab 0" here, since the insertion at 0 moved the older tabs up by one.
    QVERIFY(f.strip->performCloseTabViewItem(closed));
    QCOMPARE(titles(), QStringList({"Inserted", "Tom && Jerry", "Tab 2"}));
    closed->setLabel(QStringLiteral("Renamed"));
    QCOMPARE(list->numberOfItems(), 3);
    // An item that never had an entry is ignored, and the count stays at 3.
    TabItem stranger;
    list->removeTabViewItem(&stranger);
    QCOMPARE(list->numberOfItems(), 3);
}

void TestTabBarSmallButtons::choosingAnEntrySelectsItsTabUnlessSelected()
{
    StripFixture f(600, 3);
    LHTabBarViewListAllTabsPopUpButton *list = f.strip->listAllTabsPopUpButton();
    f.tabView.selectTabViewItem(f.item(1));
    // Cleared after the first selection, so the log holds only what the triggers cause.
    f.tabView.log.clear();
    const QList<QAction *> actions = list->tabsMenuformRepresentation()->actions();

    // Triggering a checkable action can flip its mark, so the entry of the tab already selected
    // could lose it. The mark must stay on, and no new selection may be logged.
    actions.at(1)->trigger();
    QVERIFY(f.tabView.log.isEmpty());
    QVERIFY(actions.at(1)->isChecked());
    QCOMPARE(f.strip->selectedTabButton(), f.button(1));

    actions.at(2)->trigger();
    QCOMPARE(f.tabView.log, QStringList {QStringLiteral("select Tab 2")});
    QCOMPARE(f.strip->selectedTabButton(), f.button(2));
    QVERIFY(actions.at(2)->isChecked());
    QVERIFY(!actions.at(1)->isChecked());
}

void TestTabBarSmallButtons::menuOpensLeftwardsBelowTheButton()
{
    StripFixture f(600, 8);
    f.host.move(100, 100);
    QVERIFY(QTest::qWaitForWindowExposed(&f.host));
    LHTabBarViewListAllTabsPopUpButton *list = f.strip->listAllTabsPopUpButton();
    QVERIFY(list->isVisible());

    QRect menuGeometry;
    bool highlightedWhileOpen = false;
    // The click below returns only once the menu has closed, so the look at the open menu is
    // queued before it and runs while the menu is up. The close at the end is what lets the click
    // return.
    QTimer::singleShot(0, list, [&] {
        QMenu *menu = list->tabsMenuformRepresentation();
        QTRY_VERIFY(menu->isVisible());
        menuGeometry = menu->geometry();
        highlightedWhileOpen = list->highlight();
        menu->close();
    });
    QTest::mouseClick(list, Qt::LeftButton);
    QVERIFY(highlightedWhileOpen);
    QVERIFY(!list->highlight());
    // The anchor lies 3 points below the button's bottom right corner. QRect::right() is left +
    // width - 1, hence the + 1: a menu whose last column is 319 ends at 320.
    const QPoint anchor = list->mapToGlobal(QPoint(list->width(), list->height() + 3));
    QCOMPARE(menuGeometry.right() + 1, anchor.x());
    QCOMPARE(menuGeometry.top(), anchor.y());
}

QTEST_MAIN(TestTabBarSmallButtons)
#include "tst_tabbarsmallbuttons.moc"

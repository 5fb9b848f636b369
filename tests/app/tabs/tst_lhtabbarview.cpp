// The tab bar: its build and layout, selection with wrap-around and its validation, index
// lookups, the class-wide spring-loading duration and the unspring rule, themes, the context
// menu, and the tab keys as the application's key hook sees them.
#include "TabBarTestSupport.h"

#include "platform/desktop/Sound.h"
#include "platform/runtime/NotificationCenter.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStandardPaths>
#include <QTest>

using namespace tabtests;

namespace {

// Counts the key presses, other than modifier keys', that reach a widget.
class KeyRecorder : public QObject
{
public:
    int presses = 0;

protected:
    // Returns false on both paths, so the filter only counts and the widget still handles the
    // event as usual.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        // The modifier keys' own presses are not the keys under test.
        const int key = static_cast<QKeyEvent *>(event)->key();
        // QTest::keyClick sends a press of its own for each modifier held. Without this test,
        // Ctrl+T would count as two presses and the totals checked below would be wrong.
        if (key != Qt::Key_Control && key != Qt::Key_Shift && key != Qt::Key_Alt &&
            key != Qt::Key_Meta)
            ++presses;
        return false;
    }
};

} // namespace

// Each test builds its own bar, so selection, order and hot keys do not carry over between tests.
// The class-wide duration and the beep handler belong to the whole process, so the tests that
// change them set them again before they end.
class TestLHTabBarView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the tests, and points QStandardPaths at test locations, so that nothing
    // here reads or writes the user's own settings through it.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void zeroFrameBuildThenFirstLayout()
    {
        QWidget host;
        auto *bar = new LHTabBarView(&host);
        const qreal tabH = bar->tabBarTheme()->recommendedTabHeight();
        // The bar has been given no frame yet, so these are the sizes its parts are built with: 50
        // wide, the strip as high as the theme recommends and the tab view 50 high.
        QCOMPARE(bar->tabViewButtonStrip()->size(), QSize(50, int(tabH)));
        QCOMPARE(bar->internalTabView()->size(), QSize(50, 50));

        // The frames are y-up, so the strip at the top of the bar has the larger y. Were the
        // theme's height 22, the strip would start at y 178 and the tab view would fill 0 to 178.
        lhtb_setFrame(bar, QRectF(0, 0, 300, 200));
        QCOMPARE(lhtb_frame(bar->tabViewButtonStrip()), QRectF(0, 200 - tabH, 300, tabH));
        QCOMPARE(lhtb_frame(bar->internalTabView()), QRectF(0, 0, 300, 200 - tabH));
        QCOMPARE(bar->contentRect(), QRectF(0, 0, 300, 200 - tabH));

        // Hidden, the strip gives the tab view the whole bar.
        bar->toggleTabBar();
        QVERIFY(bar->isTabBarHidden());
        QCOMPARE(lhtb_frame(bar->internalTabView()), QRectF(0, 0, 300, 200));
    }

    void itemsReachStripAndTabViewAndShowTheirViews()
    {
        BarFixture f({QStringLiteral("A"), QStringLiteral("B")});
        // Declared after the fixture, so they are destroyed before it. A widget still in the tab
        // view's stack then takes itself out of its parent, which would otherwise try to delete an
        // object on the stack.
        QWidget viewA, viewB;
        f.tab(QStringLiteral("A"))->setView(&viewA);
        TabItem *c = f.addTab(QStringLiteral("C"));
        c->setView(&viewB);
        // The first tab added is selected.
        QCOMPARE(f.selected(), QStringLiteral("A"));
        // Selection has to reach both halves of the bar: the tab view shows the item's widget, and
        // the strip marks the button of the same item.
        f.bar->selectTabViewItem(c);
        QCOMPARE(f.bar->internalTabView()->currentWidget(), &viewB);
        QCOMPARE(f.strip()->selectedTabButton()->tabViewItem(), c);
        // Closing the selected tab selects another; the view leaves the stack.
        QVERIFY(f.bar->performCloseTabViewItem(c));
        QCOMPARE(f.bar->numberOfTabViewItems(), 2);
        QCOMPARE(f.order(), QStringLiteral("A,B"));
        // Closing a tab hands its view back without a parent and does not delete it, so the view's
        // owner stays responsible for it.
        QVERIFY(viewB.parent() == nullptr);
        QVERIFY(!f.selected().isEmpty());
    }

    // "selected" and "expected" are indexes before and after the action. With three tabs, next
    // from 2 gives 0 and previous from 0 gives 2. With one tab the action is disabled and the
    // index stays 0.
    void selectNextAndPrevious_data()
    {
        QTest::addColumn<int>("tabs");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("next from the middle") << 3 << 1 << "selectNextTab:" << 2 << true;
        QTest::newRow("next wraps from the last") << 3 << 2 << "selectNextTab:" << 0 << true;
        QTest::newRow("previous wraps from the first")
            << 3 << 0 << "selectPreviousTab:" << 2 << true;
        QTest::newRow("previous from the last") << 3 << 2 << "selectPreviousTab:" << 1 << true;
        QTest::newRow("next with one tab") << 1 << 0 << "selectNextTab:" << 0 << false;
        QTest::newRow("previous with one tab") << 1 << 0 << "selectPreviousTab:" << 0 << false;
    }
    void selectNextAndPrevious()
    {
        QFETCH(int, tabs);
        QFETCH(int, selected);
        QFETCH(QString, action);
        QFETCH(int, expected);
        QFETCH(bool, enabled);
        QStringList labels;
        for (int i = 0; i < tabs; ++i)
            labels.append(QString(QChar('A' + i)));
        BarFixture f(labels);
        f.bar->selectTabViewItemAtIndex(selected);
        // The hot key serves here only as an item that carries an action name, which is what the
        // validation looks at. Its key "x" is never pressed.
        LHTabBarViewHotKey key(QStringLiteral("x"), 0);
        key.setAction(action);
        QCOMPARE(f.bar->validateUserInterfaceItem(key), enabled);
        // True is expected in the one-tab rows as well, where validation has just said no.
        // Performing an action by name therefore does not check validation; a caller that cares
        // must ask first.
        QVERIFY(f.bar->performAction(action));
        QCOMPARE(f.bar->indexOfTabViewItem(f.bar->selectedTabViewItem()), expected);
    }

    // Wrap-around follows the order on screen, not the order the tabs were added in.
    void selectionFollowsTheStripOrder()
    {
        BarFixture f({QStringLiteral("A"), QStringLiteral("B")});
        TabItem *c = f.addTab(QStringLiteral("C"));
        // Taking C out and putting it back at index 0 gives an order that differs from the order
        // of adding. B is now last on screen, so next from B wraps to C at the front.
        f.bar->removeTabViewItem(c);
        f.bar->insertTabViewItemAtIndex(c, 0);
        QCOMPARE(f.order(), QStringLiteral("C,A,B"));
        f.bar->selectTabViewItem(f.tab(QStringLiteral("B")));
        f.bar->selectNextTab();
        QCOMPARE(f.selected(), QStringLiteral("C"));
    }

    void outOfRangeAndAbsentLookups()
    {
        BarFixture f({QStringLiteral("A"), QStringLiteral("B")});
        // An item that was never added to the bar. Looking it up gives -1 and asking to close it
        // gives false, with no effect on the two real tabs.
        TabItem stranger;
        QObject controller;
        QCOMPARE(f.bar->indexOfTabViewItem(&stranger), -1);
        QCOMPARE(f.bar->indexOfTabViewItemWithIdentifier(QStringLiteral("nobody")), -1);
        QCOMPARE(f.bar->indexOfTabViewItemForViewController(&controller), -1);
        QVERIFY(!f.bar->tabViewItemAtIndex(2));
        QVERIFY(!f.bar->tabViewItemAtIndex(-1));
        // Only 0 and 1 are valid with two tabs. Selecting 2 or -1 is ignored, neither clamped nor
        // treated as a deselection, so A stays selected.
        f.bar->selectTabViewItemAtIndex(2);
        f.bar->selectTabViewItemAtIndex(-1);
        QCOMPARE(f.selected(), QStringLiteral("A"));
        QVERIFY(!f.bar->performCloseTabViewItem(&stranger));
    }

    // Only moving a tab to a new window depends on the delegate's answer. The overview and merge
    // actions are disabled even when the delegate allows tearing off, while toggling the bar and
    // an action the bar does not know are enabled even when it refuses.
    void validationTable_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("canTearOff");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("move to new window, refused") << "moveTabToNewWindow:" << false << false;
        QTest::newRow("move to new window, allowed") << "moveTabToNewWindow:" << true << true;
        QTest::newRow("tab overview") << "toggleTabOverview:" << true << false;
        QTest::newRow("merge windows") << "mergeAllWindows:" << true << false;
        QTest::newRow("toggle bar") << "toggleTabBar:" << false << true;
        QTest::newRow("other") << "newFolder:" << false << true;
    }
    void validationTable()
    {
        QFETCH(QString, action);
        QFETCH(bool, canTearOff);
        QFETCH(bool, enabled);
        BarFixture f({QStringLiteral("A"), QStringLiteral("B")});
        f.delegate.canTearOff = canTearOff;
        LHTabBarViewHotKey key(QStringLiteral("x"), 0);
        key.setAction(action);
        QCOMPARE(f.bar->validateUserInterfaceItem(key), enabled);
    }

    void moveTabToNewWindowReportsTheWindowOrigin()
    {
        BarFixture f({QStringLiteral("A"), QStringLiteral("B")});
        // Moves the window away from the screen's origin, so that a reported point of (0, 0) could
        // not pass for the right one by accident.
        f.ownHost.move(40, 30);
        f.bar->moveTabToNewWindow();
        // While the delegate refuses, it is not told of any tear-off, even though the action was
        // called directly and not through validation.
        QVERIFY(f.delegate.calls.filter(QStringLiteral("tearOff")).isEmpty());
        f.delegate.canTearOff = true;
        f.bar->moveTabToNewWindow();
        QCOMPARE(f.delegate.calls.filter(QStringLiteral("tearOff")), QStringList {"tearOff A"});
        // The point handed over is the window's own position, not that of the tab or of the
        // pointer. For a top-level widget, pos() includes the window frame.
        QCOMPARE(f.delegate.tearOffPoint, QPointF(f.ownHost.pos()));
    }

    void classDurationPostsOnlyOnChange()
    {
        int posts = 0;
        const platform::ObserverToken token =
            platform::NotificationCenter::defaultCenter().addObserver(
                QString::fromLatin1(LHTabBarViewKeepSpringLoadedItemSelectedDurationNotification),
                nullptr, [&posts](const platform::Notification &) { ++posts; });
        // Set before the bar is built, because the bar takes its starting value from the class
        // when it is made.
        LHTabBarView::setClassKeepSpringLoadedItemSelectedDuration(3);
        BarFixture f({QStringLiteral("A")});
        // A new bar copies the class value.
        QCOMPARE(f.bar->keepSpringLoadedItemSelectedDuration(), 3.0);
        // The first setting may have posted already, depending on the value before it, so the
        // count starts again here. Setting 3 over 3 then posts nothing, and 7 over 3 posts once
        // and also brings the existing bar from 3 to 7.
        posts = 0;
        LHTabBarView::setClassKeepSpringLoadedItemSelectedDuration(3);
        QCOMPARE(posts, 0);
        LHTabBarView::setClassKeepSpringLoadedItemSelectedDuration(7);
        QCOMPARE(posts, 1);
        QCOMPARE(f.bar->keepSpringLoadedItemSelectedDuration(), 7.0);
        // The class value outlives this bar, so it is set to 0 for the bars that later tests
        // build. The observer must go before the function returns, because it holds a reference to
        // the local counter.
        LHTabBarView::setClassKeepSpringLoadedItemSelectedDuration(0);
        platform::NotificationCenter::defaultCenter().removeObserver(token);
    }

    // Going back needs a time sprung strictly below the duration: 4.9 of 5 s goes back, 5 of 5 s
    // stays. The ends are special. A duration of 0 goes back however long the tab was sprung, and
    // 9000 stays even after 0 s, where the plain comparison would go back.
    void unspringRule_data()
    {
        QTest::addColumn<double>("duration");
        QTest::addColumn<double>("timeSprung");
        QTest::addColumn<bool>("goBack");
        QTest::newRow("5 s, sprung 4.9 s") << 5.0 << 4.9 << true;
        QTest::newRow("5 s, sprung 5 s") << 5.0 << 5.0 << false;
        QTest::newRow("0, sprung long") << 0.0 << 1000.0 << true;
        QTest::newRow("9000, sprung briefly") << 9000.0 << 0.0 << false;
        QTest::newRow("9000, sprung longer than 9000") << 9000.0 << 9500.0 << false;
    }
    void unspringRule()
    {
        QFETCH(double, duration);
        QFETCH(double, timeSprung);
        QFETCH(bool, goBack);
        BarFixture f({QStringLiteral("A"), QStringLiteral("B")});
        f.bar->setKeepSpringLoadedItemSelectedDuration(duration);
        // The time sprung is passed in as an argument, so the rule is checked without any real
        // waiting.
        QCOMPARE(f.bar->tabBarViewButtonStripShouldAttemptToUnspringSpringLoadedTabItem(
                     f.strip(), f.tab(QStringLiteral("B")), f.tab(QStringLiteral("A")), timeSprung),
                 goBack);
    }

    void equalThemeChangesNothing()
    {
        BarFixture f({QStringLiteral("A")});
        const LHTabBarViewThemePointer before = f.bar->tabBarTheme();
        // make() returns a separate theme equal to the one in use. Comparing the raw pointers
        // shows that the bar and the strip both keep the old object, so an equal theme is dropped
        // and not swapped in. The dark theme differs, so it does reach the strip.
        f.bar->setTabBarTheme(QBTabBarViewTheme::make());
        QCOMPARE(f.bar->tabBarTheme().get(), before.get());
        QCOMPARE(f.strip()->tabBarTheme().get(), before.get());
        const LHTabBarViewThemePointer dark = QBTabBarViewThemeDarkMode::make();
        f.bar->setTabBarTheme(dark);
        QCOMPARE(f.strip()->tabBarTheme().get(), dark.get());
    }

    void contextMenu()
    {
        BarFixture f({QStringLiteral("A"), QStringLiteral("B")});
        QMenu own;
        f.bar->setMenu(&own);
        // The menu is looked up by global position, so the centre of the second tab is mapped from
        // the strip to the screen.
        const QPointF overB = f.strip()->mapToGlobal(QPointF(f.tabCentre(1)));
        // Without the delegate's answer, the bar's own menu.
        QCOMPARE(f.bar->menuForEvent(overB), &own);
        // The delegate was asked about the tab under the pointer, B, although A is the selected
        // one, and although the bar's own menu was used in the end.
        QCOMPARE(f.delegate.menuItem, f.tab(QStringLiteral("B")));
        QMenu delegateMenu;
        f.delegate.menu = &delegateMenu;
        f.delegate.answersMenu = true;
        QCOMPARE(f.bar->menuForEvent(overB), &delegateMenu);

        // Over the content area: nothing is asked, and a Control-click takes the normal path.
        f.delegate.calls.clear();
        const QPointF content = f.bar->mapToGlobal(QPointF(100, 120));
        QVERIFY(!f.bar->menuForEvent(content));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 120), content, Qt::LeftButton,
                          Qt::LeftButton, Qt::MetaModifier);
        // The event starts out accepted, so finding it not accepted afterwards shows that it was
        // turned down on the way.
        press.setAccepted(true);
        QCoreApplication::sendEvent(f.bar, &press);
        QVERIFY(!press.isAccepted());
        QVERIFY(f.delegate.calls.isEmpty());

        // A right click on a tab travels up to the bar, which opens the menu.
        LHTabBarViewButton *b = f.strip()->buttons().at(1);
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, b->rect().center(),
                                     b->mapToGlobal(b->rect().center()));
        QCoreApplication::sendEvent(b, &rightClick);
        // Polls for the menu, so the test does not depend on the menu being open by the time
        // sendEvent returns.
        QTRY_VERIFY(delegateMenu.isVisible());
        delegateMenu.hide();

        // With the strip hidden, the same point gives no menu, even though the delegate would
        // still answer with one.
        f.bar->toggleTabBar();
        QVERIFY(!f.bar->menuForEvent(overB));
    }

    // The monitor exists only while the bar has both a window to belong to and at least one hot
    // key. Taking the bar out of its host drops the monitor, and putting it back restores it with
    // the keys kept.
    void keyMonitorFollowsKeysAndWindow()
    {
        BarFixture f({QStringLiteral("A")});
        QVERIFY(!f.bar->hasKeyMonitor());
        setProgramHotKeys(f.bar);
        QVERIFY(f.bar->hasKeyMonitor());
        f.bar->setParent(nullptr);
        QVERIFY(!f.bar->hasKeyMonitor());
        f.bar->setParent(&f.ownHost);
        QVERIFY(f.bar->hasKeyMonitor());
        f.bar->setHotkeyForNewTabAction({});
        f.bar->setHotkeyForSelectNextTabAction({});
        f.bar->setHotkeyForSelectPreviousTabAction({});
        // Three of the four keys are gone, and the one left is enough to keep the monitor.
        // Clearing the last one removes it.
        QVERIFY(f.bar->hasKeyMonitor());
        f.bar->setHotkeyForToggleTabBarAction({});
        QVERIFY(!f.bar->hasKeyMonitor());
    }

    // "fires" names the hot keys expected to match, or is empty for none. Modifiers must match
    // exactly: Ctrl+Tab fires, but Ctrl+Alt+Tab does not, and a keypad flag also counts as a
    // difference.
    void hotKeyMatching_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<quint32>("nativeModifiers");
        QTest::addColumn<QString>("fires");
        using namespace platform;
        const int ctrl = Qt::ControlModifier;
        const int shift = Qt::ShiftModifier;
        QTest::newRow("Ctrl+T") << int(Qt::Key_T) << ctrl << 0u << "new";
        QTest::newRow("Ctrl+Shift+T") << int(Qt::Key_T) << (ctrl | shift) << 0u << "toggle";
        // Qt's keyboard modifiers do not report Caps Lock, so it appears only in the X11 native
        // mask. With that bit set, a key that would otherwise match does not fire.
        QTest::newRow("Ctrl+Shift+T with Caps Lock")
            << int(Qt::Key_T) << (ctrl | shift) << quint32(X11LockMask) << "";
        QTest::newRow("Ctrl+T with Caps Lock")
            << int(Qt::Key_T) << ctrl << quint32(X11LockMask) << "";
        QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << ctrl << 0u << "next";
        // Qt delivers Shift+Tab as Key_Backtab, so the hot key for the previous tab has to
        // recognise that code and not only Key_Tab.
        QTest::newRow("Ctrl+Shift+Tab")
            << int(Qt::Key_Backtab) << (ctrl | shift) << 0u << "previous";
        QTest::newRow("Ctrl+Alt+Tab")
            << int(Qt::Key_Tab) << (ctrl | int(Qt::AltModifier)) << 0u << "";
        QTest::newRow("Super+Tab") << int(Qt::Key_Tab) << int(Qt::MetaModifier) << 0u << "";
        QTest::newRow("T") << int(Qt::Key_T) << 0 << 0u << "";
        QTest::newRow("keypad Ctrl+Tab")
            << int(Qt::Key_Tab) << (ctrl | int(Qt::KeypadModifier)) << 0u << "";
    }
    void hotKeyMatching()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(quint32, nativeModifiers);
        QFETCH(QString, fires);
        BarFixture f({QStringLiteral("A")});
        setProgramHotKeys(f.bar);
        // The event is never delivered. Each hot key is asked about it directly, so window focus
        // and the key monitor play no part here.
        const QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), 0, 0,
                              nativeModifiers);
        QStringList fired;
        // All four keys are asked with no early exit, so a press that matched two of them would
        // give a list such as "new,toggle" and fail the comparison.
        if (f.bar->hotkeyForNewTabAction()->shouldFireForKeyEvent(event))
            fired.append(QStringLiteral("new"));
        if (f.bar->hotkeyForSelectNextTabAction()->shouldFireForKeyEvent(event))
            fired.append(QStringLiteral("next"));
        if (f.bar->hotkeyForSelectPreviousTabAction()->shouldFireForKeyEvent(event))
            fired.append(QStringLiteral("previous"));
        if (f.bar->hotkeyForToggleTabBarAction()->shouldFireForKeyEvent(event))
            fired.append(QStringLiteral("toggle"));
        QCOMPARE(fired.join(QLatin1Char(',')), fires);
    }

    // Through Qt's own key delivery: the shortcut override, then the press to the focused edit.
    void keysInTheActiveWindow()
    {
        BarFixture f({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        setProgramHotKeys(f.bar);
        auto *edit = new QLineEdit(&f.ownHost);
        edit->setGeometry(10, 220, 200, 24);
        edit->show();
        // A window shortcut of the same key must not take it first.
        QAction shortcut(&f.ownHost);
        shortcut.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
        f.ownHost.addAction(&shortcut);
        int shortcutFired = 0;
        connect(&shortcut, &QAction::triggered, this, [&shortcutFired] { ++shortcutFired; });
        KeyRecorder recorder;
        // The recorder sits on the edit, the widget with the focus, so it counts just the presses
        // the bar let through.
        edit->installEventFilter(&recorder);
        QApplication::setActiveWindow(&f.ownHost);
        edit->setFocus();
        // The hot keys act only while the bar's window is active, so no key may be sent before the
        // activation has come through.
        QTRY_VERIFY(f.ownHost.isActiveWindow());

        QTest::keyClick(edit, Qt::Key_T, Qt::ControlModifier);
        QCOMPARE(f.delegate.calls.filter(QStringLiteral("addNewTab")).size(), 1);
        QCOMPARE(shortcutFired, 0);

        int beeps = 0;
        // Replaces the real sound with a counter. A beep is how the bar reports a hot key whose
        // action is disabled.
        platform::setBeepHandlerForTesting([&beeps] { ++beeps; });
        // Turning off the add button disables the action behind Ctrl+T too. The key then beeps
        // once, and the delegate's count of new-tab calls stays at 1.
        f.bar->setEnableAddNewTabButton(false);
        QTest::keyClick(edit, Qt::Key_T, Qt::ControlModifier);
        QCOMPARE(beeps, 1);
        QCOMPARE(f.delegate.calls.filter(QStringLiteral("addNewTab")).size(), 1);

        QCOMPARE(f.selected(), QStringLiteral("A"));
        // From A at index 0, going back wraps to C at index 2, and Ctrl+Tab then wraps forward to
        // A again.
        QTest::keyClick(edit, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(f.selected(), QStringLiteral("C"));
        QTest::keyClick(edit, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(f.selected(), QStringLiteral("A"));

        QTest::keyClick(edit, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(f.bar->isTabBarHidden());
        QVERIFY(f.delegate.calls.contains(QStringLiteral("toggled hidden")));

        // A matching key never reached the edit, not even the one that only beeped.
        QCOMPARE(recorder.presses, 0);
        QVERIFY(edit->text().isEmpty());
        // A key that matches no hot key must still arrive and be typed. It also proves that the
        // recorder works, so the zero before it means something.
        QTest::keyClick(edit, Qt::Key_X);
        QCOMPARE(recorder.presses, 1);
        QCOMPARE(edit->text(), QStringLiteral("x"));

        // One tab: next validates as disabled, so the key beeps and is still used up.
        BarFixture one({QStringLiteral("Z")}, 326, &f.ownHost, QPointF(0, 0));
        one.bar->hide();
        // Removing B and C leaves only A, the case in which the next-tab action is disabled. The
        // beep shows this, and the recorder's count stays at the 1 left by the X key.
        f.bar->removeTabViewItem(f.tab(QStringLiteral("B")));
        f.bar->removeTabViewItem(f.tab(QStringLiteral("C")));
        beeps = 0;
        QTest::keyClick(edit, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(beeps, 1);
        QCOMPARE(recorder.presses, 1);
        // The handler refers to the local counter, so it has to be taken out before the function
        // ends.
        platform::setBeepHandlerForTesting({});
    }

    void keysPassWhileTheWindowIsInactive()
    {
        BarFixture f({QStringLiteral("A"), QStringLiteral("B")});
        setProgramHotKeys(f.bar);
        QWidget other;
        auto *edit = new QLineEdit(&other);
        other.show();
        KeyRecorder recorder;
        edit->installEventFilter(&recorder);
        // The edit is in another window, and that window is made active. The bar still has its hot
        // keys, but its own window is inactive, so it must leave the keys alone.
        QApplication::setActiveWindow(&other);
        edit->setFocus();
        QTRY_VERIFY(other.isActiveWindow());
        QVERIFY(!f.ownHost.isActiveWindow());
        QTest::keyClick(edit, Qt::Key_T, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Tab, Qt::ControlModifier);
        // Both Ctrl+T and Ctrl+Tab reach the edit, one press each with the modifiers left out, and
        // the bar neither adds a tab nor moves its selection from A.
        QCOMPARE(recorder.presses, 2);
        QVERIFY(f.delegate.calls.filter(QStringLiteral("addNewTab")).isEmpty());
        QCOMPARE(f.selected(), QStringLiteral("A"));
    }
};

// Supplies main() with a QApplication, which the widgets need, and runs the private slots. The moc
// include after it is needed because the Q_OBJECT class is declared in a source file and not in a
// header.
QTEST_MAIN(TestLHTabBarView)
#include "tst_lhtabbarview.moc"

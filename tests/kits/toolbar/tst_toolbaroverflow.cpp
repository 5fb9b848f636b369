// The ">>" indicator's menu, checked just before it opens: copies of the clipped items' menu
// items, enabled as their targets say; and the dispatcher that reports left-button presses on
// one widget.
#include "ToolbarTestSupport.h"

#include "toolbar/LHVBTKMenuItem.h"
#include "toolbar/LHViewBasedToolBarWrapItemsThatDontFitInWidthView.h"
#include "toolbar/_LHVBTKLocalMouseDownEventDispatcher.h"

#include "platform/desktop/UserInterfaceValidations.h"
#include "platform/desktop/ValidatedUserInterfaceItem.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace toolbarfixtures;

namespace {

// Handles "openItem:" and says whether items sending it are enabled.
class ValidatingResponder : public QWidget, public platform::UserInterfaceValidations
{
    Q_OBJECT

public:
    using QWidget::QWidget;
    // Q_INVOKABLE puts the method into the meta-object, where it can be found by name. No test
    // looks at what it does, so the body stays empty.
    Q_INVOKABLE void openItem(QObject *) { }
    // Gives the answer the test has set and notes the action it was asked about, so a test can
    // tell both the outcome and how often the question came.
    bool validateUserInterfaceItem(const platform::ValidatedUserInterfaceItem &item) override
    {
        asked.append(item.action());
        return answer;
    }
    bool answer = true;
    QStringList asked;
};

// Handles "openItem:" and validates nothing.
class PlainResponder : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;
    Q_INVOKABLE void openItem(QObject *) { }
};

// A toolbar whose item "B" (the one with the menu item) is always clipped, in a window whose
// focus widget is the responder.
struct OverflowFixture
{
    // B would start at 8 + 250 + 8 = 266 and end at 366, past the edge at 292, so it is clipped. A
    // has no menu item, which keeps the menu at exactly one entry.
    OverflowFixture()
        : delegate({"A250", "B100m"})
        , toolbarWindow(QSize(300, 40))
    {
        // The window owns both responders as its children; the fixture only keeps pointers to
        // them.
        validating = new ValidatingResponder(&toolbarWindow.window);
        plain = new PlainResponder(&toolbarWindow.window);
        validating->setGeometry(0, 50, 10, 10);
        plain->setGeometry(20, 50, 10, 10);
        validating->setFocusPolicy(Qt::StrongFocus);
        plain->setFocusPolicy(Qt::StrongFocus);
        validating->show();
        plain->show();
        toolbarWindow.window.activateWindow();
        // Focus takes effect only in an active window. The result is kept for the test to check,
        // since a failed check in here would end just the constructor.
        active = QTest::qWaitForWindowActive(&toolbarWindow.window);
        toolbarWindow.toolbar->setDelegate(&delegate);
        item = itemNamed(toolbarWindow.toolbar, "B");
        // The menu item the indicator copies from. Tests change it before they first ask for the
        // menu, because the copies are made at that moment.
        original = item->menuformRepresentation();
    }

    LHViewBasedToolBarWrapItemsThatDontFitInWidthView *indicator() const
    {
        return toolbarWindow.toolbar->overflowIndicator();
    }
    // The menu as it opens.
    QAction *openedCopy()
    {
        QMenu *menu = indicator()->menu();
        Q_ASSERT(menu && menu->actions().size() == 1);
        Q_EMIT menu->aboutToShow();
        return menu->actions().first();
    }

    // Keep this before toolbarWindow: members are destroyed in reverse order, so the delegate
    // outlives the toolbar that points to it.
    Delegate delegate;
    ToolbarWindow toolbarWindow;
    ValidatingResponder *validating = nullptr;
    PlainResponder *plain = nullptr;
    LHViewBasedToolbarItem *item = nullptr;
    QAction *original = nullptr;
    bool active = false;
};

// Names one of the fixture's two responders in the data tables, where the widgets themselves do
// not exist yet.
enum class Focus { Validating, Plain };

// Notes the global position of each reported press. Its return value decides whether the press
// still reaches the widget: true stops it there.
class PressRecorder : public QObject, public _LHVBTKLocalMouseDownEventDispatcherDelegate
{
public:
    bool mouseDownEventDispatcherDetectedEvent(_LHVBTKLocalMouseDownEventDispatcher *,
                                               QMouseEvent *event) override
    {
        // Rounded to whole pixels so that it can be compared with the QPoint that mapToGlobal()
        // gives.
        presses.append(event->globalPosition().toPoint());
        return swallow;
    }
    QList<QPoint> presses;
    bool swallow = false;
};

// Counts the presses that arrive by normal delivery, whatever the dispatcher reported, which shows
// whether a press was swallowed.
class PressCounter : public QWidget
{
public:
    using QWidget::QWidget;
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        // An accepted press does not travel on to the parent widget, so it is counted only here.
        event->accept();
    }
};

} // namespace

// The data tables hold Focus values in their columns, which need a metatype.
Q_DECLARE_METATYPE(Focus)

class TestToolbarOverflow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void copiesTheItems();
    void validatesThroughTheResponderChain_data();
    void validatesThroughTheResponderChain();
    void withoutAutomaticValidation_data();
    void withoutAutomaticValidation();
    void validatesSubmenuItemsOnly();
    void submenuOpensAsItsOriginal();
    void clickOpensTheValidatedMenu();
    void dispatcherReportsPressesOnTheView();
    void dispatcherSwallowsWhenAsked();
    void dispatcherRegistration();
};

// Checks that a copy carries text, check state, tag and toolbar item, that triggering it triggers
// the original, and that a new layout replaces the menu.
void TestToolbarOverflow::copiesTheItems()
{
    OverflowFixture fixture;
    fixture.original->setCheckable(true);
    fixture.original->setChecked(true);
    lhvbtk_setMenuItemTag(fixture.original, 7);
    // The menu is made when asked for, from the items as they are then.
    QMenu *menu = fixture.indicator()->menu();
    QVERIFY(menu);
    QAction *copy = menu->actions().first();
    QVERIFY(copy != fixture.original);
    QCOMPARE(copy->text(), QStringLiteral("B"));
    QVERIFY(copy->isChecked());
    QCOMPARE(lhvbtk_menuItemTag(copy), 7);
    QCOMPARE(copy->data().value<LHViewBasedToolbarItem *>(), fixture.item);

    // The copy has no behaviour of its own to test; what counts is that the original fires, and
    // fires once.
    QSignalSpy triggered(fixture.original, &QAction::triggered);
    copy->trigger();
    QCOMPARE(triggered.size(), 1);

    // The next layout makes a new menu; the old one goes.
    QPointer<QMenu> old = menu;
    // A resize is the simplest way to force a layout. B stays clipped at 290, so a new menu is
    // due. The wait lets a deletion that goes through the event loop take place; after it, menu
    // must not be used.
    fixture.toolbarWindow.toolbar->resize(290, 40);
    QTRY_VERIFY(old.isNull());
    QVERIFY(fixture.indicator()->menu());
}

void TestToolbarOverflow::validatesThroughTheResponderChain_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<Focus>("focus");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("enabled");
    // Says whether the copy's target is the validating responder. False does not mean that the
    // copy has no target: with the plain responder the comparison fails in any case.
    QTest::addColumn<bool>("targetSet");
    QTest::newRow("target says no") << "openItem:" << Focus::Validating << false << false << false;
    QTest::newRow("target says yes") << "openItem:" << Focus::Validating << true << true << true;
    QTest::newRow("nobody handles it")
        << "closeItem:" << Focus::Validating << true << false << false;
    QTest::newRow("no action") << "" << Focus::Validating << true << false << false;
    // A responder that handles the action but cannot be asked leaves the item enabled. The answer
    // of false belongs to the other responder and must have no influence.
    QTest::newRow("target validates nothing")
        << "openItem:" << Focus::Plain << false << true << false;
}

// With automatic validation left on, the copy's state comes from whoever handles the action,
// starting at the focus widget.
void TestToolbarOverflow::validatesThroughTheResponderChain()
{
    QFETCH(QString, action);
    QFETCH(Focus, focus);
    QFETCH(bool, answer);
    QFETCH(bool, enabled);
    QFETCH(bool, targetSet);
    OverflowFixture fixture;
    QVERIFY(fixture.active);
    lhvbtk_setMenuItemAction(fixture.original, action);
    fixture.validating->answer = answer;
    (focus == Focus::Validating ? static_cast<QWidget *>(fixture.validating) : fixture.plain)
        ->setFocus();
    // Starts the original in the opposite state, so a copy that merely kept its state would fail
    // the next check.
    fixture.original->setEnabled(!enabled);

    QAction *copy = fixture.openedCopy();
    QCOMPARE(copy->isEnabled(), enabled);
    QCOMPARE(lhvbtk_menuItemTarget(copy) == fixture.validating, targetSet);
    // The responder must have been asked exactly once. Where the action is empty or unhandled,
    // this check is left out.
    if (focus == Focus::Validating && !action.isEmpty() && action != "closeItem:")
        QCOMPARE(fixture.validating->asked, QStringList {action});
    // The original is left alone.
    QCOMPARE(fixture.original->isEnabled(), !enabled);
}

// In every row the answer is the opposite of copiedEnabled, so the result shows which of the two
// decided. With the validating responder as target it is the answer; in the other three rows the
// copied state stands.
void TestToolbarOverflow::withoutAutomaticValidation_data()
{
    QTest::addColumn<bool>("hasTarget");
    QTest::addColumn<Focus>("target");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("copiedEnabled");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("own target says no") << true << Focus::Validating << false << true << false;
    QTest::newRow("own target says yes") << true << Focus::Validating << true << false << true;
    QTest::newRow("own target validates nothing") << true << Focus::Plain << true << false << false;
    QTest::newRow("no target, was enabled") << false << Focus::Validating << false << true << true;
    QTest::newRow("no target, was disabled")
        << false << Focus::Validating << true << false << false;
}

// With automatic validation off, only a target set on the item itself is asked. Without one, the
// copy keeps the original's state.
void TestToolbarOverflow::withoutAutomaticValidation()
{
    QFETCH(bool, hasTarget);
    QFETCH(Focus, target);
    QFETCH(bool, answer);
    QFETCH(bool, copiedEnabled);
    QFETCH(bool, enabled);
    OverflowFixture fixture;
    fixture.item->setAutoValidateMenuformRepresentation(false);
    lhvbtk_setMenuItemAction(fixture.original, "openItem:");
    // The responder chain would say otherwise: it is not asked.
    fixture.validating->setFocus();
    fixture.validating->answer = answer;
    if (hasTarget)
        lhvbtk_setMenuItemTarget(fixture.original,
                                 target == Focus::Validating
                                     ? static_cast<QObject *>(fixture.validating)
                                     : fixture.plain);
    fixture.original->setEnabled(copiedEnabled);

    QCOMPARE(fixture.openedCopy()->isEnabled(), enabled);
}

// An entry with a submenu is not validated itself, but its children are. "By Name" starts disabled
// and becomes enabled because the focused responder handles it; "By Kind" starts enabled and
// becomes disabled because nobody does.
void TestToolbarOverflow::validatesSubmenuItemsOnly()
{
    OverflowFixture fixture;
    fixture.validating->setFocus();
    fixture.validating->answer = true;
    // Has no parent, and QAction::setMenu() does not take ownership, so the test deletes it at the
    // end.
    auto *submenu = new QMenu(QStringLiteral("Sort"));
    QAction *handled = submenu->addAction(QStringLiteral("By Name"));
    lhvbtk_setMenuItemAction(handled, "openItem:");
    handled->setEnabled(false);
    QAction *unhandled = submenu->addAction(QStringLiteral("By Kind"));
    lhvbtk_setMenuItemAction(unhandled, "sortByKind:");
    fixture.original->setMenu(submenu);
    lhvbtk_setMenuItemAction(fixture.original, "closeItem:");
    fixture.original->setEnabled(false);

    QAction *copy = fixture.openedCopy();
    QVERIFY(copy->menu());
    // The submenu is copied too: validating its entries in place would change the original's own
    // actions.
    QVERIFY(copy->menu() != submenu);
    const QList<QAction *> children = copy->menu()->actions();
    QCOMPARE(children.size(), 2);
    QCOMPARE(children[0]->text(), QStringLiteral("By Name"));
    QVERIFY(children[0]->isEnabled());
    QVERIFY(!children[1]->isEnabled());
    // Nobody handles the parent's action, yet it keeps the state it was copied with.
    QVERIFY(!copy->isEnabled());
    QVERIFY(!handled->isEnabled());

    // A trigger in the copied submenu must reach the original action, as it does for a top-level
    // copy.
    QSignalSpy triggered(handled, &QAction::triggered);
    children[0]->trigger();
    QCOMPARE(triggered.size(), 1);
    delete submenu;
}

// Opening a copied submenu first lets the original refresh itself, then takes over its entries and
// validates them, on each opening.
void TestToolbarOverflow::submenuOpensAsItsOriginal()
{
    OverflowFixture fixture;
    fixture.item->setAutoValidateMenuformRepresentation(false);
    auto *submenu = new QMenu(QStringLiteral("View"));
    QAction *own = submenu->addAction(QStringLiteral("As List"));
    lhvbtk_setMenuItemAction(own, "openItem:");
    lhvbtk_setMenuItemTarget(own, fixture.validating);
    QAction *plain = submenu->addAction(QStringLiteral("As Icons"));
    plain->setEnabled(false);
    // The original refreshes itself as it opens, as a mirror of a control does.
    int refreshed = 0;
    // Adds an entry on the first opening only, as the size is 3 afterwards. The lambda refers to
    // locals of this test, and the connection ends when submenu is deleted.
    QObject::connect(submenu, &QMenu::aboutToShow, submenu, [&] {
        ++refreshed;
        if (submenu->actions().size() == 2)
            submenu->addAction(QStringLiteral("As Columns"));
    });
    fixture.original->setMenu(submenu);

    QAction *copy = fixture.openedCopy();
    QMenu *copied = copy->menu();
    QVERIFY(copied);
    // Changed after the outer menu has opened, so a disabled entry below proves that validation
    // happens when the submenu itself opens.
    fixture.validating->answer = false;
    Q_EMIT copied->aboutToShow();
    // Also shows that opening the outer menu did not refresh the submenu, or the count would be 2
    // by now.
    QCOMPARE(refreshed, 1);
    QList<QAction *> children = copied->actions();
    QCOMPARE(children.size(), 3);
    // Its own target says no; the one without a target keeps its original's state.
    QVERIFY(!children[0]->isEnabled());
    QVERIFY(!children[1]->isEnabled());
    QVERIFY(children[2]->isEnabled());
    // One question in all: the outer menu's opening did not ask about the submenu's entries.
    QCOMPARE(fixture.validating->asked, QStringList {QStringLiteral("openItem:")});

    fixture.validating->answer = true;
    Q_EMIT copied->aboutToShow();
    // Fetched again, because an opening may replace the copied actions and leave the earlier
    // pointers stale.
    children = copied->actions();
    QVERIFY(children[0]->isEnabled());
    QSignalSpy triggered(own, &QAction::triggered);
    children[0]->trigger();
    QCOMPARE(triggered.size(), 1);
    delete submenu;
}

// Takes the real path, a mouse click, where the other tests emit aboutToShow themselves. The
// disabled entry shows that validation ran here too.
void TestToolbarOverflow::clickOpensTheValidatedMenu()
{
    OverflowFixture fixture;
    lhvbtk_setMenuItemAction(fixture.original, "openItem:");
    fixture.validating->setFocus();
    fixture.validating->answer = false;
    QVERIFY(!fixture.indicator()->isHidden());
    QTest::mouseClick(fixture.indicator(), Qt::LeftButton);
    // Waits for the popup to come up. The comparison also relies on menu() returning the same menu
    // as long as no new layout happens.
    QTRY_COMPARE(QApplication::activePopupWidget(), fixture.indicator()->menu());
    QVERIFY(!fixture.indicator()->menu()->actions().first()->isEnabled());
    // Has to be closed first, otherwise the last check would find this popup still active.
    QApplication::activePopupWidget()->close();

    // A disabled indicator opens nothing.
    fixture.indicator()->setEnabled(false);
    QTest::mouseClick(fixture.indicator(), Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
}

// Only left-button presses within the registered view count, those on its children included.
// Siblings, the surrounding container and other windows do not.
void TestToolbarOverflow::dispatcherReportsPressesOnTheView()
{
    QWidget window;
    window.resize(300, 200);
    auto *container = new QWidget(&window);
    container->setGeometry(20, 20, 200, 100);
    auto *watched = new PressCounter(container);
    watched->setGeometry(10, 10, 100, 40);
    auto *child = new QWidget(watched);
    child->setGeometry(5, 5, 20, 20);
    auto *beside = new PressCounter(container);
    beside->setGeometry(120, 10, 60, 40);
    QWidget otherWindow;
    otherWindow.resize(300, 200);
    window.show();
    otherWindow.show();

    // Declared before the dispatcher, which holds a pointer to it, so that it is destroyed later.
    PressRecorder recorder;
    _LHVBTKLocalMouseDownEventDispatcher dispatcher(&recorder);
    dispatcher.registerMouseDownEventDispatcherWithView(watched);
    QVERIFY(dispatcher.isMouseDownEventDispatcherRegistered());

    QTest::mousePress(watched, Qt::LeftButton, {}, QPoint(50, 20));
    QCOMPARE(recorder.presses, QList<QPoint> {watched->mapToGlobal(QPoint(50, 20))});
    // A press on a widget inside the view is inside the view, and reported once.
    QTest::mousePress(child, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(recorder.presses.size(), 2);
    // None of the next three may be reported: a sibling, the container around the view, and the
    // right button on the view itself.
    QTest::mousePress(beside, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mousePress(container, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mousePress(watched, Qt::RightButton, {}, QPoint(50, 20));
    // The same place on the screen in another window.
    otherWindow.move(window.pos());
    QTest::mousePress(&otherWindow, Qt::LeftButton, {},
                      otherWindow.mapFromGlobal(watched->mapToGlobal(QPoint(50, 20))));
    QCOMPARE(recorder.presses.size(), 2);
    // The view went on with its own handling (the press on its child came up to it too).
    QCOMPARE(watched->presses, 3);
}

// When the delegate returns true, the press is reported but never reaches the view; when it
// returns false, as the toolbar does, the view gets it as usual.
void TestToolbarOverflow::dispatcherSwallowsWhenAsked()
{
    QWidget window;
    window.resize(300, 200);
    auto *watched = new PressCounter(&window);
    watched->setGeometry(10, 10, 100, 40);
    window.show();
    PressRecorder recorder;
    recorder.swallow = true;
    _LHVBTKLocalMouseDownEventDispatcher dispatcher(&recorder);
    dispatcher.registerMouseDownEventDispatcherWithView(watched);
    QTest::mousePress(watched, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(recorder.presses.size(), 1);
    QCOMPARE(watched->presses, 0);

    // The toolbar lets every press through.
    ToolbarWindow fixture(QSize(300, 40));
    auto *onToolbar = new PressCounter(fixture.toolbar);
    onToolbar->setGeometry(0, 0, 50, 40);
    // Its window is already on the screen, and a child added to a shown parent stays hidden until
    // it is shown itself.
    onToolbar->show();
    // The toolbar is both the delegate and the owner here. The dispatcher is on the stack, so it
    // has to be declared after the fixture: it then goes first, before the toolbar could try to
    // delete it.
    _LHVBTKLocalMouseDownEventDispatcher forToolbar(fixture.toolbar, fixture.toolbar);
    forToolbar.registerMouseDownEventDispatcherWithView(fixture.toolbar);
    QTest::mousePress(onToolbar, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(onToolbar->presses, 1);
}

// Follows one dispatcher through registering, unregistering, registering again and being deleted
// together with its owner.
void TestToolbarOverflow::dispatcherRegistration()
{
    QWidget window;
    window.resize(300, 200);
    auto *first = new QWidget(&window);
    first->setGeometry(0, 0, 100, 100);
    auto *second = new QWidget(&window);
    second->setGeometry(100, 0, 100, 100);
    window.show();
    PressRecorder recorder;
    auto *toolbar = new LHViewBasedToolbar(QString(), QRect(0, 100, 200, 40), &window);
    // The toolbar owns the dispatcher, so nothing here deletes it. The QPointer becomes null when
    // that happens, which is checked below.
    QPointer<_LHVBTKLocalMouseDownEventDispatcher> dispatcher =
        new _LHVBTKLocalMouseDownEventDispatcher(&recorder, toolbar);

    dispatcher->registerMouseDownEventDispatcherWithView(first);
    // While a view is registered, a second registration has no effect: first stays watched, and a
    // press on second goes unreported. To change views, unregister before registering.
    dispatcher->registerMouseDownEventDispatcherWithView(second);
    QCOMPARE(dispatcher->viewRegistered(), first);
    QTest::mousePress(second, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(recorder.presses.isEmpty());

    dispatcher->unregisterMouseEventDispatcher();
    // Called twice because unregistering with nothing registered has to be harmless.
    dispatcher->unregisterMouseEventDispatcher();
    QVERIFY(!dispatcher->isMouseDownEventDispatcherRegistered());
    QCOMPARE(dispatcher->viewRegistered(), nullptr);
    QTest::mousePress(first, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(recorder.presses.isEmpty());

    // Registering works again after unregistering, so the deletion below hits a dispatcher that is
    // still watching.
    dispatcher->registerMouseDownEventDispatcherWithView(second);
    delete toolbar;
    QVERIFY(dispatcher.isNull());
    // Gone with the toolbar, it no longer watches.
    QTest::mousePress(second, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(recorder.presses.isEmpty());
}

QTEST_MAIN(TestToolbarOverflow)
#include "tst_toolbaroverflow.moc"

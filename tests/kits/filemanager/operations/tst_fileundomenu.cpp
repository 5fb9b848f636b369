// Undo and Redo of a window's Edit menu when the window's undo manager is a pane's: the items
// follow the check of the top step, a focused text field's own undo takes over, and a refused
// shortcut runs nothing and beeps.
#include "filemanager/operations/LHFileManagementUndoActionRename.h"
#include "filemanager/operations/LHFileManagementUndoManager.h"
#include "platform/desktop/Sound.h"
#include "platform/desktop/UndoMenuValidation.h"

#include "support/TestFolder.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>

using namespace fixtures;
using Manager = LHFileManagementUndoManager;
using Rename = LHFileManagementUndoActionRename;

namespace {

// A view's stand-in: undoing a rename moves the item back and registers the opposite step.
class View : public QObject, public LHFileManagementUndoActionValidations
{
public:
    // The same answer comes back for every step, so a test can veto a rename whose files on disk
    // are still in order, separately from a missing file.
    bool validateFileManagementUndoAction(const LHFileManagementUndoActionPtr &) override
    {
        return allow;
    }
    bool allow = true;
    int performed = 0;
    // EditWindow sets both pointers. The manager is borrowed from the window, and self is weak
    // because a shared pointer to the view inside the view would keep it alive for good.
    Manager *manager = nullptr;
    std::weak_ptr<QObject> self;
};

// Serves undo and redo alike, since it moves the file from the record's destination to its source
// and then registers the reversed record with itself. For a record "a-old" to "a-new", undo moves
// "a-new" to "a-old", and the reversed record lets redo move it back to "a-new".
void performRename(QObject *target, const QVariant &object)
{
    // The cast holds because performRename is only ever registered with a View as its target;
    // registering it with another QObject would be undefined behaviour.
    auto *view = static_cast<View *>(target);
    ++view->performed;
    // Both registrations that use this function wrap a Rename, so the downcast finds one.
    const auto rename = std::dynamic_pointer_cast<Rename>(Manager::undoActionFromObject(object));
    QFile::rename(rename->destinationURL().toLocalFile(), rename->sourceURL().toLocalFile());
    // Registered while the manager is undoing, the step lands on the redo side, and during a redo
    // it goes back to the undo side. The lock turns the weak pointer into the shared target that
    // the registration takes.
    view->manager->registerUndoWithTarget(view->self.lock(), &performRename,
                                          Manager::objectForUndoAction(rename->reverseAction()));
}

class PaneWindow : public QWidget, public platform::UndoManagerProvider
{
public:
    Manager manager;
    platform::UndoManager *undoManager() override { return &manager; }
};

struct EditWindow
{
    // Members are destroyed in reverse order: the view reference first, then the menu with the two
    // actions it owns, and last the window with its manager and child widgets.
    PaneWindow window;
    // The button gives the focus a place without a text undo of its own; the field is the opposite
    // case. Both are created without a parent and become children of the window through its
    // layout.
    QPushButton *button = new QPushButton(QStringLiteral("Button"));
    QLineEdit *field = new QLineEdit;
    QMenu editMenu;
    QAction *undoItem = nullptr;
    QAction *redoItem = nullptr;
    std::shared_ptr<View> view = std::make_shared<View>();

    EditWindow()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(button);
        layout->addWidget(field);
        undoItem = editMenu.addAction(QStringLiteral("Undo"));
        undoItem->setShortcut(QKeySequence::Undo);
        redoItem = editMenu.addAction(QStringLiteral("Redo"));
        redoItem->setShortcut(QKeySequence::Redo);
        // The menu is never popped up, so the actions are added to the window too; that is what
        // lets their shortcuts fire there.
        window.addAction(undoItem);
        window.addAction(redoItem);
        platform::connectUndoMenuItem(&window, &editMenu, undoItem, platform::UndoAction::Undo);
        platform::connectUndoMenuItem(&window, &editMenu, redoItem, platform::UndoAction::Redo);
        view->manager = &window.manager;
        view->self = view;
    }

    // Emitting the menu's signals by hand runs what is connected to opening and closing it,
    // without a popup that would grab input.
    void openMenu() { Q_EMIT editMenu.aboutToShow(); }
    void closeMenu() { Q_EMIT editMenu.aboutToHide(); }

    // "name-old" was renamed to "name-new" and registered as a step of its own.
    bool renamed(const TestFolder &folder, const QString &name)
    {
        // Only the new name exists on disk, as after a real rename. "-old" has to stay free,
        // because QFile::rename does not overwrite an existing file.
        if (!folder.file(name + QStringLiteral("-new")))
            return false;
        auto record = std::make_shared<Rename>(folder.url(name + QStringLiteral("-old")),
                                               folder.url(name + QStringLiteral("-new")));
        // The group makes each call one undo step, so two renames are undone one at a time, and
        // the action name set before the group closes belongs to that step.
        window.manager.beginUndoGrouping();
        window.manager.registerUndoWithTarget(view, &performRename,
                                              Manager::objectForUndoAction(record));
        window.manager.setActionName(record->actionName());
        window.manager.endUndoGrouping();
        return true;
    }
};

struct BeepCounter
{
    int beeps = 0;
    BeepCounter()
    {
        // The handler captures this counter, so the destructor has to take it out again before the
        // counter is gone.
        platform::setBeepHandlerForTesting([this] { ++beeps; });
    }
    ~BeepCounter() { platform::setBeepHandlerForTesting({}); }
};

enum class Change { None, Deleted, Vetoed, OtherCodeOnTop };

} // namespace

// The test table stores Change in a QVariant, which needs the type declared to the meta-type
// system, at global scope.
Q_DECLARE_METATYPE(Change)

class tst_FileUndoMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void undoItemFollowsTheTopStep_data();
    void undoItemFollowsTheTopStep();
    void deadPlaceholderKeepsRedoUsable();
    void focusedTextFieldUsesItsOwnUndo();
    void refusedShortcutRunsNothingAndBeeps();
};

void tst_FileUndoMenu::undoItemFollowsTheTopStep_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("renamed item as left") << Change::None << true;
    QTest::newRow("renamed item deleted by another program") << Change::Deleted << false;
    QTest::newRow("view refuses the step") << Change::Vetoed << false;
    // The rename below is stale here as well, yet Undo stays enabled, because only the step on top
    // is checked.
    QTest::newRow("other code's step above a stale one") << Change::OtherCodeOnTop << true;
}

void tst_FileUndoMenu::undoItemFollowsTheTopStep()
{
    QFETCH(Change, change);
    QFETCH(bool, enabled);

    TestFolder folder;
    EditWindow w;
    // With the focus on the button the items act on the pane's manager and not on the field's text
    // undo.
    w.button->setFocus();
    QVERIFY(w.renamed(folder, QStringLiteral("a")));
    if (change == Change::Deleted || change == Change::OtherCodeOnTop)
        QVERIFY(QFile::remove(folder.path(QStringLiteral("a-new"))));
    if (change == Change::Vetoed)
        w.view->allow = false;
    if (change == Change::OtherCodeOnTop) {
        w.window.manager.beginUndoGrouping();
        // No target and an empty body: the step is valid to run but leaves the view's counter
        // alone.
        w.window.manager.registerUndoWithTarget(nullptr, [](QObject *) {});
        w.window.manager.setActionName(QStringLiteral("Typing"));
        w.window.manager.endUndoGrouping();
    }

    w.openMenu();
    QCOMPARE(w.undoItem->isEnabled(), enabled);
    QVERIFY(!w.redoItem->isEnabled());
    // The manager changes no title.
    QCOMPARE(w.undoItem->text(), w.window.manager.undoMenuItemTitle());

    w.closeMenu();
    w.undoItem->trigger();
    // Only the untouched rename reaches the view. Deleted and Vetoed are refused, and with
    // OtherCodeOnTop it is the empty step that runs, so all three expect 0.
    QCOMPARE(w.view->performed, enabled && change != Change::OtherCodeOnTop ? 1 : 0);
}

void tst_FileUndoMenu::deadPlaceholderKeepsRedoUsable()
{
    TestFolder folder;
    EditWindow w;
    w.button->setFocus();
    QVERIFY(w.renamed(folder, QStringLiteral("a")));
    QVERIFY(w.renamed(folder, QStringLiteral("b")));
    // Undoes "b" alone, which puts its step on the redo side and leaves the step of "a" on top of
    // the undo stack. Removing "a-new" then makes that top step stale.
    w.window.manager.undo();
    QVERIFY(QFile::remove(folder.path(QStringLiteral("a-new"))));

    w.openMenu();
    QVERIFY(!w.undoItem->isEnabled());
    QVERIFY(w.redoItem->isEnabled());
    w.closeMenu();
    // Opened again on a later turn: still the same, the history was kept.
    QTRY_VERIFY(w.window.manager.undoStackLocal().last()->isDeadPlaceholderAction());
    w.openMenu();
    QVERIFY(!w.undoItem->isEnabled());
    QVERIFY(w.redoItem->isEnabled());
    w.closeMenu();

    // Redoing "b" registers a fresh undo step above the dead one, so Undo is enabled again while
    // Redo has nothing left.
    w.redoItem->trigger();
    QVERIFY(QFile::exists(folder.path(QStringLiteral("b-new"))));
    w.openMenu();
    QVERIFY(w.undoItem->isEnabled());
    QVERIFY(!w.redoItem->isEnabled());
}

void tst_FileUndoMenu::focusedTextFieldUsesItsOwnUndo()
{
    TestFolder folder;
    EditWindow w;
    w.window.show();
    w.field->setFocus();
    QTRY_COMPARE(w.window.focusWidget(), w.field);
    QVERIFY(w.renamed(folder, QStringLiteral("a")));

    // A valid step of the pane, but the field has nothing to undo.
    w.openMenu();
    QVERIFY(!w.undoItem->isEnabled());

    QTest::keyClicks(w.field, QStringLiteral("abc"));
    // The pane's step is now stale; the field's typing is what Undo acts on, and the pane's
    // history is neither checked nor dropped meanwhile.
    QVERIFY(QFile::remove(folder.path(QStringLiteral("a-new"))));
    w.openMenu();
    QVERIFY(w.undoItem->isEnabled());
    w.closeMenu();
    w.undoItem->trigger();
    QCOMPARE(w.field->text(), QString());
    QCOMPARE(w.view->performed, 0);
    // The queued call runs on a later turn of the event loop, after events posted before it. Once
    // it has run, a deferred clean-up of the stale step would have shown in the checks below.
    bool turned = false;
    QMetaObject::invokeMethod(
        &w.window, [&turned] { turned = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(turned);
    QCOMPARE(w.window.manager.undoCount(), 1);
    QVERIFY(!w.window.manager.undoStackLocal().last()->isDeadPlaceholderAction());

    // Focus back on the pane: the stale step is refused.
    w.button->setFocus();
    QTRY_COMPARE(w.window.focusWidget(), w.button);
    w.openMenu();
    QVERIFY(!w.undoItem->isEnabled());
}

void tst_FileUndoMenu::refusedShortcutRunsNothingAndBeeps()
{
    BeepCounter counter;
    TestFolder folder;
    EditWindow w;
    w.window.show();
    // Qt delivers window shortcuts only to the active window, so the key presses below need it
    // activated first.
    w.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.button->setFocus();
    QVERIFY(w.renamed(folder, QStringLiteral("a")));
    // The menu was last opened while the step could run; the shortcut is checked again.
    w.openMenu();
    QVERIFY(w.undoItem->isEnabled());
    w.closeMenu();

    // The veto comes after the menu has closed, so the enabled state seen above is out of date
    // when the shortcut arrives.
    w.view->allow = false;
    QTest::keyClick(&w.window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(counter.beeps, 1);
    QCOMPARE(w.view->performed, 0);
    QVERIFY(QFile::exists(folder.path(QStringLiteral("a-new"))));

    w.view->allow = true;
    QTest::keyClick(&w.window, Qt::Key_Z, Qt::ControlModifier);
    // Still 1: the accepted shortcut adds no beep, and the single run moves "a-new" back to
    // "a-old".
    QCOMPARE(counter.beeps, 1);
    QCOMPARE(w.view->performed, 1);
    QVERIFY(QFile::exists(folder.path(QStringLiteral("a-old"))));

    // Redo's step is then deleted behind the program's back: refused as well.
    QVERIFY(QFile::remove(folder.path(QStringLiteral("a-old"))));
    // Sent as the standard key sequence, since the keys for Redo differ between platforms.
    QTest::keySequence(&w.window, QKeySequence::Redo);
    QCOMPARE(counter.beeps, 2);
    QCOMPARE(w.view->performed, 1);
}

QTEST_MAIN(tst_FileUndoMenu)
#include "tst_fileundomenu.moc"

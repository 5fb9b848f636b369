#include "platform/desktop/UndoMenuValidation.h"

#include "platform/desktop/Sound.h"
#include "platform/runtime/UndoManager.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <functional>

using platform::UndoAction;
using platform::UndoManager;

namespace {

// A widget owning an undo manager for what lies below it.
class ManagedPanel : public QWidget, public platform::UndoManagerProvider
{
public:
    UndoManager manager;
    platform::UndoManager *undoManager() override { return &manager; }
};

// A window with an Edit menu (Undo, Redo with their shortcuts), a button, a panel of its own
// with a button, and an editor of the kind a test asks for.
struct EditWindow
{
    ManagedPanel window;
    QPushButton *button = new QPushButton(QStringLiteral("Button"));
    ManagedPanel *panel = new ManagedPanel;
    QPushButton *panelButton = new QPushButton(QStringLiteral("Panel button"));
    QWidget *editor = nullptr;
    QMenu editMenu;
    QAction *undoItem = nullptr;
    QAction *redoItem = nullptr;

    explicit EditWindow(QWidget *editorWidget = new QLineEdit)
    {
        editor = editorWidget;
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(button);
        layout->addWidget(editor);
        layout->addWidget(panel);
        auto *panelLayout = new QVBoxLayout(panel);
        panelLayout->addWidget(panelButton);
        undoItem = editMenu.addAction(QStringLiteral("Undo"));
        undoItem->setShortcut(QKeySequence::Undo);
        redoItem = editMenu.addAction(QStringLiteral("Redo"));
        redoItem->setShortcut(QKeySequence::Redo);
        window.addAction(undoItem);
        window.addAction(redoItem);
        platform::connectUndoMenuItem(&window, &editMenu, undoItem, UndoAction::Undo);
        platform::connectUndoMenuItem(&window, &editMenu, redoItem, UndoAction::Redo);
    }

    UndoManager &manager() { return window.manager; }

    // What the user sees when opening the menu.
    void openMenu() { Q_EMIT editMenu.aboutToShow(); }
    void closeMenu() { Q_EMIT editMenu.aboutToHide(); }

    // Registers a named step in its own group; `runs` counts how often it was undone.
    void registerStep(UndoManager &target, const QString &name, int *runs)
    {
        target.beginUndoGrouping();
        target.registerUndoWithTarget(nullptr, [runs](QObject *) { ++*runs; });
        target.setActionName(name);
        target.endUndoGrouping();
    }
};

struct BeepCounter
{
    int beeps = 0;
    BeepCounter()
    {
        platform::setBeepHandlerForTesting([this] { ++beeps; });
    }
    ~BeepCounter() { platform::setBeepHandlerForTesting({}); }
};

using EditorFactory = std::function<QWidget *()>;

} // namespace

Q_DECLARE_METATYPE(EditorFactory)

class TestUndoMenuValidation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void menuItemsFollowTheTopStep();
    void managerIsFoundFromTheFocusWidget();
    void focusedEditorUsesItsOwnUndo_data();
    void focusedEditorUsesItsOwnUndo();
    void editorWithoutItsOwnUndoLeavesItToTheWindow_data();
    void editorWithoutItsOwnUndoLeavesItToTheWindow();
    void shortcutChecksAgainAndBeepsWhenRefused();
};

void TestUndoMenuValidation::menuItemsFollowTheTopStep()
{
    EditWindow w;
    w.button->setFocus();
    w.openMenu();
    QVERIFY(!w.undoItem->isEnabled());
    QVERIFY(!w.redoItem->isEnabled());
    QCOMPARE(w.undoItem->text(), QStringLiteral("Undo"));

    int runs = 0;
    w.registerStep(w.manager(), QStringLiteral("Rename"), &runs);
    w.openMenu();
    QVERIFY(w.undoItem->isEnabled());
    QCOMPARE(w.undoItem->text(), QStringLiteral("Undo Rename"));
    QVERIFY(!w.redoItem->isEnabled());
    QCOMPARE(w.redoItem->text(), QStringLiteral("Redo"));

    // Chosen from the menu: the step runs and becomes the redo step, named as before.
    w.undoItem->trigger();
    QCOMPARE(runs, 1);
    w.openMenu();
    QVERIFY(!w.undoItem->isEnabled());
    QCOMPARE(w.undoItem->text(), QStringLiteral("Undo"));
    // The step registered nothing, so there is nothing to redo either.
    QVERIFY(!w.redoItem->isEnabled());

    // A step that registers its opposite makes Redo follow it.
    w.manager().beginUndoGrouping();
    w.manager().registerUndoWithTarget(
        nullptr, [&](QObject *) { w.manager().registerUndoWithTarget(nullptr, [](QObject *) {}); });
    w.manager().setActionName(QStringLiteral("Move"));
    w.manager().endUndoGrouping();
    w.openMenu();
    QCOMPARE(w.undoItem->text(), QStringLiteral("Undo Move"));
    w.undoItem->trigger();
    w.openMenu();
    QVERIFY(w.redoItem->isEnabled());
    QCOMPARE(w.redoItem->text(), QStringLiteral("Redo Move"));

    // A file name in the action name is shown as written, "&" included.
    w.registerStep(w.manager(), QStringLiteral("Rename “Q&A”"), &runs);
    w.openMenu();
    QCOMPARE(w.undoItem->text(), QStringLiteral("Undo Rename “Q&&A”"));
    QCOMPARE(w.undoItem->iconText(), QStringLiteral("Undo Rename “Q&A”"));
}

void TestUndoMenuValidation::managerIsFoundFromTheFocusWidget()
{
    EditWindow w;
    w.window.show();
    int windowRuns = 0;
    int panelRuns = 0;
    w.registerStep(w.manager(), QStringLiteral("Window Step"), &windowRuns);
    w.registerStep(w.panel->manager, QStringLiteral("Panel Step"), &panelRuns);

    w.panelButton->setFocus();
    QCOMPARE(platform::undoManagerForWindow(&w.window), &w.panel->manager);
    QVERIFY(platform::validateUndoAction(&w.window, UndoAction::Undo, w.undoItem));
    QCOMPARE(w.undoItem->text(), QStringLiteral("Undo Panel Step"));
    QVERIFY(platform::performUndoAction(&w.window, UndoAction::Undo));
    QCOMPARE(panelRuns, 1);
    QCOMPARE(windowRuns, 0);

    w.button->setFocus();
    QCOMPARE(platform::undoManagerForWindow(&w.window), &w.manager());
    platform::validateUndoAction(&w.window, UndoAction::Undo, w.undoItem);
    QCOMPARE(w.undoItem->text(), QStringLiteral("Undo Window Step"));

    // A manager carried in a property serves as well as one given by a provider.
    QWidget plain;
    auto *field = new QPushButton(&plain);
    UndoManager carried;
    plain.setProperty("undoManager", QVariant::fromValue(static_cast<QObject *>(&carried)));
    field->setFocus();
    QCOMPARE(platform::undoManagerForWindow(&plain), &carried);

    // A window without any manager: both refused, plain titles.
    QWidget bare;
    QAction item(QStringLiteral("Undo Something"));
    QVERIFY(!platform::validateUndoAction(&bare, UndoAction::Undo, &item));
    QCOMPARE(item.text(), QStringLiteral("Undo"));
    QVERIFY(!item.isEnabled());
}

void TestUndoMenuValidation::focusedEditorUsesItsOwnUndo_data()
{
    QTest::addColumn<EditorFactory>("makeEditor");
    QTest::newRow("line edit") << EditorFactory([] { return new QLineEdit; });
    QTest::newRow("text edit") << EditorFactory([] { return new QTextEdit; });
    QTest::newRow("plain text edit") << EditorFactory([] { return new QPlainTextEdit; });
}

void TestUndoMenuValidation::focusedEditorUsesItsOwnUndo()
{
    QFETCH(EditorFactory, makeEditor);
    EditWindow w(makeEditor());
    w.window.show();
    int windowRuns = 0;
    w.registerStep(w.manager(), QStringLiteral("Rename"), &windowRuns);

    // Nothing typed yet: the editor has nothing to undo, whatever the window's manager holds.
    w.editor->setFocus();
    w.openMenu();
    QVERIFY(!w.undoItem->isEnabled());
    QCOMPARE(w.undoItem->text(), QStringLiteral("Undo"));

    QTest::keyClicks(w.editor, QStringLiteral("abc"));
    w.openMenu();
    QVERIFY(w.undoItem->isEnabled());
    QCOMPARE(w.undoItem->text(), QStringLiteral("Undo"));
    QVERIFY(!w.redoItem->isEnabled());

    w.undoItem->trigger();
    const QString text = w.editor->property("plainText").isValid()
        ? w.editor->property("plainText").toString()
        : w.editor->property("text").toString();
    QCOMPARE(text, QString());
    QCOMPARE(windowRuns, 0);
    QCOMPARE(w.manager().undoCount(), 1);
    w.openMenu();
    QVERIFY(w.redoItem->isEnabled());

    // Focus elsewhere: the window's manager again.
    w.button->setFocus();
    w.openMenu();
    QCOMPARE(w.undoItem->text(), QStringLiteral("Undo Rename"));
    w.undoItem->trigger();
    QCOMPARE(windowRuns, 1);
}

void TestUndoMenuValidation::editorWithoutItsOwnUndoLeavesItToTheWindow_data()
{
    QTest::addColumn<EditorFactory>("makeEditor");
    QTest::newRow("read-only line edit") << EditorFactory([] {
        auto *e = new QLineEdit(QStringLiteral("text"));
        e->setReadOnly(true);
        return static_cast<QWidget *>(e);
    });
    QTest::newRow("read-only text edit") << EditorFactory([] {
        auto *e = new QTextEdit;
        e->setReadOnly(true);
        return static_cast<QWidget *>(e);
    });
    QTest::newRow("plain text edit without undo") << EditorFactory([] {
        auto *e = new QPlainTextEdit;
        e->setUndoRedoEnabled(false);
        return static_cast<QWidget *>(e);
    });
}

void TestUndoMenuValidation::editorWithoutItsOwnUndoLeavesItToTheWindow()
{
    QFETCH(EditorFactory, makeEditor);
    EditWindow w(makeEditor());
    w.window.show();
    int windowRuns = 0;
    w.registerStep(w.manager(), QStringLiteral("Rename"), &windowRuns);
    w.editor->setFocus();
    QCOMPARE(w.window.focusWidget(), w.editor);
    w.openMenu();
    QVERIFY(w.undoItem->isEnabled());
    QCOMPARE(w.undoItem->text(), QStringLiteral("Undo Rename"));
    w.undoItem->trigger();
    QCOMPARE(windowRuns, 1);
}

void TestUndoMenuValidation::shortcutChecksAgainAndBeepsWhenRefused()
{
    BeepCounter beeper;
    EditWindow w;
    w.window.show();
    w.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.button->setFocus();

    // The menu was opened while nothing could be undone; the shortcut must still be heard.
    w.openMenu();
    QVERIFY(!w.undoItem->isEnabled());
    w.closeMenu();

    QTest::keyClick(&w.window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(beeper.beeps, 1);

    int runs = 0;
    w.registerStep(w.manager(), QStringLiteral("Rename"), &runs);
    QTest::keyClick(&w.window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(runs, 1);
    QCOMPARE(beeper.beeps, 1);

    // Nothing left: refused again, nothing runs a second time.
    QTest::keyClick(&w.window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(runs, 1);
    QCOMPARE(beeper.beeps, 2);

    // Redo with nothing to redo beeps as well.
    QVERIFY(!platform::performUndoAction(&w.window, UndoAction::Redo));
    QCOMPARE(beeper.beeps, 3);
}

QTEST_MAIN(TestUndoMenuValidation)
#include "tst_undomenuvalidation.moc"

/*
 * Decides whose history an Undo or Redo acts on, keeps the menu item's title and enabled state in
 * line with it, and runs the step. Validation and execution make the same choice in the same
 * order: the focused text editor first, then the nearest undo manager above the focus. The choice
 * is made afresh each time and nothing is remembered between calls, so a step that was possible
 * when the menu opened is checked again when triggered.
 */
#include "platform/desktop/UndoMenuValidation.h"

#include "platform/desktop/Sound.h"
#include "platform/runtime/LocalizedString.h"
#include "platform/runtime/UndoManager.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextDocument>
#include <QTextEdit>
#include <QVariant>
#include <QWidget>

namespace platform {

UndoManagerProvider::~UndoManagerProvider() = default;

namespace {

// The provider interface is no QObject, hence the dynamic_cast. A provider that answers null
// doesn't end the matter: the property is still tried, and an unset property gives null.
UndoManager *ownUndoManager(QWidget *widget)
{
    if (auto *provider = dynamic_cast<UndoManagerProvider *>(widget)) {
        if (UndoManager *manager = provider->undoManager())
            return manager;
    }
    return qobject_cast<UndoManager *>(widget->property("undoManager").value<QObject *>());
}

// Knows the same three editor classes as editorPerform() and textEditorWithOwnUndo(); a new kind
// of editor has to be added to all three.
bool editorCan(QWidget *editor, UndoAction action)
{
    const bool undo = action == UndoAction::Undo;
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        return undo ? line->isUndoAvailable() : line->isRedoAvailable();
    if (auto *text = qobject_cast<QTextEdit *>(editor))
        return undo ? text->document()->isUndoAvailable() : text->document()->isRedoAvailable();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(editor))
        return undo ? plain->document()->isUndoAvailable() : plain->document()->isRedoAvailable();
    return false;
}

void editorPerform(QWidget *editor, UndoAction action)
{
    const bool undo = action == UndoAction::Undo;
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        undo ? line->undo() : line->redo();
    else if (auto *text = qobject_cast<QTextEdit *>(editor))
        undo ? text->undo() : text->redo();
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(editor))
        undo ? plain->undo() : plain->redo();
}

QString plainUndoTitle(UndoAction action)
{
    return localizedString("UndoManager",
                           action == UndoAction::Undo ? QStringLiteral("Undo")
                                                      : QStringLiteral("Redo"));
}

} // namespace

UndoManager *undoManagerForWidget(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (UndoManager *manager = ownUndoManager(w))
            return manager;
        // A dialog's parent is often another window; without this stop its Undo could reach that
        // window's manager.
        if (w->isWindow())
            break;
    }
    return nullptr;
}

QWidget *textEditorWithOwnUndo(QWidget *window)
{
    if (!window)
        return nullptr;
    // `window` may be any widget inside the window. A window remembers its focus widget even while
    // it isn't the active one.
    QWidget *focus = window->window()->focusWidget();
    if (!focus)
        return nullptr;
    // A read-only editor, or one with its undo turned off, leaves Undo to the window.
    if (auto *line = qobject_cast<QLineEdit *>(focus))
        return line->isReadOnly() ? nullptr : focus;
    if (auto *text = qobject_cast<QTextEdit *>(focus))
        return text->isReadOnly() || !text->isUndoRedoEnabled() ? nullptr : focus;
    if (auto *plain = qobject_cast<QPlainTextEdit *>(focus))
        return plain->isReadOnly() || !plain->isUndoRedoEnabled() ? nullptr : focus;
    return nullptr;
}

UndoManager *undoManagerForWindow(QWidget *window)
{
    if (!window)
        return nullptr;
    QWidget *top = window->window();
    QWidget *focus = top->focusWidget();
    return undoManagerForWidget(focus ? focus : top);
}

bool validateUndoAction(QWidget *window, UndoAction action, QAction *menuItem)
{
    bool enabled = false;
    QString title = plainUndoTitle(action);
    // An editor wins even when its history is empty: the item is then disabled with the plain
    // title, though the window's manager may have steps to undo.
    if (QWidget *editor = textEditorWithOwnUndo(window)) {
        enabled = editorCan(editor, action);
    } else if (UndoManager *manager = undoManagerForWindow(window)) {
        const bool undo = action == UndoAction::Undo;
        enabled = undo ? manager->canUndo() : manager->canRedo();
        title = undo ? manager->undoMenuItemTitle() : manager->redoMenuItemTitle();
    }
    if (menuItem) {
        // Doubling each "&" keeps it visible: "Undo Rename A&B" is set as "Undo Rename A&&B" and
        // shows as "Undo Rename A&B".
        menuItem->setEnabled(enabled);
        // Action names carry file names: an "&" in them is text, not a mnemonic.
        menuItem->setText(title.replace(QLatin1Char('&'), QLatin1String("&&")));
    }
    return enabled;
}

bool performUndoAction(QWidget *window, UndoAction action)
{
    // Called without a menu item, so this check changes no title or enabled state.
    if (!validateUndoAction(window, action)) {
        beep();
        return false;
    }
    // Must follow the same order as validateUndoAction(), or the step run could belong to another
    // history than the one checked.
    if (QWidget *editor = textEditorWithOwnUndo(window)) {
        editorPerform(editor, action);
    } else if (UndoManager *manager = undoManagerForWindow(window)) {
        if (action == UndoAction::Undo)
            manager->undo();
        else
            manager->redo();
    }
    return true;
}

void connectUndoMenuItem(QWidget *window, QMenu *menu, QAction *menuItem, UndoAction action)
{
    // The window and the item can be destroyed independently of the menu, so the handlers hold
    // guarded pointers and do nothing once their target is gone.
    const QPointer<QWidget> guardedWindow(window);
    const QPointer<QAction> guardedItem(menuItem);
    QObject::connect(menu, &QMenu::aboutToShow, menuItem, [guardedWindow, guardedItem, action] {
        if (guardedWindow && guardedItem)
            validateUndoAction(guardedWindow, action, guardedItem);
    });
    // A disabled QAction ignores its shortcut, so an item left disabled after the menu closed
    // would stay dead even when a new step could be undone.
    QObject::connect(menu, &QMenu::aboutToHide, menuItem, [guardedItem] {
        if (guardedItem)
            guardedItem->setEnabled(true);
    });
    QObject::connect(menuItem, &QAction::triggered, menuItem, [guardedWindow, action] {
        if (guardedWindow)
            performUndoAction(guardedWindow, action);
    });
}

} // namespace platform

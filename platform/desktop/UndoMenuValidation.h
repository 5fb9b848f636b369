// Undo and Redo of any window's Edit menu. The step they act on belongs to whoever has the
// keyboard: a focused, editable text editor (line edit, text edit, plain text edit) with its own
// undo history, or else the undo manager of the first widget, from the focus widget up through
// its parents to the window, that answers undoManager().
//
// The menu items are checked when their menu opens and again when they are triggered (from the
// menu or by their shortcut): a refused Undo or Redo runs nothing and beeps.
#pragma once

#include "lhplatform_export.h"

class QAction;
class QMenu;
class QObject;
class QWidget;

namespace platform {

class UndoManager;

enum class UndoAction { Undo, Redo };

// Implemented by a widget (or window) that owns an undo manager for the widgets below it.
// A widget may instead carry its manager in the dynamic property "undoManager".
class LHPLATFORM_EXPORT UndoManagerProvider
{
public:
    virtual ~UndoManagerProvider();
    virtual UndoManager *undoManager() = 0;
};

// The undo manager of `widget`: the one its own provider or "undoManager" property gives, else
// its parents', up to its window. Null when there is none.
LHPLATFORM_EXPORT UndoManager *undoManagerForWidget(QWidget *widget);

// The widget whose own undo history Undo and Redo use in `window`: its focus widget when that is
// an editable text editor with undo turned on, else null.
LHPLATFORM_EXPORT QWidget *textEditorWithOwnUndo(QWidget *window);

// The undo manager Undo and Redo use in `window` when no text editor has its own: the one found
// from the window's focus widget (or the window itself when nothing has focus). Null when none.
LHPLATFORM_EXPORT UndoManager *undoManagerForWindow(QWidget *window);

// Whether `action` can run in `window` now. When `menuItem` is given it is enabled accordingly
// and titled ("Undo <name>" or "Undo", the same for Redo; an "&" of the name shown as written).
LHPLATFORM_EXPORT bool validateUndoAction(QWidget *window, UndoAction action,
                                          QAction *menuItem = nullptr);

// Runs `action` in `window` when validateUndoAction() allows it; otherwise beeps. True when it ran.
LHPLATFORM_EXPORT bool performUndoAction(QWidget *window, UndoAction action);

// Wires `menuItem` of `menu` in `window`: validated when the menu opens, performing `action` when
// triggered. Between openings the item stays enabled so that its shortcut always reaches
// performUndoAction(), which checks again.
LHPLATFORM_EXPORT void connectUndoMenuItem(QWidget *window, QMenu *menu, QAction *menuItem,
                                           UndoAction action);

} // namespace platform

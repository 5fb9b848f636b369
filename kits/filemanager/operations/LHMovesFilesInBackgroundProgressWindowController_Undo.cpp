// The move window's undo and redo targets and its new folder with selection.
#include "LHMovesFilesInBackgroundProgressWindowController.h"

void LHMovesFilesInBackgroundProgressWindowController::
    createNewFolderInsideDirectoryMovingFilesAtURLsInside(const QUrl &, const QList<QUrl> &,
                                                          LHFileManagementUndoManager *,
                                                          const QString &)
{ }

void LHMovesFilesInBackgroundProgressWindowController::performUndoMoveFilesGroupAction(
    const QVariant &)
{ }

void LHMovesFilesInBackgroundProgressWindowController::performSingleFileRenameAction(
    const LHFileManagementUndoActionRenamePtr &, LHFileManagementUndoManager *, const QString &)
{ }

void LHMovesFilesInBackgroundProgressWindowController::performUndoNewFolderWithFilesAction(
    const QVariant &)
{ }

void LHMovesFilesInBackgroundProgressWindowController::performUndoMoveFilesToTrashGroupAction(
    const QVariant &)
{ }

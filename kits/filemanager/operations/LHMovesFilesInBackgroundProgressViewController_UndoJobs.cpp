// The row's undo kinds: a new folder made from a selection, performing a recorded group move, and
// performing a recorded move to the trash or put back.
#include "LHMovesFilesInBackgroundProgressViewController.h"

LHMovesFilesInBackgroundProgressViewController *
LHMovesFilesInBackgroundProgressViewController::initForCreateNewFolderForSelectionWithinDirectory(
    const QUrl &directory,
    const std::shared_ptr<LHFileManagementUndoActionNewFolderWithSelectionPromise> &promise,
    const QList<QUrl> &urlsToMoveToNewFolder, QObject *parent)
{
    auto *row = new LHMovesFilesInBackgroundProgressViewController(parent);
    row->_madeForCreateNewFolderWithSelectionAction = true;
    row->_urlToCreateNewDirectoryInWhenMadeForCreateNewFolderWithSelectionAction = directory;
    row->_theNewFolderWithSelectionPromiseAction = promise;
    row->_urlsToMove = urlsToMoveToNewFolder;
    return row;
}

LHMovesFilesInBackgroundProgressViewController *
LHMovesFilesInBackgroundProgressViewController::initWithGroupMoveUndoActionToPerform(
    const LHFileManagementUndoActionRenameFilesGroupPtr &group,
    const LHFileManagementUndoActionRenameFilesGroupPromisePtr
        &promiseGroupMoveActionToPopulateForRedo,
    QObject *parent)
{
    auto *row = new LHMovesFilesInBackgroundProgressViewController(parent);
    row->_theGroupMoveActionToPerform = group;
    row->_groupMoveUndoAction = promiseGroupMoveActionToPopulateForRedo;
    if (group) {
        for (const auto &record : group->groupRenameFileActions()) {
            if (record && !record->destinationURL().isEmpty())
                row->_targetDestinationURLs.append(record->destinationURL());
        }
    }
    return row;
}

LHMovesFilesInBackgroundProgressViewController *LHMovesFilesInBackgroundProgressViewController::
    initWithCreateNewFolderForSelectionUndoActionToPerform(
        const std::shared_ptr<LHFileManagementUndoActionNewFolderWithSelection> &action,
        const std::shared_ptr<LHFileManagementUndoActionNewFolderWithSelectionPromise>
            &promiseActionForRedo,
        QObject *parent)
{
    auto *row = new LHMovesFilesInBackgroundProgressViewController(parent);
    row->_theNewFolderWithSelectionUndoActionToPerform = action;
    row->_theNewFolderWithSelectionPromiseAction = promiseActionForRedo;
    if (action)
        row->_theGroupMoveActionToPerform = action->moveFilesInNewFolderAction();
    if (row->_theGroupMoveActionToPerform) {
        for (const auto &record : row->_theGroupMoveActionToPerform->groupRenameFileActions()) {
            if (record && !record->destinationURL().isEmpty())
                row->_targetDestinationURLs.append(record->destinationURL());
        }
    }
    return row;
}

LHMovesFilesInBackgroundProgressViewController *
LHMovesFilesInBackgroundProgressViewController::initWithMoveToTrashUndoGroupActionToPerform(
    const std::shared_ptr<LHFileManagementUndoActionMoveToTrashGroup> &group,
    const std::shared_ptr<LHFileManagementUndoActionMoveToTrashGroupPromise> &promiseActionForRedo,
    QObject *parent)
{
    auto *row = new LHMovesFilesInBackgroundProgressViewController(parent);
    row->_theGroupTrashActionToPerform = group;
    row->_theGroupTrashPromiseAction = promiseActionForRedo;
    if (group && !group->isMoveToTrash()) {
        for (const auto &record : group->moveToTrashActions()) {
            if (record && !record->destinationURL().isEmpty())
                row->_targetDestinationURLs.append(record->destinationURL());
        }
    }
    return row;
}

void LHMovesFilesInBackgroundProgressViewController::startNewFolderJob()
{
    finishJob();
}

void LHMovesFilesInBackgroundProgressViewController::startGroupMoveJob()
{
    finishJob();
}

void LHMovesFilesInBackgroundProgressViewController::startTrashGroupJob()
{
    finishJob();
}

// The move window's undo and redo targets and its new folder with selection. Performing a step
// registers the opposite step at once, as a promise, while the undo manager is still undoing or
// redoing, so that it lands on the right stack; the row fills it with what it really did.
#include "LHMovesFilesInBackgroundProgressWindowController.h"
#include "platform/files/Paths.h"

#include "filemanager/operations/LHFileManagementUndoManager.h"

namespace {

QString undoTargetLastPathComponent(const QUrl &url)
{
    return platform::lastPathComponent(url.toLocalFile());
}

// Gives the folder that holds the item, in the trailing-slash form used here for directory URLs:
// "/d/Sub/" loses its slash, has the parent "/d" and comes back as "/d/". A parent that already
// ends in a slash, such as the root, gets no second one.
QUrl undoTargetParentFolderURL(const QUrl &url)
{
    const QString parent =
        platform::parentPath(platform::pathWithoutTrailingSlashes(url.toLocalFile()));
    return QUrl::fromLocalFile(parent.endsWith(QLatin1Char('/')) ? parent
                                                                 : parent + QLatin1Char('/'));
}

// Null when the object yields no record or one of another type, so each caller tests the result
// before touching it.
template<typename Record>
std::shared_ptr<Record> undoTargetRecordFromObject(const QVariant &object)
{
    return std::dynamic_pointer_cast<Record>(
        LHFileManagementUndoManager::undoActionFromObject(object));
}

} // namespace

void LHMovesFilesInBackgroundProgressWindowController::
    createNewFolderInsideDirectoryMovingFilesAtURLsInside(
        const QUrl &directory, const QList<QUrl> &urls,
        LHFileManagementUndoManager *fileManagementUndoManager, const QString &senderContextToken)
{
    if (directory.isEmpty() || urls.isEmpty())
        return;
    // The returned list serves only as a yes or no; the row below gets the caller's own `urls`.
    // The check stands before any registration, so a refused job leaves no undo step behind.
    if (validatedSourceURLsForNewFolderWithSelectionOperationForSourceURLs(urls).isEmpty())
        return;
    // Stays null without an undo manager; the row then runs with no promise to fill and the job
    // cannot be undone.
    std::shared_ptr<LHFileManagementUndoActionNewFolderWithSelectionPromise> promise;
    if (fileManagementUndoManager) {
        // Performing it takes the folder away again.
        promise =
            LHFileManagementUndoActionNewFolderWithSelectionPromise::makePromiseWithPromiseCount(
                quint64(urls.size()), false);
        registerUndo(
            fileManagementUndoManager, promise,
            &LHMovesFilesInBackgroundProgressWindowController::performUndoNewFolderWithFilesAction);
        // performUndoNewFolderWithFilesAction gets its manager back from this field and gives up
        // when it is null, so an undo step without it would do nothing. The token set next is
        // handed on to the row that performs the undo.
        promise->setWeakRepObject(fileManagementUndoManager);
        promise->setContextToken(senderContextToken);
        fileManagementUndoManager->setActionName(promise->actionName());
    }
    addRow(LHMovesFilesInBackgroundProgressViewController::
               initForCreateNewFolderForSelectionWithinDirectory(directory, promise, urls, this),
           senderContextToken);
}

// Serves undo and redo alike: it reverses the record it is given, lets a row carry out the
// reverse, and registers a promise whose performer is this same method. Every early return comes
// before the registration, so a step that cannot run adds nothing to the undo manager.
void LHMovesFilesInBackgroundProgressWindowController::performUndoMoveFilesGroupAction(
    const QVariant &object)
{
    const auto record =
        undoTargetRecordFromObject<LHFileManagementUndoActionRenameFilesGroup>(object);
    // A record still marked as a promise does not yet hold the moves that were really made, so
    // there is nothing to reverse.
    if (!record || record->isPromise())
        return;
    // The cast gives null both when the manager is gone from the record and when the object is of
    // another class.
    auto *manager = qobject_cast<LHFileManagementUndoManager *>(record->weakRepObject());
    if (!manager)
        return;
    const auto reversed = std::dynamic_pointer_cast<LHFileManagementUndoActionRenameFilesGroup>(
        record->reverseAction());
    if (!reversed)
        return;
    reversed->setWeakRepObject(manager);
    const LHFileManagementUndoActionRenameList records = record->groupRenameFileActions();
    // The name is passed only for a single move: one record with source "/a/x.txt" promises 1 item
    // named "x.txt", three records promise 3 with a null name. The size test also keeps first()
    // away from an empty list.
    const auto promise =
        LHFileManagementUndoActionRenameFilesGroupPromise::makePromiseWithPromiseCount(
            quint64(records.size()), record->usesMoveActionTitle(),
            records.size() == 1 ? undoTargetLastPathComponent(records.first()->sourceURL())
                                : QString());
    promise->setContextToken(record->contextToken());
    promise->setWeakRepObject(manager);
    registerUndo(
        manager, promise,
        &LHMovesFilesInBackgroundProgressWindowController::performUndoMoveFilesGroupAction);
    // Comes after registerUndo, which sets a title of its own; the performed record's name
    // replaces it, so undo and redo of one operation read the same.
    manager->setActionName(record->actionName());
    addRow(LHMovesFilesInBackgroundProgressViewController::initWithGroupMoveUndoActionToPerform(
               reversed, promise, this),
           record->contextToken());
}

// Performs the rename as given, not its reverse. Wrapping it in a group of one lets it use the
// same kind of row, and the same undo target, as a move of many items.
void LHMovesFilesInBackgroundProgressWindowController::performSingleFileRenameAction(
    const LHFileManagementUndoActionRenamePtr &action,
    LHFileManagementUndoManager *fileManagementUndoManager, const QString &senderContextToken)
{
    if (!action)
        return;
    const auto group = std::make_shared<LHFileManagementUndoActionRenameFilesGroup>(
        LHFileManagementUndoActionRenameList {action},
        LHFileManagementUndoActionRenameList {action}, false);
    LHFileManagementUndoActionRenameFilesGroupPromisePtr promise;
    if (fileManagementUndoManager) {
        // Named after the source, that is the name before the rename: for "/a/old.txt" to
        // "/a/new.txt" the promise carries "old.txt".
        promise = LHFileManagementUndoActionRenameFilesGroupPromise::
            makePromiseWithPromiseCountNameOfPromisedMoveFile(
                1, undoTargetLastPathComponent(action->sourceURL()));
        promise->setContextToken(senderContextToken);
        promise->setWeakRepObject(fileManagementUndoManager);
        // The group performer fits because the promise stands for a group record, which is the
        // type that method casts to.
        registerUndo(
            fileManagementUndoManager, promise,
            &LHMovesFilesInBackgroundProgressWindowController::performUndoMoveFilesGroupAction);
        fileManagementUndoManager->setActionName(action->actionName());
    }
    addRow(LHMovesFilesInBackgroundProgressViewController::initWithGroupMoveUndoActionToPerform(
               group, promise, this),
           senderContextToken);
}

// Handles both directions, told apart by isCreateAction(): a create record is run again as a fresh
// new folder job, any other record is reversed and given to a row. Only the second path registers
// its promise here.
void LHMovesFilesInBackgroundProgressWindowController::performUndoNewFolderWithFilesAction(
    const QVariant &object)
{
    const auto record =
        undoTargetRecordFromObject<LHFileManagementUndoActionNewFolderWithSelection>(object);
    if (!record || record->isPromise())
        return;
    auto *manager = qobject_cast<LHFileManagementUndoManager *>(record->weakRepObject());
    if (!manager)
        return;
    // May be null. The redo path refuses that, while the undo path goes on and promises 0 items.
    const auto moves = record->moveFilesInNewFolderAction();
    if (record->isCreateAction()) {
        // Redo: the items from the places the undo put them back to, into a new folder again.
        const auto folderRecord = record->createNewFolderAction();
        if (!folderRecord || folderRecord->destinationURL().isEmpty() || !moves)
            return;
        QList<QUrl> items;
        // The record describes the undo, so a move's destination is where the item lies now: after
        // "/d/Sub/a.txt" went back to "/d/a.txt", the latter is collected. Moves without a
        // destination are skipped; if none is left, the call below returns at once on the empty
        // list.
        for (const auto &move : moves->groupRenameFileActions()) {
            if (move && !move->destinationURL().isEmpty())
                items.append(move->destinationURL());
        }
        // Only the parent of the former folder is passed, "/d/" for "/d/Sub/", not the folder's
        // name. This entry point runs the collision check and registers its own undo step and
        // title, so the method must return afterwards or a second step would be registered for the
        // same job.
        createNewFolderInsideDirectoryMovingFilesAtURLsInside(
            undoTargetParentFolderURL(folderRecord->destinationURL()), items, manager,
            record->contextToken());
        return;
    }
    const auto reversed =
        std::dynamic_pointer_cast<LHFileManagementUndoActionNewFolderWithSelection>(
            record->reverseAction());
    if (!reversed)
        return;
    // The flag is true here and false in the forward job: performing this promise makes the folder
    // again instead of taking it away.
    const auto promise =
        LHFileManagementUndoActionNewFolderWithSelectionPromise::makePromiseWithPromiseCount(
            moves ? quint64(moves->groupRenameFileActions().size()) : 0, true);
    promise->setContextToken(record->contextToken());
    promise->setWeakRepObject(manager);
    registerUndo(
        manager, promise,
        &LHMovesFilesInBackgroundProgressWindowController::performUndoNewFolderWithFilesAction);
    manager->setActionName(record->actionName());
    addRow(LHMovesFilesInBackgroundProgressViewController::
               initWithCreateNewFolderForSelectionUndoActionToPerform(reversed, promise, this),
           record->contextToken());
}

// Follows the same path as performUndoMoveFilesGroupAction, for trash records: reverse, promise,
// register, then start the row. The promise names this method as its performer, so undo and redo
// alternate through it.
void LHMovesFilesInBackgroundProgressWindowController::performUndoMoveFilesToTrashGroupAction(
    const QVariant &object)
{
    const auto record =
        undoTargetRecordFromObject<LHFileManagementUndoActionMoveToTrashGroup>(object);
    if (!record || record->isPromise())
        return;
    auto *manager = qobject_cast<LHFileManagementUndoManager *>(record->weakRepObject());
    if (!manager)
        return;
    const auto reversed = std::dynamic_pointer_cast<LHFileManagementUndoActionMoveToTrashGroup>(
        record->reverseAction());
    if (!reversed)
        return;
    // The reversed record is handed the manager explicitly before the row receives it, as in the
    // group move above.
    reversed->setWeakRepObject(manager);
    // The count comes from the record being performed, one promised item for each of its trash
    // actions; no item name is passed, even for a single one.
    const auto promise =
        LHFileManagementUndoActionMoveToTrashGroupPromise::makePromiseWithPromiseCount(
            quint64(record->moveToTrashActions().size()));
    promise->setContextToken(record->contextToken());
    promise->setWeakRepObject(manager);
    registerUndo(
        manager, promise,
        &LHMovesFilesInBackgroundProgressWindowController::performUndoMoveFilesToTrashGroupAction);
    manager->setActionName(record->actionName());
    addRow(
        LHMovesFilesInBackgroundProgressViewController::initWithMoveToTrashUndoGroupActionToPerform(
            reversed, promise, this),
        record->contextToken());
}

/*
 * Joins the record of a new folder and the group move of items into it, so that both are named,
 * tested and reversed as one undo action. The weak object and the context token live in the move
 * group, and the accessors here pass them through. The promise builds both parts as promises and
 * fills them together in turnPromiseIntoRealWithDestinationURL, after which the validity of the
 * whole rests on the two parts. The reverse is made once from the reverses of the parts, so a
 * promise has to be filled before reverseAction is first called.
 */
#include "LHFileManagementUndoActionNewFolderWithSelection.h"

#include "LHFileManagementUndoAction_p.h"

using namespace lhfmk_undo;

// Either part may be null, as reverseAction may pass it on; the action is then not valid. The
// destination is copied from the folder record here and doesn't follow later changes to that
// record.
LHFileManagementUndoActionNewFolderWithSelection::LHFileManagementUndoActionNewFolderWithSelection(
    const LHFileManagementUndoActionCreateNewFolderPtr &createNewFolderAction,
    const LHFileManagementUndoActionRenameFilesGroupPtr &movedFilesActionGroup, bool isPlaceholder)
    : LHFileManagementUndoAction(
          QUrl(), createNewFolderAction ? createNewFolderAction->destinationURL() : QUrl(),
          isPlaceholder)
    , _createNewFolderAction(createNewFolderAction)
    , _moveFilesInNewFolderAction(movedFilesActionGroup)
{ }

// Leaves both parts null, so isActionValid and isCreateAction answer false and the title is the
// plain one.
LHFileManagementUndoActionNewFolderWithSelection::LHFileManagementUndoActionNewFolderWithSelection(
    const QUrl &sourceURL, const QUrl &destinationURL, bool isPlaceHolder)
    : LHFileManagementUndoAction(sourceURL, destinationURL, isPlaceHolder)
{ }

bool LHFileManagementUndoActionNewFolderWithSelection::isCreateAction() const
{
    return _createNewFolderAction && _createNewFolderAction->isCreateAction();
}

QObject *LHFileManagementUndoActionNewFolderWithSelection::weakRepObject() const
{
    return _moveFilesInNewFolderAction ? _moveFilesInNewFolderAction->weakRepObject() : nullptr;
}

void LHFileManagementUndoActionNewFolderWithSelection::setWeakRepObject(QObject *object)
{
    // Without a move group there is nowhere to keep the object, so it is dropped and weakRepObject
    // goes on answering null.
    if (_moveFilesInNewFolderAction)
        _moveFilesInNewFolderAction->setWeakRepObject(object);
}

QString LHFileManagementUndoActionNewFolderWithSelection::contextToken() const
{
    return _moveFilesInNewFolderAction ? _moveFilesInNewFolderAction->contextToken() : QString();
}

void LHFileManagementUndoActionNewFolderWithSelection::setContextToken(const QString &token)
{
    if (_moveFilesInNewFolderAction)
        _moveFilesInNewFolderAction->setContextToken(token);
}

QString LHFileManagementUndoActionNewFolderWithSelection::actionName() const
{
    // Counts the records present now. An unfilled promise has none, so it gets the plain title
    // even when it was made for five items.
    const qsizetype count = _moveFilesInNewFolderAction
        ? _moveFilesInNewFolderAction->groupRenameFileActions().size()
        : 0;
    // No item or one item gives the plain title; from two on the title carries the count.
    if (count < 2)
        return classActionName();
    return localizedWithCount("New Folder with Selection (%lu Items)", count);
}

QString LHFileManagementUndoActionNewFolderWithSelection::classActionName()
{
    return localized("New Folder with Selection");
}

bool LHFileManagementUndoActionNewFolderWithSelection::isActionValid() const
{
    // Both parts have to be present and valid, since the action is undone as a whole. A move group
    // without records isn't valid and so makes this one invalid too.
    return !isDeadPlaceholderAction() && _createNewFolderAction &&
        _createNewFolderAction->isActionValid() && _moveFilesInNewFolderAction &&
        _moveFilesInNewFolderAction->isActionValid();
}

LHFileManagementUndoActionPtr LHFileManagementUndoActionNewFolderWithSelection::reverseAction()
{
    if (!_cachedReverseAction) {
        // A missing part, or a reverse of another class, ends up as null in the new action, which
        // then reports itself as not valid.
        auto folder = _createNewFolderAction
            ? std::dynamic_pointer_cast<LHFileManagementUndoActionCreateNewFolder>(
                  _createNewFolderAction->reverseAction())
            : nullptr;
        auto move = _moveFilesInNewFolderAction
            ? std::dynamic_pointer_cast<LHFileManagementUndoActionRenameFilesGroup>(
                  _moveFilesInNewFolderAction->reverseAction())
            : nullptr;
        // Plain class even when this object is a promise. Its destination is that of the reversed
        // folder record.
        _cachedReverseAction =
            std::make_shared<LHFileManagementUndoActionNewFolderWithSelection>(folder, move);
    }
    return _cachedReverseAction;
}

LHFileManagementUndoActionPtr
LHFileManagementUndoActionNewFolderWithSelection::makePlaceholder(const QUrl &sourceURL,
                                                                  const QUrl &destinationURL) const
{
    return std::make_shared<LHFileManagementUndoActionNewFolderWithSelection>(sourceURL,
                                                                              destinationURL, true);
}

// Its promise

std::shared_ptr<LHFileManagementUndoActionNewFolderWithSelectionPromise>
LHFileManagementUndoActionNewFolderWithSelectionPromise::makePromiseWithPromiseCount(
    quint64 promiseCount, bool isCreate)
{
    return std::make_shared<LHFileManagementUndoActionNewFolderWithSelectionPromise>(promiseCount,
                                                                                     isCreate);
}

// The base class stores the two promises under their general types. isCreate picks the kind of
// folder promise, and the true passed on gives the move group "Move" titles instead of "Rename"
// ones.
LHFileManagementUndoActionNewFolderWithSelectionPromise::
    LHFileManagementUndoActionNewFolderWithSelectionPromise(quint64 promiseCount, bool isCreate)
    : LHFileManagementUndoActionNewFolderWithSelection(
          isCreate ? LHFileManagementUndoActionCreateNewFolderPromise::_makePromiseForCreateAction()
                   : LHFileManagementUndoActionCreateNewFolderPromise::makePromise(),
          LHFileManagementUndoActionRenameFilesGroupPromise::makePromiseWithPromiseCount(
              promiseCount, true))
{ }

// No part promises are made here, so there is nothing that could be filled or expire.
LHFileManagementUndoActionNewFolderWithSelectionPromise::
    LHFileManagementUndoActionNewFolderWithSelectionPromise(const QUrl &sourceURL,
                                                            const QUrl &destinationURL,
                                                            bool isPlaceHolder)
    : LHFileManagementUndoActionNewFolderWithSelection(sourceURL, destinationURL, isPlaceHolder)
{ }

void LHFileManagementUndoActionNewFolderWithSelectionPromise::turnPromiseIntoRealWithDestinationURL(
    const QUrl &destinationURL, const LHFileManagementUndoActionRenameList &moveActions,
    const LHFileManagementUndoActionRenameList &topLevelActions)
{
    _hasBeenTurnedIntoReal = true;
    // The stored pointer has the general folder type, so a cast is needed to reach the promise's
    // method. The part is filled in place: whoever already holds it sees the filled record. A null
    // part is skipped.
    if (auto folder = std::dynamic_pointer_cast<LHFileManagementUndoActionCreateNewFolderPromise>(
            createNewFolderAction()))
        folder->turnPromiseIntoRealActionWithDestinationURL(destinationURL);
    // The top-level records are the ones the move group later tests for validity, so they have to
    // reach it along with the full list.
    if (auto move = std::dynamic_pointer_cast<LHFileManagementUndoActionRenameFilesGroupPromise>(
            moveFilesInNewFolderAction()))
        move->turnPromiseIntoRealWithGroupRenameActions(moveActions, topLevelActions);
}

bool LHFileManagementUndoActionNewFolderWithSelectionPromise::isActionValid() const
{
    // The flag of this object is tested before the parts, so the action stays invalid until it has
    // been filled as a whole.
    return !isPromise() && LHFileManagementUndoActionNewFolderWithSelection::isActionValid();
}

bool LHFileManagementUndoActionNewFolderWithSelectionPromise::isPromise() const
{
    return !_hasBeenTurnedIntoReal;
}

bool LHFileManagementUndoActionNewFolderWithSelectionPromise::didPromiseExpire() const
{
    const auto move = moveFilesInNewFolderAction();
    // The date is kept by the move part. Once that part is filled it is no longer a promise and
    // answers false; without a move part the answer is false as well.
    return move && move->didPromiseExpire();
}

LHFileManagementUndoActionPtr
LHFileManagementUndoActionNewFolderWithSelectionPromise::makePlaceholder(
    const QUrl &sourceURL, const QUrl &destinationURL) const
{
    return std::make_shared<LHFileManagementUndoActionNewFolderWithSelectionPromise>(
        sourceURL, destinationURL, true);
}

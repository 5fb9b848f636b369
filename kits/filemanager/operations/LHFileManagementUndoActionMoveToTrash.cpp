/*
 * Keeps undo records of moves to the trash and of putting items back, first as a single record,
 * then as a group of records, then as a promise of such a group. A record is valid while its item
 * lies at the destination and the source place is free; a group puts that question to its records
 * and builds its reverse from theirs. The promise starts as a group with an empty list and stays
 * invalid until turnPromiseIntoRealWithMoveToTrashActions hands it the records. A group stores the
 * reverse it makes, so a promise has to be filled before reverseAction is first called.
 */
#include "LHFileManagementUndoActionMoveToTrash.h"

#include "LHFileManagementUndoAction_p.h"

using namespace lhfmk_undo;

// Trash record

std::shared_ptr<LHFileManagementUndoActionMoveToTrash>
LHFileManagementUndoActionMoveToTrash::moveToTrashActionWithSourceURL(const QUrl &sourceURL,
                                                                      const QUrl &destinationURL,
                                                                      bool isMoveToTrash)
{
    return std::make_shared<LHFileManagementUndoActionMoveToTrash>(sourceURL, destinationURL,
                                                                   isMoveToTrash);
}

// Makes a real record: the placeholder flag reaches the base class as false.
LHFileManagementUndoActionMoveToTrash::LHFileManagementUndoActionMoveToTrash(
    const QUrl &sourceURL, const QUrl &destinationURL, bool isMoveToTrash)
    : LHFileManagementUndoActionMoveToTrash(sourceURL, destinationURL, isMoveToTrash, false)
{ }

LHFileManagementUndoActionMoveToTrash::LHFileManagementUndoActionMoveToTrash(
    const QUrl &sourceURL, const QUrl &destinationURL, bool isMoveToTrash, bool isPlaceHolder)
    : LHFileManagementUndoAction(sourceURL, destinationURL, isPlaceHolder)
    , _isMoveToTrash(isMoveToTrash)
{ }

QString LHFileManagementUndoActionMoveToTrash::actionName() const
{
    return classActionName();
}

QString LHFileManagementUndoActionMoveToTrash::classActionName()
{
    return localized("Move to Trash");
}

bool LHFileManagementUndoActionMoveToTrash::isActionValid() const
{
    // The item has to be where the move left it. For a move from /a/x to the trash place /t/x,
    // /t/x must exist and /a/x must not.
    if (isDeadPlaceholderAction() || !itemExists(destinationURL()))
        return false;
    // A source URL without a path names no place to return the item to, and an item already at the
    // source would collide with the one coming back.
    return !pathOf(sourceURL()).isEmpty() && !itemExists(sourceURL());
}

LHFileManagementUndoActionPtr LHFileManagementUndoActionMoveToTrash::reverseAction()
{
    // Swaps the URLs and flips the direction: (/a/x, /t/x, true) becomes (/t/x, /a/x, false). Each
    // call makes a new record.
    return moveToTrashActionWithSourceURL(destinationURL(), sourceURL(), !_isMoveToTrash);
}

bool LHFileManagementUndoActionMoveToTrash::isEqual(const LHFileManagementUndoAction &other) const
{
    if (this == &other)
        return true;
    // The cast gives null for an action of another class, so the two then count as unequal. The
    // direction flag takes no part in the comparison.
    const auto *trash = dynamic_cast<const LHFileManagementUndoActionMoveToTrash *>(&other);
    return trash && trash->sourceURL() == sourceURL() &&
        trash->destinationURL() == destinationURL() && trash->actionType() == actionType();
}

size_t LHFileManagementUndoActionMoveToTrash::hash() const
{
    // Built from the same three values that isEqual compares, so equal records get equal hashes. A
    // value added to one method has to be weighed for the other too.
    return qHash(QStringLiteral("%1 %2 Type: %3")
                     .arg(sourceURL().toString(), destinationURL().toString())
                     .arg(actionType()));
}

LHFileManagementUndoActionPtr
LHFileManagementUndoActionMoveToTrash::makePlaceholder(const QUrl &sourceURL,
                                                       const QUrl &destinationURL) const
{
    // The direction is fixed to false here, so a placeholder doesn't carry over this record's
    // isMoveToTrash.
    return std::make_shared<LHFileManagementUndoActionMoveToTrash>(sourceURL, destinationURL, false,
                                                                   true);
}

// Trash group

LHFileManagementUndoActionMoveToTrashGroup::LHFileManagementUndoActionMoveToTrashGroup(
    const LHFileManagementUndoActionMoveToTrashList &actions, bool isPlaceholder)
    : LHFileManagementUndoAction(QUrl(), QUrl(), isPlaceholder)
    , _moveToTrashActions(actions)
{ }

LHFileManagementUndoActionMoveToTrashGroup::LHFileManagementUndoActionMoveToTrashGroup(
    const QUrl &sourceURL, const QUrl &destinationURL, bool isPlaceHolder)
    : LHFileManagementUndoAction(sourceURL, destinationURL, isPlaceHolder)
{ }

bool LHFileManagementUndoActionMoveToTrashGroup::isMoveToTrash() const
{
    // The first record answers for the whole group. With an empty list or a null first record the
    // answer is false.
    return !_moveToTrashActions.isEmpty() && _moveToTrashActions.first() &&
        _moveToTrashActions.first()->isMoveToTrash();
}

QString LHFileManagementUndoActionMoveToTrashGroup::actionName() const
{
    return classActionName();
}

QString LHFileManagementUndoActionMoveToTrashGroup::classActionName()
{
    return localized("Move to Trash");
}

bool LHFileManagementUndoActionMoveToTrashGroup::isActionValid() const
{
    if (isDeadPlaceholderAction())
        return false;
    // Above this limit the records aren't tested one by one and the group counts as valid; a group
    // of exactly MaximumTestedGroupCount records is still tested.
    if (_moveToTrashActions.size() > MaximumTestedGroupCount)
        return true;
    // One null or invalid record makes the whole group invalid. An empty list passes, because the
    // loop has nothing to test.
    for (const auto &action : _moveToTrashActions) {
        if (!action || !action->isActionValid())
            return false;
    }
    return true;
}

LHFileManagementUndoActionPtr LHFileManagementUndoActionMoveToTrashGroup::reverseAction()
{
    if (!_cachedReverseAction) {
        LHFileManagementUndoActionMoveToTrashList reverses;
        for (const auto &action : _moveToTrashActions) {
            // Null records are left out, so the reverse can hold fewer records than this group;
            // the order of the others is kept.
            if (!action)
                continue;
            // reverseAction answers the base type, and the list needs the trash type, hence the
            // cast.
            if (auto reverse = std::dynamic_pointer_cast<LHFileManagementUndoActionMoveToTrash>(
                    action->reverseAction()))
                reverses.append(std::move(reverse));
        }
        // The reverse is a plain group even when this object is a promise, so it can be valid
        // without being filled first. The weak object and the context token aren't passed on to
        // it.
        _cachedReverseAction =
            std::make_shared<LHFileManagementUndoActionMoveToTrashGroup>(reverses);
    }
    return _cachedReverseAction;
}

bool LHFileManagementUndoActionMoveToTrashGroup::isEqual(
    const LHFileManagementUndoAction &other) const
{
    if (this == &other)
        return true;
    const auto *group = dynamic_cast<const LHFileManagementUndoActionMoveToTrashGroup *>(&other);
    // Compares the placeholder state and the records, but not the group's own URLs, which are
    // empty for a group made from a list.
    return group && group->isDeadPlaceholderAction() == isDeadPlaceholderAction() &&
        listsEqual(group->_moveToTrashActions, _moveToTrashActions);
}

size_t LHFileManagementUndoActionMoveToTrashGroup::hash() const
{
    // The placeholder state is left out, so a live and a dead group with the same records share a
    // hash although isEqual tells them apart. That is allowed for a hash.
    return listHash(_moveToTrashActions);
}

LHFileManagementUndoActionPtr
LHFileManagementUndoActionMoveToTrashGroup::makePlaceholder(const QUrl &sourceURL,
                                                            const QUrl &destinationURL) const
{
    return std::make_shared<LHFileManagementUndoActionMoveToTrashGroup>(sourceURL, destinationURL,
                                                                        true);
}

// Trash-group promise

std::shared_ptr<LHFileManagementUndoActionMoveToTrashGroupPromise>
LHFileManagementUndoActionMoveToTrashGroupPromise::makePromiseWithPromiseCount(quint64 promiseCount)
{
    return std::make_shared<LHFileManagementUndoActionMoveToTrashGroupPromise>(promiseCount);
}

// Starts with an empty list and notes the time, from which didPromiseExpire later judges the
// promise's age.
LHFileManagementUndoActionMoveToTrashGroupPromise::
    LHFileManagementUndoActionMoveToTrashGroupPromise(quint64 promiseCount)
    : LHFileManagementUndoActionMoveToTrashGroup(LHFileManagementUndoActionMoveToTrashList())
    , _promiseCount(promiseCount)
    , _promisedMadeDate(LHUndoPromiseClock::now())
{ }

// Leaves the count at 0 and the date unset; the object still counts as a promise, since the flag
// starts as false.
LHFileManagementUndoActionMoveToTrashGroupPromise::
    LHFileManagementUndoActionMoveToTrashGroupPromise(const QUrl &sourceURL,
                                                      const QUrl &destinationURL,
                                                      bool isPlaceHolder)
    : LHFileManagementUndoActionMoveToTrashGroup(sourceURL, destinationURL, isPlaceHolder)
{ }

void LHFileManagementUndoActionMoveToTrashGroupPromise::turnPromiseIntoRealWithMoveToTrashActions(
    const LHFileManagementUndoActionMoveToTrashList &actions)
{
    // From here on isPromise answers false, so validity depends on the records and the promise can
    // no longer expire.
    _hasBeenTurnedIntoReal = true;
    setMoveToTrashActions(actions);
}

bool LHFileManagementUndoActionMoveToTrashGroupPromise::isActionValid() const
{
    // The promise test has to come first: an unfilled promise has an empty list, which the group's
    // own test would accept.
    return !isPromise() && LHFileManagementUndoActionMoveToTrashGroup::isActionValid();
}

bool LHFileManagementUndoActionMoveToTrashGroupPromise::isPromise() const
{
    return !_hasBeenTurnedIntoReal;
}

bool LHFileManagementUndoActionMoveToTrashGroupPromise::didPromiseExpire() const
{
    // A filled promise doesn't expire, however old its date is.
    return isPromise() && hasPromiseLifetimePassed(_promisedMadeDate);
}

LHFileManagementUndoActionPtr
LHFileManagementUndoActionMoveToTrashGroupPromise::makePlaceholder(const QUrl &sourceURL,
                                                                   const QUrl &destinationURL) const
{
    // Makes the promise's own class, so a placeholder of a promise is again a promise and not a
    // plain group.
    return std::make_shared<LHFileManagementUndoActionMoveToTrashGroupPromise>(
        sourceURL, destinationURL, true);
}

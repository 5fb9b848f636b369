/*
 * Builds the undo steps of a file copy and decides, mostly by looking at the disk, whether each
 * can still run. A single record holds a source, a destination and a direction; a removal also
 * needs the state of the finished copy, since validity compares the disk with it. A group takes
 * its validity from its records. Its promise form gathers records in a side set while a job runs
 * and hands them to the group when the promised number is in, or when the job is cut short; until
 * then it is not valid.
 */
#include "LHFileManagementUndoActionCopy.h"

#include "LHFileManagementUndoAction_p.h"
#include "platform/files/FileFacts.h"

using namespace lhfmk_undo;

// Copy record

LHFileManagementUndoActionCopy::LHFileManagementUndoActionCopy(const QUrl &sourceURL,
                                                               const QUrl &destinationURL,
                                                               bool isCopyAction)
    : LHFileManagementUndoActionCopy(sourceURL, destinationURL, isCopyAction, false)
{ }

LHFileManagementUndoActionCopy::LHFileManagementUndoActionCopy(const QUrl &sourceURL,
                                                               const QUrl &destinationURL,
                                                               bool isCopyAction,
                                                               bool isPlaceHolder)
    : LHFileManagementUndoAction(sourceURL, destinationURL, isPlaceHolder)
    , _isCopyAction(isCopyAction)
{ }

void LHFileManagementUndoActionCopy::setCopiedItemIdentityAndModificationTime(
    const platform::FileIdentity &identity, const platform::FileTime &modificationTime)
{
    // The status-change time is left as it was, so set it as well: an older value would still be
    // compared for a file and refuse the removal.
    m_copiedItemIdentity = identity;
    m_copiedItemModificationTime = modificationTime;
}

void LHFileManagementUndoActionCopy::recordCopiedItemState()
{
    const QString path = pathOf(destinationURL());
    const auto facts =
        path.isEmpty() ? platform::FileFacts::Facts() : platform::FileFacts::read(path);
    if (!facts.exists()) {
        // Clears older state instead of keeping it, so that an item which later appears at this
        // name is not measured against a copy that is gone. The finish time has its own setter and
        // is not touched here.
        setCopiedItemIdentityAndModificationTime({}, {});
        setCopiedItemStatusChangeTime({});
    } else {
        setCopiedItemIdentityAndModificationTime(facts.identity, facts.modificationTime);
        setCopiedItemStatusChangeTime(facts.statusChangeTime);
    }
}

QString LHFileManagementUndoActionCopy::actionName() const
{
    const QString name = lastPathComponent(sourceURL());
    if (name.isEmpty())
        return classActionName();
    return localizedWithName("Copy of “%@”", name);
}

QString LHFileManagementUndoActionCopy::classActionName()
{
    return localized("Copy");
}

bool LHFileManagementUndoActionCopy::isActionValid() const
{
    if (isDeadPlaceholderAction())
        return false;
    // Copying again needs a free destination and a source that still exists, so the step is not
    // offered over an item already there.
    if (_isCopyAction) {
        return !pathOf(destinationURL()).isEmpty() && !itemExists(destinationURL()) &&
            itemExists(sourceURL());
    }
    // Removing the copy is offered only while the item there is the copy the job made, as the
    // job left it; anything else at that name is the user's and must not be deleted.
    const QString path = pathOf(destinationURL());
    if (path.isEmpty() || !m_copiedItemIdentity.isValid())
        return false;
    const auto facts = platform::FileFacts::read(path);
    if (!facts.exists() || facts.identity != m_copiedItemIdentity ||
        facts.modificationTime != m_copiedItemModificationTime)
        return false;
    // A folder passes on identity and modification time alone. For a file the status-change time
    // must match too, unless none was recorded. Say the job left modification 100 and status
    // change 105: an edit at 140 that puts modification back to 100 still moves the status change
    // to 140, and 140 against 105 refuses the removal.
    return facts.isDirectory() || !m_copiedItemStatusChangeTime.isValid() ||
        facts.statusChangeTime == m_copiedItemStatusChangeTime;
}

LHFileManagementUndoActionPtr LHFileManagementUndoActionCopy::reverseAction()
{
    // The new record takes both URLs and the opposite direction but none of the recorded state.
    // Reversing a copy-again step thus gives a removal that stays invalid until its state is
    // recorded, which has to wait until the item has been copied.
    return std::make_shared<LHFileManagementUndoActionCopy>(sourceURL(), destinationURL(),
                                                            !_isCopyAction);
}

bool LHFileManagementUndoActionCopy::isEqual(const LHFileManagementUndoAction &other) const
{
    if (this == &other)
        return true;
    const auto *copy = dynamic_cast<const LHFileManagementUndoActionCopy *>(&other);
    // Recorded identity and times are left out, so two records of the same copy are equal even if
    // one has no state yet.
    return copy && copy->sourceURL() == sourceURL() && copy->destinationURL() == destinationURL() &&
        copy->isCopyAction() == isCopyAction() &&
        copy->isDeadPlaceholderAction() == isDeadPlaceholderAction();
}

size_t LHFileManagementUndoActionCopy::hash() const
{
    // The dead flag is not hashed though isEqual compares it: equal records still hash alike, and
    // records that differ just in that flag are told apart by isEqual.
    return qHash(QStringLiteral("%1 %2 Type: %3 Is Copy Action: %4")
                     .arg(sourceURL().toString(), destinationURL().toString())
                     .arg(actionType())
                     .arg(yesNo(isCopyAction())));
}

LHFileManagementUndoActionPtr
LHFileManagementUndoActionCopy::makePlaceholder(const QUrl &sourceURL,
                                                const QUrl &destinationURL) const
{
    // The direction is set to removal whatever this record's was; validity does not depend on it,
    // as a dead record is refused before the direction is looked at.
    return std::make_shared<LHFileManagementUndoActionCopy>(sourceURL, destinationURL, false, true);
}

// Copy group

LHFileManagementUndoActionCopyFilesGroup::LHFileManagementUndoActionCopyFilesGroup(
    const LHFileManagementUndoActionCopyList &actions, bool isPlaceholder)
    : LHFileManagementUndoAction(QUrl(), QUrl(), isPlaceholder)
    , _groupCopyFileActions(actions)
{ }

LHFileManagementUndoActionCopyFilesGroup::LHFileManagementUndoActionCopyFilesGroup(
    const QUrl &sourceURL, const QUrl &destinationURL, bool isPlaceHolder)
    : LHFileManagementUndoAction(sourceURL, destinationURL, isPlaceHolder)
{ }

bool LHFileManagementUndoActionCopyFilesGroup::isCopyAction() const
{
    // The first record speaks for the whole group, so a group should hold one direction. An empty
    // group or a null first record answers false, as a removal does.
    return !_groupCopyFileActions.isEmpty() && _groupCopyFileActions.first() &&
        _groupCopyFileActions.first()->isCopyAction();
}

QString LHFileManagementUndoActionCopyFilesGroup::actionName() const
{
    const qsizetype count = _groupCopyFileActions.size();
    if (count < 2) {
        if (count == 1 && _groupCopyFileActions.first())
            return _groupCopyFileActions.first()->actionName();
        return classActionName();
    }
    return localizedWithCount("Copy %li Items", count);
}

QString LHFileManagementUndoActionCopyFilesGroup::classActionName()
{
    return localized("Copy");
}

bool LHFileManagementUndoActionCopyFilesGroup::isActionValid() const
{
    if (isDeadPlaceholderAction() || _groupCopyFileActions.isEmpty())
        return false;
    // With 4000 records each may still be checked; with 4001 the answer is true without looking at
    // a single one.
    if (_groupCopyFileActions.size() > MaximumTestedGroupCount)
        return true;
    for (const auto &action : _groupCopyFileActions) {
        if (!action || !action->isActionValid())
            return false;
    }
    return true;
}

LHFileManagementUndoActionPtr LHFileManagementUndoActionCopyFilesGroup::reverseAction()
{
    // Ask for the reverse after the records are final: on an unfilled promise this would keep an
    // empty group, and filling the promise later would not change it. The result is a plain group
    // even for a promise, and weakRepObject and contextToken are not carried over.
    if (!_cachedReverseAction) {
        LHFileManagementUndoActionCopyList reverses;
        for (const auto &action : _groupCopyFileActions) {
            if (!action)
                continue;
            if (auto reverse = std::dynamic_pointer_cast<LHFileManagementUndoActionCopy>(
                    action->reverseAction()))
                reverses.append(std::move(reverse));
        }
        _cachedReverseAction = std::make_shared<LHFileManagementUndoActionCopyFilesGroup>(reverses);
    }
    return _cachedReverseAction;
}

bool LHFileManagementUndoActionCopyFilesGroup::isEqual(
    const LHFileManagementUndoAction &other) const
{
    if (this == &other)
        return true;
    const auto *group = dynamic_cast<const LHFileManagementUndoActionCopyFilesGroup *>(&other);
    return group && group->isDeadPlaceholderAction() == isDeadPlaceholderAction() &&
        group->isCopyAction() == isCopyAction() &&
        listsEqual(group->_groupCopyFileActions, _groupCopyFileActions);
}

size_t LHFileManagementUndoActionCopyFilesGroup::hash() const
{
    return listHash(_groupCopyFileActions);
}

LHFileManagementUndoActionPtr
LHFileManagementUndoActionCopyFilesGroup::makePlaceholder(const QUrl &sourceURL,
                                                          const QUrl &destinationURL) const
{
    return std::make_shared<LHFileManagementUndoActionCopyFilesGroup>(sourceURL, destinationURL,
                                                                      true);
}

// Copy-group promise

std::shared_ptr<LHFileManagementUndoActionCopyFilesGroupPromise>
LHFileManagementUndoActionCopyFilesGroupPromise::makePromiseWithPromiseCount(quint64 promiseCount)
{
    return std::make_shared<LHFileManagementUndoActionCopyFilesGroupPromise>(promiseCount);
}

LHFileManagementUndoActionCopyFilesGroupPromise::LHFileManagementUndoActionCopyFilesGroupPromise(
    quint64 promiseCount)
    : LHFileManagementUndoActionCopyFilesGroup(LHFileManagementUndoActionCopyList())
    , _promiseCount(promiseCount)
{ }

LHFileManagementUndoActionCopyFilesGroupPromise::LHFileManagementUndoActionCopyFilesGroupPromise(
    const QUrl &sourceURL, const QUrl &destinationURL, bool isPlaceHolder)
    : LHFileManagementUndoActionCopyFilesGroup(sourceURL, destinationURL, isPlaceHolder)
{ }

bool LHFileManagementUndoActionCopyFilesGroupPromise::insertPromisedCopyAction(
    const LHFileManagementUndoActionCopyPtr &action)
{
    // False covers a null record and a promise that is already real, so a caller sees true at most
    // once per promise.
    if (!action || _hasBeenTurnedIntoReal)
        return false;
    // The set compares by value: a second record with the same URLs, direction and dead flag is
    // dropped and the first stays, with its recorded state. With 3 promised, A, B and A again
    // leave the count at 2; C then makes it 3 and fills the promise.
    if (_groupCopyFileActionsSetBag.insert(action).second)
        m_bagOrder.append(action);
    if (quint64(_groupCopyFileActionsSetBag.size()) != _promiseCount)
        return false;
    setGroupCopyFileActions(m_bagOrder);
    _hasBeenTurnedIntoReal = true;
    return true;
}

bool LHFileManagementUndoActionCopyFilesGroupPromise::containsCopyAction(
    const LHFileManagementUndoActionCopyPtr &action) const
{
    return action && _groupCopyFileActionsSetBag.count(action) > 0;
}

void LHFileManagementUndoActionCopyFilesGroupPromise::turnPromiseIntoReal()
{
    if (_hasBeenTurnedIntoReal)
        return;
    // With 5 promised and 2 arrived, the group gets those 2 and later inserts are refused. If none
    // arrived the list is empty, which the group's check treats as invalid.
    _hasBeenTurnedIntoReal = true;
    setGroupCopyFileActions(m_bagOrder);
}

bool LHFileManagementUndoActionCopyFilesGroupPromise::isActionValid() const
{
    return !isPromise() && LHFileManagementUndoActionCopyFilesGroup::isActionValid();
}

bool LHFileManagementUndoActionCopyFilesGroupPromise::isPromise() const
{
    return !_hasBeenTurnedIntoReal;
}

LHFileManagementUndoActionPtr
LHFileManagementUndoActionCopyFilesGroupPromise::makePlaceholder(const QUrl &sourceURL,
                                                                 const QUrl &destinationURL) const
{
    return std::make_shared<LHFileManagementUndoActionCopyFilesGroupPromise>(sourceURL,
                                                                             destinationURL, true);
}

/*
 * Keeps two lists of bags in step with the platform's undo and redo stacks and judges the step on
 * top by the last bag of the matching list. Registrations and removals go to both the platform and
 * the lists, because a list that runs ahead or behind would have the wrong record checked.
 * canUndo() and canRedo() join the platform's answer with validateTopLevel(), which may change the
 * lists or schedule their clearing. refusal() reads the same top entry without changing it, so it
 * has to be asked before those two.
 */
#include "filemanager/operations/LHFileManagementUndoManager.h"

#include "filemanager/model/LHFMAKLocalizedString.h"
#include "platform/runtime/MainQueue.h"

#include <QMetaType>

#include <utility>

LHFileManagementUndoActionValidations::~LHFileManagementUndoActionValidations() = default;

LHFileManagementUndoBagPtr
LHFileManagementUndoBag::bagWithTarget(std::shared_ptr<QObject> target,
                                       LHFileManagementUndoActionPtr action)
{
    // Shared ownership from the start lets placeholderBag() hand out this same bag through
    // weak_from_this().
    return std::make_shared<const LHFileManagementUndoBag>(std::move(target), std::move(action));
}

LHFileManagementUndoBag::LHFileManagementUndoBag(std::shared_ptr<QObject> target,
                                                 LHFileManagementUndoActionPtr action)
    : _target(std::move(target))
    , _undoAction(std::move(action))
{ }

bool LHFileManagementUndoBag::isDeadPlaceholderAction() const
{
    // A bag without a record answers false here and in the two tests below.
    return _undoAction && _undoAction->isDeadPlaceholderAction();
}

bool LHFileManagementUndoBag::isPromise() const
{
    return _undoAction && _undoAction->isPromise();
}

bool LHFileManagementUndoBag::didPromiseExpire() const
{
    return _undoAction && _undoAction->didPromiseExpire();
}

LHFileManagementUndoBagPtr LHFileManagementUndoBag::placeholderBag() const
{
    if (isDeadPlaceholderAction()) {
        // The lock gives null for a bag that no shared pointer owns; an equal new bag is returned
        // then.
        if (LHFileManagementUndoBagPtr self = weak_from_this().lock())
            return self;
        return std::make_shared<const LHFileManagementUndoBag>(_target, _undoAction);
    }
    return bagWithTarget(_target, _undoAction ? _undoAction->placeHolderVersion() : nullptr);
}

LHFileManagementUndoManager::LHFileManagementUndoManager(QObject *parent)
    : platform::UndoManager(parent)
{ }

LHFileManagementUndoManager::~LHFileManagementUndoManager() = default;

QVariant
LHFileManagementUndoManager::objectForUndoAction(const LHFileManagementUndoActionPtr &action)
{
    return QVariant::fromValue(action);
}

LHFileManagementUndoActionPtr
LHFileManagementUndoManager::undoActionFromObject(const QVariant &object)
{
    // The type must match exactly: a variant holding a shared pointer to a derived record class is
    // not recognised. Records therefore have to be wrapped by objectForUndoAction(), which stores
    // the base pointer type.
    if (object.metaType() != QMetaType::fromType<LHFileManagementUndoActionPtr>())
        return nullptr;
    return object.value<LHFileManagementUndoActionPtr>();
}

void LHFileManagementUndoManager::registerUndoStep(const platform::UndoStep &step)
{
    // Refused by the platform (no group open while grouping by event is off): nothing to mirror,
    // or the mirrors would run ahead of the stacks.
    if (!groupsByEvent() && groupingLevel() == 0) {
        platform::UndoManager::registerUndoStep(step);
        return;
    }
    platform::UndoManager::registerUndoStep(step);
    if (step.isHandler())
        doPutUndoObjectOnLocalStack(QVariant(), nullptr);
    else
        doPutUndoObjectOnLocalStack(step.object(), step.sharedTarget());
}

void LHFileManagementUndoManager::doPutUndoObjectOnLocalStack(const QVariant &object,
                                                              std::shared_ptr<QObject> target)
{
    LHFileManagementUndoActionPtr action = undoActionFromObject(object);
    // Steps of other code in the same window (typing in a field) must always validate.
    if (!action)
        action = std::make_shared<LHUndoActionAlwaysValidate>();
    auto bag = LHFileManagementUndoBag::bagWithTarget(std::move(target), std::move(action));

    // A step registered during an undo is the counter-step of the one being undone, so one entry
    // leaves and one arrives. With undo [A, B] and redo [], undoing B registers B' and leaves undo
    // [A] and redo [B'].
    if (isUndoing()) {
        if (!_undoStackLocal.isEmpty())
            _undoStackLocal.removeLast();
        _redoStackLocal.append(std::move(bag));
    } else if (isRedoing()) {
        if (!_redoStackLocal.isEmpty())
            _redoStackLocal.removeLast();
        _undoStackLocal.append(std::move(bag));
    } else {
        _undoStackLocal.append(std::move(bag));
        // A fresh step starts a new branch of history, so what was undone before can no longer be
        // redone.
        _redoStackLocal.clear();
    }
}

void LHFileManagementUndoManager::removeAllActions()
{
    _undoStackLocal.clear();
    _redoStackLocal.clear();
    platform::UndoManager::removeAllActions();
}

void LHFileManagementUndoManager::removeAllActionsWithTarget(const QObject *target)
{
    platform::UndoManager::removeAllActionsWithTarget(target);
    // Handler steps are mirrored with a null target; going on with null would sweep out all their
    // entries.
    if (!target)
        return;
    const auto sameTarget = [target](const LHFileManagementUndoBagPtr &bag) {
        return bag->target() == target;
    };
    _undoStackLocal.removeIf(sameTarget);
    _redoStackLocal.removeIf(sameTarget);
}

void LHFileManagementUndoManager::removeStepsOfUndoAction(
    const LHFileManagementUndoActionPtr &action)
{
    if (!action)
        return;
    // Records are compared by pointer, not with isEqual(), so a separate record with the same URLs
    // keeps its step.
    platform::UndoManager::removeSteps([&action](const platform::UndoStep &step) {
        return !step.isHandler() && undoActionFromObject(step.object()) == action;
    });
    const auto sameAction = [&action](const LHFileManagementUndoBagPtr &bag) {
        return bag->undoAction() == action;
    };
    _undoStackLocal.removeIf(sameAction);
    _redoStackLocal.removeIf(sameAction);
}

bool LHFileManagementUndoManager::validateTopLevel(
    QList<LHFileManagementUndoBagPtr> &stack, const QList<LHFileManagementUndoBagPtr> &opposite)
{
    // Without a mirror entry there is nothing to check, so the step is not offered even if the
    // platform has one.
    if (stack.isEmpty())
        return false;
    // This copy keeps the bag alive, and with it the record `action` refers to, when the stack's
    // last entry is replaced below.
    const LHFileManagementUndoBagPtr top = stack.last();
    const LHFileManagementUndoActionPtr &action = top->undoAction();
    if (!action)
        return false;

    // The target is asked only after the record passed; a null target fails the cast and counts as
    // consent.
    if (action->isActionValid()) {
        if (auto *validations =
                dynamic_cast<LHFileManagementUndoActionValidations *>(top->target()))
            return validations->validateFileManagementUndoAction(action);
        return true;
    }

    // The job that made the promise may still fill it.
    if (action->isPromise() && !action->didPromiseExpire())
        return false;

    // The opposite top decides what happens to the history. Take undo [A, B] and redo [C] with B
    // no longer valid: if C is valid, only B becomes a placeholder; if C is invalid or redo is
    // empty, everything is scheduled to go, A included.
    const LHFileManagementUndoActionPtr oppositeAction =
        opposite.isEmpty() ? nullptr : opposite.last()->undoAction();
    if (oppositeAction && oppositeAction->isActionValid()) {
        // The platform keeps the step, so the opposite one stays usable; the dead entry keeps
        // the mirrors aligned and the item disabled.
        if (!top->isDeadPlaceholderAction())
            stack.last() = top->placeholderBag();
    } else {
        // Never while the menu is being validated: drop the history on the next turn.
        platform::afterDelay(this, 0, [this] { removeAllActions(); });
    }
    return false;
}

LHFileManagementUndoManager::Refusal LHFileManagementUndoManager::refusal(bool redo) const
{
    const QList<LHFileManagementUndoBagPtr> &stack = redo ? _redoStackLocal : _undoStackLocal;
    // The base class is called by name because this class's own canUndo() and canRedo() may alter
    // the mirrors.
    const bool platformCan =
        redo ? platform::UndoManager::canRedo() : platform::UndoManager::canUndo();
    if (stack.isEmpty() || !platformCan)
        return {};
    const LHFileManagementUndoActionPtr &action = stack.last()->undoAction();
    // A valid record gives an empty refusal even when the step's target would turn it down.
    if (!action || (!action->isDeadPlaceholderAction() && action->isActionValid()))
        return {};
    // Named as the Edit menu names the step.
    const QString name = redo ? redoActionName() : undoActionName();
    Refusal refusal;
    if (redo) {
        refusal.message = name.isEmpty()
            ? LHFMAK_LocalizedString(QStringLiteral("Can’t Redo"))
            : LHFMAK_LocalizedString(QStringLiteral("Can’t Redo %1")).arg(name);
    } else {
        refusal.message = name.isEmpty()
            ? LHFMAK_LocalizedString(QStringLiteral("Can’t Undo"))
            : LHFMAK_LocalizedString(QStringLiteral("Can’t Undo %1")).arg(name);
    }
    // The placeholder test comes first, so a dead entry gets the changed-items reason whatever
    // isPromise() says.
    if (!action->isDeadPlaceholderAction() && action->isPromise())
        refusal.reason = LHFMAK_LocalizedString(QStringLiteral(
            "The operation has not finished yet, so there is nothing to take back."));
    else
        refusal.reason =
            LHFMAK_LocalizedString(QStringLiteral("Its items were renamed, moved, deleted or "
                                                  "changed by another program since it was done."));
    return refusal;
}

bool LHFileManagementUndoManager::lhfmak_validateTopLevelUndo()
{
    return validateTopLevel(_undoStackLocal, _redoStackLocal);
}

// The roles swap for redo: here a valid step on top of the undo mirror is what keeps the history
// from being dropped.
bool LHFileManagementUndoManager::lhfmak_validateTopLevelRedo()
{
    return validateTopLevel(_redoStackLocal, _undoStackLocal);
}

bool LHFileManagementUndoManager::canUndo() const
{
    // Checking the top step may replace it by a placeholder or schedule the history's removal.
    auto *self = const_cast<LHFileManagementUndoManager *>(this);
    // Stored before the platform is asked, so the check and its side effects happen on every call,
    // not only when the platform has a step to undo.
    const bool checked = self->lhfmak_validateTopLevelUndo();
    return platform::UndoManager::canUndo() && checked;
}

bool LHFileManagementUndoManager::canRedo() const
{
    auto *self = const_cast<LHFileManagementUndoManager *>(this);
    const bool checked = self->lhfmak_validateTopLevelRedo();
    return platform::UndoManager::canRedo() && checked;
}

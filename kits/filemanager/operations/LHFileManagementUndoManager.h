// The undo manager of a browser pane. It is the platform's undo manager plus a mirror of each of
// its stacks, one entry per registration, holding the step's target and its undo record, so that
// the step Undo or Redo would run next can be checked against the disk before the Edit menu
// offers it.
//
// canUndo() and canRedo() answer the platform's answer and the check of the top step together:
// the Edit menu's own validation asks them when the menu opens and again before a shortcut runs.
// A step whose files changed behind the program's back is never offered: its entry becomes a dead
// placeholder (kept disabled while the opposite step stays usable) or, when nothing usable is
// left, the whole history is dropped on the next event-loop turn. Main thread only.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "filemanager/operations/LHFileManagementUndoAction.h"
#include "platform/runtime/UndoManager.h"

#include <QList>
#include <QVariant>

#include <memory>

// Implemented by a step's target that may refuse a step whose record is still valid (a view that
// is active but hidden, for example). A target that does not implement it is never asked.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManagementUndoActionValidations
{
public:
    virtual ~LHFileManagementUndoActionValidations();
    virtual bool validateFileManagementUndoAction(const LHFileManagementUndoActionPtr &action) = 0;
};

// One mirror entry: a step's target (held strongly) and its record.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManagementUndoBag
    : public std::enable_shared_from_this<LHFileManagementUndoBag>
{
public:
    static std::shared_ptr<const LHFileManagementUndoBag>
    bagWithTarget(std::shared_ptr<QObject> target, LHFileManagementUndoActionPtr action);
    LHFileManagementUndoBag(std::shared_ptr<QObject> target, LHFileManagementUndoActionPtr action);

    QObject *target() const { return _target.get(); }
    const std::shared_ptr<QObject> &sharedTarget() const { return _target; }
    const LHFileManagementUndoActionPtr &undoAction() const { return _undoAction; }

    bool isDeadPlaceholderAction() const;
    bool isPromise() const;
    bool didPromiseExpire() const;

    // This entry when its record already is a dead placeholder, else an entry with the same
    // target and the record's placeholder.
    std::shared_ptr<const LHFileManagementUndoBag> placeholderBag() const;

private:
    std::shared_ptr<QObject> _target;
    LHFileManagementUndoActionPtr _undoAction;
};

using LHFileManagementUndoBagPtr = std::shared_ptr<const LHFileManagementUndoBag>;

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManagementUndoManager : public platform::UndoManager
{
    Q_OBJECT

public:
    explicit LHFileManagementUndoManager(QObject *parent = nullptr);
    ~LHFileManagementUndoManager() override;

    // The object a file operation registers its record as, and the record read back from a
    // step's object (null when the object is no record).
    static QVariant objectForUndoAction(const LHFileManagementUndoActionPtr &action);
    static LHFileManagementUndoActionPtr undoActionFromObject(const QVariant &object);

    // Every registration goes through here: the platform's registration, then its mirror entry.
    // A step registered with a handler is mirrored without target and with an always-valid
    // record; a step whose object is no record gets an always-valid record too.
    void registerUndoStep(const platform::UndoStep &step) override;

    // The mirroring of one registration: while undoing the top undo entry goes and the new one
    // lands on the redo mirror, while redoing the other way round, otherwise it lands on the undo
    // mirror and the redo mirror empties.
    void doPutUndoObjectOnLocalStack(const QVariant &object, std::shared_ptr<QObject> target);

    void removeAllActions() override;
    // The platform's removal, then every mirror entry whose target is that very object.
    void removeAllActionsWithTarget(const QObject *target) override;
    // Takes back the registration of `action` from the stacks and their mirrors, leaving every
    // other step where it is: for a job that ended without doing anything to undo.
    void removeStepsOfUndoAction(const LHFileManagementUndoActionPtr &action);

    // Whether the step on top may run now. May turn the top entry into a dead placeholder or
    // schedule removeAllActions() for the next event-loop turn; never clears the history itself.
    bool lhfmak_validateTopLevelUndo();
    bool lhfmak_validateTopLevelRedo();

    // Why the user is refused the step Undo (or Redo) would run next, in words for an alert:
    // empty when the step may run, when there is nothing to undo, or when a view turns it down
    // for a moment. Changes nothing, so it is asked before canUndo() or canRedo() may replace or
    // drop the step.
    struct Refusal
    {
        QString message;
        QString reason;
        bool isEmpty() const { return message.isEmpty(); }
    };
    Refusal refusal(bool redo) const;

    // The platform's answer and the check of the top step (which may change the mirrors as
    // above): what the Edit menu asks.
    bool canUndo() const override;
    bool canRedo() const override;

    QList<LHFileManagementUndoBagPtr> undoStackLocal() const { return _undoStackLocal; }
    QList<LHFileManagementUndoBagPtr> redoStackLocal() const { return _redoStackLocal; }

private:
    bool validateTopLevel(QList<LHFileManagementUndoBagPtr> &stack,
                          const QList<LHFileManagementUndoBagPtr> &opposite);

    QList<LHFileManagementUndoBagPtr> _undoStackLocal;
    QList<LHFileManagementUndoBagPtr> _redoStackLocal;
};

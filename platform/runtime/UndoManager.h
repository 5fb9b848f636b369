// The undo history of a window or a document: steps registered by the code that changes
// something, each able to change it back, kept on an undo stack and a redo stack.
//
// A registration made while undoing lands on the redo stack, one made while redoing on the undo
// stack; any other registration lands on the undo stack and empties the redo stack. Everything
// registered in one event-loop turn forms one group (Undo takes it back as a whole), unless the
// code opens groups of its own with beginUndoGrouping()/endUndoGrouping(); groups nest, a nested
// group being one entry of its parent. A group is undone last step first.
//
// A step keeps its target alive for as long as the step is on a stack; removing the step (or
// all steps of that target) lets the target go. Main thread only.
#pragma once

#include "lhplatform_export.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace platform {

// One registered step: what runs it, its target and the object it is given.
class LHPLATFORM_EXPORT UndoStep
{
public:
    // Called with the step's target and object.
    using Selector = std::function<void(QObject *target, const QVariant &object)>;
    // Called with the step's target.
    using Handler = std::function<void(QObject *target)>;

    UndoStep(std::shared_ptr<QObject> target, Selector selector, QVariant object);
    UndoStep(std::shared_ptr<QObject> target, Handler handler);

    QObject *target() const { return m_target.get(); }
    const std::shared_ptr<QObject> &sharedTarget() const { return m_target; }
    // The object given at registration; invalid for a handler step.
    const QVariant &object() const { return m_object; }
    // Registered with a handler rather than a selector and an object.
    bool isHandler() const { return static_cast<bool>(m_handler); }

    void perform() const;

private:
    std::shared_ptr<QObject> m_target;
    Selector m_selector;
    Handler m_handler;
    QVariant m_object;
};

// Steps and nested groups that are undone together, the last registered first.
class LHPLATFORM_EXPORT UndoGroup
{
public:
    QString actionName() const { return m_actionName; }
    bool isEmpty() const { return m_entries.empty(); }
    // Direct entries, in registration order: each is either a step or a nested group.
    qsizetype count() const { return qsizetype(m_entries.size()); }
    // Null when entry `index` is a nested group.
    const UndoStep *stepAt(qsizetype index) const;
    // Null when entry `index` is a step.
    const UndoGroup *groupAt(qsizetype index) const;
    // Every step of the group and its nested groups, in registration order.
    std::vector<const UndoStep *> steps() const;

private:
    friend class UndoManager;

    struct Entry
    {
        std::shared_ptr<UndoStep> step;
        std::shared_ptr<UndoGroup> group;
    };

    void performReversed() const;
    // Drops the steps `drop` answers true for, and nested groups left empty by that. True when
    // any went.
    bool removeSteps(const std::function<bool(const UndoStep &)> &drop);

    std::vector<Entry> m_entries;
    QString m_actionName;
};

class LHPLATFORM_EXPORT UndoManager : public QObject
{
    Q_OBJECT

public:
    explicit UndoManager(QObject *parent = nullptr);
    ~UndoManager() override;

    // Registration: `selector` will be called with `target` and `object`; `target` stays alive
    // while the step exists.
    void registerUndoWithTarget(std::shared_ptr<QObject> target, UndoStep::Selector selector,
                                const QVariant &object);
    // Registration of a handler called with `target` (which may be null).
    void registerUndoWithTarget(std::shared_ptr<QObject> target, UndoStep::Handler handler);
    // The single entry point both registrations go through.
    virtual void registerUndoStep(const UndoStep &step);

    // Groups. Registering outside any group opens one that closes at the end of the current
    // event-loop turn, unless groupsByEvent() is off (a registration outside a group is then
    // refused).
    void beginUndoGrouping();
    void endUndoGrouping();
    int groupingLevel() const { return int(m_openGroups.size()); }
    bool groupsByEvent() const { return m_groupsByEvent; }
    void setGroupsByEvent(bool groupsByEvent) { m_groupsByEvent = groupsByEvent; }

    // How many groups each stack keeps, the oldest going first; 0 keeps every group.
    int levelsOfUndo() const { return m_levelsOfUndo; }
    void setLevelsOfUndo(int levels);

    virtual bool canUndo() const;
    virtual bool canRedo() const;
    // Undoes the group on top of the undo stack (closing a group still open at the top level
    // first); what its steps register forms the group on top of the redo stack.
    virtual void undo();
    virtual void redo();
    bool isUndoing() const { return m_undoing; }
    bool isRedoing() const { return m_redoing; }

    virtual void removeAllActions();
    // Removes every step whose target is that very object; groups left empty go too.
    virtual void removeAllActionsWithTarget(const QObject *target);
    // Removes every step `drop` answers true for; groups left empty go too.
    void removeSteps(const std::function<bool(const UndoStep &)> &drop);

    // Names the group being registered (when none is open, the group on top of the undo stack).
    void setActionName(const QString &actionName);
    QString undoActionName() const;
    QString redoActionName() const;
    // "Undo <name>", or "Undo" without a name; the same for Redo.
    QString undoMenuItemTitle() const;
    QString redoMenuItemTitle() const;
    virtual QString undoMenuTitleForUndoActionName(const QString &actionName) const;
    virtual QString redoMenuTitleForUndoActionName(const QString &actionName) const;

    // The stacks, for inspection: index 0 is the oldest group, the top is the next to run.
    qsizetype undoCount() const { return qsizetype(m_undoStack.size()); }
    qsizetype redoCount() const { return qsizetype(m_redoStack.size()); }
    const UndoGroup *undoGroupAt(qsizetype index) const;
    const UndoGroup *redoGroupAt(qsizetype index) const;
    const UndoGroup *topUndoGroup() const;
    const UndoGroup *topRedoGroup() const;
    // The outermost group being registered, or null.
    const UndoGroup *openGroup() const;

Q_SIGNALS:
    // The history changed: a registration, a group opened or closed, steps removed. Menus
    // showing Undo and Redo read their state again.
    void checkpoint();
    void didOpenUndoGroup();
    void willCloseUndoGroup();
    void didCloseUndoGroup();
    void willUndoChange();
    void didUndoChange();
    void willRedoChange();
    void didRedoChange();

private:
    using Stack = std::vector<std::shared_ptr<UndoGroup>>;

    void push(Stack &stack, std::shared_ptr<UndoGroup> group);
    void trim(Stack &stack);
    void scheduleAutomaticClose();
    void closeAutomaticGroup();
    // The group Undo would take back now, including a top-level group still open.
    const UndoGroup *nextUndoGroup() const;
    // Runs the group on top of `from`, collecting what it registers into a group on the
    // opposite stack.
    void perform(Stack &from, bool undoing);

    Stack m_undoStack;
    Stack m_redoStack;
    Stack m_openGroups;
    bool m_automaticGroupOpen = false;
    bool m_automaticClosePending = false;
    bool m_groupsByEvent = true;
    bool m_undoing = false;
    bool m_redoing = false;
    int m_levelsOfUndo = 0;
};

} // namespace platform

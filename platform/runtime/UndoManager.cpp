/*
 * Records steps in nested groups and plays them backwards to undo or redo. A new step joins the
 * innermost open group; a closing group joins its parent or, when outermost, a stack. What the
 * steps register during an undo is collected in a group of its own and becomes the redo entry, and
 * the other way round. With grouping by event, a step registered outside any group opens one that
 * the main queue closes in a later turn. No lock guards this state, so calls belong on the main
 * thread, where that close runs.
 */
#include "platform/runtime/UndoManager.h"

#include "platform/runtime/LocalizedString.h"
#include "platform/runtime/MainQueue.h"

#include <QtGlobal>

#include <utility>

namespace platform {

namespace {
constexpr const char *kUndoManagerContext = "UndoManager";
} // namespace

// The step shares ownership of its target, which therefore lives at least as long as the step is
// kept in the history.
UndoStep::UndoStep(std::shared_ptr<QObject> target, Selector selector, QVariant object)
    : m_target(std::move(target))
    , m_selector(std::move(selector))
    , m_object(std::move(object))
{ }

UndoStep::UndoStep(std::shared_ptr<QObject> target, Handler handler)
    : m_target(std::move(target))
    , m_handler(std::move(handler))
{ }

void UndoStep::perform() const
{
    if (m_handler)
        m_handler(m_target.get());
    else if (m_selector)
        m_selector(m_target.get(), m_object);
}

// Also null when the entry at `index` is a nested group; groupAt() is likewise null for a step.
const UndoStep *UndoGroup::stepAt(qsizetype index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return m_entries[size_t(index)].step.get();
}

const UndoGroup *UndoGroup::groupAt(qsizetype index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return m_entries[size_t(index)].group.get();
}

// Flattens nested groups in registration order, the opposite of the order in which they are
// undone. The pointers are borrowed and last only as long as the history holds the steps.
std::vector<const UndoStep *> UndoGroup::steps() const
{
    std::vector<const UndoStep *> result;
    for (const Entry &entry : m_entries) {
        if (entry.step) {
            result.push_back(entry.step.get());
        } else if (entry.group) {
            const auto nested = entry.group->steps();
            result.insert(result.end(), nested.begin(), nested.end());
        }
    }
    return result;
}

// Step A, a group of B and C, then step D run as D, C, B, A, so each step finds the state that its
// own change left behind.
void UndoGroup::performReversed() const
{
    // Entries are held by copy: a step may change the history (remove actions) while it runs.
    const std::vector<Entry> entries = m_entries;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->step)
            it->step->perform();
        else if (it->group)
            it->group->performReversed();
    }
}

bool UndoGroup::removeSteps(const std::function<bool(const UndoStep &)> &drop)
{
    bool removed = false;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        bool dropped = false;
        if (it->step) {
            dropped = drop(*it->step);
        } else if (it->group) {
            // The call stands before `|| removed` so that it runs for each nested group, even once
            // something has been removed.
            removed = it->group->removeSteps(drop) || removed;
            // A nested group that has lost its last entry goes too, so no empty group is left
            // inside another.
            dropped = it->group->isEmpty();
        }
        if (dropped) {
            it = m_entries.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    return removed;
}

UndoManager::UndoManager(QObject *parent)
    : QObject(parent)
{ }

UndoManager::~UndoManager() = default;

void UndoManager::registerUndoWithTarget(std::shared_ptr<QObject> target,
                                         UndoStep::Selector selector, const QVariant &object)
{
    registerUndoStep(UndoStep(std::move(target), std::move(selector), object));
}

void UndoManager::registerUndoWithTarget(std::shared_ptr<QObject> target, UndoStep::Handler handler)
{
    registerUndoStep(UndoStep(std::move(target), std::move(handler)));
}

// While an undo or redo runs, the redo stack is left alone: the steps registered then are the
// opposite action, not a new change, and clearing would lose the remaining redo entries.
void UndoManager::registerUndoStep(const UndoStep &step)
{
    if (m_openGroups.empty()) {
        if (!m_groupsByEvent) {
            qWarning("UndoManager: a step was registered outside any undo group and dropped");
            return;
        }
        beginUndoGrouping();
        // Marks the group as ours to close, unlike one that a caller opened and will end itself.
        m_automaticGroupOpen = true;
        scheduleAutomaticClose();
    }
    // A new change makes what was undone before unreachable.
    if (!m_undoing && !m_redoing)
        m_redoStack.clear();
    m_openGroups.back()->m_entries.push_back({std::make_shared<UndoStep>(step), nullptr});
    Q_EMIT checkpoint();
}

void UndoManager::beginUndoGrouping()
{
    m_openGroups.push_back(std::make_shared<UndoGroup>());
    Q_EMIT didOpenUndoGroup();
    Q_EMIT checkpoint();
}

void UndoManager::endUndoGrouping()
{
    if (m_openGroups.empty()) {
        qWarning("UndoManager: endUndoGrouping without an open group");
        return;
    }
    // Sent while the group is still open, so a listener can still add a step to it or name it.
    Q_EMIT willCloseUndoGroup();
    std::shared_ptr<UndoGroup> group = std::move(m_openGroups.back());
    m_openGroups.pop_back();
    // However the outermost group came to be closed, a close still waiting in the main queue must
    // not take a later, caller-opened group for the automatic one.
    if (m_openGroups.empty())
        m_automaticGroupOpen = false;
    // Empty groups are discarded, so the stacks never gain an entry that would undo nothing. An
    // outermost group goes to the redo stack only while undoing; during a redo it goes back to the
    // undo stack.
    if (!group->isEmpty()) {
        if (!m_openGroups.empty())
            m_openGroups.back()->m_entries.push_back({nullptr, std::move(group)});
        else
            push(m_undoing ? m_redoStack : m_undoStack, std::move(group));
    }
    Q_EMIT didCloseUndoGroup();
    Q_EMIT checkpoint();
}

void UndoManager::scheduleAutomaticClose()
{
    if (m_automaticClosePending)
        return;
    m_automaticClosePending = true;
    // Passing `this` as context drops the call if the manager is destroyed first.
    mainQueue().async(this, [this] {
        // Cleared first, because closeAutomaticGroup() may schedule another turn, which a flag
        // still set would suppress.
        m_automaticClosePending = false;
        closeAutomaticGroup();
    });
}

void UndoManager::closeAutomaticGroup()
{
    // An undo may have closed the group before this turn came.
    if (!m_automaticGroupOpen)
        return;
    // Groups opened inside the automatic one and still open keep it open another turn.
    if (m_openGroups.size() > 1) {
        scheduleAutomaticClose();
        return;
    }
    endUndoGrouping();
}

void UndoManager::push(Stack &stack, std::shared_ptr<UndoGroup> group)
{
    stack.push_back(std::move(group));
    trim(stack);
}

void UndoManager::trim(Stack &stack)
{
    // Zero means no limit. Otherwise the oldest groups go from the front: with a limit of 3 and 5
    // groups, the excess is 2 and the first two are erased.
    if (m_levelsOfUndo <= 0)
        return;
    const auto excess = qsizetype(stack.size()) - m_levelsOfUndo;
    if (excess > 0)
        stack.erase(stack.begin(), stack.begin() + excess);
}

void UndoManager::setLevelsOfUndo(int levels)
{
    m_levelsOfUndo = qMax(0, levels);
    trim(m_undoStack);
    trim(m_redoStack);
}

// Matches what undo() would take: a lone open group with steps in it is closed and undone first,
// so menus must already offer it. During an undo or redo the open group is collecting the opposite
// action and does not count.
const UndoGroup *UndoManager::nextUndoGroup() const
{
    if (m_openGroups.size() == 1 && !m_undoing && !m_redoing && !m_openGroups.front()->isEmpty())
        return m_openGroups.front().get();
    return topUndoGroup();
}

bool UndoManager::canUndo() const
{
    return nextUndoGroup() != nullptr;
}

bool UndoManager::canRedo() const
{
    return !m_redoStack.empty();
}

void UndoManager::undo()
{
    perform(m_undoStack, true);
}

void UndoManager::redo()
{
    perform(m_redoStack, false);
}

void UndoManager::perform(Stack &from, bool undoing)
{
    // A step that calls undo() or redo() would otherwise start a second playback inside the first.
    if (m_undoing || m_redoing) {
        qWarning("UndoManager: undo or redo while already undoing or redoing");
        return;
    }
    // A group still open at the top level is complete once the user asks to undo.
    if (m_openGroups.size() == 1) {
        // Done before the empty check, since closing may put on the undo stack the very group to
        // be undone.
        endUndoGrouping();
    } else if (m_openGroups.size() > 1) {
        qWarning("UndoManager: undo or redo with nested undo groups open");
        return;
    }
    if (from.empty())
        return;

    if (undoing)
        Q_EMIT willUndoChange();
    else
        Q_EMIT willRedoChange();

    // Taken off the stack before its steps run, so that a step which clears the history cannot
    // destroy the group being played.
    std::shared_ptr<UndoGroup> group = std::move(from.back());
    from.pop_back();
    (undoing ? m_undoing : m_redoing) = true;
    // Opened and closed while the flag is set, because endUndoGrouping() reads m_undoing to choose
    // the stack.
    beginUndoGrouping();
    group->performReversed();
    // Steps that open groups and leave them open do not hold the opposite stack's group open.
    while (m_openGroups.size() > 1) {
        qWarning("UndoManager: an undo step left an undo group open");
        endUndoGrouping();
    }
    // No group is left if a step ended one that it had not begun.
    if (!m_openGroups.empty()) {
        // The opposite step carries the same name unless its own code named it.
        UndoGroup &opposite = *m_openGroups.front();
        if (opposite.m_actionName.isEmpty())
            opposite.m_actionName = group->m_actionName;
        // If the steps registered nothing, this group is empty and dropped, and the change cannot
        // be reversed again.
        endUndoGrouping();
    }
    (undoing ? m_undoing : m_redoing) = false;

    if (undoing)
        Q_EMIT didUndoChange();
    else
        Q_EMIT didRedoChange();
    Q_EMIT checkpoint();
}

void UndoManager::removeAllActions()
{
    // A group being played is on neither stack, so its remaining steps still run.
    m_undoStack.clear();
    m_redoStack.clear();
    // Open groups stay open so that their begin and end calls still pair up, but lose their steps.
    for (const auto &group : m_openGroups)
        group->m_entries.clear();
    Q_EMIT checkpoint();
}

void UndoManager::removeAllActionsWithTarget(const QObject *target)
{
    // Null is ignored rather than taken to match steps registered without a target.
    if (!target)
        return;
    removeSteps([target](const UndoStep &step) { return step.target() == target; });
}

void UndoManager::removeSteps(const std::function<bool(const UndoStep &)> &drop)
{
    bool removed = false;
    for (Stack *stack : {&m_undoStack, &m_redoStack}) {
        for (auto it = stack->begin(); it != stack->end();) {
            removed = (*it)->removeSteps(drop) || removed;
            if ((*it)->isEmpty())
                it = stack->erase(it);
            else
                ++it;
        }
    }
    // Open groups stay even when emptied, since their end calls are still to come;
    // endUndoGrouping() discards them then.
    for (const auto &group : m_openGroups)
        removed = group->removeSteps(drop) || removed;
    if (removed)
        Q_EMIT checkpoint();
}

void UndoManager::setActionName(const QString &actionName)
{
    // The name goes to the outermost open group, whose name the menus show, or else to the latest
    // closed one. With neither, it is dropped.
    if (!m_openGroups.empty())
        m_openGroups.front()->m_actionName = actionName;
    else if (!m_undoStack.empty())
        m_undoStack.back()->m_actionName = actionName;
}

QString UndoManager::undoActionName() const
{
    const UndoGroup *group = nextUndoGroup();
    return group ? group->actionName() : QString();
}

QString UndoManager::redoActionName() const
{
    const UndoGroup *group = topRedoGroup();
    return group ? group->actionName() : QString();
}

QString UndoManager::undoMenuItemTitle() const
{
    return undoMenuTitleForUndoActionName(undoActionName());
}

QString UndoManager::redoMenuItemTitle() const
{
    return redoMenuTitleForUndoActionName(redoActionName());
}

QString UndoManager::undoMenuTitleForUndoActionName(const QString &actionName) const
{
    if (actionName.isEmpty())
        return localizedString(kUndoManagerContext, QStringLiteral("Undo"));
    // The name is filled in after the lookup, so one translated pattern serves all names: "Undo
    // %@" with "Rename" gives "Undo Rename".
    return localizedString(kUndoManagerContext, QStringLiteral("Undo %@"))
        .replace(QLatin1String("%@"), actionName);
}

QString UndoManager::redoMenuTitleForUndoActionName(const QString &actionName) const
{
    if (actionName.isEmpty())
        return localizedString(kUndoManagerContext, QStringLiteral("Redo"));
    return localizedString(kUndoManagerContext, QStringLiteral("Redo %@"))
        .replace(QLatin1String("%@"), actionName);
}

// Index 0 is the oldest group; the last index is the one topUndoGroup() returns.
const UndoGroup *UndoManager::undoGroupAt(qsizetype index) const
{
    if (index < 0 || index >= undoCount())
        return nullptr;
    return m_undoStack[size_t(index)].get();
}

const UndoGroup *UndoManager::redoGroupAt(qsizetype index) const
{
    if (index < 0 || index >= redoCount())
        return nullptr;
    return m_redoStack[size_t(index)].get();
}

const UndoGroup *UndoManager::topUndoGroup() const
{
    return m_undoStack.empty() ? nullptr : m_undoStack.back().get();
}

const UndoGroup *UndoManager::topRedoGroup() const
{
    return m_redoStack.empty() ? nullptr : m_redoStack.back().get();
}

// Gives the outermost open group, not the innermost one that receives new steps.
const UndoGroup *UndoManager::openGroup() const
{
    return m_openGroups.empty() ? nullptr : m_openGroups.front().get();
}

} // namespace platform

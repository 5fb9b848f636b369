/*
 * Holds the item lists of a finished batch rename as given, and guards the set of folders to
 * expand with a mutex, since it is filled in after construction.
 */
#include "LHBatchRenameSuccessResult.h"

LHBatchRenameSuccessResult::LHBatchRenameSuccessResult(
    const LHFileURLImageBrowserItemArray &oldItems,
    const LHFileURLImageBrowserItemArray &renamedItems)
    : _oldItems(oldItems)
    , _renamedItems(renamedItems)
{ }

std::shared_ptr<const LHFileItemOrderedSet>
LHBatchRenameSuccessResult::renamedItemsRecommendingExpansionForChildSelection() const
{
    std::lock_guard locker(m_lock);
    return _renamedItemsRecommendingExpansionForChildSelection;
}

void LHBatchRenameSuccessResult::setRenamedItemsRecommendingExpansionForChildSelection(
    const std::shared_ptr<const LHFileItemOrderedSet> &items)
{
    std::lock_guard locker(m_lock);
    _renamedItemsRecommendingExpansionForChildSelection = items;
}

bool LHBatchRenameSuccessResult::recommendsAutoExpandingItemToExposeRenamedChildren(
    const LHFileURLImageBrowserItem &item) const
{
    // The getter returns a copy of the shared pointer, so the lookup runs without the lock; a null
    // set answers false.
    const auto items = renamedItemsRecommendingExpansionForChildSelection();
    return items && items->contains(item);
}

// What a batch rename, or its undo or redo, hands the display controller: the root-level items
// before and after, and the renamed folders whose renamed children the view should expose.
#pragma once

#include "filemanager/model/LHFileItemOrderedSet.h"
#include "filemanager/model/LHFileURLImageBrowserItem.h"
#include "lhfilemanagerapplicationkit_export.h"

#include <memory>
#include <mutex>

class LHBatchRenameSuccessResult;
using LHBatchRenameSuccessResultPtr = std::shared_ptr<LHBatchRenameSuccessResult>;

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHBatchRenameSuccessResult
{
public:
    // `renamedItems[i]` is the new item of `oldItems[i]`.
    LHBatchRenameSuccessResult(const LHFileURLImageBrowserItemArray &oldItems,
                               const LHFileURLImageBrowserItemArray &renamedItems);

    LHFileURLImageBrowserItemArray oldItems() const { return _oldItems; }
    LHFileURLImageBrowserItemArray renamedItems() const { return _renamedItems; }

    // Null when not computed. Set on the job's queue, read on the main thread.
    std::shared_ptr<const LHFileItemOrderedSet>
    renamedItemsRecommendingExpansionForChildSelection() const;
    void setRenamedItemsRecommendingExpansionForChildSelection(
        const std::shared_ptr<const LHFileItemOrderedSet> &items);

    // Whether `item` (compared by URL) is among the folders to expand.
    bool
    recommendsAutoExpandingItemToExposeRenamedChildren(const LHFileURLImageBrowserItem &item) const;

private:
    LHFileURLImageBrowserItemArray _oldItems;
    LHFileURLImageBrowserItemArray _renamedItems;
    mutable std::mutex m_lock;
    std::shared_ptr<const LHFileItemOrderedSet> _renamedItemsRecommendingExpansionForChildSelection;
};

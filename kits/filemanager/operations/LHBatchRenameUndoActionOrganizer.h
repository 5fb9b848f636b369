// Helpers of a batch rename and its undo: the top-level records of a run, the renamed folders
// whose renamed children a view should expose, and ready-made children for those folders so a
// list view needs no new look at the disk. Stateless; run on the job's queue.
#pragma once

#include "filemanager/model/LHFileItemOrderedSet.h"
#include "filemanager/model/LHFileURLImageBrowserItem.h"
#include "filemanager/operations/LHFileManagementUndoActionRename.h"
#include "lhfilemanagerapplicationkit_export.h"

#include <QList>
#include <QUrl>

#include <memory>

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHBatchRenameUndoActionOrganizer
{
public:
    LHBatchRenameUndoActionOrganizer() = delete;

    // The records whose source lies shallowest, in input order; empty for an empty input.
    static LHFileManagementUndoActionRenameList
    determineTopLevelRenameActionsFromArray(const LHFileManagementUndoActionRenameList &actions);

    // The folders among `items` that are the direct parent of one of `descRenameURL` (the
    // present URLs of renamed descendants). Files are never found; the search stops once every
    // item was found. Never null.
    static std::shared_ptr<const LHFileItemOrderedSet>
    findParentLevelRenamedItemsRecommendingAutoExpansionForChildRenamedItemsAutoSelection(
        const LHFileURLImageBrowserItemArray &items, const QList<QUrl> &descRenameURL);

    // Adds to each folder among `items` a new item for each URL that lies directly in it, and
    // marks its children unsorted; a new plain folder takes children from later URLs, so URLs
    // given shallowest first build every level.
    static void
    organizeRenamedImageBrowserItems(const LHFileURLImageBrowserItemArray &items,
                                     const QList<QUrl> &renamedChildrenAndDescendantURLs);

    // The records grouped by the depth of their source, shallowest group first, each in input
    // order.
    static QList<LHFileManagementUndoActionRenameList>
    splittedRenamesIntoArraysByPathComponents(const LHFileManagementUndoActionRenameList &actions);

    // Path components of a file URL (the trailing slash of a folder does not count).
    static qsizetype depthOfURL(const QUrl &url);
};

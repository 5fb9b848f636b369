// Renames one item where it is, alike for every view and the batch rename: the move that never
// replaces, the hidden-extension flag, the item swapped in the tree, the announcement to the other
// views and the undo record. The views only show what came of it.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "filemanager/model/LHDirectoryTree.h"
#include "filemanager/model/LHFileItemOrderedSet.h"
#include "filemanager/model/LHFileURLImageBrowserItem.h"
#include "filemanager/model/LHSimulatedFSEventDirectoryChangeNotificationCenter.h"
#include "filemanager/operations/LHFileManagementUndoActionRename.h"
#include "filemanager/operations/LHFileRenamePlan.h"

#include "platform/runtime/Error.h"

#include <QString>
#include <QUrl>

struct LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileRenameResult
{
    // Set when nothing was renamed: the item, and whatever holds the name already, stay as they
    // were.
    platform::Error error;
    // Where the item is now (a folder with its trailing slash).
    QUrl renamedURL;
    // Whether the renamed item's extension is hidden now.
    bool hidesExtension = false;
    // The new item's index among its siblings in the tree; NotFound without a tree, or when the
    // tree rescans instead.
    qsizetype index = LHFileItemOrderedSet::NotFound;
    // The record that undoes the rename, for the caller's undo manager.
    LHFileManagementUndoActionRenamePtr undoAction;
};

// Where the renamed item is shown: the tree whose listing swaps it (none: no listing is touched),
// its parent there (null at the root level), and the key its announcement carries, so that the
// view that renamed it can tell the announcement from the changes of others.
struct LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileRenameContext
{
    LHDirectoryTree::Ptr tree;
    LHFileURLImageBrowserItemPtr parent;
    LHSFSEventSenderKeyPtr sender;
};

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileRenameOperation
{
public:
    // Moves `item` to `choice.destination` in its folder on this thread and gives it the chosen
    // flag; the record of the rename reads the flag the item had before it.
    static LHFileRenameResult renameItem(const LHFileURLImageBrowserItemPtr &item,
                                         const LHFileRenamePlan::Choice &choice,
                                         const LHFileRenameContext &context);

    // The flag of an item just renamed to `path`. A rename takes the item's attributes along, so
    // only a flag that differs from `hadIt`, the one it had before, is written; a failure to write
    // it is ignored. Safe on any thread: the batch rename flags its items as it renames them.
    static void applyHiddenExtension(const QString &path, bool hide, bool hadIt);
};

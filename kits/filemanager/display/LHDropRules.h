// The rules a drop on the icon or the column view follows whatever started it: where reordered
// items land, which dropped URLs may go into a folder, and whether a drag that sprang into folders
// goes back when it ends.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "filemanager/operations/LHFileManagementUndoActionRename.h"

#include "platform/files/FileOps.h"

#include <QList>
#include <QStringList>
#include <QUrl>

#include <future>

// Where items at `draggedPositions` (any order) stand after a manual-order drop before the item at
// `target`: consecutive places from the target, counted without the dragged items before it.
LHFILEMANAGERAPPLICATIONKIT_EXPORT QList<qsizetype>
lhfm_reorderedPositions(const QList<qsizetype> &draggedPositions, qsizetype target);

// The local path of a file URL made clean as QDir::cleanPath makes it, without trailing slashes
// (but "/"); empty for a URL that is not local. A path that is clean already, as nearly every
// dropped one is, is taken as it stands: a drop reads thousands.
LHFILEMANAGERAPPLICATIONKIT_EXPORT QString lhfm_cleanLocalPath(const QUrl &url);

// The path of `path`'s last component inside `folder` (a clean path), made in one piece: a drop
// makes one for each of thousands of items.
LHFILEMANAGERAPPLICATIONKIT_EXPORT QString lhfm_pathInFolder(const QString &folder,
                                                             const QString &path);

// True when `destination` is one of `dragged` or lies inside one of them (by path components), so
// that a copy or move there would go into itself.
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool
lhfm_isDestinationInsideDraggedItems(const QUrl &destination, const QList<QUrl> &dragged);
// The same for a clean path and the dragged items' clean paths (as lhfm_cleanLocalPath makes
// them), where a drop has them at hand.
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool
lhfm_isPathInsideDraggedPaths(const QString &target, const QStringList &draggedPaths);

// The dropped URLs that may go into `directory`, in their order: absolute local file URLs of
// existing items that are not already in it. Empty when any of them is the directory or holds it.
LHFILEMANAGERAPPLICATIONKIT_EXPORT QList<QUrl> lhfm_validatedDropURLs(const QUrl &directory,
                                                                      const QList<QUrl> &proposed);

// Whether a drag that sprang `springCount` times from `hadStartingFolder` goes back when it ends
// `elapsed` seconds after its first spring, with the duration setting `keepDuration` (0: always,
// 9000: never, else only before that many seconds).
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool lhfm_shouldReturnAfterSprings(double keepDuration,
                                                                      double elapsed,
                                                                      bool hadStartingFolder,
                                                                      quint64 springCount);

// The moves of `urls` into `folder` (a clean path): each item's clean path and the path of its
// name in the folder. Thousands of them are made in two halves at once, one on a thread of its
// own.
LHFILEMANAGERAPPLICATIONKIT_EXPORT QList<platform::FileOps::ItemRename>
lhfm_movesIntoFolder(const QList<QUrl> &urls, const QString &folder);
// The same for items given by their clean paths.
LHFILEMANAGERAPPLICATIONKIT_EXPORT QList<platform::FileOps::ItemRename>
lhfm_movesIntoFolder(const QStringList &cleanPaths, const QString &folder);

// Whether every move takes a local item out of its own folder (`folder`, a clean path): a drop that
// would leave one where it is, or holds something that is not a local file, is refused whole.
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool
lhfm_doAllMovesLeaveTheirFolder(const QList<platform::FileOps::ItemRename> &moves,
                                const QString &folder);

// Whether a move's item was not there to be moved (gone since the drag began): it is left out
// without a word, as a look-up before the move would have left it out.
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool
lhfm_wasGoneBeforeItsMove(const platform::FileOps::RenameOutcome &outcome);

// What a move at once records of each item: the file URL of the move's destination and the step
// that moves it back to `sources[i]`, made alike for every item whatever its move gives.
struct LHMovedItemRecords
{
    QList<QUrl> arrivals;
    LHFileManagementUndoActionRenameList undoActions;
};

// Makes the records on a thread of its own, started at once: thousands of them are made while
// the items are renamed, so that the main thread only collects those of the items that moved.
LHFILEMANAGERAPPLICATIONKIT_EXPORT std::future<LHMovedItemRecords>
lhfm_movedItemRecordsInBackground(const QList<QUrl> &sources,
                                  const QList<platform::FileOps::ItemRename> &moves);
// The same for the items at `sourcePaths` (their clean paths) moved into `folder` under their own
// names (FileOps::moveItemsIntoFolder): the paths they went to are made on that thread too.
LHFILEMANAGERAPPLICATIONKIT_EXPORT std::future<LHMovedItemRecords>
lhfm_movedItemRecordsInBackground(const QList<QUrl> &sources, const QStringList &sourcePaths,
                                  const QString &folder);

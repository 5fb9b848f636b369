// The row's undo kinds: a new folder made from a selection, performing a recorded group move, and
// performing a recorded move to the trash or put back.
#include "LHMovesFilesInBackgroundProgressViewController.h"

#include "filemanager/model/LHFMAKLocalizedString.h"
#include "filemanager/model/SoundExtras.h"
#include "filemanager/model/UrlExtras.h"
#include "filemanager/operations/FileManagerUtilities.h"
#include "filemanager/operations/LHMoveJobText_p.h"
#include "platform/desktop/Alert.h"
#include "platform/files/FileFacts.h"
#include "platform/files/FileIdentity.h"
#include "platform/files/FileOps.h"
#include "platform/files/Paths.h"
#include "platform/files/Trash.h"

#include <QDebug>
#include <QHash>

#include <algorithm>
#include <limits>

// Builds the rows for the recorded kinds of job and runs their work. A factory only stores its
// arguments in the row; the matching start method later copies what it needs into locals and a
// shared State, so that the loop on the job's queue leaves the row's members alone. The loop moves
// items, announces them through the context and collects results and errors in State. The
// completion on the main thread then asks about the errors, tells the delegate, fills the promise
// for the opposite undo step when something was done, and ends with finishJob.
LHMovesFilesInBackgroundProgressViewController *
LHMovesFilesInBackgroundProgressViewController::initForCreateNewFolderForSelectionWithinDirectory(
    const QUrl &directory,
    const std::shared_ptr<LHFileManagementUndoActionNewFolderWithSelectionPromise> &promise,
    const QList<QUrl> &urlsToMoveToNewFolder, QObject *parent)
{
    auto *row = new LHMovesFilesInBackgroundProgressViewController(parent);
    row->_madeForCreateNewFolderWithSelectionAction = true;
    row->_urlToCreateNewDirectoryInWhenMadeForCreateNewFolderWithSelectionAction = directory;
    row->_theNewFolderWithSelectionPromiseAction = promise;
    row->_urlsToMove = urlsToMoveToNewFolder;
    return row;
}

// The group may be null here, which leaves the row without targets, but startGroupMoveJob
// dereferences it, so that job needs a real one. Records without a destination are skipped, so the
// target list can be shorter than the group and must not be matched to it by index.
LHMovesFilesInBackgroundProgressViewController *
LHMovesFilesInBackgroundProgressViewController::initWithGroupMoveUndoActionToPerform(
    const LHFileManagementUndoActionRenameFilesGroupPtr &group,
    const LHFileManagementUndoActionRenameFilesGroupPromisePtr
        &promiseGroupMoveActionToPopulateForRedo,
    QObject *parent)
{
    auto *row = new LHMovesFilesInBackgroundProgressViewController(parent);
    row->_theGroupMoveActionToPerform = group;
    row->_groupMoveUndoAction = promiseGroupMoveActionToPopulateForRedo;
    if (group) {
        for (const auto &record : group->groupRenameFileActions()) {
            if (record && !record->destinationURL().isEmpty())
                row->_targetDestinationURLs.append(record->destinationURL());
        }
    }
    return row;
}

// Sets both the recorded action and the group of moves inside it. startGroupMoveJob reads both:
// the group gives the moves to perform, and the action gives the folder to remove afterwards. The
// redo promise is the new-folder one, so _groupMoveUndoAction stays unset and the job makes no
// reverse records.
LHMovesFilesInBackgroundProgressViewController *LHMovesFilesInBackgroundProgressViewController::
    initWithCreateNewFolderForSelectionUndoActionToPerform(
        const std::shared_ptr<LHFileManagementUndoActionNewFolderWithSelection> &action,
        const std::shared_ptr<LHFileManagementUndoActionNewFolderWithSelectionPromise>
            &promiseActionForRedo,
        QObject *parent)
{
    auto *row = new LHMovesFilesInBackgroundProgressViewController(parent);
    row->_theNewFolderWithSelectionUndoActionToPerform = action;
    row->_theNewFolderWithSelectionPromiseAction = promiseActionForRedo;
    if (action)
        row->_theGroupMoveActionToPerform = action->moveFilesInNewFolderAction();
    if (row->_theGroupMoveActionToPerform) {
        for (const auto &record : row->_theGroupMoveActionToPerform->groupRenameFileActions()) {
            if (record && !record->destinationURL().isEmpty())
                row->_targetDestinationURLs.append(record->destinationURL());
        }
    }
    return row;
}

LHMovesFilesInBackgroundProgressViewController *
LHMovesFilesInBackgroundProgressViewController::initWithMoveToTrashUndoGroupActionToPerform(
    const std::shared_ptr<LHFileManagementUndoActionMoveToTrashGroup> &group,
    const std::shared_ptr<LHFileManagementUndoActionMoveToTrashGroupPromise> &promiseActionForRedo,
    QObject *parent)
{
    auto *row = new LHMovesFilesInBackgroundProgressViewController(parent);
    row->_theGroupTrashActionToPerform = group;
    row->_theGroupTrashPromiseAction = promiseActionForRedo;
    // Only a put back knows its targets ahead. On the way to the trash, the place of each item is
    // known only once the trash has taken it, so the list stays empty.
    if (group && !group->isMoveToTrash()) {
        for (const auto &record : group->moveToTrashActions()) {
            if (record && !record->destinationURL().isEmpty())
                row->_targetDestinationURLs.append(record->destinationURL());
        }
    }
    return row;
}

namespace {

// A path without its trailing slash, so that a folder's URL and its path compare alike.
QString undoJobPlainPath(const QUrl &url)
{
    QString path = url.toLocalFile();
    // The size test keeps the root as "/", while "/a/b//" becomes "/a/b".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString undoJobLastPathComponent(const QUrl &url)
{
    return platform::lastPathComponent(undoJobPlainPath(url));
}

// Counts the named parts of the path, so "/a/b/c.txt" gives 3 and "/" gives 0. Skipping empty
// parts keeps a leading, trailing or doubled slash from changing the count. The jobs use it to
// order items that lie inside one another.
qsizetype undoJobPathDepth(const QUrl &url)
{
    return undoJobPlainPath(url).split(QLatin1Char('/'), Qt::SkipEmptyParts).size();
}

// Gives the folder in its listed form: "/a/b" and "/a/b/" both give "/a/". For "/a" the parent is
// "/" and already ends in a slash, so none is added.
QUrl undoJobParentFolderURL(const QUrl &url)
{
    const QString parent = platform::parentPath(undoJobPlainPath(url));
    return QUrl::fromLocalFile(parent.endsWith(QLatin1Char('/')) ? parent
                                                                 : parent + QLatin1Char('/'));
}

// Folders are listed with a trailing slash, as every view keys them.
QUrl undoJobDestinationAsListed(const QUrl &destination)
{
    // Looks at the disk unless the slash is already there, so it tells something only when called
    // after the item has arrived at the destination.
    if (!hasTrailingSlash(destination) && isFileDirectory(destination))
        return URLByAppendingTrailingSlash(destination);
    return destination;
}

QString undoJobMoveItemsTitle(qint64 itemsLeft)
{
    return LHFMAK_LocalizedString(QStringLiteral("Move %li Items..."))
        .replace(QLatin1String("%li"), QString::number(itemsLeft));
}

// Fills each "%@" of an already looked-up text with the next argument, in order.
QString undoJobFilledText(QString text, const QStringList &arguments)
{
    // The search resumes after the text just inserted, so a file name that itself contains "%@" is
    // left alone. With "Moving %@ to %@" and the names "a%@" and "B", the first is put at 7, the
    // search goes on from 10, and the result is "Moving a%@ to B". Arguments without a placeholder
    // left are dropped.
    qsizetype from = 0;
    for (const QString &argument : arguments) {
        const qsizetype at = text.indexOf(QLatin1String("%@"), from);
        if (at < 0)
            break;
        text.replace(at, 2, argument);
        from = at + argument.size();
    }
    return text;
}

QString undoJobFilled(const QString &key, const QStringList &arguments)
{
    return undoJobFilledText(LHFMAK_LocalizedString(key), arguments);
}

// Shows `source` as the item moving now, to `to` (a name), with `left` items to go.
void undoJobShowMoving(LHMoveJobContext &context, qint64 left, const QUrl &source,
                       const QString &to)
{
    context.showItem(
        left, undoJobMoveItemsTitle(left),
        undoJobFilled(QStringLiteral("Moving %@ to %@"), {undoJobLastPathComponent(source), to}),
        source);
}

// What a job moving recorded items back collects on its queue for its completion.
struct UndoJobMoves
{
    // movedSources and movedDestinations grow together in moved(), so the same index means the
    // same item in both; the delegate is given them as a pair of lists.
    QList<QUrl> movedSources;
    QList<QUrl> movedDestinations;
    QList<LHMoveErrorEntry> errors;

    // Notes the move and announces it through `context`. `isFolder`: what the move found the
    // item to be, when it tells; `movedFrom`: where the item was, where that is not `source`
    // (a folder above it moved).
    void moved(LHMoveJobContext &context, const QUrl &source, const QUrl &destination,
               std::optional<bool> isFolder = std::nullopt, const QUrl &movedFrom = QUrl())
    {
        // The lists keep the recorded source, while the removal is announced for the place the
        // item really left. A known folder gets its trailing slash without a disk look, a known
        // file keeps its URL as it is, and only when `isFolder` is absent is the disk asked. This
        // must therefore run after the move has succeeded.
        movedSources.append(source);
        movedDestinations.append(isFolder ? (*isFolder && !hasTrailingSlash(destination)
                                                 ? URLByAppendingTrailingSlash(destination)
                                                 : destination)
                                          : undoJobDestinationAsListed(destination));
        context.advanceAndAnnounceMove(movedFrom.isEmpty() ? source : movedFrom,
                                       movedDestinations.last());
    }
};

} // namespace

// Creates the folder on the queue, moves the selection into it side by side, and announces
// arrivals only in the completion, unlike the other two jobs, which announce them as they go.
// Without a directory there is nowhere to create anything, so the job ends at once.
void LHMovesFilesInBackgroundProgressViewController::startNewFolderJob()
{
    const QUrl directory = _urlToCreateNewDirectoryInWhenMadeForCreateNewFolderWithSelectionAction;
    if (directory.isEmpty()) {
        finishJob();
        return;
    }
    // Written by the loop, read by the completion once the loop is over.
    struct State
    {
        // Empty until the folder exists; the completion takes an empty URL to mean that creating
        // it failed.
        QUrl newFolder;
        // Worked out only when there is more than one item. Until then it holds the largest value,
        // which does no harm because isTopLevel does not read it while depthsDiffer is false.
        qsizetype smallestDepth = std::numeric_limits<qsizetype>::max();
        bool depthsDiffer = false;
        // `all` records each item moved; `topLevel` repeats those at the smallest depth of the
        // selection. The undo promise takes both.
        LHFileManagementUndoActionRenameList all;
        LHFileManagementUndoActionRenameList topLevel;
        QList<QUrl> movedSources;
        QList<QUrl> movedDestinations;
        QList<LHMoveErrorEntry> errors;
    };
    auto state = std::make_shared<State>();
    const QList<QUrl> items = _urlsToMove;

    // Top level means the shallowest depth found in the selection, not a place directly in
    // `directory`. With /d/a and /d/a/x selected, the depths are 2 and 3, so only /d/a counts.
    // When the depths are equal, each item counts. The loop must have measured the depths before
    // this is called.
    const auto isTopLevel = [state](const QUrl &url) {
        return !state->depthsDiffer || undoJobPathDepth(url) <= state->smallestDepth;
    };

    runJob(
        QStringLiteral("com.filemanager.appkit.createdirwithSelectionqueue"),
        [state, items, directory, isTopLevel](LHMoveJobContext &context) {
            // The folder has to exist before the first move, since the items are moved to paths
            // inside it. On failure the loop returns with nothing moved and the completion tells
            // the user.
            state->newFolder = createNewFolderWithBaseNameInDirectory(
                LHFMAK_LocalizedString(QStringLiteral("New Folder With Items")), directory);
            if (state->newFolder.isEmpty())
                return;
            // Deepest first, so that no item leaves before the items selected inside it.
            QList<std::pair<qsizetype, QUrl>> order;
            for (const QUrl &url : items)
                order.append({undoJobPathDepth(url), url});
            if (order.size() > 1) {
                // Comparing with the first entry is enough to notice a difference: depths 3, 3, 2
                // set depthsDiffer at the third one and leave smallestDepth at 2.
                for (const auto &[depth, url] : order) {
                    state->smallestDepth = std::min(state->smallestDepth, depth);
                    state->depthsDiffer = state->depthsDiffer || depth != order.first().first;
                }
            }
            // With /d/a and /d/a/x selected, x is moved out first; the other way round, /d/a/x
            // would no longer exist at its path when its turn came. The stable sort keeps items of
            // equal depth in the order they were selected.
            std::stable_sort(order.begin(), order.end(),
                             [](const auto &a, const auto &b) { return a.first > b.first; });
            const QString folderName = undoJobLastPathComponent(state->newFolder);
            for (qsizetype i = 0; i < order.size(); ++i) {
                const QUrl source = order.at(i).second;
                // Only the last path component is kept, so items from different depths end up next
                // to each other in the new folder. Two of the same name collide; the move never
                // replaces, so the second one becomes an error entry and is asked about in the
                // completion.
                QUrl destination =
                    QUrl::fromLocalFile(undoJobPlainPath(state->newFolder) + QLatin1Char('/') +
                                        undoJobLastPathComponent(source));
                // The disk is asked before the move, because afterwards nothing is left at the
                // source to look at.
                if (hasTrailingSlash(source) || isFileDirectory(source))
                    destination = URLByAppendingTrailingSlash(destination);
                undoJobShowMoving(context, order.size() - i, source, folderName);
                const platform::Error error = context.moveItem(source, destination);
                if (!error) {
                    const auto record = LHFileManagementUndoActionRename::renameActionWithSourceURL(
                        source, destination);
                    state->all.append(record);
                    if (isTopLevel(source))
                        state->topLevel.append(record);
                    state->movedSources.append(source);
                    state->movedDestinations.append(destination);
                    // Only the removal goes out here. The arrivals are announced together by the
                    // completion, which passes the new folder along with them.
                    context.advanceAndAnnounceRemoval(source);
                } else {
                    // A failure does not end the loop: the remaining items still move, and the
                    // questions wait for the completion, since prompts belong to the main thread.
                    state->errors.append({source, destination, error});
                }
                // The stop flag is read after an item, so the first item is tried even when the
                // stop comes early in the loop. Items already moved stay in the new folder and are
                // recorded for undo.
                if (i + 1 < order.size() && context.isStopRequested())
                    break;
            }
        },
        [this, state, directory, isTopLevel] {
            if (state->newFolder.isEmpty()) {
                platform::beep();
                platform::Alert alert;
                alert.setMessageText(LHFMAK_LocalizedString(
                    QStringLiteral("Failed to create a new folder for the selected items.")));
                alert.runModal();
                finishJob();
                return;
            }
            bool replaced = false;
            // Only the answer 1, a replaced item, means the item has left its source; with the
            // other answers no record is made. A replaced item joins the undo records but not the
            // moved lists, so the delegate hears of it as an overwrite instead of a move.
            for (const LHMoveErrorEntry &entry : state->errors) {
                if (handleErrorWhenMovingFileFromURLToDirectoryError(
                        entry.sourceURL, state->newFolder, entry.error) != 1)
                    continue;
                replaced = true;
                tellDelegateOverwrite(entry.destinationURL);
                announceRemoval(entry.sourceURL);
                const auto record = LHFileManagementUndoActionRename::renameActionWithSourceURL(
                    entry.sourceURL, entry.destinationURL);
                state->all.append(record);
                if (isTopLevel(entry.sourceURL))
                    state->topLevel.append(record);
            }
            if (!state->movedDestinations.isEmpty()) {
                announceCreated(state->movedDestinations, state->newFolder);
                tellDelegateMovedAndPlaySound(state->movedDestinations, state->movedSources);
            } else if (replaced) {
                _moveFileSound.play();
            }
            // The folder itself is announced and reported even when no item got into it, because
            // it exists on disk either way.
            announceCreated({state->newFolder}, directory);
            tellDelegateCreatedDirectory(state->newFolder);
            // With nothing moved the promise stays unfilled, so no undo step is made of an empty
            // list.
            if (_theNewFolderWithSelectionPromiseAction && !state->all.isEmpty())
                _theNewFolderWithSelectionPromiseAction->turnPromiseIntoRealWithDestinationURL(
                    state->newFolder, state->all, state->topLevel);
            finishJob();
        });
}

// Makes up to two passes. The first moves the records in order and sets aside those whose source
// or destination folder is not there at the moment; the second finds these items again by identity
// and moves them. Setting aside happens only when the group holds items from different levels.
void LHMovesFilesInBackgroundProgressViewController::startGroupMoveJob()
{
    const LHFileManagementUndoActionRenameList records =
        _theGroupMoveActionToPerform->groupRenameFileActions();
    if (finishedIfNoItems(records.size()))
        return;
    struct State : UndoJobMoves
    {
        LHFileManagementUndoActionRenameList performed;
        // The reverse of each performed record, made on the queue for the redo step.
        LHFileManagementUndoActionRenameList reverses;
        // Deferred items that were found but could not be moved back: told in the end alert.
        QList<LHMoveErrorEntry> deferredFailures;
        bool folderRemoved = false;
    };
    auto state = std::make_shared<State>();
    const bool allTopLevel = _theGroupMoveActionToPerform->areAllActionsTopLevel();
    // Stays empty for a plain group move. A value here means that a new folder is being undone,
    // and it decides both the attempt to remove that folder and which promise data the completion
    // can give.
    QUrl newFolder;
    if (_theNewFolderWithSelectionUndoActionToPerform &&
        _theNewFolderWithSelectionUndoActionToPerform->createNewFolderAction())
        newFolder = _theNewFolderWithSelectionUndoActionToPerform->createNewFolderAction()
                        ->destinationURL();

    // Read here on the main thread so that the loop need not touch the row. Without a group
    // promise nobody takes the reverses, and the loop skips making them.
    const bool redoWanted = static_cast<bool>(_groupMoveUndoAction);

    runJob(
        QStringLiteral("com.lhfmak.movefilesinbackgroundqueue"),
        [state, records, allTopLevel, newFolder, redoWanted](LHMoveJobContext &context) {
            // The captured list is const inside the lambda, and the sort below needs a list it can
            // change.
            LHFileManagementUndoActionRenameList order = records;
            // Which file each item is, taken before anything moves, to find it again after a
            // folder above it moved.
            QHash<LHFileManagementUndoActionRename *, platform::FileIdentity> identities;
            if (!allTopLevel) {
                // Items inside a folder go before the folder, so that their recorded source paths
                // still hold: /n/a/x at depth 3 moves before /n/a at depth 2.
                std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) {
                    return undoJobPathDepth(a->sourceURL()) > undoJobPathDepth(b->sourceURL());
                });
                for (const auto &record : order)
                    identities.insert(
                        record.get(),
                        platform::FileIdentity::ofItem(undoJobPlainPath(record->sourceURL())));
            }
            // The moves done so far, to follow an item whose folder went elsewhere. Only items
            // below the top level are ever deferred.
            QList<std::pair<QString, QString>> movedPaths;
            // Used by both passes. In the first, `movedFrom` is empty and the recorded source is
            // where the item was; the second passes the place where it was found. movedPaths keeps
            // the order of the moves, which the path following below relies on.
            const auto succeeded = [&](const LHFileManagementUndoActionRenamePtr &record,
                                       std::optional<bool> isFolder, const QUrl &movedFrom) {
                state->performed.append(record);
                state->moved(context, record->sourceURL(), record->destinationURL(), isFolder,
                             movedFrom);
                if (!allTopLevel)
                    movedPaths.append({undoJobPlainPath(record->sourceURL()),
                                       undoJobPlainPath(record->destinationURL())});
            };

            // Each record's paths are worked out once, for the batch and the names shown.
            QList<std::pair<QUrl, QUrl>> moves;
            QList<std::pair<QString, QString>> paths;
            moves.reserve(order.size());
            paths.reserve(order.size());
            for (const auto &record : std::as_const(order)) {
                moves.append({record->sourceURL(), record->destinationURL()});
                paths.append({undoJobPlainPath(record->sourceURL()),
                              undoJobPlainPath(record->destinationURL())});
            }
            // expectMoves takes `paths` over, and the loop still needs the names to show. QList
            // shares its data, so this copy does not duplicate the strings.
            const QList<std::pair<QString, QString>> shownPaths = paths;
            // The order given here must be the order of the loop below, as the batch looks items
            // up ahead of their turn.
            context.expectMoves(moves, std::move(paths));
            state->performed.reserve(moves.size());
            state->movedSources.reserve(moves.size());
            state->movedDestinations.reserve(moves.size());
            // Looked up once: each item only fills it in.
            const LHMoveJobText titleText(
                LHFMAK_LocalizedString(QStringLiteral("Move %li Items...")),
                QLatin1StringView("%li"));
            const LHMoveJobText subtitleText(
                LHFMAK_LocalizedString(QStringLiteral("Moving %@ to %@")), QLatin1StringView("%@"));
            // Cleared by a plain failure, or by a set-aside item that is gone or fails again.
            // Setting an item aside does not clear it yet, since the second try may still succeed.
            // It decides whether the emptied new folder is removed.
            bool allSucceeded = true;
            LHFileManagementUndoActionRenameList deferred;
            for (qsizetype i = 0; i < order.size(); ++i) {
                const auto &record = order.at(i);
                const QUrl source = record->sourceURL();
                const QUrl destination = record->destinationURL();
                const qint64 left = order.size() - i;
                context.showItem(left, titleText.filledWithEach(QString::number(left)),
                                 subtitleText.filledInOrder(
                                     {platform::lastPathComponentView(shownPaths.at(i).first),
                                      platform::lastPathComponentView(shownPaths.at(i).second)}),
                                 source);
                bool isFolder = false;
                const platform::Error error = context.moveItem(source, destination, &isFolder);
                if (!error) {
                    succeeded(record, isFolder, QUrl());
                } else if (!allTopLevel &&
                           error.is(platform::CocoaErrorDomain, platform::FileNoSuchFileError)) {
                    // Its folder moved away with a parent, or its destination folder is still
                    // to come back: tried again once the others have moved.
                    deferred.append(record);
                } else {
                    state->errors.append({source, destination, error});
                    allSucceeded = false;
                }
                if (i + 1 < order.size() && context.isStopRequested())
                    break;
            }

            // Now the destinations count, shallowest first: a folder going back to /d/a must be
            // there before an item bound for /d/a/x. The first pass sorted the other way, by
            // source.
            std::stable_sort(deferred.begin(), deferred.end(), [](const auto &a, const auto &b) {
                return undoJobPathDepth(a->destinationURL()) <
                    undoJobPathDepth(b->destinationURL());
            });
            for (const auto &record : deferred) {
                const QString source = undoJobPlainPath(record->sourceURL());
                const platform::FileIdentity identity = identities.value(record.get());
                // Where the item is now: its own path carried along by every folder above it
                // that this job moved, confirmed by its identity.
                QString present = source;
                // If /n/a moved to /d/a, the source /n/a/x starts with "/n/a/" and becomes "/d/a"
                // plus "/x", giving /d/a/x. The added slash keeps /n/ab from matching /n/a. Going
                // through the moves in the order they happened lets a later move carry on from the
                // result of an earlier one.
                for (const auto &[from, to] : movedPaths) {
                    if (present == from)
                        present = to;
                    else if (present.startsWith(from + QLatin1Char('/')))
                        present = to + present.mid(from.size());
                }
                QString found;
                // The carried path is tried first, then the recorded one. A different file that
                // now sits at either path fails the comparison and is left alone. An item without
                // a valid identity from the start of the job counts as not found.
                for (const QString &candidate : {present, source}) {
                    if (identity.isValid() &&
                        platform::FileIdentity::ofItem(candidate) == identity) {
                        found = candidate;
                        break;
                    }
                }
                if (found.isEmpty()) {
                    // Gone before its turn: a log line only.
                    allSucceeded = false;
                    state->errors.append(
                        {record->sourceURL(), record->destinationURL(),
                         platform::Error(QString::fromLatin1(platform::CocoaErrorDomain),
                                         platform::FileNoSuchFileError)});
                    continue;
                }
                // A failure here does not go to `errors`: the completion would ask about it using
                // the recorded source, where the item may no longer be.
                const platform::Error error =
                    context.moveItem(QUrl::fromLocalFile(found), record->destinationURL());
                if (error) {
                    allSucceeded = false;
                    state->deferredFailures.append(
                        {record->sourceURL(), record->destinationURL(), error});
                    continue;
                }
                // This move was not asked whether the item is a folder, so moved() looks at the
                // disk. Passing `found` has the removal announced in the folder the item actually
                // left.
                succeeded(record, std::nullopt, QUrl::fromLocalFile(found));
            }
            // Has to come after the second pass, which still adds to `performed`.
            if (redoWanted)
                state->reverses = reversesOfRecords(state->performed);
            // The removal is the last condition, so the disk is touched only when no move failed
            // and there is a folder to remove. A result that tests false means it was removed.
            if (allSucceeded && !newFolder.isEmpty() &&
                !platform::FileOps::removeEmptyFolder(undoJobPlainPath(newFolder)))
                state->folderRemoved = true;
        },
        [this, state, newFolder] {
            bool replaced = false;
            for (const LHMoveErrorEntry &entry : state->errors) {
                // The handler takes the folder and not the item's full path, so a destination of
                // /d/a.txt is passed as /d/.
                if (handleErrorWhenMovingFileFromURLToDirectoryError(
                        entry.sourceURL, undoJobParentFolderURL(entry.destinationURL),
                        entry.error) != 1)
                    continue;
                replaced = true;
                tellDelegateOverwrite(entry.destinationURL);
                announceRemoval(entry.sourceURL);
                state->performed.append(LHFileManagementUndoActionRename::renameActionWithSourceURL(
                    entry.sourceURL, entry.destinationURL));
            }
            for (const LHMoveErrorEntry &entry : state->deferredFailures)
                noteItemThatCouldNotBeMoved(undoJobLastPathComponent(entry.sourceURL),
                                            entry.error.localizedDescription());
            tellMovesEnded(state->movedDestinations, state->movedSources, replaced);
            // Announced after the moves have been told, and only if the folder is really gone from
            // disk.
            if (state->folderRemoved)
                announceRemoval(newFolder);
            if (!state->performed.isEmpty()) {
                // The new-folder promise comes first, because a row undoing a new folder must
                // offer to create it again. It needs the folder's URL, so it stays unfilled
                // without one. A plain group move fills the group promise and hands over the
                // reverses as well.
                if (_theNewFolderWithSelectionPromiseAction) {
                    if (!newFolder.isEmpty())
                        _theNewFolderWithSelectionPromiseAction
                            ->turnPromiseIntoRealWithDestinationURL(newFolder, state->performed,
                                                                    state->performed);
                } else if (_groupMoveUndoAction) {
                    _groupMoveUndoAction->turnPromiseIntoRealWithGroupRenameActions(
                        state->performed, state->performed, state->reverses);
                }
            }
            finishJob();
        });
}

namespace {

// The info file of an item in a freedesktop trash ("<trash>/files/x" → "<trash>/info/x.trashinfo"),
// or nothing for an item outside one.
QString undoJobTrashInfoPathFor(const QString &trashedPath)
{
    // Works on the text of the path alone, so it still gives an answer after the item itself has
    // left the trash.
    const QString files = platform::parentPath(trashedPath);
    if (platform::lastPathComponent(files) != QLatin1String("files"))
        return {};
    return platform::parentPath(files) + QLatin1String("/info/") +
        platform::lastPathComponent(trashedPath) + QLatin1String(".trashinfo");
}

} // namespace

// One loop serves both directions. To the trash, each item gets a new record with the place the
// trash gave it; on the way back, the performed records themselves are kept for the opposite step.
// The recorded group must not be null.
void LHMovesFilesInBackgroundProgressViewController::startTrashGroupJob()
{
    const LHFileManagementUndoActionMoveToTrashList records =
        _theGroupTrashActionToPerform->moveToTrashActions();
    if (finishedIfNoItems(records.size()))
        return;
    struct State : UndoJobMoves
    {
        LHFileManagementUndoActionMoveToTrashList newRecords;
        // Items the trash could not put back for another reason than a taken place: they stay
        // in the trash with their records, and the user is told.
        QList<LHMoveErrorEntry> keptInTrash;
        // Set by the loop in both directions; the completion reads it only to decide whether the
        // trash sound plays.
        bool somethingDone = false;
    };
    auto state = std::make_shared<State>();
    const bool toTrash = _theGroupTrashActionToPerform->isMoveToTrash();
    const bool keepRecords = static_cast<bool>(_theGroupTrashPromiseAction);

    runJob(
        QStringLiteral("com.filemanager.appkit.undotrashqueue"),
        [state, records, toTrash, keepRecords,
         row = QPointer<LHMovesFilesInBackgroundProgressViewController>(this)](
            LHMoveJobContext &context) {
            for (qsizetype i = 0; i < records.size(); ++i) {
                const auto &record = records.at(i);
                const QUrl source = record->sourceURL();
                const QUrl destination = record->destinationURL();
                const qint64 left = records.size() - i;
                if (toTrash) {
                    context.showItem(
                        left,
                        LHFMAK_LocalizedString(QStringLiteral("Moving %li Items to the Trash"))
                            .replace(QLatin1String("%li"), QString::number(left)),
                        undoJobFilled(QStringLiteral("Moving %@ to the Trash"),
                                      {undoJobLastPathComponent(source)}),
                        source);
                    platform::Error error;
                    // The returned path is where the item ended up, perhaps under another name, so
                    // the new record is made from it and not from the old record's destination. An
                    // empty path means the item was not moved.
                    const QString trashed =
                        platform::Trash::trashItem(undoJobPlainPath(source), &error);
                    if (!trashed.isEmpty()) {
                        state->somethingDone = true;
                        const QUrl inTrash = QUrl::fromLocalFile(trashed);
                        if (keepRecords)
                            state->newRecords.append(
                                LHFileManagementUndoActionMoveToTrash::
                                    moveToTrashActionWithSourceURL(source, inTrash, true));
                        context.advanceAndAnnounceRemoval(source);
                        // announceCreated belongs to the main thread, so the arrival is posted and
                        // runs after the removal announced just before. The row may be destroyed
                        // by then; the QPointer is null in that case and the announcement is
                        // dropped.
                        context.post([row, inTrash] {
                            if (row)
                                row->announceCreated({inTrash}, undoJobParentFolderURL(inTrash));
                        });
                    } else if (error) {
                        state->errors.append({source, QUrl(), error});
                    }
                } else if (!destination.isEmpty()) {
                    undoJobShowMoving(context, left, source, undoJobLastPathComponent(destination));
                    // An item in a trash goes back through the trash, which also drops its
                    // info file; anything else is a plain move.
                    platform::Error error;
                    bool keptInTrash = false;
                    const QString original =
                        platform::Trash::originalPath(undoJobPlainPath(source));
                    // The trash is used only when the place it remembers is the recorded
                    // destination. If they differ, a put back would follow the trash's own note,
                    // so a plain move to the recorded destination is made instead.
                    if (!original.isEmpty() && original == undoJobPlainPath(destination)) {
                        if (platform::Trash::putBack(undoJobPlainPath(source), &error).isEmpty()) {
                            // A failed put back may come without an error. One is filled in
                            // because the test further down takes a missing error for success and
                            // would record a move that never happened.
                            if (!error)
                                error =
                                    platform::Error(QString::fromLatin1(platform::CocoaErrorDomain),
                                                    platform::FileWriteUnknownError);
                            // An item gone from the trash meanwhile needs no word.
                            keptInTrash = error.code() != platform::FileWriteFileExistsError &&
                                platform::FileFacts::read(undoJobPlainPath(source)).exists();
                        }
                    } else {
                        error = context.moveItem(source, destination);
                    }
                    if (!error) {
                        state->somethingDone = true;
                        state->moved(context, source, destination);
                        if (keepRecords)
                            state->newRecords.append(record);
                    } else if (keptInTrash) {
                        state->keptInTrash.append({source, destination, error});
                    } else {
                        state->errors.append({source, destination, error});
                    }
                }
                if (i + 1 < records.size() && context.isStopRequested())
                    break;
            }
        },
        [this, state, toTrash] {
            bool replaced = false;
            // One alert covers the failures together: the wording depends on whether there was one
            // or several, and the detail is the first error's text. There is no replace question,
            // as an item bound for the trash has no destination to be taken.
            if (toTrash && !state->errors.isEmpty()) {
                platform::beep();
                platform::Alert alert;
                alert.setMessageText(LHFMAK_LocalizedString(
                    state->errors.size() == 1
                        ? QStringLiteral("Encountered error when attempting to remove the file:")
                        : QStringLiteral("Failed to move multiple items to the Trash.")));
                if (state->errors.first().error)
                    alert.setInformativeText(state->errors.first().error.localizedDescription());
                alert.runModal();
            } else if (!toTrash) {
                // An item the trash renamed to keep it apart goes back under the name it had.
                for (const LHMoveErrorEntry &entry : state->errors) {
                    if (handleErrorWhenMovingFileFromURLToDirectoryError(
                            entry.sourceURL, undoJobParentFolderURL(entry.destinationURL),
                            entry.error, undoJobLastPathComponent(entry.destinationURL)) != 1)
                        continue;
                    replaced = true;
                    // The item left its trash by the replace, so its info file must go too.
                    const QString info = undoJobTrashInfoPathFor(undoJobPlainPath(entry.sourceURL));
                    // An empty path means the item was not in such a trash, and then there is
                    // nothing to remove.
                    if (!info.isEmpty())
                        platform::FileOps::removeItem(info);
                    tellDelegateOverwrite(entry.destinationURL);
                    announceRemoval(entry.sourceURL);
                    // The item reached its place by the replace and not in the loop, so it gets a
                    // fresh record, marked false for a put back, where the loop's records to the
                    // trash carry true.
                    state->newRecords.append(
                        LHFileManagementUndoActionMoveToTrash::moveToTrashActionWithSourceURL(
                            entry.sourceURL, entry.destinationURL, false));
                }
                // The name comes from the destination, which is the one the item had before; its
                // name inside the trash can differ.
                for (const LHMoveErrorEntry &entry : state->keptInTrash)
                    noteItemThatCouldNotBeMoved(undoJobLastPathComponent(entry.destinationURL),
                                                entry.error.localizedDescription());
            }
            if (_theGroupTrashPromiseAction && !state->newRecords.isEmpty())
                _theGroupTrashPromiseAction->turnPromiseIntoRealWithMoveToTrashActions(
                    state->newRecords);
            // Items sent to the trash play the trash sound and are not reported to the delegate as
            // moves. Items put back go through the ordinary end of a move, with their new and old
            // URLs.
            if (toTrash) {
                if (state->somethingDone)
                    lhfmk_moveToTrashSound().play();
                finishJob();
            } else {
                tellMovesEnded(state->movedDestinations, state->movedSources, replaced);
                finishJob();
            }
        });
}

// When this returns true the job has already been ended, so the caller must return without
// starting a queue. An empty group thus still reports its end to the delegate.
bool LHMovesFilesInBackgroundProgressViewController::finishedIfNoItems(qsizetype itemCount)
{
    if (itemCount > 0)
        return false;
    finishJob();
    return true;
}

/*
 * Turns drags out of the list and drops onto it into copies, moves or trashing. For a drag event,
 * handleViewportEvent finds the target under the pointer, lets validateDrop refuse it or adjust
 * its position, and on a drop hands that same target to acceptDrop. File drops then go to the copy
 * window, the background move window or moveItemsImmediately, which also updates the tree, the
 * selection, the change events and the undo step. _draggingItems is the state shared by these
 * steps: it holds the items of a drag that began in this list, and it must stay filled until
 * acceptDrop has read it.
 */
#include "LHFileManagerListViewControllerDragAndDropHandler.h"

#include "LHFileManagerListOutlineView.h"
#include "LHFileManagerListViewController.h"

#include "filemanager/model/LHSimulatedFSEventDirectoryChangeNotificationCenter.h"
#include "filemanager/model/UrlExtras.h"
#include "filemanager/operations/FileManagerUtilities.h"
#include "filemanager/operations/LHCopyFilesProgressWindowController.h"
#include "filemanager/operations/LHFileManagementUndoActionRename.h"
#include "filemanager/operations/LHMovesFilesInBackgroundProgressWindowController.h"

#include "platform/runtime/MainQueue.h"

#include <QDropEvent>
#include <QMimeData>

namespace {

// Dropped on the desktop's trash: no Qt drag reports it, so the branch below is kept for a
// platform that does.
constexpr platform::DragOperation DragOperationDelete = 32;

// Gives a form in which paths can be compared as strings: "/a/b/" and "/a/b" both become "/a/b",
// while "/" keeps its only slash. A URL that is not a local file gives an empty path, which
// doGatherValidatedDropURLsForDropInDirectory tests for.
QString componentPath(const QUrl &url)
{
    QString path = url.toLocalFile();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// `inner` is `outer` or lies below it, by whole path components.
bool isSameOrInside(const QString &inner, const QString &outer)
{
    if (inner == outer)
        return true;
    // The closing slash makes the match stop at a component border: "/a/bc" does not start with
    // "/a/b/", so it is not inside "/a/b". An outer path of "/" already ends in one, and adding
    // another would match nothing.
    const QString prefix = outer.endsWith(QLatin1Char('/')) ? outer : outer + QLatin1Char('/');
    return inner.startsWith(prefix);
}

} // namespace

LHFileManagerListViewControllerDragAndDropHandler::
    LHFileManagerListViewControllerDragAndDropHandler(
        LHFileManagerListViewController *listViewController)
    : LHBaseDirectoryDisplayViewControllerDragAndDropHandler(listViewController)
{ }

LHFileManagerListViewController *
LHFileManagerListViewControllerDragAndDropHandler::listViewController() const
{
    // The cast holds because the constructor accepts nothing but a list view controller.
    return static_cast<LHFileManagerListViewController *>(directoryViewController());
}

LHFileManagerListOutlineView *LHFileManagerListViewControllerDragAndDropHandler::outlineView() const
{
    // Can be null, either without a controller or when the controller has no outline view, so
    // callers check it before use.
    return listViewController() ? listViewController()->outlineView() : nullptr;
}

// ---- Drag source -------------------------------------------------------------------------------

QUrl LHFileManagerListViewControllerDragAndDropHandler::pasteboardWriterForItem(
    const LHFileURLImageBrowserItemPtr &item) const
{
    // An empty URL means that the item cannot be dragged; outlineViewPasteboardWriterForItem turns
    // it into a default writer.
    if (!item || item->isItemCurrentlyBeingCopied())
        return {};
    // A hidden file shown in the list can be dragged only while file operations on hidden items
    // are allowed.
    if (item->isHiddenFile() && isShowingHiddenItems() && !allowFileOperationsOnHiddenItems())
        return {};
    return item->fileURL();
}

platform::DragOperation LHFileManagerListViewControllerDragAndDropHandler::sourceOperationMask(
    platform::DragOperation proposed) const
{
    // A move would have to take the file out of its folder, so a root that is not writable, or a
    // missing tree, leaves copy as the only operation offered.
    const LHDirectoryTree::Ptr tree = fileTree();
    return tree && tree->isRootURLWritable() ? proposed : platform::DragOperationCopy;
}

bool LHFileManagerListViewControllerDragAndDropHandler::ignoreModifierKeysForDraggingSession() const
{
    const LHDirectoryTree::Ptr tree = fileTree();
    // The same condition as in sourceOperationMask, negated: where only a copy is offered,
    // modifier keys have no other operation to choose.
    return !(tree && tree->isRootURLWritable());
}

void LHFileManagerListViewControllerDragAndDropHandler::draggingSessionWillBegin(
    const LHFileURLImageBrowserItemArray &items)
{
    // Kept for the whole session, because validateDrop, acceptDrop and moveItemsImmediately read
    // the dragged items from here and not from the pasteboard.
    _draggingItems = items;
}

void LHFileManagerListViewControllerDragAndDropHandler::draggingSessionEnded(
    platform::DragOperation operation)
{
    // Trashing has to come before the list is cleared below, since it works on these items.
    if (operation == DragOperationDelete && !_draggingItems.isEmpty() && listViewController())
        listViewController()->moveItemsToTheTrash(_draggingItems);
    _draggingItems.clear();
}

// ---- Valid drop URLs ---------------------------------------------------------------------------

QList<QUrl>
LHFileManagerListViewControllerDragAndDropHandler::doGatherValidatedDropURLsForDropInDirectory(
    const QUrl &directory, const QList<QUrl> &proposedURLs)
{
    // Keeps the URLs that can really go into the directory, in their given order. With "/a/b" as
    // the directory, "/a/b/x" is dropped because it is already there, "/a" because it contains the
    // directory, and "/a/b" because it is the directory itself; "/a/c" stays.
    const QString destination = componentPath(directory);
    if (destination.isEmpty())
        return {};
    QList<QUrl> valid;
    for (const QUrl &url : proposedURLs) {
        if (!url.isLocalFile())
            continue;
        const QString path = componentPath(url);
        if (path.isEmpty())
            continue;
        if (componentPath(URLByDeletingLastPathComponent(url)) == destination)
            continue;
        // The arguments are in this order on purpose: the question is whether the destination lies
        // in the dragged item, as a folder cannot be moved into itself or below itself.
        if (isSameOrInside(destination, path))
            continue;
        valid.append(url);
    }
    return valid;
}

QList<QUrl>
LHFileManagerListViewControllerDragAndDropHandler::doGatherValidatedDropURLsForDropInDirectory(
    const QUrl &directory, const QMimeData *pasteboard)
{
    // Anything without local file URLs, such as a dragged web link or plain text, gives an empty
    // list.
    if (!pasteboard || !pasteboard->hasUrls())
        return {};
    QList<QUrl> fileURLs;
    for (const QUrl &url : pasteboard->urls()) {
        if (url.isLocalFile())
            fileURLs.append(url);
    }
    if (fileURLs.isEmpty())
        return {};
    return doGatherValidatedDropURLsForDropInDirectory(directory, fileURLs);
}

// ---- Drop target -------------------------------------------------------------------------------

platform::DragOperation LHFileManagerListViewControllerDragAndDropHandler::validateDrop(
    const QMimeData *pasteboard, bool isLocal, platform::DragOperation operation,
    DropTarget &target, bool *refusedWithFeedback)
{
    // The feedback flag is written only on a refusal, so a caller that passes one must set it
    // beforehand.
    const auto refuse = [refusedWithFeedback](bool feedback) {
        if (refusedWithFeedback)
            *refusedWithFeedback = feedback;
        return platform::DragOperationNone;
    };
    const LHDirectoryTree::Ptr tree = fileTree();
    if (!tree || !tree->isRootURLWritable())
        return refuse(false);
    // For a drop between rows the target item is the parent folder, so this test covers both kinds
    // of drop. Packages count as files here, and a folder cannot be dropped on itself.
    if (target.item) {
        if (!target.item->doesFileURLRepresentDirectoryButNotPackage())
            return refuse(true);
        for (const LHFileURLImageBrowserItemPtr &dragged : _draggingItems) {
            if (dragged->fileURL() == target.item->fileURL())
                return refuse(true);
        }
    }
    if (isLocal) {
        // A null target item stands for the root level, so the root folder's URL is compared
        // instead.
        const QUrl destination = target.item ? target.item->fileURL()
            : tree->rootItem()               ? tree->rootItem()->fileURL()
                                             : tree->rootURL();
        if (operation != platform::DragOperationCopy) {
            // One item that already lies in the destination refuses the whole move: dragging
            // "/a/x" and "/a/y/z" together to "/a" is refused because of "/a/x". A copy skips this
            // test, so copying into the same folder is possible.
            for (const LHFileURLImageBrowserItemPtr &dragged : _draggingItems) {
                if (componentPath(URLByDeletingLastPathComponent(dragged->fileURL())) ==
                    componentPath(destination))
                    return refuse(true);
            }
            return operation;
        }
        if (target.childIndex != -1)
            target.childIndex = -1;
        return operation;
    }
    // Drags from this list have returned by now; the rest concerns drags from elsewhere. While
    // results are filtered, only a drop right on a folder row is taken. This has to precede the
    // reset of childIndex below, which would make a drop between a folder's children look like a
    // drop on the folder.
    if (tree->areCurrentResultsFiltered() && !(target.item && target.childIndex == -1))
        return refuse(true);
    // A childIndex of -1 means into the folder with no chosen position. Under a sort policy other
    // than 0 the position between rows is given up.
    if (tree->arrangeFilesPolicy() != 0 && target.childIndex != -1)
        target.childIndex = -1;
    // One usable URL is enough. Dropping "/docs/a" and "/tmp/b" on "/docs" passes because of
    // "/tmp/b", and acceptDrop, which filters again, then takes only that one.
    if (isBestPasteboardTypeFromDraggingPasteboardFileURL(pasteboard)) {
        const QUrl destination = target.item ? target.item->fileURL() : tree->rootURL();
        if (doGatherValidatedDropURLsForDropInDirectory(destination, pasteboard).isEmpty())
            return refuse(true);
    }
    // Copies and background moves are handed a directory without an index in acceptDrop, so a
    // position could not be honoured.
    if (operation == platform::DragOperationCopy ||
        tree->doesRootRecommendBackgroundQueueForFileOperations()) {
        target.childIndex = -1;
    }
    return operation;
}

bool LHFileManagerListViewControllerDragAndDropHandler::acceptDrop(
    const QMimeData *pasteboard, bool isLocal, platform::DragOperation operation,
    const DropTarget &target)
{
    const LHDirectoryTree::Ptr tree = fileTree();
    if (isInViewOnlyMode() || !tree)
        return false;
    // The fallback to the root item serves only to find the directory. The unchanged target is
    // what goes on to moveItemsImmediately, where a null item still means the root level.
    const LHFileURLImageBrowserItemPtr targetItem = target.item ? target.item : tree->rootItem();
    const QUrl directory = targetItem ? targetItem->fileURL() : tree->rootURL();
    if (!isBestPasteboardTypeFromDraggingPasteboardFileURL(pasteboard))
        return handleAcceptDropTextClippingOrPDFDataOrImagesWithDraggingInfo(pasteboard, directory);
    QList<QUrl> urls;
    // A drag from this list uses the remembered items, so _draggingItems must not be cleared
    // before this point.
    if (isLocal) {
        for (const LHFileURLImageBrowserItemPtr &item : _draggingItems)
            urls.append(item->fileURL());
    } else {
        urls = doGatherValidatedDropURLsForDropInDirectory(directory, pasteboard);
    }
    if (urls.isEmpty())
        return false;
    // Copy is tested first, so a slow root sends only moves to the background window. The result
    // true says that the work was handed over, not that each file arrived.
    if (operation == platform::DragOperationCopy) {
        LHCopyFilesProgressWindowController::sharedCopyFilesProgressWindowController()
            ->beginToCopyItemsAtURLs(urls, directory, fileManagementUndoManager(),
                                     filemanagerViewControllerContextToken());
    } else if (tree->doesRootRecommendBackgroundQueueForFileOperations()) {
        LHMovesFilesInBackgroundProgressWindowController::sharedMovesFilesProgressWindowController()
            ->moveFilesAtURLsToDirectory(urls, directory, fileManagementUndoManager(),
                                         filemanagerViewControllerContextToken());
    } else {
        moveItemsImmediately(urls, directory, isLocal, target);
    }
    return true;
}

void LHFileManagerListViewControllerDragAndDropHandler::moveItemsImmediately(
    const QList<QUrl> &urls, const QUrl &directory, bool isLocal, const DropTarget &target)
{
    const LHDirectoryTree::Ptr tree = fileTree();
    LHFileManagerListOutlineView *outline = outlineView();
    LHFileURLImageBrowserItemArray newItems;
    QList<QUrl> createdURLs;
    QList<QUrl> localSourceURLs;
    QList<QUrl> otherSourceURLs;
    LHFileURLImageBrowserItemArray localMovedItems;
    LHFileManagementUndoActionRenameList renameActions;
    bool moved = false;
    // A copy, so the lookups in the callback do not depend on _draggingItems staying filled while
    // the move and its error handling run.
    const LHFileURLImageBrowserItemArray dragging = _draggingItems;

    // The callback has to run for each URL before this call returns: it captures local variables
    // by reference, and all the steps below read what it collected.
    moveItemsAtURLsToDirectory(urls, directory, [&](const QUrl &url, const platform::Error &error) {
        // QUrl::fileName() is empty for a URL that ends in a slash, so a folder "/a/b/" needs its
        // slash removed to give "b".
        const QString name = URLByDeletingTrailingSlash(url).fileName();
        QUrl destination = QUrl::fromLocalFile(componentPath(directory) + QLatin1Char('/') + name);
        if (!error) {
            moved = true;
            if (isLocal) {
                if (const auto item = LHFindImageBrowserItemInArrayForURL(dragging, url))
                    localMovedItems.append(item);
                localSourceURLs.append(url);
            } else {
                otherSourceURLs.append(url);
            }
            // Asked after the move, when the item exists at its new place. Folder URLs carry a
            // trailing slash in the list, so the new item, the created event and the undo step
            // need that form.
            if (isFileDirectory(destination))
                destination = URLByAppendingTrailingSlash(destination);
            newItems.append(LHFileURLImageBrowserItem::itemWithFileURL(destination));
            createdURLs.append(destination);
            renameActions.append(
                LHFileManagementUndoActionRename::renameActionWithSourceURL(url, destination));
            return;
        }
        // An answer of 1 counts as a move: it leads to the sound, a removal event and an undo
        // entry. No new row or created event is recorded for it, as only the branch above fills
        // those lists.
        if (handleErrorWhenMovingFileFromURL(url, directory, error) == 1) {
            moved = true;
            otherSourceURLs.append(url);
            renameActions.append(
                LHFileManagementUndoActionRename::renameActionWithSourceURL(url, destination));
        }
    });

    if (tree && outline) {
        // Old rows go before new ones come in. The insert position stays right for a local move,
        // because validateDrop refuses it when a dragged item already lies in the destination
        // folder, so no sibling before that position disappears.
        for (const LHFileURLImageBrowserItemPtr &item : localMovedItems) {
            const LHFileURLImageBrowserItemPtr parent = outline->parentForItem(item);
            if (parent) {
                // An item without a parent row is at the root level if its folder is the tree's
                // root, and is then removed with a null parent. Otherwise the tree is left alone
                // and the URL joins the sources reported as removed elsewhere.
                tree->removeItemAsChildInColumnItem(item, parent);
            } else if (URLByDeletingTrailingSlash(URLByDeletingLastPathComponent(
                           item->fileURL())) == URLByDeletingTrailingSlash(tree->rootURL())) {
                tree->removeItemAsChildInColumnItem(item, nullptr);
            } else {
                otherSourceURLs.append(item->fileURL());
            }
        }
        if (!newItems.isEmpty()) {
            // A chosen position inserts there, with a null item for the root level; -1 adds to the
            // folder without a position. The selection follows, since it needs the new rows to
            // exist.
            if (target.childIndex != -1)
                tree->insertItemsAsChildrenInColumnItemAtIndex(newItems, target.item,
                                                               target.childIndex);
            else
                tree->addItemsAsChildrenInColumnItem(newItems,
                                                     target.item ? target.item : tree->rootItem());
            outline->attemptToSelectItems(newItems);
        }
    }
    // Played once for the whole batch, and not at all when nothing was moved.
    if (moved)
        moveFileSound().play();

    const LHSFSEventSenderKeyPtr sender = tree ? tree->simEventUniqueKey() : nullptr;
    const LHSimulatedEventGroups removedHere =
        mappedRemoveEventsWithNotificationTokensForRemovedURLs(localSourceURLs);
    const LHSimulatedEventGroups removedElsewhere =
        mappedAddOrRemoveEventsWithNotificationTokensForURLs(otherSourceURLs, nullptr);
    const LHSimulatedEventGroups created =
        mappedAddEventsWithNotificationTokensForAddedURLs(createdURLs);
    // Sent from the main queue, so observers do not react in the middle of this method. The groups
    // are captured by value because the locals are gone by then, and removals are announced before
    // creations.
    platform::mainQueue().async([removedHere, removedElsewhere, created] {
        auto &centre = LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter();
        for (const auto &[token, group] : removedHere)
            centre.simulateEventForRemovedFileURLsArray(group, token);
        for (const auto &[token, group] : removedElsewhere)
            centre.simulateEventForRemovedFileURLsArray(group, token);
        for (const auto &[token, group] : created)
            centre.simulateEventForCreatedFileURLsArray(group, token);
    });

    // The whole batch becomes one undo step, containing just the URLs that were moved. Without an
    // undo manager the move stands but cannot be undone from here.
    if (fileManagementUndoManager() && !renameActions.isEmpty()) {
        LHMovesFilesInBackgroundProgressWindowController::sharedMovesFilesProgressWindowController()
            ->registerUndoMoveFilesGroupAction(
                std::make_shared<LHFileManagementUndoActionRenameFilesGroup>(renameActions,
                                                                             renameActions, true),
                fileManagementUndoManager(), filemanagerViewControllerContextToken());
    }
}

// ---- Outline events ----------------------------------------------------------------------------

LHFileManagerListViewControllerDragAndDropHandler::DropTarget
LHFileManagerListViewControllerDragAndDropHandler::dropTargetAtPoint(const QPoint &point) const
{
    LHFileManagerListOutlineView *outline = outlineView();
    DropTarget target;
    if (!outline)
        return target;
    const qint64 row = outline->rowAtPoint(point);
    if (row < 0)
        return target;
    const QModelIndex index = outline->indexForRow(row);
    const QRect rect = outline->visualRect(index);
    // The top and bottom quarters of a row, at least 2 pixels each, mean between rows. For a row
    // 20 high with its top at 100, edge is 5 and rect.bottom() is 119: y below 105 is before the
    // row, y above 114 is after it, and 105 to 114 is on the row.
    const int edge = std::max(2, rect.height() / 4);
    const LHFileURLImageBrowserItemPtr item = outline->itemAtRow(row);
    if (point.y() < rect.top() + edge || point.y() > rect.bottom() - edge) {
        // Between rows: before this row, or after it.
        target.item = outline->parentForItem(item);
        // index.row() counts within the parent, not down the visible list, which is what an insert
        // among the parent's children needs. The lower edge of child 2 gives 3.
        target.childIndex = index.row() + (point.y() > rect.bottom() - edge ? 1 : 0);
        return target;
    }
    target.item = item;
    return target;
}

bool LHFileManagerListViewControllerDragAndDropHandler::handleViewportEvent(QEvent *event)
{
    // Returning true tells the caller that the event was dealt with here; events other than enter,
    // move and drop are left to it.
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    auto *drop = static_cast<QDropEvent *>(event);
    LHFileManagerListOutlineView *outline = outlineView();
    // A drag from another application has no source object, and one from another list has a
    // different one, so both count as foreign.
    const bool isLocal = outline && drop->source() == outline;
    // Fills in the items from the selection if none were recorded for this drag, because the
    // checks for local drags would otherwise have nothing to compare.
    if (isLocal && _draggingItems.isEmpty())
        _draggingItems = outline->selectedItems();
    DropTarget target = dropTargetAtPoint(drop->position().toPoint());
    const platform::DragOperation operation = dragOperationForCurrentState(drop);
    // May reset target.childIndex, so acceptDrop below must get this same target and not a newly
    // computed one.
    const platform::DragOperation answer =
        validateDrop(drop->mimeData(), isLocal, operation, target);
    const Qt::DropAction action =
        answer == platform::DragOperationCopy ? Qt::CopyAction : Qt::MoveAction;
    if (answer == platform::DragOperationNone) {
        // The entry is taken wherever it happens (a drag from a row starts over that row, which
        // takes no drop): Qt sends the moves that follow only to a view that took the entry.
        if (type == QEvent::DragEnter)
            drop->accept();
        else
            drop->ignore();
        // A refused drop ends the drag as well, so its items must not remain for the next one.
        if (type == QEvent::Drop && isLocal)
            _draggingItems.clear();
        return true;
    }
    drop->setDropAction(action);
    if (type != QEvent::Drop) {
        drop->accept();
        return true;
    }
    const bool accepted = acceptDrop(drop->mimeData(), isLocal, answer, target);
    if (accepted)
        drop->acceptProposedAction();
    else
        drop->ignore();
    // Cleared only now, after acceptDrop has taken its URLs and items from the list.
    if (isLocal)
        _draggingItems.clear();
    return true;
}

// ---- The list controller's share
// -----------------------------------------------------------------

LHPasteboardWriter LHFileManagerListViewController::outlineViewPasteboardWriterForItem(
    LHDirectoryTreeListOutlineView *, const LHFileURLImageBrowserItemPtr &item)
{
    // The handler exists only once the view has loaded; before that, as for an item that may not
    // be dragged, the answer is a default writer.
    const QUrl url =
        m_dragAndDropHandler ? m_dragAndDropHandler->pasteboardWriterForItem(item) : QUrl();
    return url.isEmpty() ? LHPasteboardWriter() : LHPasteboardWriter::forURL(url);
}

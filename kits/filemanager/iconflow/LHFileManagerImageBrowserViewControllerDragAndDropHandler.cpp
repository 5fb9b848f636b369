/*
 * Decides what a drag over the icon grid may do and carries out the drop. A drop enters through
 * acceptDrop, which reads the pasteboard once and passes the same item lists on to the handler for
 * a drop on a folder icon or for one between icons. Those end in a reorder, in a copy or move
 * handed to the shared progress windows, or in a move made at once that also updates the tree, the
 * grid, the folder events and the undo list. Springing into folders shares state with this: once a
 * start folder is remembered, the grid's own drag is treated like a foreign one, because the items
 * no longer belong to the folder on screen. performUnspringIfDesired clears that state, so it has
 * to run after the drop has been handled.
 */
#include "LHFileManagerImageBrowserViewControllerDragAndDropHandler.h"

#include "LHFileManagerImageBrowserViewController.h"
#include "filemanager/display/LHDropRules.h"

#include "filemanager/model/LHStableHash.h"
#include "filemanager/model/UrlExtras.h"
#include "filemanager/operations/FileManagerUtilities.h"
#include "filemanager/operations/LHCopyFilesProgressWindowController.h"
#include "filemanager/operations/LHMovesFilesInBackgroundProgressWindowController.h"

#include "platform/files/FileFacts.h"
#include "platform/files/FileNames.h"
#include "platform/files/FileOps.h"
#include "platform/files/FileURLs.h"
#include "platform/files/Paths.h"
#include "platform/files/UniqueFd.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/OperationQueue.h"

#include <QCursor>
#include <QDir>
#include <QDropEvent>
#include <QGuiApplication>

#include <atomic>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

using ItemPtr = LHFileURLImageBrowserItemPtr;
using ItemArray = LHFileURLImageBrowserItemArray;

namespace {

// One value for all handlers in the process; being atomic, it can be read on one thread while
// another sets it.
std::atomic<double> s_keepSpringLoadedItemSelectedDuration {0};

QString dropPlainPath(const QUrl &url)
{
    return lhfm_cleanLocalPath(url);
}

// The dragged items still there: those gone since the drag began are left out.
QList<QUrl> existingItems(const QList<QUrl> &dragged)
{
    return platform::cleanLocalFileURLs(dragged, true);
}

} // namespace

LHFileManagerImageBrowserViewControllerDragAndDropHandler::
    LHFileManagerImageBrowserViewControllerDragAndDropHandler(
        LHFileManagerImageBrowserViewController *controller)
    : LHBaseDirectoryDisplayViewControllerDragAndDropHandler(controller)
{ }

LHFileManagerImageBrowserViewController *
LHFileManagerImageBrowserViewControllerDragAndDropHandler::imageBrowserViewController() const
{
    // Null when there is no controller or it is of another class, so callers test the result
    // before use.
    return qobject_cast<LHFileManagerImageBrowserViewController *>(directoryViewController());
}

double
LHFileManagerImageBrowserViewControllerDragAndDropHandler::keepSpringLoadedItemSelectedDuration()
{
    return s_keepSpringLoadedItemSelectedDuration.load();
}

void LHFileManagerImageBrowserViewControllerDragAndDropHandler::
    setKeepSpringLoadedItemSelectedDuration(double seconds)
{
    s_keepSpringLoadedItemSelectedDuration.store(seconds);
}

// The event passed in is ignored, since one built from a grid drag does not carry the source. The
// answer is valid only during dragOperationForDraggingInfo, which sets the pointer around its call
// into the base; at other times it is null.
const QObject *LHFileManagerImageBrowserViewControllerDragAndDropHandler::dragSourceOfDraggingInfo(
    const QDropEvent *) const
{
    return m_currentSource;
}

platform::DragOperation
LHFileManagerImageBrowserViewControllerDragAndDropHandler::dragOperationForDraggingInfo(
    const LHDraggingInfo &info) const
{
    if (!info.draggingPasteboard())
        return platform::DragOperationNone;
    // The base reads a drop event; the grid's drag is put into one.
    QDropEvent event(info.draggingLocation(), info.possibleActions(), info.draggingPasteboard(),
                     Qt::NoButton, info.modifiers());
    // Must be set before the base is asked, and reset afterwards so that no pointer to a source
    // that may since have been destroyed stays behind. The member is mutable because asking for
    // the operation is otherwise a const matter.
    m_currentSource = info.draggingSource();
    const platform::DragOperation operation = dragOperationForCurrentState(&event);
    m_currentSource = nullptr;
    return operation;
}

// Compares by identity with this controller's grid, so a drag from another window's icon view
// counts as foreign. The test for a source comes first because a null source would otherwise equal
// a null grid.
bool LHFileManagerImageBrowserViewControllerDragAndDropHandler::isOwnDrag(
    const LHDraggingInfo &info) const
{
    LHFileManagerImageBrowserViewController *controller = imageBrowserViewController();
    return controller && info.draggingSource() &&
        info.draggingSource() == controller->imageBrowserView();
}

LHFileManagerImageBrowserViewControllerDragAndDropHandler::DroppedItems
LHFileManagerImageBrowserViewControllerDragAndDropHandler::draggedItems(
    const LHDraggingInfo &info) const
{
    if (!info.draggingPasteboard())
        return {};
    DroppedItems items;
    // The paths are filled by the same call that cleans the URLs, which keeps both lists in step:
    // moveAtOnce reads them with one index. With false, items that have vanished stay in the list.
    items.urls =
        platform::cleanLocalFileURLs(info.draggingPasteboard()->urls(), false, &items.paths);
    return items;
}

platform::DragOperation
LHFileManagerImageBrowserViewControllerDragAndDropHandler::dragOperationForEnteredOrUpdatedDrag(
    const LHDraggingInfo &info)
{
    const LHDirectoryTree::Ptr tree = fileTree();
    LHFileManagerImageBrowserViewController *controller = imageBrowserViewController();
    if (!tree || !controller)
        return platform::DragOperationNone;
    // With filtered results there is no gap to drop into, and acceptDropBeforeItem refuses such a
    // drop too. Only a folder under the pointer can take the items.
    if (tree->areCurrentResultsFiltered()) {
        LHImageBrowserCollectionView *grid = controller->imageBrowserView();
        QWidget *window = info.draggingDestinationWindow();
        // The drag location is in window coordinates. It is mapped to the viewport here and to the
        // scrolled content in the next step; leaving out either would hit the wrong icon. Without
        // a grid or window it is used as it stands.
        const QPointF local = grid && window
            ? QPointF(grid->viewport()->mapFrom(window, info.draggingLocation().toPoint()))
            : info.draggingLocation();
        const auto path = grid
            ? grid->indexPathForItemAtPoint(grid->contentPointFromViewport(local.toPoint()))
            : std::nullopt;
        const ItemPtr item = path ? tree->objectAtIndex(path->item) : nullptr;
        // The answer is a move whatever keys are held. copyOrMove asks for the operation again at
        // the drop, so a copy is still possible there.
        if (item && item->doesFileURLRepresentDirectoryButNotPackage())
            return platform::DragOperationMove;
        return platform::DragOperationNone;
    }
    return dragOperationForDraggingInfo(info);
}

LHPasteboardWriter
LHFileManagerImageBrowserViewControllerDragAndDropHandler::pasteboardWriterForItemAtIndexPath(
    const platform::IndexPath &indexPath) const
{
    const LHDirectoryTree::Ptr tree = fileTree();
    // An index outside the root's items yields an empty writer rather than a look-up in the tree.
    if (!tree || indexPath.item < 0 || indexPath.item >= tree->countOfItemsInRoot())
        return {};
    // The grid asks for the items' writers as its drag begins: with none, no drag starts.
    if (!canDragItemsWithModifiers(QGuiApplication::keyboardModifiers()))
        return {};
    const ItemPtr item = tree->objectAtIndex(indexPath.item);
    if (!item || item->isItemCurrentlyBeingCopied() ||
        (item->isHiddenFile() && isShowingHiddenItems() && !allowFileOperationsOnHiddenItems()))
        return {};
    return LHPasteboardWriter::forURL(item->fileURL());
}

bool LHFileManagerImageBrowserViewControllerDragAndDropHandler::canDragItemsWithModifiers(
    Qt::KeyboardModifiers modifiers) const
{
    if (modifiers.testFlag(Qt::MetaModifier))
        return false;
    const LHDirectoryTree::Ptr tree = fileTree();
    return tree && !tree->isBatchLoading();
}

platform::DragOperation
LHFileManagerImageBrowserViewControllerDragAndDropHandler::sourceOperationMask(
    platform::DragOperation proposed) const
{
    const LHDirectoryTree::Ptr tree = fileTree();
    // Without a tree the folder counts as not writable, which leaves only the copy.
    return tree && tree->isRootURLWritable() ? proposed : platform::DragOperationCopy;
}

// True in exactly the cases where sourceOperationMask leaves nothing but a copy; change the two
// conditions together.
bool LHFileManagerImageBrowserViewControllerDragAndDropHandler::ignoreModifierKeys() const
{
    const LHDirectoryTree::Ptr tree = fileTree();
    return !(tree && tree->isRootURLWritable());
}

bool LHFileManagerImageBrowserViewControllerDragAndDropHandler::canDropOnItemAtIndexPath(
    const platform::IndexPath &indexPath) const
{
    const LHDirectoryTree::Ptr tree = fileTree();
    const ItemPtr item = tree ? tree->objectAtIndex(indexPath.item) : nullptr;
    if (!item || item->isItemCurrentlyBeingCopied())
        return false;
    // An alias that resolves to a folder takes drops like the folder itself, while packages do
    // not. Spring-loading uses the same answer, so a change here also changes which icons open
    // under a resting drag.
    return item->doesFileURLRepresentDirectoryButNotPackage() ||
        item->isURLResolvedFromAliasFileDirectoryButNotPackage();
}

bool LHFileManagerImageBrowserViewControllerDragAndDropHandler::acceptDrop(
    const LHDraggingInfo &info, const platform::IndexPath &indexPath,
    LHCollectionViewDropOperation operation)
{
    if (isInViewOnlyMode())
        return false;
    const LHDirectoryTree::Ptr tree = fileTree();
    if (!tree)
        return false;
    // Read once. Whether each item is still there is asked where it matters: a move at once
    // learns it from each item's own look-up before its rename, so that thousands of dragged
    // items are not looked up twice on the main thread.
    const DroppedItems dragged = draggedItems(info);
    // Stops items from being moved onto one of themselves: with A and B dragged and dropped on A,
    // the paths contain A and the drop is refused. A copy passes this test and is judged in
    // acceptDropOnItem. After a spring the index refers to another folder's items, and the test is
    // left out.
    if (operation == LHCollectionViewDropOn && isOwnDrag(info) &&
        _originalDirectoryURLForUnspring.isEmpty()) {
        const ItemPtr target = tree->objectAtIndex(indexPath.item);
        if (target && dragged.paths.contains(dropPlainPath(target->fileURL())) &&
            dragOperationForDraggingInfo(info) != platform::DragOperationCopy)
            return false;
    }
    return operation == LHCollectionViewDropBefore ? acceptDropBeforeItem(info, dragged, indexPath)
                                                   : acceptDropOnItem(info, dragged, indexPath);
}

LHFileManagerImageBrowserViewControllerDragAndDropHandler::DroppedItems
LHFileManagerImageBrowserViewControllerDragAndDropHandler::validatedDrop(
    const QUrl &directory, const QList<QUrl> &proposed)
{
    DroppedItems items;
    // The paths are made anew from the URLs that passed. Reusing the dragged paths would put the
    // lists out of step as soon as one item is refused: with the second of three gone, index 1 has
    // to name the third item in both.
    items.urls = lhfm_validatedDropURLs(directory, proposed);
    items.paths.reserve(items.urls.size());
    for (const QUrl &url : std::as_const(items.urls))
        items.paths.append(lhfm_cleanLocalPath(url));
    return items;
}

bool LHFileManagerImageBrowserViewControllerDragAndDropHandler::acceptDropOnItem(
    const LHDraggingInfo &info, const DroppedItems &dragged, const platform::IndexPath &indexPath)
{
    const LHDirectoryTree::Ptr tree = fileTree();
    const ItemPtr target = tree ? tree->objectAtIndex(indexPath.item) : nullptr;
    const QUrl destination = target ? target->destinationDirectoryURLWhenDropTargetOrNil() : QUrl();
    // An item that is missing or is no drop target gives an empty URL, which ends the drop before
    // anything is read from the pasteboard.
    if (destination.isEmpty())
        return false;
    // Content that is not files, such as text or image data, has no paths to check and is handed
    // over with the target folder.
    if (!isBestPasteboardTypeFromDraggingPasteboardFileURL(info.draggingPasteboard()))
        return handleAcceptDropTextClippingOrPDFDataOrImagesWithDraggingInfo(
            info.draggingPasteboard(), destination);
    // After a spring the dragged items no longer belong to the folder on screen.
    const bool own = isOwnDrag(info) && _originalDirectoryURLForUnspring.isEmpty();
    // Another's items are checked one by one; the view's own are checked by their move.
    const DroppedItems items = own ? dragged : validatedDrop(destination, dragged.urls);
    // A folder cannot go into its own contents: with /a dragged, a drop on /a/b is refused. One
    // such item refuses the whole drop, not just that item.
    if (items.urls.isEmpty() ||
        lhfm_isPathInsideDraggedPaths(dropPlainPath(destination), items.paths))
        return false;
    // Looks at the target's own path, where the test above takes the destination's. This is the
    // copy counterpart of the refusal in acceptDrop.
    if (own && dragOperationForDraggingInfo(info) == platform::DragOperationCopy &&
        items.paths.contains(dropPlainPath(target->fileURL())))
        return false;
    // The items vanish into a folder, so there is no position in the shown list to give; -1 stands
    // for none.
    return copyOrMove(info, items, destination,
                      own ? MoveVariant::OwnItemsOnFolder : MoveVariant::ForeignItemsOnFolder, -1);
}

bool LHFileManagerImageBrowserViewControllerDragAndDropHandler::acceptDropBeforeItem(
    const LHDraggingInfo &info, const DroppedItems &dragged, const platform::IndexPath &indexPath)
{
    const LHDirectoryTree::Ptr tree = fileTree();
    if (!tree || tree->areCurrentResultsFiltered())
        return false;
    const QUrl root = tree->rootURL();
    if (!isBestPasteboardTypeFromDraggingPasteboardFileURL(info.draggingPasteboard()))
        return handleAcceptDropTextClippingOrPDFDataOrImagesWithDraggingInfo(
            info.draggingPasteboard(), root);
    // Own items dropped between icons are already in this folder, so nothing is moved on disk: the
    // drop changes their order or copies them. Only those still there take part.
    if (isOwnDrag(info) && _originalDirectoryURLForUnspring.isEmpty())
        return reorder(info, existingItems(dragged.urls), indexPath.item);
    if (lhfm_isPathInsideDraggedPaths(dropPlainPath(root), dragged.paths))
        return false;
    // Here the index matters: in a manually ordered folder the first new item is inserted at this
    // position.
    return copyOrMove(info, validatedDrop(root, dragged.urls), root,
                      MoveVariant::ForeignItemsIntoRoot, indexPath.item);
}

bool LHFileManagerImageBrowserViewControllerDragAndDropHandler::copyOrMove(
    const LHDraggingInfo &info, const DroppedItems &items, const QUrl &destination,
    MoveVariant variant, qsizetype dropIndex)
{
    const QList<QUrl> &urls = items.urls;
    const LHDirectoryTree::Ptr tree = fileTree();
    const bool own = variant == MoveVariant::OwnItemsOnFolder;
    const bool copy = dragOperationForDraggingInfo(info) == platform::DragOperationCopy;
    // A copy goes to the progress window in every case; a move does so only when the tree
    // recommends it for its root. Other moves are made at once on this thread.
    if (copy || (tree && tree->doesRootRecommendBackgroundQueueForFileOperations())) {
        // The view's own items are handed on only while they are there; with none left, the drop
        // is refused as one of nothing.
        const QList<QUrl> handed = own ? existingItems(urls) : urls;
        // An empty list refuses the view's own drop, whereas a foreign drop still counts as
        // accepted.
        if (handed.isEmpty())
            return !own;
        // A copy into the shown folder takes its destination from directoryToPasteFilesIn, not
        // from the argument. Both windows get the undo manager and the context token, as the work
        // goes on after this method has returned.
        if (copy)
            LHCopyFilesProgressWindowController::sharedCopyFilesProgressWindowController()
                ->beginToCopyItemsAtURLs(
                    handed,
                    variant == MoveVariant::ForeignItemsIntoRoot ? directoryToPasteFilesIn()
                                                                 : destination,
                    fileManagementUndoManager(), filemanagerViewControllerContextToken());
        else
            LHMovesFilesInBackgroundProgressWindowController::
                sharedMovesFilesProgressWindowController()
                    ->moveFilesAtURLsToDirectory(handed, destination, fileManagementUndoManager(),
                                                 filemanagerViewControllerContextToken());
        return true;
    }
    // The move has to stand on the left: with the operands swapped, a foreign drop would be
    // settled by !own and its items never moved. A foreign drop is accepted whatever came of it;
    // an own one only if at least one item was still there.
    return moveAtOnce(items, destination, variant, dropIndex) || !own;
}

bool LHFileManagerImageBrowserViewControllerDragAndDropHandler::reorder(const LHDraggingInfo &info,
                                                                        const QList<QUrl> &urls,
                                                                        qsizetype target)
{
    const LHDirectoryTree::Ptr tree = fileTree();
    LHFileManagerImageBrowserViewController *controller = imageBrowserViewController();
    // Policy 0 is the manual order, the only one in which a position chosen by hand can last;
    // moveAtOnce treats every other value as sorted.
    if (!tree || !controller || tree->arrangeFilesPolicy() != 0)
        return false;
    const auto all = tree->allItemsInRoot();
    // The dragged items where they stand now, found by their URLs, ascending.
    QList<qsizetype> positions;
    for (const QUrl &url : urls) {
        const qsizetype index = all ? all->indexOfURL(url) : -1;
        // An absent item may be reported as a negative index or as NotFound, so both are tested.
        if (index >= 0 && index != LHFileItemOrderedSet::NotFound)
            positions.append(index);
    }
    // The URLs come in drag order. Sorting keeps the items in their present order among
    // themselves, and the insertions below count on ascending places.
    std::sort(positions.begin(), positions.end());
    if (positions.isEmpty())
        return false;
    ItemArray items;
    for (qsizetype index : std::as_const(positions))
        items.append(tree->objectAtIndex(index));
    // A copy dropped between icons does not reorder anything; the copies are made by the progress
    // window, and the drop index is not used.
    if (dragOperationForDraggingInfo(info) == platform::DragOperationCopy) {
        QList<QUrl> copied;
        for (const ItemPtr &item : std::as_const(items))
            copied.append(item->fileURL());
        LHCopyFilesProgressWindowController::sharedCopyFilesProgressWindowController()
            ->beginToCopyItemsAtURLs(copied, directoryToPasteFilesIn(), fileManagementUndoManager(),
                                     filemanagerViewControllerContextToken());
        return true;
    }
    // The new places are worked out while the old indices still hold, but are used after the
    // removal. For the items at 1 and 3 of A B C D E to land before E they must be 2 and 3: A C E
    // becomes A C B E, then A C B D E. Inserting in ascending order makes each place the final
    // index, which the selection relies on.
    const QList<qsizetype> places = lhfm_reorderedPositions(positions, target);
    tree->removeItems(items);
    platform::IndexPathSet selection;
    for (qsizetype i = 0; i < items.size(); ++i) {
        tree->insertItemAtIndex(items.at(i), places.at(i));
        selection.insert(platform::IndexPath(0, places.at(i)));
    }
    // The reload comes first so that the selected indices refer to the new order. Grid and tree
    // each hold a selection, and both are given the same one.
    if (LHImageBrowserCollectionView *grid = controller->imageBrowserView()) {
        grid->reloadData();
        grid->setSelectionIndexPaths(selection);
    }
    tree->setSelectedIndexPaths(selection);
    return true;
}

bool LHFileManagerImageBrowserViewControllerDragAndDropHandler::moveAtOnce(
    const DroppedItems &items, const QUrl &destination, MoveVariant variant, qsizetype dropIndex)
{
    const QList<QUrl> &urls = items.urls;
    const LHDirectoryTree::Ptr tree = fileTree();
    LHFileManagerImageBrowserViewController *controller = imageBrowserViewController();
    // True, because false is kept for the case in which the items turned out to be gone.
    if (!tree || !controller)
        return true;
    LHImageBrowserCollectionView *grid = controller->imageBrowserView();
    const QString rootPath = dropPlainPath(tree->rootURL());
    const bool sorted = tree->arrangeFilesPolicy() != 0;
    bool anyThere = false;
    ItemArray inserted;
    platform::IndexPathSet noted;
    // Used only for foreign items dropped into a manually ordered root; a missing position counts
    // as the front.
    qsizetype insertAt = dropIndex < 0 ? 0 : dropIndex;
    const QString folder = dropPlainPath(destination);
    // Each item goes into the folder under its own name; where exactly is made beside the
    // renames, on their threads, not here before the first one.
    const QStringList &sources = items.paths;
    std::future<LHMovedItemRecords> records =
        lhfm_movedItemRecordsInBackground(urls, sources, folder);
    // What became of each item. This thread only renames and notes this meanwhile: the lists of
    // what moved are made for all the items at once afterwards, where their look-ups overlap.
    enum Outcome : char { NotMoved, Arrived, Replaced };
    std::vector<char> outcomes(size_t(urls.size()), NotMoved);
    // Counts items that arrived as well as those that replaced another, while arrivedCount has
    // only the former. If of three items one arrives, one replaces and one fails, the counts are 2
    // and 1: two entries go into the removal and undo lists, one into the list of created files.
    qsizetype movedCount = 0;
    qsizetype arrivedCount = 0;
    // Renamed as one batch, never replacing, whose look-ups and notes run on a second thread
    // while this one renames: thousands of items cost the main thread little more than their
    // renames.
    platform::FileOps::moveItemsIntoFolder(
        sources, folder, [&](qsizetype i, const platform::FileOps::RenameOutcome &outcome) {
            const platform::Error &error = outcome.error;
            // An own item that had already vanished is passed over without an error message and
            // does not set anyThere. For foreign items the same failure goes to the error handler.
            if (variant == MoveVariant::OwnItemsOnFolder && error &&
                lhfm_wasGoneBeforeItsMove(outcome))
                return;
            anyThere = true;
            if (error) {
                // Only an item that went in by replacing the same-named one counts.
                if (handleErrorWhenMovingFileFromURL(urls.at(i), destination, error) != 1)
                    return;
                // The replacing file has the same path as the one it replaced, so an image cached
                // for that path would go on showing the old content.
                if (grid)
                    grid->invalidateImageCachedForItemWithImageRepresentation(
                        platform::fileURLFromLocalPath(lhfm_pathInFolder(folder, sources.at(i))));
                outcomes[size_t(i)] = Replaced;
            } else {
                outcomes[size_t(i)] = Arrived;
                ++arrivedCount;
            }
            ++movedCount;
            // A replacing item is not inserted, because the list already has an entry under that
            // name.
            if (!error && variant == MoveVariant::ForeignItemsIntoRoot) {
                const ItemPtr item = LHFileURLImageBrowserItem::itemWithFileURL(
                    platform::fileURLFromLocalPath(lhfm_pathInFolder(folder, sources.at(i))));
                // In manual order the items land side by side: dropped at 4, three of them take 4,
                // 5 and 6. The position advances only on an insertion, so if the second fails, the
                // third takes 5 and no gap arises.
                if (!sorted) {
                    tree->insertItemAtIndex(item, insertAt);
                    noted.insert(platform::IndexPath(0, insertAt));
                    ++insertAt;
                } else {
                    // The tree chooses the place by its sort order. The index is not noted, since
                    // a later insertion could shift it; it is looked up once all items are in.
                    tree->insertItemAtInsertionIndex(item);
                }
                inserted.append(item);
            }
        });

    // Where every item moved (as nearly always), the lists are the dropped ones as they stand.
    const bool allMoved = movedCount == urls.size();
    const bool allArrived = arrivedCount == urls.size();
    QList<QUrl> left;
    if (allMoved) {
        left = urls;
    } else {
        left.reserve(movedCount);
        for (qsizetype i = 0; i < urls.size(); ++i) {
            if (outcomes[size_t(i)] != NotMoved)
                left.append(urls.at(i));
        }
    }
    QList<QUrl> created;
    LHFileManagementUndoActionRenameList undo;
    {
        // Waits for the background work, whose result can be taken only once. It has an entry for
        // every source under the same index, including those that did not move, hence the
        // filtering by outcome below.
        const LHMovedItemRecords made = records.get();
        if (allArrived) {
            created = made.arrivals;
        } else {
            created.reserve(arrivedCount);
            for (qsizetype i = 0; i < urls.size(); ++i) {
                if (outcomes[size_t(i)] == Arrived)
                    created.append(made.arrivals.at(i));
            }
        }
        if (allMoved) {
            undo = made.undoActions;
        } else {
            undo.reserve(movedCount);
            for (qsizetype i = 0; i < urls.size(); ++i) {
                if (outcomes[size_t(i)] != NotMoved)
                    undo.append(made.undoActions.at(i));
            }
        }
    }
    const bool moved = movedCount > 0;
    if (moved)
        moveFileSound().play();
    if (moved && variant == MoveVariant::ForeignItemsIntoRoot && controller->emptyFolderLabel())
        controller->emptyFolderLabel()->hide();
    if (variant == MoveVariant::OwnItemsOnFolder || variant == MoveVariant::ForeignItemsOnFolder) {
        // The view's items that left, found through the set's hash by the path already at hand
        // (a local item's key): no new item (and no new cache key) is made for each one.
        const auto inView = tree->allItemsInRootUnfiltered();
        ItemArray leaving;
        leaving.reserve(variant == MoveVariant::OwnItemsOnFolder ? movedCount : arrivedCount);
        for (qsizetype i = 0; i < urls.size(); ++i) {
            const char outcome = outcomes[size_t(i)];
            if (outcome == NotMoved)
                continue;
            const QString &path = sources.at(i);
            // A foreign drop concerns the view only where an item came from the shown folder, as
            // can happen after a spring. With /a shown and a drop on /a/b, /a/x is taken out of
            // the view while /c/y is skipped.
            if (variant == MoveVariant::ForeignItemsOnFolder &&
                (outcome != Arrived || platform::parentPath(path) != rootPath))
                continue;
            const ItemPtr item = inView
                ? inView->itemForURLInEitherForm(urls.at(i), path, true,
                                                 lhfmk_stableHashOfString(path))
                : nullptr;
            // An item not found in the set is replaced by one made from its URL, so that the
            // removal still covers every item that left.
            leaving.append(item ? item : LHFileURLImageBrowserItem::itemWithFileURL(urls.at(i)));
        }
        if (!leaving.isEmpty()) {
            tree->removeItems(leaving);
            // The old indices would now point at other items, so the selection is emptied rather
            // than kept.
            tree->setSelectedIndexPaths({});
            if (grid) {
                if (variant == MoveVariant::OwnItemsOnFolder)
                    grid->setSelectionIndexPaths({});
                grid->reloadData();
            }
            // Thousands of items are let go on a queue, not one by one here.
            LHDirectoryTree::doUnloadLargeItemArrayInBackground(leaving);
        }
    } else if (variant == MoveVariant::ForeignItemsIntoRoot) {
        // The grid has to know the new items before their indices are selected or scrolled to.
        if (grid)
            grid->reloadData();
        platform::IndexPathSet selection = noted;
        if (sorted) {
            selection.clear();
            const auto all = tree->allItemsInRoot();
            // Above the limit nothing is selected, which also saves a look-up for each item. The
            // indices are read only now because every sorted insertion may have moved the earlier
            // ones.
            if (!inserted.isEmpty() &&
                inserted.size() <=
                    LHFileManagerImageBrowserViewController::MaximumMovedFilesToSelect)
                for (const ItemPtr &item : std::as_const(inserted)) {
                    const qsizetype index = all ? all->indexOf(*item) : -1;
                    if (index >= 0 && index != LHFileItemOrderedSet::NotFound)
                        selection.insert(platform::IndexPath(0, index));
                }
        }
        tree->setSelectedIndexPaths(selection);
        if (grid) {
            grid->setSelectionIndexPaths(selection);
            if (!selection.isEmpty())
                grid->scrollToItemsAtIndexPaths(
                    selection,
                    sorted ? LHCollectionView::ScrollPositionBottom
                           : LHCollectionView::ScrollPositionNearestHorizontalEdge);
        }
    }

    // The view is up to date before anyone hears of the change: the events are made and sent on
    // a later turn of the main queue.
    const LHSFSEventSenderKeyPtr removalSender =
        variant == MoveVariant::OwnItemsOnFolder ? tree->simEventUniqueKey() : nullptr;
    // A change in the shown folder goes out under the tree's key, as the tree has already been
    // updated by hand; changes in other folders carry this handler's own key.
    const LHSFSEventSenderKeyPtr sender =
        dropPlainPath(destination) == rootPath ? tree->simEventUniqueKey() : m_senderKey;
    const QUrl destinationFolder = URLByAppendingTrailingSlash(QUrl::fromLocalFile(folder));
    // Everything is captured by value and the handler itself is not, so the block can still run
    // after the handler is gone.
    platform::mainQueue().async([left, removalSender, created, sender, destinationFolder] {
        auto &center = LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter();
        if (!left.isEmpty()) {
            const LHSimulatedEventGroups removals =
                LHSFSEventChangeNotificationToken::mappedEventsWithNotificationTokensForURLs(
                    left, removalSender);
            // The removed files can come from several folders, so they are sent group by group
            // under the token mapped to each; the created ones share one destination and need a
            // single event.
            for (const auto &[token, removed] : removals)
                center.simulateEventForRemovedFileURLsArray(removed, token);
        }
        if (!created.isEmpty())
            center.simulateEventForCreatedFileURLsArray(
                created,
                LHSFSEventChangeNotificationToken::tokenWithParentDirForEvent(destinationFolder,
                                                                              sender));
    });

    // The whole drop becomes one undo step. Items that replaced another are part of it, and a drop
    // in which nothing moved registers none.
    if (LHFileManagementUndoManager *manager = fileManagementUndoManager();
        manager && !undo.isEmpty())
        LHMovesFilesInBackgroundProgressWindowController::sharedMovesFilesProgressWindowController()
            ->registerUndoMoveFilesGroupAction(
                std::make_shared<LHFileManagementUndoActionRenameFilesGroup>(undo, undo, true),
                manager, filemanagerViewControllerContextToken());
    // An item that was there but failed to move still counts, so the drop is not reported as one
    // of vanished items.
    return anyThere;
}

bool LHFileManagerImageBrowserViewControllerDragAndDropHandler::canSpringLoadWithDraggingInfo(
    const LHDraggingInfo &info) const
{
    // Any pasteboard type the base recognises will do, not only files, since text and images can
    // be dropped into folders too.
    return fileTree() &&
        !bestPasteboardTypeFromDraggingPasteboard(info.draggingPasteboard()).isEmpty();
}

bool LHFileManagerImageBrowserViewControllerDragAndDropHandler::canSpringLoadOnItemAtIndexPath(
    const platform::IndexPath &indexPath) const
{
    return canDropOnItemAtIndexPath(indexPath);
}

void LHFileManagerImageBrowserViewControllerDragAndDropHandler::performSpringLoadOnItemAtIndexPath(
    const platform::IndexPath &indexPath)
{
    const LHDirectoryTree::Ptr tree = fileTree();
    LHFileManagerImageBrowserViewController *controller = imageBrowserViewController();
    if (!tree || !controller)
        return;
    // Has to be remembered before the click, which changes the root, and only at the first spring:
    // going from A into B and on into C keeps A and counts 2.
    if (_originalDirectoryURLForUnspring.isEmpty())
        _originalDirectoryURLForUnspring = tree->rootURL();
    const ItemPtr item = tree->objectAtIndex(indexPath.item);
    // Only folders actually entered are counted, as the way back takes one step in the history for
    // each.
    if (item && controller->performClickIntoDirectory(item))
        ++_springLoadSessionSpringCount;
}

void LHFileManagerImageBrowserViewControllerDragAndDropHandler::performUnspringIfDesired(
    double totalTimeSprung)
{
    LHFileManagerImageBrowserViewController *controller = imageBrowserViewController();
    const quint64 springs = _springLoadSessionSpringCount;
    // Decided from the values of the ending drag, before they are cleared. The clearing comes
    // ahead of every early return so that the next drag starts without a remembered folder,
    // whether or not the view goes back.
    const bool goBack =
        lhfm_shouldReturnAfterSprings(keepSpringLoadedItemSelectedDuration(), totalTimeSprung,
                                      !_originalDirectoryURLForUnspring.isEmpty(), springs);
    _originalDirectoryURLForUnspring.clear();
    _springLoadSessionSpringCount = 0;
    LHDirectoryNavigationStack *stack = controller ? controller->navigationStack() : nullptr;
    if (!goBack || !stack)
        return;
    for (quint64 i = 0; i < springs; ++i) {
        // If the history runs out before all springs are undone, the view stays where it is. The
        // stack may have moved some steps by then, so it is set to the folder the tree shows.
        if (!stack->goBackward()) {
            const LHDirectoryTree::Ptr tree = fileTree();
            if (tree &&
                dropPlainPath(stack->currentDirectoryURL()) != dropPlainPath(tree->rootURL()))
                stack->changeCurrentDirectory(tree->rootURL());
            return;
        }
    }
    const QUrl current = stack->currentDirectoryURL();
    // The loop moved only the stack, and the view follows here. False is passed because the stack
    // already stands at this folder and needs no further entry.
    if (!current.isEmpty())
        controller->changeCurrentDirectoryWithItemModifyNavyStack(
            LHFileURLImageBrowserItem::itemWithFileURL(current), false);
}

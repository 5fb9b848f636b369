#include "LHFileManagerColumnBrowserViewControllerDragAndDropHandler.h"

#include "LHFileManagerColumnViewController.h"
#include "LHFileSystemBrowser.h"
#include "LHFileSystemBrowserCell.h"

#include "filemanager/display/LHDropRules.h"
#include "filemanager/model/ApplicationExtras.h"
#include "filemanager/model/LHSimulatedFSEventDirectoryChangeNotificationCenter.h"
#include "filemanager/model/LHStableHash.h"
#include "filemanager/model/UrlExtras.h"
#include "filemanager/operations/FileManagerUtilities.h"
#include "filemanager/operations/LHCopyFilesProgressWindowController.h"
#include "filemanager/operations/LHFileManagementUndoActionRename.h"
#include "filemanager/operations/LHMovesFilesInBackgroundProgressWindowController.h"

#include "imagebrowser/LHDraggingSession.h"

#include "platform/files/FileNames.h"
#include "platform/files/FileOps.h"
#include "platform/files/FileURLs.h"
#include "platform/files/Paths.h"
#include "platform/files/UniqueFd.h"
#include "platform/runtime/MainQueue.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPixmap>

#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

using ItemPtr = LHFileURLImageBrowserItemPtr;
using ItemArray = LHFileURLImageBrowserItemArray;

namespace {

// Dropped on the desktop's trash. No Qt drag reports it; the branch stays for a platform that
// does.
constexpr platform::DragOperation DragOperationDelete = 32;

QString plainPath(const QUrl &url)
{
    return lhfm_cleanLocalPath(url);
}

QString parentPathOf(const QUrl &url)
{
    return platform::parentPath(plainPath(url));
}

bool isFolderNotPackage(const ItemPtr &item)
{
    return item && item->doesFileURLRepresentDirectoryButNotPackage();
}

// The folder an alias item leads to, when it is one that is not a package.
QUrl aliasFolderOrEmpty(const ItemPtr &item)
{
    if (!item || !item->isAliasFile() || !item->isURLResolvedFromAliasFileDirectoryButNotPackage())
        return {};
    return item->URLByResolvingAliasFile();
}

bool containsItem(const ItemArray &items, const ItemPtr &item)
{
    return item && std::any_of(items.begin(), items.end(), [&](const ItemPtr &each) {
               return each && (each == item || each->isEqual(*item));
           });
}

// One of `items` lies directly in `folder`.
bool anyLiesDirectlyIn(const ItemArray &items, const QUrl &folder)
{
    const QString path = plainPath(folder);
    return std::any_of(items.begin(), items.end(), [&](const ItemPtr &item) {
        return item && parentPathOf(item->fileURL()) == path;
    });
}

QList<QUrl> urlsOfItems(const ItemArray &items)
{
    QList<QUrl> urls;
    for (const ItemPtr &item : items) {
        if (item)
            urls.append(item->fileURL());
    }
    return urls;
}

platform::DragOperation answerOrNone(platform::DragOperation operation)
{
    return operation == platform::DragOperationCopy || operation == platform::DragOperationMove
        ? operation
        : platform::DragOperationNone;
}

} // namespace

LHFileManagerColumnBrowserViewControllerDragAndDropHandler::
    LHFileManagerColumnBrowserViewControllerDragAndDropHandler(
        LHFileManagerColumnBrowserViewController *controller)
    : LHBaseDirectoryDisplayViewControllerDragAndDropHandler(controller)
{ }

LHFileManagerColumnBrowserViewControllerDragAndDropHandler::
    ~LHFileManagerColumnBrowserViewControllerDragAndDropHandler() = default;

LHFileManagerColumnBrowserViewController *
LHFileManagerColumnBrowserViewControllerDragAndDropHandler::columnBrowserViewController() const
{
    return qobject_cast<LHFileManagerColumnBrowserViewController *>(directoryViewController());
}

LHFileSystemBrowserView *LHFileManagerColumnBrowserViewControllerDragAndDropHandler::browser() const
{
    LHFileManagerColumnBrowserViewController *controller = columnBrowserViewController();
    return controller ? controller->browser() : nullptr;
}

QList<QUrl> LHFileManagerColumnBrowserViewControllerDragAndDropHandler::fileURLsFromPasteboard(
    const QMimeData *pasteboard, bool existingOnly, QStringList *cleanPaths)
{
    if (!pasteboard || !pasteboard->hasUrls())
        return {};
    return platform::cleanLocalFileURLs(pasteboard->urls(), existingOnly, cleanPaths);
}

bool LHFileManagerColumnBrowserViewControllerDragAndDropHandler::isDragFromSelf(
    const QDropEvent *info) const
{
    LHFileSystemBrowserView *columns = browser();
    const auto *source = qobject_cast<const QWidget *>(dragSourceOfDraggingInfo(info));
    return columns && source && (source == columns || columns->isAncestorOf(source));
}

void LHFileManagerColumnBrowserViewControllerDragAndDropHandler::playMoveFileSound()
{
    moveFileSound().play();
}

template<typename Call>
auto LHFileManagerColumnBrowserViewControllerDragAndDropHandler::withDraggingInfo(
    LHFileSystemBrowserView *columns, const QMimeData *data, Call call)
{
    if (const QDropEvent *current = columns ? columns->currentDraggingInfo() : nullptr)
        return call(current);
    // Asked outside a drag event: the data alone, offering what any drag offers.
    const QDropEvent made(QPointF(), Qt::CopyAction | Qt::MoveAction, data, Qt::NoButton,
                          Qt::NoModifier);
    return call(&made);
}

// ---- Drag source -------------------------------------------------------------------------------

std::optional<bool>
LHFileManagerColumnBrowserViewControllerDragAndDropHandler::writeRowsWithIndexes(
    LHFileSystemBrowserView *columns, const platform::IndexSet &rows, qint64 column,
    QMimeData *pasteboard)
{
    const ItemPtr parent = columns ? columns->parentForItemsInColumn(column) : nullptr;
    const auto children = parent ? parent->children() : nullptr;
    ItemArray items;
    QList<QUrl> urls;
    for (const qint64 row : rows) {
        // The tree may have changed the folder before the column reloads: rows beyond it are none.
        if (!children || row < 0 || row >= children->count())
            continue;
        const ItemPtr item = children->at(row);
        items.append(item);
        urls.append(item->fileURL());
    }
    if (pasteboard)
        pasteboard->setUrls(urls);
    _draggedColumnIndex = column;
    _draggingRowIndexes = rows;
    _parentColumnItemForCurrentDrag = parent;
    _draggingRowItems = items;
    return true;
}

std::optional<bool>
LHFileManagerColumnBrowserViewControllerDragAndDropHandler::canDragRowsWithIndexes(
    LHFileSystemBrowserView *columns, const platform::IndexSet &rows, qint64 column)
{
    if (!columns)
        return false;
    const bool hiddenRefused = isShowingHiddenItems() && !allowFileOperationsOnHiddenItems();
    for (const qint64 row : rows) {
        const ItemPtr item = columns->itemAtRow(row, column);
        if (!item)
            continue;
        if (item->isFileURLCurrentlyBeingCopied() || (hiddenRefused && item->isHiddenFile()))
            return false;
    }
    return true;
}

std::optional<QImage>
LHFileManagerColumnBrowserViewControllerDragAndDropHandler::draggingImageForRowsWithIndexes(
    LHFileSystemBrowserView *columns, const platform::IndexSet &rows, qint64 column, QPoint *offset)
{
    if (!columns)
        return std::nullopt;
    return columns->draggingImageForRowsWithIndexes(rows, column, offset);
}

std::optional<Qt::DropActions>
LHFileManagerColumnBrowserViewControllerDragAndDropHandler::sourceOperationMaskForDraggingContext(
    LHFileSystemBrowserView *, Qt::DropActions proposed)
{
    const LHDirectoryTree::Ptr tree = fileTree();
    return tree && tree->isRootURLWritable() ? proposed : Qt::DropActions(Qt::CopyAction);
}

std::optional<bool>
LHFileManagerColumnBrowserViewControllerDragAndDropHandler::ignoreModifierKeysForDraggingSession(
    LHFileSystemBrowserView *)
{
    const LHDirectoryTree::Ptr tree = fileTree();
    return !(tree && tree->isRootURLWritable());
}

void LHFileManagerColumnBrowserViewControllerDragAndDropHandler::draggingSessionEnded(
    LHFileSystemBrowserView *, const QPoint &, Qt::DropAction operation)
{
    if (platform::dragOperationForDropAction(operation) == DragOperationDelete &&
        !_draggingRowItems.isEmpty()) {
        if (LHFileManagerColumnBrowserViewController *controller = columnBrowserViewController())
            controller->moveItemsToTheTrash(_draggingRowItems);
    }
    _parentColumnItemForCurrentDrag.reset();
    _draggingRowItems.clear();
    _draggingRowIndexes = platform::IndexSet();
}

// ---- Validation --------------------------------------------------------------------------------

std::optional<Qt::DropAction>
LHFileManagerColumnBrowserViewControllerDragAndDropHandler::validateDrop(
    LHFileSystemBrowserView *columns, const QMimeData *data, qint64 *row, qint64 *column,
    int *dropOperation)
{
    return withDraggingInfo(columns, data, [&](const QDropEvent *info) {
        return platform::dropActionForDragOperation(validateDrop(info, row, column, dropOperation));
    });
}

platform::DragOperation LHFileManagerColumnBrowserViewControllerDragAndDropHandler::validateDrop(
    const QDropEvent *info, qint64 *row, qint64 *column, int *dropOperation)
{
    const LHDirectoryTree::Ptr tree = fileTree();
    LHFileSystemBrowserView *columns = browser();
    if (!info || !tree || !tree->isRootURLWritable() || !columns || !columns->isEnabled())
        return platform::DragOperationNone;
    return isDragFromSelf(info)
        ? validateDropWhenSelfIsDraggingSource(info, row, column, dropOperation)
        : validateDropFromOutsideSource(info, row, column, dropOperation);
}

platform::DragOperation
LHFileManagerColumnBrowserViewControllerDragAndDropHandler::validateDropFromOutsideSource(
    const QDropEvent *info, qint64 *row, qint64 *column, int *dropOperation)
{
    LHFileSystemBrowserView *columns = browser();
    const QMimeData *pasteboard = info->mimeData();
    const bool isFileDrag = isBestPasteboardTypeFromDraggingPasteboardFileURL(pasteboard);
    // A hovering drag is asked often: its paths are compared, not looked up on disk, and made
    // once.
    QStringList droppedPaths;
    const QList<QUrl> dropped = fileURLsFromPasteboard(pasteboard, false, &droppedPaths);
    if (isFileDrag && dropped.isEmpty())
        return platform::DragOperationNone;
    if (*column == -1 || !columns)
        return platform::DragOperationNone;
    const ItemPtr parent = columns->parentForItemsInColumn(*column);
    if (!parent)
        return platform::DragOperationNone;
    ItemPtr target = parent;
    if (*row >= 0 && !(!parent->isChildrenCacheInstantiated() && *row == 0)) {
        const auto children = parent->children();
        if (children && *row < children->count())
            target = children->at(*row);
    }
    QUrl destination;
    if (isFolderNotPackage(target)) {
        destination = target->fileURL();
    } else if (const QUrl alias = aliasFolderOrEmpty(target); !alias.isEmpty()) {
        destination = alias;
    } else {
        // A file row: the drop goes into the folder the column lists.
        *row = -1;
        *dropOperation = LHFileSystemBrowserView::DropOn;
        destination = parent->fileURL();
    }
    // Nothing may go into itself, whether copied or moved, whoever dragged it.
    if (isFileDrag && lhfm_isPathInsideDraggedPaths(plainPath(destination), droppedPaths))
        return platform::DragOperationNone;
    giveDraggedItemsRowLikeImages(info, *column);
    return answerOrNone(dragOperationForCurrentState(info));
}

platform::DragOperation
LHFileManagerColumnBrowserViewControllerDragAndDropHandler::validateDropWhenSelfIsDraggingSource(
    const QDropEvent *info, qint64 *row, qint64 *column, int *dropOperation)
{
    LHFileSystemBrowserView *columns = browser();
    const qint64 col = *column;
    const qint64 proposedRow = *row;
    if (col == -1 || !columns)
        return platform::DragOperationNone;
    const ItemPtr parent = columns->parentForItemsInColumn(col);
    if (!parent)
        return platform::DragOperationNone;
    const bool sameColumn = _parentColumnItemForCurrentDrag &&
        (_parentColumnItemForCurrentDrag == parent ||
         _parentColumnItemForCurrentDrag->isEqual(*parent));
    const platform::DragOperation operation = dragOperationForCurrentState(info);
    const bool copying = operation == platform::DragOperationCopy;
    const auto children = parent->children();
    ItemPtr target = parent;
    if (proposedRow >= 0 && children && proposedRow < children->count())
        target = children->at(proposedRow);

    QUrl destination;
    if (const QUrl alias = aliasFolderOrEmpty(target); !alias.isEmpty()) {
        destination = alias;
    } else if (isFolderNotPackage(target)) {
        destination = target->fileURL();
    } else {
        target = parent;
        *row = -1;
        if (copying)
            *dropOperation = LHFileSystemBrowserView::DropAbove;
        else if (sameColumn)
            return platform::DragOperationNone;
        destination = parent->fileURL();
    }
    if (destination.isEmpty())
        return platform::DragOperationNone;

    const QList<QUrl> dragged = urlsOfItems(_draggingRowItems);
    // A copy or move into one of the dragged folders would go into itself.
    const auto settle = [&](platform::DragOperation answer) {
        if (answer != platform::DragOperationNone &&
            lhfm_isDestinationInsideDraggedItems(destination, dragged))
            return platform::DragOperationNone;
        return answerOrNone(answer);
    };

    if (sameColumn) {
        if (proposedRow >= 0 && _draggingRowIndexes.containsIndex(proposedRow)) {
            if (!copying)
                return platform::DragOperationNone;
            // A duplicate into their own folder.
            *row = -1;
            destination = parent->fileURL();
            return settle(platform::DragOperationCopy);
        }
        if (containsItem(_draggingRowItems, target) ||
            anyLiesDirectlyIn(_draggingRowItems, destination))
            return copying ? settle(platform::DragOperationCopy) : platform::DragOperationNone;
        // No manual order in columns: nothing goes between rows.
        if (*dropOperation == LHFileSystemBrowserView::DropAbove)
            return platform::DragOperationNone;
        if (*row != -1 && children && *row == children->count() - 1) {
            const QPoint location = info->position().toPoint();
            if (!columns->frameOfRow(*row, col).contains(location))
                return platform::DragOperationNone;
        }
        return settle(operation);
    }

    if (col > _draggedColumnIndex) {
        // This column shows the inside of the dragged selection.
        for (const ItemPtr &item : std::as_const(_draggingRowItems)) {
            if (item && target && (item->isEqual(*target) || item->isItemDescendant(*target)))
                return platform::DragOperationNone;
        }
    } else if (anyLiesDirectlyIn(_draggingRowItems, destination)) {
        return platform::DragOperationNone;
    }
    return settle(operation);
}

QList<QImage>
LHFileManagerColumnBrowserViewControllerDragAndDropHandler::giveDraggedItemsRowLikeImages(
    const QDropEvent *info, qint64 column)
{
    QList<QImage> images;
    LHFileSystemBrowserView *columns = browser();
    // Only a drag of this process can be given new images; another program draws its own.
    LHDraggingSession *session =
        info ? LHDraggingSession::sessionForMimeData(info->mimeData()) : nullptr;
    if (!session)
        return images;
    const int width = columns ? columns->frameOfColumn(column).width() : 0;
    const QSize size(width, DraggedRowHeight);
    const bool fileDrag = isBestPasteboardTypeFromDraggingPasteboardFileURL(info->mimeData());
    const QString best = bestPasteboardTypeFromDraggingPasteboard(info->mimeData());
    for (const std::shared_ptr<LHDraggingItem> &item : session->draggingItems()) {
        const LHPasteboardWriter writer = item->item();
        if (fileDrag != writer.url.isLocalFile())
            continue;
        QImage image;
        if (writer.url.isLocalFile())
            image = BaseFileSystemBrowserCell::createDragImageRepresentationForFileURL(writer.url,
                                                                                       size);
        else if (!best.isEmpty())
            image = BaseFileSystemBrowserCell::createDragImageRepresentationForFileType(best, size);
        item->setDraggingFrame(QRectF(0, 0, width, DraggedRowHeight));
        LHDraggingImageComponent component;
        component.key = QString::fromLatin1(LHDraggingImageComponentIconKey);
        if (image.isNull())
            image = lhfmk_EmtpyDragImage().toImage();
        component.frame = QRectF(0, 0, image.width(), image.height());
        component.contents = image;
        item->setImageComponentsProvider([component] { return QList {component}; });
        images.append(image);
    }
    session->draggingImageComponentsDidChange();
    return images;
}

// ---- Acceptance --------------------------------------------------------------------------------

std::optional<bool> LHFileManagerColumnBrowserViewControllerDragAndDropHandler::acceptDrop(
    LHFileSystemBrowserView *columns, const QMimeData *data, qint64 row, qint64 column,
    int dropOperation)
{
    return withDraggingInfo(columns, data, [&](const QDropEvent *info) {
        return acceptDrop(info, row, column, dropOperation);
    });
}

bool LHFileManagerColumnBrowserViewControllerDragAndDropHandler::acceptDrop(const QDropEvent *info,
                                                                            qint64 row,
                                                                            qint64 column,
                                                                            int dropOperation)
{
    const LHDirectoryTree::Ptr tree = fileTree();
    LHFileSystemBrowserView *columns = browser();
    if (isInViewOnlyMode() || !tree || !info || !columns)
        return false;
    const bool fromSelf = isDragFromSelf(info);
    const ItemPtr dragParent = fromSelf ? _parentColumnItemForCurrentDrag : nullptr;
    const platform::DragOperation operation = dragOperationForCurrentState(info);
    const ItemPtr parent = columns->parentForItemsInColumn(column);
    if (!parent)
        return false;
    ItemPtr target = parent;
    if (row >= 0 && dropOperation != LHFileSystemBrowserView::DropAbove) {
        const auto children = parent->children();
        if (children && row < children->count())
            target = children->at(row);
    }
    QUrl destination = target->fileURL();
    const QMimeData *pasteboard = info->mimeData();
    if (!isBestPasteboardTypeFromDraggingPasteboardFileURL(pasteboard))
        return handleAcceptDropTextClippingOrPDFDataOrImagesWithDraggingInfo(pasteboard,
                                                                             destination);
    // Read once. Whether each item is still there is asked where it matters: a move at once
    // learns it from each item's own look-up before its rename, so that thousands of dropped
    // items are not looked up twice on the main thread. Their paths are made once, for the
    // checks and the moves alike.
    QStringList paths;
    const QList<QUrl> urls = fileURLsFromPasteboard(pasteboard, false, &paths);
    if (urls.isEmpty())
        return false;
    if (!isFolderNotPackage(target) && target->isAliasFile()) {
        destination = aliasFolderOrEmpty(target);
        if (destination.isEmpty())
            return false;
    }
    // Nothing may go into itself: a copy of a folder into its own subfolder never ends.
    if (lhfm_isPathInsideDraggedPaths(plainPath(destination), paths)) {
        _draggingRowIndexes = platform::IndexSet();
        return false;
    }

    const bool copy = operation == platform::DragOperationCopy;
    if (!copy && operation != platform::DragOperationMove)
        return false;
    if (copy || tree->doesRootRecommendBackgroundQueueForFileOperations()) {
        // Only the items still there are handed on.
        const QList<QUrl> existing = platform::cleanLocalFileURLs(urls, true);
        if (existing.isEmpty())
            return false;
        if (copy)
            LHCopyFilesProgressWindowController::sharedCopyFilesProgressWindowController()
                ->beginToCopyItemsAtURLs(existing, destination, fileManagementUndoManager(),
                                         filemanagerViewControllerContextToken());
        else
            // The dropped URLs are local file paths already (see fileURLsFromPasteboard).
            LHMovesFilesInBackgroundProgressWindowController::
                sharedMovesFilesProgressWindowController()
                    ->moveFilesAtURLsToDirectory(existing, destination, fileManagementUndoManager(),
                                                 filemanagerViewControllerContextToken());
        _draggingRowIndexes = platform::IndexSet();
        return true;
    }
    // At once: the whole drop is refused when any item is already there or would go into itself
    // (see moveItemsAtOnce).
    return moveItemsAtOnce(urls, paths, destination, target, dragParent, fromSelf);
}

bool LHFileManagerColumnBrowserViewControllerDragAndDropHandler::moveItemsAtOnce(
    const QList<QUrl> &urls, const QStringList &paths, const QUrl &destination,
    const ItemPtr &target, const ItemPtr &dragParent, bool fromSelf)
{
    const LHDirectoryTree::Ptr tree = fileTree();
    const QString folder = plainPath(destination);
    const QList<platform::FileOps::ItemRename> moves = lhfm_movesIntoFolder(paths, folder);
    // Nothing may go into itself (checked by the caller), nor where it is already.
    if (!lhfm_doAllMovesLeaveTheirFolder(moves, folder)) {
        _draggingRowIndexes = platform::IndexSet();
        return false;
    }
    // The destination keeps items for what arrives only where it lists its children (the root,
    // or a folder whose children are loaded): elsewhere none are made.
    const bool destinationListed =
        tree && (target == tree->rootItem() || target->childrenCache() != nullptr);

    // Never replaces: a clash comes back as an error for the move prompts. Renamed as one batch,
    // whose look-ups and notes run on a second thread while this one renames; it tells whether
    // each item was a folder, so nothing is looked up again here.
    std::future<LHMovedItemRecords> records = lhfm_movedItemRecordsInBackground(urls, moves);
    // What became of each item. This thread only renames and notes this meanwhile: the lists of
    // what moved are made for all the items at once afterwards, where their look-ups overlap.
    enum Outcome : char { NotMoved, Arrived, ArrivedFolder, Replaced };
    std::vector<char> outcomes(size_t(urls.size()), NotMoved);
    qsizetype arrivedCount = 0;
    qsizetype replacedCount = 0;
    bool anyThere = false;
    platform::FileOps::moveItems(
        moves, [&](qsizetype i, const platform::FileOps::RenameOutcome &outcome) {
            const platform::Error &error = outcome.error;
            if (error && lhfm_wasGoneBeforeItsMove(outcome))
                return;
            anyThere = true;
            if (error) {
                // Only an item that went in by replacing the same-named one counts.
                if (handleErrorWhenMovingFileFromURL(urls.at(i), destination, error) != 1)
                    return;
                outcomes[size_t(i)] = Replaced;
                ++replacedCount;
                return;
            }
            outcomes[size_t(i)] = outcome.isDirectory ? ArrivedFolder : Arrived;
            ++arrivedCount;
        });
    const bool moved = arrivedCount > 0;
    const bool arrivedAny = moved;

    // The sources that arrived count as the drag parent's own when the drag began here; those
    // that went in by replacing, and all of another's, as others'. Where every item arrived (as
    // nearly always), that is the dropped list as it stands.
    QList<QUrl> ownSources;
    QList<QUrl> otherSources;
    if (arrivedCount == urls.size()) {
        (fromSelf ? ownSources : otherSources) = urls;
    } else {
        (fromSelf ? ownSources : otherSources).reserve(arrivedCount);
        otherSources.reserve(otherSources.size() + replacedCount);
        for (qsizetype i = 0; i < urls.size(); ++i) {
            const char outcome = outcomes[size_t(i)];
            if (outcome == NotMoved)
                continue;
            (fromSelf && outcome != Replaced ? ownSources : otherSources).append(urls.at(i));
        }
    }
    // The drag parent's children that left, looked up by URL through their hash, once per item.
    ItemArray ownItems;
    const auto parentChildren = fromSelf && dragParent ? dragParent->childrenCache() : nullptr;
    if (parentChildren && moved) {
        ownItems.reserve(arrivedCount);
        for (qsizetype i = 0; i < urls.size(); ++i) {
            const char outcome = outcomes[size_t(i)];
            if (outcome != Arrived && outcome != ArrivedFolder)
                continue;
            // Found by the path at hand (a local item's key), in either form: a folder's item
            // knows its URL with the trailing slash.
            const QString &path = moves.at(i).source;
            if (ItemPtr item = parentChildren->itemForURLInEitherForm(
                    urls.at(i), path, true, lhfmk_stableHashOfString(path)))
                ownItems.append(std::move(item));
        }
    }
    QList<QUrl> newURLs;
    ItemArray newItems;
    LHFileManagementUndoActionRenameList undo;
    {
        const LHMovedItemRecords made = records.get();
        // Where every item arrived and none is a folder, the records are taken as they are.
        const bool asMade = arrivedCount == urls.size() &&
            std::find(outcomes.begin(), outcomes.end(), ArrivedFolder) == outcomes.end();
        if (asMade) {
            newURLs = made.arrivals;
            undo = made.undoActions;
        } else {
            newURLs.reserve(arrivedCount);
            undo.reserve(arrivedCount + replacedCount);
        }
        for (qsizetype i = 0; i < urls.size() && !asMade; ++i) {
            const char outcome = outcomes[size_t(i)];
            if (outcome == NotMoved)
                continue;
            const QUrl &source = urls.at(i);
            if (outcome == Replaced) {
                undo.append(LHFileManagementUndoActionRename::renameActionWithSourceURL(
                    source, made.arrivals.at(i)));
                continue;
            }
            if (outcome == Arrived) {
                newURLs.append(made.arrivals.at(i));
                undo.append(made.undoActions.at(i));
            } else {
                // A folder's URL ends in its slash.
                newURLs.append(URLByAppendingTrailingSlash(made.arrivals.at(i)));
                undo.append(std::make_shared<LHFileManagementUndoActionRename>(
                    source, newURLs.constLast(), false, false));
            }
        }
        if (destinationListed) {
            newItems.reserve(newURLs.size());
            for (const QUrl &url : std::as_const(newURLs))
                newItems.append(LHFileURLImageBrowserItem::itemWithFileURL(url));
        }
    }

    if (moved)
        playMoveFileSound();

    const LHSFSEventSenderKeyPtr treeKey = tree ? tree->simEventUniqueKey() : nullptr;
    const auto keyOf = [&treeKey](const ItemPtr &item) -> LHSFSEventSenderKeyPtr {
        if (item) {
            if (const auto key = item->simEventUniqueKeyOrNil())
                return key;
        }
        return treeKey;
    };
    // The tree updates itself below: events it sent are ignored by it; others hear of every move,
    // once the columns show it: the events are made and sent on a later turn of the main queue.
    if (directoryViewController()) {
        platform::mainQueue().async([ownSources, ownKey = keyOf(dragParent), otherSources, newURLs,
                                     targetKey = keyOf(target)] {
            auto &centre = LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter();
            const auto announce = [&centre](const QList<QUrl> &changed,
                                            const LHSFSEventSenderKeyPtr &key, bool removal) {
                if (changed.isEmpty())
                    return;
                const LHSimulatedEventGroups groups =
                    LHSFSEventChangeNotificationToken::mappedEventsWithNotificationTokensForURLs(
                        changed, key);
                for (const auto &[token, group] : groups) {
                    if (removal)
                        centre.simulateEventForRemovedFileURLsArray(group, token);
                    else
                        centre.simulateEventForCreatedFileURLsArray(group, token);
                }
            };
            announce(ownSources, ownKey, true);
            announce(otherSources, nullptr, true);
            announce(newURLs, targetKey, false);
        });
    }

    if (tree) {
        const bool removed = fromSelf && dragParent && !ownItems.isEmpty();
        const ItemPtr root = tree->rootItem();
        LHFileSystemBrowserView *columns = browser();
        // An edit of the root list loads column 0 afresh, which drops every column: the
        // selection, column by column, is put back afterwards.
        QList<ItemArray> selectionPath;
        if (columns && root &&
            ((removed && dragParent == root) || (arrivedAny && target == root))) {
            for (qint64 column = 0; column <= columns->lastColumn(); ++column) {
                ItemArray selected;
                for (const qint64 row : columns->selectedRowIndexesInColumn(column)) {
                    if (const ItemPtr item = columns->itemAtRow(row, column))
                        selected.append(item);
                }
                if (selected.isEmpty())
                    break;
                selectionPath.append(selected);
            }
        }
        if (removed) {
            tree->removeItemsAsChildrenInColumnItem(ownItems, dragParent);
            // Thousands of items are let go on a queue, not one by one here.
            LHDirectoryTree::doUnloadLargeItemArrayInBackground(ownItems);
        }
        if (arrivedAny)
            tree->addItemsAsChildrenInColumnItem(newItems, target);
        for (qint64 column = 0; columns && column < selectionPath.size(); ++column) {
            const ItemPtr parent = columns->parentForItemsInColumn(column);
            const auto children = parent ? parent->childrenCache() : nullptr;
            platform::IndexSet rows;
            for (const ItemPtr &item : selectionPath.at(column)) {
                const qsizetype row = children ? children->indexOf(*item) : -1;
                if (row >= 0)
                    rows.addIndex(row);
            }
            if (rows.isEmpty())
                break;
            if (columns->selectedRowIndexesInColumn(column) != rows)
                columns->selectRowIndexes(rows, column);
        }
    }
    _draggingRowIndexes = platform::IndexSet();

    if (LHFileManagementUndoManager *manager = fileManagementUndoManager();
        manager && !undo.isEmpty())
        LHMovesFilesInBackgroundProgressWindowController::sharedMovesFilesProgressWindowController()
            ->registerUndoMoveFilesGroupAction(
                std::make_shared<LHFileManagementUndoActionRenameFilesGroup>(undo, undo, true),
                manager, filemanagerViewControllerContextToken());
    return anyThere;
}

// The list's drags and drops: what may leave the list and how, which drops its rows and empty
// space take, and the drop itself — a copy through the copy window, a move through the move
// window when the folder lies off the start-up volume, else a move at once with one undo step.
// Main thread.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "filemanager/display/LHBaseDirectoryDisplayViewControllerDragAndDropHandler.h"
#include "filemanager/model/LHFileURLImageBrowserItem.h"

#include <QList>
#include <QUrl>

class LHFileManagerListViewController;
class LHFileManagerListOutlineView;
class QEvent;
class QPoint;

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManagerListViewControllerDragAndDropHandler
    : public LHBaseDirectoryDisplayViewControllerDragAndDropHandler
{
public:
    // A drop position: on `item` (null: the list's empty space) with `childIndex` -1, or between
    // rows, before the child at `childIndex` of `item`.
    struct DropTarget
    {
        LHFileURLImageBrowserItemPtr item;
        qint64 childIndex = -1;
    };

    explicit LHFileManagerListViewControllerDragAndDropHandler(
        LHFileManagerListViewController *listViewController);

    LHFileManagerListViewController *listViewController() const;
    LHFileManagerListOutlineView *outlineView() const;
    LHFileURLImageBrowserItemArray draggingItems() const { return _draggingItems; }

    // ---- drag source ----
    // The URL a dragged item carries; empty when the item may not be dragged.
    QUrl pasteboardWriterForItem(const LHFileURLImageBrowserItemPtr &item) const;
    platform::DragOperation sourceOperationMask(platform::DragOperation proposed) const;
    bool ignoreModifierKeysForDraggingSession() const;
    void draggingSessionWillBegin(const LHFileURLImageBrowserItemArray &items);
    void draggingSessionEnded(platform::DragOperation operation);

    // ---- drop target ----
    // The operation the drop gets (0: refused); `target` may be retargeted onto its item.
    // `refusedWithFeedback` tells a refusal that shows the not-allowed cursor.
    platform::DragOperation validateDrop(const QMimeData *pasteboard, bool isLocal,
                                         platform::DragOperation operation, DropTarget &target,
                                         bool *refusedWithFeedback = nullptr);
    bool acceptDrop(const QMimeData *pasteboard, bool isLocal, platform::DragOperation operation,
                    const DropTarget &target);

    // The proposed URLs that may go into `directory`: not already there, not the folder itself
    // and not a folder holding it (whole path components compared). Order is kept.
    static QList<QUrl> doGatherValidatedDropURLsForDropInDirectory(const QUrl &directory,
                                                                   const QList<QUrl> &proposedURLs);
    static QList<QUrl> doGatherValidatedDropURLsForDropInDirectory(const QUrl &directory,
                                                                   const QMimeData *pasteboard);

    // The outline viewport's drag events: true when this handler took the event.
    bool handleViewportEvent(QEvent *event);

private:
    DropTarget dropTargetAtPoint(const QPoint &point) const;
    void moveItemsImmediately(const QList<QUrl> &urls, const QUrl &directory, bool isLocal,
                              const DropTarget &target);

    LHFileURLImageBrowserItemArray _draggingItems;
};

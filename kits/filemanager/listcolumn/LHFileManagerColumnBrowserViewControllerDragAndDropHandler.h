// The column browser's drag source and drop target: which rows may leave, what a drag offers,
// where a hovering drag lands (on a folder row, or into the folder a column lists) and how the
// drop is carried out: a copy through the copy window, a move through the move window when the
// folder lies off the start-up volume, else a move at once that updates both columns and makes
// one undo step. The column view's controller passes every drag question of the browser here
// unchanged. Main thread.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "filemanager/display/LHBaseDirectoryDisplayViewControllerDragAndDropHandler.h"
#include "filemanager/model/LHFileURLImageBrowserItem.h"

#include "platform/runtime/IndexSet.h"

#include <QImage>
#include <QList>
#include <QUrl>

#include <optional>

class LHFileManagerColumnBrowserViewController;
class LHFileSystemBrowserView;
class QDropEvent;
class QMimeData;

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManagerColumnBrowserViewControllerDragAndDropHandler
    : public LHBaseDirectoryDisplayViewControllerDragAndDropHandler
{
public:
    // The height of the row-like images of files dragged over a column.
    static constexpr int DraggedRowHeight = 17;

    explicit LHFileManagerColumnBrowserViewControllerDragAndDropHandler(
        LHFileManagerColumnBrowserViewController *controller);
    ~LHFileManagerColumnBrowserViewControllerDragAndDropHandler() override;

    LHFileManagerColumnBrowserViewController *columnBrowserViewController() const;
    LHFileSystemBrowserView *browser() const;

    // ---- the browser's drag questions; the drag event is the browser's current one ----
    virtual std::optional<bool> writeRowsWithIndexes(LHFileSystemBrowserView *browser,
                                                     const platform::IndexSet &rows, qint64 column,
                                                     QMimeData *pasteboard);
    virtual std::optional<Qt::DropActions>
    sourceOperationMaskForDraggingContext(LHFileSystemBrowserView *browser,
                                          Qt::DropActions proposed);
    virtual std::optional<bool>
    ignoreModifierKeysForDraggingSession(LHFileSystemBrowserView *browser);
    virtual std::optional<bool> canDragRowsWithIndexes(LHFileSystemBrowserView *browser,
                                                       const platform::IndexSet &rows,
                                                       qint64 column);
    virtual std::optional<QImage> draggingImageForRowsWithIndexes(LHFileSystemBrowserView *browser,
                                                                  const platform::IndexSet &rows,
                                                                  qint64 column, QPoint *offset);
    virtual std::optional<Qt::DropAction> validateDrop(LHFileSystemBrowserView *browser,
                                                       const QMimeData *info, qint64 *row,
                                                       qint64 *column, int *dropOperation);
    virtual std::optional<bool> acceptDrop(LHFileSystemBrowserView *browser, const QMimeData *info,
                                           qint64 row, qint64 column, int dropOperation);
    virtual void draggingSessionEnded(LHFileSystemBrowserView *browser, const QPoint &screenPoint,
                                      Qt::DropAction operation);

    // ---- the same with the drag event given (its position in the browser's coordinates) ----
    // The operation for a hovering drag; may move the drop onto the column (row -1) or above.
    platform::DragOperation validateDrop(const QDropEvent *info, qint64 *row, qint64 *column,
                                         int *dropOperation);
    platform::DragOperation validateDropFromOutsideSource(const QDropEvent *info, qint64 *row,
                                                          qint64 *column, int *dropOperation);
    platform::DragOperation validateDropWhenSelfIsDraggingSource(const QDropEvent *info,
                                                                 qint64 *row, qint64 *column,
                                                                 int *dropOperation);
    bool acceptDrop(const QDropEvent *info, qint64 row, qint64 column, int dropOperation);

    // The row-like images (as wide as the column, one row high) given to the items of a drag of
    // this process hovering over `column`; answers the images made.
    QList<QImage> giveDraggedItemsRowLikeImages(const QDropEvent *info, qint64 column);

    // The current drag out of this browser.
    qint64 draggedColumnIndex() const { return _draggedColumnIndex; }
    platform::IndexSet draggingRowIndexes() const { return _draggingRowIndexes; }
    LHFileURLImageBrowserItemPtr parentColumnItemForCurrentDrag() const
    {
        return _parentColumnItemForCurrentDrag;
    }
    LHFileURLImageBrowserItemArray draggingRowItems() const { return _draggingRowItems; }

protected:
    // True when the drag began in this browser.
    bool isDragFromSelf(const QDropEvent *info) const;
    // After a move at once that moved anything.
    virtual void playMoveFileSound();

private:
    // The dropped file URLs, in their order: absolute local paths, those of existing files only
    // when `existingOnly`; with `cleanPaths`, their clean paths too, in the same order.
    static QList<QUrl> fileURLsFromPasteboard(const QMimeData *pasteboard, bool existingOnly,
                                              QStringList *cleanPaths = nullptr);
    // The event to decide with: the browser's current one, else one made from the data alone.
    template<typename Call>
    auto withDraggingInfo(LHFileSystemBrowserView *browser, const QMimeData *data, Call call);
    // False when none of the items was there any more.
    // `paths` are the clean paths of `urls`, in the same order.
    bool moveItemsAtOnce(const QList<QUrl> &urls, const QStringList &paths, const QUrl &destination,
                         const LHFileURLImageBrowserItemPtr &target,
                         const LHFileURLImageBrowserItemPtr &dragParent, bool fromSelf);

    qint64 _draggedColumnIndex = -1;
    platform::IndexSet _draggingRowIndexes;
    LHFileURLImageBrowserItemPtr _parentColumnItemForCurrentDrag;
    LHFileURLImageBrowserItemArray _draggingRowItems;
};

// What the icon view does with drops: which items take them, the operation a hovering drag gets,
// copies and moves (in the background, or at once with one undo step), manual reordering, and
// springing into folders under a resting drag with the return when the drag ends.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "filemanager/display/LHBaseDirectoryDisplayViewControllerDragAndDropHandler.h"

#include "imagebrowser/LHCollectionView.h"
#include "imagebrowser/LHDraggingInfo.h"

#include <QStringList>

class LHFileManagerImageBrowserViewController;

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManagerImageBrowserViewControllerDragAndDropHandler
    : public LHBaseDirectoryDisplayViewControllerDragAndDropHandler
{
public:
    explicit LHFileManagerImageBrowserViewControllerDragAndDropHandler(
        LHFileManagerImageBrowserViewController *controller);

    LHFileManagerImageBrowserViewController *imageBrowserViewController() const;

    // The operation of a drop into the shown folder, asked of a drag as the grid sees it.
    platform::DragOperation dragOperationForDraggingInfo(const LHDraggingInfo &info) const;
    platform::DragOperation dragOperationForEnteredOrUpdatedDrag(const LHDraggingInfo &info);
    // Whether a drag of the view's items may start: never with Meta held (a Control-drag in the
    // key table), nor while the folder still arrives in batches.
    bool canDragItemsWithModifiers(Qt::KeyboardModifiers modifiers) const;
    // Drag source: every dragged item travels as its file URL; none while no drag may start; items
    // being copied, and hidden items while operations on them are not allowed, stay behind.
    LHPasteboardWriter
    pasteboardWriterForItemAtIndexPath(const platform::IndexPath &indexPath) const;
    // Copy alone out of a folder that cannot be written, whatever the keys say.
    platform::DragOperation sourceOperationMask(platform::DragOperation proposed) const;
    bool ignoreModifierKeys() const;
    bool canDropOnItemAtIndexPath(const platform::IndexPath &indexPath) const;
    bool acceptDrop(const LHDraggingInfo &info, const platform::IndexPath &indexPath,
                    LHCollectionViewDropOperation operation);

    bool canSpringLoadWithDraggingInfo(const LHDraggingInfo &info) const;
    bool canSpringLoadOnItemAtIndexPath(const platform::IndexPath &indexPath) const;
    void performSpringLoadOnItemAtIndexPath(const platform::IndexPath &indexPath);
    void performUnspringIfDesired(double totalTimeSprung);
    QUrl originalDirectoryURLForUnspring() const { return _originalDirectoryURLForUnspring; }
    quint64 springLoadSessionSpringCount() const { return _springLoadSessionSpringCount; }

    // Process-wide: 0 always returns after springs, 9000 never, else a threshold in seconds.
    static double keepSpringLoadedItemSelectedDuration();
    static void setKeepSpringLoadedItemSelectedDuration(double seconds);

protected:
    const QObject *dragSourceOfDraggingInfo(const QDropEvent *draggingInfo) const override;

private:
    enum class MoveVariant { OwnItemsOnFolder, ForeignItemsOnFolder, ForeignItemsIntoRoot };

    bool isOwnDrag(const LHDraggingInfo &info) const;
    // Dropped items: their file URLs and, in the same order, their clean paths, made once for
    // every check and move of a drop of thousands.
    struct DroppedItems
    {
        QList<QUrl> urls;
        QStringList paths;
    };
    // The dragged items as written when the drag began, whether or not each is still there.
    DroppedItems draggedItems(const LHDraggingInfo &info) const;
    // Another program's items that may go into `directory` (see lhfm_validatedDropURLs).
    static DroppedItems validatedDrop(const QUrl &directory, const QList<QUrl> &proposed);
    bool acceptDropOnItem(const LHDraggingInfo &info, const DroppedItems &dragged,
                          const platform::IndexPath &indexPath);
    bool acceptDropBeforeItem(const LHDraggingInfo &info, const DroppedItems &dragged,
                              const platform::IndexPath &indexPath);
    bool copyOrMove(const LHDraggingInfo &info, const DroppedItems &items, const QUrl &destination,
                    MoveVariant variant, qsizetype dropIndex);
    bool reorder(const LHDraggingInfo &info, const QList<QUrl> &urls, qsizetype target);
    // False when none of the items was there any more.
    bool moveAtOnce(const DroppedItems &items, const QUrl &destination, MoveVariant variant,
                    qsizetype dropIndex);

    QUrl _originalDirectoryURLForUnspring;
    quint64 _springLoadSessionSpringCount = 0;
    mutable const QObject *m_currentSource = nullptr;
    // Announces moves into folders other than the one shown.
    LHSFSEventSenderKeyPtr m_senderKey =
        std::make_shared<LHSFSEventChangeNotificationTokenSenderUniqueKey>();
};

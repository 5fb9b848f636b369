// Answers the sidebar outline's drag-and-drop questions: favourites are reordered by dragging
// them within Favorites, folders dragged in from anywhere become favourites, and files dropped on
// a favourite move into its folder (with Ctrl they are copied through the copy window).
#pragma once

#include "LHSidebarFileManagerOutlineView.h"
#include "LHSidebarFileManagerSectionsController.h"
#include "lhfilemanagerapplicationkit_export.h"

#include "filemanager/model/LHSimulatedFSEventDirectoryChangeNotificationCenter.h"

#include "platform/desktop/DragOperations.h"
#include "platform/desktop/Sound.h"

#include <QPointer>
#include <QUrl>

#include <memory>

// These are forward-declared because the header uses them through pointers, references and a
// QPointer, so a source file that calls into them has to include their headers itself.
class QDropEvent;
class QMimeData;
class LHSidebarFileManagerViewController;

inline constexpr const char *LHSidebarMoveFilesQueueLabel =
    "com.filemanager.appkit.sidebarmovefilesqueue";

// Inheriting enable_shared_from_this lets an instance hand out shared or weak pointers to itself
// once a std::shared_ptr owns it. Before that, as in the constructor, shared_from_this throws
// std::bad_weak_ptr.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHSidebarFileManagerViewControllerDragAndDropHandler
    : public LHSFSEventChangeNotificationTokenSenderUniqueKey,
      public std::enable_shared_from_this<LHSidebarFileManagerViewControllerDragAndDropHandler>
{
public:
    LHSidebarFileManagerViewControllerDragAndDropHandler(
        LHSidebarFileManagerOutlineView *outlineView,
        LHSidebarFileManagerViewController *sidebarViewController);
    ~LHSidebarFileManagerViewControllerDragAndDropHandler() override;

    LHSidebarFileManagerSectionsController::Ptr sectionsController() const;
    LHSidebarOutlineItem draggingItem() const { return _draggingItem; }
    LHSidebarOutlineItem parentForDraggingItem() const { return _parentForDraggingItem; }
    // Null until the first move into a favourite completed.
    platform::Sound moveFileSound() const { return _moveFileSound; }

    QMimeData *pasteboardWriterForItem(LHSidebarFileManagerOutlineView *outlineView,
                                       const LHSidebarOutlineItem &item);
    void draggingSessionWillBegin(LHSidebarFileManagerOutlineView *outlineView,
                                  const QList<LHSidebarOutlineItem> &items);
    void draggingSessionEnded(LHSidebarFileManagerOutlineView *outlineView, Qt::DropAction action);
    // Both item and index are non-const references, so validation can change the proposed target
    // besides answering with an operation. Read them back after the call, because the values
    // passed in may have been replaced.
    platform::DragOperation validateDrop(LHSidebarFileManagerOutlineView *outlineView,
                                         const QDropEvent *info, LHSidebarOutlineItem &item,
                                         qint64 &index);
    // Takes the target as const and the index by value, so unlike validateDrop it cannot redirect
    // the drop through its arguments. The target has to be settled before this call.
    bool acceptDrop(LHSidebarFileManagerOutlineView *outlineView, const QDropEvent *info,
                    const LHSidebarOutlineItem &item, qint64 index);

    // The absolute local file URLs of existing items that the drag offers, in its order.
    static QList<QUrl> fileURLsOfDraggingPasteboard(const QMimeData *pasteboard);

private:
    bool isLocalDrag(const QDropEvent *info) const;
    // Shares validateDrop's in-out item and index, as does the outside variant, so a retarget made
    // here can reach the caller through the same references.
    platform::DragOperation _doValidateLocalDrag(const QDropEvent *info, LHSidebarOutlineItem &item,
                                                 qint64 &index);
    platform::DragOperation _doValidateOutsideDrag(const QDropEvent *info,
                                                   LHSidebarOutlineItem &item, qint64 &index);
    bool _acceptLocalDrop(const QDropEvent *info, const LHSidebarOutlineItem &item, qint64 index);
    bool acceptForeignDrop(const QDropEvent *info, const LHSidebarOutlineItem &item, qint64 index);
    // Returns nothing, so a caller cannot learn from the call itself whether the files were moved.
    void moveItemsIntoFavorite(const QList<QUrl> &urls, const QUrl &directory);

    LHSidebarOutlineItem _draggingItem;
    LHSidebarOutlineItem _parentForDraggingItem;
    // A QPointer does not own its object and turns null when that object is destroyed, so test
    // both pointers before use.
    QPointer<LHSidebarFileManagerOutlineView> _outlineView;
    QPointer<LHSidebarFileManagerViewController> _sidebarViewController;
    platform::Sound _moveFileSound;
};

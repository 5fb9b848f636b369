// The common base of the list, column and icon views' drag-and-drop handlers: the operation a
// drop into the shown folder gets, the offered type that wins, and dropped contents that are not
// files (text, rich text, HTML, PDF data, pictures) saved as new files. It reads the controller's
// state at each call, so that the view handlers keep none of it.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "LHBaseDirectoryDisplayViewController.h"

#include "platform/desktop/DragOperations.h"

#include <QPointer>

#include <memory>

class QDropEvent;
class QMimeData;
class QTextDocument;

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHBaseDirectoryDisplayViewControllerDragAndDropHandler
{
public:
    explicit LHBaseDirectoryDisplayViewControllerDragAndDropHandler(
        LHBaseDirectoryDisplayViewController *directoryViewController);
    virtual ~LHBaseDirectoryDisplayViewControllerDragAndDropHandler();

    LHBaseDirectoryDisplayViewController *directoryViewController() const
    {
        return _directoryViewController;
    }

    // Answered from the controller at each call.
    QWidget *mainControlView() const;
    LHDirectoryTree::Ptr fileTree() const;
    bool isInViewOnlyMode() const;
    LHFileManagementUndoManager *fileManagementUndoManager() const;
    platform::Sound moveFileSound() const;
    QUrl directoryToPasteFilesIn() const;
    QString filemanagerViewControllerContextToken() const;
    bool allowFileOperationsOnHiddenItems() const;
    bool isShowingHiddenItems() const;

    LHSimulatedEventGroups
    mappedRemoveEventsWithNotificationTokensForRemovedURLs(const QList<QUrl> &urls) const;
    LHSimulatedEventGroups
    mappedAddEventsWithNotificationTokensForAddedURLs(const QList<QUrl> &urls) const;
    LHSimulatedEventGroups mappedAddOrRemoveEventsWithNotificationTokensForURLs(
        const QList<QUrl> &urls, const LHSFSEventSenderKeyPtr &senderKey) const;

    // The controller's move-error prompt: 0, 1, 2 or 3.
    qint64 handleErrorWhenMovingFileFromURL(const QUrl &url, const QUrl &directory,
                                            const platform::Error &error);

    // For a drop into the tree's root folder: none, copy or move.
    platform::DragOperation dragOperationForCurrentState(const QDropEvent *draggingInfo) const;
    // The first of the controller's drop types that `pasteboard` offers; empty for none.
    static QString bestPasteboardTypeFromDraggingPasteboard(const QMimeData *pasteboard);
    static bool isBestPasteboardTypeFromDraggingPasteboardFileURL(const QMimeData *pasteboard);
    // The first of RTF, HTML and plain text that `pasteboard` holds, as a document; null when it
    // holds none. HTML goes through Qt's own import, which loads no outside resources.
    static std::unique_ptr<QTextDocument>
    attributedStringFromPasteboard(const QMimeData *pasteboard);

    // True when the contents were handed over to be saved as files in `directory`.
    bool handleAcceptDropTextClippingOrPDFDataOrImagesWithDraggingInfo(
        const QMimeData *draggingPasteboard, const QUrl &directory);
    bool _handleAcceptDropImagesWithDraggingInfo(const QMimeData *draggingPasteboard,
                                                 const QUrl &directory);

protected:
    // The widget the drag started in, null for another program's drag.
    virtual const QObject *dragSourceOfDraggingInfo(const QDropEvent *draggingInfo) const;

private:
    QPointer<LHBaseDirectoryDisplayViewController> _directoryViewController;
};

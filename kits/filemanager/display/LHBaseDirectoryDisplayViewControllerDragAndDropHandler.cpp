#include "LHBaseDirectoryDisplayViewControllerDragAndDropHandler.h"

#include "filemanager/model/UrlExtras.h"
#include "filemanager/operations/LHMoveInDraggingContentsAsFiles.h"

#include "platform/text/RichTextCodec.h"

#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QTextDocument>
#include <QWidget>

#include <memory>

namespace {

constexpr const char *DroppedFilesType = "text/uri-list";
constexpr const char *DroppedPlainTextType = "text/plain;charset=utf-8";

bool offersType(const QMimeData *data, const QString &type)
{
    if (data->hasFormat(type))
        return true;
    // X11 offers plain text as "text/plain" as often as with its character set.
    if (type == QLatin1String(DroppedPlainTextType))
        return data->hasText();
    if (type == QLatin1String(DroppedFilesType))
        return data->hasUrls();
    return false;
}

} // namespace

std::unique_ptr<QTextDocument>
LHBaseDirectoryDisplayViewControllerDragAndDropHandler::attributedStringFromPasteboard(
    const QMimeData *data)
{
    if (!data)
        return nullptr;
    auto document = std::make_unique<QTextDocument>();
    if (data->hasFormat(QStringLiteral("text/rtf")) &&
        platform::readRTF(data->data(QStringLiteral("text/rtf")), document.get()).ok)
        return document;
    if (data->hasHtml()) {
        // Qt's own import loads no outside resources.
        document->setHtml(data->html());
        return document;
    }
    if (data->hasText()) {
        document->setPlainText(data->text());
        return document;
    }
    return nullptr;
}

LHBaseDirectoryDisplayViewControllerDragAndDropHandler::
    LHBaseDirectoryDisplayViewControllerDragAndDropHandler(
        LHBaseDirectoryDisplayViewController *directoryViewController)
    : _directoryViewController(directoryViewController)
{ }

LHBaseDirectoryDisplayViewControllerDragAndDropHandler::
    ~LHBaseDirectoryDisplayViewControllerDragAndDropHandler() = default;

QWidget *LHBaseDirectoryDisplayViewControllerDragAndDropHandler::mainControlView() const
{
    return _directoryViewController ? _directoryViewController->mainControlView() : nullptr;
}

LHDirectoryTree::Ptr LHBaseDirectoryDisplayViewControllerDragAndDropHandler::fileTree() const
{
    return _directoryViewController ? _directoryViewController->fileTree() : nullptr;
}

bool LHBaseDirectoryDisplayViewControllerDragAndDropHandler::isInViewOnlyMode() const
{
    return _directoryViewController && _directoryViewController->isInViewOnlyMode();
}

LHFileManagementUndoManager *
LHBaseDirectoryDisplayViewControllerDragAndDropHandler::fileManagementUndoManager() const
{
    return _directoryViewController ? _directoryViewController->fileManagementUndoManager()
                                    : nullptr;
}

platform::Sound LHBaseDirectoryDisplayViewControllerDragAndDropHandler::moveFileSound() const
{
    return _directoryViewController ? _directoryViewController->moveFileSound() : platform::Sound();
}

QUrl LHBaseDirectoryDisplayViewControllerDragAndDropHandler::directoryToPasteFilesIn() const
{
    return _directoryViewController ? _directoryViewController->directoryToPasteFilesIn() : QUrl();
}

QString
LHBaseDirectoryDisplayViewControllerDragAndDropHandler::filemanagerViewControllerContextToken()
    const
{
    return _directoryViewController
        ? _directoryViewController->filemanagerViewControllerContextToken()
        : QString();
}

bool LHBaseDirectoryDisplayViewControllerDragAndDropHandler::allowFileOperationsOnHiddenItems()
    const
{
    return _directoryViewController && _directoryViewController->allowFileOperationsOnHiddenItems();
}

bool LHBaseDirectoryDisplayViewControllerDragAndDropHandler::isShowingHiddenItems() const
{
    if (!_directoryViewController)
        return false;
    const qint64 policy = _directoryViewController->includeHiddenFilesPolicy();
    return policy == 1 || policy == 2;
}

LHSimulatedEventGroups LHBaseDirectoryDisplayViewControllerDragAndDropHandler::
    mappedRemoveEventsWithNotificationTokensForRemovedURLs(const QList<QUrl> &urls) const
{
    return _directoryViewController
        ? _directoryViewController->mappedRemoveEventsWithNotificationTokensForRemovedURLs(urls)
        : LHSimulatedEventGroups();
}

LHSimulatedEventGroups LHBaseDirectoryDisplayViewControllerDragAndDropHandler::
    mappedAddEventsWithNotificationTokensForAddedURLs(const QList<QUrl> &urls) const
{
    return _directoryViewController
        ? _directoryViewController->mappedAddEventsWithNotificationTokensForAddedURLs(urls)
        : LHSimulatedEventGroups();
}

LHSimulatedEventGroups LHBaseDirectoryDisplayViewControllerDragAndDropHandler::
    mappedAddOrRemoveEventsWithNotificationTokensForURLs(
        const QList<QUrl> &urls, const LHSFSEventSenderKeyPtr &senderKey) const
{
    return _directoryViewController
        ? _directoryViewController->mappedAddOrRemoveEventsWithNotificationTokensForURLs(urls,
                                                                                         senderKey)
        : LHSimulatedEventGroups();
}

qint64 LHBaseDirectoryDisplayViewControllerDragAndDropHandler::handleErrorWhenMovingFileFromURL(
    const QUrl &url, const QUrl &directory, const platform::Error &error)
{
    return _directoryViewController
        ? _directoryViewController->handleErrorWhenMovingFileFromURL(url, directory, error)
        : 0;
}

platform::DragOperation
LHBaseDirectoryDisplayViewControllerDragAndDropHandler::dragOperationForCurrentState(
    const QDropEvent *draggingInfo) const
{
    const LHDirectoryTree::Ptr tree = fileTree();
    if (!draggingInfo || !tree || !tree->isRootURLWritable())
        return platform::DragOperationNone;
    if (!isBestPasteboardTypeFromDraggingPasteboardFileURL(draggingInfo->mimeData()))
        return platform::DragOperationCopy;
    const platform::DragOperation sourceMask =
        platform::dragOperationMaskForDropActions(draggingInfo->possibleActions()) &
        (platform::DragOperationCopy | platform::DragOperationMove);
    if (sourceMask == platform::DragOperationCopy)
        return platform::DragOperationCopy;

    QWidget *view = mainControlView();
    const auto *sourceWidget =
        qobject_cast<const QWidget *>(dragSourceOfDraggingInfo(draggingInfo));
    const bool fromOwnView =
        view && sourceWidget && (sourceWidget == view || view->isAncestorOf(sourceWidget));
    platform::DragOperation operation = fromOwnView || isFileOnLocalHardDisk(tree->rootURL())
        ? platform::DragOperationMove
        : platform::DragOperationCopy;
    // Ctrl alone asks for a copy and Shift alone for a move; any other combination asks nothing.
    const Qt::KeyboardModifiers modifiers =
        draggingInfo->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier);
    if (modifiers == Qt::ControlModifier || modifiers == Qt::ShiftModifier) {
        const platform::DragOperation asked = platform::dragOperationMaskForModifiers(
            platform::DragOperationCopy | platform::DragOperationMove, modifiers);
        if (asked == platform::DragOperationCopy || asked == platform::DragOperationMove)
            operation = asked;
    }
    return operation;
}

const QObject *LHBaseDirectoryDisplayViewControllerDragAndDropHandler::dragSourceOfDraggingInfo(
    const QDropEvent *draggingInfo) const
{
    return draggingInfo->source();
}

QString
LHBaseDirectoryDisplayViewControllerDragAndDropHandler::bestPasteboardTypeFromDraggingPasteboard(
    const QMimeData *pasteboard)
{
    if (!pasteboard)
        return {};
    for (const QString &type : LHBaseDirectoryDisplayViewController::preferredDragTypes()) {
        if (offersType(pasteboard, type))
            return type;
    }
    return {};
}

bool LHBaseDirectoryDisplayViewControllerDragAndDropHandler::
    isBestPasteboardTypeFromDraggingPasteboardFileURL(const QMimeData *pasteboard)
{
    return bestPasteboardTypeFromDraggingPasteboard(pasteboard) == QLatin1String(DroppedFilesType);
}

bool LHBaseDirectoryDisplayViewControllerDragAndDropHandler::
    handleAcceptDropTextClippingOrPDFDataOrImagesWithDraggingInfo(
        const QMimeData *draggingPasteboard, const QUrl &directory)
{
    if (directory.isEmpty() || !draggingPasteboard)
        return false;
    const QString best = bestPasteboardTypeFromDraggingPasteboard(draggingPasteboard);
    bool directoryForm = false;
    bool attachmentCheck = false;
    if (best == QLatin1String("text/html")) {
        directoryForm = true;
        attachmentCheck = true;
    } else if (best == QLatin1String("text/rtf") || best == QLatin1String(DroppedPlainTextType)) {
        // Plain text too becomes an RTF document.
    } else if (best == QLatin1String("application/pdf")) {
        savePDFPasteboardItemsInDirectory({draggingPasteboard}, directory, true,
                                          fileManagementUndoManager(),
                                          filemanagerViewControllerContextToken());
        return true;
    } else if (LHBaseDirectoryDisplayViewController::preferredImageDragTypes().contains(best)) {
        return _handleAcceptDropImagesWithDraggingInfo(draggingPasteboard, directory);
    } else {
        return false;
    }

    const std::unique_ptr<QTextDocument> document =
        attributedStringFromPasteboard(draggingPasteboard);
    if (!document)
        return _handleAcceptDropImagesWithDraggingInfo(draggingPasteboard, directory);
    QString text = document->toPlainText();
    if (text.size() != 1)
        text = text.trimmed();
    // A picture dragged alone out of a document arrives as one attachment character.
    if (attachmentCheck && text == QString(QChar(0xFFFC)) &&
        _handleAcceptDropImagesWithDraggingInfo(draggingPasteboard, directory))
        return true;
    saveAttributedStringAsRichTextInDirectory(document.get(), directory, directoryForm, true,
                                              fileManagementUndoManager(),
                                              filemanagerViewControllerContextToken());
    return true;
}

bool LHBaseDirectoryDisplayViewControllerDragAndDropHandler::
    _handleAcceptDropImagesWithDraggingInfo(const QMimeData *draggingPasteboard,
                                            const QUrl &directory)
{
    const QStringList imageTypes = LHBaseDirectoryDisplayViewController::preferredImageDragTypes();
    if (directory.isEmpty() || imageTypes.isEmpty() || !draggingPasteboard)
        return false;
    // A drag on Linux holds one item per type: the first picture type it offers is its item.
    QList<LHDroppedImageRep> reps;
    QStringList types;
    QString type;
    for (const QString &candidate : imageTypes) {
        if (draggingPasteboard->hasFormat(candidate)) {
            type = candidate;
            break;
        }
    }
    if (!type.isEmpty()) {
        const QByteArray data = draggingPasteboard->data(type);
        // The bytes must make a picture; they are saved as they came.
        if (!data.isEmpty() && !QImage::fromData(data).isNull()) {
            reps.append({data, QImage()});
            types.append(type);
        }
    } else if (draggingPasteboard->hasImage()) {
        // A picture that arrived decoded.
        const QImage image = qvariant_cast<QImage>(draggingPasteboard->imageData());
        if (!image.isNull()) {
            reps.append({QByteArray(), image});
            types.append(QStringLiteral("image/png"));
        }
    }
    if (reps.isEmpty())
        return false;
    saveImageRepsAsImageTypesInDirectory(reps, types, directory, true, fileManagementUndoManager(),
                                         filemanagerViewControllerContextToken());
    return true;
}

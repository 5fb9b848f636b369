#include "LHFileManagerColumnBrowserViewControllerDragAndDropHandler.h"

#include "LHFileManagerColumnViewController.h"

LHFileManagerColumnBrowserViewControllerDragAndDropHandler::
    LHFileManagerColumnBrowserViewControllerDragAndDropHandler(
        LHFileManagerColumnBrowserViewController *controller)
    : m_controller(controller)
{ }

LHFileManagerColumnBrowserViewControllerDragAndDropHandler::
    ~LHFileManagerColumnBrowserViewControllerDragAndDropHandler() = default;

LHFileManagerColumnBrowserViewController *
LHFileManagerColumnBrowserViewControllerDragAndDropHandler::columnBrowserViewController() const
{
    return m_controller;
}

std::optional<bool>
LHFileManagerColumnBrowserViewControllerDragAndDropHandler::writeRowsWithIndexes(
    LHFileSystemBrowserView *, const platform::IndexSet &, qint64, QMimeData *)
{
    return std::nullopt;
}

std::optional<Qt::DropActions>
LHFileManagerColumnBrowserViewControllerDragAndDropHandler::sourceOperationMaskForDraggingContext(
    LHFileSystemBrowserView *, Qt::DropActions)
{
    return std::nullopt;
}

std::optional<bool>
LHFileManagerColumnBrowserViewControllerDragAndDropHandler::ignoreModifierKeysForDraggingSession(
    LHFileSystemBrowserView *)
{
    return std::nullopt;
}

std::optional<bool>
LHFileManagerColumnBrowserViewControllerDragAndDropHandler::canDragRowsWithIndexes(
    LHFileSystemBrowserView *, const platform::IndexSet &, qint64)
{
    return std::nullopt;
}

std::optional<QImage>
LHFileManagerColumnBrowserViewControllerDragAndDropHandler::draggingImageForRowsWithIndexes(
    LHFileSystemBrowserView *, const platform::IndexSet &, qint64, QPoint *)
{
    return std::nullopt;
}

std::optional<Qt::DropAction>
LHFileManagerColumnBrowserViewControllerDragAndDropHandler::validateDrop(LHFileSystemBrowserView *,
                                                                         const QMimeData *,
                                                                         qint64 *, qint64 *, int *)
{
    return std::nullopt;
}

std::optional<bool> LHFileManagerColumnBrowserViewControllerDragAndDropHandler::acceptDrop(
    LHFileSystemBrowserView *, const QMimeData *, qint64, qint64, int)
{
    return std::nullopt;
}

void LHFileManagerColumnBrowserViewControllerDragAndDropHandler::draggingSessionEnded(
    LHFileSystemBrowserView *, const QPoint &, Qt::DropAction)
{ }

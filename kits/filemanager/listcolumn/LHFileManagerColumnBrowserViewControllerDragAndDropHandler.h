// The column browser's drag source and drop target: what its rows write to a drag, which
// operations a drag offers, and where and how a drop lands. The column view's controller passes
// every drag question of the browser here unchanged. Main thread.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "filemanager/model/LHFileURLImageBrowserItem.h"

#include "platform/runtime/IndexSet.h"

#include <QImage>
#include <QPointer>

#include <optional>

class LHFileManagerColumnBrowserViewController;
class LHFileSystemBrowserView;
class QMimeData;

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManagerColumnBrowserViewControllerDragAndDropHandler
{
public:
    explicit LHFileManagerColumnBrowserViewControllerDragAndDropHandler(
        LHFileManagerColumnBrowserViewController *controller);
    virtual ~LHFileManagerColumnBrowserViewControllerDragAndDropHandler();

    LHFileManagerColumnBrowserViewController *columnBrowserViewController() const;

    // The browser's drag questions; nullopt leaves the browser's own answer.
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

private:
    QPointer<LHFileManagerColumnBrowserViewController> m_controller;
};

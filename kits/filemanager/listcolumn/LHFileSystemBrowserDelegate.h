// What the column browser asks of its delegate (the directory tree), and what the tree in turn
// forwards to the column view's controller. Optional calls answer std::nullopt (or false from
// their respondsTo…() companion) when not implemented, so that the caller can fall back to the
// documented default.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "filemanager/model/LHFileURLImageBrowserItem.h"

#include "platform/runtime/IndexSet.h"

#include <QImage>
#include <QPoint>

#include <optional>

// The interfaces below pass these types by pointer alone, so forward declarations are enough here.
// An implementer that looks inside a QMimeData or QKeyEvent has to include its header itself.
class LHFileSystemBrowserView;
class LHFileSystemBrowserCell;
class QKeyEvent;
class QMimeData;
class QWidget;

// The browser's own delegate: the platform browser's data and presentation calls plus the
// reload, key and drag hooks of this browser.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileSystemBrowserDelegate
{
public:
    // Virtual, so that deleting an implementer through this interface runs the implementer's own
    // destructor. Its body is not in the header, which lets compilers that follow the Itanium C++
    // ABI keep one vtable in the exporting library.
    virtual ~LHFileSystemBrowserDelegate();

    // Data (required).
    virtual LHFileURLImageBrowserItemPtr rootItemForBrowser(LHFileSystemBrowserView *browser) = 0;
    // The type is qint64, but LHFileSystemBrowserColumnModel narrows its count to int for Qt, so a
    // folder's row count has to fit an int.
    virtual qint64 numberOfChildrenOfItem(LHFileSystemBrowserView *browser,
                                          const LHFileURLImageBrowserItemPtr &item) = 0;
    virtual LHFileURLImageBrowserItemPtr child(LHFileSystemBrowserView *browser, qint64 index,
                                               const LHFileURLImageBrowserItemPtr &item) = 0;
    // The children at `indexes` (those that exist), in order: child() for each by default.
    virtual LHFileURLImageBrowserItemArray
    childrenAtIndexes(LHFileSystemBrowserView *browser, const platform::IndexSet &indexes,
                      const LHFileURLImageBrowserItemPtr &item);
    virtual bool isLeafItem(LHFileSystemBrowserView *browser,
                            const LHFileURLImageBrowserItemPtr &item) = 0;
    // Lets an implementer show a different object from the one it navigates by. The default hands
    // back the same shared item, so both are one.
    virtual LHFileURLImageBrowserItemPtr
    objectValueForItem(LHFileSystemBrowserView *browser, const LHFileURLImageBrowserItemPtr &item)
    {
        return item;
    }

    // Presentation and editing.
    virtual void willDisplayCell(LHFileSystemBrowserView *browser, LHFileSystemBrowserCell *cell,
                                 qint64 row, qint64 column)
    { }
    // Three answers are possible: true allows the edit, false forbids it, and nullopt leaves the
    // decision to the caller. Returning false where no opinion is meant would therefore block
    // editing.
    virtual std::optional<bool> shouldEditItem(LHFileSystemBrowserView *browser,
                                               const LHFileURLImageBrowserItemPtr &item)
    {
        return std::nullopt;
    }
    // setObjectValue() returns nothing and has an empty body by default, so a caller cannot tell
    // from calling it whether a rename was handled. Override both together: with this one left at
    // false, an implemented setter looks absent.
    virtual bool respondsToSetObjectValue() const { return false; }
    virtual void setObjectValue(LHFileSystemBrowserView *browser, const QString &name,
                                const LHFileURLImageBrowserItemPtr &item)
    { }
    // An empty IndexSet is a real answer, meaning that nothing gets selected, and differs from
    // nullopt, which leaves the proposal to the caller. For rows 1 and 2 proposed, an answer of
    // just 2 narrows the selection.
    virtual std::optional<platform::IndexSet>
    selectionIndexesForProposedSelection(LHFileSystemBrowserView *browser,
                                         const platform::IndexSet &proposed, qint64 column)
    {
        return std::nullopt;
    }
    // A returned width replaces suggestedWidth, and even 0.0 counts as an answer because the
    // optional then holds a value. forUserResize tells a resize by the user from one the browser
    // makes itself.
    virtual std::optional<qreal> shouldSizeColumn(LHFileSystemBrowserView *browser, qint64 column,
                                                  bool forUserResize, qreal suggestedWidth)
    {
        return std::nullopt;
    }
    // The widget shown in the preview slot for a selected file; null for none. The browser
    // takes ownership.
    virtual QWidget *previewViewControllerForLeafItem(LHFileSystemBrowserView *browser,
                                                      const LHFileURLImageBrowserItemPtr &item)
    {
        return nullptr;
    }
    // There is no respondsTo companion on this side, so the browser may call it unconditionally;
    // the default ignores the call. The tree's own delegate below does have one for the same
    // event.
    virtual void didChangeLastColumn(LHFileSystemBrowserView *browser, qint64 oldLastColumn,
                                     qint64 newLastColumn)
    { }
    virtual void browserColumnConfigurationDidChange(LHFileSystemBrowserView *browser) { }

    // Hooks of this browser.
    virtual void fileSystemBrowserDidReload(LHFileSystemBrowserView *browser) { }
    // Asked separately because swallowBrowserKeyDownEvent() answers a plain bool, where false can
    // mean either "not implemented" or "key not wanted". An implementer overrides the two
    // together.
    virtual bool respondsToSwallowKeyDownEvent() const { return false; }
    virtual bool swallowBrowserKeyDownEvent(LHFileSystemBrowserView *browser, QKeyEvent *event)
    {
        return false;
    }

    // Dragging.
    virtual std::optional<bool> writeRowsWithIndexes(LHFileSystemBrowserView *browser,
                                                     const platform::IndexSet &rows, qint64 column,
                                                     QMimeData *pasteboard)
    {
        // nullopt leaves the pasteboard untouched and means no opinion, while false is a refusal
        // to write these rows.
        return std::nullopt;
    }
    virtual std::optional<bool> canDragRowsWithIndexes(LHFileSystemBrowserView *browser,
                                                       const platform::IndexSet &rows,
                                                       qint64 column)
    {
        return std::nullopt;
    }
    // offset is an output next to the returned image. The default writes nothing to it, so a
    // caller that reads it after nullopt sees whatever it put there beforehand.
    virtual std::optional<QImage> draggingImageForRowsWithIndexes(LHFileSystemBrowserView *browser,
                                                                  const platform::IndexSet &rows,
                                                                  qint64 column, QPoint *offset)
    {
        return std::nullopt;
    }
    // An empty set of actions is an answer too, one that permits no operation, and must not be
    // confused with nullopt.
    virtual std::optional<Qt::DropActions>
    sourceOperationMaskForDraggingContext(LHFileSystemBrowserView *browser,
                                          Qt::DropActions proposed)
    {
        return std::nullopt;
    }
    virtual std::optional<bool>
    ignoreModifierKeysForDraggingSession(LHFileSystemBrowserView *browser)
    {
        return std::nullopt;
    }
    // row, column and dropOperation are pointers so that the implementer can move the drop to
    // another target while judging it. Qt::IgnoreAction is an explicit refusal; nullopt changes
    // none of the three and leaves the verdict to the caller.
    virtual std::optional<Qt::DropAction> validateDrop(LHFileSystemBrowserView *browser,
                                                       const QMimeData *info, qint64 *row,
                                                       qint64 *column, int *dropOperation)
    {
        return std::nullopt;
    }
    // Takes by value the same three that validateDrop() could change, so at this stage the target
    // can no longer be moved.
    virtual std::optional<bool> acceptDrop(LHFileSystemBrowserView *browser, const QMimeData *info,
                                           qint64 row, qint64 column, int dropOperation)
    {
        return std::nullopt;
    }
    virtual void draggingSessionEnded(LHFileSystemBrowserView *browser, const QPoint &screenPoint,
                                      Qt::DropAction operation)
    { }
};

// What the directory tree forwards to the column view's controller. Only the cell display is
// required; every other call has a "not implemented" answer and the tree supplies the default.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHDirectoryTreeFileSystemBrowserDelegate
{
public:
    virtual ~LHDirectoryTreeFileSystemBrowserDelegate();

    // Pure, so a controller cannot leave it out and the tree can forward each cell without probing
    // first.
    virtual void willDisplayCell(LHFileSystemBrowserView *browser, LHFileSystemBrowserCell *cell,
                                 qint64 row, qint64 column) = 0;
    virtual std::optional<bool> shouldEditItem(LHFileSystemBrowserView *,
                                               const LHFileURLImageBrowserItemPtr &)
    {
        return std::nullopt;
    }
    // Performs the rename; the tree sends it unprobed once the name passed its checks.
    virtual void setObjectValue(LHFileSystemBrowserView *, const QString &,
                                const LHFileURLImageBrowserItemPtr &)
    { }
    virtual bool respondsToBrowserEditingSessionFinished() const { return false; }
    virtual void browserEditingSessionFinished(LHFileSystemBrowserView *) { }
    // The unnamed arguments are, in order, the column, whether the user is resizing, and the
    // suggested width, as in the browser's delegate above.
    virtual std::optional<qreal> shouldSizeColumn(LHFileSystemBrowserView *, qint64, bool, qreal)
    {
        return std::nullopt;
    }
    // Needed because a null widget is a valid answer here, meaning no preview for this file.
    // Without this probe the tree could not tell that from a controller that does not implement
    // the call.
    virtual bool respondsToPreviewViewControllerForLeafItem() const { return false; }
    virtual QWidget *previewViewControllerForLeafItem(LHFileSystemBrowserView *,
                                                      const LHFileURLImageBrowserItemPtr &)
    {
        return nullptr;
    }
    virtual std::optional<bool>
    writeRowsWithIndexes(LHFileSystemBrowserView *, const platform::IndexSet &, qint64, QMimeData *)
    {
        return std::nullopt;
    }
    virtual std::optional<Qt::DropActions>
    sourceOperationMaskForDraggingContext(LHFileSystemBrowserView *, Qt::DropActions)
    {
        return std::nullopt;
    }
    virtual std::optional<bool> ignoreModifierKeysForDraggingSession(LHFileSystemBrowserView *)
    {
        return std::nullopt;
    }
    virtual std::optional<bool> canDragRowsWithIndexes(LHFileSystemBrowserView *,
                                                       const platform::IndexSet &, qint64)
    {
        return std::nullopt;
    }
    virtual std::optional<QImage> draggingImageForRowsWithIndexes(LHFileSystemBrowserView *,
                                                                  const platform::IndexSet &,
                                                                  qint64, QPoint *)
    {
        return std::nullopt;
    }
    // The three pointers are row, column and drop operation, and may be rewritten by the
    // controller as in the browser's delegate.
    virtual std::optional<Qt::DropAction> validateDrop(LHFileSystemBrowserView *, const QMimeData *,
                                                       qint64 *, qint64 *, int *)
    {
        return std::nullopt;
    }
    virtual std::optional<bool> acceptDrop(LHFileSystemBrowserView *, const QMimeData *, qint64,
                                           qint64, int)
    {
        return std::nullopt;
    }
    virtual std::optional<platform::IndexSet>
    selectionIndexesForProposedSelection(LHFileSystemBrowserView *, const platform::IndexSet &,
                                         qint64)
    {
        return std::nullopt;
    }
    // A void call cannot report that it is unimplemented, so each of the void notifications from
    // here on is paired with a probe that has to be overridden along with it.
    virtual bool respondsToFileSystemBrowserDidReload() const { return false; }
    virtual void fileSystemBrowserDidReload(LHFileSystemBrowserView *) { }
    virtual bool respondsToDraggingSessionEnded() const { return false; }
    virtual void draggingSessionEnded(LHFileSystemBrowserView *, const QPoint &, Qt::DropAction) { }
    // Folds into one optional what the browser's delegate splits in two: nullopt stands for
    // respondsToSwallowKeyDownEvent() being false, while false means the controller saw the key
    // and did not take it.
    virtual std::optional<bool> swallowBrowserKeyDownEvent(LHFileSystemBrowserView *, QKeyEvent *)
    {
        return std::nullopt;
    }
    virtual bool respondsToDidChangeLastColumn() const { return false; }
    virtual void didChangeLastColumn(LHFileSystemBrowserView *, qint64, qint64) { }
    virtual bool respondsToBrowserColumnConfigurationDidChange() const { return false; }
    virtual void browserColumnConfigurationDidChange(LHFileSystemBrowserView *) { }
};

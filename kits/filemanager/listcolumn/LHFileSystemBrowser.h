// The column view's control: a horizontally scrolling row of columns, each listing the children
// of one folder, with a resize grip per column and a preview slot after the last one when a file
// is selected. Its delegate (the directory tree) answers the data questions; the browser adds
// reload notices, rename protection, its own up and down arrows, and the column lookups the
// column view needs.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "LHFileSystemBrowserCell.h"
#include "LHFileSystemBrowserDelegate.h"

#include "filemanager/display/LHBaseDirectoryDisplayViewController.h"
#include "filemanager/model/LHColumnBrowserViewWidthRestore.h"
#include "filemanager/model/LHDirectoryDisplayServices.h"

#include "platform/runtime/IndexSet.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <mutex>

class QHBoxLayout;
class QKeyEvent;
class QLineEdit;
class QDropEvent;
class QMenu;
class QScrollArea;
class LHFileSystemBrowserColumn;

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileSystemBrowserView
    : public QWidget,
      public LHFileSystemBrowser,
      public LHDirectoryDisplayViewControllerMainUserInterfaceControl
{
    Q_OBJECT

public:
    explicit LHFileSystemBrowserView(QWidget *parent = nullptr);
    ~LHFileSystemBrowserView() override;

    // Held weakly.
    std::shared_ptr<LHFileSystemBrowserDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::weak_ptr<LHFileSystemBrowserDelegate> &delegate);

    LHBaseDirectoryDisplayViewController *directoryViewController() const override
    {
        return m_directoryViewController;
    }
    void setDirectoryViewController(LHBaseDirectoryDisplayViewController *controller)
    {
        m_directoryViewController = controller;
    }

    // Row height of every column (the column controller sets font size + 6).
    int rowHeight() const { return m_rowHeight; }
    void setRowHeight(int height);

    // ---- the platform browser's calls ----
    void loadColumnZero() override;
    void reloadColumn(qint64 column) override;
    qint64 lastColumn() const { return qint64(m_columns.size()) - 1; }
    qint64 selectedColumn() const;
    qint64 selectedRowInColumn(qint64 column) const;
    platform::IndexSet selectedRowIndexesInColumn(qint64 column) const;
    void selectRowIndexes(const platform::IndexSet &rows, qint64 column);
    void selectRow(qint64 row, qint64 column);
    LHFileURLImageBrowserItemPtr parentForItemsInColumn(qint64 column) const;
    LHFileURLImageBrowserItemPtr itemAtRow(qint64 row, qint64 column) const;
    // The items at `rows` of `column` (those that exist), in row order.
    LHFileURLImageBrowserItemArray itemsAtRowIndexes(const platform::IndexSet &rows,
                                                     qint64 column) const;
    qint64 numberOfRowsInColumn(qint64 column) const;
    QRect frameOfColumn(qint64 column) const;
    QRect frameOfRow(qint64 row, qint64 column) const;
    qint64 firstVisibleColumn() const;
    qint64 lastVisibleColumn() const;
    qint64 clickedColumn() const { return m_clickedColumn; }
    qint64 clickedRow() const { return m_clickedRow; }
    void scrollColumnToVisible(qint64 column);
    void scrollRowToVisible(qint64 row, qint64 column);
    void editItemAtIndexPath(qint64 row, qint64 column, bool select);
    qreal widthOfColumn(qint64 column) const;
    void setWidthOfColumn(qreal width, qint64 column);
    // The widget in the preview slot; null when none is shown.
    QWidget *previewWidget() const;
    // The list view of a column (for focus and tests); null for none.
    QWidget *columnListView(qint64 column) const;
    // The rename editor while one is open.
    QLineEdit *fieldEditor() const { return m_editor; }
    // The tip of a row whose name is cut, showing the whole name as plain text; empty when the
    // name fits.
    QString expansionToolTipForRow(qint64 row, qint64 column);
    QImage draggingImageForRowsWithIndexes(const platform::IndexSet &rows, qint64 column,
                                           QPoint *offset) const;
    // Drop positions: on a row, or above it (between it and the row before).
    enum DropOperation : int { DropOn = 0, DropAbove = 1 };
    // The drag event the delegate is being asked about, its position in this browser's
    // coordinates; null outside the delegate's drop calls.
    const QDropEvent *currentDraggingInfo() const { return m_currentDraggingInfo; }

    // The target-action pair of the platform browser: a click on a row and a double click.
    void setAction(std::function<void()> action) { m_action = std::move(action); }
    void setDoubleAction(std::function<void()> action) { m_doubleAction = std::move(action); }
    void sendAction();
    void sendDoubleAction();
    // Shown for a right click on no row.
    QMenu *menu() const { return m_menu; }
    void setMenu(QMenu *menu) { m_menu = menu; }

    // ---- additions of this browser ----
    bool inEditingSession() const override;
    void setInEditingSession(bool editing);
    bool
    controllerShouldAbortEditingSessionBrowserBecauseEditingGoodsArePrivateAPIButWeWillNotLetNSBrowserLimitationsDestroyUs()
        const;
    void doCheckIfWeShouldMarkEditingSessionAbortion();
    // Escape: drops a rename under way; nothing otherwise.
    void cancelOperation();
    // The browser's key handling: the delegate's filter, then the arrows; true when consumed.
    bool handleKeyDown(QKeyEvent *event);
    bool interpretKeyEvents(const QList<QKeyEvent *> &events);

    qint64 parentColumnForItemIsEqualCompare(const LHFileURLImageBrowserItemPtr &item) const;
    qint64 parentColumnForItemIsEqualCompare(const LHFileURLImageBrowserItemPtr &item,
                                             bool searchBackward) const;
    qint64 columnIndexForParentItemIsEqualCompare(const LHFileURLImageBrowserItemPtr &item) const;
    qint64
    columnIndexForParentItemPointerCompare(const LHFileURLImageBrowserItemPtr &item) const override;
    qint64 parentColumnForItem(const LHFileURLImageBrowserItemPtr &item,
                               bool exposeByForcingSelectionIfNecessary);
    qint64 columnIndexForPoint(const QPoint &point) const;
    qreal totalWidthOfVisibleColumns() const;
    QList<LHColumnBrowserViewWidthRestore> allColumnWidths() const;
    void clearBrowserSelectionInLastBranchColumn();
    platform::IndexSet getSelectedRowsForIndexesInLastBranchColumn() const;
    void forceReloadEveryColumnAndInvalidateChildrenCache(bool invalidate) override;

    void setHidden(bool hidden) override { QWidget::setHidden(hidden); }
    bool isHidden() const override { return QWidget::isHidden(); }

    // For the columns and their cells.
    LHFileSystemBrowserCell *cellForRow(qint64 row, qint64 column);
    // The cell already made for that row, not filled again; null when none was made.
    LHFileSystemBrowserCell *loadedCellAtRow(qint64 row, qint64 column) const;
    void columnSelectionChanged(LHFileSystemBrowserColumn *column);
    void columnClicked(LHFileSystemBrowserColumn *column, qint64 row);
    void editorCreated(LHFileSystemBrowserColumn *column, qint64 row, QLineEdit *editor);
    void editorCommitted(LHFileSystemBrowserColumn *column, qint64 row, const QString &text);
    void editorClosed();
    void preselectNameInEditor();
    void startDragFromColumn(LHFileSystemBrowserColumn *column);
    qint64 indexOfColumn(const LHFileSystemBrowserColumn *column) const;
    void columnResizedByUser(LHFileSystemBrowserColumn *column, qreal width);
    // Asks the delegate about a drag over `column` at `point` (the column list's viewport), and
    // on a drop carries it out with the position the delegate settled on; the drag's answer.
    Qt::DropAction dragOverColumn(LHFileSystemBrowserColumn *column, const QDropEvent *event,
                                  const QPoint &point, bool drop);

private:
    LHFileSystemBrowserColumn *addColumn(const LHFileURLImageBrowserItemPtr &parent);
    void addPreviewColumn(const LHFileURLImageBrowserItemPtr &leaf, QWidget *preview);
    void removeColumnsAfter(qint64 column);
    void updateColumnsAfterSelectionIn(qint64 column);
    void applySelection(qint64 column, const platform::IndexSet &rows);
    void notifyLastColumnChange(qint64 oldLast);
    void notifyDidReload();
    void commitOpenEditor();
    // How a width for a column is taken: as given, or as a proposal the delegate may change (for
    // a new column, or for one the user is resizing).
    enum class ColumnSizing { AsGiven, Proposed, UserResize };
    // The one place a column's width is set.
    void sizeColumn(LHFileSystemBrowserColumn *column, qreal width, ColumnSizing sizing);

    std::weak_ptr<LHFileSystemBrowserDelegate> m_delegate;
    QPointer<LHBaseDirectoryDisplayViewController> m_directoryViewController;
    QScrollArea *m_scrollArea = nullptr;
    QWidget *m_strip = nullptr;
    QHBoxLayout *m_stripLayout = nullptr;
    QList<LHFileSystemBrowserColumn *> m_columns;
    int m_rowHeight = 19;
    qint64 m_clickedColumn = -1;
    qint64 m_clickedRow = -1;
    bool m_isForceReloadingEveryColumnOperationInProgress = false;
    bool m_applyingSelection = false;
    mutable std::mutex m_editingLock;
    bool m_inEditingSession = false;
    bool m_abortEditing = false;
    QPointer<QLineEdit> m_editor;
    std::function<void()> m_action;
    std::function<void()> m_doubleAction;
    QPointer<QMenu> m_menu;
    QPointer<LHFileSystemBrowserColumn> m_editorColumn;
    qint64 m_editorRow = -1;
    bool m_editorCommitted = false;
    const QDropEvent *m_currentDraggingInfo = nullptr;
};

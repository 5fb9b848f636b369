// The list view's outline: a QTreeView over the directory tree's outline model with the list's
// seven columns. It adds what a file manager's list needs on top of the plain tree view: sort
// indicators that follow the arrange policy, renaming a row in place (a click on the row that
// was already selected, or Return), frozen scrolling while a rename runs, context clicks on empty
// space for the controller, left and right arrows for the cover-flow strip, selection helpers
// and a notification after every reload. Main thread.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "filemanager/model/LHDirectoryDisplayServices.h"
#include "filemanager/model/LHFileURLImageBrowserItem.h"

#include "platform/desktop/LiveScroll.h"
#include "platform/runtime/IndexSet.h"

#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTreeView>

#include <vector>

class QMenu;
class QMimeData;
class QTimer;
class LHDirectoryTreeOutlineDataSource;
class LHFileManagerListOutlineView;

// Posted on the default centre after every reload of the outline; the object is the outline view
// (an LHFileManagerListOutlineView pointer), no user info.
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char
    LHFileManagerListOutlineViewDidReloadDataNotification[];

// The column identifier of an arrange policy (1-7 ascending, 21-27 descending); null for every
// other value.
LHFILEMANAGERAPPLICATIONKIT_EXPORT QString LHTableColumnIdentifierForArrangePolicy(qint64 policy);

// What the outline asks of its data source about renaming and drops. Each call has a
// respondsTo…() companion; where it answers false the outline uses its default.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManagerListOutlineViewDataSource
{
public:
    virtual ~LHFileManagerListOutlineViewDataSource();

    virtual bool respondsToShouldBeginEditingTitle() const { return false; }
    virtual bool outlineViewShouldBeginEditingTitleForRowAtIndex(LHFileManagerListOutlineView *,
                                                                 qint64)
    {
        return false;
    }
    virtual bool respondsToCommitEditingTitle() const { return false; }
    virtual bool outlineViewCommitEditingTitleForRowAtIndex(LHFileManagerListOutlineView *,
                                                            const QString &, qint64)
    {
        return false;
    }
    virtual bool respondsToFinishedEditingTitle() const { return false; }
    virtual void
    outlineViewFinishedEditingTitleForRowAtIndexDidCommit(LHFileManagerListOutlineView *, qint64,
                                                          bool)
    { }
    virtual bool respondsToIdentifierForEditableColumn() const { return false; }
    // Null for none.
    virtual QString outlineViewIdentifierForEditableColumnForSelectedRowWithReturnKeyPress(
        LHFileManagerListOutlineView *, qint64)
    {
        return {};
    }
    virtual bool respondsToConcludeDragOperation() const { return false; }
    virtual void outlineViewConcludeDragOperation(LHFileManagerListOutlineView *) { }
    virtual bool respondsToDraggingEnded() const { return false; }
    virtual void outlineViewDraggingEnded(LHFileManagerListOutlineView *) { }
};

// What the outline asks of the list view controller. Each call has a respondsTo…() companion.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManagerListOutlineViewDelegate
{
public:
    virtual ~LHFileManagerListOutlineViewDelegate();

    // The context menu for a click on the view; null shows none.
    virtual bool respondsToMenuForEvent() const { return false; }
    virtual QMenu *menuForEventListOutlineView(const QContextMenuEvent *,
                                               LHFileManagerListOutlineView *)
    {
        return nullptr;
    }
    // A right or Meta click on no row; the event goes no further.
    virtual bool respondsToBackgroundWasRightClicked() const { return false; }
    virtual void outlineViewBackgroundWasRightClickedWithEvent(LHFileManagerListOutlineView *,
                                                               const QMouseEvent *)
    { }
    // True ends the key's handling.
    virtual bool respondsToSwallowKeyDown() const { return false; }
    virtual bool swallowOutlineViewKeyDownEvent(LHFileManagerListOutlineView *, const QKeyEvent *)
    {
        return false;
    }
    virtual bool respondsToCoverFlowDidDoubleClick() const { return false; }
    virtual void outlineViewCoverFlowDidDoubleClickItemAtRowIndex(LHFileManagerListOutlineView *,
                                                                  qint64)
    { }
    // A header click; the controller turns it into an arrange policy
    // (arrangeFilesPolicyForClickedTableColumn()) when the policy may change.
    virtual void outlineViewDidClickTableColumn(LHFileManagerListOutlineView *, const QString &) { }
    // The rows a selection made by the user may hold, out of those proposed; selections made by
    // code are not asked.
    virtual bool respondsToSelectionIndexesForProposedSelection() const { return false; }
    virtual platform::IndexSet
    outlineViewSelectionIndexesForProposedSelection(LHFileManagerListOutlineView *,
                                                    const platform::IndexSet &proposed)
    {
        return proposed;
    }
    // Whether a folder row may open under a drag that hovers over it.
    virtual bool outlineViewShouldExpandItem(LHFileManagerListOutlineView *,
                                             const LHFileURLImageBrowserItemPtr &)
    {
        return true;
    }
    // The rows' items that were expanded or collapsed.
    virtual void outlineViewItemDidExpandOrCollapse(LHFileManagerListOutlineView *) { }
};

// The cover-flow strip's binder as the outline drives it; the cover-flow view supplies it.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManagerOutlineViewCoverFlowBinding
{
public:
    virtual ~LHFileManagerOutlineViewCoverFlowBinding();

    virtual bool isCoverFlowViewHidden() const = 0;
    virtual bool isCoverFlowViewVertical() const = 0;
    virtual void attemptToNudgeCoverFlowViewLeft() = 0;
    virtual void attemptToNudgeCoverFlowViewRight() = 0;
    virtual void forceReloadCoverFlow() = 0;
    virtual void informCoverFlowOfDirectoryChangeEvent() = 0;
    virtual void setShowCoverFlowProgress(bool show) = 0;
    virtual qint64 numberOfItemsInCoverFlowView() const = 0;
    virtual bool darkModeEnabledForCoverFlow() const = 0;
    virtual void setDarkModeEnabledForCoverFlow(bool enabled) = 0;
    virtual void setDirectoryViewController(LHDirectoryTreeDisplayController *) { }
};

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManagerListOutlineView
    : public QTreeView,
      public LHDirectoryTreeListOutlineView
{
    Q_OBJECT
    Q_PROPERTY(bool inEditingSession READ inEditingSession NOTIFY inEditingSessionChanged)

public:
    // The list's columns, in order; each column's identifier is its title.
    static QStringList columnIdentifiers();
    static constexpr const char *NameColumnIdentifier = "Name";
    // The title starts after the icon, which is as wide as the row is high, and its margins.
    static constexpr int TitleInsetBeyondRowHeight = 6;

    explicit LHFileManagerListOutlineView(QWidget *parent = nullptr);
    ~LHFileManagerListOutlineView() override;

    LHFileManagerListOutlineViewDataSource *listDataSource() const { return m_listDataSource; }
    void setListDataSource(LHFileManagerListOutlineViewDataSource *source)
    {
        m_listDataSource = source;
    }
    LHFileManagerListOutlineViewDelegate *listDelegate() const { return m_listDelegate; }
    void setListDelegate(LHFileManagerListOutlineViewDelegate *delegate)
    {
        m_listDelegate = delegate;
    }
    LHFileManagerOutlineViewCoverFlowBinding *coverFlowDataBinder() const { return m_binder; }
    void setCoverFlowDataBinder(LHFileManagerOutlineViewCoverFlowBinding *binder)
    {
        m_binder = binder;
    }

    // --- what the directory tree asks ---
    void reloadData() override;
    void reloadItem(const LHFileURLImageBrowserItemPtr &item, bool reloadChildren) override;
    void reloadDataAndAttemptToPreserveSelectedItems() override;
    bool hasDraggingSession() const override { return m_hasDraggingSession; }
    bool inEditingSession() const override { return m_inEditingSession; }
    LHDirectoryTreeDisplayController *directoryViewController() const override;
    void setDirectoryViewController(LHDirectoryTreeDisplayController *controller);
    void setDataSource(QAbstractItemModel *dataSource) override;
    qint64 rowForItem(const LHFileURLImageBrowserItemPtr &item) const override;
    bool isItemExpanded(const LHFileURLImageBrowserItemPtr &item) const override;
    void beginUpdates() override { }
    void endUpdates() override { }
    void insertItemsAtIndexesInParent(const platform::IndexSet &indexes,
                                      const LHFileURLImageBrowserItemPtr &parent) override;
    qint64 numberOfRows() const override;
    platform::IndexSet selectedRowIndexes() const override;
    void setHidden(bool hidden) override { QTreeView::setHidden(hidden); }
    bool isHidden() const override { return QTreeView::isHidden(); }
    bool isHiddenOrHasHiddenAncestor() const override;
    bool isWindowFirstResponderATextFieldOrTextView() const override;
    void makeFirstResponder() override { setFocus(Qt::OtherFocusReason); }

    // --- rows ---
    LHFileURLImageBrowserItemPtr itemAtRow(qint64 row) const;
    // The item of the row holding the item's row; null at the top level or without a row.
    LHFileURLImageBrowserItemPtr parentForItem(const LHFileURLImageBrowserItemPtr &item) const;
    // The index of a row in the given column; invalid when out of range.
    QModelIndex indexForRow(qint64 row, int column = 0) const;
    // -1 when the point (viewport coordinates) is on no row.
    qint64 rowAtPoint(const QPoint &point) const;
    LHFileURLImageBrowserItemArray selectedItems() const;
    LHFileURLImageBrowserItemArray itemsAtIndexes(const platform::IndexSet &rows) const;
    // The selected items without those inside another selected item.
    LHFileURLImageBrowserItemArray selectedItemsForTrashing() const;
    // Replaces the selection by these rows, without scrolling.
    void selectRowIndexes(const platform::IndexSet &rows);
    void attemptToSelectItems(const LHFileURLImageBrowserItemArray &items);
    platform::IndexSet visibleRowIndexes() const;

    // --- columns ---
    // -1 when there is none.
    int columnIndexForColumnWithIdentifier(const QString &identifier) const;
    QString identifierOfColumn(int column) const;
    // Redraws one cell; nothing for an item without a row or an unknown column.
    void reloadItemJustForColumnWithIdentifier(const LHFileURLImageBrowserItemPtr &item,
                                               const QString &identifier);

    // --- renaming ---
    bool startTitleEditingSessionForRow(qint64 row);
    // The open title editor; null outside a rename.
    QLineEdit *titleEditor() const { return m_editor; }
    // The area of a row's title in viewport coordinates.
    QRect titleRectForRow(qint64 row) const;

    // Every row's height; 0 leaves it to the style.
    int rowHeight() const { return m_rowHeight; }
    void setRowHeight(int height);

    // --- scrolling ---
    // Held scroll bars and wheel gestures; its signals tell the row loader when to hold back.
    platform::LiveScroll *liveScroll() const { return m_liveScroll; }
    bool scrollingEnabled() const { return m_scrollingEnabled; }
    void setScrollingEnabled(bool enabled);

    // --- arrange policy and header ---
    qint64 arrangeFilesPolicy() const { return m_arrangeFilesPolicy; }
    bool isCurrentArrangeInAscendingOrder() const { return m_ascending; }
    bool isCurrentArrangeInDescendingOrder() const { return m_descending; }
    void syncTableHeaderStateWithArrangeFilesPolicy(qint64 policy);
    qint64 arrangeFilesPolicyForClickedTableColumn(const QString &identifier) const;
    bool lowerTableHeaderViewOpacity() const { return m_lowerHeaderOpacity; }
    void setLowerTableHeaderViewOpacity(bool lower);
    bool darkModeEnabled() const;
    void setDarkModeEnabled(bool enabled);

    // --- cover flow ---
    void forceReloadCoverFlow();
    void informCoverFlowOfDirectoryChangeEvent();
    bool showCoverFlowProgress() const { return m_showCoverFlowProgress; }
    void setShowCoverFlowProgress(bool show);
    bool didCoverFlowGetDirtied() const;
    void outlineViewCoverFlowBinderDetectedDoubleClickOnCurrentCoverflowItemAtIndex(qint64 index);

    // The drag this list started and that is running; null otherwise.
    const QMimeData *draggingPasteboard() const { return m_draggingPasteboard; }

    // The rows selected when the last mouse press arrived.
    platform::IndexSet selectedRowIndexesCapturedInMouseDown() const { return m_capturedSelection; }
    // True while the rows are being painted, until rowsPainted().
    bool isPaintingRows() const { return m_paintingRows; }

    // A folder row held under a drag opens after a moment; a drop or a drag that leaves stops it.
    // The list's controller handles drags itself and passes their positions on.
    void springLoadFolderAt(const QPoint &viewportPoint);
    void stopSpringLoading();

    // The row under the last mouse press or double click; -1 for none.
    qint64 clickedRow() const { return m_clickedRow; }

Q_SIGNALS:
    void inEditingSessionChanged(bool editing);
    void rowsPainted();
    // A double click outside a rename (the list's double action); clickedRow() tells where.
    void doubleAction();

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                 const QModelIndex &index) const override;
    void paintEvent(QPaintEvent *event) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;

public:
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    // Select-all by the user: rows the delegate refuses stay out.
    void selectAll() override;

private:
    LHDirectoryTreeOutlineDataSource *outlineModel() const;
    const std::vector<QModelIndex> &rows() const;
    void invalidateRows() { m_rowsValid = false; }
    // True when no row is open: a row's number is then its top-level row.
    bool rowsAreFlat() const;
    qint64 rowOfIndex(const QModelIndex &index) const;
    void postReloadNotification();
    bool beginEditingSessionForRow(qint64 row);
    bool shouldBeginEditingRow(qint64 row);
    // A click on the selected row's title renames it only once the double-click interval passed
    // without another click: the first click of a double click must not start a rename.
    void scheduleRenameAfterClickOnRow(qint64 row);
    void cancelScheduledRename();
    void renameAfterClickIntervalPassed();
    // Ends a rename: commits the text or puts the title back, then always clears the editing
    // state and releases scrolling.
    void endEditingSession(bool commit);
    void applySortIndicator();
    // Takes out of the selection the rows the delegate refuses in a selection by the user.
    void filterUserSelection();
    // Where a row's title starts, from the left of its Name cell.
    int titleInset(const QRect &cellRect) const;
    void headerSectionClicked(int section);

    LHFileManagerListOutlineViewDataSource *m_listDataSource = nullptr;
    LHFileManagerListOutlineViewDelegate *m_listDelegate = nullptr;
    LHFileManagerOutlineViewCoverFlowBinding *m_binder = nullptr;
    LHWeakViewReference<LHDirectoryTreeDisplayController> m_directoryViewController;

    mutable std::vector<QModelIndex> m_rows;
    mutable QHash<const void *, qint64> m_rowOfItem;
    mutable bool m_rowsValid = false;
    // Rows opened by the user or by code; numberOfRows() counts their children.
    QSet<QPersistentModelIndex> m_expandedIndexes;

    platform::IndexSet m_capturedSelection;
    bool m_pressWasDoubleClick = false;
    qint64 m_clickedRow = -1;
    bool m_inEditingSession = false;
    bool m_hasDraggingSession = false;
    bool m_scrollingEnabled = true;
    int m_heldHorizontal = 0;
    int m_heldVertical = 0;
    bool m_showCoverFlowProgress = false;
    bool m_lowerHeaderOpacity = false;
    bool m_darkMode = false;
    int m_rowHeight = 0;
    qint64 m_arrangeFilesPolicy = 0;
    bool m_ascending = false;
    bool m_descending = false;

    platform::LiveScroll *m_liveScroll = nullptr;
    const QMimeData *m_draggingPasteboard = nullptr;
    QTimer *m_springLoadTimer = nullptr;
    QPersistentModelIndex m_springLoadIndex;
    QTimer *m_renameAfterClickTimer = nullptr;
    QPersistentModelIndex m_renameAfterClickIndex;

    QPointer<QLineEdit> m_editor;
    QPersistentModelIndex m_editedIndex;
    QString m_titleBeforeEditing;
    bool m_endingEdit = false;
    bool m_paintingRows = false;
};

// The sidebar's outline: a tree of sections and their rows over the sidebar's own model. It asks
// its data source for the rows, hands context menus, reloads, expansion, selection, eject clicks
// and drags to its delegate, keeps the right-click highlight and speaks of rows as the flat list
// the user sees (row 0 is the first section's header).
#pragma once

#include "LHSidebarFileManagerListProtocols.h"
#include "LHSidebarOutlineCellView.h"
#include "lhfilemanagerapplicationkit_export.h"

#include "platform/desktop/DragOperations.h"

#include <QPointer>
#include <QSet>
#include <QTreeView>

#include <memory>

class QDropEvent;
class QMenu;
class QMimeData;
class LHSidebarFileManagerOutlineView;

// A row of the outline: a section, a list item or the placeholder; null stands for the root.
using LHSidebarOutlineItem = std::shared_ptr<LHSidebarFileManagerListMember>;

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHSidebarFileManagerOutlineViewDataSource
{
public:
    virtual ~LHSidebarFileManagerOutlineViewDataSource() = default;

    virtual qint64 numberOfChildrenOfItem(LHSidebarFileManagerOutlineView *outlineView,
                                          const LHSidebarOutlineItem &item) = 0;
    virtual LHSidebarOutlineItem childOfItem(LHSidebarFileManagerOutlineView *outlineView,
                                             qint64 index, const LHSidebarOutlineItem &item) = 0;
    virtual bool isItemExpandable(LHSidebarFileManagerOutlineView *outlineView,
                                  const LHSidebarOutlineItem &item) = 0;

    // Drags: all answer "nothing" unless overridden.
    virtual QMimeData *pasteboardWriterForItem(LHSidebarFileManagerOutlineView *,
                                               const LHSidebarOutlineItem &)
    {
        return nullptr;
    }
    virtual void draggingSessionWillBegin(LHSidebarFileManagerOutlineView *,
                                          const QList<LHSidebarOutlineItem> &)
    { }
    virtual void draggingSessionEnded(LHSidebarFileManagerOutlineView *, Qt::DropAction) { }
    // May retarget the drop (item, index).
    virtual platform::DragOperation validateDrop(LHSidebarFileManagerOutlineView *,
                                                 const QDropEvent *, LHSidebarOutlineItem &,
                                                 qint64 &)
    {
        return platform::DragOperationNone;
    }
    virtual bool acceptDrop(LHSidebarFileManagerOutlineView *, const QDropEvent *,
                            const LHSidebarOutlineItem &, qint64)
    {
        return false;
    }
};

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHSidebarFileManagerOutlineViewDelegate
{
public:
    virtual ~LHSidebarFileManagerOutlineViewDelegate() = default;

    virtual QMenu *menuForEventSidebarOutlineView(const QPoint &position,
                                                  LHSidebarFileManagerOutlineView *outlineView) = 0;
    virtual void menuDidClose(QMenu *menu) = 0;
    virtual void sidebarOutlineViewDidReloadData(LHSidebarFileManagerOutlineView *outlineView) = 0;
    virtual void sidebarOutlineViewDidEndUpdates(LHSidebarFileManagerOutlineView *outlineView) = 0;

    virtual qreal heightOfRowByItem(LHSidebarFileManagerOutlineView *outlineView,
                                    const LHSidebarOutlineItem &item) = 0;
    virtual bool shouldSelectItem(LHSidebarFileManagerOutlineView *outlineView,
                                  const LHSidebarOutlineItem &item) = 0;
    // Sets the data cell up for a list item's row (icon, title, eject button, alpha).
    virtual void configureDataCellForItem(LHSidebarFileManagerOutlineView *outlineView,
                                          LHSidebarOutlineCellView &cell,
                                          const LHSidebarOutlineItem &item) = 0;
    virtual void outlineViewSelectionDidChange(LHSidebarFileManagerOutlineView *outlineView) = 0;
    virtual void outlineViewItemDidExpand(LHSidebarFileManagerOutlineView *outlineView,
                                          const LHSidebarOutlineItem &item) = 0;
    virtual void outlineViewItemDidCollapse(LHSidebarFileManagerOutlineView *outlineView,
                                            const LHSidebarOutlineItem &item) = 0;
    virtual void ejectMountedVolumeRowViewButtonClicked(qint64 row) = 0;
};

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHSidebarFileManagerOutlineView : public QTreeView
{
    Q_OBJECT

public:
    static constexpr const char *FavoriteMimeType = "application/x-quillbox-sidebar-favorite";

    explicit LHSidebarFileManagerOutlineView(QWidget *parent = nullptr);
    ~LHSidebarFileManagerOutlineView() override;

    LHSidebarFileManagerOutlineViewDataSource *outlineDataSource() const { return m_dataSource; }
    void setOutlineDataSource(LHSidebarFileManagerOutlineViewDataSource *dataSource);
    LHSidebarFileManagerOutlineViewDelegate *outlineDelegate() const { return m_delegate; }
    void setOutlineDelegate(LHSidebarFileManagerOutlineViewDelegate *delegate);

    // Rows as the user sees them, sections and the rows of expanded sections.
    qint64 numberOfRows() const;
    LHSidebarOutlineItem itemAtRow(qint64 row) const;
    qint64 rowForItem(const LHSidebarOutlineItem &item) const;
    qint64 rowForItem(const LHSidebarFileManagerListMember *item) const;
    LHSidebarOutlineItem parentForItem(const LHSidebarOutlineItem &item) const;
    qint64 rowAtPoint(const QPoint &viewportPoint) const;
    QRect rectOfRow(qint64 row) const;
    qint64 selectedRow() const;
    QList<qint64> selectedRowIndexes() const;
    // Selects exactly `rows` (none for an empty list).
    void selectRowIndexes(const QList<qint64> &rows);
    LHSidebarOutlineItem currentSelectedItemOrNil() const;

    bool isItemExpanded(const LHSidebarOutlineItem &item) const;
    void expandItem(const LHSidebarOutlineItem &item);
    void collapseItem(const LHSidebarOutlineItem &item);

    // Reads every row again from the data source; expanded sections stay expanded. Clears the
    // right-click highlight and tells the delegate.
    void reloadData();
    // Redraws the row of `item` with what its data cell says now.
    void reloadItem(const LHSidebarOutlineItem &item);
    void reloadDataAndAttemptToPreserveSelectedItem();
    // Changes between these two are shown at once at their end.
    void beginUpdates();
    void endUpdates();

    qreal intercellSpacingHeight() const { return m_intercellSpacingHeight; }
    void setIntercellSpacingHeight(qreal spacing);

    // The row (an item's data cell) under a point of the viewport, or -1; header and placeholder
    // rows have no data cell.
    qint64 outlineCellRowForPoint(const QPoint &viewportPoint) const;
    LHSidebarOutlineItem highlightRightClickedItem() const { return m_highlightRightClickedItem; }
    void setHighlightRightClickedItem(const LHSidebarOutlineItem &item);

    // The data cell as the delegate lays out the row (frame in the row's coordinates).
    LHSidebarOutlineCellView cellViewForRow(qint64 row) const;
    qint64 hoveredEjectButtonRow() const { return m_hoveredEjectRow; }

    // Where a drag over `viewportPoint` would drop: (item, child index), index -1 meaning on the
    // item; a null item is the top level.
    std::pair<LHSidebarOutlineItem, qint64> proposedDropForPoint(const QPoint &viewportPoint) const;
    // The accepted drop target shown while a drag hovers (null item, index -2 when none).
    std::pair<LHSidebarOutlineItem, qint64> dropTarget() const { return m_dropTarget; }

    // For the item delegate.
    bool isDarkAppearance() const;
    QModelIndex indexForItem(const LHSidebarOutlineItem &item) const;
    LHSidebarOutlineItem itemForIndex(const QModelIndex &index) const;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void selectionChanged(const QItemSelection &selected,
                          const QItemSelection &deselected) override;

private:
    class Model;
    class ItemDelegate;

    void applyExpansion();
    bool validateDrag(QDropEvent *event);
    void setDropTarget(const std::pair<LHSidebarOutlineItem, qint64> &target);

    Model *m_model = nullptr;
    ItemDelegate *m_itemDelegate = nullptr;
    LHSidebarFileManagerOutlineViewDataSource *m_dataSource = nullptr;
    LHSidebarFileManagerOutlineViewDelegate *m_delegate = nullptr;
    // Sections by identity, so that their state outlives a reload.
    QSet<const LHSidebarFileManagerListMember *> m_expandedSections;
    LHSidebarOutlineItem m_highlightRightClickedItem;
    qreal m_intercellSpacingHeight = 0;
    qint64 m_hoveredEjectRow = -1;
    int m_updateDepth = 0;
    bool m_mutingSelectionNotices = false;
    bool m_applyingExpansion = false;
    std::pair<LHSidebarOutlineItem, qint64> m_dropTarget {nullptr, -2};
};

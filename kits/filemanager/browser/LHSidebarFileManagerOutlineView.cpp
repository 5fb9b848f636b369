/*
 * Shows a two-level sidebar, sections with their children, as a tree view driven by a data source
 * and a delegate. Each reload copies the data source's tree into a model snapshot, and geometry,
 * painting, selection and drops are then answered from that copy. Callers count visible rows from
 * the top, and these numbers are worked out from the snapshot and the expansion state each time,
 * so they hold only until either changes. Cells are not kept either: one is built whenever a row
 * is painted or hit-tested. Reloads mute selection notices and restore expansion by item identity,
 * so the data source should return the same objects for rows that persist.
 */
#include "LHSidebarFileManagerOutlineView.h"

#include "filemanager/model/LHFMAKLocalizedString.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

#include <cmath>

namespace {

constexpr int SidebarIndentation = 0;
constexpr qreal SidebarHighlightInset = 1;
constexpr qreal SidebarHighlightRadius = 2;
constexpr qreal SidebarHeaderTextX = 6;
constexpr qreal SidebarInstructionsMargin = 8;
constexpr int SidebarHeaderFontPixelSize = 11;

// True for ordinary rows. The placeholder is ruled out explicitly because it may be a list item by
// type as well.
bool sidebarIsListItem(const LHSidebarOutlineItem &item)
{
    return dynamic_cast<const LHSidebarFileManagerListItem *>(item.get()) &&
        !dynamic_cast<const LHSidebarFileManagerListEmptyPlaceholderItem *>(item.get());
}

bool sidebarIsPlaceholder(const LHSidebarOutlineItem &item)
{
    return dynamic_cast<const LHSidebarFileManagerListEmptyPlaceholderItem *>(item.get());
}

} // namespace

// A snapshot of the data source's tree, taken at every reload: the sections and their children.
class LHSidebarFileManagerOutlineView::Model : public QAbstractItemModel
{
public:
    // Owns its items through shared pointers, so rows stay valid for painting even after the data
    // source lets go of them, until the next reload.
    struct Node
    {
        LHSidebarOutlineItem section;
        QList<LHSidebarOutlineItem> children;
    };

    explicit Model(LHSidebarFileManagerOutlineView *view)
        : QAbstractItemModel(view)
        , m_view(view)
    { }

    // Reads the data source between the begin and end of a model reset, so the view drops its old
    // indexes and never sees a half-built tree. Without a data source the tree is empty.
    void reload()
    {
        beginResetModel();
        m_nodes.clear();
        if (auto *source = m_view->outlineDataSource()) {
            const qint64 sections = source->numberOfChildrenOfItem(m_view, nullptr);
            for (qint64 s = 0; s < sections; ++s) {
                Node node {source->childOfItem(m_view, s, nullptr), {}};
                // Children are read only for expandable sections. A null section still gets a
                // node, so that row numbers stay in step with the data source's own indexes.
                if (node.section && source->isItemExpandable(m_view, node.section)) {
                    const qint64 count = source->numberOfChildrenOfItem(m_view, node.section);
                    for (qint64 i = 0; i < count; ++i)
                        node.children.append(source->childOfItem(m_view, i, node.section));
                }
                m_nodes.append(node);
            }
        }
        endResetModel();
    }

    const QList<Node> &nodes() const { return m_nodes; }

    // The internal id tells the levels apart: 0 marks a section, and s + 1 marks a child of
    // section s. Row 1 with id 3 is thus the second child of the third section. Ranges are
    // checked, so an index that outlived a smaller reload gives null instead of reading past the
    // list.
    LHSidebarOutlineItem itemForIndex(const QModelIndex &index) const
    {
        if (!index.isValid())
            return nullptr;
        const quintptr id = index.internalId();
        if (id == 0)
            return index.row() < m_nodes.size() ? m_nodes.at(index.row()).section : nullptr;
        const qsizetype s = qsizetype(id - 1);
        if (s >= m_nodes.size() || index.row() >= m_nodes.at(s).children.size())
            return nullptr;
        return m_nodes.at(s).children.at(index.row());
    }

    // Compares addresses, not contents: an item made anew for the same folder is not found. Gives
    // an invalid index for null and for items outside the snapshot.
    QModelIndex indexForItem(const LHSidebarFileManagerListMember *item) const
    {
        if (!item)
            return {};
        for (qsizetype s = 0; s < m_nodes.size(); ++s) {
            if (m_nodes.at(s).section.get() == item)
                return createIndex(int(s), 0, quintptr(0));
            const QList<LHSidebarOutlineItem> &children = m_nodes.at(s).children;
            for (qsizetype i = 0; i < children.size(); ++i) {
                if (children.at(i).get() == item)
                    return createIndex(int(i), 0, quintptr(s + 1));
            }
        }
        return {};
    }

    QModelIndex index(int row, int column, const QModelIndex &parent) const override
    {
        if (column != 0 || row < 0)
            return {};
        if (!parent.isValid())
            return row < m_nodes.size() ? createIndex(row, 0, quintptr(0)) : QModelIndex();
        // A parent with a non-zero id is itself a child, and children have no rows below them.
        if (parent.internalId() != 0 || parent.row() >= m_nodes.size() ||
            row >= m_nodes.at(parent.row()).children.size())
            return {};
        return createIndex(row, 0, quintptr(parent.row() + 1));
    }

    // Undoes the id coding: a child with id 3 has the section in row 2 as its parent. Sections
    // have no parent.
    QModelIndex parent(const QModelIndex &child) const override
    {
        if (!child.isValid() || child.internalId() == 0)
            return {};
        return createIndex(int(child.internalId() - 1), 0, quintptr(0));
    }

    int rowCount(const QModelIndex &parent) const override
    {
        if (!parent.isValid())
            return int(m_nodes.size());
        if (parent.internalId() != 0 || parent.row() >= m_nodes.size())
            return 0;
        return int(m_nodes.at(parent.row()).children.size());
    }

    int columnCount(const QModelIndex &) const override { return 1; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        const LHSidebarOutlineItem item = itemForIndex(index);
        if (!item)
            return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return item->title();
        return {};
    }

    // Selectability is the delegate's decision and is asked anew on each call, so it can change
    // without a reload. With no delegate, no row can be selected.
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        const LHSidebarOutlineItem item = itemForIndex(index);
        // The invalid index stands for the space outside the rows, which must take drops too.
        if (!item)
            return Qt::ItemIsDropEnabled;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsDropEnabled;
        auto *delegate = m_view->outlineDelegate();
        if (delegate && delegate->shouldSelectItem(m_view, item))
            flags |= Qt::ItemIsSelectable;
        if (item->canBeUsedAsPasteboardWriterDraggingSource())
            flags |= Qt::ItemIsDragEnabled;
        return flags;
    }

    // All three actions are offered here; validateDrag() picks the one that applies to a
    // particular drop.
    Qt::DropActions supportedDropActions() const override
    {
        return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    }

private:
    LHSidebarFileManagerOutlineView *m_view;
    QList<Node> m_nodes;
};

// Paints the header, data and instructions cells, the right-click highlight, and gives rows
// their heights.
class LHSidebarFileManagerOutlineView::ItemDelegate : public QStyledItemDelegate
{
public:
    explicit ItemDelegate(LHSidebarFileManagerOutlineView *view)
        : QStyledItemDelegate(view)
        , m_view(view)
    { }

    // The spacing between rows is made part of the height of list rows, as the tree view has none
    // of its own. Headers and the placeholder keep the delegate's height unchanged.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const LHSidebarOutlineItem item = m_view->itemForIndex(index);
        auto *delegate = m_view->outlineDelegate();
        qreal height = delegate ? delegate->heightOfRowByItem(m_view, item) : 22;
        if (sidebarIsListItem(item))
            height += m_view->intercellSpacingHeight();
        // Rounded up so that a fraction does not cut the row: a height of 22 with a spacing of 2.5
        // gives 25.
        return QSize(option.rect.width(), int(std::ceil(height)));
    }

    // Chooses among three looks: a row without a parent is a header, then come the placeholder's
    // instructions, and the rest are data cells.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const LHSidebarOutlineItem item = m_view->itemForIndex(index);
        if (!item)
            return;
        painter->save();
        const QPalette &palette = option.palette;
        const bool selected = option.state & QStyle::State_Selected;
        if (selected)
            painter->fillRect(option.rect, palette.color(QPalette::Highlight));
        if (!index.parent().isValid()) {
            QFont font = option.font;
            font.setBold(true);
            font.setPixelSize(SidebarHeaderFontPixelSize);
            painter->setFont(font);
            painter->setPen(palette.color(QPalette::PlaceholderText));
            painter->drawText(option.rect.adjusted(int(SidebarHeaderTextX), 0, 0, 0),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, item->title());
        } else if (sidebarIsPlaceholder(item)) {
            painter->setPen(palette.color(QPalette::PlaceholderText));
            painter->drawText(
                QRectF(option.rect)
                    .adjusted(SidebarInstructionsMargin, 0, -SidebarInstructionsMargin, 0),
                Qt::AlignCenter | Qt::TextWordWrap,
                LHFMAK_LocalizedString(
                    QStringLiteral("Drag folders here to add them to Favorites.")));
        } else {
            const qint64 row = m_view->rowForItem(item);
            LHSidebarOutlineCellView cell = m_view->cellViewForRow(row);
            // The cell is laid out with its origin at (0, 0) and moved to where the row is now. A
            // row whose top is at 44 has its cell painted from y = 44.
            cell.setFrame(QRectF(cell.frame()).translated(option.rect.topLeft()));
            // Selected rows' labels follow the selection colour; black on a dark appearance.
            QColor text = palette.color(QPalette::Text);
            if (selected)
                text = m_view->isDarkAppearance() ? QColor(Qt::black)
                                                  : palette.color(QPalette::HighlightedText);
            cell.paint(painter, text);
            if (cell.highlightRightClicked()) {
                QPainterPath path;
                path.addRoundedRect(QRectF(option.rect)
                                        .adjusted(SidebarHighlightInset, SidebarHighlightInset,
                                                  -SidebarHighlightInset - 1,
                                                  -SidebarHighlightInset - 1),
                                    SidebarHighlightRadius, SidebarHighlightRadius);
                painter->setRenderHint(QPainter::Antialiasing);
                painter->setPen(QPen(palette.color(QPalette::Highlight), 1));
                painter->setBrush(Qt::NoBrush);
                painter->drawPath(path);
            }
        }
        painter->restore();
    }

    // Handles the eject button, which is painted and not a widget. Returning true keeps the event
    // from further handling; anything but a left button event on a visible eject button is left to
    // the view.
    bool editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        if (event->type() != QEvent::MouseButtonPress &&
            event->type() != QEvent::MouseButtonRelease &&
            event->type() != QEvent::MouseButtonDblClick)
            return false;
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const LHSidebarOutlineItem item = m_view->itemForIndex(index);
        if (!sidebarIsListItem(item))
            return false;
        const qint64 row = m_view->rowForItem(item);
        const LHSidebarOutlineCellView cell = m_view->cellViewForRow(row);
        const auto button = cell.ejectButton();
        if (!button || button->hidden)
            return false;
        // The button's frame is relative to its cell, while the mouse position is in viewport
        // coordinates, so the frame is moved by the row's origin before the test.
        const QRectF frame = button->frame.translated(option.rect.topLeft());
        if (!frame.contains(mouse->position()))
            return false;
        // The press and the release both belong to the button; the row is not selected.
        if (event->type() == QEvent::MouseButtonRelease && button->enabled) {
            // The action runs on release and only for an enabled button. A disabled one still
            // swallows the click.
            if (auto *delegate = m_view->outlineDelegate())
                delegate->ejectMountedVolumeRowViewButtonClicked(row);
        }
        return true;
    }

private:
    LHSidebarFileManagerOutlineView *m_view;
};

// The model and the item delegate are children of the view, which deletes them; setModel() and
// setItemDelegate() take no ownership.
LHSidebarFileManagerOutlineView::LHSidebarFileManagerOutlineView(QWidget *parent)
    : QTreeView(parent)
    , m_model(new Model(this))
    , m_itemDelegate(new ItemDelegate(this))
{
    setModel(m_model);
    setItemDelegate(m_itemDelegate);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setIndentation(SidebarIndentation);
    // Headers, list rows and the placeholder differ in height, so each row has to be measured by
    // itself.
    setUniformRowHeights(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without tracking, move events would come only while a button is held, and the eject button
    // could not react to hovering.
    setMouseTracking(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    // paintEvent() draws the drop target itself, from what the data source accepted.
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    // mousePressEvent() already toggles a header on a press, so expansion on a double click would
    // toggle it once more.
    setExpandsOnDoubleClick(false);
    setItemsExpandable(true);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        const LHSidebarOutlineItem item = itemForIndex(index);
        if (!item)
            return;
        // Sections are remembered by address, since the indexes do not survive a reload.
        // applyExpansion() reads this set.
        m_expandedSections.insert(item.get());
        // Expansion put back after a reload is not a user's act, so the delegate does not hear of
        // it.
        if (!m_applyingExpansion && m_delegate)
            m_delegate->outlineViewItemDidExpand(this, item);
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
        const LHSidebarOutlineItem item = itemForIndex(index);
        if (!item)
            return;
        m_expandedSections.remove(item.get());
        if (!m_applyingExpansion && m_delegate)
            m_delegate->outlineViewItemDidCollapse(this, item);
    });
}

LHSidebarFileManagerOutlineView::~LHSidebarFileManagerOutlineView() = default;

void LHSidebarFileManagerOutlineView::setOutlineDataSource(
    LHSidebarFileManagerOutlineViewDataSource *dataSource)
{
    m_dataSource = dataSource;
}

void LHSidebarFileManagerOutlineView::setOutlineDelegate(
    LHSidebarFileManagerOutlineViewDelegate *delegate)
{
    m_delegate = delegate;
}

QModelIndex LHSidebarFileManagerOutlineView::indexForItem(const LHSidebarOutlineItem &item) const
{
    return m_model->indexForItem(item.get());
}

LHSidebarOutlineItem LHSidebarFileManagerOutlineView::itemForIndex(const QModelIndex &index) const
{
    return m_model->itemForIndex(index);
}

// Counts each section's header, and its children only while it is expanded. Two sections with 3
// and 2 children, the first open and the second closed, make 5 rows.
qint64 LHSidebarFileManagerOutlineView::numberOfRows() const
{
    qint64 rows = 0;
    const auto &nodes = m_model->nodes();
    for (qsizetype s = 0; s < nodes.size(); ++s) {
        ++rows;
        if (isExpanded(m_model->index(int(s), 0, {})))
            rows += nodes.at(s).children.size();
    }
    return rows;
}

// Walks down the sections, using up `row` as it goes. With 3 children in an open first section,
// row 4 becomes 3 after the header and 0 after the children, which is the second header. Rows
// outside the tree give null.
LHSidebarOutlineItem LHSidebarFileManagerOutlineView::itemAtRow(qint64 row) const
{
    if (row < 0)
        return nullptr;
    const auto &nodes = m_model->nodes();
    for (qsizetype s = 0; s < nodes.size(); ++s) {
        if (row == 0)
            return nodes.at(s).section;
        --row;
        if (isExpanded(m_model->index(int(s), 0, {}))) {
            if (row < nodes.at(s).children.size())
                return nodes.at(s).children.at(row);
            row -= nodes.at(s).children.size();
        }
    }
    return nullptr;
}

qint64 LHSidebarFileManagerOutlineView::rowForItem(const LHSidebarOutlineItem &item) const
{
    return rowForItem(item.get());
}

// The reverse of itemAtRow(). Children of a collapsed section have no row and give -1, as do null
// and unknown items.
qint64 LHSidebarFileManagerOutlineView::rowForItem(const LHSidebarFileManagerListMember *item) const
{
    if (!item)
        return -1;
    qint64 row = 0;
    const auto &nodes = m_model->nodes();
    for (qsizetype s = 0; s < nodes.size(); ++s) {
        if (nodes.at(s).section.get() == item)
            return row;
        ++row;
        if (!isExpanded(m_model->index(int(s), 0, {})))
            continue;
        for (const LHSidebarOutlineItem &child : nodes.at(s).children) {
            if (child.get() == item)
                return row;
            ++row;
        }
    }
    return -1;
}

// Gives the section for a child, and null for a section or an unknown item.
LHSidebarOutlineItem
LHSidebarFileManagerOutlineView::parentForItem(const LHSidebarOutlineItem &item) const
{
    return itemForIndex(indexForItem(item).parent());
}

static QModelIndex sidebarIndexAtRow(const LHSidebarFileManagerOutlineView *view, qint64 row)
{
    return view->indexForItem(view->itemAtRow(row));
}

// Counts headers and the placeholder as well, unlike outlineCellRowForPoint(). A point below the
// last row gives -1.
qint64 LHSidebarFileManagerOutlineView::rowAtPoint(const QPoint &viewportPoint) const
{
    // A pending layout is carried out first, or the point would be matched against the old row
    // positions.
    const_cast<LHSidebarFileManagerOutlineView *>(this)->executeDelayedItemsLayout();
    return rowForItem(itemForIndex(indexAt(viewportPoint)));
}

QRect LHSidebarFileManagerOutlineView::rectOfRow(qint64 row) const
{
    // Geometry asked for right after a change must not wait for the delayed layout.
    const_cast<LHSidebarFileManagerOutlineView *>(this)->executeDelayedItemsLayout();
    const QModelIndex index = sidebarIndexAtRow(this, row);
    if (!index.isValid())
        return {};
    QRect rect = visualRect(index);
    // The rectangle is widened to the whole viewport. QRect's right edge is inclusive, so a
    // viewport 200 wide gives edges 0 and 199.
    rect.setLeft(0);
    rect.setRight(viewport()->width() - 1);
    return rect;
}

qint64 LHSidebarFileManagerOutlineView::selectedRow() const
{
    const QList<qint64> rows = selectedRowIndexes();
    return rows.isEmpty() ? -1 : rows.first();
}

// Selected children of a collapsed section have no visible row and are left out.
QList<qint64> LHSidebarFileManagerOutlineView::selectedRowIndexes() const
{
    QList<qint64> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex &index : selectionModel()->selectedIndexes()) {
        const qint64 row = rowForItem(itemForIndex(index));
        if (row >= 0)
            rows.append(row);
    }
    // The selection model promises no order; selectedRow() relies on the lowest row being first.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Replaces the whole selection; rows that do not exist are skipped, and an empty list clears it.
void LHSidebarFileManagerOutlineView::selectRowIndexes(const QList<qint64> &rows)
{
    QItemSelection selection;
    for (const qint64 row : rows) {
        const QModelIndex index = sidebarIndexAtRow(this, row);
        if (index.isValid())
            selection.select(index, index);
    }
    selectionModel()->select(selection,
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The current index follows the selection because startDrag() drags the current item. NoUpdate
    // keeps this step from changing the selection just made.
    if (!selection.isEmpty())
        selectionModel()->setCurrentIndex(selection.indexes().first(),
                                          QItemSelectionModel::NoUpdate);
}

LHSidebarOutlineItem LHSidebarFileManagerOutlineView::currentSelectedItemOrNil() const
{
    const qint64 row = selectedRow();
    return row < 0 ? nullptr : itemAtRow(row);
}

bool LHSidebarFileManagerOutlineView::isItemExpanded(const LHSidebarOutlineItem &item) const
{
    const QModelIndex index = indexForItem(item);
    return index.isValid() && isExpanded(index);
}

// The check keeps an open section from being expanded again. The delegate is told through the
// expanded signal, as for a click.
void LHSidebarFileManagerOutlineView::expandItem(const LHSidebarOutlineItem &item)
{
    const QModelIndex index = indexForItem(item);
    if (index.isValid() && !isExpanded(index))
        expand(index);
}

void LHSidebarFileManagerOutlineView::collapseItem(const LHSidebarOutlineItem &item)
{
    const QModelIndex index = indexForItem(item);
    if (index.isValid() && isExpanded(index))
        collapse(index);
}

// Opens again the sections that were open before the model was reset. Must run after the reload,
// because it looks the remembered addresses up in the new snapshot.
void LHSidebarFileManagerOutlineView::applyExpansion()
{
    m_applyingExpansion = true;
    // Works from a copy, since each expand() makes the signal handler insert into the member set.
    // Starting from an empty set also drops sections that are no longer in the tree.
    const QSet<const LHSidebarFileManagerListMember *> expanded = m_expandedSections;
    m_expandedSections.clear();
    const auto &nodes = m_model->nodes();
    for (qsizetype s = 0; s < nodes.size(); ++s) {
        if (expanded.contains(nodes.at(s).section.get()))
            expand(m_model->index(int(s), 0, {}));
    }
    m_applyingExpansion = false;
}

// Rereads everything and lets the selection go; use reloadDataAndAttemptToPreserveSelectedItem()
// to keep it. The delegate is told last, when rows and expansion are consistent again.
void LHSidebarFileManagerOutlineView::reloadData()
{
    // The rows are read anew; selection changes made by the reload itself are no user's choice.
    m_mutingSelectionNotices = true;
    m_model->reload();
    applyExpansion();
    m_mutingSelectionNotices = false;
    // The right-click highlight and the hovered row refer to the old rows, so they are cleared.
    m_highlightRightClickedItem.reset();
    m_hoveredEjectRow = -1;
    viewport()->update();
    if (m_delegate)
        m_delegate->sidebarOutlineViewDidReloadData(this);
}

// Repaints the row and rechecks whether it may stay selected. Children are not reread, so a
// section whose children changed needs a full reload.
void LHSidebarFileManagerOutlineView::reloadItem(const LHSidebarOutlineItem &item)
{
    const QModelIndex index = indexForItem(item);
    if (index.isValid()) {
        viewport()->update(visualRect(index));
        // Its selectability may have changed with it.
        if (!(m_model->flags(index) & Qt::ItemIsSelectable) &&
            selectionModel()->isSelected(index)) {
            m_mutingSelectionNotices = true;
            selectionModel()->select(index, QItemSelectionModel::Deselect);
            m_mutingSelectionNotices = false;
        }
    }
}

// The selection comes back only if the same object is in the new tree and its section is open.
// Otherwise nothing is selected, and no selection notice is sent for that.
void LHSidebarFileManagerOutlineView::reloadDataAndAttemptToPreserveSelectedItem()
{
    const qint64 row = selectedRow();
    if (row < 0) {
        reloadData();
        return;
    }
    // Held by shared pointer across the reload, so its address cannot be reused by a new item and
    // mistaken for it.
    const LHSidebarOutlineItem item = itemAtRow(row);
    reloadData();
    const qint64 newRow = rowForItem(item);
    if (newRow != -1) {
        m_mutingSelectionNotices = true;
        selectRowIndexes({newRow});
        m_mutingSelectionNotices = false;
    }
}

// Calls may nest; only the outermost endUpdates() rereads the tree.
void LHSidebarFileManagerOutlineView::beginUpdates()
{
    ++m_updateDepth;
}

void LHSidebarFileManagerOutlineView::endUpdates()
{
    // After two begins the first end lowers the depth from 2 to 1 and returns, and the second
    // reaches 0 and goes on. An end without a begin leaves the depth at 0 and rereads at once.
    if (m_updateDepth > 0 && --m_updateDepth > 0)
        return;
    // Taken before the reload, while row numbers and selection still belong to the old snapshot.
    const LHSidebarOutlineItem selected = currentSelectedItemOrNil();
    m_mutingSelectionNotices = true;
    m_model->reload();
    applyExpansion();
    if (const qint64 row = rowForItem(selected); row >= 0)
        selectRowIndexes({row});
    m_mutingSelectionNotices = false;
    viewport()->update();
    if (m_delegate)
        m_delegate->sidebarOutlineViewDidEndUpdates(this);
}

// The spacing is part of the height from sizeHint(), so the rows have to be laid out again.
void LHSidebarFileManagerOutlineView::setIntercellSpacingHeight(qreal spacing)
{
    m_intercellSpacingHeight = spacing;
    scheduleDelayedItemsLayout();
}

// Gives a row only for ordinary list items; headers, the placeholder and empty space give -1.
qint64 LHSidebarFileManagerOutlineView::outlineCellRowForPoint(const QPoint &viewportPoint) const
{
    const QModelIndex index = indexAt(viewportPoint);
    if (!index.isValid())
        return -1;
    const LHSidebarOutlineItem item = itemForIndex(index);
    return sidebarIsListItem(item) ? rowForItem(item) : -1;
}

void LHSidebarFileManagerOutlineView::setHighlightRightClickedItem(const LHSidebarOutlineItem &item)
{
    if (item == m_highlightRightClickedItem)
        return;
    m_highlightRightClickedItem = item;
    viewport()->update();
}

// Builds a new cell from the delegate's data and the view's current hover and highlight state.
// Nothing set on the returned cell lasts, so lasting state has to be kept in the view. Rows
// without a list item give an unconfigured cell.
LHSidebarOutlineCellView LHSidebarFileManagerOutlineView::cellViewForRow(qint64 row) const
{
    const LHSidebarOutlineItem item = itemAtRow(row);
    const QRect rect = rectOfRow(row);
    // The frame starts at (0, 0); painting and hit tests move it to the row's place themselves.
    LHSidebarOutlineCellView cell(QRectF(0, 0, rect.width(), rect.height()));
    cell.prepareForReuse();
    if (!sidebarIsListItem(item))
        return cell;
    if (m_delegate)
        m_delegate->configureDataCellForItem(const_cast<LHSidebarFileManagerOutlineView *>(this),
                                             cell, item);
    cell.setFrame(cell.frame());
    cell.setEjectButtonHovered(row == m_hoveredEjectRow);
    cell.setHighlightRightClicked(m_highlightRightClickedItem &&
                                  m_highlightRightClickedItem == item);
    return cell;
}

// Read from a dynamic property on the view. When it is not set, the text is empty and the
// appearance counts as light.
bool LHSidebarFileManagerOutlineView::isDarkAppearance() const
{
    return property("appearanceName").toString() == QLatin1String("NSAppearanceNameVibrantDark");
}

// The delegate chooses the menu from the position, and a null menu means none is shown.
void LHSidebarFileManagerOutlineView::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_delegate)
        return;
    QMenu *menu = m_delegate->menuForEventSidebarOutlineView(event->pos(), this);
    if (!menu)
        return;
    // exec() returns once the menu is closed, so the delegate hears of the closing after the
    // chosen action was triggered. The menu is not deleted here.
    menu->exec(event->globalPos());
    m_delegate->menuDidClose(menu);
}

// Presses handled here are accepted without reaching QTreeView, which would otherwise change the
// selection or the current index.
void LHSidebarFileManagerOutlineView::mousePressEvent(QMouseEvent *event)
{
    // A right click opens the row's menu without changing the selection.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    // Rows that cannot be selected keep the selection as it is; a header row opens or closes
    // its section instead.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && !(m_model->flags(index) & Qt::ItemIsSelectable)) {
        if (event->button() == Qt::LeftButton && !index.parent().isValid())
            setExpanded(index, !isExpanded(index));
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

// Finds out whether the pointer is over an eject button, building the row's cell for the test just
// as painting does.
void LHSidebarFileManagerOutlineView::mouseMoveEvent(QMouseEvent *event)
{
    qint64 hovered = -1;
    const QPoint point = event->position().toPoint();
    const qint64 row = outlineCellRowForPoint(point);
    if (row >= 0) {
        const LHSidebarOutlineCellView cell = cellViewForRow(row);
        const auto button = cell.ejectButton();
        if (button && !button->hidden &&
            button->frame.translated(rectOfRow(row).topLeft()).contains(event->position()))
            hovered = row;
    }
    // Repaints only when the hovered button changes, not on each move.
    if (hovered != m_hoveredEjectRow) {
        m_hoveredEjectRow = hovered;
        viewport()->update();
    }
    QTreeView::mouseMoveEvent(event);
}

void LHSidebarFileManagerOutlineView::leaveEvent(QEvent *event)
{
    if (m_hoveredEjectRow != -1) {
        m_hoveredEjectRow = -1;
        viewport()->update();
    }
    QTreeView::leaveEvent(event);
}

// The base class must run first, as it repaints the rows. The delegate hears only of changes made
// outside the muted reloads.
void LHSidebarFileManagerOutlineView::selectionChanged(const QItemSelection &selected,
                                                       const QItemSelection &deselected)
{
    QTreeView::selectionChanged(selected, deselected);
    if (!m_mutingSelectionNotices && m_delegate)
        m_delegate->outlineViewSelectionDidChange(this);
}

// Replaces the base class's drag and does not call it: QAbstractItemView would remove the dragged
// rows from the model after a move, while here the rows come from the data source alone.
void LHSidebarFileManagerOutlineView::startDrag(Qt::DropActions)
{
    if (!m_dataSource)
        return;
    const LHSidebarOutlineItem item = itemForIndex(currentIndex());
    if (!item)
        return;
    // The data source may refuse the drag by returning null. Otherwise the QDrag takes ownership
    // of the data.
    QMimeData *data = m_dataSource->pasteboardWriterForItem(this, item);
    if (!data)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    const QRect rect = rectOfRow(rowForItem(item));
    const auto listItem = std::dynamic_pointer_cast<LHSidebarFileManagerListItem>(item);
    const QList<LHDraggingImageComponent> image =
        LHSidebarOutlineCellView::createCellViewDragComponentsForURL(
            listItem ? listItem->fileURL() : QUrl(), rect.size(),
            property("appearanceName").toString());
    if (!image.isEmpty()) {
        drag->setPixmap(QPixmap::fromImage(image.first().contents));
        // The hot spot is the pointer's place within the row, so the picture stays where the row
        // was grabbed.
        drag->setHotSpot(viewport()->mapFromGlobal(QCursor::pos()) - rect.topLeft());
    }
    m_dataSource->draggingSessionWillBegin(this, {item});
    // Inside the program a favourite only moves; other programs may do what they can.
    const Qt::DropAction result =
        drag->exec(Qt::MoveAction | Qt::CopyAction | Qt::LinkAction, Qt::MoveAction);
    // Checked again because exec() runs an event loop, in which the data source may have been
    // taken away.
    if (m_dataSource)
        m_dataSource->draggingSessionEnded(this, result);
}

// Turns a point into a parent and a child index. (item, -1) means on the item, (section, i) before
// its child i, and (null, i) before section i at the top level. Empty space below the rows means
// after the last section.
std::pair<LHSidebarOutlineItem, qint64>
LHSidebarFileManagerOutlineView::proposedDropForPoint(const QPoint &point) const
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return {nullptr, qint64(m_model->nodes().size())};
    const LHSidebarOutlineItem item = itemForIndex(index);
    const QRect rect = visualRect(index);
    // A quarter of the height at each edge, but at least 2 pixels, counts as between rows. A row
    // 24 high with its top at 100 has a margin of 6: y up to 105 is above it, y from 118 is below
    // it, and the rest is on it.
    const int margin = std::max(2, rect.height() / 4);
    const bool above = point.y() < rect.top() + margin;
    const bool below = point.y() > rect.bottom() - margin;
    if (!index.parent().isValid()) {
        if (above)
            return {nullptr, index.row()};
        // Just below an open header lies its first child, so the drop goes to index 0 of that
        // section. Below a closed one it goes between the sections.
        if (below)
            return isExpanded(index) ? std::pair {item, qint64(0)}
                                     : std::pair {LHSidebarOutlineItem(), qint64(index.row() + 1)};
        return {item, -1};
    }
    const LHSidebarOutlineItem section = itemForIndex(index.parent());
    // The placeholder fills the empty section: a drop anywhere on it goes to the section's start.
    if (sidebarIsPlaceholder(item))
        return {section, 0};
    if (above)
        return {section, index.row()};
    if (below)
        return {section, index.row() + 1};
    return {item, -1};
}

// An index of -2 stands for no target, since -1 already means on the item. Repainting happens only
// on a change, as drag moves come in quick succession.
void LHSidebarFileManagerOutlineView::setDropTarget(
    const std::pair<LHSidebarOutlineItem, qint64> &target)
{
    if (target != m_dropTarget) {
        m_dropTarget = target;
        viewport()->update();
    }
}

namespace {

// Gives the Qt action for the operation the data source chose, or IgnoreAction when the drag's
// source does not offer it.
Qt::DropAction sidebarDropActionFor(platform::DragOperation operation, const QDropEvent *event)
{
    const Qt::DropActions possible = event->possibleActions();
    if (operation == platform::DragOperationCopy)
        return possible & Qt::CopyAction ? Qt::CopyAction : Qt::IgnoreAction;
    if (operation == platform::DragOperationMove)
        return possible & Qt::MoveAction ? Qt::MoveAction : Qt::IgnoreAction;
    // Any operation (a folder becomes a favourite): the items stay where they are, so an action
    // that a source cannot take for a move comes first.
    for (const Qt::DropAction action : {Qt::LinkAction, Qt::CopyAction}) {
        if (possible & action)
            return action;
    }
    return possible & Qt::MoveAction ? Qt::MoveAction : Qt::IgnoreAction;
}

} // namespace

// Shared by enter, move and drop: asks the data source about the place under the pointer and
// records the target for paintEvent(). Returns false, with the target cleared, when the drop is
// refused or no offered action fits.
bool LHSidebarFileManagerOutlineView::validateDrag(QDropEvent *event)
{
    auto [item, index] = proposedDropForPoint(event->position().toPoint());
    const platform::DragOperation operation = m_dataSource
        ? m_dataSource->validateDrop(this, event, item, index)
        : platform::DragOperationNone;
    const Qt::DropAction action = operation == platform::DragOperationNone
        ? Qt::IgnoreAction
        : sidebarDropActionFor(operation, event);
    if (action == Qt::IgnoreAction) {
        setDropTarget({nullptr, -2});
        event->ignore();
        return false;
    }
    setDropTarget({item, index});
    event->setDropAction(action);
    event->accept();
    return true;
}

void LHSidebarFileManagerOutlineView::dragEnterEvent(QDragEnterEvent *event)
{
    // The enter is taken whatever its first point says, so that moves over other rows are asked.
    validateDrag(event);
    event->accept();
}

void LHSidebarFileManagerOutlineView::dragMoveEvent(QDragMoveEvent *event)
{
    validateDrag(event);
}

// Clears the mark, which would otherwise stay on screen after the pointer has left.
void LHSidebarFileManagerOutlineView::dragLeaveEvent(QDragLeaveEvent *event)
{
    setDropTarget({nullptr, -2});
    event->accept();
}

void LHSidebarFileManagerOutlineView::dropEvent(QDropEvent *event)
{
    // Checked again for the point of the drop itself, which may differ from that of the last move.
    const bool valid = validateDrag(event);
    // Copied before the target is cleared. Clearing comes before acceptDrop(), so the mark is
    // already gone if the data source reloads the view.
    const auto [item, index] = m_dropTarget;
    setDropTarget({nullptr, -2});
    if (!valid || !m_dataSource || !m_dataSource->acceptDrop(this, event, item, index)) {
        event->ignore();
        return;
    }
    event->accept();
}

// Draws the drop target over the finished rows: a frame around an item for index -1, a line for a
// place between rows.
void LHSidebarFileManagerOutlineView::paintEvent(QPaintEvent *event)
{
    QTreeView::paintEvent(event);
    if (m_dropTarget.second == -2)
        return;
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    const auto &[item, index] = m_dropTarget;
    if (index == -1) {
        painter.drawRoundedRect(rectOfRow(rowForItem(item)).adjusted(1, 1, -2, -2), 3, 3);
        return;
    }
    // A line where the rows would go: before the child at `index`, or after the last one.
    int y = 0;
    // For a top-level target the item is null, so the parent index is invalid and rowCount()
    // counts the sections.
    const QModelIndex parent = indexForItem(item);
    const int count = m_model->rowCount(parent);
    if (index < count) {
        y = visualRect(m_model->index(int(index), 0, parent)).top();
    } else if (count > 0) {
        y = visualRect(m_model->index(count - 1, 0, parent)).bottom();
    } else if (parent.isValid()) {
        // An empty section has no row to measure from, so the line goes under its header. With no
        // sections at all, y stays 0.
        y = visualRect(parent).bottom();
    }
    painter.drawLine(QPoint(4, y), QPoint(viewport()->width() - 4, y));
}

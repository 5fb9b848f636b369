/*
 * Shows a directory tree as a list in which each shown row, at whatever depth, has one number, and
 * translates between row numbers, model indexes and file items. The numbered list is built when
 * first needed and rebuilt after folders open or close or the model's rows change, with shortcuts
 * while no folder is open. Mouse and key input passes through optional hooks of the delegate and
 * data source, which can take it over or narrow the selection. A rename is a session: an editor
 * lies over the title, scrolling is held, and endEditingSession releases both.
 */
#include "LHFileManagerListOutlineView.h"

#include "filemanager/model/LHDirectoryTreeOutlineDataSource.h"
#include "filemanager/model/StringExtras.h"

#include "platform/runtime/NotificationCenter.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QGraphicsOpacityEffect>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

const char LHFileManagerListOutlineViewDidReloadDataNotification[] =
    "LHFileManagerListOutlineViewDidReloadDataNotification";

namespace {

// The columns with their ascending policies; descending is ascending + 20.
struct ColumnPolicy
{
    const char *identifier;
    qint64 ascending;
};
// These numbers do not follow the order on screen: Date Added is 7 here but the fifth column in
// columnIdentifiers. Match the two tables by identifier, never by position.
constexpr ColumnPolicy ColumnPolicies[] = {
    {"Name", 1}, {"Date Modified", 2}, {"Date Created", 3}, {"Date Last Opened", 4},
    {"Kind", 5}, {"Size", 6},          {"Date Added", 7},
};
constexpr qint64 DescendingOffset = 20;
// Keeping a selection costs a lookup for each item after the reload, so a larger one is not put
// back.
constexpr qsizetype MostSelectedItemsKeptAcrossReload = 5000;
constexpr qint64 MostRowsForSelectingByCode = 999999;
constexpr qreal LoweredHeaderOpacity = 0.2;
// How long a drag rests on a folder row before the row opens.
constexpr int SpringLoadMilliseconds = 700;

// Rows as high as the outline says.
class RowHeightDelegate : public QStyledItemDelegate
{
public:
    explicit RowHeightDelegate(LHFileManagerListOutlineView *view)
        : QStyledItemDelegate(view)
        , m_view(view)
    { }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The width stays as Qt measured it. A height of zero or less counts as not set and leaves
        // Qt's own height in place.
        if (m_view->rowHeight() > 0)
            size.setHeight(m_view->rowHeight());
        return size;
    }

private:
    LHFileManagerListOutlineView *m_view;
};

bool isAscendingPolicy(qint64 policy)
{
    return policy >= 1 && policy <= 7;
}
// Ascending 1 to 7 shifted by 20. The gap from 8 to 20 belongs to neither order, so a policy there
// is neither ascending nor descending.
bool isDescendingPolicy(qint64 policy)
{
    return policy >= 21 && policy <= 27;
}

// Qt's header draws an ascending order with a downward arrow; this view shows an ascending order
// with the arrow pointing up, towards the smallest item at the top, and a descending one with the
// arrow pointing down. The header keeps the order itself as Qt counts it.
class SortArrowStyle final : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        const auto *header = qstyleoption_cast<const QStyleOptionHeader *>(option);
        if (element != PE_IndicatorHeaderArrow || !header) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        // The caller's option is const, so the flip is made in a copy. An option without an arrow
        // passes through as it is.
        QStyleOptionHeader flipped(*header);
        if (header->sortIndicator == QStyleOptionHeader::SortDown)
            flipped.sortIndicator = QStyleOptionHeader::SortUp;
        else if (header->sortIndicator == QStyleOptionHeader::SortUp)
            flipped.sortIndicator = QStyleOptionHeader::SortDown;
        QProxyStyle::drawPrimitive(element, &flipped, painter, widget);
    }
};

} // namespace

// Brings a descending policy back to its ascending number before the lookup: 26 becomes 6 and
// gives Size. Numbers outside both ranges, such as 0, 8 or 20, give a null string, which
// applySortIndicator turns into no column.
QString LHTableColumnIdentifierForArrangePolicy(qint64 policy)
{
    const qint64 key = isDescendingPolicy(policy) ? policy - DescendingOffset : policy;
    if (!isAscendingPolicy(key))
        return {};
    for (const ColumnPolicy &column : ColumnPolicies) {
        if (column.ascending == key)
            return QString::fromLatin1(column.identifier);
    }
    return {};
}

LHFileManagerListOutlineViewDataSource::~LHFileManagerListOutlineViewDataSource() = default;
LHFileManagerListOutlineViewDelegate::~LHFileManagerListOutlineViewDelegate() = default;
LHFileManagerOutlineViewCoverFlowBinding::~LHFileManagerOutlineViewCoverFlowBinding() = default;

// The position in this list is the column number used throughout the view. Name must stay first:
// the Return key starts a rename only for column 0, and the title rectangle and editor are placed
// in that column.
QStringList LHFileManagerListOutlineView::columnIdentifiers()
{
    // Made once: every painted cell asks for its column's identifier.
    static const QStringList identifiers = {
        QStringLiteral("Name"),         QStringLiteral("Date Modified"),
        QStringLiteral("Date Created"), QStringLiteral("Date Last Opened"),
        QStringLiteral("Date Added"),   QStringLiteral("Size"),
        QStringLiteral("Kind")};
    return identifiers;
}

LHFileManagerListOutlineView::LHFileManagerListOutlineView(QWidget *parent)
    : QTreeView(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Renames start only through the outline's own rules.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Lets Qt measure one row and use its height for the rest, which keeps the layout of large
    // folders cheap. It holds because RowHeightDelegate gives rows the same height.
    setUniformRowHeights(true);
    setItemDelegate(new RowHeightDelegate(this));
    setAllColumnsShowFocus(true);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(true);
    // Section -1 shows no arrow until an arrange policy is set.
    header()->setSortIndicator(-1, Qt::AscendingOrder);
    auto *arrows = new SortArrowStyle;
    // setStyle does not take ownership of a style, so the header is made its parent and deletes
    // it.
    arrows->setParent(header());
    header()->setStyle(arrows);
    connect(header(), &QHeaderView::sectionClicked, this,
            &LHFileManagerListOutlineView::headerSectionClicked);
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        // Recorded before any row is looked up, because rowsAreFlat reads this set: without the
        // entry the lookup below could still number the rows as if no folder were open.
        m_expandedIndexes.insert(QPersistentModelIndex(index));
        invalidateRows();
        // The tree registers the folder as loaded, so that its watcher follows it on disk.
        if (const LHFileURLImageBrowserItemPtr item = itemAtRow(rowOfIndex(index)))
            platform::NotificationCenter::defaultCenter().post(
                QString::fromLatin1(NSOutlineViewItemDidExpandNotification),
                static_cast<LHDirectoryTreeListOutlineView *>(this),
                {{QLatin1String(NSOutlineViewItemDidExpandItemUserInfoKey),
                  QVariant::fromValue(item)}});
        if (m_listDelegate)
            m_listDelegate->outlineViewItemDidExpandOrCollapse(this);
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
        // Only the closed folder itself is taken out. Open folders inside it stay in the set, and
        // numberOfRows leaves them out by checking their ancestors.
        m_expandedIndexes.remove(QPersistentModelIndex(index));
        invalidateRows();
        if (m_listDelegate)
            m_listDelegate->outlineViewItemDidExpandOrCollapse(this);
    });
    m_liveScroll = new platform::LiveScroll(this);
    // Folder rows open under a drag by our own timer, so that the delegate can refuse one.
    setAutoExpandDelay(-1);
    m_springLoadTimer = new QTimer(this);
    m_springLoadTimer->setSingleShot(true);
    m_springLoadTimer->setInterval(SpringLoadMilliseconds);
    connect(m_springLoadTimer, &QTimer::timeout, this, [this] {
        const QModelIndex index = m_springLoadIndex;
        // The row may have been removed or opened by other means while the timer ran; the
        // persistent index turns invalid in the first case.
        if (!index.isValid() || isExpanded(index))
            return;
        const LHFileURLImageBrowserItemPtr item = itemAtRow(rowAtPoint(visualRect(index).center()));
        if (!item || (m_listDelegate && !m_listDelegate->outlineViewShouldExpandItem(this, item)))
            return;
        expand(index);
    });
    m_renameAfterClickTimer = new QTimer(this);
    m_renameAfterClickTimer->setSingleShot(true);
    connect(m_renameAfterClickTimer, &QTimer::timeout, this,
            &LHFileManagerListOutlineView::renameAfterClickIntervalPassed);
    // Code that moves the scroll bars while a rename runs is put back at once.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Setting the held value sends valueChanged once more; the comparison ends it there, since
        // the value then equals the held one.
        if (!m_scrollingEnabled && value != m_heldVertical)
            verticalScrollBar()->setValue(m_heldVertical);
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_scrollingEnabled && value != m_heldHorizontal)
            horizontalScrollBar()->setValue(m_heldHorizontal);
    });
}

LHFileManagerListOutlineView::~LHFileManagerListOutlineView()
{
    // An editor torn down with the view tells no one.
    if (QLineEdit *editor = m_editor) {
        // The filter and the pointer go before the delete, because a focused editor loses focus as
        // it dies. Otherwise eventFilter or the editingFinished handler could commit a name from a
        // view that is half destroyed.
        editor->removeEventFilter(this);
        m_editor = nullptr;
        delete editor;
    }
}

// Null for a model of another class. Callers then skip the model's own reload or read items
// through ItemRole or the row table.
LHDirectoryTreeOutlineDataSource *LHFileManagerListOutlineView::outlineModel() const
{
    return qobject_cast<LHDirectoryTreeOutlineDataSource *>(model());
}

// Reloads

void LHFileManagerListOutlineView::postReloadNotification()
{
    platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(LHFileManagerListOutlineViewDidReloadDataNotification),
        static_cast<LHFileManagerListOutlineView *>(this));
}

// The order matters: the model reloads first, then the row numbers are dropped, and the
// notification comes last, so that a listener asking for rows gets the new ones.
void LHFileManagerListOutlineView::reloadData()
{
    if (LHDirectoryTreeOutlineDataSource *shown = outlineModel())
        shown->reloadData();
    invalidateRows();
    viewport()->update();
    postReloadNotification();
}

// Listeners receive the same notification as after a full reload, with nothing in it to tell which
// item was reloaded.
void LHFileManagerListOutlineView::reloadItem(const LHFileURLImageBrowserItemPtr &item,
                                              bool reloadChildren)
{
    if (LHDirectoryTreeOutlineDataSource *shown = outlineModel())
        shown->reloadItem(item, reloadChildren);
    invalidateRows();
    viewport()->update();
    postReloadNotification();
}

// Items are collected before the reload because row numbers do not survive it: when a new file
// sorts ahead of a selected one at row 4, that file is at row 5 afterwards. Each item is then
// looked up again, and those no longer shown are left out.
void LHFileManagerListOutlineView::reloadDataAndAttemptToPreserveSelectedItems()
{
    const platform::IndexSet selected = selectedRowIndexes();
    if (selected.isEmpty() || selected.count() > MostSelectedItemsKeptAcrossReload) {
        reloadData();
        return;
    }
    const LHFileURLImageBrowserItemArray items = itemsAtIndexes(selected);
    reloadData();
    platform::IndexSet rowsNow;
    for (const LHFileURLImageBrowserItemPtr &item : items) {
        const qint64 row = rowForItem(item);
        if (row >= 0)
            rowsNow.addIndex(row);
    }
    // When none of the items is left, the selection stays as the reload left it; an empty set
    // passed to selectRowIndexes would clear it.
    if (!rowsNow.isEmpty())
        selectRowIndexes(rowsNow);
}

// Drops the row numbers but posts no reload notification, unlike the two reload methods.
void LHFileManagerListOutlineView::insertItemsAtIndexesInParent(
    const platform::IndexSet &indexes, const LHFileURLImageBrowserItemPtr &parent)
{
    if (LHDirectoryTreeOutlineDataSource *shown = outlineModel())
        shown->insertItemsAtIndexesInParent(indexes, parent);
    invalidateRows();
}

void LHFileManagerListOutlineView::setDataSource(QAbstractItemModel *dataSource)
{
    // Must come before the model is changed: the edited index belongs to the old model. Passing
    // false drops the typed name.
    if (m_inEditingSession)
        endEditingSession(false);
    // The view does not own the old model, which may live on; without this its signals would go on
    // dropping this view's row numbers.
    if (QAbstractItemModel *old = model())
        disconnect(old, nullptr, this, nullptr);
    // Given before setModel, so that the header finds the columns already in place when it
    // attaches to the model.
    if (auto *outline = qobject_cast<LHDirectoryTreeOutlineDataSource *>(dataSource))
        outline->setColumnIdentifiers(columnIdentifiers());
    m_expandedIndexes.clear();
    setModel(dataSource);
    if (dataSource) {
        // Any change of rows changes the row numbers; a row taken away under an open editor ends
        // the rename.
        connect(dataSource, &QAbstractItemModel::rowsInserted, this, [this] { invalidateRows(); });
        connect(dataSource, &QAbstractItemModel::rowsMoved, this, [this] { invalidateRows(); });
        connect(dataSource, &QAbstractItemModel::layoutChanged, this, [this] { invalidateRows(); });
        connect(dataSource, &QAbstractItemModel::rowsRemoved, this, [this] {
            invalidateRows();
            // A persistent index turns invalid when its own row goes, so the removal of other rows
            // leaves the rename running.
            if (m_inEditingSession && !m_editedIndex.isValid())
                endEditingSession(false);
        });
        connect(dataSource, &QAbstractItemModel::modelReset, this, [this] {
            invalidateRows();
            if (m_inEditingSession)
                endEditingSession(false);
        });
    }
    invalidateRows();
    // Done again for each model, because the policy's column number depends on how many columns
    // the current model has.
    applySortIndicator();
}

// Rows

const std::vector<QModelIndex> &LHFileManagerListOutlineView::rows() const
{
    // Serves both the list and the reverse table, which are filled together. The stored indexes
    // are plain ones and hold only until the model changes, so a path that changes rows without
    // calling invalidateRows would leave them dangling.
    if (m_rowsValid)
        return m_rows;
    m_rows.clear();
    m_rowOfItem.clear();
    if (QAbstractItemModel *shown = model()) {
        // Walks the rows in the order they are shown, going into open folders and past closed
        // ones. Row numbers are therefore screen positions and not model rows.
        for (QModelIndex index = shown->index(0, 0); index.isValid(); index = indexBelow(index)) {
            m_rowOfItem.insert(index.internalPointer(), qint64(m_rows.size()));
            m_rows.push_back(index);
        }
    }
    m_rowsValid = true;
    return m_rows;
}

bool LHFileManagerListOutlineView::rowsAreFlat() const
{
    // Without an open row, row numbers are the top level's: no list of every row is needed, so
    // that a folder of 100,000 files growing batch by batch is not walked after each batch.
    if (!model())
        return false;
    // Entries whose folder has been removed are invalid by now and do not count as open. Any valid
    // entry makes the answer false, even one inside a closed folder, which costs the full list but
    // still gives right numbers.
    for (const QPersistentModelIndex &open : m_expandedIndexes) {
        if (open.isValid())
            return false;
    }
    return true;
}

// With no folder open the model's row is the answer. With the folder at row 0 open and showing 2
// children, the top-level index at model row 3 is shown at row 5. An index inside a closed folder
// gives -1.
qint64 LHFileManagerListOutlineView::rowOfIndex(const QModelIndex &index) const
{
    if (!index.isValid())
        return -1;
    if (!m_rowsValid && rowsAreFlat()) {
        if (index.model() != model() || index.parent().isValid())
            return -1;
        return index.row();
    }
    rows();
    return m_rowOfItem.value(index.internalPointer(), -1);
}

qint64 LHFileManagerListOutlineView::numberOfRows() const
{
    if (m_rowsValid || !model())
        return qint64(rows().size());
    // Counted without listing every row: a folder of 100,000 files is counted on every reload.
    qint64 count = model()->rowCount();
    for (const QPersistentModelIndex &open : m_expandedIndexes) {
        bool shown = open.isValid();
        // A folder counts only when it and all its ancestors are open. With 10 top-level rows, an
        // open folder of 4 and an open subfolder of 3 inside it, the result is 17; closing the
        // outer folder brings it to 10, although the subfolder stays in the set.
        for (QModelIndex up = open; shown && up.isValid(); up = up.parent())
            shown = isExpanded(up);
        if (shown)
            count += model()->rowCount(open);
    }
    return count;
}

QModelIndex LHFileManagerListOutlineView::indexForRow(qint64 row, int column) const
{
    // rowsAreFlat is false without a model, so the model may be used here unchecked.
    if (!m_rowsValid && rowsAreFlat()) {
        if (row < 0 || row >= model()->rowCount())
            return {};
        return model()->index(int(row), column);
    }
    const std::vector<QModelIndex> &all = rows();
    if (row < 0 || row >= qint64(all.size()))
        return {};
    // The list holds indexes of the first column; other columns are reached as siblings of them.
    return column == 0 ? all[size_t(row)] : all[size_t(row)].siblingAtColumn(column);
}

LHFileURLImageBrowserItemPtr LHFileManagerListOutlineView::itemAtRow(qint64 row) const
{
    const QModelIndex index = indexForRow(row);
    if (!index.isValid())
        return nullptr;
    if (LHDirectoryTreeOutlineDataSource *shown = outlineModel())
        return shown->itemForIndex(index);
    return index.data(LHDirectoryTreeOutlineDataSource::ItemRole)
        .value<LHFileURLImageBrowserItemPtr>();
}

// Gives -1 for a null item, for one not in the model and for one inside a closed folder. Callers
// must therefore read -1 as not shown, and not as gone from disk.
qint64 LHFileManagerListOutlineView::rowForItem(const LHFileURLImageBrowserItemPtr &item) const
{
    if (!item)
        return -1;
    if (LHDirectoryTreeOutlineDataSource *shown = outlineModel()) {
        // File items are equal when their URLs are: a fresh item for the same file finds the
        // row of the one shown.
        const QModelIndex index = shown->indexForItem(item);
        if (index.isValid())
            return rowOfIndex(index);
        // Reached when the model does not find the item itself. It compares URLs row by row, so a
        // miss costs a pass over all shown rows.
        const qint64 count = numberOfRows();
        for (qint64 row = 0; row < count; ++row) {
            const LHFileURLImageBrowserItemPtr shownItem = shown->itemForIndex(indexForRow(row));
            if (shownItem && shownItem->fileURL() == item->fileURL())
                return row;
        }
        return -1;
    }
    // For another model the table is searched by the item's address, which works where the model's
    // internal pointers are the items themselves.
    rows();
    return m_rowOfItem.value(item.get(), -1);
}

// Null can mean two things: the item is at the top level, or it has no row at present. Check
// rowForItem where the difference matters.
LHFileURLImageBrowserItemPtr
LHFileManagerListOutlineView::parentForItem(const LHFileURLImageBrowserItemPtr &item) const
{
    // A top-level row is always shown and has no parent: no row number is needed for it.
    if (LHDirectoryTreeOutlineDataSource *shown = outlineModel(); shown && item) {
        const QModelIndex index = shown->indexForItem(item);
        if (index.isValid() && !index.parent().isValid())
            return nullptr;
    }
    const qint64 row = rowForItem(item);
    if (row < 0)
        return nullptr;
    const QModelIndex parent = indexForRow(row).parent();
    if (!parent.isValid())
        return nullptr;
    return itemAtRow(rowOfIndex(parent));
}

bool LHFileManagerListOutlineView::isItemExpanded(const LHFileURLImageBrowserItemPtr &item) const
{
    const qint64 row = rowForItem(item);
    return row >= 0 && isExpanded(indexForRow(row));
}

qint64 LHFileManagerListOutlineView::rowAtPoint(const QPoint &point) const
{
    return rowOfIndex(indexAt(point));
}

platform::IndexSet LHFileManagerListOutlineView::selectedRowIndexes() const
{
    platform::IndexSet result;
    const QItemSelectionModel *selection = selectionModel();
    // Also covers a view without a model, so the loop below can ask the model for its column
    // count.
    if (!selection || !selection->hasSelection() || !model())
        return result;
    // Ranges of whole rows are taken as they are (every row is selectable): selectedRows()
    // asks the model about each column of each selected row, slow for thousands of rows.
    const bool flat = !m_rowsValid && rowsAreFlat();
    for (const QItemSelectionRange &range : selection->selection()) {
        if (!range.isValid())
            continue;
        const QModelIndex parent = range.parent();
        const bool wholeRows =
            range.left() == 0 && range.right() == model()->columnCount(parent) - 1;
        if (wholeRows && flat && !parent.isValid()) {
            // While no folder is open, model rows are shown rows, so a range from row 2 with
            // height 3 adds rows 2 to 4 in one step.
            result.addIndexesInRange({range.top(), range.height()});
            continue;
        }
        for (int row = range.top(); row <= range.bottom(); ++row) {
            // A range that misses some columns counts only for rows which other ranges complete;
            // isRowSelected decides that row by row.
            if (!wholeRows && !selection->isRowSelected(row, parent))
                continue;
            const qint64 shown = rowOfIndex(model()->index(row, 0, parent));
            // Selected rows inside a closed folder have no number and are left out.
            if (shown >= 0)
                result.addIndex(shown);
        }
    }
    return result;
}

// Rows without an item are skipped, so the result can be shorter than the set and must not be
// matched to it by position.
LHFileURLImageBrowserItemArray
LHFileManagerListOutlineView::itemsAtIndexes(const platform::IndexSet &indexes) const
{
    LHFileURLImageBrowserItemArray items;
    for (const qint64 row : indexes) {
        if (LHFileURLImageBrowserItemPtr item = itemAtRow(row))
            items.append(item);
    }
    return items;
}

LHFileURLImageBrowserItemArray LHFileManagerListOutlineView::selectedItems() const
{
    return itemsAtIndexes(selectedRowIndexes());
}

// Leaves out items inside a folder that is itself selected, since they go with it. All ancestors
// are checked, not just the parent: with a and a/b/c selected but a/b not, the result is a alone.
LHFileURLImageBrowserItemArray LHFileManagerListOutlineView::selectedItemsForTrashing() const
{
    const platform::IndexSet selected = selectedRowIndexes();
    if (selected.isEmpty())
        return {};
    QSet<const void *> selectedPointers;
    for (const qint64 row : selected) {
        selectedPointers.insert(indexForRow(row).internalPointer());
    }
    LHFileURLImageBrowserItemArray result;
    for (const qint64 row : selected) {
        const QModelIndex index = indexForRow(row);
        bool insideSelected = false;
        for (QModelIndex ancestor = index.parent(); ancestor.isValid();
             ancestor = ancestor.parent()) {
            if (selectedPointers.contains(ancestor.internalPointer())) {
                insideSelected = true;
                break;
            }
        }
        if (!insideSelected) {
            if (LHFileURLImageBrowserItemPtr item = itemAtRow(row))
                result.append(item);
        }
    }
    return result;
}

// Replaces the current selection; an empty set clears it. The delegate's filter is not asked here,
// as filterUserSelection itself uses this method to apply its result.
void LHFileManagerListOutlineView::selectRowIndexes(const platform::IndexSet &indexes)
{
    if (!selectionModel())
        return;
    // One range per run of neighbouring rows under one parent: Qt's selection checks walk every
    // range for every row, so thousands of single-row ranges make showing them quadratic.
    QItemSelection selection;
    for (const platform::IndexRange &range : indexes.ranges()) {
        QModelIndex first;
        QModelIndex last;
        for (qint64 row = range.location; row < range.end(); ++row) {
            const QModelIndex index = indexForRow(row);
            if (!index.isValid())
                break;
            // A run ends where the parent changes or the model rows stop being neighbours. For
            // rows 1 to 4, where 2 and 3 are children of the open folder at 1, the ranges are the
            // folder, its two children, and the row after them.
            if (last.isValid() && index.parent() == last.parent() &&
                index.row() == last.row() + 1) {
                last = index;
                continue;
            }
            if (first.isValid())
                selection.select(first, last);
            first = last = index;
        }
        if (first.isValid())
            selection.select(first, last);
    }
    selectionModel()->select(selection,
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Items not shown are skipped, and when none is found the present selection stays.
void LHFileManagerListOutlineView::attemptToSelectItems(const LHFileURLImageBrowserItemArray &items)
{
    if (numberOfRows() > MostRowsForSelectingByCode)
        return;
    platform::IndexSet found;
    for (const LHFileURLImageBrowserItemPtr &item : items) {
        const qint64 row = rowForItem(item);
        if (row >= 0)
            found.addIndex(row);
    }
    if (!found.isEmpty())
        selectRowIndexes(found);
}

platform::IndexSet LHFileManagerListOutlineView::visibleRowIndexes() const
{
    platform::IndexSet result;
    const qint64 first = rowAtPoint(QPoint(0, 0));
    if (first < 0)
        return result;
    // Probes the bottom pixel of the viewport. A list shorter than the view has no row there, so
    // its last row is taken instead. First 10 and last 24 give 24 - 10 + 1 = 15 rows.
    qint64 last = rowAtPoint(QPoint(0, viewport()->height() - 1));
    if (last < 0)
        last = numberOfRows() - 1;
    result.addIndexesInRange({first, last - first + 1});
    return result;
}

bool LHFileManagerListOutlineView::isHiddenOrHasHiddenAncestor() const
{
    // Starts with the view itself and goes up through its window, so an explicitly hidden
    // container anywhere on the way counts.
    for (const QWidget *widget = this; widget; widget = widget->parentWidget()) {
        if (widget->isHidden())
            return true;
    }
    return false;
}

bool LHFileManagerListOutlineView::isWindowFirstResponderATextFieldOrTextView() const
{
    // Asks the window and not the application for its focus widget, so the answer also holds while
    // the window is inactive.
    QWidget *focus = window() ? window()->focusWidget() : nullptr;
    return qobject_cast<QLineEdit *>(focus) || qobject_cast<QTextEdit *>(focus) ||
        qobject_cast<QPlainTextEdit *>(focus);
}

LHDirectoryTreeDisplayController *LHFileManagerListOutlineView::directoryViewController() const
{
    return m_directoryViewController.get();
}

void LHFileManagerListOutlineView::setDirectoryViewController(
    LHDirectoryTreeDisplayController *controller)
{
    m_directoryViewController.reset(controller);
    if (m_binder)
        m_binder->setDirectoryViewController(controller);
}

// Columns

int LHFileManagerListOutlineView::columnIndexForColumnWithIdentifier(
    const QString &identifier) const
{
    // An unknown identifier gives -1, and so does a known one beyond the model's columns. Without
    // a model the position in the list is returned unchecked.
    const int index = int(columnIdentifiers().indexOf(identifier));
    return model() && index >= model()->columnCount() ? -1 : index;
}

// A number outside the list gives a null string, for which arrangeFilesPolicyForClickedTableColumn
// answers 0.
QString LHFileManagerListOutlineView::identifierOfColumn(int column) const
{
    return columnIdentifiers().value(column);
}

// Repaints the one cell and does not ask the model to read the item again; its data must already
// be up to date.
void LHFileManagerListOutlineView::reloadItemJustForColumnWithIdentifier(
    const LHFileURLImageBrowserItemPtr &item, const QString &identifier)
{
    const qint64 row = rowForItem(item);
    const int column = columnIndexForColumnWithIdentifier(identifier);
    if (row < 0 || column < 0)
        return;
    const QModelIndex index = indexForRow(row, column);
    viewport()->update(visualRect(index));
}

// Arrange policy and header

void LHFileManagerListOutlineView::syncTableHeaderStateWithArrangeFilesPolicy(qint64 policy)
{
    if (policy == m_arrangeFilesPolicy)
        return;
    m_arrangeFilesPolicy = policy;
    // Both flags end up false for policies in neither range, such as 0, so one is not the opposite
    // of the other.
    m_ascending = isAscendingPolicy(policy);
    m_descending = isDescendingPolicy(policy);
    applySortIndicator();
}

void LHFileManagerListOutlineView::applySortIndicator()
{
    // Policy 26 gives Size, which is column 5, drawn descending. A number without a column, such
    // as 8, gives -1 and so shows no arrow.
    const int column = columnIndexForColumnWithIdentifier(
        LHTableColumnIdentifierForArrangePolicy(m_arrangeFilesPolicy));
    // Any positive policy other than 1-7 draws descending, as the header only has two images.
    const Qt::SortOrder order =
        isAscendingPolicy(m_arrangeFilesPolicy) ? Qt::AscendingOrder : Qt::DescendingOrder;
    // setSortIndicator sends a signal when the arrow changes; blocked, it cannot be taken for a
    // sort requested by the user.
    const QSignalBlocker blocker(header());
    header()->setSortIndicator(m_arrangeFilesPolicy < 1 ? -1 : column, order);
}

// Clicking the sorted column turns its order round: with 6, a click on Size gives 26, and with 26
// it gives 6 again. Another column starts ascending, so Kind gives 5. An unknown or null
// identifier gives 0.
qint64 LHFileManagerListOutlineView::arrangeFilesPolicyForClickedTableColumn(
    const QString &identifier) const
{
    if (identifier.isNull())
        return 0;
    if (identifier == LHTableColumnIdentifierForArrangePolicy(m_arrangeFilesPolicy)) {
        return isAscendingPolicy(m_arrangeFilesPolicy) ? m_arrangeFilesPolicy + DescendingOffset
                                                       : m_arrangeFilesPolicy - DescendingOffset;
    }
    for (const ColumnPolicy &column : ColumnPolicies) {
        if (identifier == QLatin1String(column.identifier))
            return column.ascending;
    }
    return 0;
}

void LHFileManagerListOutlineView::headerSectionClicked(int section)
{
    // The header flips its own indicator on a click; only the controller's policy moves it.
    applySortIndicator();
    // Nothing is sorted here. The delegate acts on the click, and the arrow moves once
    // syncTableHeaderStateWithArrangeFilesPolicy is called with a new policy.
    if (m_listDelegate)
        m_listDelegate->outlineViewDidClickTableColumn(this, identifierOfColumn(section));
}

void LHFileManagerListOutlineView::setLowerTableHeaderViewOpacity(bool lower)
{
    m_lowerHeaderOpacity = lower;
    if (lower) {
        auto *effect = new QGraphicsOpacityEffect(header());
        effect->setOpacity(LoweredHeaderOpacity);
        // The header takes ownership of the effect and deletes the one set before, so neither
        // branch has to free anything.
        header()->setGraphicsEffect(effect);
    } else {
        header()->setGraphicsEffect(nullptr);
    }
}

// The binder's answer wins over the view's own flag, which counts only without a binder.
bool LHFileManagerListOutlineView::darkModeEnabled() const
{
    return m_binder ? m_binder->darkModeEnabledForCoverFlow() : m_darkMode;
}

void LHFileManagerListOutlineView::setDarkModeEnabled(bool enabled)
{
    m_darkMode = enabled;
    if (m_binder)
        m_binder->setDarkModeEnabledForCoverFlow(enabled);
    setFrameShape(enabled ? QFrame::NoFrame : QFrame::StyledPanel);
    QFont headerFont = QApplication::font();
    if (enabled) {
        headerFont.setBold(true);
        headerFont.setPointSizeF(10);
    } else {
        // A font sized in pixels reports -1 as its point size, and -1 - 2 would not be a valid
        // size; the lower bound makes it 1. An application font of 13 points gives 11.
        headerFont.setPointSizeF(std::max<qreal>(1, QApplication::font().pointSizeF() - 2));
    }
    header()->setFont(headerFont);
    // Light handles on a dark list, dark handles on a light one.
    const QColor handle = enabled ? QColor(255, 255, 255, 110) : QColor(0, 0, 0, 90);
    const QString sheet =
        QStringLiteral("QScrollBar { background: transparent; width: 10px; height: 10px; }"
                       "QScrollBar::handle { background: %1; border-radius: 4px; min-height: "
                       "20px; min-width: 20px; }"
                       "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }")
            .arg(handle.name(QColor::HexArgb));
    verticalScrollBar()->setStyleSheet(sheet);
    horizontalScrollBar()->setStyleSheet(sheet);
}

// Cover flow

void LHFileManagerListOutlineView::forceReloadCoverFlow()
{
    if (m_binder)
        m_binder->forceReloadCoverFlow();
}

void LHFileManagerListOutlineView::informCoverFlowOfDirectoryChangeEvent()
{
    if (m_binder)
        m_binder->informCoverFlowOfDirectoryChangeEvent();
}

void LHFileManagerListOutlineView::setShowCoverFlowProgress(bool show)
{
    // Kept in the view as well, so the setting is recorded even when there is no binder to receive
    // it.
    m_showCoverFlowProgress = show;
    if (m_binder)
        m_binder->setShowCoverFlowProgress(show);
}

// Compares counts alone, with a missing binder counting as zero items. 12 rows against 11 covers
// is dirty; one file replaced by another is not noticed.
bool LHFileManagerListOutlineView::didCoverFlowGetDirtied() const
{
    return numberOfRows() != (m_binder ? m_binder->numberOfItemsInCoverFlowView() : 0);
}

void LHFileManagerListOutlineView::
    outlineViewCoverFlowBinderDetectedDoubleClickOnCurrentCoverflowItemAtIndex(qint64 index)
{
    // The delegate's methods are optional, and the matching responds method is asked before the
    // call.
    if (m_listDelegate && m_listDelegate->respondsToCoverFlowDidDoubleClick())
        m_listDelegate->outlineViewCoverFlowDidDoubleClickItemAtRowIndex(this, index);
}

void LHFileManagerListOutlineView::setRowHeight(int height)
{
    if (height == m_rowHeight)
        return;
    m_rowHeight = height;
    // Delayed layout joins several changes into one pass, in which RowHeightDelegate reads the new
    // height.
    scheduleDelayedItemsLayout();
}

// Scrolling

void LHFileManagerListOutlineView::setScrollingEnabled(bool enabled)
{
    // The position held is the one at the time of this call, so scroll a row into view before
    // switching scrolling off; scrollTo does nothing afterwards.
    m_scrollingEnabled = enabled;
    m_heldHorizontal = horizontalScrollBar()->value();
    m_heldVertical = verticalScrollBar()->value();
}

void LHFileManagerListOutlineView::wheelEvent(QWheelEvent *event)
{
    if (!m_scrollingEnabled) {
        // Accepted and not ignored, so that the event does not travel on and scroll a parent
        // widget.
        event->accept();
        return;
    }
    m_liveScroll->noteWheelEvent(event);
    QTreeView::wheelEvent(event);
}

void LHFileManagerListOutlineView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!m_scrollingEnabled)
        return;
    QTreeView::scrollTo(index, hint);
}

// Mouse

void LHFileManagerListOutlineView::mousePressEvent(QMouseEvent *event)
{
    cancelScheduledRename();
    // Taken before Qt changes the selection. The release handler uses it to tell a click on a row
    // that was already selected from the click that selects it.
    m_capturedSelection = selectedRowIndexes();
    m_pressWasDoubleClick = false;
    m_clickedRow = rowAtPoint(event->position().toPoint());
    const bool onNoRow = m_clickedRow < 0;
    // On macOS Qt reports the Control key as the Meta modifier, so a Control-click counts as a
    // context click as well. mouseReleaseEvent uses the same test and must stay in step with it.
    const bool contextClick = event->button() == Qt::RightButton ||
        (event->button() == Qt::LeftButton && (event->modifiers() & Qt::MetaModifier));
    if (contextClick && onNoRow && m_listDelegate &&
        m_listDelegate->respondsToBackgroundWasRightClicked()) {
        m_listDelegate->outlineViewBackgroundWasRightClickedWithEvent(this, event);
        event->accept();
        return;
    }
    // The context menu decides what a context click on a row selects.
    if (contextClick && !onNoRow && m_listDelegate && m_listDelegate->respondsToMenuForEvent()) {
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
    // Qt has already applied the new selection by now; the delegate's filter corrects it
    // afterwards.
    filterUserSelection();
}

void LHFileManagerListOutlineView::mouseMoveEvent(QMouseEvent *event)
{
    QTreeView::mouseMoveEvent(event);
    if (event->buttons() & Qt::LeftButton)
        filterUserSelection();
}

void LHFileManagerListOutlineView::selectAll()
{
    QTreeView::selectAll();
    filterUserSelection();
}

// Works after the fact: the proposed rows are already selected, and the delegate returns those
// that may stay. Without a filtering delegate, or with nothing selected, there is nothing to do.
void LHFileManagerListOutlineView::filterUserSelection()
{
    if (!m_listDelegate || !m_listDelegate->respondsToSelectionIndexesForProposedSelection())
        return;
    const platform::IndexSet proposed = selectedRowIndexes();
    if (proposed.isEmpty())
        return;
    const platform::IndexSet allowed =
        m_listDelegate->outlineViewSelectionIndexesForProposedSelection(this, proposed);
    // Leaves an accepted selection alone, which spares a second round of selection changes for
    // each click.
    if (allowed == proposed)
        return;
    if (allowed.isEmpty())
        selectionModel()->clearSelection();
    else
        selectRowIndexes(allowed);
}

void LHFileManagerListOutlineView::startDrag(Qt::DropActions supportedActions)
{
    const QModelIndexList indexes =
        selectionModel() ? selectionModel()->selectedRows(0) : QModelIndexList();
    QMimeData *data = indexes.isEmpty() || !model() ? nullptr : model()->mimeData(indexes);
    if (!data) {
        QTreeView::startDrag(supportedActions);
        return;
    }
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    // exec does not return until the drag ends. The flag and the pointer are meant for code that
    // runs meanwhile, and they are cleared at once because the data belongs to the drag.
    m_hasDraggingSession = true;
    m_draggingPasteboard = data;
    drag->exec(supportedActions, defaultDropAction());
    m_draggingPasteboard = nullptr;
    m_hasDraggingSession = false;
}

void LHFileManagerListOutlineView::dragMoveEvent(QDragMoveEvent *event)
{
    QTreeView::dragMoveEvent(event);
    springLoadFolderAt(event->position().toPoint());
}

void LHFileManagerListOutlineView::springLoadFolderAt(const QPoint &viewportPoint)
{
    // The first column stands for the whole row: moving sideways is not a change of row, and
    // children are asked of column 0.
    const QModelIndex index = indexAt(viewportPoint).siblingAtColumn(0);
    // The timer starts when the pointer enters a row and not on each move, so small movements
    // within a folder row do not put off its opening.
    if (index != QModelIndex(m_springLoadIndex)) {
        m_springLoadIndex = index;
        if (index.isValid() && model() && model()->hasChildren(index) && !isExpanded(index))
            m_springLoadTimer->start();
        else
            m_springLoadTimer->stop();
    }
}

void LHFileManagerListOutlineView::dragLeaveEvent(QDragLeaveEvent *event)
{
    stopSpringLoading();
    QTreeView::dragLeaveEvent(event);
}

void LHFileManagerListOutlineView::stopSpringLoading()
{
    m_springLoadTimer->stop();
    m_springLoadIndex = QPersistentModelIndex();
}

void LHFileManagerListOutlineView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Stops the rename which the first click's release may have scheduled. The flag set below
    // keeps the second release from scheduling another.
    cancelScheduledRename();
    m_capturedSelection = selectedRowIndexes();
    m_pressWasDoubleClick = true;
    m_clickedRow = rowAtPoint(event->position().toPoint());
    if (m_inEditingSession) {
        event->accept();
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        Q_EMIT doubleAction();
}

void LHFileManagerListOutlineView::mouseReleaseEvent(QMouseEvent *event)
{
    const bool contextClick = event->button() == Qt::RightButton ||
        (event->button() == Qt::LeftButton && (event->modifiers() & Qt::MetaModifier));
    // The press of such a click was withheld from Qt, so its release must be withheld too.
    if (contextClick && m_listDelegate && m_listDelegate->respondsToMenuForEvent()) {
        event->accept();
        return;
    }
    QTreeView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || m_pressWasDoubleClick || m_inEditingSession)
        return;
    const QPoint point = event->position().toPoint();
    const qint64 row = rowAtPoint(point);
    // The row must have been the only one selected before the press. With row 3 selected, a click
    // on row 5 merely selects it; the next click on its title can start the rename.
    if (row < 0 || !m_capturedSelection.containsIndex(row) || m_capturedSelection.count() != 1 ||
        selectedRowIndexes().count() > 1)
        return;
    if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return;
    // Clicks beside the text, such as left of the title or past its end, do not rename.
    if (!titleRectForRow(row).contains(point))
        return;
    scheduleRenameAfterClickOnRow(row);
}

void LHFileManagerListOutlineView::scheduleRenameAfterClickOnRow(qint64 row)
{
    // A persistent index follows the row if others are inserted or removed during the wait; a row
    // number would then point to another file.
    m_renameAfterClickIndex = indexForRow(row);
    // Waiting for the double-click interval gives a second click the time to cancel the rename.
    m_renameAfterClickTimer->start(QApplication::doubleClickInterval());
}

void LHFileManagerListOutlineView::cancelScheduledRename()
{
    m_renameAfterClickTimer->stop();
    m_renameAfterClickIndex = QPersistentModelIndex();
}

void LHFileManagerListOutlineView::renameAfterClickIntervalPassed()
{
    const QModelIndex index = m_renameAfterClickIndex;
    m_renameAfterClickIndex = QPersistentModelIndex();
    // The wait may have outlasted the row, another rename may have begun, or the view may have
    // been hidden.
    if (!index.isValid() || m_inEditingSession || !isVisible())
        return;
    // The row must still be the only one selected: keys may have moved the selection meanwhile.
    const qint64 row = rowOfIndex(index);
    const platform::IndexSet selected = selectedRowIndexes();
    if (row < 0 || selected.count() != 1 || !selected.containsIndex(row))
        return;
    beginEditingSessionForRow(row);
}

void LHFileManagerListOutlineView::contextMenuEvent(QContextMenuEvent *event)
{
    // A context click on no row already went to the background delegate.
    if (event->reason() == QContextMenuEvent::Mouse && rowAtPoint(event->pos()) < 0 &&
        m_listDelegate && m_listDelegate->respondsToBackgroundWasRightClicked()) {
        event->accept();
        return;
    }
    if (m_listDelegate && m_listDelegate->respondsToMenuForEvent()) {
        // popup returns at once, so the menu must outlive this call. A null menu means nothing to
        // show, and the event still counts as handled.
        if (QMenu *menu = m_listDelegate->menuForEventListOutlineView(event, this))
            menu->popup(event->globalPos());
        event->accept();
        return;
    }
    QTreeView::contextMenuEvent(event);
}

// Keys

void LHFileManagerListOutlineView::keyPressEvent(QKeyEvent *event)
{
    // The editor has its own event filter; a key that reaches the list during a rename must not
    // move the selection under it.
    if (m_inEditingSession) {
        event->accept();
        return;
    }
    // Comes before the view's own handling of keys, so the delegate can take over even Return and
    // the arrows. It is not asked while the view or a container of it is hidden.
    if (m_listDelegate && m_listDelegate->respondsToSwallowKeyDown() &&
        !isHiddenOrHasHiddenAncestor() &&
        m_listDelegate->swallowOutlineViewKeyDownEvent(this, event)) {
        event->accept();
        return;
    }
    const int key = event->key();
    if (event->text().isEmpty() && (key == 0 || key == Qt::Key_unknown)) {
        event->accept();
        return;
    }
    // While a horizontal cover flow is showing, Left and Right move through it, in place of
    // closing and opening folders in the tree.
    if (m_binder && !m_binder->isCoverFlowViewHidden() && !m_binder->isCoverFlowViewVertical() &&
        (key == Qt::Key_Left || key == Qt::Key_Right)) {
        if (key == Qt::Key_Left)
            m_binder->attemptToNudgeCoverFlowViewLeft();
        else
            m_binder->attemptToNudgeCoverFlowViewRight();
        event->accept();
        return;
    }
    const platform::IndexSet selected = selectedRowIndexes();
    // Return renames when exactly one row is selected and the data source names the first column
    // as editable. In other cases, or when the rename is refused, the key goes on to Qt.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && selected.count() == 1 &&
        m_listDataSource && m_listDataSource->respondsToIdentifierForEditableColumn() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        const qint64 row = selected.firstIndex();
        const QString identifier =
            m_listDataSource
                ->outlineViewIdentifierForEditableColumnForSelectedRowWithReturnKeyPress(this, row);
        if (!identifier.isNull() && columnIndexForColumnWithIdentifier(identifier) == 0) {
            scrollTo(indexForRow(row));
            if (beginEditingSessionForRow(row)) {
                event->accept();
                return;
            }
        }
    }
    QTreeView::keyPressEvent(event);
    // Arrow keys and the like may have moved the selection, which then has to pass the delegate's
    // filter as a click does.
    filterUserSelection();
}

// Renaming

QRect LHFileManagerListOutlineView::titleRectForRow(qint64 row) const
{
    const QModelIndex index = indexForRow(row);
    if (!index.isValid())
        return {};
    QRect rect = visualRect(index);
    rect.setLeft(rect.left() + titleInset(rect));
    const QString title = index.data().toString();
    const int width = fontMetrics().horizontalAdvance(title) + 8;
    // Never wider than the cell and never below 1. With a cell 200 wide, an inset of 24 and a text
    // of 60, the result is the smaller of 176 and 68, so 68.
    rect.setWidth(std::max(1, std::min(rect.width(), width)));
    return rect;
}

// Grows with the row height. The title rectangle and the editor both use it, so that they begin at
// the same place.
int LHFileManagerListOutlineView::titleInset(const QRect &cellRect) const
{
    return cellRect.height() + TitleInsetBeyondRowHeight;
}

bool LHFileManagerListOutlineView::shouldBeginEditingRow(qint64 row)
{
    // A rename needs the data source's consent: without one, or with one that does not answer the
    // question, no row can be edited.
    if (m_inEditingSession || !m_listDataSource ||
        !m_listDataSource->respondsToShouldBeginEditingTitle())
        return false;
    return m_listDataSource->outlineViewShouldBeginEditingTitleForRowAtIndex(this, row);
}

bool LHFileManagerListOutlineView::startTitleEditingSessionForRow(qint64 row)
{
    if (row < 0 || row >= numberOfRows())
        return false;
    // Must come before the session begins, because scrollTo is ignored from then on and the
    // editor's place is taken from the row's position on screen.
    scrollTo(indexForRow(row));
    if (columnIndexForColumnWithIdentifier(QString::fromLatin1(NameColumnIdentifier)) < 0)
        return false;
    return beginEditingSessionForRow(row);
}

// Returns false, with nothing changed, when a rename is running or the data source refuses. On
// success it leaves the editor focused and scrolling held until endEditingSession.
bool LHFileManagerListOutlineView::beginEditingSessionForRow(qint64 row)
{
    if (!shouldBeginEditingRow(row))
        return false;
    const QModelIndex index = indexForRow(row);
    // Kept as a persistent index, so that the row's number can be found again at the end even if
    // rows have moved during the rename.
    m_editedIndex = index;
    m_titleBeforeEditing = index.data().toString();

    QRect rect = visualRect(index);
    rect.setLeft(rect.left() + titleInset(rect));
    // A child of the viewport, because visualRect gives viewport coordinates.
    auto *editor = new QLineEdit(viewport());
    editor->setObjectName(QStringLiteral("LHFileManagerListOutlineViewTitleEditor"));
    editor->setFrame(true);
    editor->setGeometry(rect);
    editor->setText(m_titleBeforeEditing);
    // Typing replaces the name before a declared extension and keeps the extension; other names
    // are selected whole.
    const QString extension = validPathExtension(m_titleBeforeEditing);
    const QString suffix = QLatin1Char('.') + extension;
    // For photo.jpg the suffix has 4 of 9 characters, so the first 5 are selected. A name that is
    // nothing but the suffix fails the size test and is selected whole.
    if (!extension.isEmpty() && m_titleBeforeEditing.endsWith(suffix) &&
        m_titleBeforeEditing.size() > suffix.size())
        editor->setSelection(0, int(m_titleBeforeEditing.size() - suffix.size()));
    else
        editor->selectAll();
    editor->installEventFilter(this);
    connect(editor, &QLineEdit::editingFinished, this, [this] {
        // The signal also comes on Return, while the editor still has focus; that case is left to
        // eventFilter.
        if (m_editor && !m_editor->hasFocus())
            endEditingSession(true);
    });
    // Set before the editor is shown and focused, since eventFilter recognises its events by this
    // pointer.
    m_editor = editor;
    editor->show();
    editor->setFocus(Qt::OtherFocusReason);

    m_inEditingSession = true;
    // Holds the list still, as the editor has a fixed place in the viewport and would otherwise
    // part from its row.
    setScrollingEnabled(false);
    Q_EMIT inEditingSessionChanged(true);
    return true;
}

void LHFileManagerListOutlineView::endEditingSession(bool commit)
{
    // Ending a rename can set off further attempts to end it, for instance when the hidden editor
    // loses focus. The second flag turns those away, so the data source is asked to commit once.
    if (!m_inEditingSession || m_endingEdit)
        return;
    m_endingEdit = true;
    const QString newTitle = m_editor ? m_editor->text() : m_titleBeforeEditing;
    // Stays -1 when the edited row has gone; nothing is committed then, but the data source still
    // hears that editing has finished.
    qint64 row = -1;
    if (m_editedIndex.isValid())
        row = rowOfIndex(m_editedIndex);
    // Whatever ends the rename, the list takes keys and scrolls again before anyone is asked.
    m_inEditingSession = false;
    setScrollingEnabled(true);
    bool didCommit = false;
    // The result comes from the data source, so didCommit stays false for a cancelled rename, a
    // missing row or a name it refuses.
    if (commit && row >= 0 && m_listDataSource && m_listDataSource->respondsToCommitEditingTitle())
        didCommit =
            m_listDataSource->outlineViewCommitEditingTitleForRowAtIndex(this, newTitle, row);
    if (QLineEdit *editor = m_editor) {
        m_editor = nullptr;
        editor->removeEventFilter(this);
        editor->hide();
        // Deleted later because this method can be running inside one of the editor's own events
        // or signals.
        editor->deleteLater();
    }
    m_editedIndex = QPersistentModelIndex();
    if (m_listDataSource && m_listDataSource->respondsToFinishedEditingTitle())
        m_listDataSource->outlineViewFinishedEditingTitleForRowAtIndexDidCommit(this, row,
                                                                                didCommit);
    // Cleared after the data source has been called and the editor hidden, so that focus changes
    // caused by either cannot end the session again.
    m_endingEdit = false;
    setFocus(Qt::OtherFocusReason);
    viewport()->update();
    Q_EMIT inEditingSessionChanged(false);
}

bool LHFileManagerListOutlineView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_editor) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Taken here: the line edit lets Return travel on to the list, which would start
            // the next rename.
            if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Escape drops the typed name, while Return and Enter commit it.
                endEditingSession(key != Qt::Key_Escape);
                return true;
            }
        }
        if (event->type() == QEvent::FocusOut && !m_endingEdit) {
            // Losing focus ends the rename the way the user left it: with the typed name.
            endEditingSession(true);
            // Not consumed, so the editor still handles its own loss of focus; it is alive here,
            // as its deletion is only scheduled.
            return false;
        }
    }
    return QTreeView::eventFilter(watched, event);
}

void LHFileManagerListOutlineView::dataChanged(const QModelIndex &topLeft,
                                               const QModelIndex &bottomRight,
                                               const QList<int> &roles)
{
    // A reload marks every row of a level changed: finding the rectangle of each of 100,000 rows
    // costs more than redrawing the rows on screen. Rows are all as high as the font says.
    const int visibleRows = m_rowHeight > 0 ? viewport()->height() / m_rowHeight + 2 : 64;
    // A change of rows 0 to 99 spans 99, more than 32, and repaints the viewport once. Smaller
    // changes go to Qt, which updates just those cells.
    if (topLeft.isValid() && bottomRight.isValid() && topLeft.parent() == bottomRight.parent() &&
        bottomRight.row() - topLeft.row() > visibleRows) {
        viewport()->update();
        return;
    }
    QTreeView::dataChanged(topLeft, bottomRight, roles);
}

void LHFileManagerListOutlineView::drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const
{
    QTreeView::drawRow(painter, option, index);
}

void LHFileManagerListOutlineView::paintEvent(QPaintEvent *event)
{
    // The flag is up only while Qt draws the rows. It is lowered before rowsPainted is sent, so
    // handlers of that signal run outside the painting.
    m_paintingRows = true;
    QTreeView::paintEvent(event);
    m_paintingRows = false;
    Q_EMIT rowsPainted();
}

/*
 * Presents a directory tree to Qt views as an item model, keeping its own list of the rows each
 * fetched folder shows. Levels are keyed by the parent's item pointer, with null for the top;
 * m_parentOf leads from a shown item back to its level, and m_expandable remembers whether a row
 * opens. An index carries the bare item pointer, so positions are worked out from these maps.
 * Views pull rows through index, rowCount and fetchMore, while the reload and insert calls compare
 * the tree's children with the shown rows. Row changes outside a model reset go through
 * insertShownRows, removeShownRows or reorderShownRows, which keep maps and Qt signals in step.
 */
#include "LHDirectoryTreeOutlineDataSource.h"

#include "LHDirectoryTree.h"

#include "imagebrowser/LHDraggingInfo.h"
#include "platform/files/FileNames.h"

#include <QDebug>
#include <QMimeData>
#include <QSet>

#include <algorithm>
#include <memory>

const char NSOutlineViewItemDidExpandNotification[] = "NSOutlineViewItemDidExpandNotification";
const char NSOutlineViewItemDidExpandItemUserInfoKey[] = "NSObject";

// Builds the item-to-row table on first use and answers from it afterwards, so that repeated index
// lookups in a large level do not scan its list. An item that is not in this level gives -1.
int LHDirectoryTreeOutlineDataSource::Rows::rowOfItem(const Item *item) const
{
    if (!rowOfIsValid) {
        rowOf.clear();
        rowOf.reserve(items.size());
        for (qsizetype row = 0; row < items.size(); ++row)
            rowOf.insert(items.at(row).get(), int(row));
        rowOfIsValid = true;
    }
    return rowOf.value(item, -1);
}

// Must follow a change to items that moves rows, or rowOfItem would go on giving the old
// positions. Appending is the exception, which insertShownRows handles by extending the table.
void LHDirectoryTreeOutlineDataSource::Rows::forgetRowOf()
{
    // Freed, not kept stale: a large level's table is rebuilt whole when next asked anyway.
    rowOf = {};
    rowOfIsValid = false;
}

LHDirectoryTreeOutlineDataSource::LHDirectoryTreeOutlineDataSource(LHDirectoryTree *tree)
    : m_tree(tree)
    , m_columnIdentifiers {QString::fromLatin1(NameColumnIdentifier)}
{
    // No view can be connected during construction, so the rows are put in place without signals.
    fillTopLevel();
}

LHDirectoryTreeOutlineDataSource::~LHDirectoryTreeOutlineDataSource() = default;

void LHDirectoryTreeOutlineDataSource::setColumnIdentifiers(const QStringList &identifiers)
{
    // A reset costs a view its selection and open rows, so an unchanged list must not cause one.
    if (identifiers == m_columnIdentifiers)
        return;
    // clearAll and fillTopLevel announce nothing themselves and are only correct here between the
    // begin and end of the reset. clearAll also removes the top level's entry, which fillTopLevel
    // puts back.
    beginResetModel();
    m_columnIdentifiers = identifiers;
    clearAll();
    fillTopLevel();
    endResetModel();
}

void LHDirectoryTreeOutlineDataSource::setAttached(bool attached)
{
    if (attached == m_attached)
        return;
    // Rows removed and inserted rather than a reset, so that a view that fetches folders right
    // after a reset never inserts rows while the reset is still being announced.
    if (!attached) {
        // The rows go while the model still counts as attached, so a view that asks about them
        // during the removal gets the same answers as before.
        if (const int count = rowCount(); count > 0)
            removeShownRows(nullptr, {}, 0, count - 1);
        m_attached = false;
        clearAll();
        // The top level keeps an entry, though an empty one, because m_levels tells a known level
        // from one never fetched.
        m_levels.insert(nullptr, Rows());
        return;
    }
    // Set before the children are asked for, since childrenFromTree gives an empty list while
    // detached.
    m_attached = true;
    insertShownRows(nullptr, {}, 0, childrenFromTree(nullptr));
}

// Rows and items

LHFileURLImageBrowserItemPtr
LHDirectoryTreeOutlineDataSource::itemForIndex(const QModelIndex &index) const
{
    // The pointer inside an index is only compared, not followed, until the level's own list
    // yields the matching item, so an outdated index gives null. An index made for row 4 whose
    // item has since moved to row 3 fails the comparison with the row's present item.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    const auto *item = static_cast<const Item *>(index.internalPointer());
    const auto parent = m_parentOf.constFind(item);
    if (parent == m_parentOf.cend())
        return nullptr;
    const Rows *rows = rowsOf(*parent);
    if (!rows || index.row() >= rows->items.size() || rows->items.at(index.row()).get() != item)
        return nullptr;
    return rows->items.at(index.row());
}

// Finds an item only if its row is currently shown; an item inside a folder that was not fetched
// gives an invalid index.
QModelIndex LHDirectoryTreeOutlineDataSource::indexForItem(const LHFileURLImageBrowserItemPtr &item,
                                                           int column) const
{
    if (!item || column < 0 || column >= m_columnIdentifiers.size())
        return {};
    const QModelIndex first = indexOfLevel(item.get());
    return first.isValid() ? createIndex(first.row(), column, item.get()) : QModelIndex();
}

// Null and the tree's root item both name the top level, which is stored under null. Calls that
// receive an item from outside go through here before they touch m_levels.
const LHFileURLImageBrowserItem *
LHDirectoryTreeOutlineDataSource::levelKey(const LHFileURLImageBrowserItemPtr &item) const
{
    if (!item || (m_tree && item == m_tree->rootItem()))
        return nullptr;
    return item.get();
}

// Null means the level was never fetched, whereas an empty list means it was fetched and shows
// nothing. The result points into m_levels, so look it up again after that map changes.
const LHDirectoryTreeOutlineDataSource::Rows *
LHDirectoryTreeOutlineDataSource::rowsOf(const Item *parent) const
{
    const auto rows = m_levels.constFind(parent);
    return rows == m_levels.cend() ? nullptr : &*rows;
}

// Takes two lookups: the level that holds the item, then its row there. The top level and an item
// that is not shown both give an invalid index, so callers that must tell them apart test the
// pointer as well.
QModelIndex LHDirectoryTreeOutlineDataSource::indexOfLevel(const Item *parent) const
{
    if (!parent)
        return {};
    const auto grandParent = m_parentOf.constFind(parent);
    if (grandParent == m_parentOf.cend())
        return {};
    const Rows *rows = rowsOf(*grandParent);
    const int row = rows ? rows->rowOfItem(parent) : -1;
    // Column 0, because index and rowCount accept only that column as a parent.
    return row < 0 ? QModelIndex() : createIndex(row, 0, parent);
}

bool LHDirectoryTreeOutlineDataSource::isExpandable(const Item *item) const
{
    if (!m_attached || !m_tree || !item)
        return false;
    // While the tree's sort or filter is on, no row opens: that answer needs no row.
    if (!treeAllowsDisclosure())
        return false;
    // Only folders open; a plain file says so from its own facts, so the cache (and the row
    // table that finding its row builds) holds folders alone, not an entry per file.
    if (!item->doesFileURLRepresentDirectoryButNotPackage())
        return false;
    // An answer stays until the row is reloaded or forgotten, its opened level is reloaded, or the
    // tree's sort or filter state changes.
    const auto known = m_expandable.constFind(item);
    if (known != m_expandable.cend())
        return *known;
    // The tree is asked with the item as the level holds it, so a pointer whose row cannot be
    // found counts as not opening.
    const LHFileURLImageBrowserItemPtr strong = itemForIndex(indexOfLevel(item));
    const bool expandable =
        strong && m_tree->outlineViewIsItemExpandable(m_tree->outlineView(), strong);
    m_expandable.insert(item, expandable);
    return expandable;
}

// Reads the children afresh from the tree and changes nothing in the model. A parent other than
// the top must have a shown row, since its item is fetched through its index.
LHFileURLImageBrowserItemArray
LHDirectoryTreeOutlineDataSource::childrenFromTree(const Item *parent) const
{
    LHFileURLImageBrowserItemArray children;
    if (!m_attached || !m_tree)
        return children;
    LHFileURLImageBrowserItemPtr item;
    if (parent) {
        item = itemForIndex(indexOfLevel(parent));
        if (!item)
            return children;
    }
    LHDirectoryTreeListOutlineView *view = m_tree->outlineView();
    if (!parent) {
        // The top level is the root's ordered set, whose items are distinct: taken whole, which
        // is what asking row by row gives, without a lookup per row.
        const LHFileURLImageBrowserItemPtr root = m_tree->rootItem();
        if (const auto set = root ? root->children() : nullptr)
            return set->toList();
        return children;
    }
    const qint64 count = m_tree->outlineViewNumberOfChildrenOfItem(view, item);
    children.reserve(count);
    // An item shows once: its row is found from the item alone.
    QSet<const Item *> seen;
    seen.reserve(count);
    for (qint64 index = 0; index < count; ++index) {
        LHFileURLImageBrowserItemPtr child = m_tree->outlineViewChildOfItem(view, index, item);
        // Skipped children close up the rows: if the tree's child 1 repeats child 0, its child 2
        // becomes row 1. A folder listed inside itself would become its own parent in m_parentOf,
        // and walking up from it would never end.
        if (!child || seen.contains(child.get()) || child.get() == parent)
            continue;
        seen.insert(child.get());
        children.append(std::move(child));
    }
    return children;
}

// Qt's model interface

QModelIndex LHDirectoryTreeOutlineDataSource::index(int row, int column,
                                                    const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= m_columnIdentifiers.size())
        return {};
    // An invalid parent means the top level. Children hang from column 0 alone, as Qt's views
    // expect of a tree.
    if (parent.isValid() && (parent.model() != this || parent.column() != 0))
        return {};
    const auto *parentItem =
        parent.isValid() ? static_cast<const Item *>(parent.internalPointer()) : nullptr;
    const Rows *rows = rowsOf(parentItem);
    if (!rows || row >= rows->items.size())
        return {};
    return createIndex(row, column, rows->items.at(row).get());
}

QModelIndex LHDirectoryTreeOutlineDataSource::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.model() != this)
        return {};
    const auto parent = m_parentOf.constFind(static_cast<const Item *>(child.internalPointer()));
    if (parent == m_parentOf.cend())
        return {};
    // For a top-level row the stored parent is null, which indexOfLevel turns into the invalid
    // index Qt expects.
    return indexOfLevel(*parent);
}

// A folder that was not fetched counts 0 rows even when hasChildren says it opens; that difference
// is what leads a view to canFetchMore.
int LHDirectoryTreeOutlineDataSource::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && (parent.model() != this || parent.column() != 0))
        return 0;
    const Rows *rows =
        rowsOf(parent.isValid() ? static_cast<const Item *>(parent.internalPointer()) : nullptr);
    return rows ? int(rows->items.size()) : 0;
}

int LHDirectoryTreeOutlineDataSource::columnCount(const QModelIndex &) const
{
    return int(m_columnIdentifiers.size());
}

bool LHDirectoryTreeOutlineDataSource::hasChildren(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return rowCount() > 0;
    if (parent.model() != this || parent.column() != 0)
        return false;
    const auto *item = static_cast<const Item *>(parent.internalPointer());
    // Rows already shown settle the answer without asking the tree. A fetched folder with no rows
    // falls through, so it can still be shown as one that opens.
    if (const Rows *rows = rowsOf(item); rows && !rows->items.isEmpty())
        return true;
    return isExpandable(item);
}

// The mere presence of a level, even an empty one, marks a folder as fetched, so it is offered
// once until its level is dropped. The top level is filled by other means and is not fetched here.
bool LHDirectoryTreeOutlineDataSource::canFetchMore(const QModelIndex &parent) const
{
    if (!parent.isValid() || parent.model() != this || parent.column() != 0)
        return false;
    const auto *item = static_cast<const Item *>(parent.internalPointer());
    return !m_levels.contains(item) && isExpandable(item);
}

void LHDirectoryTreeOutlineDataSource::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    const auto *item = static_cast<const Item *>(parent.internalPointer());
    // Asked now, as the outline asks: this starts the children loading and registers a folder
    // that a drag opens.
    const bool hasChildrenNow = !childrenFromTree(item).isEmpty();
    // The empty level records the fetch and lets insertItemsAtIndexesInParent accept rows for this
    // folder, which it ignores while the level is absent.
    m_levels.insert(item, Rows());
    // Nothing to show yet: children that turn up later come in through an insert or a reload.
    if (!hasChildrenNow)
        return;
    // Children already loaded arrive on the next turn, as children that load do: a view may
    // fetch while it is still handling another change of this model.
    const LHFileURLImageBrowserItemPtr folder = itemForIndex(parent);
    // Passing this as the context drops the call if the model is destroyed first. The captured
    // folder keeps the item alive, so its address cannot pass to another item before the call
    // runs.
    QMetaObject::invokeMethod(
        this,
        [this, folder] {
            // By this turn the level may have been dropped or filled by another route, or the
            // folder may have lost its row. Inserting regardless could show the same items twice
            // or put them under a row that is gone.
            const Rows *rows = rowsOf(folder.get());
            const QModelIndex folderIndex = indexOfLevel(folder.get());
            if (!rows || !rows->items.isEmpty() || itemForIndex(folderIndex) != folder)
                return;
            // The children are asked for again rather than carried over, so that the rows match
            // the tree as it is on this turn.
            insertShownRows(folder.get(), folderIndex, 0, childrenFromTree(folder.get()));
        },
        Qt::QueuedConnection);
}

// The tree supplies an item as the value of a cell; ItemRole hands out that item and DisplayRole
// its title. An outdated index yields an empty value, as itemForIndex finds no row for it.
QVariant LHDirectoryTreeOutlineDataSource::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole && role != ItemRole)
        return {};
    const LHFileURLImageBrowserItemPtr item = itemForIndex(index);
    if (!item || !m_tree)
        return {};
    const LHFileURLImageBrowserItemPtr value = m_tree->outlineViewObjectValueForTableColumnByItem(
        m_tree->outlineView(), m_columnIdentifiers.value(index.column()), item);
    if (!value)
        return {};
    if (role == ItemRole)
        return QVariant::fromValue(value);
    return value->fileTitle();
}

QVariant LHDirectoryTreeOutlineDataSource::headerData(int section, Qt::Orientation orientation,
                                                      int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole &&
        section < m_columnIdentifiers.size())
        return m_columnIdentifiers.value(section);
    return QAbstractItemModel::headerData(section, orientation, role);
}

// An invalid index stands for the view's empty area, which accepts drops aimed at the top level.
Qt::ItemFlags LHDirectoryTreeOutlineDataSource::flags(const QModelIndex &index) const
{
    // Whether a drop is welcome is the data event source's answer, asked when it happens.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

// Drags and drops

QStringList LHDirectoryTreeOutlineDataSource::mimeTypes() const
{
    return {QString::fromLatin1(LHPasteboardTypeFileURL)};
}

// The caller owns the result. Null means there is nothing to drag, and Qt's views then start no
// drag.
QMimeData *LHDirectoryTreeOutlineDataSource::mimeData(const QModelIndexList &indexes) const
{
    if (!m_attached || !m_tree)
        return nullptr;
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    bool isEmpty = true;
    // A selection holds one index per cell: three selected rows in two columns come as six indexes
    // but must be written as three items.
    QSet<const Item *> seen;
    for (const QModelIndex &index : indexes) {
        const LHFileURLImageBrowserItemPtr item = itemForIndex(index);
        if (!item || seen.contains(item.get()))
            continue;
        seen.insert(item.get());
        const LHPasteboardWriter writer =
            m_tree->outlineViewPasteboardWriterForItem(m_tree->outlineView(), item);
        if (writer.isNull())
            continue;
        isEmpty = false;
        // URLs are collected because setUrls replaces the whole list at once; other content is
        // stored under the writer's own type.
        if (!writer.url.isEmpty())
            urls.append(writer.url);
        else
            data->setData(writer.type, writer.data);
    }
    if (isEmpty)
        return nullptr;
    // Other programs read the drag too: never hand them another file's name.
    if (const platform::Error refused = platform::errorForFilesThatCannotLeave(urls)) {
        // One refusal cancels the whole drag, including content that is not a URL, and the
        // unfinished data is freed on return.
        qWarning().noquote() << refused.localizedDescription();
        return nullptr;
    }
    if (!urls.isEmpty())
        data->setUrls(urls);
    return data.release();
}

// Shared by the check and the drop itself, so that both see the same target. On success a null
// item means the top level; a valid parent whose row can no longer be found is refused instead of
// being taken for the top.
bool LHDirectoryTreeOutlineDataSource::dropTarget(const QMimeData *data, Qt::DropAction action,
                                                  const QModelIndex &parent,
                                                  LHFileURLImageBrowserItemPtr &item,
                                                  LHDraggingInfo &info) const
{
    if (!data || !m_attached || !m_tree)
        return false;
    item = itemForIndex(parent);
    if (parent.isValid() && !item)
        return false;
    info.setDraggingPasteboard(data);
    info.setPossibleActions(action);
    return true;
}

bool LHDirectoryTreeOutlineDataSource::canDropMimeData(const QMimeData *data, Qt::DropAction action,
                                                       int row, int,
                                                       const QModelIndex &parent) const
{
    LHFileURLImageBrowserItemPtr item;
    LHDraggingInfo info;
    if (!dropTarget(data, action, parent, item, info))
        return false;
    // Qt passes row -1 when the pointer is over the parent itself rather than between its rows;
    // the value goes to the tree unchanged.
    return m_tree->outlineViewValidateDropProposedItemProposedChildIndex(
               m_tree->outlineView(), info, item, row) != platform::DragOperationNone;
}

bool LHDirectoryTreeOutlineDataSource::dropMimeData(const QMimeData *data, Qt::DropAction action,
                                                    int row, int, const QModelIndex &parent)
{
    LHFileURLImageBrowserItemPtr item;
    LHDraggingInfo info;
    if (!dropTarget(data, action, parent, item, info))
        return false;
    // No row is added or removed here: the tree carries out the drop, and the rows follow when the
    // model is told to reload or insert.
    return m_tree->outlineViewAcceptDropItemChildIndex(m_tree->outlineView(), info, item, row);
}

Qt::DropActions LHDirectoryTreeOutlineDataSource::supportedDragActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

Qt::DropActions LHDirectoryTreeOutlineDataSource::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

// What the outline view forwards

void LHDirectoryTreeOutlineDataSource::reloadData()
{
    if (!m_attached)
        return;
    // Starting from null covers the top level and, through it, the fetched levels below.
    reloadLevels(nullptr);
}

void LHDirectoryTreeOutlineDataSource::reloadItem(const LHFileURLImageBrowserItemPtr &item,
                                                  bool reloadChildren)
{
    if (!m_attached)
        return;
    const Item *key = levelKey(item);
    // Null or the root item means the whole tree.
    if (!key) {
        reloadData();
        return;
    }
    const QModelIndex index = indexOfLevel(key);
    if (!index.isValid())
        return;
    // Children are reloaded only where they were fetched; a closed folder reads them when it is
    // opened.
    if (reloadChildren && m_levels.contains(key)) {
        reloadLevels(key);
    } else {
        // The remembered answer is discarded so that the tree is asked again, and a folder that no
        // longer opens loses its rows.
        m_expandable.remove(key);
        if (m_levels.contains(key) && !isExpandable(key))
            dropLevel(key, index);
    }
    // The index taken earlier still holds, as both branches change rows only beneath this one.
    emitRowsChanged(index.parent(), index.row(), index.row());
}

// The indexes are positions in the tree's list after the insertion, so the children must already
// be in the tree when this is called.
void LHDirectoryTreeOutlineDataSource::insertItemsAtIndexesInParent(
    const platform::IndexSet &indexes, const LHFileURLImageBrowserItemPtr &parent)
{
    if (!m_attached || indexes.isEmpty())
        return;
    const Item *key = levelKey(parent);
    // A folder that was not fetched needs nothing: its fetch will read the new children along with
    // the rest.
    if (!m_levels.contains(key))
        return;
    const QModelIndex parentIndex = indexOfLevel(key);
    // An invalid index is right for the top level, but for a folder it means that its row is gone.
    if (key && !parentIndex.isValid())
        return;
    const LHFileURLImageBrowserItemArray children = childrenFromTree(key);
    // Ascending: each run's positions already count the runs before it.
    for (const platform::IndexRange &range : indexes.ranges()) {
        LHFileURLImageBrowserItemArray run;
        for (qint64 at = range.location; at < range.end() && at < children.size(); ++at) {
            // Items already shown are passed over, so an insert reported after a reload has picked
            // the rows up does not add them twice.
            if (!m_parentOf.contains(children.at(at).get()))
                run.append(children.at(at));
        }
        // Counted anew for each run, because the previous one lengthened the level. With 10 rows
        // shown, a run at 12 goes in at 10, since Qt allows no gap between rows.
        const qsizetype shown = rowsOf(key)->items.size();
        insertShownRows(key, parentIndex, int(std::min<qint64>(range.location, shown)), run);
    }
}

// Keeping the rows

void LHDirectoryTreeOutlineDataSource::reloadLevels(const Item *start)
{
    // The tree's sort and filter decide for every row whether it opens: when they changed, no
    // kept answer holds. Otherwise a kept row keeps its answer (a row whose item changes is
    // reloaded on its own), so that a view laying out many rows is not sent to the tree for
    // each of them again.
    const bool disclosure = treeAllowsDisclosure();
    if (disclosure != m_treeAllowedDisclosure) {
        m_treeAllowedDisclosure = disclosure;
        m_expandable.clear();
    }
    // Parents before their children, so that a level that went away takes its levels with it.
    QList<const Item *> pending {start};
    // Walked by position, because levels are appended to the list during the walk.
    for (qsizetype next = 0; next < pending.size(); ++next) {
        const Item *parent = pending.at(next);
        // Resyncing or dropping an earlier level may have taken this one with it.
        if (!m_levels.contains(parent))
            continue;
        QModelIndex parentIndex;
        if (parent) {
            parentIndex = indexOfLevel(parent);
            if (!parentIndex.isValid())
                continue;
            // An opened folder is asked again even when the other answers are kept, since its rows
            // must go if it no longer opens.
            m_expandable.remove(parent);
            if (!isExpandable(parent)) {
                dropLevel(parent, parentIndex);
                continue;
            }
        }
        resyncLevel(parent, parentIndex);
        // The fetched levels are few; the rows may be many.
        for (auto level = m_levels.cbegin(); level != m_levels.cend(); ++level) {
            // The key itself is the fallback for a level without a parent entry; a null fallback
            // would make such a level look like a child of the top.
            if (level.key() && m_parentOf.value(level.key(), level.key()) == parent)
                pending.append(level.key());
        }
    }
}

// Rows open only when the tree has no comparator and no filter in force. Whether there is a
// comparator is remembered for the current policy and folders-on-top setting, and looked up again
// when either changes; the filter is asked on each call.
bool LHDirectoryTreeOutlineDataSource::treeAllowsDisclosure() const
{
    if (!m_tree)
        return false;
    const qint64 policy = m_tree->arrangeFilesPolicy();
    const bool foldersOnTop = LHFileURLImageBrowserItem::keepFoldersOnTopWhenSortingByName();
    if (!m_sortedKnown || policy != m_sortedPolicy || foldersOnTop != m_sortedFoldersOnTop) {
        m_sortedKnown = true;
        m_sortedHasComparator = m_tree->comparatorForCurentArrangeFilesPolicy().has_value();
        m_sortedPolicy = policy;
        m_sortedFoldersOnTop = foldersOnTop;
    }
    return !m_sortedHasComparator && !m_tree->areCurrentResultsFiltered();
}

// Tries the cheap cases first: rows added at the end, then the same rows in a new order, and only
// then a full comparison. The level must exist, as its rows are read without a check.
void LHDirectoryTreeOutlineDataSource::resyncLevel(const Item *parent,
                                                   const QModelIndex &parentIndex)
{
    if (!parent && m_attached && m_tree) {
        // A folder being listed grows batch by batch: its top level is checked against the
        // root's set in place, and only the new tail is copied.
        const LHFileURLImageBrowserItemPtr root = m_tree->rootItem();
        const auto set = root ? root->children() : nullptr;
        const LHFileURLImageBrowserItemArray &shownNow = rowsOf(nullptr)->items;
        // An empty level, or one with more rows than the set, cannot be handled as growth at the
        // end and takes the general path.
        if (set && !shownNow.isEmpty() && shownNow.size() <= set->count()) {
            const std::vector<LHFileURLImageBrowserItem *> &raw = set->rawItems();
            bool prefix = true;
            for (qsizetype row = 0; row < shownNow.size(); ++row) {
                if (shownNow.at(row).get() != raw[size_t(row)]) {
                    prefix = false;
                    break;
                }
            }
            if (prefix) {
                // With A B C shown and A B C D E in the set, kept is 3, so D and E go in as rows 3
                // and 4, and rows 0 to 4 are then redrawn.
                const qsizetype kept = shownNow.size();
                if (set->count() > kept) {
                    LHFileURLImageBrowserItemArray tail;
                    tail.reserve(set->count() - kept);
                    for (qsizetype at = kept; at < set->count(); ++at)
                        tail.append(set->at(at));
                    insertShownRows(nullptr, parentIndex, int(kept), tail);
                }
                emitRowsChanged(parentIndex, 0, int(set->count()) - 1);
                return;
            }
        }
    }
    const LHFileURLImageBrowserItemArray fresh = childrenFromTree(parent);
    const LHFileURLImageBrowserItemArray &shownNow = rowsOf(parent)->items;
    // A folder being listed only grows at its end: the new rows are added, the others stay.
    if (shownNow.size() <= fresh.size() &&
        std::equal(shownNow.cbegin(), shownNow.cend(), fresh.cbegin(),
                   [](const LHFileURLImageBrowserItemPtr &a,
                      const LHFileURLImageBrowserItemPtr &b) { return a.get() == b.get(); })) {
        const qsizetype kept = shownNow.size();
        if (fresh.size() > kept)
            insertShownRows(parent, parentIndex, int(kept), fresh.mid(kept));
        if (!fresh.isEmpty())
            emitRowsChanged(parentIndex, 0, int(fresh.size()) - 1);
        return;
    }
    // A sort: the same rows in another order, found with the parent map alone (the tree's
    // children are distinct), and moved as one layout change.
    if (shownNow.size() == fresh.size() &&
        std::all_of(fresh.cbegin(), fresh.cend(), [this, parent](const auto &item) {
            // Equal counts, distinct items and every fresh item already in this level together
            // prove that the two lists differ only in order.
            const auto level = m_parentOf.constFind(item.get());
            return level != m_parentOf.cend() && *level == parent;
        })) {
        reorderShownRows(parent, parentIndex, fresh);
        if (!fresh.isEmpty())
            emitRowsChanged(parentIndex, 0, int(fresh.size()) - 1);
        return;
    }

    // What remains is a mix of rows gone, moved and new. From A B C D to A E C F, D and then B are
    // removed, the kept A C are already in order, and E goes in at 1 and F at 3.
    QSet<const Item *> freshItems;
    freshItems.reserve(fresh.size());
    for (const LHFileURLImageBrowserItemPtr &item : fresh)
        freshItems.insert(item.get());

    // The rows that went, in runs from the end.
    {
        // A copy, since each removal alters the live list. Working from the end keeps the lower
        // positions in the copy equal to the live rows.
        const LHFileURLImageBrowserItemArray shown = rowsOf(parent)->items;
        for (qsizetype last = shown.size() - 1; last >= 0;) {
            if (freshItems.contains(shown.at(last).get())) {
                --last;
                continue;
            }
            // Neighbouring rows that went are joined into one run, so that views handle one
            // removal instead of many.
            qsizetype first = last;
            while (first > 0 && !freshItems.contains(shown.at(first - 1).get()))
                --first;
            removeShownRows(parent, parentIndex, int(first), int(last));
            last = first - 1;
        }
    }

    const LHFileURLImageBrowserItemArray kept = rowsOf(parent)->items;
    QSet<const Item *> keptItems;
    keptItems.reserve(kept.size());
    for (const LHFileURLImageBrowserItemPtr &item : kept)
        keptItems.insert(item.get());
    // Steps through the fresh list, ignoring new items, and expects the kept rows in turn. The
    // position stays in range because each kept row occurs exactly once in the fresh list.
    bool sameOrder = true;
    qsizetype next = 0;
    for (const LHFileURLImageBrowserItemPtr &item : fresh) {
        if (!keptItems.contains(item.get()))
            continue;
        if (kept.at(next).get() != item.get()) {
            sameOrder = false;
            break;
        }
        ++next;
    }

    if (!sameOrder) {
        // Reordered (a sort): the kept rows move in one layout change, taking their selection,
        // open rows and editor along; then the new ones are inserted as below.
        LHFileURLImageBrowserItemArray order;
        order.reserve(kept.size());
        for (const LHFileURLImageBrowserItemPtr &item : fresh) {
            if (keptItems.contains(item.get()))
                order.append(item);
        }
        reorderShownRows(parent, parentIndex, order);
    }
    // Counts the rows already in their final place, so each run of new items goes in just after
    // them.
    int at = 0;
    for (qsizetype from = 0; from < fresh.size();) {
        if (keptItems.contains(fresh.at(from).get())) {
            ++at;
            ++from;
            continue;
        }
        qsizetype to = from;
        while (to < fresh.size() && !keptItems.contains(fresh.at(to).get()))
            ++to;
        insertShownRows(parent, parentIndex, at, fresh.mid(from, to - from));
        at += int(to - from);
        from = to;
    }
    // A reload redraws what it keeps.
    const int count = int(rowsOf(parent)->items.size());
    if (count > 0)
        emitRowsChanged(parentIndex, 0, count - 1);
}

// Removes the rows first, while the level still exists for views to ask about, then the level
// itself. The folder then counts as not fetched and can be fetched again if it opens later; its
// own row is redrawn because hasChildren may now answer differently.
void LHDirectoryTreeOutlineDataSource::dropLevel(const Item *parent, const QModelIndex &parentIndex)
{
    const int count = int(rowsOf(parent)->items.size());
    if (count > 0)
        removeShownRows(parent, parentIndex, 0, count - 1);
    m_levels.remove(parent);
    emitRowsChanged(parentIndex.parent(), parentIndex.row(), parentIndex.row());
}

void LHDirectoryTreeOutlineDataSource::removeShownRows(const Item *parent,
                                                       const QModelIndex &parentIndex, int first,
                                                       int last)
{
    // Qt follows parent() here to find the persistent indexes beneath the rows, so the maps must
    // stay untouched until this call has returned. Both ends of the range are included.
    beginRemoveRows(parentIndex, first, last);
    // Holds the items until the removal is finished, so that the bare pointers used as map keys
    // stay valid while they are being forgotten.
    LHFileURLImageBrowserItemArray removed;
    {
        Rows &rows = m_levels[parent];
        removed = rows.items.mid(first, last - first + 1);
        rows.items.remove(first, last - first + 1);
        rows.forgetRowOf();
    }
    // Also drops the levels fetched below these rows. They need no signals of their own, as
    // removing a row takes its descendants with it.
    for (const LHFileURLImageBrowserItemPtr &item : std::as_const(removed))
        forgetItem(item.get());
    endRemoveRows();
}

// The order must hold exactly the items the level shows now, because a layout change may move rows
// but not add or remove them.
void LHDirectoryTreeOutlineDataSource::reorderShownRows(const Item *parent,
                                                        const QModelIndex &parentIndex,
                                                        const LHFileURLImageBrowserItemArray &order)
{
    const QList<QPersistentModelIndex> parents = parentIndex.isValid()
        ? QList<QPersistentModelIndex> {parentIndex}
        : QList<QPersistentModelIndex> {};
    // Sent before the rows change, so that views can save their state. An empty parent list tells
    // Qt that the whole model may be affected, and is what the top level sends.
    Q_EMIT layoutAboutToBeChanged(parents, QAbstractItemModel::VerticalSortHint);
    Rows &rows = m_levels[parent];
    rows.items = order;
    // Cleared before the loop below asks for rows, which would otherwise get the positions from
    // before the move.
    rows.forgetRowOf();
    // Only this level's indexes change row; those below keep theirs and find their parent anew.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList from;
    QModelIndexList to;
    for (const QModelIndex &index : before) {
        const auto *item = static_cast<const Item *>(index.internalPointer());
        const auto level = m_parentOf.constFind(item);
        if (level == m_parentOf.cend() || *level != parent)
            continue;
        const int row = rows.rowOfItem(item);
        // The two lists run in parallel. When A B C becomes C A B, a persistent index on A goes
        // from row 0 to row 1 and keeps its column.
        from.append(index);
        to.append(row < 0 ? QModelIndex() : createIndex(row, index.column(), item));
    }
    // Must come before layoutChanged, when views go back to their saved indexes.
    changePersistentIndexList(from, to);
    Q_EMIT layoutChanged(parents, QAbstractItemModel::VerticalSortHint);
}

// The items must not be shown anywhere yet, as each has a single parent entry, and the position
// must lie between 0 and the level's row count.
void LHDirectoryTreeOutlineDataSource::insertShownRows(const Item *parent,
                                                       const QModelIndex &parentIndex, int at,
                                                       const LHFileURLImageBrowserItemArray &items)
{
    // Qt has no way to announce an empty range: its last row would come before its first.
    if (items.isEmpty())
        return;
    beginInsertRows(parentIndex, at, at + int(items.size()) - 1);
    {
        Rows &rows = m_levels[parent];
        if (at == rows.items.size()) {
            // Appended rows leave the others' rows as they were.
            if (rows.rowOfIsValid) {
                // Extending a table that is already built spares a folder growing batch by batch
                // from rebuilding it after each batch.
                for (qsizetype row = 0; row < items.size(); ++row)
                    rows.rowOf.insert(items.at(row).get(), int(at + row));
            }
            rows.items.append(items);
        } else {
            rows.items = rows.items.mid(0, at) + items + rows.items.mid(at);
            rows.forgetRowOf();
        }
    }
    // Recorded before endInsertRows, because views ask for the parents of the new rows while they
    // handle that signal.
    for (const LHFileURLImageBrowserItemPtr &item : items)
        m_parentOf.insert(item.get(), parent);
    endInsertRows();
}

// Works together with forgetItem to clear a folder's levels to their full depth. It sends no
// signals, so it belongs inside a change that is already announced.
void LHDirectoryTreeOutlineDataSource::forgetLevel(const Item *parent)
{
    const auto level = m_levels.find(parent);
    if (level == m_levels.end())
        return;
    // The items are copied and the level erased before going deeper, because the calls below erase
    // from the same map and could leave the iterator invalid.
    const LHFileURLImageBrowserItemArray items = level->items;
    m_levels.erase(level);
    for (const LHFileURLImageBrowserItemPtr &item : items)
        forgetItem(item.get());
}

void LHDirectoryTreeOutlineDataSource::forgetItem(const Item *item)
{
    m_parentOf.remove(item);
    m_expandable.remove(item);
    forgetLevel(item);
}

// The three maps go together, since two of them hold bare pointers to items that the levels keep.
// Not even the top level remains, so callers must put its entry back before the model is used
// again.
void LHDirectoryTreeOutlineDataSource::clearAll()
{
    m_levels.clear();
    m_parentOf.clear();
    m_expandable.clear();
}

// Sends no signals, so it may run only in the constructor or inside a reset.
void LHDirectoryTreeOutlineDataSource::fillTopLevel()
{
    Rows top;
    top.items = childrenFromTree(nullptr);
    for (const LHFileURLImageBrowserItemPtr &item : std::as_const(top.items))
        m_parentOf.insert(item.get(), nullptr);
    m_levels.insert(nullptr, std::move(top));
}

void LHDirectoryTreeOutlineDataSource::emitRowsChanged(const QModelIndex &parentIndex, int first,
                                                       int last)
{
    // Lets callers pass a count minus one without checking for an empty level, where last becomes
    // -1.
    if (first < 0 || last < first || m_columnIdentifiers.isEmpty())
        return;
    Q_EMIT dataChanged(index(first, 0, parentIndex),
                       index(last, int(m_columnIdentifiers.size()) - 1, parentIndex));
}

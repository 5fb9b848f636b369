/*
 * Shows a folder hierarchy as a strip of side-by-side columns, where selecting one folder opens
 * its contents in the next column and selecting a file may open a preview there. Items, cell
 * values, sizing and drop decisions come from a weakly held delegate; the view keeps the columns,
 * the open editor's state and the clicked position. User selections enter through
 * columnSelectionChanged, programmatic ones through selectRowIndexes, and both end in
 * updateColumnsAfterSelectionIn, which rebuilds what lies to the right. m_applyingSelection must
 * be set while code changes a selection, or the change would be handled as the user's.
 */
#include "LHFileSystemBrowser.h"

#include "LHFileSystemBrowserCellDelegate.h"
#include "LHFileSystemBrowserColumn.h"
#include "LHFileSystemBrowserColumnList.h"
#include "LHFileSystemBrowserColumnModel.h"

#include <QDrag>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollArea>

#include <algorithm>
#include <limits>

namespace {

// The same value that QList::indexOf gives for a miss, so a failed indexOfColumn can go through
// the lookups unchanged. selectedRowInColumn uses it for a missing row as well.
constexpr qint64 NotAColumn = -1;
constexpr qint64 MaxSigned = std::numeric_limits<qint64>::max();

// Accepts both markers for "none", -1 and the largest signed value. The latter would pass a plain
// test for a negative number and then be taken for a huge index.
bool isNoColumn(qint64 value)
{
    return value == NotAColumn || value == MaxSigned;
}

} // namespace

LHFileSystemBrowserView::LHFileSystemBrowserView(QWidget *parent)
    : QWidget(parent)
{
    // The browser holds a scroll area, which holds the strip, which holds the columns. Vertical
    // scrolling is off here because rows scroll inside their own column's list; the strip moves
    // sideways.
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_strip = new QWidget;
    m_stripLayout = new QHBoxLayout(m_strip);
    m_stripLayout->setContentsMargins(0, 0, 0, 0);
    m_stripLayout->setSpacing(0);
    // The stretch takes the spare width, so that columns stay packed to the left. It has to remain
    // the last layout item: addColumn and addPreviewColumn insert at count() - 1, which is just
    // before it.
    m_stripLayout->addStretch(1);
    // The scroll area takes ownership of the strip, which was created without a parent. The
    // strip's layout is set up before this call, as QScrollArea expects.
    m_scrollArea->setWidget(m_strip);
    layout->addWidget(m_scrollArea);
}

LHFileSystemBrowserView::~LHFileSystemBrowserView() = default;

// Takes no ownership. Callers in this class fetch the delegate again for an operation and test it
// for null, since it can go away at any time.
void LHFileSystemBrowserView::setDelegate(
    const std::weak_ptr<LHFileSystemBrowserDelegate> &delegate)
{
    m_delegate = delegate;
}

void LHFileSystemBrowserView::setRowHeight(int height)
{
    // Heights below 1 become 1. The lists must lay out again because they have already placed
    // their rows with the old height; a preview column has no list and is skipped.
    m_rowHeight = std::max(1, height);
    for (LHFileSystemBrowserColumn *column : std::as_const(m_columns)) {
        if (column->list)
            column->list->doItemsLayout();
    }
}

// -- editing flags --

bool LHFileSystemBrowserView::inEditingSession() const
{
    std::lock_guard lock(m_editingLock);
    return m_inEditingSession;
}

// Ending a session also clears the abort mark, so that it can't carry over into the next rename.
void LHFileSystemBrowserView::setInEditingSession(bool editing)
{
    std::lock_guard lock(m_editingLock);
    m_inEditingSession = editing;
    if (!editing)
        m_abortEditing = false;
}

bool LHFileSystemBrowserView::
    controllerShouldAbortEditingSessionBrowserBecauseEditingGoodsArePrivateAPIButWeWillNotLetNSBrowserLimitationsDestroyUs()
        const
{
    std::lock_guard lock(m_editingLock);
    return m_abortEditing;
}

// Copies the session state into the abort mark: during a rename the mark is set, outside one it is
// cleared. The reload methods call this first and then read the mark to decide whether an open
// editor must be finished.
void LHFileSystemBrowserView::doCheckIfWeShouldMarkEditingSessionAbortion()
{
    std::lock_guard lock(m_editingLock);
    m_abortEditing = m_inEditingSession;
}

// During a rename, cancelling takes the same way out as committing: the editor is finished, and
// the abort mark, set beforehand, is what tells the two apart. Outside a session the editor is
// dropped instead.
void LHFileSystemBrowserView::cancelOperation()
{
    if (!inEditingSession()) {
        // Without a rename there is nothing to cancel; a stray editor just closes.
        if (m_editor && m_editorColumn && m_editorColumn->cellDelegate)
            m_editorColumn->cellDelegate->dropEditor(m_editor);
        return;
    }
    {
        // The inner scope releases the lock before the editor is finished. The flag's readers take
        // the same lock, and finishing the editor may lead to them.
        std::lock_guard lock(m_editingLock);
        m_abortEditing = true;
    }
    commitOpenEditor();
}

void LHFileSystemBrowserView::commitOpenEditor()
{
    if (m_editor && m_editorColumn && m_editorColumn->cellDelegate)
        m_editorColumn->cellDelegate->finishEditing(m_editor);
}

// Remembers the editor with its column and row, which preselectNameInEditor and commitOpenEditor
// rely on, and allows one commit for it. The column is kept as a pointer and turned into an index
// when needed, so removeColumnsAfter has to forget it when that column goes.
void LHFileSystemBrowserView::editorCreated(LHFileSystemBrowserColumn *column, qint64 row,
                                            QLineEdit *editor)
{
    m_editor = editor;
    m_editorColumn = column;
    m_editorRow = row;
    m_editorCommitted = false;
    if (LHFileSystemBrowserCell *cell = cellForRow(row, indexOfColumn(column)))
        cell->setUpFieldEditorAttributes(editor);
}

void LHFileSystemBrowserView::editorCommitted(LHFileSystemBrowserColumn *column, qint64 row,
                                              const QString &text)
{
    if (m_editorCommitted)
        return;
    // Set before the delegate is called, so that a second commit of the same editor, even one
    // arriving during the call, is dropped by the test above. editorCreated resets it.
    m_editorCommitted = true;
    const auto delegate = this->delegate();
    const auto item = itemAtRow(row, indexOfColumn(column));
    if (delegate && delegate->respondsToSetObjectValue())
        delegate->setObjectValue(this, text, item);
}

// Gives a tool tip only for a title that is cut off, and an empty string otherwise. The title's
// full advance in the cell's font is compared with the text width the cell's own layout leaves, so
// the answer follows any change in that layout.
QString LHFileSystemBrowserView::expansionToolTipForRow(qint64 row, qint64 column)
{
    LHFileSystemBrowserCell *cell = cellForRow(row, column);
    if (!cell)
        return {};
    const QRect rowRect = frameOfRow(row, column);
    // The space of the branch arrow is taken off first, because the text can't use it; with the
    // full row width, titles cut off just before the arrow would get no tool tip.
    QRectF frame(0, 0, rowRect.width() - LHFileSystemBrowserCellDelegate::BranchArrowWidth,
                 rowRect.height());
    const QRectF text = cell->layoutForFrame(frame).text;
    const QString title = cell->stringValue();
    if (QFontMetricsF(cell->font()).horizontalAdvance(title) <= text.width())
        return {};
    // Tool tips take markup: the name is escaped so that it shows exactly as named.
    return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(title.toHtmlEscaped());
}

// Passes the whole title, from 0 to its length, to the cell's selectWithEditor. Does nothing
// without an open editor or when its row no longer exists.
void LHFileSystemBrowserView::preselectNameInEditor()
{
    if (!m_editor || !m_editorColumn)
        return;
    if (LHFileSystemBrowserCell *cell = cellForRow(m_editorRow, indexOfColumn(m_editorColumn)))
        cell->selectWithEditor(m_editor, 0, int(cell->stringValue().size()));
}

// Forgets the editor without committing or closing it. removeColumnsAfter calls it too, so that
// m_editorColumn doesn't outlive its column.
void LHFileSystemBrowserView::editorClosed()
{
    m_editor = nullptr;
    m_editorColumn = nullptr;
    m_editorRow = -1;
}

// Starts renaming a row. A column or row out of range, or a preview column, is ignored.
void LHFileSystemBrowserView::editItemAtIndexPath(qint64 row, qint64 column, bool select)
{
    LHFileSystemBrowserColumn *target =
        column >= 0 && column < m_columns.size() ? m_columns.at(column) : nullptr;
    if (!target || !target->list || row < 0 || row >= target->model->count())
        return;
    const QModelIndex index = target->model->index(int(row));
    target->list->setFocus();
    // The cast reaches the public one-argument edit() of QAbstractItemView, which a list class
    // overriding the other overload would hide.
    static_cast<QAbstractItemView *>(target->list)->edit(index);
    // m_editor is set if editorCreated ran during the edit() call above; without an editor there
    // is no selection to remove.
    if (!select && m_editor)
        m_editor->deselect();
}

// -- loading --

void LHFileSystemBrowserView::notifyDidReload()
{
    if (const auto delegate = this->delegate())
        delegate->fileSystemBrowserDidReload(this);
}

// Rebuilds the browser from the delegate's root item. Without a delegate or a root it stays empty,
// but the last-column change and the reload are reported all the same.
void LHFileSystemBrowserView::loadColumnZero()
{
    // An open editor is finished before its column is removed; afterwards editorClosed would have
    // forgotten it and the text could no longer be committed.
    doCheckIfWeShouldMarkEditingSessionAbortion();
    if (controllerShouldAbortEditingSessionBrowserBecauseEditingGoodsArePrivateAPIButWeWillNotLetNSBrowserLimitationsDestroyUs())
        commitOpenEditor();
    const qint64 oldLast = lastColumn();
    // Passing -1 removes all columns, column 0 included. The old last column is read before this
    // so that the delegate can be told both values.
    removeColumnsAfter(-1);
    if (const auto delegate = this->delegate()) {
        if (LHFileURLImageBrowserItemPtr root = delegate->rootItemForBrowser(this))
            addColumn(root);
    }
    notifyLastColumnChange(oldLast);
    notifyDidReload();
}

// Reads one column's rows again and selects the same items in their new places, then brings the
// columns to its right in line. An item that is gone simply drops out of the selection: if rows 2
// and 5 were selected and the item of row 2 was deleted, the other one is found at row 4 and
// becomes the single selection.
void LHFileSystemBrowserView::reloadColumn(qint64 column)
{
    doCheckIfWeShouldMarkEditingSessionAbortion();
    if (controllerShouldAbortEditingSessionBrowserBecauseEditingGoodsArePrivateAPIButWeWillNotLetNSBrowserLimitationsDestroyUs())
        commitOpenEditor();
    if (column >= 0 && column < m_columns.size() && m_columns.at(column)->list) {
        LHFileSystemBrowserColumn *target = m_columns.at(column);
        // The selection follows its items through the reload.
        const LHFileURLImageBrowserItemArray selected =
            itemsAtRowIndexes(selectedRowIndexesInColumn(column), column);
        // The model's recount can change the list's selection. The flag keeps
        // columnSelectionChanged from taking that for a user's choice and closing the columns to
        // the right before the selection is restored.
        m_applyingSelection = true;
        target->model->recount();
        m_applyingSelection = false;
        if (!selected.isEmpty()) {
            // Each row's item is looked up among the selected ones by its hash: comparing it with
            // every selected item is quadratic for thousands of them.
            QMultiHash<quint64, const LHFileURLImageBrowserItem *> wanted;
            // The table holds plain pointers, which stay valid because the array of selected items
            // outlives it. Equal items must return the same hash, or a reloaded item would not be
            // found here.
            wanted.reserve(selected.size());
            for (const auto &each : std::as_const(selected))
                if (each)
                    wanted.insert(each->hash(), each.get());
            platform::IndexSet rows;
            const qint64 count = target->model->count();
            // Stops as soon as as many rows are found as items were selected, so a selection near
            // the top doesn't cost a walk through the whole folder.
            for (qint64 row = 0; row < count && rows.count() < selected.size(); ++row) {
                const auto item = itemAtRow(row, column);
                if (!item)
                    continue;
                // Different items can share a hash, so each entry under it is compared in full: by
                // pointer first, then with isEqual, which also finds an item that was created anew
                // by the reload.
                for (auto it = wanted.constFind(item->hash());
                     it != wanted.cend() && it.key() == item->hash(); ++it) {
                    if (item.get() == *it || item->isEqual(**it)) {
                        rows.addIndex(row);
                        break;
                    }
                }
            }
            applySelection(column, rows);
        }
        updateColumnsAfterSelectionIn(column);
    }
    // While all columns are reloaded the notice is held back, and
    // forceReloadEveryColumnAndInvalidateChildrenCache sends a single one at the end.
    if (!m_isForceReloadingEveryColumnOperationInProgress)
        notifyDidReload();
}

void LHFileSystemBrowserView::forceReloadEveryColumnAndInvalidateChildrenCache(bool invalidate)
{
    // With no columns there is nothing to reload, so the browser starts from its root.
    // loadColumnZero sends the reload notice itself, hence the return.
    if (lastColumn() == -1) {
        loadColumnZero();
        return;
    }
    m_isForceReloadingEveryColumnOperationInProgress = true;
    // Goes from right to left, so columns that a reload opens further right are not visited again
    // in this pass. The count can change along the way, which is why the index is checked against
    // the current last column.
    for (qint64 column = lastColumn(); column >= 0; --column) {
        if (column > lastColumn())
            continue;
        if (invalidate) {
            // The cache must be dropped before the column is reloaded, or the reload could be
            // answered with the old children.
            if (const auto parent = parentForItemsInColumn(column))
                parent->invalidateChildrenCache();
        }
        reloadColumn(column);
    }
    m_isForceReloadingEveryColumnOperationInProgress = false;
    notifyDidReload();
}

LHFileSystemBrowserColumn *
LHFileSystemBrowserView::addColumn(const LHFileURLImageBrowserItemPtr &parent)
{
    auto *column = new LHFileSystemBrowserColumn(this, parent, nullptr);
    // The column joins m_columns before it is sized, because sizeColumn gives its index to the
    // delegate; before that the index would be -1.
    m_columns.append(column);
    m_stripLayout->insertWidget(m_stripLayout->count() - 1, column);
    sizeColumn(column, LHColumnBrowserViewWidthRestore::defaultColumnWidth(),
               ColumnSizing::Proposed);
    column->model->recount();
    column->show();
    return column;
}

// Opens a column that holds a widget instead of a list, with the leaf as its parent item. Code
// that looks for the last column with rows recognises a preview by that leaf parent.
void LHFileSystemBrowserView::addPreviewColumn(const LHFileURLImageBrowserItemPtr &leaf,
                                               QWidget *preview)
{
    auto *column = new LHFileSystemBrowserColumn(this, leaf, preview);
    m_columns.append(column);
    m_stripLayout->insertWidget(m_stripLayout->count() - 1, column);
    // Proposes the viewport width that totalWidthOfVisibleColumns leaves over, but at least the
    // default width. With a viewport of 900 and a total of 400 the proposal is 500, provided the
    // default is no larger. The delegate can still answer with another width.
    sizeColumn(column,
               std::max(LHColumnBrowserViewWidthRestore::defaultColumnWidth(),
                        qreal(m_scrollArea->viewport()->width()) - totalWidthOfVisibleColumns()),
               ColumnSizing::Proposed);
    column->show();
}

// Keeps columns 0 to the given one; with 4 columns and an argument of 1, columns 3 and 2 go, in
// that order. An index at or past the last column removes nothing.
void LHFileSystemBrowserView::removeColumnsAfter(qint64 column)
{
    while (m_columns.size() > column + 1) {
        LHFileSystemBrowserColumn *last = m_columns.takeLast();
        if (m_editorColumn == last)
            editorClosed();
        m_stripLayout->removeWidget(last);
        last->hide();
        // Deletion waits for the event loop, since the removal may have been started by an event
        // of this very column. Until then it is out of the layout and hidden.
        last->deleteLater();
    }
}

void LHFileSystemBrowserView::notifyLastColumnChange(qint64 oldLast)
{
    if (const auto delegate = this->delegate())
        delegate->didChangeLastColumn(this, oldLast, lastColumn());
}

// Makes the columns to the right match the selection in this one. One selected folder opens its
// contents, one selected leaf opens a preview if the delegate supplies a widget, and no selection
// or several rows leave this column as the last.
void LHFileSystemBrowserView::updateColumnsAfterSelectionIn(qint64 column)
{
    if (column < 0 || column >= m_columns.size())
        return;
    const platform::IndexSet rows = selectedRowIndexesInColumn(column);
    const auto delegate = this->delegate();
    LHFileURLImageBrowserItemPtr selected;
    if (rows.count() == 1)
        selected = itemAtRow(rows.firstIndex(), column);
    // The same folder or file stays open: nothing to rebuild.
    if (selected && column + 1 < m_columns.size() &&
        m_columns.at(column + 1)->parentItem == selected)
        return;
    const qint64 oldLast = lastColumn();
    removeColumnsAfter(column);
    if (selected && delegate) {
        if (!delegate->isLeafItem(this, selected)) {
            addColumn(selected);
        } else if (QWidget *preview = delegate->previewViewControllerForLeafItem(this, selected)) {
            addPreviewColumn(selected, preview);
        }
    }
    notifyLastColumnChange(oldLast);
    scrollColumnToVisible(lastColumn());
}

// Sets a column's selection without any reaction to it: the flag silences columnSelectionChanged,
// and the columns to the right are left alone. Callers follow it with
// updateColumnsAfterSelectionIn where those have to change.
void LHFileSystemBrowserView::applySelection(qint64 column, const platform::IndexSet &rows)
{
    if (column < 0 || column >= m_columns.size() || !m_columns.at(column)->list)
        return;
    LHFileSystemBrowserColumn *target = m_columns.at(column);
    // One range per run of rows: a selection of thousands of single rows is slow to apply.
    QItemSelection selection;
    const qint64 count = target->model->count();
    for (const platform::IndexRange &range : rows.ranges()) {
        // Ranges are cut to the existing rows. With 6 rows, a range at 3 of length 5 gives first 3
        // and last min(8, 6) - 1 = 5; a range wholly past the end gives first > last and is
        // skipped.
        const qint64 first = std::max<qint64>(range.location, 0);
        const qint64 last = std::min<qint64>(range.location + range.length, count) - 1;
        if (first <= last)
            selection.select(target->model->index(int(first)), target->model->index(int(last)));
    }
    const bool wasApplying = m_applyingSelection;
    m_applyingSelection = true;
    QItemSelectionModel *model = target->list->selectionModel();
    // An empty selection passes through here too, and clears what was selected.
    model->select(selection, QItemSelectionModel::ClearAndSelect);
    // The current row moves to the first selected one, so that keyboard handling starts there.
    // NoUpdate leaves the selection just made untouched.
    if (!rows.isEmpty() && rows.firstIndex() < target->model->count())
        model->setCurrentIndex(target->model->index(int(rows.firstIndex())),
                               QItemSelectionModel::NoUpdate);
    // Restores the earlier value rather than false, so that a call made while the flag is already
    // set doesn't end the outer suppression.
    m_applyingSelection = wasApplying;
}

// Handles a selection made by the user in a list. The delegate may replace the proposed rows; its
// answer is applied silently, so this method isn't entered again, and the columns to the right
// then follow the final selection.
void LHFileSystemBrowserView::columnSelectionChanged(LHFileSystemBrowserColumn *columnWidget)
{
    if (m_applyingSelection)
        return;
    const qint64 column = indexOfColumn(columnWidget);
    if (column < 0)
        return;
    if (const auto delegate = this->delegate()) {
        const platform::IndexSet proposed = selectedRowIndexesInColumn(column);
        if (const auto answer =
                delegate->selectionIndexesForProposedSelection(this, proposed, column);
            answer && *answer != proposed)
            applySelection(column, *answer);
    }
    updateColumnsAfterSelectionIn(column);
}

void LHFileSystemBrowserView::sendAction()
{
    if (m_action)
        m_action();
}

void LHFileSystemBrowserView::sendDoubleAction()
{
    if (m_doubleAction)
        m_doubleAction();
}

void LHFileSystemBrowserView::columnClicked(LHFileSystemBrowserColumn *column, qint64 row)
{
    m_clickedColumn = indexOfColumn(column);
    m_clickedRow = row;
}

// The width goes through the delegate before it is stored, and the configuration notice comes
// last, so that a listener reading the widths sees the final one.
void LHFileSystemBrowserView::columnResizedByUser(LHFileSystemBrowserColumn *columnWidget,
                                                  qreal width)
{
    const auto delegate = this->delegate();
    sizeColumn(columnWidget, width, ColumnSizing::UserResize);
    if (delegate)
        delegate->browserColumnConfigurationDidChange(this);
}

// -- selection and lookups --

qint64 LHFileSystemBrowserView::indexOfColumn(const LHFileSystemBrowserColumn *column) const
{
    return m_columns.indexOf(const_cast<LHFileSystemBrowserColumn *>(column));
}

// Searches from the right, because a chain of open folders has a selection in several columns and
// the deepest one is where the user is.
qint64 LHFileSystemBrowserView::selectedColumn() const
{
    for (qint64 column = lastColumn(); column >= 0; --column) {
        const LHFileSystemBrowserColumn *each = m_columns.at(column);
        if (each->list && each->list->selectionModel()->hasSelection())
            return column;
    }
    return NotAColumn;
}

platform::IndexSet LHFileSystemBrowserView::selectedRowIndexesInColumn(qint64 column) const
{
    platform::IndexSet rows;
    if (column < 0 || column >= m_columns.size() || !m_columns.at(column)->list)
        return rows;
    // Read off the selection's ranges: every row of this one-column model is selectable, and
    // asking the model row by row (as selectedRows does, through the flags) is slow for
    // thousands of rows.
    for (const QItemSelectionRange &range :
         m_columns.at(column)->list->selectionModel()->selection()) {
        // Qt's ranges include both ends: rows 2 to 4 become location 2 and length 4 - 2 + 1 = 3.
        if (range.isValid() && range.left() <= 0 && range.right() >= 0)
            rows.addIndexesInRange(
                platform::IndexRange {range.top(), range.bottom() - range.top() + 1});
    }
    return rows;
}

qint64 LHFileSystemBrowserView::selectedRowInColumn(qint64 column) const
{
    const platform::IndexSet rows = selectedRowIndexesInColumn(column);
    return rows.isEmpty() ? NotAColumn : rows.firstIndex();
}

// Selects from code and updates the columns to the right. The delegate is not asked to approve the
// rows as it is for a user's selection; interpretKeyEvents asks it beforehand.
void LHFileSystemBrowserView::selectRowIndexes(const platform::IndexSet &rows, qint64 column)
{
    applySelection(column, rows);
    updateColumnsAfterSelectionIn(column);
}

void LHFileSystemBrowserView::selectRow(qint64 row, qint64 column)
{
    platform::IndexSet rows;
    rows.addIndex(row);
    selectRowIndexes(rows, column);
}

LHFileURLImageBrowserItemPtr LHFileSystemBrowserView::parentForItemsInColumn(qint64 column) const
{
    if (column < 0 || column >= m_columns.size())
        return nullptr;
    return m_columns.at(column)->parentItem;
}

// An invalid column or one without a model counts as 0 rows. Methods such as itemAtRow, cellForRow
// and frameOfRow depend on this: their row test then fails for any row before m_columns is
// indexed.
qint64 LHFileSystemBrowserView::numberOfRowsInColumn(qint64 column) const
{
    if (column < 0 || column >= m_columns.size() || !m_columns.at(column)->model)
        return 0;
    return m_columns.at(column)->model->count();
}

// Fetches the item from the delegate by row and parent; the view keeps no items of its own besides
// the columns' parents. The cast is needed because the delegate takes a non-const browser.
LHFileURLImageBrowserItemPtr LHFileSystemBrowserView::itemAtRow(qint64 row, qint64 column) const
{
    const auto delegate = this->delegate();
    if (!delegate || row < 0 || row >= numberOfRowsInColumn(column))
        return nullptr;
    return delegate->child(const_cast<LHFileSystemBrowserView *>(this), row,
                           m_columns.at(column)->parentItem);
}

// Fetches several items with one delegate call. Rows past the end are dropped, while a negative
// first row empties the whole result.
LHFileURLImageBrowserItemArray
LHFileSystemBrowserView::itemsAtRowIndexes(const platform::IndexSet &rows, qint64 column) const
{
    const auto delegate = this->delegate();
    if (!delegate || rows.isEmpty() || rows.firstIndex() < 0)
        return {};
    const qint64 count = numberOfRowsInColumn(column);
    platform::IndexSet shown = rows;
    // With 5 rows and a last index of 7, the range removed is location 5, length 7 - 5 + 1 = 3,
    // that is rows 5, 6 and 7. For an invalid column the count is 0, so nothing remains and
    // m_columns is not indexed below.
    if (shown.lastIndex() >= count)
        shown.removeIndexesInRange({count, shown.lastIndex() - count + 1});
    if (shown.isEmpty())
        return {};
    return delegate->childrenAtIndexes(const_cast<LHFileSystemBrowserView *>(this), shown,
                                       m_columns.at(column)->parentItem);
}

// Creates the row's cell on first use and keeps it in the column, which owns it; the caller gets a
// plain pointer. Its value is set again on each call that has a delegate, and willDisplayCell
// comes after that so the delegate can adjust the filled cell. Use loadedCellAtRow to look without
// these effects.
LHFileSystemBrowserCell *LHFileSystemBrowserView::cellForRow(qint64 row, qint64 column)
{
    if (row < 0 || row >= numberOfRowsInColumn(column))
        return nullptr;
    LHFileSystemBrowserColumn *target = m_columns.at(column);
    std::shared_ptr<LHFileSystemBrowserCell> &cell = target->cells[row];
    if (!cell) {
        cell = std::make_shared<LHFileSystemBrowserCell>();
        cell->setControlView(target->list);
    }
    const auto delegate = this->delegate();
    if (!delegate)
        return cell.get();
    const auto item = itemAtRow(row, column);
    cell->setObjectValue(delegate->objectValueForItem(this, item));
    delegate->willDisplayCell(this, cell.get(), row, column);
    return cell.get();
}

// In the browser's coordinates, so it shifts as the strip scrolls. Visibility and hit tests
// compare it with the viewport mapped the same way.
QRect LHFileSystemBrowserView::frameOfColumn(qint64 column) const
{
    if (column < 0 || column >= m_columns.size())
        return {};
    const LHFileSystemBrowserColumn *each = m_columns.at(column);
    return QRect(each->mapTo(this, QPoint(0, 0)), each->size());
}

QRect LHFileSystemBrowserView::frameOfRow(qint64 row, qint64 column) const
{
    if (row < 0 || row >= numberOfRowsInColumn(column))
        return {};
    const LHFileSystemBrowserColumn *each = m_columns.at(column);
    const QRect rect = each->list->visualRect(each->model->index(int(row)));
    return QRect(each->list->viewport()->mapTo(this, rect.topLeft()), rect.size());
}

// A column counts as visible when any part of it lies in the viewport, so a partly scrolled-out
// one can be the first.
qint64 LHFileSystemBrowserView::firstVisibleColumn() const
{
    const QRect visible(m_scrollArea->viewport()->mapTo(this, QPoint(0, 0)),
                        m_scrollArea->viewport()->size());
    for (qint64 column = 0; column <= lastColumn(); ++column) {
        if (frameOfColumn(column).intersects(visible))
            return column;
    }
    return NotAColumn;
}

qint64 LHFileSystemBrowserView::lastVisibleColumn() const
{
    const QRect visible(m_scrollArea->viewport()->mapTo(this, QPoint(0, 0)),
                        m_scrollArea->viewport()->size());
    for (qint64 column = lastColumn(); column >= 0; --column) {
        if (frameOfColumn(column).intersects(visible))
            return column;
    }
    return NotAColumn;
}

void LHFileSystemBrowserView::scrollColumnToVisible(qint64 column)
{
    if (column < 0 || column >= m_columns.size())
        return;
    // A column added a moment ago may not be laid out yet. The strip is resized first, so that the
    // scroll area can reach the new column's place.
    m_strip->adjustSize();
    m_scrollArea->ensureWidgetVisible(m_columns.at(column), 0, 0);
}

void LHFileSystemBrowserView::scrollRowToVisible(qint64 row, qint64 column)
{
    if (row < 0 || row >= numberOfRowsInColumn(column))
        return;
    LHFileSystemBrowserColumn *each = m_columns.at(column);
    each->list->scrollTo(each->model->index(int(row)));
}

qreal LHFileSystemBrowserView::widthOfColumn(qint64 column) const
{
    if (column < 0 || column >= m_columns.size())
        return 0;
    return m_columns.at(column)->width;
}

// Applies the width without consulting the delegate, unlike a new column or a drag by the user.
void LHFileSystemBrowserView::setWidthOfColumn(qreal width, qint64 column)
{
    if (column < 0 || column >= m_columns.size())
        return;
    sizeColumn(m_columns.at(column), width, ColumnSizing::AsGiven);
}

void LHFileSystemBrowserView::sizeColumn(LHFileSystemBrowserColumn *column, qreal width,
                                         ColumnSizing sizing)
{
    // The delegate may replace a proposed or dragged width and learns which of the two it is; if
    // it gives no answer, the width stays as it came.
    if (sizing != ColumnSizing::AsGiven) {
        if (const auto delegate = this->delegate())
            width = delegate
                        ->shouldSizeColumn(this, indexOfColumn(column),
                                           sizing == ColumnSizing::UserResize, width)
                        .value_or(width);
    }
    column->setColumnWidth(width);
}

// Looking at the last column is enough: a preview has no rows to select, so selection opens
// nothing after it.
QWidget *LHFileSystemBrowserView::previewWidget() const
{
    return m_columns.isEmpty() ? nullptr : m_columns.constLast()->previewWidget.data();
}

QWidget *LHFileSystemBrowserView::columnListView(qint64 column) const
{
    if (column < 0 || column >= m_columns.size())
        return nullptr;
    return m_columns.at(column)->list;
}

// Finds the column that lists the item, from the left. It reads the children already cached and
// loads nothing, so an item in a folder not yet read is reported as missing.
qint64 LHFileSystemBrowserView::parentColumnForItemIsEqualCompare(
    const LHFileURLImageBrowserItemPtr &item) const
{
    if (!item)
        return NotAColumn;
    for (qint64 column = 0; column <= lastColumn(); ++column) {
        const auto parent = parentForItemsInColumn(column);
        const auto children = parent ? parent->childrenCache() : nullptr;
        if (children && children->contains(*item))
            return column;
    }
    return NotAColumn;
}

qint64
LHFileSystemBrowserView::parentColumnForItemIsEqualCompare(const LHFileURLImageBrowserItemPtr &item,
                                                           bool searchBackward) const
{
    if (!searchBackward)
        return parentColumnForItemIsEqualCompare(item);
    if (!item)
        return NotAColumn;
    // The same search from the right, which matters when equal items are listed in more than one
    // column: this one gives the deepest.
    for (qint64 column = lastColumn(); column >= 0; --column) {
        const auto parent = parentForItemsInColumn(column);
        const auto children = parent ? parent->childrenCache() : nullptr;
        if (children && children->contains(*item))
            return column;
    }
    return NotAColumn;
}

// Finds the column that shows the item's contents, as opposed to the one that lists it as a row.
// The variant below wants the identical object, not just an equal one.
qint64 LHFileSystemBrowserView::columnIndexForParentItemIsEqualCompare(
    const LHFileURLImageBrowserItemPtr &item) const
{
    for (qint64 column = 0; item && column <= lastColumn(); ++column) {
        const auto parent = parentForItemsInColumn(column);
        if (parent && parent->isEqual(*item))
            return column;
    }
    return NotAColumn;
}

qint64 LHFileSystemBrowserView::columnIndexForParentItemPointerCompare(
    const LHFileURLImageBrowserItemPtr &item) const
{
    for (qint64 column = 0; item && column <= lastColumn(); ++column) {
        if (parentForItemsInColumn(column) == item)
            return column;
    }
    return NotAColumn;
}

// Finds the column that lists the item and, with expose, opens folders until there is one. For
// /a/b/c/f.txt with /a in column 0, it selects b in column 0, then c in column 1, and returns 2.
// Exposing changes the selection, and folders opened before a failed search stay open.
qint64 LHFileSystemBrowserView::parentColumnForItem(const LHFileURLImageBrowserItemPtr &item,
                                                    bool expose)
{
    qint64 column = parentColumnForItemIsEqualCompare(item);
    if (!expose || column != NotAColumn || !item)
        return column;
    LHFileURLImageBrowserItemPtr parent;
    // The leftmost column whose folder contains the item somewhere below it is the starting point.
    for (qint64 each = 0; each <= lastColumn(); ++each) {
        const auto candidate = parentForItemsInColumn(each);
        if (candidate && candidate->isItemDescendant(*item)) {
            parent = candidate;
            column = each;
            break;
        }
    }
    // No open folder leads to the item by its own place. If it has an alias item to go back to,
    // that one is exposed first, by recursion, and the column listing it becomes the starting
    // point.
    if (!parent) {
        const auto alias = item->rootAliasDirectoryItemExpandedBackRef();
        if (!alias)
            return NotAColumn;
        const qint64 aliasColumn = parentColumnForItem(alias, true);
        if (aliasColumn == NotAColumn)
            return NotAColumn;
        column = aliasColumn;
        parent = parentForItemsInColumn(column);
        if (!parent)
            return NotAColumn;
    }
    if (const auto children = parent->childrenCache(); children && children->contains(*item))
        return column;
    const QUrl itemFolder =
        item->fileURL().adjusted(QUrl::StripTrailingSlash | QUrl::RemoveFilename);
    while (true) {
        // Reaching the item's own folder without having found it listed means it isn't there, and
        // going deeper can't help. Trailing slashes are stripped on both sides, since /a/b and
        // /a/b/ would compare as different.
        const QUrl parentURL = parent->fileURL();
        if (itemFolder.adjusted(QUrl::StripTrailingSlash) ==
            parentURL.adjusted(QUrl::StripTrailingSlash))
            return NotAColumn;
        const auto children = parent->childrenCache();
        if (!children || children->isEmpty())
            return NotAColumn;
        LHFileURLImageBrowserItemPtr found;
        qint64 foundIndex = -1;
        bool failed = false;
        for (LHFileURLImageBrowserItem *child : children->rawItems()) {
            if (!child->isItemDescendant(*item))
                continue;
            const qint64 index = children->indexOf(*child);
            // A matching child that indexOf can't place has no row to select. It makes the whole
            // search fail, even if another child matches after it.
            if (index < 0) {
                failed = true;
                continue;
            }
            found = children->at(index);
            foundIndex = index;
            break;
        }
        if (!found || failed)
            return NotAColumn;
        // Selecting the row opens the child's contents as the next column, so column and parent
        // move on together and stay a matching pair for the next round.
        selectRow(foundIndex, column);
        parent = found;
        ++column;
        if (const auto next = parent->childrenCache(); next && next->contains(*item))
            return column;
    }
}

// The point is in the browser's coordinates. Columns scrolled out of view are not considered.
qint64 LHFileSystemBrowserView::columnIndexForPoint(const QPoint &point) const
{
    const qint64 first = firstVisibleColumn();
    const qint64 last = lastVisibleColumn();
    if (isNoColumn(first) || isNoColumn(last) || first > last)
        return NotAColumn;
    for (qint64 column = first; column <= last; ++column) {
        if (frameOfColumn(column).contains(point))
            return column;
    }
    return NotAColumn;
}

// Adds up the visible columns up to, but not including, the last visible one. With columns 1 to 3
// visible at widths 200, 220 and 300 the result is 420; with a single visible column it is 0.
qreal LHFileSystemBrowserView::totalWidthOfVisibleColumns() const
{
    const qint64 first = firstVisibleColumn();
    const qint64 last = lastVisibleColumn();
    if (isNoColumn(first) || isNoColumn(last) || first >= last)
        return 0;
    qreal total = 0;
    for (qint64 column = first; column < last; ++column)
        total += frameOfColumn(column).width();
    return total;
}

// Pairs each column's width with its parent's URL, from left to right. A preview column is
// included, under the URL of its leaf.
QList<LHColumnBrowserViewWidthRestore> LHFileSystemBrowserView::allColumnWidths() const
{
    QList<LHColumnBrowserViewWidthRestore> widths;
    const qint64 last = lastColumn();
    if (isNoColumn(last))
        return widths;
    for (qint64 column = 0; column <= last; ++column) {
        const auto parent = parentForItemsInColumn(column);
        widths.append(LHColumnBrowserViewWidthRestore(widthOfColumn(column),
                                                      parent ? parent->fileURL() : QUrl()));
    }
    return widths;
}

// Clears the last column that has rows. Through selectRowIndexes this also closes a preview to its
// right.
void LHFileSystemBrowserView::clearBrowserSelectionInLastBranchColumn()
{
    qint64 column = lastColumn();
    if (column < 0)
        return;
    // A leaf as parent marks a preview column, so the column before it is meant: with a preview in
    // column 2, column 1 is used. If column 0 itself has a leaf parent, nothing is left and the
    // call ends.
    if (const auto parent = parentForItemsInColumn(column); parent && parent->isLeafItem())
        --column;
    if (column < 0)
        return;
    selectRowIndexes(platform::IndexSet(), column);
}

platform::IndexSet LHFileSystemBrowserView::getSelectedRowsForIndexesInLastBranchColumn() const
{
    qint64 column = lastColumn();
    if (column < 0)
        return {};
    if (const auto parent = parentForItemsInColumn(column); parent && parent->isLeafItem())
        --column;
    if (column < 0)
        return {};
    return selectedRowIndexesInColumn(column);
}

// -- keys --

bool LHFileSystemBrowserView::handleKeyDown(QKeyEvent *event)
{
    // A key acts on the selection, not on the row clicked last.
    m_clickedColumn = -1;
    m_clickedRow = -1;
    // Escape is handled before the delegate is offered the key, so it can't be swallowed and a
    // rename can be cancelled at any time.
    if (event->key() == Qt::Key_Escape) {
        cancelOperation();
        return true;
    }
    const auto delegate = this->delegate();
    bool hidden = false;
    // A widget can be inside a hidden ancestor without being hidden itself, so the whole parent
    // chain is checked. The delegate isn't offered keys while the browser is hidden this way or
    // while a rename is going on.
    for (const QWidget *each = this; each; each = each->parentWidget())
        hidden = hidden || each->isHidden();
    if (!inEditingSession() && delegate && delegate->respondsToSwallowKeyDownEvent() && !hidden &&
        delegate->swallowBrowserKeyDownEvent(this, event))
        return true;
    if (interpretKeyEvents({event}))
        return true;
    // Left and right move between the columns.
    const qint64 focused = [this] {
        for (qint64 column = 0; column <= lastColumn(); ++column) {
            if (m_columns.at(column)->list && m_columns.at(column)->list->hasFocus())
                return column;
        }
        return selectedColumn();
    }();
    if (event->key() == Qt::Key_Left && focused > 0 && event->modifiers() == Qt::NoModifier) {
        // Clearing the selection closes the columns to the right of the focused one, which itself
        // stays open. The column to its left keeps its selection and so becomes the selected
        // column.
        selectRowIndexes(platform::IndexSet(), focused);
        m_columns.at(focused - 1)->list->setFocus();
        return true;
    }
    if (event->key() == Qt::Key_Right && focused >= 0 && event->modifiers() == Qt::NoModifier) {
        if (focused + 1 <= lastColumn() && m_columns.at(focused + 1)->list &&
            numberOfRowsInColumn(focused + 1) > 0) {
            selectRow(0, focused + 1);
            m_columns.at(focused + 1)->list->setFocus();
        }
        // Right is consumed even when there is nowhere to go, as with a preview or an empty folder
        // next to it.
        return true;
    }
    return false;
}

// Moves the selection by one row for Up and Down; false leaves the key to the caller. With several
// rows selected, both directions count from the topmost. The new row is first proposed to the
// delegate, whose answer, if any, is selected instead.
bool LHFileSystemBrowserView::interpretKeyEvents(const QList<QKeyEvent *> &events)
{
    if (events.size() != 1)
        return false;
    const int key = events.constFirst()->key();
    if (key != Qt::Key_Down && key != Qt::Key_Up)
        return false;
    const qint64 column = selectedColumn();
    if (isNoColumn(column))
        return false;
    const qint64 row = selectedRowInColumn(column);
    if (isNoColumn(row))
        return false;
    qint64 target = -1;
    if (key == Qt::Key_Down) {
        const auto parent = parentForItemsInColumn(column);
        const auto children = parent ? parent->children() : nullptr;
        if (children && row + 1 < children->count())
            target = row + 1;
    } else if (row != 0) {
        target = row - 1;
    }
    // At either end the key is consumed without a move: on row 4 of 5, Down tests 5 < 5, so the
    // target stays -1.
    if (target < 0)
        return true;
    platform::IndexSet proposed;
    proposed.addIndex(target);
    const auto delegate = this->delegate();
    if (const auto answer = delegate
            ? delegate->selectionIndexesForProposedSelection(this, proposed, column)
            : std::nullopt)
        selectRowIndexes(*answer, column);
    else
        selectRow(target, column);
    scrollRowToVisible(target, column);
    return true;
}

// -- dragging --

QImage LHFileSystemBrowserView::draggingImageForRowsWithIndexes(const platform::IndexSet &rows,
                                                                qint64 column, QPoint *offset) const
{
    Q_UNUSED(offset);
    if (rows.isEmpty())
        return {};
    const auto item = itemAtRow(rows.firstIndex(), column);
    if (!item)
        return {};
    return BaseFileSystemBrowserCell::createDragImageRepresentationForFileURL(
        item->fileURL(), QSize(int(widthOfColumn(column)), m_rowHeight));
}

// Runs a whole drag, from asking the delegate to reporting its result. Permission and data both
// need a clear yes from the delegate; a missing answer counts as no and nothing is dragged.
void LHFileSystemBrowserView::startDragFromColumn(LHFileSystemBrowserColumn *columnWidget)
{
    const auto delegate = this->delegate();
    const qint64 column = indexOfColumn(columnWidget);
    const platform::IndexSet rows = selectedRowIndexesInColumn(column);
    if (!delegate || rows.isEmpty() ||
        !delegate->canDragRowsWithIndexes(this, rows, column).value_or(false))
        return;
    // Held by a unique_ptr so that a refused write frees it; setMimeData below hands it over to
    // the drag.
    auto mime = std::make_unique<QMimeData>();
    if (!delegate->writeRowsWithIndexes(this, rows, column, mime.get()).value_or(false))
        return;
    QPoint offset;
    // The argument of value_or is evaluated in any case, so the default image is built even when
    // the delegate supplies its own.
    const QImage image = delegate->draggingImageForRowsWithIndexes(this, rows, column, &offset)
                             .value_or(draggingImageForRowsWithIndexes(rows, column, &offset));
    auto *drag = new QDrag(columnWidget->list);
    drag->setMimeData(mime.release());
    if (!image.isNull())
        drag->setPixmap(QPixmap::fromImage(image));
    const Qt::DropActions proposed = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    const Qt::DropActions mask =
        delegate->sourceOperationMaskForDraggingContext(this, proposed).value_or(proposed);
    // exec runs until the drop or its cancellation and handles events meanwhile. The delegate is
    // therefore fetched again afterwards, as it may have been replaced or gone by then.
    const Qt::DropAction result = drag->exec(mask);
    if (const auto stillThere = this->delegate())
        stillThere->draggingSessionEnded(this, QCursor::pos(), result);
}

// Serves both hovering and dropping: the delegate validates the position and, for a drop, must
// also accept it. Returns the resulting action; no answer or a refusal gives IgnoreAction.
Qt::DropAction LHFileSystemBrowserView::dragOverColumn(LHFileSystemBrowserColumn *columnWidget,
                                                       const QDropEvent *event, const QPoint &point,
                                                       bool drop)
{
    const auto delegate = this->delegate();
    if (!delegate || !columnWidget->list)
        return Qt::IgnoreAction;
    // On a row, or above it when the pointer is near its top edge; below the rows, the column.
    const QModelIndex index = columnWidget->list->indexAt(point);
    qint64 row = index.isValid() ? index.row() : -1;
    int operation = DropOn;
    if (index.isValid()) {
        const QRect rect = columnWidget->list->visualRect(index);
        // The upper quarter of a row, but at least 2 pixels, means above it. For a row 24 high
        // that is the top 6 pixels; for one 4 high, 2 instead of 1.
        if (point.y() < rect.top() + std::max(2, rect.height() / 4))
            operation = DropAbove;
    }
    qint64 column = indexOfColumn(columnWidget);
    const QPoint here = columnWidget->list->viewport()->mapTo(this, point);
    // The list's event has positions in the list's viewport; this copy carries the browser's
    // coordinates, which frameOfRow and columnIndexForPoint also use.
    QDropEvent info(QPointF(here), event->possibleActions(), event->mimeData(), event->buttons(),
                    event->modifiers(), drop ? QEvent::Drop : QEvent::DragMove);
    const QDropEvent *previous = m_currentDraggingInfo;
    // Points to an object on the stack, so it is valid only during the delegate calls below. The
    // former value is put back at the end, which keeps nested calls right.
    m_currentDraggingInfo = &info;
    // A drop lands where the last validation put it, as a hovering drag showed.
    Qt::DropAction action =
        delegate->validateDrop(this, event->mimeData(), &row, &column, &operation)
            .value_or(Qt::IgnoreAction);
    if (drop && action != Qt::IgnoreAction &&
        !delegate->acceptDrop(this, event->mimeData(), row, column, operation).value_or(false))
        action = Qt::IgnoreAction;
    m_currentDraggingInfo = previous;
    return action;
}

// Returns the cell if cellForRow has already created it, and null otherwise. It neither creates a
// cell nor asks the delegate to fill it, so the contents are those of the last display.
LHFileSystemBrowserCell *LHFileSystemBrowserView::loadedCellAtRow(qint64 row, qint64 column) const
{
    if (column < 0 || column >= m_columns.size())
        return nullptr;
    return m_columns.at(column)->cells.value(row).get();
}

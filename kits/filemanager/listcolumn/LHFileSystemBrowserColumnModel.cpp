/*
 * Gives the list the rows, titles and flags for the children of the column's parent item. Only the
 * count is stored; items are asked from the browser each time, so recount() must run when the
 * children change.
 */
#include "LHFileSystemBrowserColumnModel.h"

#include "LHFileSystemBrowser.h"
#include "LHFileSystemBrowserColumn.h"

#include <algorithm>

void LHFileSystemBrowserColumnModel::recount()
{
    beginResetModel();
    const auto delegate = m_browser->delegate();
    m_count = delegate
        ? std::max<qint64>(0, delegate->numberOfChildrenOfItem(m_browser, m_column->parentItem))
        : 0;
    // Emptied before endResetModel(), when the view starts asking for rows again and could meet
    // cells of the old children.
    m_column->cells.clear();
    endResetModel();
}

QVariant LHFileSystemBrowserColumnModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    const LHFileURLImageBrowserItemPtr item =
        m_browser->itemAtRow(index.row(), m_browser->indexOfColumn(m_column));
    return item ? QVariant(item->fileTitle()) : QVariant();
}

Qt::ItemFlags LHFileSystemBrowserColumnModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractListModel::flags(index) | Qt::ItemIsDragEnabled;
    const auto delegate = m_browser->delegate();
    if (delegate && index.isValid()) {
        const auto item = m_browser->itemAtRow(index.row(), m_browser->indexOfColumn(m_column));
        // No answer from the delegate counts as a no.
        if (delegate->shouldEditItem(m_browser, item).value_or(false))
            flags |= Qt::ItemIsEditable;
    }
    return flags;
}

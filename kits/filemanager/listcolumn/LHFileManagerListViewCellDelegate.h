// Paints the list's cells: for each visible cell the row data loader makes the light cell of its
// column, which is laid out at the cell's size and drawn here (icon with its alpha, title, tag
// dots, info text). Rows are as high as the outline says. Main thread.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include <QHash>
#include <QPointer>
#include <QStyledItemDelegate>

#include <memory>

class LHFileManagerListOutlineView;
class LHFileManagerListOutlineViewRowDataLoader;
#include "LHFileManagerListViewRow.h"

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManagerListViewCellDelegate
    : public QStyledItemDelegate
{
    Q_OBJECT

public:
    LHFileManagerListViewCellDelegate(LHFileManagerListOutlineViewRowDataLoader *loader,
                                      LHFileManagerListOutlineView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The cell last painted for this index; null when none is on screen.
    std::shared_ptr<LHFileManagerListViewRow> cellForIndex(const QModelIndex &index) const;

    // Draws a laid-out cell at `origin`.
    static void paintCell(QPainter *painter, const LHFileManagerListViewRow &cell,
                          const QPoint &origin);

private:
    // Cells of the rows on screen, by (row slot, column): a cell goes on with the next item that
    // takes its slot, keeping what fits its column.
    struct PooledCell
    {
        const void *item = nullptr;
        std::shared_ptr<LHFileManagerListViewRow> cell;
    };
    static constexpr int PoolRowSlots = 256;
    mutable QHash<QPair<int, int>, PooledCell> m_pool;
    QPointer<LHFileManagerListOutlineViewRowDataLoader> m_loader;
    LHFileManagerListOutlineView *m_view;
};

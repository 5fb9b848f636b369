// Paints the list's cells: for each visible cell the row data loader makes the light cell of its
// column, which is laid out at the cell's size and drawn here (icon with its alpha, title, tag
// dots, info text). Rows are as high as the outline says. Main thread.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include <QPointer>
#include <QStyledItemDelegate>

class LHFileManagerListOutlineView;
class LHFileManagerListOutlineViewRowDataLoader;
class LHFileManagerListViewRow;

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

    // Draws a laid-out cell at `origin`.
    static void paintCell(QPainter *painter, const LHFileManagerListViewRow &cell,
                          const QPoint &origin);

private:
    QPointer<LHFileManagerListOutlineViewRowDataLoader> m_loader;
    LHFileManagerListOutlineView *m_view;
};

/*
 * Draws the rows of one column and opens, fills, places and commits its rename editor. The
 * column's index is asked from the browser before each cell lookup instead of being kept. The text
 * comes from the browser's cell, not from the model, and a finished edit goes back to the browser,
 * so the model takes no part in renaming here.
 */
#include "LHFileSystemBrowserCellDelegate.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

void LHFileSystemBrowserCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                            const QModelIndex &index) const
{
    const qint64 column = m_browser->indexOfColumn(m_column);
    LHFileSystemBrowserCell *cell = m_browser->cellForRow(index.row(), column);
    if (!cell)
        return;
    QStyleOptionViewItem background = option;
    background.text.clear();
    background.features &= ~QStyleOptionViewItem::HasDisplay;
    QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, option.widget);
    // The cell picks its text colour by this flag, so it is set before the title and the arrow are
    // drawn.
    cell->setHighlighted(option.state & QStyle::State_Selected);
    QRectF frame = option.rect;
    frame.setWidth(frame.width() - BranchArrowWidth);
    cell->drawInteriorWithFrame(painter, frame);
    const auto delegate = m_browser->delegate();
    const auto item = cell->itemValue();
    if (delegate && item && !delegate->isLeafItem(m_browser, item)) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(cell->textColor(), 1.5));
        // In a row 200 wide starting at x 0, the cell is drawn up to 188 and right() is 199: the
        // tip lies at 195 and the arms start at 191, inside the 12 pixels kept free.
        const QPointF tip(option.rect.right() - 4, option.rect.center().y());
        QPainterPath arrow;
        arrow.moveTo(tip + QPointF(-4, -4));
        arrow.lineTo(tip);
        arrow.lineTo(tip + QPointF(-4, 4));
        painter->drawPath(arrow);
        painter->restore();
    }
}

QWidget *LHFileSystemBrowserCellDelegate::createEditor(QWidget *parent,
                                                       const QStyleOptionViewItem &option,
                                                       const QModelIndex &index) const
{
    Q_UNUSED(option);
    auto *editor = new QLineEdit(parent);
    editor->setFrame(true);
    m_browser->editorCreated(m_column, index.row(), editor);
    return editor;
}

void LHFileSystemBrowserCellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *field = qobject_cast<QLineEdit *>(editor);
    LHFileSystemBrowserCell *cell =
        m_browser->cellForRow(index.row(), m_browser->indexOfColumn(m_column));
    if (!field || !cell)
        return;
    // The whole title is offered as the range and the cell narrows it: for "notes.txt", if the
    // extension is a known one, only the 5 characters of "notes" are selected.
    cell->selectWithEditor(field, 0, int(cell->stringValue().size()));
}

void LHFileSystemBrowserCellDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                                   const QModelIndex &index) const
{
    Q_UNUSED(model);
    if (auto *field = qobject_cast<QLineEdit *>(editor))
        m_browser->editorCommitted(m_column, index.row(), field->text());
}

void LHFileSystemBrowserCellDelegate::updateEditorGeometry(QWidget *editor,
                                                           const QStyleOptionViewItem &option,
                                                           const QModelIndex &index) const
{
    Q_UNUSED(index);
    // The left edge starts 20 pixels in, 2 before the title inset, which leaves the icon visible
    // and gives the editor's frame some room. In a row 200 wide the editor spans 20 to 188, clear
    // of the arrow.
    editor->setGeometry(option.rect.adjusted(int(BaseFileSystemBrowserCell::TitleInset) - 2, 0,
                                             -BranchArrowWidth, 0));
}

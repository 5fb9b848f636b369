/*
 * Draws the list's cells in two layers: the style paints the selection and row background, then a
 * light cell paints the content over it. paint takes the light cell from a pool keyed by row slot
 * and column, has the row data loader make it or fill it again, sets its palette, focus, selection
 * and size, and passes it to paintCell. The pool is filled only while painting, and cellForIndex
 * searches it for the cell that last showed an item.
 */
#include "LHFileManagerListViewCellDelegate.h"

#include "LHFileManagerListOutlineView.h"
#include "LHFileManagerListOutlineViewRowDataLoader.h"
#include "LHFileManagerListViewRow.h"

#include "filemanager/model/LHDirectoryTreeOutlineDataSource.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPointer>

#include <algorithm>

LHFileManagerListViewCellDelegate::LHFileManagerListViewCellDelegate(
    LHFileManagerListOutlineViewRowDataLoader *loader, LHFileManagerListOutlineView *view)
    : QStyledItemDelegate(view)
    , m_loader(loader)
    , m_view(view)
{ }

QSize LHFileManagerListViewCellDelegate::sizeHint(const QStyleOptionViewItem &option,
                                                  const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The view's own row height wins over the style's; a height of 0 or less leaves the style's
    // answer in place.
    if (m_view->rowHeight() > 0)
        size.setHeight(m_view->rowHeight());
    return size;
}

void LHFileManagerListViewCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                              const QModelIndex &index) const
{
    // The selection and the row background are the style's.
    QStyleOptionViewItem background = option;
    // initStyleOption fills in the model's text and icon, so they are cleared after it; otherwise
    // the style would draw them beneath the light cell's own.
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = QIcon();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);
    if (!m_loader)
        return;
    // The item is kept on column 0's index, whichever column is being painted.
    const auto item = index.siblingAtColumn(0)
                          .data(LHDirectoryTreeOutlineDataSource::ItemRole)
                          .value<LHFileURLImageBrowserItemPtr>();
    const QString identifier = m_view->identifierOfColumn(index.column());
    const qint64 row = m_view->rowAtPoint(QPoint(option.rect.left() + 1, option.rect.center().y()));
    // Rows share slots modulo 256: row 300 uses slot 44, as row 44 does. The reference points into
    // the hash, so nothing may insert into m_pool until this paint is done with it.
    PooledCell &pooled = m_pool[qMakePair(int((row < 0 ? 0 : row) % PoolRowSlots), index.column())];
    if (!pooled.cell) {
        pooled.cell = m_loader->outlineViewViewForTableColumnItem(identifier, item);
        if (LHFileManagerListViewRow *made = pooled.cell.get()) {
            // Copy progress arrives between paints: the cell asks for its own redraw.
            QPointer<LHFileManagerListOutlineView> view = m_view;
            // The handler captures a plain pointer to the cell it is given to; a shared pointer
            // there would make the cell keep itself alive. A cell without an item asks for
            // nothing.
            made->setNeedsDisplayHandler([view, made] {
                if (const auto shown = made->representedItem(); shown && view)
                    view->reloadItemJustForColumnWithIdentifier(shown, QStringLiteral("Name"));
            });
        }
    } else {
        // Only a change of item resets the cell; the same item painted again is just refilled. The
        // stored address is compared and never dereferenced.
        if (pooled.item != item.get())
            pooled.cell->prepareForReuse();
        m_loader->fillCellForTableColumnItem(*pooled.cell, identifier, item);
    }
    pooled.item = item.get();
    LHFileManagerListViewRow *cell = pooled.cell.get();
    // A column the loader has no cell for shows the background alone.
    if (!cell)
        return;
    cell->setPalette(m_view->palette());
    cell->setEmphasized(m_view->hasFocus() && m_view->isActiveWindow());
    cell->setRowSelected(option.state & QStyle::State_Selected);
    if (cell->size() != QSizeF(option.rect.size())) {
        cell->setSize(option.rect.size());
    } else if (auto *date = dynamic_cast<LHFileManagerListViewDisplayDateInfoRow *>(cell)) {
        // Every paint is a layout pass: a date cell of a widened column lengthens by a step,
        // and is painted again until it has the longest form that fits.
        const auto before = date->dateFormatter().dateStyle();
        date->doRelayout();
        // Comparing the styles ends the repainting: once a relayout leaves the date style as it
        // was, no further update is asked for.
        if (date->dateFormatter().dateStyle() != before)
            m_view->viewport()->update(option.rect);
    }
    paintCell(painter, *cell, option.rect.topLeft());
}

std::shared_ptr<LHFileManagerListViewRow>
LHFileManagerListViewCellDelegate::cellForIndex(const QModelIndex &index) const
{
    const auto item = index.siblingAtColumn(0)
                          .data(LHDirectoryTreeOutlineDataSource::ItemRole)
                          .value<LHFileURLImageBrowserItemPtr>();
    if (!item)
        return nullptr;
    // The pool is keyed by row slot, which an index does not give, so the entries are searched by
    // column and item address.
    for (auto it = m_pool.cbegin(); it != m_pool.cend(); ++it) {
        if (it.key().second == index.column() && it.value().item == item.get())
            return it.value().cell;
    }
    return nullptr;
}

void LHFileManagerListViewCellDelegate::paintCell(QPainter *painter,
                                                  const LHFileManagerListViewRow &cell,
                                                  const QPoint &origin)
{
    painter->save();
    // The cell's frames count from its own corner, so the painter is moved there; save and restore
    // keep the move, the clip and the opacity from reaching the next cell.
    painter->translate(origin);
    painter->setClipRect(QRectF(QPointF(0, 0), cell.size()));
    if (!cell.image().isNull() && cell.imageFrame().isValid() && !cell.imageHidden()) {
        painter->setOpacity(cell.imageAlpha());
        cell.image().paint(painter, cell.imageFrame().toRect());
        painter->setOpacity(1.0);
    }
    if (!cell.progressHidden()) {
        const QRectF bar = cell.progressFrame();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0, 0, 0, 50));
        painter->drawRoundedRect(bar, bar.height() / 2, bar.height() / 2);
        // The filled part is clamped to the bar: 80 wide at 0.25 fills 20, and a value of 1.3
        // fills 80 rather than running past the end.
        QRectF done = bar;
        done.setWidth(bar.width() * std::clamp(cell.progressValue(), 0.0, 1.0));
        painter->setBrush(QApplication::palette().color(QPalette::Highlight));
        painter->drawRoundedRect(done, bar.height() / 2, bar.height() / 2);
    }
    const LHListCellLabel &label = cell.titleLabel();
    painter->setFont(label.font);
    painter->setPen(label.textColor);
    painter->setOpacity(label.alpha);
    const QFontMetricsF metrics(label.font);
    const QRectF textRect = label.frame.adjusted(2, 0, -2, 0);
    const int align = dynamic_cast<const LHFileManagerListViewDisplayDateInfoRow *>(&cell)
        ? Qt::AlignHCenter
        : Qt::AlignLeft;
    // The spare point of width keeps a text that just fits from being shortened through rounding.
    painter->drawText(textRect, align | Qt::AlignVCenter,
                      metrics.elidedText(label.text, Qt::ElideRight, textRect.width() + 1));
    painter->setOpacity(1.0);
    if (cell.tagsFrame().isValid()) {
        const QImage dots = cell.tagsImage();
        // The size in logical units keeps a high-density image from being drawn too large: 24
        // pixels at ratio 2 take 12 units, and in a frame 20 high start 4 below its top.
        const QSizeF dotsSize = dots.deviceIndependentSize();
        const QRectF tags = cell.tagsFrame();
        painter->drawImage(
            QRectF(QPointF(tags.left(), tags.top() + (tags.height() - dotsSize.height()) / 2),
                   dotsSize),
            dots);
    }
    painter->restore();
}

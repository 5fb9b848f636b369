/*
 * Builds a column in one of two forms and keeps its width. Given a preview widget it shows just
 * that; otherwise it creates a model, a list and a delegate, and passes selection changes on to
 * the browser. Both forms end in a grip at the right edge. A new column width and a resize of the
 * list's viewport both lead to fitToWidth(), which sets the real widget width.
 */
#include "LHFileSystemBrowserColumn.h"

#include "LHFileSystemBrowser.h"
#include "LHFileSystemBrowserCellDelegate.h"
#include "LHFileSystemBrowserColumnGrip.h"
#include "LHFileSystemBrowserColumnList.h"
#include "LHFileSystemBrowserColumnModel.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QScrollBar>

#include <algorithm>

// Either previewWidget or list is set, not both; the other methods test them to tell the two forms
// apart.
LHFileSystemBrowserColumn::LHFileSystemBrowserColumn(LHFileSystemBrowserView *browser,
                                                     const LHFileURLImageBrowserItemPtr &parent,
                                                     QWidget *preview)
    : QWidget(nullptr)
    , parentItem(parent)
    , m_browser(browser)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (preview) {
        previewWidget = preview;
        layout->addWidget(preview, 1);
        // The preview lies on the same background as the rows beside it.
        setBackgroundRole(QPalette::Base);
        setAutoFillBackground(true);
    } else {
        model = new LHFileSystemBrowserColumnModel(browser, this);
        list = new LHFileSystemBrowserColumnList(browser, this, this);
        cellDelegate = new LHFileSystemBrowserCellDelegate(browser, this);
        // A view does not take ownership of its delegate, so the column does, and deletes it with
        // itself.
        cellDelegate->setParent(this);
        list->setModel(model);
        list->setItemDelegate(cellDelegate);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // Double click is left out of the triggers because the list sends it to the browser as an
        // action.
        list->setEditTriggers(QAbstractItemView::EditKeyPressed);
        list->setUniformItemSizes(true);
        list->setFrameShape(QFrame::NoFrame);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setDragEnabled(true);
        list->setAcceptDrops(true);
        list->setDropIndicatorShown(true);
        list->setDragDropMode(QAbstractItemView::DragDrop);
        list->setTextElideMode(Qt::ElideRight);
        layout->addWidget(list, 1);
        // This has to follow setModel(), which installs the selection model that is connected
        // here.
        QObject::connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                         [this] { m_browser->columnSelectionChanged(this); });
        list->viewport()->installEventFilter(this);
    }
    layout->addWidget(new LHFileSystemBrowserColumnGrip(browser, this, this));
}

// The rows keep the column's whole width: a scroll bar, once the rows outgrow the height,
// is added beside them instead of cutting their names short.
bool LHFileSystemBrowserColumn::eventFilter(QObject *watched, QEvent *event)
{
    if (list && watched == list->viewport() && event->type() == QEvent::Resize)
        fitToWidth();
    return QWidget::eventFilter(watched, event);
}

// The preview slot has no rows: a right click there is one on the column's empty space.
void LHFileSystemBrowserColumn::contextMenuEvent(QContextMenuEvent *event)
{
    if (!previewWidget || !m_browser->menu()) {
        QWidget::contextMenuEvent(event);
        return;
    }
    // Row -1 stands for no row. The click is reported before the menu opens, the same order as in
    // the list.
    m_browser->columnClicked(this, -1);
    m_browser->menu()->popup(event->globalPos());
}

void LHFileSystemBrowserColumn::fitToWidth()
{
    // For a width of 200 with a 5-pixel grip and a 15-pixel scroll bar, the list has 195 and its
    // viewport 180, so the column becomes 215 and the rows get their 195 back.
    const int scrollBar = list ? list->width() - list->viewport()->width() : 0;
    const int fixed = int(width) + std::max(0, scrollBar);
    // A new fixed width resizes the viewport, which calls this method again through the event
    // filter. The second pass finds the same sum and stops here.
    if (fixed != minimumWidth() || fixed != maximumWidth())
        setFixedWidth(fixed);
}

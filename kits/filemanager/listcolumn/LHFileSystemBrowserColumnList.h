// The list view of one browser column: its clicks, keys, context menus, drags and drops go to
// the browser, which answers them for all its columns.
#pragma once

#include "LHFileSystemBrowser.h"

#include <QContextMenuEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>

class LHFileSystemBrowserColumn;

class LHFileSystemBrowserColumnList : public QListView
{
public:
    LHFileSystemBrowserColumnList(LHFileSystemBrowserView *browser,
                                  LHFileSystemBrowserColumn *column, QWidget *parent)
        : QListView(parent)
        , m_browser(browser)
        , m_column(column)
    { }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (m_browser->handleKeyDown(event))
            return;
        QListView::keyPressEvent(event);
    }
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override
    {
        const bool opened = QListView::edit(index, trigger, event);
        // The view selects the whole text after setting it; the name part is wanted.
        if (opened)
            m_browser->preselectNameInEditor();
        return opened;
    }
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override
    {
        // A rename that reloaded this column has closed its editor already.
        if (editor != m_browser->fieldEditor())
            return;
        QListView::closeEditor(editor, hint);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        m_browser->columnClicked(m_column, indexAt(event->position().toPoint()).row());
        QListView::mousePressEvent(event);
    }
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        const qint64 row = indexAt(event->pos()).row();
        const qint64 column = m_browser->indexOfColumn(m_column);
        m_browser->columnClicked(m_column, row);
        if (LHFileSystemBrowserCell *cell = m_browser->cellForRow(row, column)) {
            if (QMenu *menu = cell->menu()) {
                menu->popup(event->globalPos());
                return;
            }
        }
        if (row < 0 && m_browser->menu()) {
            m_browser->menu()->popup(event->globalPos());
            return;
        }
        QListView::contextMenuEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QListView::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton)
            m_browser->sendAction();
    }
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        QListView::mouseDoubleClickEvent(event);
        if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid())
            m_browser->sendDoubleAction();
    }
    void startDrag(Qt::DropActions supportedActions) override
    {
        Q_UNUSED(supportedActions);
        m_browser->startDragFromColumn(m_column);
    }
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        // The entry is taken wherever it happens (a drag from a row starts over that row, which
        // takes no drop): Qt sends the moves that follow only to a widget that took the entry.
        answer(event, false);
        event->accept();
    }
    void dragMoveEvent(QDragMoveEvent *event) override { answer(event, false); }
    void dropEvent(QDropEvent *event) override { answer(event, true); }

private:
    // Asks the browser what the drag over this column would do, and tells the event; `dropping`
    // when it is let go here.
    void answer(QDropEvent *event, bool dropping);

    LHFileSystemBrowserView *m_browser;
    LHFileSystemBrowserColumn *m_column;
};

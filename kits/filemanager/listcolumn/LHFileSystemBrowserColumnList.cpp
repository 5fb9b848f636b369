#include "LHFileSystemBrowserColumnList.h"

void LHFileSystemBrowserColumnList::validate(QDragMoveEvent *event)
{
    const Qt::DropAction action =
        m_browser->dragOverColumn(m_column, event, event->position().toPoint(), false);
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void LHFileSystemBrowserColumnList::dropEvent(QDropEvent *event)
{
    const Qt::DropAction action =
        m_browser->dragOverColumn(m_column, event, event->position().toPoint(), true);
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

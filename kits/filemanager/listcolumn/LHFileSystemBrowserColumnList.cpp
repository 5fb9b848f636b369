/*
 * Turns the browser's verdict on a drag into the event's answer.
 */
#include "LHFileSystemBrowserColumnList.h"

void LHFileSystemBrowserColumnList::answer(QDropEvent *event, bool dropping)
{
    const Qt::DropAction action =
        m_browser->dragOverColumn(m_column, event, event->position().toPoint(), dropping);
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    // Paired with accept(), since acceptProposedAction() would put the proposed action back.
    event->setDropAction(action);
    event->accept();
}

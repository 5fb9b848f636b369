/*
 * Turns a drag into column widths, counted from the pointer position and width kept at the press.
 */
#include "LHFileSystemBrowserColumnGrip.h"

#include "LHFileSystemBrowser.h"
#include "LHFileSystemBrowserColumn.h"

#include <QMouseEvent>

#include <algorithm>

void LHFileSystemBrowserColumnGrip::mousePressEvent(QMouseEvent *event)
{
    // Global, because the grip itself moves as the column is resized.
    m_startX = event->globalPosition().x();
    m_startWidth = m_column->width;
}

void LHFileSystemBrowserColumnGrip::mouseMoveEvent(QMouseEvent *event)
{
    const qreal width = std::max(LHColumnBrowserViewWidthRestore::minColumnWidth(),
                                 m_startWidth + event->globalPosition().x() - m_startX);
    m_browser->columnResizedByUser(m_column, width);
}

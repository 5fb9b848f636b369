#include "shell/RVScrollView.h"

#include <QEvent>
#include <QScrollBar>
#include <QWheelEvent>

RVScrollView::RVScrollView(QWidget *parent)
    : QScrollArea(parent)
{
    setUpOnInit();
}

void RVScrollView::setUpOnInit()
{
    m_scrollingEnabled = true;
    // A wheel turned over a scroll bar reaches the bar itself, not the area.
    verticalScrollBar()->installEventFilter(this);
    horizontalScrollBar()->installEventFilter(this);
}

void RVScrollView::wheelEvent(QWheelEvent *event)
{
    if (m_scrollingEnabled) {
        QScrollArea::wheelEvent(event);
        return;
    }
    // Dropped here, so that no enclosing view scrolls instead.
    event->accept();
}

bool RVScrollView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel && !m_scrollingEnabled &&
        (watched == verticalScrollBar() || watched == horizontalScrollBar())) {
        event->accept();
        return true;
    }
    return QScrollArea::eventFilter(watched, event);
}

// Scrolling a view page by page for the benchmarks of what reaches the screen.
#pragma once

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QScrollBar>

namespace bench {

// Milliseconds to move `view` to page `index` + 1 and paint it.
inline double timePage(QAbstractScrollArea *view, int index)
{
    QElapsedTimer timer;
    timer.start();
    view->verticalScrollBar()->setValue((index + 1) * view->viewport()->height());
    view->viewport()->repaint();
    return timer.nsecsElapsed() / 1e6;
}

} // namespace bench

/*
 * Reads and sets a widget's centre and maps screen points into it through QWidget geometry.
 */
#include "ViewExtras.h"

#include <QRectF>
#include <QWidget>

QPointF lhfmk_center(const QWidget *view)
{
    return QRectF(view->geometry()).center();
}

void lhfmk_setCenter(QWidget *view, const QPointF &center)
{
    // Dividing by 2.0 keeps half pixels until toPoint rounds: width 5 centred at 10 gives 7.5, so
    // x becomes 8.
    const QPointF topLeft = center - QPointF(view->width() / 2.0, view->height() / 2.0);
    view->move(topLeft.toPoint());
}

QPointF lhfmk_convertPointFromScreen(const QWidget *view, const QPointF &screenPoint)
{
    const QWidget *window = view->window();
    if (!window->windowHandle())
        return view->mapFrom(window, QPointF());
    return view->mapFromGlobal(screenPoint);
}

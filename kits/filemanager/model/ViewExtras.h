// Geometry helpers on widgets, in Qt's coordinates (y grows downwards).
#pragma once

#include <QPointF>

class QWidget;

// The centre of the widget's frame in its parent's coordinates.
QPointF lhfmk_center(const QWidget *view);
// Moves the widget so that its frame's centre is `center`; the size stays.
void lhfmk_setCenter(QWidget *view, const QPointF &center);
// A point on the screen in the widget's coordinates. A widget whose window was never shown has
// no place on the screen: it converts the window's origin instead.
QPointF lhfmk_convertPointFromScreen(const QWidget *view, const QPointF &screenPoint);

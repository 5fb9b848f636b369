// The tab bar's views speak of frames with the origin at the bottom left of the parent and y
// growing upward. Every frame they set or read passes through these.
#pragma once

#include <QRectF>

class QWidget;

// `widget`'s frame in its parent, y-up.
QRectF lhtb_frame(const QWidget *widget);
// Places `widget` at `frame` (y-up) in its parent. A widget not on screen is told of a new size
// at once, as a shown one is, so that its own layout follows its frame.
void lhtb_setFrame(QWidget *widget, const QRectF &frame);
// A y-up rectangle inside a view `height` high, in Qt's coordinates (and back).
QRectF lhtb_flipped(const QRectF &rect, qreal height);

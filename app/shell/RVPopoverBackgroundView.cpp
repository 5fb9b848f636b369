/*
 * Draws the popover's body and supplies its outline. The outline follows entirely from the view's
 * size, the arrow direction and the arrow position, and one static function builds it, so the
 * painted shape and the path handed to callers agree. A change to any of the three is announced
 * through calloutShapeChanged.
 */
#include "shell/RVPopoverBackgroundView.h"

#include <QPainter>
#include <QPolygonF>

RVPopoverBackgroundView::RVPopoverBackgroundView(QWidget *parent)
    : RVView(parent)
{ }

void RVPopoverBackgroundView::setPopoverArrowDirection(int direction)
{
    // A repeated value neither repaints nor signals.
    if (direction == m_popoverArrowDirection)
        return;
    m_popoverArrowDirection = direction;
    update();
    Q_EMIT calloutShapeChanged();
}

void RVPopoverBackgroundView::setPopoverArrowPosition(int position)
{
    if (position == m_popoverArrowPosition)
        return;
    m_popoverArrowPosition = position;
    update();
    Q_EMIT calloutShapeChanged();
}

qreal RVPopoverBackgroundView::midXOfPopoverArrow() const
{
    return midXOfPopoverArrowForBoundsWithPopoverArrowPosition(QRectF(rect()),
                                                               m_popoverArrowPosition);
}

qreal RVPopoverBackgroundView::midXOfPopoverArrowForBoundsWithPopoverArrowPosition(
    const QRectF &bounds, int position)
{
    const qreal w = bounds.width();
    switch (position) {
    case NearRightEnd:
        // The arrow's right base corner 10 points from the right edge.
        return w - ArrowHalfWidth - 10;
    case ThreeQuarters:
        // For bounds starting at x 0 this is 0.75 of the width: 400 gives 600 / 2 = 300.
        return (bounds.x() + 1.5 * w) / 2;
    // An unknown position falls back to the middle.
    default:
        return w / 2;
    }
}

// The arrow is cut out of the given size, not added to it. At 400 × 250, centred and pointing up,
// its base runs from x 189 to 211 at y 10 and its tip is at (200, 0).
QPainterPath RVPopoverBackgroundView::calloutPath(QSizeF size, int direction, int position)
{
    const qreal w = size.width();
    const qreal h = size.height();
    const qreal m =
        midXOfPopoverArrowForBoundsWithPopoverArrowPosition(QRectF(QPointF(), size), position);
    QPolygonF outline;
    if (direction == ArrowUp) {
        const qreal band = ArrowHeight;
        outline << QPointF(0, band) << QPointF(m - ArrowHalfWidth, band) << QPointF(m, 0)
                << QPointF(m + ArrowHalfWidth, band) << QPointF(w, band) << QPointF(w, h)
                << QPointF(0, h);
    } else if (direction == ArrowDown) {
        // At height 250 the flat edge lies at 240 and the tip at 250.
        const qreal band = h - ArrowHeight;
        outline << QPointF(0, 0) << QPointF(w, 0) << QPointF(w, band)
                << QPointF(m + ArrowHalfWidth, band) << QPointF(m, h)
                << QPointF(m - ArrowHalfWidth, band) << QPointF(0, band);
    } else {
        return QPainterPath();
    }
    QPainterPath path;
    path.addPolygon(outline);
    path.closeSubpath();
    return path;
}

QPainterPath RVPopoverBackgroundView::calloutPath() const
{
    return calloutPath(QSizeF(size()), m_popoverArrowDirection, m_popoverArrowPosition);
}

void RVPopoverBackgroundView::paintEvent(QPaintEvent *)
{
    // Only the callout is filled; the rest of the view stays transparent.
    const QColor color = backgroundColor();
    if (!color.isValid())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(calloutPath(), color);
}

void RVPopoverBackgroundView::resizeEvent(QResizeEvent *event)
{
    RVView::resizeEvent(event);
    // The far edges and the arrow's middle move with the size, so the outline changes even when
    // direction and position do not.
    Q_EMIT calloutShapeChanged();
}

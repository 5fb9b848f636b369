// The popover's body: the background colour filled in the shape of a callout, a rectangle with an
// arrow on its top edge (pointing up at the anchor) or on its bottom edge (pointing down).
#pragma once

#include "shell/RVView.h"

#include <QPainterPath>
#include <QRectF>

class RVPopoverBackgroundView : public RVView
{
    Q_OBJECT

public:
    // 0: the arrow on the top edge pointing up; 1: on the bottom edge pointing down.
    enum ArrowDirection : int { ArrowUp = 0, ArrowDown = 1 };
    // Where along the edge the arrow sits: 0 the middle, 1 near the right end, 2 at three quarters.
    enum ArrowPosition : int { Centre = 0, NearRightEnd = 1, ThreeQuarters = 2 };

    static constexpr qreal ArrowHeight = 10;
    static constexpr qreal ArrowHalfWidth = 11;

    explicit RVPopoverBackgroundView(QWidget *parent = nullptr);

    int popoverArrowDirection() const { return m_popoverArrowDirection; }
    void setPopoverArrowDirection(int direction);
    int popoverArrowPosition() const { return m_popoverArrowPosition; }
    void setPopoverArrowPosition(int position);

    qreal midXOfPopoverArrow() const;
    static qreal midXOfPopoverArrowForBoundsWithPopoverArrowPosition(const QRectF &bounds,
                                                                     int position);

    // The callout outline for a size in this view's coordinates; empty for an unknown direction.
    static QPainterPath calloutPath(QSizeF size, int direction, int position);
    QPainterPath calloutPath() const;

Q_SIGNALS:
    // The outline changed: the direction or position changed, or the view was resized.
    void calloutShapeChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_popoverArrowDirection = ArrowUp;
    int m_popoverArrowPosition = Centre;
};

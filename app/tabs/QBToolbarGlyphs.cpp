/*
 * Paints toolbar icons as vector shapes whenever Qt asks for them. The factory at the end wraps an
 * icon engine in a QIcon, and the engine keeps just the glyph and a guarded pointer to the widget
 * that lends its colour. A request for a pixmap makes a transparent one and sends it down the same
 * path as direct painting: pick the colour for the mode, fit a small grid into the rectangle, then
 * stroke or fill the shape. No drawn result is kept in the engine, so a palette change needs no
 * refresh here.
 */
#include "tabs/QBToolbarGlyphs.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QTransform>
#include <QWidget>

namespace {

class GlyphIconEngine final : public QIconEngine
{
public:
    GlyphIconEngine(QBToolbarGlyph glyph, QWidget *colourSource)
        : m_glyph(glyph)
        , m_colourSource(colourSource)
    { }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        // draw() leaves the transform, pen and brush changed, and the painter belongs to the
        // caller, so its state is put back afterwards.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        draw(*painter, QRectF(rect), colour(mode));
        painter->restore();
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override
    {
        QPixmap pixmap(size * scale);
        // A new QPixmap has undefined contents; the glyph covers only part of it.
        pixmap.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixmap is changed and returned.
            QPainter painter(&pixmap);
            paint(&painter, pixmap.rect(), mode, state);
        }
        // Set after painting, because pixmap.rect() counts device pixels. A size of 16 at scale 2
        // gives 32 pixels; with the ratio already set, the painter would be 16 units wide and the
        // glyph drawn twice too large.
        pixmap.setDevicePixelRatio(scale);
        return pixmap;
    }
    // Vector shapes fit any size, so the request is granted in full.
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    QString key() const override { return QStringLiteral("qb-toolbar-glyph"); }
    QIconEngine *clone() const override { return new GlyphIconEngine(m_glyph, m_colourSource); }
    bool isNull() override { return false; }

private:
    QColor colour(QIcon::Mode mode) const
    {
        const QPalette palette =
            m_colourSource ? m_colourSource->palette() : QApplication::palette();
        // Every mode but Disabled uses the Active group, so hovering or selecting does not change
        // the colour.
        const QPalette::ColorGroup group =
            mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active;
        return palette.color(group, QPalette::ButtonText);
    }

    void draw(QPainter &painter, const QRectF &rect, const QColor &colour) const
    {
        // Drawn on a 16-unit grid centred in the rectangle.
        const qreal side = std::min(rect.width(), rect.height());
        painter.translate(rect.center());
        painter.scale(side / 16.0, side / 16.0);
        // The outline shared by the glyphs that picture a window.
        const auto drawWindowFrame = [&painter, &colour] {
            // Half the pen lies outside the rectangle, so the frame reaches 7.75 units sideways,
            // still within the grid's 8. The pen stays set for the caller's further lines.
            QPen pen(colour, 1.5);
            pen.setJoinStyle(Qt::MiterJoin);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(-7.0, -6.0, 14.0, 12.0));
        };
        switch (m_glyph) {
        case QBToolbarGlyph::GoBack:
        case QBToolbarGlyph::GoForward: {
            // Mirrors one chevron: at 1.0 its tip is at x = -3 and points left, at -1.0 the tip is
            // at 3 and points right.
            const qreal direction = m_glyph == QBToolbarGlyph::GoBack ? 1.0 : -1.0;
            QPen pen(colour, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            const QPointF chevron[] = {
                {2.5 * direction, -5.5}, {-3.0 * direction, 0.0}, {2.5 * direction, 5.5}};
            painter.drawPolyline(chevron, 3);
            break;
        }
        case QBToolbarGlyph::IconView:
            // Four icons in a grid.
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            // The squares span -6.5 to -1 and 1 to 6.5, which leaves a gap of 2 centred on the
            // origin.
            for (const qreal x : {-6.5, 1.0})
                for (const qreal y : {-6.5, 1.0})
                    painter.drawRoundedRect(QRectF(x, y, 5.5, 5.5), 1.0, 1.0);
            break;
        case QBToolbarGlyph::ListView:
            // Rows, each a small icon and its name.
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            for (const qreal y : {-6.0, -1.0, 4.0}) {
                painter.drawRect(QRectF(-7.0, y, 2.5, 2.0));
                painter.drawRect(QRectF(-3.0, y, 10.0, 2.0));
            }
            break;
        case QBToolbarGlyph::ColumnView: {
            // A frame divided into three columns.
            drawWindowFrame();
            // The frame is 14 wide, so dividers at 2.33 either side of the centre make columns
            // about 4.67 wide. They use the pen drawWindowFrame() left set.
            painter.drawLine(QPointF(-2.33, -6.0), QPointF(-2.33, 6.0));
            painter.drawLine(QPointF(2.33, -6.0), QPointF(2.33, 6.0));
            break;
        }
        case QBToolbarGlyph::Arrange:
            // Bars from longest to shortest: items put in an order.
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawRect(QRectF(-7.0, -6.0, 14.0, 2.5));
            painter.drawRect(QRectF(-7.0, -1.25, 10.0, 2.5));
            painter.drawRect(QRectF(-7.0, 3.5, 6.0, 2.5));
            break;
        case QBToolbarGlyph::Settings: {
            // A gear: eight teeth around a ring.
            QPainterPath gear;
            gear.setFillRule(Qt::OddEvenFill);
            for (int tooth = 0; tooth < 8; ++tooth) {
                QTransform turn;
                turn.rotate(tooth * 45.0);
                QPainterPath one;
                // The tooth runs from 7.5 units out to 4, which sinks its foot 1.5 into the ring
                // of radius 5.5 so that no gap shows.
                one.addRect(QRectF(-1.5, -7.5, 3.0, 3.5));
                // Merging the outlines matters: shapes merely added to one path would leave their
                // overlaps unpainted under the odd-even rule.
                gear = gear.united(turn.map(one));
            }
            gear = gear.united([] {
                QPainterPath ring;
                ring.addEllipse(QPointF(0.0, 0.0), 5.5, 5.5);
                return ring;
            }());
            QPainterPath hole;
            hole.addEllipse(QPointF(0.0, 0.0), 2.25, 2.25);
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            // The hole is cut out of the shape, not painted over, so the toolbar's background
            // shows through it.
            painter.drawPath(gear.subtracted(hole));
            break;
        }
        case QBToolbarGlyph::QuickLook: {
            // An eye.
            QPainterPath eye;
            eye.moveTo(-7.5, 0.0);
            // A quadratic curve rises only halfway to its control point, so the lids peak at 4
            // units, not 8. With the pen's inner half taken off, 0.75 remains around the pupil.
            eye.quadTo(0.0, -8.0, 7.5, 0.0);
            eye.quadTo(0.0, 8.0, -7.5, 0.0);
            eye.closeSubpath();
            painter.setPen(QPen(colour, 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(eye);
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawEllipse(QPointF(0.0, 0.0), 2.5, 2.5);
            break;
        }
        case QBToolbarGlyph::Sidebar: {
            // A window with a pane along its left side.
            drawWindowFrame();
            // drawWindowFrame() leaves a pen and no brush, the reverse of what the solid pane
            // needs.
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawRect(QRectF(-7.0, -6.0, 5.0, 12.0));
            break;
        }
        case QBToolbarGlyph::CoverFlow: {
            // One cover facing the viewer between two turned away on either side.
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawRect(QRectF(-3.0, -5.0, 6.0, 10.0));
            for (const qreal edge : {-1.0, 1.0}) {
                QPainterPath turned;
                // The sign of edge mirrors the shape. Its inner side is 8 high and its outer side
                // 5, which makes the cover look turned away.
                turned.moveTo(4.5 * edge, -4.0);
                turned.lineTo(7.5 * edge, -2.5);
                turned.lineTo(7.5 * edge, 2.5);
                turned.lineTo(4.5 * edge, 4.0);
                turned.closeSubpath();
                painter.drawPath(turned);
            }
            // The floor the covers stand on.
            painter.drawRect(QRectF(-7.5, 6.0, 15.0, 1.0));
            break;
        }
        }
    }

    QBToolbarGlyph m_glyph;
    // Becomes null when the widget is destroyed, so an icon that outlives it falls back to the
    // application's palette.
    QPointer<QWidget> m_colourSource;
};

} // namespace

QIcon qb_toolbarGlyphIcon(QBToolbarGlyph glyph, QWidget *colourSource)
{
    // QIcon takes ownership of the engine. A null colourSource is allowed.
    return QIcon(new GlyphIconEngine(glyph, colourSource));
}

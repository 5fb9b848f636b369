/*
 * Shows a picture in a scroll area, zoomed and turned by quarters, and lets the user drag it about
 * or mark a rectangle to crop or copy. The selection is kept in pixels of the unturned picture,
 * and imageToViewportTransform() is the one mapping shared by painting, the rubber band and mouse
 * selection. That mapping reads the scroll bars, so a change of picture, turn or zoom updates them
 * before it places the rubber band. Turned and reduced copies are cached for painting and dropped
 * when they no longer fit. Cropping only sends the cropped picture out through imageCropped().
 */
#include "documents/ImageView.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRubberBand>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

QTransform quarterTurnTransform(const QSize &size, int turns)
{
    // Turned about the origin, then moved back so that the turned picture starts at (0, 0).
    QTransform turn;
    turn.rotate(90.0 * turns);
    // A 40 by 30 picture turned once covers x from -30 to 0 and y from 0 to 40, so it is moved
    // right by 30.
    const QRectF bounds = turn.mapRect(QRectF(QPointF(0, 0), QSizeF(size)));
    return turn * QTransform::fromTranslate(-bounds.left(), -bounds.top());
}

} // namespace

ImageView::ImageView(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setBackgroundRole(QPalette::Dark);
    viewport()->setBackgroundRole(QPalette::Dark);
    setFocusPolicy(Qt::StrongFocus);
    updateCursor();
}

void ImageView::setImage(const QImage &image)
{
    m_image = image;
    m_turned = QImage();
    m_reduced = QPixmap();
    if (!m_selection.isNull())
        m_selection = m_selection.intersected(m_image.rect());
    updateScrollBars();
    updateRubberBand();
    viewport()->update();
}

QImage ImageView::imageWithRotationApplied() const
{
    if (m_quarterTurns == 0 || m_image.isNull())
        return m_image;
    return m_image.transformed(quarterTurnTransform(m_image.size(), m_quarterTurns));
}

void ImageView::setRotationQuarterTurns(int turns)
{
    // The remainder keeps the sign, so 4 is added: -1 becomes 3, and 5 becomes 1. The other
    // methods count on a value from 0 to 3.
    turns = ((turns % 4) + 4) % 4;
    if (turns == m_quarterTurns)
        return;
    m_quarterTurns = turns;
    m_turned = QImage();
    m_reduced = QPixmap();
    updateScrollBars();
    updateRubberBand();
    viewport()->update();
}

void ImageView::setZoomFactor(qreal zoom)
{
    zoom = std::clamp(zoom, MinimumZoom, MaximumZoom);
    // An unchanged zoom sends no signal, so a listener that sets the same zoom again ends here.
    if (qFuzzyCompare(zoom, m_zoom))
        return;
    // The point in the middle of the view stays there.
    const QSizeF before = shownSize();
    // The middle as a share of the shown width: scrolled to 300 in a view 400 wide, a picture 1000
    // wide gives 0.5. Zoomed to 2000, it is scrolled to 0.5 * 2000 - 200 = 800.
    const qreal centerX = before.width() > 0
        ? (horizontalScrollBar()->value() + viewport()->width() / 2.0) / before.width()
        : 0.5;
    const qreal centerY = before.height() > 0
        ? (verticalScrollBar()->value() + viewport()->height() / 2.0) / before.height()
        : 0.5;
    m_zoom = zoom;
    m_reduced = QPixmap();
    // The new ranges must be set first, as a scroll bar limits its value to its range.
    updateScrollBars();
    const QSizeF after = shownSize();
    horizontalScrollBar()->setValue(qRound(centerX * after.width() - viewport()->width() / 2.0));
    verticalScrollBar()->setValue(qRound(centerY * after.height() - viewport()->height() / 2.0));
    updateRubberBand();
    viewport()->update();
    Q_EMIT zoomFactorChanged(m_zoom);
}

void ImageView::zoomIn()
{
    setZoomFactor(m_zoom * ZoomStep);
}

void ImageView::zoomOut()
{
    setZoomFactor(m_zoom / ZoomStep);
}

void ImageView::zoomToActualSize()
{
    setZoomFactor(1.0);
}

void ImageView::zoomImageToFit()
{
    const QSize turned = turnedImageSize();
    if (turned.isEmpty())
        return;
    // Fitted to the whole area, as if no scroll bar took room: at that zoom none is needed.
    const QSize room = maximumViewportSize();
    if (room.isEmpty())
        return;
    // The smaller ratio lets both sides fit: 800 by 600 in 400 by 400 gives 0.5, shown as 400 by
    // 300. A small picture is enlarged the same way, up to MaximumZoom.
    setZoomFactor(
        std::min(qreal(room.width()) / turned.width(), qreal(room.height()) / turned.height()));
}

void ImageView::setToolMode(ToolMode mode)
{
    if (mode == m_toolMode)
        return;
    m_toolMode = mode;
    // Changing between crop and selection keeps the marked area.
    if (mode != ToolMode::Crop && mode != ToolMode::Select)
        clearSelection();
    updateCursor();
}

void ImageView::setSelectionFromViewportRect(const QRect &rect)
{
    bool invertible = false;
    const QTransform back = imageToViewportTransform().inverted(&invertible);
    if (!invertible || m_image.isNull())
        return;
    // The edges are rounded, not the size, so the selection meets whole picture pixels: at zoom 4,
    // edges 10 and 30 from the picture's corner map to 2.5 and 7.5 and round to 3 and 8, a width
    // of 5.
    const QRectF mapped = back.mapRect(QRectF(rect.normalized()));
    const QPoint corner(qRound(mapped.left()), qRound(mapped.top()));
    m_selection =
        QRect(corner,
              QSize(qRound(mapped.right()) - corner.x(), qRound(mapped.bottom()) - corner.y()))
            .intersected(m_image.rect());
    updateRubberBand();
}

void ImageView::clearSelection()
{
    m_selection = QRect();
    updateRubberBand();
}

bool ImageView::cropToSelection()
{
    if (m_toolMode != ToolMode::Crop || m_selection.isEmpty() || m_image.isNull())
        return false;
    // Copied before clearSelection() empties the rectangle. The view goes on showing the old
    // picture until setImage() is called.
    const QImage cropped = m_image.copy(m_selection);
    clearSelection();
    Q_EMIT imageCropped(cropped);
    return true;
}

bool ImageView::copySelection()
{
    if (m_selection.isEmpty() || m_image.isNull())
        return false;
    QImage selected = m_image.copy(m_selection);
    // The selection is in unturned pixels, so the piece is turned here to match what is on screen.
    if (m_quarterTurns != 0)
        selected = selected.transformed(quarterTurnTransform(selected.size(), m_quarterTurns));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!selected.save(&buffer, "png"))
        return false;
    auto *data = new QMimeData;
    data->setData(QStringLiteral("image/png"), png);
    QApplication::clipboard()->setMimeData(data);
    return true;
}

QSize ImageView::turnedImageSize() const
{
    return m_quarterTurns % 2 ? m_image.size().transposed() : m_image.size();
}

QSizeF ImageView::shownSize() const
{
    return QSizeF(turnedImageSize()) * m_zoom;
}

QTransform ImageView::imageToViewportTransform() const
{
    const QSizeF shown = shownSize();
    const QSize room = viewport()->size();
    // A picture smaller than the view sits in its middle; a larger one scrolls.
    const qreal x = shown.width() < room.width() ? (room.width() - shown.width()) / 2.0
                                                 : -qreal(horizontalScrollBar()->value());
    const qreal y = shown.height() < room.height() ? (room.height() - shown.height()) / 2.0
                                                   : -qreal(verticalScrollBar()->value());
    // Applied from left to right: turn, zoom, then shift. Shifting before zooming would multiply
    // the offsets, which are in viewport pixels.
    return quarterTurnTransform(m_image.size(), m_quarterTurns) *
        QTransform::fromScale(m_zoom, m_zoom) * QTransform::fromTranslate(x, y);
}

void ImageView::updateScrollBars()
{
    // A picture fitted to the view may come out a hair larger in floating point: no scroll bar
    // for that.
    const QSizeF shown = shownSize() - QSizeF(0.01, 0.01);
    const QSize room = viewport()->size();
    // A width of 800.004 in a view of 800 rounds up to 800 once the margin is off, so the range is
    // 0; a width of 1000 in 400 gives 0 to 600.
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(shown.width())) - room.width()));
    horizontalScrollBar()->setPageStep(room.width());
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(shown.height())) - room.height()));
    verticalScrollBar()->setPageStep(room.height());
    verticalScrollBar()->setSingleStep(20);
}

void ImageView::updateRubberBand()
{
    if (m_selection.isEmpty()) {
        if (m_rubberBand)
            m_rubberBand->hide();
        return;
    }
    if (!m_rubberBand)
        m_rubberBand = new QRubberBand(QRubberBand::Rectangle, viewport());
    // The band is a child widget and does not follow the painting, so a scroll, zoom or turn has
    // to place it anew.
    const QRectF band = imageToViewportTransform().mapRect(QRectF(m_selection));
    m_rubberBand->setGeometry(band.toAlignedRect());
    m_rubberBand->show();
}

void ImageView::updateCursor()
{
    switch (m_toolMode) {
    case ToolMode::Move:
        viewport()->setCursor(Qt::OpenHandCursor);
        break;
    case ToolMode::Crop:
    case ToolMode::Select:
        viewport()->setCursor(Qt::CrossCursor);
        break;
    case ToolMode::None:
        viewport()->unsetCursor();
        break;
    }
}

void ImageView::paintEvent(QPaintEvent *event)
{
    if (m_image.isNull())
        return;
    // Unturned, the picture itself is drawn; turned, a turned copy made once for all paints.
    if (m_quarterTurns != 0 && m_turned.isNull())
        m_turned = imageWithRotationApplied();
    const QImage &shown = m_quarterTurns != 0 ? m_turned : m_image;
    const QRectF target = imageToViewportTransform().mapRect(QRectF(m_image.rect()));
    // Only the exposed part is drawn.
    const QRectF visible = target.intersected(QRectF(event->rect()));
    if (visible.isEmpty())
        return;
    QPainter painter(viewport());
    if (m_zoom >= 1.0) {
        // The exposed area back in picture pixels: at zoom 2, an area 100 wide that starts 40 into
        // the picture reads 50 pixels from 20 on.
        const QRectF source((visible.topLeft() - target.topLeft()) / m_zoom,
                            visible.size() / m_zoom);
        painter.drawImage(visible, shown, source);
        return;
    }
    // Reduced, the picture is scaled smoothly once per zoom, so that scrolling stays cheap.
    if (m_reduced.isNull())
        m_reduced =
            QPixmap::fromImage(shown.scaled(target.size().toSize().expandedTo(QSize(1, 1)),
                                            Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    // The reduced copy has whole pixels and the target may not: a target 333.4 wide has a copy 333
    // wide, so positions are scaled by 333 / 333.4 to stay inside it.
    const qreal scaleX = m_reduced.width() / target.width();
    const qreal scaleY = m_reduced.height() / target.height();
    const QRectF source((visible.left() - target.left()) * scaleX,
                        (visible.top() - target.top()) * scaleY, visible.width() * scaleX,
                        visible.height() * scaleY);
    painter.drawPixmap(visible, m_reduced, source);
}

void ImageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
    updateRubberBand();
}

void ImageView::scrollContentsBy(int, int)
{
    // The deltas are unused, as the transform reads the scroll bars' current values.
    updateRubberBand();
    viewport()->update();
}

void ImageView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    m_pressPosition = event->position().toPoint();
    // Moves are measured from the press, not from the last event, so dragging past the end and
    // back brings the picture under the pointer again.
    m_pressScroll = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    m_dragging = m_toolMode != ToolMode::None;
    if (m_toolMode == ToolMode::Move)
        viewport()->setCursor(Qt::ClosedHandCursor);
    event->accept();
}

void ImageView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return QAbstractScrollArea::mouseMoveEvent(event);
    const QPoint position = event->position().toPoint();
    if (m_toolMode == ToolMode::Move) {
        const QPoint moved = position - m_pressPosition;
        // Subtracted so that the picture follows the pointer: from 100, a move of 30 to the right
        // scrolls to 70.
        horizontalScrollBar()->setValue(m_pressScroll.x() - moved.x());
        verticalScrollBar()->setValue(m_pressScroll.y() - moved.y());
    } else {
        setSelectionFromViewportRect(
            QRect(m_pressPosition,
                  QSize(position.x() - m_pressPosition.x(), position.y() - m_pressPosition.y()))
                .normalized());
    }
    event->accept();
}

void ImageView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return QAbstractScrollArea::mouseReleaseEvent(event);
    m_dragging = false;
    updateCursor();
    event->accept();
}

void ImageView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A press leaves the selection alone, so it outlasts the first click of the double click.
    if (m_toolMode == ToolMode::Crop && cropToSelection())
        return event->accept();
    QAbstractScrollArea::mouseDoubleClickEvent(event);
}

void ImageView::keyPressEvent(QKeyEvent *event)
{
    // A key is taken here only when it did something; otherwise it goes on to the base class, as
    // Return does without the crop tool.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && cropToSelection())
        return event->accept();
    if (event->matches(QKeySequence::Copy) && copySelection())
        return event->accept();
    if (event->key() == Qt::Key_Escape && !m_selection.isEmpty()) {
        clearSelection();
        return event->accept();
    }
    QAbstractScrollArea::keyPressEvent(event);
}

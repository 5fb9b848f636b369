/*
 * Covers the desktop with a dimmed picture of itself and lets the user pick a part. Mouse events
 * build an area in global coordinates, from a drag or from the window list, and painting shows it
 * undimmed. Release and Escape both lead to finish(), which cuts the area out of the stored
 * picture, closes the widget and reports the result once.
 */
#include "shell/QBScreenCaptureOverlay.h"

#include "platform/runtime/MainQueue.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

// A press that moves less than this is a click on a window.
constexpr int DragThreshold = 4;

} // namespace

QBScreenCaptureOverlay::QBScreenCaptureOverlay(const QImage &desktop, const QRect &geometry,
                                               const QList<QRect> &windows,
                                               std::function<void(const QImage &)> done)
    : QWidget(nullptr,
              Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool |
                  Qt::BypassWindowManagerHint)
    , m_desktop(desktop)
    , m_geometry(geometry)
    , m_windows(windows)
    , m_done(std::move(done))
{
    // close() deletes the overlay, so whoever keeps a pointer to it must expect it to vanish.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("QBScreenCaptureOverlay"));
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(geometry);
}

QRect QBScreenCaptureOverlay::selectionForClick(const QPoint &globalPoint) const
{
    // The first hit wins, which is the topmost window. The frame is cut to the desktop: with a
    // desktop 1920 wide, a window at x = 1800 and 300 wide gives an area 120 wide.
    for (const QRect &frame : m_windows)
        if (frame.contains(globalPoint))
            return frame & m_geometry;
    return {};
}

void QBScreenCaptureOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(rect(), m_desktop);
    painter.fillRect(rect(), QColor(0, 0, 0, 90));
    // Before any press, the window a click would take is highlighted instead of a drag area.
    QRect highlight = m_dragArea;
    if (highlight.isEmpty() && !m_pressed)
        highlight = selectionForClick(QCursor::pos());
    if (!highlight.isEmpty()) {
        // Global to widget coordinates: with a desktop starting at x = -1920, an area at x = -1900
        // is drawn at 20.
        const QRect local = highlight.translated(-m_geometry.topLeft());
        painter.drawImage(local, m_desktop, local);
        painter.setPen(QPen(QColor(80, 160, 255), 2));
        // Drawn one pixel further in, so that the pen of width 2 stays within the picked area.
        painter.drawRect(local.adjusted(1, 1, -1, -1));
    }
    painter.setPen(Qt::white);
    painter.drawText(rect().adjusted(0, 24, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                     tr("Click a window or drag over an area. Esc cancels."));
}

void QBScreenCaptureOverlay::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_pressPoint = event->globalPosition().toPoint();
    m_dragArea = {};
}

void QBScreenCaptureOverlay::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = event->globalPosition().toPoint();
    // The distance is the sum of both axes: 3 across and 1 down make 4 and count as a drag.
    if (m_pressed && (point - m_pressPoint).manhattanLength() >= DragThreshold)
        m_dragArea = QRect(m_pressPoint, point).normalized();
    update();
}

void QBScreenCaptureOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed || event->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    const QPoint point = event->globalPosition().toPoint();
    const QRect area = (point - m_pressPoint).manhattanLength() >= DragThreshold
        ? QRect(m_pressPoint, point).normalized()
        : selectionForClick(point);
    // A click beside all windows picks nothing and leaves the overlay open for another try.
    if (area.isEmpty())
        return;
    finish(area);
}

void QBScreenCaptureOverlay::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        finish({});
        return;
    }
    QWidget::keyPressEvent(event);
}

void QBScreenCaptureOverlay::finish(const QRect &globalArea)
{
    // Keeps the callback from being queued twice, for example by Escape after a release.
    if (m_finished)
        return;
    m_finished = true;
    // An empty area, as Escape passes, gives a null image, which stands for cancelled.
    const QRect local = (globalArea & m_geometry).translated(-m_geometry.topLeft());
    const QImage picked = local.isEmpty() ? QImage() : m_desktop.copy(local);
    hide();
    // The overlay may be deleted before the queued call runs, so that call holds copies of the
    // callback and the picture and not this object.
    close();
    // Answered on a later turn, so that the overlay has gone before anything new is shown.
    platform::mainQueue().async([done = m_done, picked] { done(picked); });
}

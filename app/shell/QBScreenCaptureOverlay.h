// The interactive capture's full-screen overlay: it shows the desktop as it was, dimmed; a click
// takes the window under the pointer, a drag the area, Escape cancels.
#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <functional>

class QBScreenCaptureOverlay : public QWidget
{
    Q_OBJECT

public:
    // `desktop` covers `geometry` (global coordinates); `windows` are the top-level windows'
    // frames, topmost first. `done` gets the picked picture, or a null image when cancelled.
    QBScreenCaptureOverlay(const QImage &desktop, const QRect &geometry,
                           const QList<QRect> &windows, std::function<void(const QImage &)> done);

    // The part of the desktop a click or a drag picks (global coordinates).
    QRect selectionForClick(const QPoint &globalPoint) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void finish(const QRect &globalArea);

    QImage m_desktop;
    QRect m_geometry;
    QList<QRect> m_windows;
    std::function<void(const QImage &)> m_done;
    QPoint m_pressPoint;
    QRect m_dragArea;
    bool m_pressed = false;
    bool m_finished = false;
};

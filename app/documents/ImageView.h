// The picture of an image window: scrolls, zooms and turns in whole quarter turns (so that four
// turns give exactly the picture it started with), and lets the user pan, crop or select with a
// rubber band. Only the exposed part of the picture is drawn; the turned copy, and below actual
// size the smoothly reduced one, are made when the view paints and kept until the picture, turn
// or zoom changes, so that replacing a large picture costs nothing until it is shown.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QRect>

class QRubberBand;

class ImageView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    enum class ToolMode { Move, None, Crop, Select };

    static constexpr qreal MinimumZoom = 0.02;
    static constexpr qreal MaximumZoom = 32.0;
    // One step of zoom in or out.
    static constexpr qreal ZoomStep = 1.41421356237;

    explicit ImageView(QWidget *parent = nullptr);

    // The picture unturned; the turn is kept apart so that it never degrades the pixels.
    void setImage(const QImage &image);
    QImage image() const { return m_image; }
    // The picture as shown: turned by the view's quarter turns.
    QImage imageWithRotationApplied() const;

    int rotationQuarterTurns() const { return m_quarterTurns; }
    // Clockwise turns; any integer, kept as 0 to 3.
    void setRotationQuarterTurns(int turns);
    int rotationAngle() const { return m_quarterTurns * 90; }

    qreal zoomFactor() const { return m_zoom; }
    void setZoomFactor(qreal zoom);
    void zoomIn();
    void zoomOut();
    void zoomToActualSize();
    // The whole picture in the view, enlarged or reduced.
    void zoomImageToFit();

    ToolMode toolMode() const { return m_toolMode; }
    void setToolMode(ToolMode mode);

    // The rubber band, in pixels of the unturned picture; empty when there is none.
    QRect selectionRect() const { return m_selection; }
    // Takes view (viewport) coordinates, as the user drags them.
    void setSelectionFromViewportRect(const QRect &rect);
    void clearSelection();

    // Crops to the band (crop tool): the result goes out through imageCropped.
    bool cropToSelection();
    // The selected pixels, turned as shown, on the clipboard as PNG.
    bool copySelection();
    // The Copy command, from the keyboard or a menu's responder chain.
    Q_INVOKABLE void copy() { copySelection(); }

    // From pixels of the unturned picture to the viewport, and back.
    QTransform imageToViewportTransform() const;

Q_SIGNALS:
    void zoomFactorChanged(qreal zoom);
    void imageCropped(const QImage &cropped);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QSizeF shownSize() const;
    QSize turnedImageSize() const;
    void updateScrollBars();
    void updateRubberBand();
    void updateCursor();

    QImage m_image;
    // The turned picture for the screen, made at the next paint.
    QImage m_turned;
    // Below actual size: the shown picture scaled to the zoom, made at the next paint.
    QPixmap m_reduced;
    int m_quarterTurns = 0;
    qreal m_zoom = 1.0;
    ToolMode m_toolMode = ToolMode::Move;
    QRect m_selection;
    QPointer<QRubberBand> m_rubberBand;
    QPoint m_pressPosition;
    QPoint m_pressScroll;
    bool m_dragging = false;
};

// The ruler above a rich-text view: the first-line, left and right indents and the tab stops of
// the paragraph at the insertion point, each draggable; a click on the scale adds a tab stop and
// dragging one off the ruler removes it.
#pragma once

#include <QPointer>
#include <QTextOption>
#include <QWidget>

class QTextEdit;

class RichTextRuler : public QWidget
{
    Q_OBJECT

public:
    enum class Marker { None, FirstLineIndent, LeftIndent, RightIndent, TabStop };

    explicit RichTextRuler(QWidget *parent = nullptr);

    void setTextEdit(QTextEdit *textEdit);
    QSize sizeHint() const override;

    // The marker positions of the current paragraph, in the ruler's coordinates.
    qreal positionOf(Marker marker, int tabIndex = 0) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // Where the text's left edge is, in the ruler's coordinates.
    qreal textOrigin() const;
    qreal textWidth() const;
    void moveMarker(qreal x);

    QPointer<QTextEdit> m_textEdit;
    Marker m_dragged = Marker::None;
    int m_draggedTab = -1;
    bool m_tabDraggedOff = false;
};

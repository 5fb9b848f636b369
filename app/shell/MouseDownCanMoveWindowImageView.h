// An image view by which the window can be dragged: a press on the image moves its window.
#pragma once

#include <QLabel>

class MouseDownCanMoveWindowImageView : public QLabel
{
    Q_OBJECT

public:
    explicit MouseDownCanMoveWindowImageView(QWidget *parent = nullptr);

    bool mouseDownCanMoveWindow() const { return true; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

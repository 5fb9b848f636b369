// A view that fills itself with a background colour (none when unset) and can say whether a
// press on it drags its window.
#pragma once

#include <QColor>
#include <QWidget>

#include <mutex>

class RVView : public QWidget
{
    Q_OBJECT

public:
    explicit RVView(QWidget *parent = nullptr);

    QColor backgroundColor() const;
    // An invalid colour means no fill.
    void setBackgroundColor(const QColor &color);

    bool mouseDownCanMoveWindow() const { return m_mouseDownCanMoveWindowStorage; }
    void setMouseDownCanMoveWindowStorage(bool flag) { m_mouseDownCanMoveWindowStorage = flag; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    mutable std::recursive_mutex m_lock;
    QColor m_backgroundColor;
    bool m_mouseDownCanMoveWindowStorage = false;
};

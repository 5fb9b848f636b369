// The resize grip at the right edge of a browser column: dragging it proposes the column's new
// width to the browser.
#pragma once

#include <QPainter>
#include <QWidget>

class QMouseEvent;
class LHFileSystemBrowserView;
class LHFileSystemBrowserColumn;

class LHFileSystemBrowserColumnGrip : public QWidget
{
public:
    LHFileSystemBrowserColumnGrip(LHFileSystemBrowserView *browser,
                                  LHFileSystemBrowserColumn *column, QWidget *parent)
        : QWidget(parent)
        , m_browser(browser)
        , m_column(column)
    {
        setFixedWidth(GripWidth);
        setCursor(Qt::SplitHCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(width() - 1, 0, width() - 1, height());
    }
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    static constexpr int GripWidth = 5;

    LHFileSystemBrowserView *m_browser;
    LHFileSystemBrowserColumn *m_column;
    qreal m_startX = 0;
    qreal m_startWidth = 0;
};

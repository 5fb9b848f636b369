// A scroll area whose mouse-wheel scrolling can be switched off; scrolling from code, the
// keyboard and the scroll bars' arrows and handles keeps working.
#pragma once

#include <QScrollArea>

class RVScrollView : public QScrollArea
{
    Q_OBJECT

public:
    explicit RVScrollView(QWidget *parent = nullptr);

    bool scrollingEnabled() const { return m_scrollingEnabled; }
    void setScrollingEnabled(bool enabled) { m_scrollingEnabled = enabled; }

protected:
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setUpOnInit();

    bool m_scrollingEnabled = true;
};

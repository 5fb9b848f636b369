// What the tab strip needs to know of the whole application during drags, which X11 does not
// tell a single view: whether the last input event was a scroll-wheel event, and when a drag
// from another program ends (a drop in any of our windows, or the drag leaving all of them).
#pragma once

#include <QObject>

class LHTabBarDragMonitor : public QObject
{
    Q_OBJECT

public:
    static LHTabBarDragMonitor *shared();

    bool currentEventIsScrollWheel() const { return m_lastInputWasWheel; }

Q_SIGNALS:
    // After the drop was delivered, or once the drag is outside all our windows.
    void foreignDragEnded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit LHTabBarDragMonitor(QObject *parent);
    void checkDragLeftAllWindows();

    bool m_lastInputWasWheel = false;
    // Windows the drag is over; it can be over one at a time, but a leave and the next enter
    // arrive in that order.
    int m_windowsUnderDrag = 0;
    bool m_leaveCheckPending = false;
};

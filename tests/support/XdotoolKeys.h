// Real keys typed on the X server by xdotool, a widget that stands for the rest of a window (it
// takes the focus and records the keys it is given), and an active window to type into.
#pragma once

#include "support/Wait.h"

#include <QKeyEvent>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <chrono>

namespace fixtures {

// Runs xdotool with these arguments; true when it ran and succeeded.
inline bool xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

class KeyRecorder : public QWidget
{
public:
    explicit KeyRecorder(QWidget *parent)
        : QWidget(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
        setMinimumSize(120, 40);
    }
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Modifier keys pressed on their own are no key of interest.
        static const QList<int> modifierKeys = {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt,
                                                Qt::Key_Meta, Qt::Key_CapsLock};
        if (!modifierKeys.contains(event->key()))
            keys.append(event->key());
        event->accept();
    }
};

// Shows `window`, waits until the window manager has made it the active one and gives `focus` the
// keyboard, so that typed keys reach it.
inline bool showActiveWithFocus(QWidget &window, QWidget *focus, std::chrono::milliseconds timeout)
{
    window.show();
    window.activateWindow();
    window.raise();
    if (!QTest::qWaitForWindowActive(&window))
        return false;
    focus->setFocus();
    return waitUntil([focus] { return focus->hasFocus(); }, timeout);
}

} // namespace fixtures

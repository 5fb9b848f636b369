// The xdotool arguments of a real mouse drag on the X server: press, a few small steps so the
// source sees the pointer leave the press's spot, a slow way to the target, a rest there, release.
#pragma once

#include "support/Wait.h"

#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace fixtures {

inline QStringList xdotoolDragPath(const QPoint &from, const QPoint &to)
{
    auto step = [](const QPoint &point) {
        return QStringList {QStringLiteral("mousemove"), QString::number(point.x()),
                            QString::number(point.y()), QStringLiteral("sleep"),
                            QStringLiteral("0.15")};
    };
    QStringList args = step(from);
    args << QStringLiteral("mousedown") << QStringLiteral("1") << QStringLiteral("sleep")
         << QStringLiteral("0.3");
    for (const QPoint &delta : {QPoint(3, 0), QPoint(8, 2), QPoint(20, 5)})
        args += step(from + delta);
    const int steps = 12;
    for (int i = 1; i <= steps; ++i)
        args += step(from + (to - from) * i / steps);
    args += step(to + QPoint(1, 1));
    args << QStringLiteral("sleep") << QStringLiteral("0.5") << QStringLiteral("mouseup")
         << QStringLiteral("1");
    return args;
}

// Where the X server has the window, as xdotool reports it: the window's position on the screen
// plus its offset inside its window-manager frame.
inline QPoint xdotoolWindowPosition(const QWidget *window)
{
    QProcess query;
    query.start(QStringLiteral("xdotool"),
                {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
                 QString::number(window->winId())});
    if (!query.waitForFinished())
        return {-1, -1};
    QPoint position(-1, -1);
    for (const QByteArray &line : query.readAllStandardOutput().split('\n')) {
        if (line.startsWith("X="))
            position.setX(line.mid(2).toInt());
        else if (line.startsWith("Y="))
            position.setY(line.mid(2).toInt());
    }
    return position;
}

// A window manager frames a window and may move it some time after it is exposed, and Qt learns
// of it later still: global positions for a drag are read only once the window is framed (where
// scripts/xvfb-run --tray runs a window manager and the window has a frame) and Qt agrees with the
// server on where it stands.
inline bool waitUntilPlaced(const QWidget *widget)
{
    const QWidget *window = widget->window();
    const bool framed = qEnvironmentVariableIsSet("QB_WINDOW_MANAGER") &&
        !window->windowFlags().testFlag(Qt::FramelessWindowHint) &&
        !window->windowFlags().testFlag(Qt::X11BypassWindowManagerHint) &&
        window->windowType() != Qt::Popup && window->windowType() != Qt::ToolTip;
    return waitUntil([window, framed] {
        const QPoint inFrame = window->geometry().topLeft() - window->frameGeometry().topLeft();
        if (framed && inFrame.isNull())
            return false;
        return xdotoolWindowPosition(window) == window->geometry().topLeft() + inFrame;
    });
}

} // namespace fixtures

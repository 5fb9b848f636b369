// Real mouse drags on the X server: the xdotool arguments of one (press, a few small steps so the
// source sees the pointer leave the press's spot, a slow way to the target, a rest there, release),
// and the wait for a window to stand where Qt thinks it does before positions are read for one.
#pragma once

#include "support/Wait.h"

#include <QDebug>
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

// What an X tool (xwininfo, xprop from x11-utils) prints about the window; empty on failure.
inline QByteArray xWindowFacts(const QString &tool, const QWidget *window, const QStringList &more)
{
    QProcess query;
    query.start(tool, QStringList {QStringLiteral("-id"), QString::number(window->winId())} + more);
    if (!query.waitForFinished() || query.exitCode() != 0)
        return {};
    return query.readAllStandardOutput();
}

// The window's position on the screen as the X server has it.
inline QPoint xServerPosition(const QWidget *window)
{
    QPoint position(-1, -1);
    const QByteArray facts = xWindowFacts(QStringLiteral("xwininfo"), window, {});
    for (const QByteArray &line : facts.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith("Absolute upper-left X:"))
            position.setX(trimmed.mid(22).trimmed().toInt());
        else if (trimmed.startsWith("Absolute upper-left Y:"))
            position.setY(trimmed.mid(22).trimmed().toInt());
    }
    return position;
}

// A window manager takes a window over (and may frame and move it) some time after it is exposed,
// and Qt learns where it went later still: global positions for a drag are read only once the
// window manager manages the window (where scripts/xvfb-run --tray runs one) and Qt agrees with
// the server on where it stands.
inline bool waitUntilPlaced(const QWidget *widget)
{
    const QWidget *window = widget->window();
    const bool managed = qEnvironmentVariableIsSet("QB_WINDOW_MANAGER") &&
        !window->windowFlags().testFlag(Qt::X11BypassWindowManagerHint) &&
        window->windowType() != Qt::Popup && window->windowType() != Qt::ToolTip;
    const bool placed = waitUntil([window, managed] {
        if (managed &&
            !xWindowFacts(QStringLiteral("xprop"), window, {QStringLiteral("WM_STATE")})
                 .contains("Normal"))
            return false;
        return xServerPosition(window) == window->geometry().topLeft();
    });
    if (!placed)
        qWarning() << "window" << window->windowTitle() << "at" << window->geometry()
                   << "; the server says" << xServerPosition(window);
    return placed;
}

} // namespace fixtures

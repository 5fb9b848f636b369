// The xdotool arguments of a real mouse drag on the X server: press, a few small steps so the
// source sees the pointer leave the press's spot, a slow way to the target, a rest there, release.
#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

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

} // namespace fixtures

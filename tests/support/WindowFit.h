// Checks of a window the window manager has placed: as tall as its screen's available area, and
// inside it.
#pragma once

#include "support/Wait.h"

#include <QRect>
#include <QScreen>
#include <QString>
#include <QWidget>

namespace fixtures {

// Waits until the window's frame is as tall as the available area and inside it; empty then, else
// what was wrong.
inline QString waitUntilAsTallAsAvailable(QWidget *window)
{
    const QRect available = window->screen()->availableGeometry();
    if (!waitUntil([&] { return window->frameGeometry().height() == available.height(); }))
        return QStringLiteral("frame %1, available %2")
            .arg(window->frameGeometry().height())
            .arg(available.height());
    if (!waitUntil([&] { return available.contains(window->frameGeometry()); }))
        return QStringLiteral("frame (%1, %2) outside the available area")
            .arg(window->frameGeometry().x())
            .arg(window->frameGeometry().y());
    return {};
}

} // namespace fixtures

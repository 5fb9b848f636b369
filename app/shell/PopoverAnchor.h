// What the popover hangs under: the status item, a tray icon or the fallback button.
#pragma once

#include <QRectF>

#include <optional>

class PopoverAnchor
{
public:
    virtual ~PopoverAnchor() = default;

    // The anchor's rectangle in Qt's global coordinates; none when the anchor is on no screen
    // (the popover then hangs from a substitute point).
    virtual std::optional<QRectF> anchorRectOnScreen() const = 0;
    // The anchor's width, also while it is on no screen.
    virtual qreal anchorWidth() const = 0;
};

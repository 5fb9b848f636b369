// What the popover hangs under: the status item, a tray icon or the fallback button.
#pragma once

#include <QRectF>

#include <functional>
#include <optional>

class QObject;

class PopoverAnchor
{
public:
    virtual ~PopoverAnchor() = default;

    // The anchor's rectangle in Qt's global coordinates; none when the anchor is on no screen
    // (the popover then hangs from a substitute point).
    virtual std::optional<QRectF> anchorRectOnScreen() const = 0;
    // The anchor's width, also while it is on no screen.
    virtual qreal anchorWidth() const = 0;
    // While the anchor is still taking its place on screen (a tray icon that the tray has not
    // taken in yet): true, and `then` is called once it has, unless `context` is gone by then.
    // False, and `then` is dropped, when it has its place.
    virtual bool callWhenInPlace(QObject * /*context*/, std::function<void()> /*then*/)
    {
        return false;
    }
};

// The desktop's spaces as the window manager tells them (EWMH over X11): a desktop is a space.
// Reads the current desktop, a window's desktop, the active window and full-screen state, moves
// a window to the current desktop, and tells of changes of the current desktop and of the active
// window. Without X11 or an EWMH window manager every window counts as on the current desktop
// and nothing changes. Main thread only.
#pragma once

#include "lhplatform_export.h"

#include <QObject>
#include <QRect>
#include <QWindow>

#include <memory>
#include <optional>

namespace platform {

class LHPLATFORM_EXPORT DesktopSpaces : public QObject
{
    Q_OBJECT

public:
    // The desktop value of a window shown on every desktop.
    static constexpr quint32 AllDesktops = 0xFFFFFFFF;

    static DesktopSpaces &shared();
    ~DesktopSpaces() override;

    // An X11 connection with an EWMH window manager.
    bool isAvailable() const;
    std::optional<quint32> currentDesktop() const;
    std::optional<quint32> windowDesktop(WId window) const;
    // True when the window's desktop is the current one or all, and when either is unknown.
    bool isWindowOnCurrentDesktop(WId window) const;
    // 0 when there is none or it is unknown.
    WId activeWindow() const;
    bool isWindowFullScreen(WId window) const;
    // The window's frame in the root window's (device) pixels; none when it cannot be read.
    std::optional<QRect> windowGeometry(WId window) const;
    // Asks the window manager to move a mapped window to the current desktop.
    void moveWindowToCurrentDesktop(WId window);
    // Puts a window on every desktop and keeps it out of taskbars and pagers; for a window
    // that is not mapped yet the window manager takes it from the properties when it maps it.
    void setWindowOnAllDesktopsOutsideTaskbar(WId window);

Q_SIGNALS:
    void currentDesktopChanged();
    void activeWindowChanged();
    // The active window's state (_NET_WM_STATE) changed, e.g. it entered or left full screen.
    void activeWindowStateChanged();

private:
    DesktopSpaces();

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace platform

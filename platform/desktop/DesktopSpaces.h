// The desktop's spaces as the window manager tells them (EWMH over X11): a desktop is a space.
// Reads the current desktop, a window's desktop, the active window and full-screen state, moves
// a window to the current desktop, and tells of changes of the current desktop and of the active
// window. Without X11 or an EWMH window manager every window counts as on the current desktop
// and nothing changes. Main thread only.
#pragma once

#include "lhplatform_export.h"

#include <QObject>
#include <QWindow>

#include <optional>

namespace platform {

class LHPLATFORM_EXPORT DesktopSpaces : public QObject
{
    Q_OBJECT

public:
    // The desktop value of a window shown on every desktop.
    static constexpr quint32 AllDesktops = 0xFFFFFFFF;

    static DesktopSpaces &shared();

    // An X11 connection with an EWMH window manager.
    bool isAvailable() const;
    std::optional<quint32> currentDesktop() const;
    std::optional<quint32> windowDesktop(WId window) const;
    // True when the window's desktop is the current one or all, and when either is unknown.
    bool isWindowOnCurrentDesktop(WId window) const;
    // 0 when there is none or it is unknown.
    WId activeWindow() const;
    bool isWindowFullScreen(WId window) const;
    // Asks the window manager to move a mapped window to the current desktop.
    void moveWindowToCurrentDesktop(WId window);

Q_SIGNALS:
    void currentDesktopChanged();
    void activeWindowChanged();

private:
    DesktopSpaces();
};

} // namespace platform

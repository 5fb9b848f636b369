#include "platform/desktop/DesktopSpaces.h"

// Placeholder: the EWMH reads follow with the status item.

namespace platform {

DesktopSpaces::DesktopSpaces() = default;

DesktopSpaces &DesktopSpaces::shared()
{
    static DesktopSpaces spaces;
    return spaces;
}

bool DesktopSpaces::isAvailable() const
{
    return false;
}

std::optional<quint32> DesktopSpaces::currentDesktop() const
{
    return std::nullopt;
}

std::optional<quint32> DesktopSpaces::windowDesktop(WId) const
{
    return std::nullopt;
}

bool DesktopSpaces::isWindowOnCurrentDesktop(WId) const
{
    return true;
}

WId DesktopSpaces::activeWindow() const
{
    return 0;
}

bool DesktopSpaces::isWindowFullScreen(WId) const
{
    return false;
}

void DesktopSpaces::moveWindowToCurrentDesktop(WId) { }

} // namespace platform

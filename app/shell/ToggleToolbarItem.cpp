#include "shell/ToggleToolbarItem.h"

ToggleToolbarItem::ToggleToolbarItem(QObject *parent)
    : QAction(parent)
{ }

bool ToggleToolbarItem::activeState() const
{
    std::lock_guard lock(m_lock);
    return m_activeState;
}

void ToggleToolbarItem::setActiveState(bool active)
{
    {
        std::lock_guard lock(m_lock);
        m_activeState = active;
    }
    // Outside the lock: the action tells its widgets at once.
    setIcon(active ? m_activeImage : m_inactiveImage);
}

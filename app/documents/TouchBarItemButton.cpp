/*
 * Keeps a button's enabled state equal to that of one bound QAction at a time, copying it when
 * bound and again at each changed signal.
 */
#include "documents/TouchBarItemButton.h"

TouchBarItemButton::~TouchBarItemButton()
{
    disconnect(m_connection);
}

void TouchBarItemButton::bindEnabledStateToOnscreenToolbarItem(QAction *item)
{
    if (m_toolbarItem) {
        disconnect(m_connection);
        m_toolbarItem = nullptr;
    }
    if (!item)
        return;
    m_toolbarItem = item;
    m_connection = connect(item, &QAction::changed, this, [this] {
        if (m_toolbarItem)
            setEnabled(m_toolbarItem->isEnabled());
    });
    setEnabled(item->isEnabled());
}

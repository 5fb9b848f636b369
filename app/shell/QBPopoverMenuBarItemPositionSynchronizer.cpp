#include "shell/QBPopoverMenuBarItemPositionSynchronizer.h"

#include "shell/RVPopover.h"

QBPopoverMenuBarItemPositionSynchronizer::QBPopoverMenuBarItemPositionSynchronizer(
    RVPopover *popover, QObject *parent)
    : QObject(parent)
    , m_popover(popover)
    , m_statusItem(new QBStatusItem(this))
{
    connect(m_statusItem, &QBStatusItem::clicked, this, [this] {
        if (m_popover->isShown())
            m_popover->performClose(m_statusItem);
        else
            m_popover->showRelativeToRectOfAnchorView();
    });
}

// Keeps the popover attached to the status item. (Placeholder with the interface the program
// uses.)
#pragma once

#include "shell/QBStatusItem.h"

#include <QObject>

class RVPopover;

class QBPopoverMenuBarItemPositionSynchronizer : public QObject
{
    Q_OBJECT

public:
    explicit QBPopoverMenuBarItemPositionSynchronizer(RVPopover *popover,
                                                      QObject *parent = nullptr);

    QBStatusItem *statusItem() const { return m_statusItem; }
    RVPopover *popover() const { return m_popover; }

private:
    RVPopover *m_popover;
    QBStatusItem *m_statusItem;
};

#include "shell/RVPopover.h"

#include "platform/runtime/NotificationCenter.h"

RVPopover::RVPopover() = default;
RVPopover::~RVPopover() = default;

void RVPopover::showRelativeToRectOfAnchorView(const QRectF &, int)
{
    m_shown = true;
}

void RVPopover::close()
{
    m_shown = false;
    platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(RVPopoverDidCloseNotification), this);
}

bool RVPopover::performClose(QObject *)
{
    close();
    return true;
}

bool RVPopover::isShown() const
{
    return m_shown;
}

bool RVPopover::isShownOnActiveSpace() const
{
    return m_shown;
}

QString RVPopover::screenName() const
{
    return QString();
}

QString RVPopover::currentDirectDisplayID() const
{
    return QString();
}

QList<QWidget *> RVPopover::sheets() const
{
    return {};
}

void RVPopover::noteSidebarActiveSpaceChangeInconsistencyWithParentWindow() { }

PopoverAnchor *RVPopover::anchorToViewDuringResize() const
{
    return m_anchor;
}

void RVPopover::setAnchorToViewDuringResize(PopoverAnchor *anchor)
{
    m_anchor = anchor;
}

QWidget *RVPopover::windowWidget() const
{
    return nullptr;
}

/*
 * Keeps drawer windows as child widgets of the popover window and places them so that they appear
 * to slide out from behind the left side of the body. Drawers state their frames in global
 * coordinates; each change to a drawer, to the set of drawers or to the window's frame leads to
 * layoutDrawerWindows, which turns those frames into window coordinates and tells the window how
 * much room it needs on the left.
 */
#include "shell/RVPopoverDrawerHost.h"

#include "shell/LHDrawerWindow.h"
#include "shell/RVPopoverBackgroundView.h"
#include "shell/RVPopoverWindow.h"

#include "platform/desktop/DesktopSpaces.h"

#include <QEvent>

#include <algorithm>
#include <cmath>

RVPopoverDrawerHost *RVPopoverDrawerHost::forWindow(RVPopoverWindow *window)
{
    if (!window)
        return nullptr;
    // One host per window: the first call makes it as a direct child of the window, which then
    // owns and deletes it, and later calls find it again.
    if (auto *host =
            window->findChild<RVPopoverDrawerHost *>(QString(), Qt::FindDirectChildrenOnly))
        return host;
    return new RVPopoverDrawerHost(window);
}

RVPopoverDrawerHost::RVPopoverDrawerHost(RVPopoverWindow *window)
    : QObject(window)
    , m_window(window)
{
    // Shown and hidden: drawers come back with the window and leave with it.
    window->installEventFilter(this);
    connect(window, &RVPopoverWindow::frameDidChange, this, [this] {
        parentFrameDidChange();
        layoutDrawerWindows();
    });
}

QRectF RVPopoverDrawerHost::parentFrame() const
{
    return m_window->frame();
}

void RVPopoverDrawerHost::addChildDrawerWindow(LHDrawerWindow *window)
{
    if (!window || isChildDrawerWindow(window))
        return;
    m_children.append(window);
    // Reparenting hides a widget in Qt; the layout below shows it again if part of it is in view.
    if (window->parentWidget() != m_window)
        window->setParent(m_window);
    layoutDrawerWindows();
}

void RVPopoverDrawerHost::removeChildDrawerWindow(LHDrawerWindow *window)
{
    if (!window || !isChildDrawerWindow(window))
        return;
    m_children.removeAll(window);
    window->hide();
    layoutDrawerWindows();
}

bool RVPopoverDrawerHost::isChildDrawerWindow(const LHDrawerWindow *window) const
{
    for (const QPointer<LHDrawerWindow> &child : m_children) {
        if (child == window)
            return true;
    }
    return false;
}

void RVPopoverDrawerHost::drawerWindowFrameChanged(LHDrawerWindow *window)
{
    if (isChildDrawerWindow(window))
        layoutDrawerWindows();
}

bool RVPopoverDrawerHost::isParentOnActiveSpace() const
{
    // Asking for winId() would create the native window, so one not yet created counts as on the
    // active space.
    if (!m_window->testAttribute(Qt::WA_WState_Created))
        return true;
    return platform::DesktopSpaces::shared().isWindowOnCurrentDesktop(m_window->winId());
}

void RVPopoverDrawerHost::makeParentKey()
{
    m_window->activateWindow();
    m_window->backgroundView()->setFocus();
}

qreal RVPopoverDrawerHost::roomBeyondEdge(LHRectEdge edge) const
{
    const auto screen = m_window->screenFrame();
    if (edge != LHRectEdge::MinX || !screen)
        return LHDrawerHost::roomBeyondEdge(edge);
    // A body at x 2100 on a screen whose usable area starts at 1920 has 180 to its left; a body
    // past that edge has 0.
    return std::max<qreal>(0, m_window->frame().x() - QRectF(screen->availableGeometry).x());
}

void RVPopoverDrawerHost::layoutDrawerWindows()
{
    // Drops drawers that were destroyed meanwhile, so the loops can dereference each entry.
    m_children.removeAll(nullptr);
    const QRectF body = m_window->frame();
    // The part of each drawer left of the body shows; the rest lies behind the body.
    qreal inset = 0;
    for (const QPointer<LHDrawerWindow> &child : std::as_const(m_children)) {
        const QRectF frame = child->globalFrame();
        // The furthest drawer decides: with the body at x 500 and drawers at 350 and 380, the
        // inset is 150.
        if (frame.width() > 0 && frame.x() < body.x())
            inset = std::max(inset, body.x() - frame.x());
    }
    inset = std::ceil(inset);
    // The window's own left edge: it may reach further than the drawers do.
    const qreal room = m_window->leftRoomForInset(inset);
    // Global position of the window's left edge. With the body at 500 and a room of 150 it is 350,
    // so a drawer at 350 lands at local x 0.
    const QPointF origin(body.x() - room, body.y());
    QRect shown;
    for (const QPointer<LHDrawerWindow> &child : std::as_const(m_children)) {
        const QRectF frame = child->globalFrame().translated(-origin);
        const QRect local(qRound(frame.x()), qRound(frame.y()), qRound(frame.width()),
                          qRound(frame.height()));
        child->setGeometry(local);
        const bool visible = local.width() > 0 && local.x() < qRound(room);
        // Cut at the body's left edge: a drawer 200 wide at local x 0 with a room of 150 counts as
        // 150 wide.
        if (visible)
            shown |= local.intersected(QRect(0, local.y(), qRound(room), local.height()));
        child->setVisible(visible);
        // Below its siblings, so that the body covers the rest of the drawer.
        child->lower();
    }
    m_window->setLeftInset(inset, shown);
}

bool RVPopoverDrawerHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        if (event->type() == QEvent::Show)
            lhdddd_doTellOpenLHDrawersWhatsGood();
        else if (event->type() == QEvent::Hide)
            parentWillClose();
    }
    // The window's events are only observed here, not consumed.
    return QObject::eventFilter(watched, event);
}

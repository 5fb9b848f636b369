// The popover's window as the host of its drawers. The popover and its drawer are one top-level
// window: the drawer's window becomes a panel of it, below the body, and the top-level grows to
// the left by what an open drawer shows, so the body stays under its anchor. A closed drawer lies
// behind the body and shows nothing. Main thread only.
#pragma once

#include "shell/LHDrawerHost.h"

#include <QList>
#include <QObject>
#include <QPointer>

class LHDrawerWindow;
class RVPopoverWindow;

class RVPopoverDrawerHost : public QObject, public LHDrawerHost
{
    Q_OBJECT

public:
    // The window's host, made on first use; it lives as long as the window.
    static RVPopoverDrawerHost *forWindow(RVPopoverWindow *window);

    // The body's frame.
    QRectF parentFrame() const override;
    void addChildDrawerWindow(LHDrawerWindow *window) override;
    void removeChildDrawerWindow(LHDrawerWindow *window) override;
    bool isChildDrawerWindow(const LHDrawerWindow *window) const override;
    void drawerWindowFrameChanged(LHDrawerWindow *window) override;
    bool isParentOnActiveSpace() const override;
    void makeParentKey() override;
    // Left of the body: as far as the usable area of the body's screen reaches.
    qreal roomBeyondEdge(LHRectEdge edge) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit RVPopoverDrawerHost(RVPopoverWindow *window);
    // Places the drawer panels by their frames and makes room for them left of the body.
    void layoutDrawerWindows();

    RVPopoverWindow *m_window;
    QList<QPointer<LHDrawerWindow>> m_children;
};

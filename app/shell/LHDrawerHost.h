// The window a drawer hangs on, as its drawers see it: its frame, where a drawer's window goes when
// it becomes the window's child (ordered below it), the screen room beside it, and the list of its
// drawers. The popover's window is one host; a plain window can be another. Whoever implements a
// host tells its drawers when the window's frame changes, when it is about to close and when it is
// ordered in again. Main thread only.
#pragma once

#include "shell/PopoverDrawer.h"

#include <QList>
#include <QPointer>
#include <QRectF>

#include <limits>

class LHDrawer;
class LHDrawerWindow;

class LHDrawerHost
{
public:
    virtual ~LHDrawerHost();

    // The parent window's frame, in Qt's global coordinates.
    virtual QRectF parentFrame() const = 0;

    // Makes the drawer's window a child of the parent, ordered below it.
    virtual void addChildDrawerWindow(LHDrawerWindow *window) = 0;
    // Takes it out of the parent and hides it.
    virtual void removeChildDrawerWindow(LHDrawerWindow *window) = 0;
    virtual bool isChildDrawerWindow(const LHDrawerWindow *window) const = 0;
    // The drawer window's frame changed; a child shows at its globalFrame().
    virtual void drawerWindowFrameChanged(LHDrawerWindow *window) = 0;

    virtual bool isParentOnActiveSpace() const { return true; }
    virtual void makeParentKey() { }
    // How far an open drawer may reach out of the parent's edge and stay on the screen.
    virtual qreal roomBeyondEdge(LHRectEdge) const { return std::numeric_limits<qreal>::max(); }

    // The drawers attached to this window, in the order they were attached.
    QList<LHDrawer *> lhDrawers() const;
    void addLHDrawerRef(LHDrawer *drawer);
    void removeLHDrawerRef(LHDrawer *drawer);
    bool hasAttached_lhDrawer() const;

protected:
    // Tells every drawer; for the implementation to call.
    void parentFrameDidChange();
    void parentWillClose();
    // Open drawers whose windows left the parent come back at their open frames.
    void lhdddd_doTellOpenLHDrawersWhatsGood();

private:
    QList<QPointer<LHDrawer>> m_drawers;
};

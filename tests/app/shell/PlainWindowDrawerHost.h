// A plain test window as the host of drawers: the parent's frame is whatever the test sets, and a
// drawer's window stays a separate window of its own, placed at its frame. The test closes and
// orders the parent in as a window manager would.
#pragma once

#include "shell/LHDrawerHost.h"
#include "shell/LHDrawerWindow.h"
#include "shell/ScreenEnvironment.h"

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class PlainWindowDrawerHost : public LHDrawerHost
{
public:
    // The parent's frame, bottom-left based as the drawer's rules are written.
    explicit PlainWindowDrawerHost(const QRectF &frameYUp) { setParentFrameYUp(frameYUp); }

    void setParentFrameYUp(const QRectF &frameYUp)
    {
        m_frame = ScreenEnvironment::current().fromYUp(frameYUp);
        window.setGeometry(m_frame.toRect());
        parentFrameDidChange();
    }
    void orderOut()
    {
        parentWillClose();
        window.hide();
    }
    void orderIn()
    {
        window.show();
        lhdddd_doTellOpenLHDrawersWhatsGood();
    }

    QRectF parentFrame() const override { return m_frame; }
    void addChildDrawerWindow(LHDrawerWindow *drawerWindow) override
    {
        if (isChildDrawerWindow(drawerWindow))
            return;
        m_children.append(drawerWindow);
        drawerWindow->show();
    }
    void removeChildDrawerWindow(LHDrawerWindow *drawerWindow) override
    {
        m_children.removeAll(drawerWindow);
        drawerWindow->hide();
    }
    bool isChildDrawerWindow(const LHDrawerWindow *drawerWindow) const override
    {
        for (const QPointer<LHDrawerWindow> &child : m_children) {
            if (child == drawerWindow)
                return true;
        }
        return false;
    }
    void drawerWindowFrameChanged(LHDrawerWindow *drawerWindow) override
    {
        drawerWindow->setGeometry(drawerWindow->globalFrame().toRect());
    }

    QWidget window;

private:
    QRectF m_frame;
    QList<QPointer<LHDrawerWindow>> m_children;
};

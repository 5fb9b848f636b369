/*
 * Keeps the list of drawers that hang on a window and passes the window's events on to them. The
 * list holds guarded pointers, so a destroyed drawer reads as null and lhDrawers() skips it. Each
 * notification walks a copy, so a drawer may detach itself while it is being told.
 */
#include "shell/LHDrawerHost.h"

#include "shell/LHDrawer.h"

LHDrawerHost::~LHDrawerHost()
{
    const QList<LHDrawer *> drawers = lhDrawers();
    for (LHDrawer *drawer : drawers)
        drawer->parentWindowWillBeDestroyed();
}

QList<LHDrawer *> LHDrawerHost::lhDrawers() const
{
    QList<LHDrawer *> drawers;
    for (const QPointer<LHDrawer> &drawer : m_drawers) {
        if (drawer)
            drawers.append(drawer);
    }
    return drawers;
}

void LHDrawerHost::addLHDrawerRef(LHDrawer *drawer)
{
    if (drawer && !lhDrawers().contains(drawer))
        m_drawers.append(drawer);
}

void LHDrawerHost::removeLHDrawerRef(LHDrawer *drawer)
{
    // Entries whose drawer is gone are swept out too; a null argument removes just those.
    m_drawers.removeIf([drawer](const QPointer<LHDrawer> &d) { return !d || d == drawer; });
}

bool LHDrawerHost::hasAttached_lhDrawer() const
{
    return !lhDrawers().isEmpty();
}

void LHDrawerHost::parentFrameDidChange()
{
    const QList<LHDrawer *> drawers = lhDrawers();
    for (LHDrawer *drawer : drawers)
        drawer->parentWindowDidChangeFrame();
}

void LHDrawerHost::parentWillClose()
{
    const QList<LHDrawer *> drawers = lhDrawers();
    for (LHDrawer *drawer : drawers)
        drawer->parentWindowWillClose();
}

void LHDrawerHost::lhdddd_doTellOpenLHDrawersWhatsGood()
{
    const QList<LHDrawer *> drawers = lhDrawers();
    for (LHDrawer *drawer : drawers)
        drawer->parentWindowDidOrderIn();
}

// What a menu item sends and to whom: a menu item of the kit (a QAction) names the action it sends
// ("changeDisplayModeContextMenuItemAction:"), may name its target (else the responder chain
// finds one, see platform::ResponderChain) and carries a tag that tells similar items apart.
#pragma once

#include "lhviewbasedtoolbarkit_export.h"

#include "platform/desktop/ValidatedUserInterfaceItem.h"

#include <QString>

class QAction;
class QObject;

LHVIEWBASEDTOOLBARKIT_EXPORT QString lhvbtk_menuItemAction(const QAction *item);
LHVIEWBASEDTOOLBARKIT_EXPORT void lhvbtk_setMenuItemAction(QAction *item, const QString &action);
LHVIEWBASEDTOOLBARKIT_EXPORT QObject *lhvbtk_menuItemTarget(const QAction *item);
LHVIEWBASEDTOOLBARKIT_EXPORT void lhvbtk_setMenuItemTarget(QAction *item, QObject *target);
LHVIEWBASEDTOOLBARKIT_EXPORT qint64 lhvbtk_menuItemTag(const QAction *item);
LHVIEWBASEDTOOLBARKIT_EXPORT void lhvbtk_setMenuItemTag(QAction *item, qint64 tag);

// A menu item as its target's validation sees it.
class LHVIEWBASEDTOOLBARKIT_EXPORT LHVBTKValidatedMenuItem
    : public platform::ValidatedUserInterfaceItem
{
public:
    explicit LHVBTKValidatedMenuItem(const QAction *item)
        : m_item(item)
    { }
    QString action() const override;
    qint64 tag() const override;

private:
    const QAction *m_item;
};

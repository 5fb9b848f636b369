// What a toolbar asks of its client: the items, the default and the allowed identifiers, and
// optionally where to lay items out and whether to offer the context menu.
#pragma once

#include "lhviewbasedtoolbarkit_export.h"

#include <QRectF>
#include <QStringList>

#include <optional>

class LHViewBasedToolbar;
class LHViewBasedToolbarItem;

class LHVIEWBASEDTOOLBARKIT_EXPORT LHViewBasedToolbarDelegate
{
public:
    virtual ~LHViewBasedToolbarDelegate();

    // A new item, or null. The toolbar adopts an item that has no parent.
    virtual LHViewBasedToolbarItem *toolbarItemForItemIdentifier(LHViewBasedToolbar *toolbar,
                                                                 const QString &identifier) = 0;
    virtual QStringList toolbarDefaultItemIdentifiers(LHViewBasedToolbar *toolbar) = 0;
    virtual QStringList toolbarAllowedItemIdentifiers(LHViewBasedToolbar *toolbar) = 0;

    // The rectangle (y-up, in the toolbar's coordinates) to lay items out in, given the toolbar's
    // bounds; no answer means the bounds.
    virtual std::optional<QRectF>
    interiorRectToLayoutItemsInToolbarProposedRect(LHViewBasedToolbar *toolbar,
                                                   const QRectF &proposedRect);
    // False suppresses the toolbar's context menu; no answer means true.
    virtual std::optional<bool>
    shouldToolbarShowCustomizeToolbarContextMenu(LHViewBasedToolbar *toolbar);
    virtual void toolbarDidRemoveItem(LHViewBasedToolbar *toolbar, LHViewBasedToolbarItem *item);
};

/*
 * Stores a menu item's action name, target and tag as dynamic properties on the QAction, so plain
 * actions serve without a subclass. The getters accept a null item and return an empty value; the
 * setters need a real one.
 */
#include "LHVBTKMenuItem.h"

#include <QAction>
#include <QPointer>
#include <QVariant>

namespace {

constexpr const char *ActionProperty = "action";
constexpr const char *TargetProperty = "target";
constexpr const char *TagProperty = "tag";

} // namespace

QString lhvbtk_menuItemAction(const QAction *item)
{
    return item ? item->property(ActionProperty).toString() : QString();
}

void lhvbtk_setMenuItemAction(QAction *item, const QString &action)
{
    item->setProperty(ActionProperty, action);
}

QObject *lhvbtk_menuItemTarget(const QAction *item)
{
    // The property holds a QPointer, so a target destroyed in the meantime reads as null, just
    // like one never set.
    return item ? item->property(TargetProperty).value<QPointer<QObject>>().data() : nullptr;
}

void lhvbtk_setMenuItemTarget(QAction *item, QObject *target)
{
    item->setProperty(TargetProperty, QVariant::fromValue(QPointer<QObject>(target)));
}

qint64 lhvbtk_menuItemTag(const QAction *item)
{
    // An item without a tag reads as 0, the same as one tagged 0.
    return item ? item->property(TagProperty).toLongLong() : 0;
}

void lhvbtk_setMenuItemTag(QAction *item, qint64 tag)
{
    item->setProperty(TagProperty, tag);
}

QString LHVBTKValidatedMenuItem::action() const
{
    // Read afresh on each call through a plain pointer, so the menu item has to outlive this
    // wrapper.
    return lhvbtk_menuItemAction(m_item);
}

qint64 LHVBTKValidatedMenuItem::tag() const
{
    return lhvbtk_menuItemTag(m_item);
}

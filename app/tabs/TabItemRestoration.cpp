/*
 * Keeps the shared pointer in a dynamic property, so the item shares ownership until the value is
 * replaced or the item destroyed.
 */
#include "tabs/TabItemRestoration.h"

#include "tabs/TabItem.h"

#include <QVariant>

Q_DECLARE_METATYPE(std::shared_ptr<QBDirectoryTabItemRestoration>)

std::shared_ptr<QBDirectoryTabItemRestoration> directoryRestorationObject(const TabItem *item)
{
    // Without the property the variant is invalid and the result is a null pointer.
    return item->property(DirRestorationTabItemKey)
        .value<std::shared_ptr<QBDirectoryTabItemRestoration>>();
}

void setDirectoryRestorationObject(
    TabItem *item, const std::shared_ptr<QBDirectoryTabItemRestoration> &restoration)
{
    item->setProperty(DirRestorationTabItemKey, QVariant::fromValue(restoration));
}

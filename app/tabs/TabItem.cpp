/*
 * Keeps a tab's label in step with its controller's title through Qt's property system, so the
 * controller needs no particular class. Setting a controller drops the old connection, links the
 * title's change signal to a slot and copies the title once. Without a controller or title
 * property, the label keeps its last text.
 */
#include "tabs/TabItem.h"

#include <QMetaMethod>
#include <QMetaProperty>

TabItem::TabItem(const QVariant &identifier, QObject *parent)
    : QObject(parent)
    , m_identifier(identifier)
{ }

TabItem::~TabItem() = default;

void TabItem::setLabel(const QString &label)
{
    if (label == m_label)
        return;
    m_label = label;
    Q_EMIT labelChanged(m_label);
}

void TabItem::setViewController(QObject *controller)
{
    if (controller == m_viewController)
        return;
    // Otherwise a replaced controller that lives on would still trigger the slot.
    QObject::disconnect(m_titleConnection);
    m_viewController = controller;
    if (!controller)
        return;
    const QMetaObject *meta = controller->metaObject();
    const int index = meta->indexOfProperty("title");
    if (index < 0)
        return;
    const QMetaProperty title = meta->property(index);
    if (title.hasNotifySignal()) {
        // The signal is known only at run time, so the slot is looked up as a QMetaMethod too.
        const int slot = metaObject()->indexOfMethod("takeTitleOfViewController()");
        m_titleConnection =
            QObject::connect(controller, title.notifySignal(), this, metaObject()->method(slot));
    }
    takeTitleOfViewController();
}

void TabItem::takeTitleOfViewController()
{
    if (!m_viewController)
        return;
    setLabel(m_viewController->property("title").toString());
}

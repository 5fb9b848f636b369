// A button that mirrors an action's enabled state. Built for a touch bar that this desktop does
// not have, so nothing shows one.
#pragma once

#include <QAction>
#include <QPointer>
#include <QToolButton>

class TouchBarItemButton : public QToolButton
{
    Q_OBJECT

public:
    using QToolButton::QToolButton;
    ~TouchBarItemButton() override;

    QAction *toolbarItem() const { return m_toolbarItem; }
    // Stops following the item bound before; follows `item` (may be null) from now on.
    void bindEnabledStateToOnscreenToolbarItem(QAction *item);

private:
    QPointer<QAction> m_toolbarItem;
    QMetaObject::Connection m_connection;
};

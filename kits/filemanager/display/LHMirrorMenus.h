// The mirror menus a pane control has handed out (for the toolbar's overflow menu): kept weakly,
// each until it is detached, when the control stops listening to it.
#pragma once

#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>

#include <utility>

class LHMirrorMenus
{
public:
    explicit LHMirrorMenus(QObject *owner)
        : m_owner(owner)
    { }

    void add(QMenu *menu) { m_menus.append(menu); }
    bool contains(const QMenu *menu) const
    {
        return menu && m_menus.contains(const_cast<QMenu *>(menu));
    }
    QList<QMenu *> menus() const
    {
        QList<QMenu *> live;
        for (const QPointer<QMenu> &menu : m_menus)
            if (menu)
                live.append(menu);
        return live;
    }
    void detach(QMenu *menu)
    {
        m_menus.removeAll(menu);
        if (menu)
            QObject::disconnect(menu, nullptr, m_owner, nullptr);
    }
    void detachAll()
    {
        const QList<QPointer<QMenu>> menus = std::exchange(m_menus, {});
        for (const QPointer<QMenu> &menu : menus)
            if (menu)
                QObject::disconnect(menu, nullptr, m_owner, nullptr);
    }

private:
    QObject *m_owner;
    QList<QPointer<QMenu>> m_menus;
};

// A toolbar item with an on and an off image: its icon follows its active state.
#pragma once

#include <QAction>
#include <QIcon>

#include <mutex>

class ToggleToolbarItem : public QAction
{
    Q_OBJECT

public:
    explicit ToggleToolbarItem(QObject *parent = nullptr);

    bool activeState() const;
    // Shows the active image when on, the inactive image when off (none when that image is unset).
    void setActiveState(bool active);

    QIcon activeImage() const { return m_activeImage; }
    void setActiveImage(const QIcon &image) { m_activeImage = image; }
    QIcon inactiveImage() const { return m_inactiveImage; }
    void setInactiveImage(const QIcon &image) { m_inactiveImage = image; }

private:
    mutable std::recursive_mutex m_lock;
    bool m_activeState = false;
    QIcon m_activeImage;
    QIcon m_inactiveImage;
};

// The program's permanent presence on screen: a tray icon, or where there is no tray a small
// button at the top edge of the screen. (Placeholder with the interface the program uses.)
#pragma once

#include <QObject>

class QMenu;

class QBStatusItem : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // What a primary click on the icon does.
    virtual void performClick() { Q_EMIT clicked(); }
    // The menu a right-click opens; never toggles the popover.
    virtual void setContextMenu(QMenu *menu) { m_menu = menu; }

Q_SIGNALS:
    void clicked();

private:
    QMenu *m_menu = nullptr;
};

#include "shell/ViewExtras.h"

#include <QWidget>

void bringSubviewToFront(QWidget *superview, QWidget *view)
{
    if (!superview || !view || view == superview)
        return;
    if (view->parentWidget() != superview) {
        // Reparenting hides a widget; it keeps the state it had been given.
        const bool hidden = view->isHidden();
        view->setParent(superview);
        view->setVisible(!hidden);
    }
    view->raise();
}

// The tabbed window's bars as the content's interface makes them, in a plain container, for the
// layout manager's and the toolbar controller's tests.
#pragma once

#include "tabs/LHTabBarView.h"
#include "tabs/QBFileManagerViewControllerInterface.h"
#include "tabs/QBFileManagerViewControllerLayoutManager.h"
#include "tabs/QBFileManagerViewControllerToolbarController.h"
#include "tabs/QBToolBar.h"

#include "toolbar/LHViewBasedToolbarKit.h"

#include <QWidget>

#include <memory>

namespace windowbars {

struct WindowBars
{
    explicit WindowBars(QObject *content = nullptr, QSize size = QSize(400, 400))
    {
        container.resize(size);
        QBFileManagerViewControllerInterface::loadInContainer(&container, &layoutManager,
                                                              &toolbarController, content);
        layoutManager.layoutAllSubviewsInContainer(&container);
    }

    LHTabBarView *tabBar() const { return layoutManager.tabBarView(); }
    QBToolBar *toolbar() const { return layoutManager.toolbarView(); }

    QBFileManagerViewControllerLayoutManager layoutManager;
    QBFileManagerViewControllerToolbarController toolbarController;
    // Declared last, so that the bars go before the objects that hand them items.
    QWidget container;
};

// y-up frames, as the layout speaks of them.
inline QRectF frameOf(const QWidget *view)
{
    return lhvbtk_frame(view);
}

} // namespace windowbars

// A small window hosting one pane as the tabbed window does: the back/forward and view-type
// controls, the arrange-by pull-down, the share pop-up, the path selector, the search field, the
// progress indicator and the zoom slider above, a sidebar beside the pane, the path bar below.
// Shared by the X server test and the screenshot program.
#pragma once

#include "filemanager/browser/LHFileManagerViewController.h"
#include "filemanager/browser/LHSidebarFileManagerViewController.h"
#include "filemanager/display/LHArrangeFilesPullDownButton.h"
#include "filemanager/display/LHPathControl.h"
#include "filemanager/display/LHPathSelectorButton.h"
#include "filemanager/display/LHSegmentedControl.h"
#include "filemanager/display/LHSharingServiceChooserPopUpButton.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QSlider>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace panetest {

// Builds a window by hand around one file manager pane and gives the pane the controls it works
// with. The constructor first makes the toolbar, then sets the views of the sidebar and the pane
// side by side in a splitter, and only then attaches the sidebar and the controls to the pane. The
// members are public so that a test can reach each control directly. The window is sized but not
// shown; that is left to the caller.
struct PaneHostWindow
{
    // Owns the controls below through Qt's parent relation, so their raw pointers are valid only
    // as long as this window.
    QWidget window;
    LHSegmentedControl *navigation = nullptr;
    LHSegmentedControl *viewTypes = nullptr;
    LHArrangeFilesPullDownButton *arrange = nullptr;
    LHSharingServiceChooserPopUpButton *share = nullptr;
    LHPathSelectorButton *pathSelector = nullptr;
    QLineEdit *search = nullptr;
    QProgressBar *progress = nullptr;
    QSlider *zoom = nullptr;
    LHPathControl *pathControl = nullptr;
    // Declared after the window so that it is destroyed first, while the controls attached to it
    // still exist.
    std::unique_ptr<LHFileManagerViewController> pane;

    // The sidebar must not be null, as its view is used unchecked. The struct keeps no pointer to
    // it and does not delete the controller.
    PaneHostWindow(const QUrl &folder, LHSidebarFileManagerViewController *sidebar)
    {
        window.setWindowTitle(QStringLiteral("Pane"));
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(4, 4, 4, 4);
        auto *toolbar = new QHBoxLayout;
        navigation = new LHSegmentedControl(&window);
        navigation->setSegmentCount(2);
        navigation->setTrackingMode(LHSegmentedControl::TrackingMode::Momentary);
        navigation->setLabelForSegment(QStringLiteral("\u2039"), 0);
        navigation->setLabelForSegment(QStringLiteral("\u203A"), 1);
        viewTypes = new LHSegmentedControl(&window);
        viewTypes->setSegmentCount(4);
        const QStringList labels {QStringLiteral("Icons"), QStringLiteral("List"),
                                  QStringLiteral("Columns"), QStringLiteral("Flow")};
        // The segment count, the labels and this bound must change together, since labels are
        // looked up by segment index.
        for (qint64 i = 0; i < 4; ++i)
            viewTypes->setLabelForSegment(labels.at(i), i);
        viewTypes->setSelectedSegment(0);
        arrange = new LHArrangeFilesPullDownButton(&window);
        share = new LHSharingServiceChooserPopUpButton(&window);
        pathSelector = new LHPathSelectorButton(folder, &window);
        search = new QLineEdit(&window);
        search->setPlaceholderText(QStringLiteral("Search"));
        search->setMaximumWidth(180);
        progress = new QProgressBar(&window);
        progress->setMaximumWidth(60);
        progress->setTextVisible(false);
        zoom = new QSlider(Qt::Horizontal, &window);
        zoom->setMaximumWidth(90);
        // The element type is written out because a braced list of different pointer types has no
        // common type to deduce. The search field is left out: it follows the stretch, which
        // pushes it to the right end.
        for (QWidget *w : std::initializer_list<QWidget *> {navigation, viewTypes, arrange, share,
                                                            pathSelector, progress, zoom})
            toolbar->addWidget(w);
        toolbar->addStretch();
        toolbar->addWidget(search);
        layout->addLayout(toolbar);

        pane = std::make_unique<LHFileManagerViewController>(folder);
        auto *splitter = new QSplitter(&window);
        // Adding a view makes the splitter its parent, so it joins this window's widget tree.
        splitter->addWidget(sidebar->view());
        splitter->addWidget(pane->view());
        // The splitter scales these to the width it gets, so they act as a ratio of one to three.
        splitter->setSizes({200, 600});
        layout->addWidget(splitter, 1);
        pathControl = new LHPathControl(&window);
        layout->addWidget(pathControl);

        // In the tabbed window's order.
        pane->setAttachedSidebarViewController(sidebar);
        pane->setNavigationSegmentedControl(navigation);
        pane->setViewTypeSegmentedControl(viewTypes);
        pane->setArrangeFilesPullDownButton(arrange);
        pane->setSearchField(search);
        pane->setPathControl(pathControl);
        pane->setPathSelectorButton(pathSelector);
        pane->setProgressIndicator(progress);
        pane->setZoomSlider(zoom);
        pane->setSharePopUpButton(share);
        // Uses the directory the pane reports, not the constructor's argument, so the path bar
        // starts in agreement with the pane.
        pathControl->setURL(pane->currentDirectoryURL());
        window.resize(900, 560);
    }
};

} // namespace panetest

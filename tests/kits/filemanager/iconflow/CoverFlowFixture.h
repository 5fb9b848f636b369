// A list view controller with its cover-flow strip over one folder, in a pane window.
#pragma once

#include "../display/PaneHost.h"
#include "support/FolderFixtures.h"
#include "support/Wait.h"

#include "filemanager/iconflow/LHCoverFlowView.h"
#include "filemanager/iconflow/LHFileManagerOutlineViewCoverFlowBinder.h"
#include "filemanager/listcolumn/LHFileManagerListOutlineView.h"
#include "filemanager/listcolumn/LHFileManagerListViewController.h"
#include "filemanager/model/LHDirectoryTree.h"

#include <QSplitter>
#include <QVBoxLayout>

#include <memory>

// Hosts a list view controller with cover flow switched on over one folder and acts as its
// delegate. Construction shows the window but scans nothing; load() starts the scan and waits
// until list and strip agree on the row count. After that rowOf() and titleOfStripItem() look
// items up in either half, and items the controller asks to open collect in opened.
struct CoverFlowPane : LHFileManagerListViewControllerDelegate
{
    explicit CoverFlowPane(const QString &folder, QSize size = QSize(900, 640))
        : tree(LHDirectoryTree::initWithRootURL(fixtures::folderURL(folder)))
        , controller(std::make_unique<LHFileManagerListViewController>(tree))
    {
        tree->restoreState();
        controller->setDelegate(this);
        controller->setIsActiveViewController(true);
        host.resize(size);
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(controller->view());
        host.show();
        controller->setEnableCoverFlow(true);
    }
    ~CoverFlowPane() override
    {
        // The controller goes first, while its delegate, its tree and the host around its view
        // still exist; only then is the folder watch ended.
        controller.reset();
        tree->invalidateFolderWatch();
    }

    LHFileManagerListOutlineView *outline() const { return controller->outlineView(); }
    LHCoverFlowView *strip() const
    {
        return controller->coverFlowPane()->findChild<LHCoverFlowView *>();
    }
    LHFileManagerOutlineViewCoverFlowBinder *binder() const
    {
        // Null when the outline's binder is of another type.
        return dynamic_cast<LHFileManagerOutlineViewCoverFlowBinder *>(
            outline()->coverFlowDataBinder());
    }
    bool load(int rows)
    {
        tree->startScanning();
        return fixtures::waitUntil([this, rows] {
            // Rows and strip items must both equal the expected count exactly, with scan,
            // processing and loading overlay finished; a wrong count makes load() return false
            // after the timeout.
            return !tree->isDoingHardScan() && !tree->isProcessing() &&
                outline()->numberOfRows() == rows && strip()->numberOfItems() == rows &&
                !binder()->showCoverFlowProgress();
        });
    }
    qint64 rowOf(const QString &name) const
    {
        // The first match wins if titles repeat, and -1 means no row has the title.
        for (qint64 row = 0; row < outline()->numberOfRows(); ++row) {
            const LHFileURLImageBrowserItemPtr item = outline()->itemAtRow(row);
            if (item && item->fileTitle() == name)
                return row;
        }
        return -1;
    }
    QString titleOfStripItem(qint64 index) const
    {
        auto layer =
            std::dynamic_pointer_cast<LHCoverFlowItemLayer>(strip()->itemViewAtIndex(index));
        // An empty string means there is no such layer at this index, or that its title is empty.
        return layer ? layer->title() : QString();
    }
    // Lets the strip's own timer finish whatever moves.
    bool settle() const
    {
        return fixtures::waitUntil(
            [this] { return !strip()->isScrolling() && !strip()->isDecelerating(); });
    }

    void
    openSelectedItemsForFileManagerListViewController(const LHFileURLImageBrowserItemArray &items,
                                                      LHFileManagerListViewController *) override
    {
        for (const LHFileURLImageBrowserItemPtr &item : items)
            opened << item->fileTitle();
    }
    void fileManagerListViewControllerDidSelectDirectoryItem(
        LHFileManagerListViewController *, const LHFileURLImageBrowserItemPtr &) override
    { }

    Host host;
    // Must stay declared before controller: members are initialised in this order and the
    // controller is built from the tree.
    LHDirectoryTree::Ptr tree;
    std::unique_ptr<LHFileManagerListViewController> controller;
    QStringList opened;
};

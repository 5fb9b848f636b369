// A pane showing one folder through a list view controller, for the list's tests: the tree, the
// controller in a host window that owns the undo manager, rows found by name, and what the
// controller asks of its delegate recorded.
#pragma once

#include "../display/PaneHost.h"
#include "support/FolderFixtures.h"
#include "support/Wait.h"

#include "filemanager/listcolumn/LHFileManagerListOutlineView.h"
#include "filemanager/listcolumn/LHFileManagerListViewController.h"
#include "filemanager/model/LHDirectoryTree.h"
#include "filemanager/model/UrlExtras.h"

#include <QStringList>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace listfixtures {

struct ListPane : LHFileManagerListViewControllerDelegate
{
    using Controller = LHFileManagerListViewController;
    using ItemPtr = LHFileURLImageBrowserItemPtr;

    // `configure` runs before the controller's view is placed in the host.
    explicit ListPane(const QString &folder, bool show = true,
                      const std::function<void(Controller &)> &configure = {})
        : tree(LHDirectoryTree::initWithRootURL(fixtures::folderURL(folder)))
        , controller(std::make_unique<Controller>(tree))
    {
        tree->restoreState();
        controller->setDelegate(this);
        controller->setIsActiveViewController(true);
        if (configure)
            configure(*controller);
        host.resize(900, 420);
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(controller->view());
        if (show)
            host.show();
    }
    ~ListPane() override
    {
        controller.reset();
        tree->invalidateFolderWatch();
    }

    LHFileManagerListOutlineView *outline() const { return controller->outlineView(); }
    // Scans the folder and waits until the list shows `rows` rows.
    bool load(int rows)
    {
        tree->startScanning();
        return fixtures::waitUntil([this, rows] {
            return !tree->isDoingHardScan() && !tree->isProcessing() &&
                outline()->numberOfRows() == rows;
        });
    }
    qint64 rowOf(const QString &name) const
    {
        for (qint64 row = 0; row < outline()->numberOfRows(); ++row) {
            const ItemPtr item = outline()->itemAtRow(row);
            if (item && item->fileTitle() == name)
                return row;
        }
        return -1;
    }
    ItemPtr item(const QString &name) const { return outline()->itemAtRow(rowOf(name)); }
    void select(const QStringList &names)
    {
        platform::IndexSet rows;
        for (const QString &name : names)
            rows.addIndex(rowOf(name));
        outline()->selectRowIndexes(rows);
    }
    QStringList selectedNames() const
    {
        QStringList names;
        for (const ItemPtr &item : outline()->selectedItems())
            names << item->fileTitle();
        names.sort();
        return names;
    }

    void
    openSelectedItemsForFileManagerListViewController(const LHFileURLImageBrowserItemArray &items,
                                                      Controller *) override
    {
        QStringList names;
        for (const ItemPtr &item : items)
            names << item->fileTitle();
        openRequests << names;
        opened << names;
    }
    void fileManagerListViewControllerDidSelectDirectoryItem(Controller *,
                                                             const ItemPtr &item) override
    {
        entered << item->fileTitle();
    }

    Host host;
    LHDirectoryTree::Ptr tree;
    std::unique_ptr<Controller> controller;
    // Each request to open items, and every item asked for in one list.
    QList<QStringList> openRequests;
    QStringList opened;
    QStringList entered;
};

} // namespace listfixtures

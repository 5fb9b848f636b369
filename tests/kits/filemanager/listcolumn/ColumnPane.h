// A column view over a real folder tree in a shown pane window that owns the undo manager: the
// controller is the pane's column controller with a recording host as its delegate.
#pragma once

#include "kits/filemanager/display/PaneHost.h"

#include "filemanager/listcolumn/LHDirectoryTreeAsFileSystemBrowserDelegate.h"
#include "filemanager/listcolumn/LHFileManagerColumnViewController.h"
#include "filemanager/listcolumn/LHFileSystemBrowser.h"
#include "filemanager/model/LHDirectoryTree.h"
#include "filemanager/model/LHFileItemOrderedSet.h"

#include "support/TestFolder.h"
#include "support/Wait.h"

#include <QLayout>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace columnfixtures {

using ItemPtr = LHFileURLImageBrowserItemPtr;
using Controller = LHFileManagerColumnBrowserViewController;

// Gives a tree a delegate to call during its scan without anything reacting to the calls.
class QuietTreeDelegate : public LHDirectoryTreeDelegate
{
public:
    void directoryTreeWillBeginUpdate(LHDirectoryTree *) override { }
    void directoryTreeDidUpdate(LHDirectoryTree *, bool) override { }
    void directoryTreeWillBeginSorting(LHDirectoryTree *) override { }
    void directoryTreeDetectedRootURLPermissionsChanged(LHDirectoryTree *) override { }
};

// What the pane heard from its column view.
struct RecordingHost : LHFileManagerColumnBrowserViewControllerDelegate
{
    // Holds one entry for each request, so its length counts the requests and each entry keeps the
    // items asked for together.
    QList<LHFileURLImageBrowserItemArray> opened;
    QList<ItemPtr> lastColumnParents;
    QList<LHFileManagementUndoActionPtr> performed;
    void
    openSelectedItemsForColumnBrowserViewController(const LHFileURLImageBrowserItemArray &items,
                                                    Controller *) override
    {
        opened.append(items);
    }
    void showPackageContentsForItemForColumnBrowserViewController(const ItemPtr &,
                                                                  Controller *) override
    { }
    // Answers that this host takes the notice about the last column's parent, which the next
    // method records.
    bool respondsToParentForLastColumnDidChange() const override { return true; }
    void parentForLastColumnDidChangeForColumnBrowserViewController(const ItemPtr &parent,
                                                                    Controller *) override
    {
        lastColumnParents.append(parent);
    }
    void directoryDisplayViewControllerDidPerformUndoAction(
        LHBaseDirectoryDisplayViewController *,
        const LHFileManagementUndoActionPtr &action) override
    {
        performed.append(action);
    }
};

// An inline variable, so the sources that include this header share one object.
inline const QString PaneToken = QStringLiteral("column-pane");

// Call load() first, and go on only if it succeeds: browser() and the helpers built on it use the
// controller, which is null until then. The folder comes from the base class, so it outlives the
// members that watch and show it.
struct ColumnPane : fixtures::TestFolder
{
    // The host owns the layout, and load() puts the column view into it.
    ColumnPane() { new QVBoxLayout(&host); }
    ~ColumnPane()
    {
        // The tree is null if load() was never called or its scan timed out. Otherwise the folder
        // watch is given time to start, or to be absent, before it is stopped. The result of the
        // wait is ignored, so a timeout doesn't hold up the teardown.
        if (tree) {
            fixtures::waitUntil(
                [this] { return !tree->dirWatcher() || tree->dirWatcher()->isStreamRunning(); });
            tree->invalidateFolderWatch();
        }
        controller.reset();
    }

    // Scans `root`, shows the column view in a window `width` points wide and waits for column 0.
    bool load(const QString &root = QStringLiteral("root"), int width = 1000,
              bool darkBeforeLoading = false)
    {
        tree = scannedTree(root);
        if (!tree)
            return false;
        controller = std::make_unique<Controller>(tree);
        controller->setDelegate(&recorder);
        controller->setFilemanagerViewControllerContextToken(PaneToken);
        controller->setIsActiveViewController(true);
        // Set before the view is asked for below, so the test covers a view that starts dark and
        // not one that is switched.
        if (darkBeforeLoading)
            controller->setDarkModeEnabled(true);
        host.layout()->addWidget(controller->view());
        host.resize(width, 400);
        host.show();
        if (!QTest::qWaitForWindowExposed(&host))
            return false;
        return fixtures::waitUntil([this] { return browser()->lastColumn() >= 0; });
    }
    LHDirectoryTree::Ptr scannedTree(const QString &root)
    {
        auto scanned = LHDirectoryTree::initWithRootURL(folderURL(root));
        // The delegate is in place before the scan starts, so the scan's first calls already find
        // it. Null is returned if the scan doesn't finish in time.
        scanned->setDelegate(&treeDelegate);
        scanned->startScanning();
        if (!fixtures::waitUntil(
                [&] { return !scanned->isDoingHardScan() && !scanned->isProcessing(); }))
            return nullptr;
        return scanned;
    }

    LHFileSystemBrowserView *browser() const { return controller->browser(); }
    qint64 rowOf(const QString &name, qint64 column = 0) const
    {
        // Rows without an item are passed over, and -1 means that no row has the name.
        for (qint64 row = 0; row < browser()->numberOfRowsInColumn(column); ++row) {
            const ItemPtr item = browser()->itemAtRow(row, column);
            if (item && item->fileTitle() == name)
                return row;
        }
        return -1;
    }
    ItemPtr item(const QString &name, qint64 column = 0) const
    {
        const qint64 row = rowOf(name, column);
        return row < 0 ? nullptr : browser()->itemAtRow(row, column);
    }
    // Selects `name` in `column` and, for a folder, waits for its column to fill.
    bool select(const QString &name, qint64 column = 0)
    {
        // The column may still be filling, so the row is awaited before it is selected.
        if (!fixtures::waitUntil([&] { return rowOf(name, column) >= 0; }))
            return false;
        browser()->selectRow(rowOf(name, column), column);
        const ItemPtr chosen = item(name, column);
        // A file or a package opens no further column, so there is nothing more to wait for.
        if (!chosen || !chosen->doesFileURLRepresentDirectoryButNotPackage())
            return true;
        // The new column must be the last one: selecting a folder in column 0 waits for column 1
        // to be last, even if deeper columns were open before. It can appear before its contents,
        // so its parent's children must be loaded too.
        return fixtures::waitUntil([&] {
            return browser()->lastColumn() == column + 1 &&
                browser()->parentForItemsInColumn(column + 1) &&
                browser()->parentForItemsInColumn(column + 1)->hasLoadedChildren();
        });
    }
    QStringList selectedNames(qint64 column) const
    {
        QStringList names;
        for (const qint64 row : browser()->selectedRowIndexesInColumn(column))
            names.append(browser()->itemAtRow(row, column)->fileTitle());
        // Sorted so that tests can compare names without depending on the row order.
        names.sort();
        return names;
    }

    // Members are destroyed from the bottom up, so the controller and the tree go before the
    // recorder, tree delegate and host they were given pointers to. Keep this order.
    Host host;
    QuietTreeDelegate treeDelegate;
    RecordingHost recorder;
    LHDirectoryTree::Ptr tree;
    std::unique_ptr<Controller> controller;
};

} // namespace columnfixtures

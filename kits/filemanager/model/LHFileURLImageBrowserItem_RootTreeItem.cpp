/*
 * Serves a tree's root folder by passing questions about children and policies to the tree, held
 * weakly, so that they get null, 0 or false once it is gone. Changes travel the other way: a sync
 * reloads the column, list and icon views attached to the tree. Sorting takes two steps that share
 * one flag: the tree's notification hides the column and list views and sets the flag, and the
 * next sync reloads them, shows them again and clears it. A sort that no sync follows would
 * therefore leave those two views hidden.
 */
#include "LHFileURLImageBrowserItem_RootTreeItem.h"

#include "LHDirectoryTree.h"

#include "imagebrowser/LHImageBrowserCollectionView.h"

LHFileURLImageBrowserItem_RootTreeItem::Ptr LHFileURLImageBrowserItem_RootTreeItem::initWithFileURL(
    const QUrl &fileURL, const std::shared_ptr<LHDirectoryTree> &tree)
{
    auto item =
        std::make_shared<LHFileURLImageBrowserItem_RootTreeItem>(ConstructionTag(), fileURL);
    // The tree is set only after make_shared has finished, because setTree takes a weak reference
    // to this item, and weak_from_this is still empty inside the constructor.
    item->setTree(tree);
    return item;
}

LHFileURLImageBrowserItem_RootTreeItem::LHFileURLImageBrowserItem_RootTreeItem(ConstructionTag tag,
                                                                               const QUrl &fileURL)
    : LHFileURLImageBrowserItem(tag, fileURL)
{ }

LHFileURLImageBrowserItem_RootTreeItem::~LHFileURLImageBrowserItem_RootTreeItem()
{
    platform::NotificationCenter::defaultCenter().removeObserver(m_sortingObserver);
}

void LHFileURLImageBrowserItem_RootTreeItem::setTree(const std::shared_ptr<LHDirectoryTree> &tree)
{
    platform::NotificationCenter &center = platform::NotificationCenter::defaultCenter();
    // The old registration goes first, so that setting a tree twice does not leave two observers.
    // With a null tree the item ends up with an empty token and no observer.
    center.removeObserver(m_sortingObserver);
    m_sortingObserver = {};
    m_tree = tree;
    if (!tree)
        return;
    // The callback holds the item weakly: a strong reference would let the registration keep the
    // item alive, and the destructor that removes it would not run.
    const std::weak_ptr<LHFileURLImageBrowserItem> weak = weak_from_this();
    m_sortingObserver = center.addObserver(
        QString::fromLatin1(LHDirectoryTreeWillBeginSortingNotification), tree.get(),
        [weak](const platform::Notification &notification) {
            if (const auto self =
                    std::static_pointer_cast<LHFileURLImageBrowserItem_RootTreeItem>(weak.lock()))
                self->treeWillBeginSortingNotification(notification);
        });
}

// Children and policies: the tree's

std::shared_ptr<LHFileItemOrderedSet> LHFileURLImageBrowserItem_RootTreeItem::children()
{
    return childrenCache();
}

// Gives the tree's own set, not a copy, and starts no loading. Callers must expect null once the
// tree is gone.
std::shared_ptr<LHFileItemOrderedSet> LHFileURLImageBrowserItem_RootTreeItem::childrenCache() const
{
    const auto owner = tree();
    return owner ? owner->allItemsInRoot() : nullptr;
}

// The raw pointer carries no ownership, and the local hold on the tree ends on return. Use it only
// while the tree is kept alive elsewhere, and do not store it.
LHFileItemOrderedSet *
LHFileURLImageBrowserItem_RootTreeItem::mutableChildrenCollectionToUseWhenProcessingChanges()
{
    const auto owner = tree();
    return owner ? owner->allItemsInRootUnfiltered().get() : nullptr;
}

qint64 LHFileURLImageBrowserItem_RootTreeItem::includeHiddenFilesPolicy() const
{
    const auto owner = tree();
    return owner ? owner->includeHiddenFilesPolicy() : 0;
}

qint64 LHFileURLImageBrowserItem_RootTreeItem::arrangeFilesPolicy() const
{
    const auto owner = tree();
    return owner ? owner->arrangeFilesPolicy() : 0;
}

bool LHFileURLImageBrowserItem_RootTreeItem::isSortClean() const
{
    const auto owner = tree();
    return owner && owner->isSortClean();
}

bool LHFileURLImageBrowserItem_RootTreeItem::shouldIncludeHiddenFilesInChildrenCache() const
{
    // Policies 1 and 2 include hidden files. Any other value does not, and that covers the 0
    // reported when there is no tree.
    const qint64 policy = includeHiddenFilesPolicy();
    return policy == 1 || policy == 2;
}

void LHFileURLImageBrowserItem_RootTreeItem::setChildrenCache(
    const std::shared_ptr<LHFileItemOrderedSet> &)
{ }

void LHFileURLImageBrowserItem_RootTreeItem::setIncludeHiddenFilesPolicy(qint64) { }

void LHFileURLImageBrowserItem_RootTreeItem::setArrangeFilesPolicy(qint64) { }

void LHFileURLImageBrowserItem_RootTreeItem::setIsSortClean(bool) { }

void LHFileURLImageBrowserItem_RootTreeItem::_doHardChildrenResyncWithDirectory() { }

bool LHFileURLImageBrowserItem_RootTreeItem::isLeafItem()
{
    return false;
}

bool LHFileURLImageBrowserItem_RootTreeItem::isLeafItemSettingChildLoaderDelegateIfNO(
    const LHFileURLImageBrowserItemChildrenLoaderDelegatePtr &)
{
    return false;
}

// There is no cache of its own to drop here, so invalidating comes down to reloading the attached
// views from the tree's present list.
void LHFileURLImageBrowserItem_RootTreeItem::invalidateChildrenCache()
{
    syncChildren();
}

// The attached views

LHImageBrowserCollectionView *LHFileURLImageBrowserItem_RootTreeItem::attachedCollectionView() const
{
    return m_attachedCollectionView.data();
}

void LHFileURLImageBrowserItem_RootTreeItem::setAttachedCollectionView(
    LHImageBrowserCollectionView *view)
{
    m_attachedCollectionView = view;
}

void LHFileURLImageBrowserItem_RootTreeItem::syncChildren()
{
    const auto owner = tree();
    if (!owner)
        return;
    if (LHFileSystemBrowser *browser = owner->browser()) {
        // Reload comes before showing, here and for the list view, so that a view hidden for
        // sorting does not reappear with its old order.
        browser->loadColumnZero();
        browser->setHidden(false);
    }
    if (LHDirectoryTreeListOutlineView *outline = owner->outlineView()) {
        outline->reloadDataAndAttemptToPreserveSelectedItems();
        outline->setHidden(false);
        // Focus moves to the list only if it is really visible and the user is not typing in a
        // text field, which would otherwise lose the keyboard.
        if (!outline->isHiddenOrHasHiddenAncestor() &&
            !outline->isWindowFirstResponderATextFieldOrTextView())
            outline->makeFirstResponder();
    }
    if (LHImageBrowserCollectionView *grid = attachedCollectionView()) {
        // A grid whose controller is not on show keeps no selection of a list that changed.
        const LHDirectoryTreeDisplayController *controller = lhfmk_directoryViewController(grid);
        if (!controller || !controller->isActiveViewController()) {
            owner->setSelectedIndexPaths({});
            grid->reloadData();
        }
    }
    // After a sort the columns beyond the first are stale too, so all are reloaded once. For
    // example, a sort sets the flag, the first sync does this extra reload, and a second sync
    // skips it. Clearing the flag beforehand keeps a nested sync from repeating the work.
    if (m_wasSorting) {
        m_wasSorting = false;
        if (LHFileSystemBrowser *browser = owner->browser())
            browser->forceReloadEveryColumnAndInvalidateChildrenCache(false);
    }
}

void LHFileURLImageBrowserItem_RootTreeItem::treeWillBeginSortingNotification(
    const platform::Notification &notification)
{
    const auto owner = tree();
    if (!owner || notification.object != owner.get())
        return;
    if (LHFileSystemBrowser *browser = owner->browser())
        browser->setHidden(true);
    if (LHDirectoryTreeListOutlineView *outline = owner->outlineView())
        outline->setHidden(true);
    // Set even when neither view exists at this moment: syncChildren looks the column view up
    // again when it acts on the flag.
    m_wasSorting = true;
}

void LHFileURLImageBrowserItem_RootTreeItem::sortPolicyDidChangeToNone()
{
    const auto owner = tree();
    if (!owner)
        return;
    // Only the list view reloads here. Nothing is hidden or shown, and the sorting flag is left as
    // it was.
    if (LHDirectoryTreeListOutlineView *outline = owner->outlineView())
        outline->reloadData();
}

void LHFileURLImageBrowserItem_RootTreeItem::resetBrowser()
{
    const auto owner = tree();
    if (!owner)
        return;
    if (LHFileSystemBrowser *browser = owner->browser())
        browser->loadColumnZero();
}

void LHFileURLImageBrowserItem_RootTreeItem::
    attemptToPerformShowInFileViewerFunctionalityForAttachedControls()
{
    const auto owner = tree();
    if (!owner)
        return;
    const LHFileURLImageBrowserItemArray items = owner->notedItemsForPerformingShowInFileViewer();
    if (items.isEmpty())
        return;
    if (LHDirectoryTreeListOutlineView *outline = owner->outlineView()) {
        if (LHDirectoryTreeDisplayController *controller = outline->directoryViewController())
            controller->attemptToSelectItems(items);
    }
    if (LHFileSystemBrowser *browser = owner->browser()) {
        if (LHDirectoryTreeDisplayController *controller = browser->directoryViewController())
            controller->attemptToSelectItems(items);
    }
    LHImageBrowserCollectionView *grid = attachedCollectionView();
    if (!grid)
        return;
    LHDirectoryTreeDisplayController *controller = lhfmk_directoryViewController(grid);
    // The tree's selection is updated from the grid only after the controller reports success, and
    // it is read back from the grid because the items themselves carry no index paths here. On
    // failure the tree keeps its earlier selection.
    if (controller && controller->attemptToSelectItems(items)) {
        const platform::IndexPathSet selection = grid->selectionIndexPaths();
        owner->setSelectedIndexPaths(selection);
    }
}

// The directory tree's loaded columns: the folders below the root that the list and column views
// have opened, the changes below the root, and the small services the rest of the tree uses
// (the processing flag, the editing-session test, thumbnails, attribute-change fan-out).
// (Simple bodies, to be completed.)

#include "LHDirectoryTree.h"

#include "LHFileURLImageBrowserItem_RootTreeItem.h"

void LHDirectoryTree::addItemToColumnsWithLoadedChildrenGroup(const LHFileURLImageBrowserItemPtr &)
{ }

void LHDirectoryTree::removeItemFromColumnsWithLoadedChildrenGroup(
    const LHFileURLImageBrowserItemPtr &)
{ }

void LHDirectoryTree::removeItemsFromColumnsWithLoadedChildrenGroup(
    const LHFileURLImageBrowserItemArray &)
{ }

LHFileURLImageBrowserItemArray &LHDirectoryTree::columnItemsWithLoadedChildren()
{
    return m_columnItemsWithLoadedChildren;
}

LHFileURLImageBrowserItemArray &LHDirectoryTree::aliasExpanded_columnItemsWithLoadedChildren()
{
    return m_aliasExpanded_columnItemsWithLoadedChildren;
}

platform::Cache<QString, LHFileURLImageBrowserItemPtr> &
LHDirectoryTree::columnItemsWithLoadedChildrenCache()
{
    if (!m_columnItemsWithLoadedChildrenCache) {
        m_columnItemsWithLoadedChildrenCache =
            std::make_unique<platform::Cache<QString, LHFileURLImageBrowserItemPtr>>(100000);
        m_columnItemsWithLoadedChildrenCache->setName(QString::fromLatin1(ColumnItemsCacheName));
    }
    return *m_columnItemsWithLoadedChildrenCache;
}

LHFileURLImageBrowserItemArray LHDirectoryTree::visibleColumnItemsWithLoadedChildren() const
{
    return {};
}

LHFileURLImageBrowserItemArray
LHDirectoryTree::aliasExpanded_visibleColumnItemsWithLoadedChildren() const
{
    return {};
}

void LHDirectoryTree::unassignCacheDelegateProperty()
{
    if (m_columnItemsWithLoadedChildrenCache)
        m_columnItemsWithLoadedChildrenCache->setEvictionCallback(nullptr);
}

void LHDirectoryTree::addItemAsChildInColumnItem(const LHFileURLImageBrowserItemPtr &item,
                                                 const LHFileURLImageBrowserItemPtr &columnItem)
{
    if (!columnItem || columnItem == rootItem())
        insertItemAtInsertionIndex(item);
}

void LHDirectoryTree::addItemsAsChildrenInColumnItem(const LHFileURLImageBrowserItemArray &items,
                                                     const LHFileURLImageBrowserItemPtr &columnItem)
{
    if (!columnItem || columnItem == rootItem()) {
        for (const LHFileURLImageBrowserItemPtr &item : items)
            insertItemAtInsertionIndex(item);
    }
}

void LHDirectoryTree::removeItemAsChildInColumnItem(const LHFileURLImageBrowserItemPtr &item,
                                                    const LHFileURLImageBrowserItemPtr &columnItem)
{
    if (!columnItem || columnItem == rootItem())
        removeItem(item);
}

void LHDirectoryTree::removeItemsAsChildrenInColumnItem(
    const LHFileURLImageBrowserItemArray &items, const LHFileURLImageBrowserItemPtr &columnItem)
{
    if (!columnItem || columnItem == rootItem())
        removeItems(items);
}

void LHDirectoryTree::insertItemAsChildInColumnItemAtIndex(
    const LHFileURLImageBrowserItemPtr &item, const LHFileURLImageBrowserItemPtr &columnItem,
    qsizetype index)
{
    if (!columnItem || columnItem == rootItem())
        insertItemAtIndex(item, index);
}

void LHDirectoryTree::insertItemsAsChildrenInColumnItemAtIndex(
    const LHFileURLImageBrowserItemArray &items, const LHFileURLImageBrowserItemPtr &columnItem,
    qsizetype index)
{
    if (!columnItem || columnItem == rootItem())
        insertItemsAtIndex(items, index);
}

qsizetype LHDirectoryTree::returnInsertionIndex_replaceChildItemInColumnWithItem(
    const LHFileURLImageBrowserItemPtr &oldItem, const LHFileURLImageBrowserItemPtr &columnItem,
    const LHFileURLImageBrowserItemPtr &newItem)
{
    if (!columnItem || columnItem == rootItem())
        return returnInsertionIndexForReplacingItemWithItem(oldItem, newItem);
    return LHFileItemOrderedSet::NotFound;
}

void LHDirectoryTree::deepRemoveItems(const LHFileURLImageBrowserItemArray &) { }

void LHDirectoryTree::doReloadUserInterfaceElementsForChangedColumnItem(
    const LHFileURLImageBrowserItemPtr &, bool)
{ }

void LHDirectoryTree::processChangesDetectedInDescendantDirectory(
    const LHDirectoryWatcherChangeArray &)
{ }

void LHDirectoryTree::_hardResetAllVisibleColumnsData() { }

void LHDirectoryTree::processDescendantLoadedChildren(const LHFileURLImageBrowserItemPtr &,
                                                      const QVariantMap &)
{ }

void LHDirectoryTree::processAliasExpandedDescendantLoadedChildren(
    const LHFileURLImageBrowserItemPtr &, const QVariantMap &)
{ }

void LHDirectoryTree::processChangesDetectedInDescendantAliasDirectory(
    const LHDirectoryWatcherChangeArray &, const LHFileURLImageBrowserItemPtr &, bool)
{ }

LHDirectoryTreeColumnItemChanges LHDirectoryTree::aliasExpandedParentsMapForDescendantLevelChanges(
    const LHDirectoryWatcherChangeArray &, const LHFileURLImageBrowserItemPtr &)
{
    return {};
}

void LHDirectoryTree::evictRemovedItemsFromAliasExpandedColumnsWithLoadedChildrenAndAllUnderneath(
    const LHFileURLImageBrowserItemArray &)
{ }

void LHDirectoryTree::aliasExpandedCheckIn_didBeginCopyingFileToDestinationAddChange(
    const LHDirectoryWatcherChangePtr &)
{ }

void LHDirectoryTree::aliasExpandedCheckIn_copyfileToURLWasCancelledRemovedChange(
    const LHDirectoryWatcherChangePtr &)
{ }

void LHDirectoryTree::aliasExpandedCheckIn_copyfileToURLsActionWereUndoneForRemoveChanges(
    const LHDirectoryWatcherChangeArray &)
{ }

void LHDirectoryTree::_pingReloadColumnItemInBrowser(const LHFileURLImageBrowserItemPtr &) { }

void LHDirectoryTree::cacheWillEvictObject(const LHFileURLImageBrowserItemPtr &) { }

void LHDirectoryTree::_doHandleIfItemCanBeEvicted(const LHFileURLImageBrowserItemPtr &) { }

void LHDirectoryTree::doUnloadLargeItemArrayInBackground(const LHFileURLImageBrowserItemArray &) { }

void LHDirectoryTree::doUnloadAnyObjectInBackground(const LHFileURLImageBrowserItemArray &) { }

void LHDirectoryTree::doSetIsProcessingFlagToNoIfAllConditionsAreMetIfNotSetToYes()
{
    setIsProcessing(hasColumnItemCurrentlyProcessingChildren() || isDoingHardScan() ||
                    isBatchLoading() || isFiltering());
}

bool LHDirectoryTree::hasColumnItemCurrentlyProcessingChildren() const
{
    for (const LHFileURLImageBrowserItemPtr &item : visibleColumnItemsWithLoadedChildren()) {
        if (item->isProcessingChildren())
            return true;
    }
    for (const LHFileURLImageBrowserItemPtr &item :
         aliasExpanded_visibleColumnItemsWithLoadedChildren()) {
        if (item->isProcessingChildren())
            return true;
    }
    return false;
}

bool LHDirectoryTree::isOutlineOrBrowserInEditingSession() const
{
    if (LHFileSystemBrowser *view = browser(); view && view->inEditingSession())
        return true;
    if (LHFileManagerListOutlineView *view = outlineView())
        return view->inEditingSession();
    return false;
}

void LHDirectoryTree::doRemoveCachedThumbsFromImageBrowserCache(
    const LHFileURLImageBrowserItemArray &)
{ }

void LHDirectoryTree::doInvokeAttributesChangesEventForFileAtURLs(const QList<QUrl> &, bool, bool)
{ }

// Root-level reads and edits of the directory tree, and the entry points of copies and renames
// in progress. (Simple bodies, to be completed.)

#include "LHDirectoryTree.h"

#include "LHFileURLImageBrowserItem_RootTreeItem.h"

#include <algorithm>

qsizetype LHDirectoryTree::countOfItemsInRoot() const
{
    return allItemsInRoot()->count();
}

LHFileURLImageBrowserItemPtr LHDirectoryTree::objectAtIndex(qsizetype index) const
{
    const auto items = allItemsInRoot();
    if (index < 0 || index >= items->count())
        return nullptr;
    return items->at(index);
}

LHFileURLImageBrowserItemArray
LHDirectoryTree::objectsAtIndexes(const platform::IndexSet &indexes) const
{
    const auto items = allItemsInRoot();
    LHFileURLImageBrowserItemArray result;
    for (const qint64 index : indexes) {
        if (index >= 0 && index < items->count())
            result.append(items->at(index));
    }
    return result;
}

std::shared_ptr<LHFileItemOrderedSet> LHDirectoryTree::allItemsInRoot() const
{
    return allItemsInRootUnfiltered();
}

std::shared_ptr<LHFileItemOrderedSet> LHDirectoryTree::allItemsInRootUnfiltered() const
{
    return _itemsInCurrentDirectory;
}

qsizetype LHDirectoryTree::indexOfItemUnfiltered(const LHFileURLImageBrowserItemPtr &item) const
{
    if (!item)
        return LHFileItemOrderedSet::NotFound;
    return _itemsInCurrentDirectory->indexOf(*item);
}

qsizetype LHDirectoryTree::insertionIndexForItem(const LHFileURLImageBrowserItemPtr &) const
{
    return _itemsInCurrentDirectory->count();
}

LHDirectoryTreeInsertItemResult
LHDirectoryTree::insertItemAtInsertionIndex(const LHFileURLImageBrowserItemPtr &item)
{
    LHDirectoryTreeInsertItemResult result;
    if (!item)
        return result;
    result.didInsert = _itemsInCurrentDirectory->append(item);
    result.insertionIndex = _itemsInCurrentDirectory->indexOf(*item);
    _rootItem->syncChildren();
    return result;
}

void LHDirectoryTree::insertItemAtIndex(const LHFileURLImageBrowserItemPtr &item, qsizetype index)
{
    if (!item)
        return;
    insertItemsAtIndex({item}, index);
}

void LHDirectoryTree::insertItemsAtIndex(const LHFileURLImageBrowserItemArray &items,
                                         qsizetype index)
{
    const qsizetype at = std::clamp<qsizetype>(index, 0, _itemsInCurrentDirectory->count());
    _itemsInCurrentDirectory->insertItems(at, items);
    _rootItem->syncChildren();
}

qsizetype
LHDirectoryTree::returnInsertionIndexForReplacingItemWithItem(const LHFileURLImageBrowserItemPtr &,
                                                              const LHFileURLImageBrowserItemPtr &)
{
    startScanning();
    return LHFileItemOrderedSet::NotFound;
}

void LHDirectoryTree::removeItem(const LHFileURLImageBrowserItemPtr &item)
{
    if (item)
        removeItems({item});
}

void LHDirectoryTree::removeItems(const LHFileURLImageBrowserItemArray &items)
{
    _itemsInCurrentDirectory->removeItems(items);
    _rootItem->syncChildren();
}

void LHDirectoryTree::didBeginCopyingFileToDestination(const QUrl &) { }

void LHDirectoryTree::copyfileToURLWasCancelled(const QUrl &, bool) { }

void LHDirectoryTree::copiedFilesAtURLsWereUndoneRootLevel(const QList<QUrl> &, const QList<QUrl> &)
{ }

void LHDirectoryTree::informTreeThatRootLevelItemsWereRenamedToItems(
    const LHFileURLImageBrowserItemArray &, const LHFileURLImageBrowserItemArray &)
{ }

void LHDirectoryTree::informTreeThatDescendantsAtURLsWereRenamedToDescendantURLs(
    const QList<QUrl> &, const QList<QUrl> &)
{ }

// The directory tree's view state: the folder's saved record, shared by the trees on the same
// folder, its fields, and the product-wide view-type settings. (Simple bodies, to be completed.)

#include "LHDirectoryTree.h"

#include "LHColumnBrowserViewWidthRestore.h"

LHDirectoryStateRestorePtr LHDirectoryTree::stateRestore()
{
    return m_stateRestore;
}

void LHDirectoryTree::restoreState()
{
    stateRestore();
}

void LHDirectoryTree::decrementStateRestoreReferenceCount() { }

double LHDirectoryTree::zoomValue()
{
    return LHDirectoryStateRestore::DefaultZoomValue;
}

void LHDirectoryTree::setZoomValue(double) { }

QSizeF LHDirectoryTree::itemSizeInIconView()
{
    return QSizeF(LHDirectoryStateRestore::DefaultItemSizeInIconView,
                  LHDirectoryStateRestore::DefaultItemSizeInIconView);
}

void LHDirectoryTree::setItemSizeInIconView(const QSizeF &) { }

bool LHDirectoryTree::dearchivedItemSizeInIconViewValue()
{
    return false;
}

std::optional<QRectF> LHDirectoryTree::documentVisibleRectValue()
{
    return std::nullopt;
}

void LHDirectoryTree::setDocumentVisibleRectValue(const std::optional<QRectF> &) { }

qint64 LHDirectoryTree::defaultViewType()
{
    return LHDirectoryStateRestore::NoDefaultViewType;
}

void LHDirectoryTree::setDefaultViewType(qint64) { }

LHDirectoryTreeListViewColumnWidths LHDirectoryTree::listViewColumnWidths()
{
    return {};
}

void LHDirectoryTree::setListViewColumnWidths(const LHDirectoryTreeListViewColumnWidths &) { }

bool LHDirectoryTree::hideDateModifiedListViewColumn()
{
    return false;
}

void LHDirectoryTree::setHideDateModifiedListViewColumn(bool) { }

bool LHDirectoryTree::hideDateCreatedListViewColumn()
{
    return false;
}

void LHDirectoryTree::setHideDateCreatedListViewColumn(bool) { }

bool LHDirectoryTree::hideDateLastOpenedListViewColumn()
{
    return false;
}

void LHDirectoryTree::setHideDateLastOpenedListViewColumn(bool) { }

bool LHDirectoryTree::hideFileSizeListViewColumn()
{
    return false;
}

void LHDirectoryTree::setHideFileSizeListViewColumn(bool) { }

bool LHDirectoryTree::hideFileKindListViewColumn()
{
    return false;
}

void LHDirectoryTree::setHideFileKindListViewColumn(bool) { }

bool LHDirectoryTree::hideDateAddedListViewColumn()
{
    return false;
}

void LHDirectoryTree::setHideDateAddedListViewColumn(bool) { }

void LHDirectoryTree::markRestorableStateDirty() { }

double LHDirectoryTree::persistedColumnViewWidthForColumnAtURL(const QUrl &)
{
    return 0;
}

void LHDirectoryTree::persistColumnViewWidthForRestorableColumnViewWidthObject(
    const LHColumnBrowserViewWidthRestore &)
{ }

void LHDirectoryTree::updateRestorableStateWithIconViewDocumentVisibleRect(const QRectF &, double,
                                                                           const QSizeF &, qint64,
                                                                           bool)
{ }

qint64 LHDirectoryTree::defaultViewTypeForNewDirectories()
{
    return 0;
}

void LHDirectoryTree::setDefaultViewTypeForNewDirectories(qint64) { }

bool LHDirectoryTree::shouldRestoreViewTypeWhenDirectoryChanges()
{
    return LHDirectoryStateRestore::shouldRestoreViewTypeWhenDirectoryChanges();
}

void LHDirectoryTree::setShouldRestoreViewTypeWhenDirectoryChanges(bool restore)
{
    LHDirectoryStateRestore::setShouldRestoreViewTypeWhenDirectoryChanges(restore);
}

// The directory tree's side of the search filter: the search text goes to the filter controller,
// and the controller's runs reach the owner and the views as updates marked as filtering, so
// that they can be told from changes on disk.

#include "LHDirectoryTree.h"

#include "LHFileURLImageBrowserItem_RootTreeItem.h"

namespace {

QVariantMap filterUpdateUserInfo()
{
    return {{QLatin1String(
                 LHDirectoryTreeWasUpdateNotificationPostedDueToFilterPredicateChangeUserInfoKey),
             true}};
}

} // namespace

void LHDirectoryTree::setSearchFilterString(const QString &searchFilterString)
{
    if (_filterContentsController)
        _filterContentsController->setSearchString(searchFilterString);
}

QString LHDirectoryTree::searchFilterString() const
{
    return _filterContentsController ? _filterContentsController->searchString() : QString();
}

bool LHDirectoryTree::areCurrentResultsFiltered() const
{
    return _filterContentsController && _filterContentsController->predicate() != nullptr;
}

void LHDirectoryTree::directoryTreeFilterContentsObjectWillFilter(
    LHDirectoryTreeFilterContentsController *)
{
    setIsFiltering(true);
    setIsProcessing(true);
    postNotification(LHDirectoryTreeWillBeginUpdatingNotification, filterUpdateUserInfo());
    if (LHDirectoryTreeDelegate *owner = delegate())
        owner->directoryTreeWillBeginUpdate(this);
}

void LHDirectoryTree::directoryTreeFilterContentsObjectDidFilter(
    LHDirectoryTreeFilterContentsController *)
{
    setIsFiltering(false);
    if (_rootItem)
        _rootItem->syncChildren();
    if (LHDirectoryTreeDelegate *owner = delegate())
        owner->directoryTreeDidUpdate(this, true);
    postNotification(LHDirectoryTreeDidFinishUpdatingNotification, filterUpdateUserInfo());
    doSetIsProcessingFlagToNoIfAllConditionsAreMetIfNotSetToYes();
}

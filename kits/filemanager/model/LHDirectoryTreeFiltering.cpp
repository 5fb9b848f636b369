// The directory tree's side of the search filter. (Simple bodies, to be completed.)

#include "LHDirectoryTree.h"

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
    return false;
}

void LHDirectoryTree::directoryTreeFilterContentsObjectWillFilter(
    LHDirectoryTreeFilterContentsController *)
{ }

void LHDirectoryTree::directoryTreeFilterContentsObjectDidFilter(
    LHDirectoryTreeFilterContentsController *)
{ }

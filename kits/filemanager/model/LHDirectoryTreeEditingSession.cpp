/*
 * Builds immutable, shared records of removed and added items and appends them to a list that is
 * emptied in one go.
 */
#include "LHDirectoryTreeEditingSession.h"

LHDirectoryTreeProcessedEventDuringEditingSession::Ptr
LHDirectoryTreeProcessedEventDuringEditingSession::eventWithRemovedItems(
    const LHFileURLImageBrowserItemArray &removedItems,
    const LHFileURLImageBrowserItemArray &addedItems,
    const LHFileURLImageBrowserItemPtr &parentItem, bool finishedFlag)
{
    return std::make_shared<LHDirectoryTreeProcessedEventDuringEditingSession>(
        removedItems, addedItems, parentItem, finishedFlag);
}

// Removed items come first here but added items first among the members; both share a type, so
// swapped arguments would still compile.
LHDirectoryTreeProcessedEventDuringEditingSession::
    LHDirectoryTreeProcessedEventDuringEditingSession(
        const LHFileURLImageBrowserItemArray &removedItems,
        const LHFileURLImageBrowserItemArray &addedItems,
        const LHFileURLImageBrowserItemPtr &parent, bool finishedFlag)
    : _finishedFlag(finishedFlag)
    , _addedItems(addedItems)
    , _removedItems(removedItems)
    , _parentItem(parent)
{ }

void LHDirectoryTreeAddedRemovedItemsGatheredDuringEditingSessionCacheTable::addEvent(
    const LHDirectoryTreeProcessedEventDuringEditingSession::Ptr &event)
{
    // A null event is dropped silently, leaving count() unchanged.
    if (event)
        _allEventsBacking.append(event);
}

void LHDirectoryTreeAddedRemovedItemsGatheredDuringEditingSessionCacheTable::removeAllEvents()
{
    // allEvents() returns a reference to this list, so a caller looping over it must finish or
    // copy it before clearing.
    _allEventsBacking.clear();
}

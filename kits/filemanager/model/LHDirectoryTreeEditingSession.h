// What a directory tree holds back while an inline rename is open in the list or column view:
// batches of a hard resync and children batches of file items, replayed in arrival order when
// the rename ends, so that rows do not move under the field being edited.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "LHFileURLImageBrowserItem.h"

#include <QList>

#include <memory>

// One held-back batch. A null parent item stands for the tree's root list.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHDirectoryTreeProcessedEventDuringEditingSession
{
public:
    using Ptr = std::shared_ptr<LHDirectoryTreeProcessedEventDuringEditingSession>;

    static Ptr eventWithRemovedItems(const LHFileURLImageBrowserItemArray &removedItems,
                                     const LHFileURLImageBrowserItemArray &addedItems,
                                     const LHFileURLImageBrowserItemPtr &parentItem,
                                     bool finishedFlag);
    LHDirectoryTreeProcessedEventDuringEditingSession(
        const LHFileURLImageBrowserItemArray &removedItems,
        const LHFileURLImageBrowserItemArray &addedItems,
        const LHFileURLImageBrowserItemPtr &parent, bool finishedFlag);

    bool finishedFlag() const { return _finishedFlag; }
    const LHFileURLImageBrowserItemArray &addedItems() const { return _addedItems; }
    const LHFileURLImageBrowserItemArray &removedItems() const { return _removedItems; }
    const LHFileURLImageBrowserItemPtr &parentItem() const { return _parentItem; }

private:
    bool _finishedFlag = false;
    LHFileURLImageBrowserItemArray _addedItems;
    LHFileURLImageBrowserItemArray _removedItems;
    LHFileURLImageBrowserItemPtr _parentItem;
};

using LHDirectoryTreeProcessedEventDuringEditingSessionArray =
    QList<LHDirectoryTreeProcessedEventDuringEditingSession::Ptr>;

// The held events in arrival order. Main thread.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT
    LHDirectoryTreeAddedRemovedItemsGatheredDuringEditingSessionCacheTable
{
public:
    LHDirectoryTreeAddedRemovedItemsGatheredDuringEditingSessionCacheTable() = default;

    void addEvent(const LHDirectoryTreeProcessedEventDuringEditingSession::Ptr &event);
    const LHDirectoryTreeProcessedEventDuringEditingSessionArray &allEvents() const
    {
        return _allEventsBacking;
    }
    const LHDirectoryTreeProcessedEventDuringEditingSessionArray &allEventsBacking() const
    {
        return _allEventsBacking;
    }
    void setAllEventsBacking(const LHDirectoryTreeProcessedEventDuringEditingSessionArray &events)
    {
        _allEventsBacking = events;
    }
    void removeAllEvents();
    qsizetype count() const { return _allEventsBacking.size(); }

private:
    LHDirectoryTreeProcessedEventDuringEditingSessionArray _allEventsBacking;
};

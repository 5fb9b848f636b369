// The part of a file item that only some items need (folders with children, items being copied
// into, alias folders), made on first use so that the other items stay small.
#pragma once

#include "LHFileURLImageBrowserItem.h"
#include "LHFileURLImageBrowserItemAliasDirectoryTracker.h"

#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/OperationQueue.h"

struct LHFileURLImageBrowserItem::ChildrenLoad
{
    std::shared_ptr<LHFileItemOrderedSet> childrenCache;
    std::weak_ptr<platform::Operation> loadingChildrenOperation;
    std::weak_ptr<platform::Operation> sortChildrenOperation;
    // Bumped whenever children work starts or is called off: a result of older work finds
    // itself outdated and is dropped.
    quint64 generation = 0;
    // The work of this generation: a load, resync or sort is under way.
    bool working = false;
};

struct LHFileURLImageBrowserItem::Extras
{
    QString cacheKey;
    double copyProgress = 0.0;
    platform::ObserverToken copyObserver;
    QUrl originalURLIfAliasDirectoryOrNil;
    std::shared_ptr<LHFileURLImageBrowserItemAliasDirectoryTracker> aliasDirectoryTracker;
    std::weak_ptr<LHFileURLImageBrowserItem> rootAliasDirectoryItemExpandedBackRef;
    std::weak_ptr<LHFileURLImageBrowserItemChildrenLoaderDelegate> childrenLoaderDelegate;
    ChildrenLoad children;
};

// What the icon view and pane tests share: a folder of real files, the delayed performs an object
// has pending (so that a delay is checked, and its end brought forward, without waiting), and
// waiting for a grid to show a folder's items.
#pragma once

#include "support/TestFolder.h"
#include "support/Wait.h"

#include "filemanager/iconflow/LHFileManagerImageBrowserViewController.h"

#include <QTimer>

namespace fixtures {

// The delayed performs `owner` has waiting, soonest first.
inline QList<QTimer *> pendingPerforms(QObject *owner)
{
    QList<QTimer *> timers;
    if (!owner)
        return timers;
    for (QTimer *timer : owner->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly))
        if (timer->isActive() && timer->property("_qb_delayed_perform").toBool())
            timers.append(timer);
    std::sort(timers.begin(), timers.end(),
              [](QTimer *a, QTimer *b) { return a->remainingTime() < b->remainingTime(); });
    return timers;
}

// The intervals (ms) of the pending performs of `owner`.
inline QList<int> pendingPerformIntervals(QObject *owner)
{
    QList<int> intervals;
    for (QTimer *timer : pendingPerforms(owner))
        intervals.append(timer->interval());
    return intervals;
}

// Runs the pending performs of `owner` now, in order, and serves events until they ran.
inline bool runPendingPerforms(QObject *owner)
{
    const QList<QTimer *> timers = pendingPerforms(owner);
    for (QTimer *timer : timers)
        timer->start(0);
    return waitUntil([&] { return pendingPerforms(owner).isEmpty(); });
}

// The grid of `controller` shows `count` items and the tree's scan is over.
inline bool waitForItems(LHFileManagerImageBrowserViewController *controller, qint64 count)
{
    return waitUntil([&] {
        const LHDirectoryTree::Ptr tree = controller->fileTree();
        LHImageBrowserCollectionView *grid = controller->imageBrowserView();
        return tree && grid && !tree->isProcessing() && tree->countOfItemsInRoot() == count &&
            grid->numberOfItemsInSection(0) == count;
    });
}

} // namespace fixtures

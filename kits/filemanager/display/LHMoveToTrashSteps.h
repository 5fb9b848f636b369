// The steps every view takes to move items to the trash: each item is trashed as it is, items on
// a volume without a trash are offered for deletion at once through the controller, an item
// already gone counts as removed, one undo group is registered when every item went to the
// trash, the sound plays when anything did. What stays behind is reported in one alert. The
// views then remove the items from their own rows and announce them.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "platform/runtime/Error.h"

#include <QList>
#include <QUrl>

#include <utility>

class LHBaseDirectoryDisplayViewController;

struct LHMoveToTrashOutcome
{
    // Trashed, deleted through the fallback or already missing, in the order given.
    QList<QUrl> removedURLs;
    bool trashedSomething = false;
    // Items that stayed, with the reason.
    QList<std::pair<QUrl, platform::Error>> stayed;
};

LHFILEMANAGERAPPLICATIONKIT_EXPORT LHMoveToTrashOutcome
lhfm_moveURLsToTheTrash(LHBaseDirectoryDisplayViewController *controller, const QList<QUrl> &urls);

// One beep and one alert naming every item that stayed and why; nothing for none.
LHFILEMANAGERAPPLICATIONKIT_EXPORT void
lhfm_reportItemsThatStayedOutOfTheTrash(LHBaseDirectoryDisplayViewController *controller,
                                        const QList<std::pair<QUrl, platform::Error>> &stayed);

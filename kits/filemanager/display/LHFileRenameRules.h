// What an in-place rename of one item does with the typed title: the name rules and the extension
// rules every display controller follows, so that the icon, list and column views agree.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "filemanager/model/LHFileURLImageBrowserItem.h"

#include <QString>
#include <QUrl>

class LHControlViewController;

struct LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileRenamePlan
{
    enum class Kind {
        // Same, empty or blank title: nothing happens.
        Nothing,
        // A name that would hide the file.
        LeadingDot,
        // A name the file system cannot hold.
        InvalidName,
        // Rename to `destination` with `hideExtension`.
        RenameNow,
        // The extension changes: ask, then `keepDestination`/`keepHideExtension` for the first
        // answer or `useDestination` (extension shown) for the second.
        AskAboutExtension,
    };
    Kind kind = Kind::Nothing;
    QUrl destination;
    bool hideExtension = false;
    QString oldExtension;
    QString newExtension;
    QUrl keepDestination;
    bool keepHideExtension = false;
    QUrl useDestination;
};

// A name the file system cannot hold, the two directory entries among them.
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool lhfm_isInvalidFileName(const QString &name);

LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileRenamePlan
lhfm_planRenameOfItemToTitle(const LHFileURLImageBrowserItemPtr &item, const QString &title);

// Beeps and shows the alert of a refused plan (LeadingDot, InvalidName); false for the others.
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool
lhfm_alertForRefusedRenamePlan(const LHFileRenamePlan &plan, LHControlViewController *controller);

// The alert of a rename onto a name that is taken, naming the destination's file name or the
// given name.
LHFILEMANAGERAPPLICATIONKIT_EXPORT void
lhfm_alertRenameNameTaken(const QUrl &destination, LHControlViewController *controller);
LHFILEMANAGERAPPLICATIONKIT_EXPORT void
lhfm_alertRenameNameTaken(const QString &name, LHControlViewController *controller);

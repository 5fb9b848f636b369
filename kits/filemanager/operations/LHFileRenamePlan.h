// What an in-place rename of one item does with the typed title: the name rules and the extension
// rules every view and the rename itself follow, so that the icon, list and column views agree.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "filemanager/model/LHFileURLImageBrowserItem.h"

#include <QString>
#include <QUrl>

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
    // Where a rename puts the item and whether its extension is hidden there.
    struct Choice
    {
        QUrl destination;
        bool hideExtension = false;
    };

    Kind kind = Kind::Nothing;
    QUrl destination;
    bool hideExtension = false;
    QString oldExtension;
    QString newExtension;
    QUrl keepDestination;
    bool keepHideExtension = false;
    QUrl useDestination;

    // The rename of a RenameNow plan; of an AskAboutExtension plan, the one the answer picks.
    Choice choice(bool useNewExtension = false) const;
};

// A name the file system cannot hold, the two directory entries among them.
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool lhfm_isInvalidFileName(const QString &name);

LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileRenamePlan
lhfm_planRenameOfItemToTitle(const LHFileURLImageBrowserItemPtr &item, const QString &title);

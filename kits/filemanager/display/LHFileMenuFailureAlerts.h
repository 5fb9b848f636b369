// What the user is told when a command of the item menu could not do its work in the background,
// where no caller is left to hear of it: the alert names the command and the files, and says why.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "platform/desktop/Applications.h"
#include "platform/runtime/Error.h"

#include <QList>
#include <QUrl>

// The items a command could not do its work on, and the first one's reason, gathered for one
// alert.
struct LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileMenuFailures
{
    QList<QUrl> items;
    platform::Error reason;

    // Counts the item at `url` as failed when `error` is set.
    void note(const QUrl &url, const platform::Error &error);
};

// Make Alias made no alias of the failed items.
LHFILEMANAGERAPPLICATIONKIT_EXPORT void lhfm_alertAliasesNotMade(const LHFileMenuFailures &failed);

// The tag chooser's tags could not be written to the failed items.
LHFILEMANAGERAPPLICATIONKIT_EXPORT void lhfm_alertTagsNotSet(const LHFileMenuFailures &failed);

// Open With could not open the items at `urls` in `application`.
LHFILEMANAGERAPPLICATIONKIT_EXPORT void
lhfm_alertCannotOpenWith(const platform::ApplicationInfo &application, const QList<QUrl> &urls,
                         const platform::Error &reason);

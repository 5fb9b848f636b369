// What the user is told when a command of the item menu could not do its work in the background,
// where no caller is left to hear of it: the alert names the command and the files, and says why.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "platform/desktop/Applications.h"
#include "platform/runtime/Error.h"

#include <QList>
#include <QUrl>

// Make Alias made no alias of the items at `failed`; `reason` is the first failure's error.
LHFILEMANAGERAPPLICATIONKIT_EXPORT void lhfm_alertAliasesNotMade(const QList<QUrl> &failed,
                                                                 const platform::Error &reason);

// The tag chooser's tags could not be written to the items at `failed`.
LHFILEMANAGERAPPLICATIONKIT_EXPORT void lhfm_alertTagsNotSet(const QList<QUrl> &failed,
                                                             const platform::Error &reason);

// Open With could not open the items at `urls` in `application`.
LHFILEMANAGERAPPLICATIONKIT_EXPORT void
lhfm_alertCannotOpenWith(const platform::ApplicationInfo &application, const QList<QUrl> &urls,
                         const platform::Error &reason);

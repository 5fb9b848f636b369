// Why an item may not take the place of another: replacing trashes the old item, and when that
// is the moving item itself or a folder holding it, the moving item (and whatever else the
// folder holds) would go to the trash with it. Used by copies and moves alike.
#pragma once

#include "platform/runtime/Error.h"

#include <QString>
#include <QUrl>

namespace lhfmk_replace {

// The error that refuses replacing the item at `existing` with `source`, or a null error when
// `existing` is neither `source` itself nor a folder holding it. `destination` is the URL the
// error names.
platform::Error refusalToReplace(const QString &existing, const QString &source,
                                 const QUrl &destination);

} // namespace lhfmk_replace

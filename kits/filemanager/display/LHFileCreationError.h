// Why a creation on a worker queue (a new folder, alias or document) made nothing in a folder,
// when the creating helper does not say: the folder's own access error, else an I/O error.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "platform/runtime/Error.h"

#include <QUrl>

LHFILEMANAGERAPPLICATIONKIT_EXPORT platform::Error lhfm_creationErrorForFolder(const QUrl &folder);

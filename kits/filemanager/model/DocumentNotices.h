// Notices that the documents of the built-in editors send when their file got a new name or
// vanished, so that folder views can follow them. The document classes call the helpers.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include <QUrl>

inline constexpr const char
    *LHNSDocumentControllerDetectedDeletedDocumentFileOnRemovalNotification =
        "LHNSDocumentControllerDetectedDeletedDocumentFileOnRemovalNotification";
inline constexpr const char
    *LHNSDocumentControllerFileURLForDeletedDocumentFileRemovalNotificationUserInfoKey =
        "LHNSDocumentControllerFileURLForDeletedDocumentFileRemovalNotificationUserInfoKey";
inline constexpr const char *LHNSDocumentWasRenamedNotification =
    "LHNSDocumentWasRenamedNotification";
inline constexpr const char *LHNSDocumentOldURLUserInfoKey = "LHNSDocumentOldURLUserInfoKey";
inline constexpr const char *LHNSDocumentNewURLUserInfoKey = "LHNSDocumentNewURLUserInfoKey";

// After a document moved successfully from `oldUrl` to `newUrl`: posts
// LHNSDocumentWasRenamedNotification with the document as object. The new URL gets a trailing
// slash when the old one had it (a folder-like document stays a folder URL); an empty URL is
// left out of the user info. Callers skip it when the move failed.
LHFILEMANAGERAPPLICATIONKIT_EXPORT void
lhfmk_postDocumentWasRenamed(const void *document, const QUrl &oldUrl, const QUrl &newUrl);

// After a document was closed: when its file was ubiquitous (kept in a cloud store), checks two
// seconds later on the main thread whether the file is gone, and if so posts
// LHNSDocumentControllerDetectedDeletedDocumentFileOnRemovalNotification with the URL. Nothing
// is ubiquitous on this system yet, so callers pass false. Main thread only.
LHFILEMANAGERAPPLICATIONKIT_EXPORT void lhfmk_noteDocumentRemoved(const QUrl &fileUrl,
                                                                  bool isUbiquitous);

// Quick file operations that several parts of the browser share: a synchronous move of items into
// a folder, replacing an existing item by a moved one, new folders, new empty text documents,
// numbered moves and aliases. Every call works on the caller's thread, touches no widget (beyond
// a beep) and posts no simulated file-system events: the callers do that.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"
#include "platform/runtime/Error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

// Gets (old location, null error) for a moved item, (the item's URL, the error) for one that
// could not be moved.
using LHMoveItemsErrorBlock = std::function<void(const QUrl &url, const platform::Error &error)>;
// Gets (the new document's URL, null error) or (empty URL, the error).
using LHCreateDocumentCompletionBlock =
    std::function<void(const QUrl &url, const platform::Error &error)>;

// Moves each item into `directory`, in order, never replacing anything, and reports each one
// through `errorBlock` (may be empty). Every item is attempted whatever became of the others.
LHFILEMANAGERAPPLICATIONKIT_EXPORT void
moveItemsAtURLsToDirectory(const QList<QUrl> &urls, const QUrl &directory,
                           const LHMoveItemsErrorBlock &errorBlock);

// Moves `file` into `directory` in place of the item named `name` there (the file's own name when
// empty), which goes to the trash. Whatever fails, both items still exist afterwards: the moving
// item where it was, the old item where it was. Beeps when the moving item cannot be taken or the
// old item cannot be trashed. Refuses (beeps, sets `refusal` where given) when the old item is the
// moving item itself or a folder holding it.
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool
handleErrorFileAlreadyExistsInDirectoryByReplacingItWithFile(const QUrl &directory,
                                                             const QUrl &file,
                                                             const QString &name = QString(),
                                                             platform::Error *refusal = nullptr);

// Creates an empty "Untitled" document (then "Untitled 2", ...) in `directory`. `type` is "txt",
// "rtf", "rtfd" or "md" in any case, or the type table's name or MIME name of plain text, RTF,
// RTFD or Markdown. The completion runs before the call returns; for an unsupported type it
// never runs (the call logs and beeps).
LHFILEMANAGERAPPLICATIONKIT_EXPORT void
createNewTextDocumentOfTypeInDirectory(const QString &type, const QUrl &directory,
                                       const LHCreateDocumentCompletionBlock &completionBlock);

// What the new documents hold: the empty RTF text (also inside an RTFD package) and the name
// of the text file in the package.
LHFILEMANAGERAPPLICATIONKIT_EXPORT QByteArray lhfmak_emptyRichTextDocumentData();
LHFILEMANAGERAPPLICATIONKIT_EXPORT QString lhfmak_richTextDirectoryDocumentContentsName();

// Moves the item into `directory` under its own name or the first free numbered one ("report
// 1.pdf", "report 2.pdf", ...). Answers where it went; empty on any failure but a name clash,
// with the failure in `error` when given.
LHFILEMANAGERAPPLICATIONKIT_EXPORT QUrl
appendingNumberIfOriginalFilenameAlreadyExists_moveItemAtURLToDirectory(
    const QUrl &item, const QUrl &directory, platform::Error *error = nullptr);

// New folders: "untitled folder", "untitled folder 2", ... or the given base name numbered the
// same way. Answer the folder's URL with a trailing slash; empty on any failure but a name clash.
LHFILEMANAGERAPPLICATIONKIT_EXPORT QUrl createNewUntitledFolderInDirectory(const QUrl &directory);
LHFILEMANAGERAPPLICATIONKIT_EXPORT QUrl
createNewFolderWithBaseNameInDirectory(const QString &baseName, const QUrl &directory);
LHFILEMANAGERAPPLICATIONKIT_EXPORT QUrl
lhfmak_doCreateDirectoryWithBaseNameInDirectoryNumberToAppend(const QString &baseName,
                                                              const QUrl &directory,
                                                              qint64 numberToAppend);

// Makes an alias (a symbolic link to the item's absolute path) beside the item: "Report alias",
// then "Report alias 1", ... Answers the link's URL; empty on failure, with `error` (when given)
// saying why.
LHFILEMANAGERAPPLICATIONKIT_EXPORT QUrl
createNewAliasFileForFileURL(const QUrl &item, platform::Error *error = nullptr);

// For tests: while set, called with the parked moving item's path just before the last step of a
// replace (putting it in place); answering false makes that step fail. Empty restores the step.
LHFILEMANAGERAPPLICATIONKIT_EXPORT void
lhfmak_setReplaceFinalStepHookForTesting(std::function<bool(const QString &parkedPath)> hook);

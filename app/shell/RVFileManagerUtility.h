// The program's standard folders: the user's Documents folder, the container folder for the
// program's own documents inside it, and the program's data folder. Safe on any thread.
#pragma once

#include <QUrl>

// The folder name of the program's own documents, inside the user's Documents folder.
inline constexpr const char *RVJunkDrawerContainerFolderName = "Quillbox";
// The program's data folder is named after the program's identifier.
inline constexpr const char *RVApplicationIdentifier = "Penwick-Works-Inc.QuillboxPlus";

class RVFileManagerUtility
{
public:
    RVFileManagerUtility() = delete;

    // The user's Documents folder (with a trailing slash); empty when there is none.
    static QUrl documentsDirectoryURL();
    // The container folder in the Documents folder, created (with the folders above it) on
    // every call. A folder that cannot be made is not reported: the URL is answered anyway and
    // the failure shows when the caller uses it. Empty only when there is no Documents folder.
    static QUrl junkDrawerContainerDirectory();
    // The program's folder in the user's data folder, created with the folders above it. When it
    // cannot be made, the error is shown to the user (on the main thread) and the answer is empty.
    static QUrl applicationSupportDirectory();
};

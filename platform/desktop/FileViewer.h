// Showing files in the desktop's file manager through its org.freedesktop.FileManager1 service;
// when no file manager answers, the folder is opened with the default application for folders.
#pragma once

#include "lhplatform_export.h"
#include "platform/runtime/Error.h"

#include <QList>
#include <QUrl>

#include <functional>

namespace platform {

inline constexpr const char *FileManagerService = "org.freedesktop.FileManager1";
inline constexpr const char *FileManagerPath = "/org/freedesktop/FileManager1";
inline constexpr const char *FileManagerInterface = "org.freedesktop.FileManager1";

// Call on the main thread. Each returns at once; the completion runs later on the main thread,
// with a null error when the file manager took the request or the fallback application was
// started. An empty list does nothing and completes without error. Without a completion, a
// failure is told to the user in an alert that names the items.
class LHPLATFORM_EXPORT FileViewer
{
public:
    using Completion = std::function<void(const Error &error)>;

    // The file manager's properties windows of the items; fallback: their folders.
    static void showItemProperties(const QList<QUrl> &urls, Completion completion = {});
    // The items' folders with the items selected; fallback: their folders.
    static void showItems(const QList<QUrl> &urls, Completion completion = {});
    // The folders themselves; fallback: the same folders.
    static void showFolders(const QList<QUrl> &urls, Completion completion = {});
};

} // namespace platform

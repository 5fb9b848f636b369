// Icons for files and file types from the icon theme, by the names the shared MIME database
// gives. Built on the main thread and cached by icon name.
#pragma once

#include "lhplatform_export.h"

#include <QIcon>
#include <QString>
#include <QStringList>

namespace platform {

// Main thread only (QIcon is a GUI object).
class LHPLATFORM_EXPORT FileIcons
{
public:
    // Folders (and links to folders) get "folder"; files the icon of their type by name, so
    // that no file is read.
    static QIcon iconForFile(const QString &path);
    // The type's own icon, else its generic one; an unknown type gets the generic file icon.
    static QIcon iconForMimeType(const QString &mimeType);

    // A bare X server sets no icon theme and Qt then finds no file-type icons: the XDG icon
    // folders are added to the search paths, and when the current theme is unset, "hicolor" or
    // not installed, the first installed of these is set. Setting them drops what the toolkit
    // has read of the themes, so the program does it before any icon is looked up: at the start,
    // on the worker that reads the theme before the main thread looks up an icon.
    static QStringList preferredThemes();
    static void ensureIconTheme();
};

} // namespace platform

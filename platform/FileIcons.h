// Icons of files by their type, from the desktop's icon theme: the MIME type's icon, else its
// generic icon, else a generic file icon; folders get "folder". Images are made on the main
// thread (the icon theme lives there) and kept by icon name and size, so each is made once.
#pragma once

#include "lhplatform_export.h"

#include <QImage>
#include <QMimeType>
#include <QString>
#include <QStringList>

namespace platform {

class LHPLATFORM_EXPORT FileIcons
{
public:
    // Theme icon names to try for the file at `path`, best first. Any thread.
    static QStringList iconNamesForFile(const QString &path);
    static QStringList iconNamesForMimeType(const QMimeType &type);

    // The first of `names` the theme has, as a `size` × `size` image; null when the theme has
    // none of them. Any thread: off the main thread a missing image is made by the main thread
    // while the caller waits, so the main thread must never wait for such a caller.
    static QImage image(const QStringList &names, int size);
    static QImage imageForFile(const QString &path, int size);
    static QImage imageForMimeType(const QMimeType &type, int size);

    // Outside a desktop (no theme set, as on the offscreen platform), picks an installed theme
    // and the standard search folders. Main thread; done by the first image() as well.
    static void ensureTheme();
};

} // namespace platform

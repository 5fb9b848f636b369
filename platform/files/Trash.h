// The freedesktop trash: the home trash for items on the home file system, a trash at the top
// of any other file system ("$topdir/.Trash/$uid" where an administrator made a sticky
// ".Trash", else "$topdir/.Trash-$uid"). Trashing answers where the item now lies, so that it
// can be put back.
#pragma once

#include "lhplatform_export.h"
#include "platform/runtime/Error.h"

#include <QString>

namespace platform {

class LHPLATFORM_EXPORT Trash
{
public:
    // Moves the item into the trash of its file system and answers its path there. A clash of
    // names gets a new unique name, and a name too long to sit beside its info file is cut short
    // there (the info file keeps the whole path). FeatureUnsupportedError (3328) when no trash
    // can be used.
    static QString trashItem(const QString &path, Error *error = nullptr);

    // Moves a trashed item back to the path it had, never replacing anything there, and removes
    // its info file. Answers the restored path. An info file in a volume's trash whose path is
    // absolute or climbs out of the volume is refused (FileReadCorruptFileError).
    static QString putBack(const QString &trashedPath, Error *error = nullptr);

    // The path a trashed item had, from its info file; empty when unknown.
    static QString originalPath(const QString &trashedPath, Error *error = nullptr);

    // "$XDG_DATA_HOME/Trash" (~/.local/share/Trash); it need not exist yet.
    static QString homeTrashPath();
};

} // namespace platform

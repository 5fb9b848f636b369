// File types as MIME types from the shared MIME database, with conformance as MIME inheritance,
// and a small table of the type names that the rest of the system tests against ("image",
// "archive", "jpeg", ...).
#pragma once

#include "lhplatform_export.h"

#include <QString>
#include <QStringList>

namespace platform {

class LHPLATFORM_EXPORT FileTypes
{
public:
    // The MIME type that the extension (without its dot) stands for; empty when none is known.
    static QString typeNameForExtension(const QString &extension);
    // Whether the extension is declared: known to the database by a glob, or one of our own
    // document types.
    static bool isDeclaredExtension(const QString &extension);
    // The MIME type of the item at `path`, by name and, where the name is unclear, by content.
    // Folders are "inode/directory".
    static QString typeNameForFile(const QString &path);

    // Whether `mimeName` is `typeName` or derives from it. `typeName` is either one of the table
    // names (tableTypeNames()) or a MIME name.
    static bool conformsTo(const QString &mimeName, const QString &typeName);

    static QStringList tableTypeNames();
};

} // namespace platform

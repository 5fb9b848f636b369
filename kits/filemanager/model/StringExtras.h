// String rules of file names: the extension that counts as one, white-space-only names, and the
// colon/slash mapping of display names.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include <QString>

// The path extension (after the last "." of the last path component) when the system declares a
// type for it; "" otherwise.
LHFILEMANAGERAPPLICATIONKIT_EXPORT QString validPathExtension(const QString &string);
// The string without its extension, or unchanged when the extension is not a valid one.
LHFILEMANAGERAPPLICATIONKIT_EXPORT QString
stringByDeletingValidPathExtension(const QString &string);
// Nothing left after trimming white space and line breaks ("" counts).
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool isStringAllWhitespace(const QString &string);
// The MIME type of the string's path extension; empty when there is none.
LHFILEMANAGERAPPLICATIONKIT_EXPORT QString
uniformTypeIdentifierFromFileExtension(const QString &string);

// Pure string mappings; file names on Linux are stored as shown, so no path of ours goes through
// them.
LHFILEMANAGERAPPLICATIONKIT_EXPORT QString
filenameStringByEscapingSlashWithColon(const QString &string);
LHFILEMANAGERAPPLICATIONKIT_EXPORT QString
filenameStringForUserInterfaceByReplacingColonsWithSlashes(const QString &string);

// Internal: the extension of the last path component, "" when it has none; a name that only begins
// with
// "." has none.
QString lhfmk_pathExtension(const QString &string);

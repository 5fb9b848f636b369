/*
 * Treats names purely as text: the extension is located by position inside the last path
 * component, and the platform's file types then say whether it is a declared one. The other
 * extension functions all build on lhfmk_pathExtension(), so they agree on where an extension
 * starts.
 */
#include "StringExtras.h"

#include "platform/files/FileTypes.h"
#include "platform/files/Paths.h"

namespace {

// The bounds of the last path component, trailing slashes left out.
void lastComponentBounds(const QString &string, qsizetype *begin, qsizetype *end)
{
    *end = platform::pathWithoutTrailingSlashesView(string).size();
    *begin = string.lastIndexOf(QLatin1Char('/'), *end - 1) + 1;
    // With an end of 0 the search starts at -1, which Qt takes as the last character, so a slash
    // found there could put begin past end.
    if (*begin > *end)
        *begin = *end;
}

} // namespace

QString lhfmk_pathExtension(const QString &string)
{
    qsizetype begin = 0;
    qsizetype end = 0;
    lastComponentBounds(string, &begin, &end);
    const qsizetype dot = string.lastIndexOf(QLatin1Char('.'), end - 1);
    // For "a/b.tar.gz/" the bounds are 2 and 10 and the dot is at 7, giving "gz". A dot at begin
    // (".bashrc"), before it (in a parent folder) or at the very end ("name.") gives no extension.
    if (dot <= begin || dot >= end - 1)
        return {};
    return string.mid(dot + 1, end - dot - 1);
}

QString validPathExtension(const QString &string)
{
    const QString extension = lhfmk_pathExtension(string);
    return platform::FileTypes::isDeclaredExtension(extension) ? extension
                                                               : QString(QLatin1String(""));
}

QString stringByDeletingValidPathExtension(const QString &string)
{
    const QString extension = validPathExtension(string);
    if (extension.isEmpty())
        return string;
    qsizetype begin = 0;
    qsizetype end = 0;
    lastComponentBounds(string, &begin, &end);
    // The extra 1 is the dot. Trailing slashes go too: "photo.jpg/" has end 9, so 9 - 3 - 1 leaves
    // "photo".
    return string.left(end - extension.size() - 1);
}

bool isStringAllWhitespace(const QString &string)
{
    return string.trimmed().isEmpty();
}

QString uniformTypeIdentifierFromFileExtension(const QString &string)
{
    return platform::FileTypes::typeNameForExtension(lhfmk_pathExtension(string));
}

QString filenameStringByEscapingSlashWithColon(const QString &string)
{
    if (!string.contains(QLatin1Char('/')))
        return string;
    QString escaped = string;
    return escaped.replace(QLatin1Char('/'), QLatin1Char(':'));
}

QString filenameStringForUserInterfaceByReplacingColonsWithSlashes(const QString &string)
{
    QString shown = string;
    return shown.replace(QLatin1Char(':'), QLatin1Char('/'));
}

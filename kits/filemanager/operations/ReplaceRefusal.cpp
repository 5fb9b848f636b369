#include "ReplaceRefusal_p.h"

#include "platform/files/FileIdentity.h"
#include "platform/files/FileNames.h"
#include "platform/files/Paths.h"

#include <QCoreApplication>

namespace lhfmk_replace {
namespace {

// Whether the item at `existing` is the source itself or a folder that holds it: trashing it
// for a replace would take the source along.
bool holdsOrIsSource(const QString &existing, const QString &source)
{
    const platform::FileIdentity existingId = platform::FileIdentity::ofItem(existing);
    if (!existingId.isValid())
        return false;
    if (platform::FileIdentity::ofItem(source) == existingId)
        return true;
    // Every folder on the way to the source, as written and as resolved.
    for (const QString &start :
         {platform::cleanAbsolutePath(source), platform::canonicalItemPath(source)}) {
        QString path = platform::pathWithoutTrailingSlashes(start);
        while (!path.isEmpty()) {
            const QString parent = platform::parentPath(path);
            if (parent.isEmpty() || parent == path)
                break;
            if (platform::FileIdentity::ofTarget(parent) == existingId)
                return true;
            path = parent;
        }
    }
    return false;
}

} // namespace

platform::Error refusalToReplace(const QString &existing, const QString &source,
                                 const QUrl &destination)
{
    if (!holdsOrIsSource(existing, source))
        return {};
    // The copier's own words, wherever the refusal comes from.
    const QString description =
        platform::FileIdentity::ofItem(existing) == platform::FileIdentity::ofItem(source)
        ? QCoreApplication::translate("LHFileManager", "“%1” can't replace itself.")
              .arg(platform::displayFileName(platform::lastPathComponent(existing)))
        : QCoreApplication::translate("LHFileManager",
                                      "“%1” can't replace the folder that holds it.")
              .arg(platform::displayFileName(platform::lastPathComponent(source)));
    return platform::Error(QString::fromLatin1(platform::CocoaErrorDomain),
                           platform::FileWriteUnknownError, description,
                           {{QString::fromLatin1(platform::FilePathErrorKey), existing},
                            {QString::fromLatin1(platform::URLErrorKey), destination}});
}

} // namespace lhfmk_replace

#include "LHIBVKFileMetadata.h"

#include "platform/files/FileFacts.h"

#include <QString>

namespace lhibvk {

FileMetadata readFileMetadata(const QString &path)
{
    // Folder URLs end with a slash; the facts are those of the folder itself.
    QString cleanPath = path;
    while (cleanPath.size() > 1 && cleanPath.endsWith(QLatin1Char('/')))
        cleanPath.chop(1);
    FileMetadata metadata;
    if (cleanPath.isEmpty() || !platform::FileFacts::read(cleanPath).exists())
        return metadata;
    metadata.tagNames = platform::FileFacts::tags(cleanPath);
    metadata.isHidden = platform::FileFacts::shared().isHidden(cleanPath);
    return metadata;
}

} // namespace lhibvk

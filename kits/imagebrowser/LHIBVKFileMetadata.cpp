#include "LHIBVKFileMetadata.h"

#include "platform/files/FileFacts.h"
#include "platform/files/Paths.h"

#include <QString>

namespace lhibvk {

FileMetadata readFileMetadata(const QString &path)
{
    // Folder URLs end with a slash; the facts are those of the folder itself.
    const QString cleanPath = platform::pathWithoutTrailingSlashes(path);
    FileMetadata metadata;
    if (cleanPath.isEmpty() || !platform::FileFacts::read(cleanPath).exists())
        return metadata;
    metadata.tagNames = platform::FileFacts::tags(cleanPath);
    metadata.isHidden = platform::FileFacts::shared().isHidden(cleanPath);
    return metadata;
}

} // namespace lhibvk

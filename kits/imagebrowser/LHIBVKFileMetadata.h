// The two facts a grid cell shows of its file besides the name: its tag names and whether it is
// hidden. Reads the disk: call off the main thread.
#pragma once

#include <QStringList>

#include <optional>

class QString;

namespace lhibvk {

struct FileMetadata
{
    std::optional<QStringList> tagNames;
    std::optional<bool> isHidden;
};

// Both facts are absent when there is no file at `path`.
FileMetadata readFileMetadata(const QString &path);

} // namespace lhibvk

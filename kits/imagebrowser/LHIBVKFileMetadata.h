// The two facts a grid cell shows of its file besides the name: the tag names, from the
// "user.xdg.tags" extended attribute other file managers write, and whether the file is hidden
// (its name begins with a period or its folder's .hidden file lists it). Reads the disk: call
// off the main thread.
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

// Both facts are absent when the file cannot be looked at.
FileMetadata readFileMetadata(const QString &path);
// The comma-separated tag names of the attribute's value.
QStringList parseTagNames(const QByteArray &value);

} // namespace lhibvk

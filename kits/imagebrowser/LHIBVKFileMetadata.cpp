#include "LHIBVKFileMetadata.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace lhibvk {

namespace {

constexpr const char *TagsAttributeName = "user.xdg.tags";
// Tag lists are short; a larger value is not a tag list.
constexpr ssize_t MaximumTagsAttributeSize = 64 * 1024;
// A .hidden file lists names; one much larger than this is not read.
constexpr qint64 MaximumHiddenFileSize = 1024 * 1024;

std::optional<QStringList> readTagNames(const QByteArray &path)
{
    QByteArray value(4096, Qt::Uninitialized);
    ssize_t size = getxattr(path.constData(), TagsAttributeName, value.data(), value.size());
    if (size < 0 && errno == ERANGE) {
        size = getxattr(path.constData(), TagsAttributeName, nullptr, 0);
        if (size < 0 || size > MaximumTagsAttributeSize)
            return std::nullopt;
        value.resize(size);
        size = getxattr(path.constData(), TagsAttributeName, value.data(), value.size());
    }
    if (size < 0)
        return errno == ENODATA || errno == ENOTSUP ? std::optional<QStringList>(QStringList())
                                                    : std::nullopt;
    value.resize(size);
    return parseTagNames(value);
}

bool isListedInHiddenFile(const QString &path)
{
    const QFileInfo info(path);
    QFile hiddenFile(info.path() + QStringLiteral("/.hidden"));
    if (hiddenFile.size() > MaximumHiddenFileSize || !hiddenFile.open(QIODevice::ReadOnly))
        return false;
    const QString name = info.fileName();
    while (!hiddenFile.atEnd()) {
        const QByteArray line = hiddenFile.readLine();
        if (QString::fromUtf8(line).chopped(line.endsWith('\n') ? 1 : 0) == name)
            return true;
    }
    return false;
}

} // namespace

QStringList parseTagNames(const QByteArray &value)
{
    QStringList names;
    const QList<QByteArray> parts = value.split(',');
    for (const QByteArray &part : parts) {
        const QString name = QString::fromUtf8(part).trimmed();
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

FileMetadata readFileMetadata(const QString &path)
{
    FileMetadata metadata;
    QString cleanPath = path;
    while (cleanPath.size() > 1 && cleanPath.endsWith(QLatin1Char('/')))
        cleanPath.chop(1);
    const QByteArray encoded = QFile::encodeName(cleanPath);
    struct stat status;
    if (cleanPath.isEmpty() || stat(encoded.constData(), &status) != 0)
        return metadata;
    metadata.tagNames = readTagNames(encoded);
    if (!metadata.tagNames)
        return FileMetadata();
    const QString name = QFileInfo(cleanPath).fileName();
    metadata.isHidden = name.startsWith(QLatin1Char('.')) || isListedInHiddenFile(cleanPath);
    return metadata;
}

} // namespace lhibvk

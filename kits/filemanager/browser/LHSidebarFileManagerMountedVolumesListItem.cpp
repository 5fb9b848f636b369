#include "LHSidebarFileManagerMountedVolumesListItem.h"

#include "LHSidebarFileManagerFavoritesListSection.h"
#include "LHSidebarOutlineCellView.h"

#include "platform/files/FileNames.h"

#include <QDir>
#include <QStorageInfo>

#include <sys/statvfs.h>

namespace {

const QString &LHOpticalDiscFileSystemType()
{
    static const QString type = QStringLiteral("udf");
    return type;
}

QString yesOrNo(bool flag)
{
    return flag ? QStringLiteral("YES") : QStringLiteral("NO");
}

} // namespace

LHSidebarFileManagerMountedVolumesListItem::Facts
LHSidebarFileManagerMountedVolumesListItem::factsForVolume(const platform::VolumeInfo &volume)
{
    Facts facts;
    // What the volume service knows holds even when the file system cannot be asked.
    facts.isRemovable = volume.isRemovable;
    facts.isUnmountable =
        volume.canUnmount || volume.canEject || volume.isRemovable || !volume.isInternal;
    if (volume.rootPath.isEmpty())
        return facts;
    // QStorageInfo looks a path up by its text: a mount point whose name is not UTF-8 would be
    // taken for another one. Its own bytes tell whether it is writable; its type stays unknown.
    if (platform::hasUndecodableBytes(volume.rootPath)) {
        struct statvfs fileSystem;
        if (::statvfs(platform::encodeFileName(volume.rootPath).constData(), &fileSystem) == 0)
            facts.isWritable = !(fileSystem.f_flag & ST_RDONLY);
        return facts;
    }
    // own path: a mount point whose name is plain text
    const QStorageInfo storage(volume.rootPath);
    if (!storage.isValid() ||
        QDir::cleanPath(storage.rootPath()) != QDir::cleanPath(volume.rootPath))
        return facts;
    facts.isWritable = !storage.isReadOnly();
    facts.fileSystemType = QString::fromUtf8(storage.fileSystemType());
    facts.description = facts.fileSystemType;
    return facts;
}

LHSidebarFileManagerMountedVolumesListItem::LHSidebarFileManagerMountedVolumesListItem(
    const QUrl &fileURL, const QString &localizedVolumeName, const Facts &facts)
    : _facts(facts)
    , _fileURL(fileURL)
    , _localizedVolumeName(localizedVolumeName)
{ }

QString LHSidebarFileManagerMountedVolumesListItem::description() const
{
    return QStringLiteral("Volume URL: %1\nRemoveable: %2\nWritable: %3\nUnmountable: %4\n"
                          "Description: %5\nFile System Type: %6")
        .arg(_fileURL.toString(), yesOrNo(_facts.isRemovable), yesOrNo(_facts.isWritable),
             yesOrNo(_facts.isUnmountable), _facts.description, _facts.fileSystemType);
}

bool LHSidebarFileManagerMountedVolumesListItem::canBeRemovedFromSidebarInContextMenu() const
{
    if (qEnvironmentVariableIsSet(LHSandboxedEnvironmentVariable))
        return false;
    return _facts.isUnmountable;
}

QString LHSidebarFileManagerMountedVolumesListItem::sidebarIconName() const
{
    return _facts.fileSystemType == LHOpticalDiscFileSystemType()
        ? QStringLiteral("media-optical")
        : QStringLiteral("drive-removable-media");
}

QIcon LHSidebarFileManagerMountedVolumesListItem::sidebarIcon() const
{
    if (!m_icon) {
        m_icon = lhfmk_sidebarThemeIcon({sidebarIconName(), QStringLiteral("drive-harddisk")});
    }
    return *m_icon;
}

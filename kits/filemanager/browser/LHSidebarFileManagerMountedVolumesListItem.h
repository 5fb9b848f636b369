// One mounted volume of the Devices section: its root, its name and the facts the sidebar needs
// (whether it can be ejected, its file system for the icon). Facts are fixed when it is made; a
// volume that changes its name gets a new item.
#pragma once

#include "LHSidebarFileManagerListProtocols.h"
#include "lhfilemanagerapplicationkit_export.h"

#include "platform/desktop/Volumes.h"

#include <QString>
#include <QUrl>

#include <optional>

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHSidebarFileManagerMountedVolumesListItem
    : public LHSidebarFileManagerListItem
{
public:
    struct Facts
    {
        bool isRemovable = false;
        bool isWritable = false;
        bool isUnmountable = false;
        QString description;
        QString fileSystemType;
    };

    // What the volume service and the file system say of `volume`. Reads the disk, so it runs on
    // the volumes queue; a root that is not a mount point has no type and is not writable.
    static Facts factsForVolume(const platform::VolumeInfo &volume);

    LHSidebarFileManagerMountedVolumesListItem(const QUrl &fileURL,
                                               const QString &localizedVolumeName,
                                               const Facts &facts);

    bool isEqual(const LHSidebarFileManagerMountedVolumesListItem &other) const
    {
        return _fileURL == other._fileURL;
    }
    QString description() const;

    bool isRemovable() const { return _facts.isRemovable; }
    bool isWritable() const { return _facts.isWritable; }
    bool isUnmountable() const { return _facts.isUnmountable; }
    QString localizedVolumeName() const { return _localizedVolumeName; }
    QString volumeDescrption() const { return _facts.description; }
    QString fileSystemType() const { return _facts.fileSystemType; }
    const Facts &facts() const { return _facts; }
    QString sidebarIconName() const;

    QString title() const override { return _localizedVolumeName; }
    bool isSelectable() const override { return true; }
    bool isUnmounting() const override { return _isUnmounting; }
    void setIsUnmounting(bool flag) override { _isUnmounting = flag; }
    qint64 type() const override { return LHSidebarMountedVolumeItemType; }
    bool canBeUsedAsPasteboardWriterDraggingSource() const override { return false; }
    QIcon sidebarIcon() const override;
    QUrl fileURL() const override { return _fileURL; }
    bool supportsDropOnOperationToMoveOrCopyItemsInsideDirectory() const override { return false; }
    // Never in the sandboxed environment.
    bool canBeRemovedFromSidebarInContextMenu() const override;

private:
    Facts _facts;
    bool _isUnmounting = false;
    QUrl _fileURL;
    QString _localizedVolumeName;
    mutable std::optional<QIcon> m_icon;
};

// The mounted volumes the desktop shows (GIO's volume monitor): their facts, notices when one is
// mounted or unmounted, and unmounting or ejecting one.
#pragma once

#include "lhplatform_export.h"
#include "platform/runtime/Error.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace platform {

class NotificationCenter;

// Posted on Volumes::notificationCenter() on the main thread, with the shared Volumes as object.
inline constexpr const char *WorkspaceDidMountNotification = "NSWorkspaceDidMountNotification";
inline constexpr const char *WorkspaceDidUnmountNotification = "NSWorkspaceDidUnmountNotification";
// Posted when a listed mount changes its name or its root: the new facts under the keys below, the
// old ones under the "Old" keys.
inline constexpr const char *WorkspaceDidRenameVolumeNotification =
    "NSWorkspaceDidRenameVolumeNotification";
// User-info keys of the notices: the volume's root folder URL (QUrl, with a trailing slash) and
// its display name (QString).
inline constexpr const char *WorkspaceVolumeURLKey = "NSWorkspaceVolumeURLKey";
inline constexpr const char *WorkspaceVolumeLocalizedNameKey = "NSWorkspaceVolumeLocalizedNameKey";
inline constexpr const char *WorkspaceVolumeOldURLKey = "NSWorkspaceVolumeOldURLKey";
inline constexpr const char *WorkspaceVolumeOldLocalizedNameKey =
    "NSWorkspaceVolumeOldLocalizedNameKey";

struct LHPLATFORM_EXPORT VolumeInfo
{
    QString name;
    // Clean absolute path, without a trailing slash except for "/".
    QString rootPath;
    QString iconName;
    bool canUnmount = false;
    bool canEject = false;
    // Removable medium or a drive on a removable bus (USB, memory cards).
    bool isRemovable = false;
    // A fixed local disk: a block device that is neither removable, nor a disk image (loop
    // device), nor a network file system.
    bool isInternal = false;

    QUrl rootURL() const;
    bool operator==(const VolumeInfo &other) const = default;
};

class LHPLATFORM_EXPORT Volumes
{
public:
    using Completion = std::function<void(const Error &error)>;

    // Created on first use, which must be on the main thread: GIO delivers the monitor's
    // signals to the main loop it was created in.
    static Volumes &shared();

    // The volumes a file manager lists (GIO leaves out system mounts), in GIO's order; mounts
    // without a local path are left out.
    QList<VolumeInfo> mountedVolumes() const;
    // The mounted volume that holds `path`: the one with the longest root containing it.
    std::optional<VolumeInfo> volumeForPath(const QString &path) const;

    NotificationCenter &notificationCenter();

    // Both finish asynchronously; the completion runs on the main thread with a null error on
    // success. A path that is not the root of a listed volume fails with FileNoSuchFileError.
    // The unmount notice arrives separately, when the monitor sees the volume go.
    void unmount(const QString &rootPath, Completion completion);
    void eject(const QString &rootPath, Completion completion);

    // Whether `path` is `rootPath` or lies below it, compared by whole path components after
    // cleaning both ("/media/usb2" is not on "/media/usb").
    static bool isPathOnVolume(const QString &path, const QString &rootPath);
    static std::optional<VolumeInfo> volumeContainingPath(const QString &path,
                                                          const QList<VolumeInfo> &volumes);
    // The user info of the rename notice for a mount that was `before` and is `now`; nothing
    // when neither its name nor its root changed.
    static std::optional<QVariantMap> renameNoticeUserInfo(const VolumeInfo &before,
                                                           const VolumeInfo &now);

    struct Private;

private:
    Volumes();
    ~Volumes();
    Volumes(const Volumes &) = delete;
    Volumes &operator=(const Volumes &) = delete;

    std::unique_ptr<Private> d;
};

} // namespace platform

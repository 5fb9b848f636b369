/*
 * Lists the mounted volumes, tells a listener when they come, go or change, and unmounts or ejects
 * them on request. Each GMount is turned into a VolumeInfo by infoForMount, which joins GIO's
 * answers with facts from sysfs and drops mounts that are shadowed or have no local path. The
 * signal handlers keep the last such description per mount, so that a change can be reported with
 * its earlier state. An unmount request is either refused through the main queue or handed to GIO,
 * and its completion then runs from finishOperation.
 */
#include "GioVolumeMonitor.h"

#include "GioSupport.h"

#include "platform/files/FileNames.h"
#include "platform/runtime/MainQueue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <gio/gio.h>
#include <gio/gunixmounts.h>

namespace platform::gio {

namespace {

// File systems whose data lives on another machine.
bool isNetworkFileSystemType(const QString &type)
{
    // Types are matched whole and by case: "fuse.sshfs" is listed, while a plain "fuse" is not
    // taken for a network.
    static const QStringList network = {
        QStringLiteral("nfs"),       QStringLiteral("nfs4"),       QStringLiteral("cifs"),
        QStringLiteral("smb3"),      QStringLiteral("smbfs"),      QStringLiteral("ncpfs"),
        QStringLiteral("afs"),       QStringLiteral("9p"),         QStringLiteral("ceph"),
        QStringLiteral("glusterfs"), QStringLiteral("davfs"),      QStringLiteral("fuse.sshfs"),
        QStringLiteral("sshfs"),     QStringLiteral("fuse.davfs"), QStringLiteral("fuse.rclone"),
    };
    return network.contains(type);
}

QByteArray readSysfsValue(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Sysfs values end in a newline, so "1\n" must be trimmed before it can equal "1". An
    // unreadable file gives an empty value, which counts as not set.
    return file.read(16).trimmed();
}

// All flags stay false when nothing is known of the mount, and infoForMount then calls it neither
// removable nor internal.
struct DeviceFacts
{
    bool isBlockDevice = false;
    bool isDiskImage = false;
    bool isRemovable = false;
    bool isNetwork = false;
};

// What sysfs says about the device mounted at `rootPath`: GIO's own monitor (without a
// udisks-backed one) knows no drives, so removability comes from the kernel.
DeviceFacts deviceFactsForMount(const QString &rootPath)
{
    DeviceFacts facts;
    GUnixMountEntry *entry = g_unix_mount_at(encodeFileName(rootPath).constData(), nullptr);
    if (!entry)
        return facts;
    // Both strings belong to the entry, so they are copied before it is freed.
    const QString fsType = fromGioString(g_unix_mount_get_fs_type(entry));
    const QString device = fromGioString(g_unix_mount_get_device_path(entry));
    g_unix_mount_free(entry);

    // Set before the device check, because a network mount's source, such as "server:/export", is
    // no /dev/ path and returns there.
    facts.isNetwork = isNetworkFileSystemType(fsType);
    if (!device.startsWith(QLatin1String("/dev/")))
        return facts;
    // The device may be a link: /dev/mapper/data can lead to /dev/dm-0, and sysfs knows it only as
    // "dm-0".
    const QString deviceName = QFileInfo(QFileInfo(device).canonicalFilePath()).fileName();
    const QString sysPath =
        QFileInfo(QStringLiteral("/sys/class/block/") + deviceName).canonicalFilePath();
    // The name is tested as well, since an empty one would resolve to the /sys/class/block folder
    // itself, which exists.
    if (deviceName.isEmpty() || sysPath.isEmpty())
        return facts;
    facts.isBlockDevice = true;
    facts.isDiskImage = deviceName.startsWith(QLatin1String("loop"));
    // A partition's "removable" flag is on its disk, one folder up.
    const QString diskPath = QFileInfo::exists(sysPath + QStringLiteral("/partition"))
        ? QFileInfo(sysPath).path()
        : sysPath;
    // The kernel's flag speaks of the medium, so a USB hard disk often reads "0". It still counts
    // as removable because its sysfs path runs through a folder such as "/usb1".
    facts.isRemovable = readSysfsValue(diskPath + QStringLiteral("/removable")) == "1" ||
        sysPath.contains(QLatin1String("/usb")) || deviceName.startsWith(QLatin1String("mmc"));
    return facts;
}

// Empty when the root has no local path. The path is cleaned so that mountAt can compare it as
// plain text.
QString pathOfMountRoot(GMount *mount)
{
    const GObjectPtr<GFile> root(g_mount_get_root(mount));
    const GCharPtr path(g_file_get_path(root.get()));
    return path ? QDir::cleanPath(decodeFileName(path.get())) : QString();
}

std::optional<VolumeInfo> infoForMount(GMount *mount)
{
    if (g_mount_is_shadowed(mount))
        return std::nullopt;
    VolumeInfo info;
    info.rootPath = pathOfMountRoot(mount);
    if (info.rootPath.isEmpty())
        return std::nullopt;
    // The temporary owner lives until the end of the statement, so the name is copied before its
    // memory is freed.
    info.name = fromGioString(GCharPtr(g_mount_get_name(mount)).get());
    info.iconName = iconNameOf(GObjectPtr<GIcon>(g_mount_get_icon(mount)).get());
    info.canUnmount = g_mount_can_unmount(mount);
    info.canEject = g_mount_can_eject(mount);

    const DeviceFacts facts = deviceFactsForMount(info.rootPath);
    info.isRemovable = facts.isRemovable;
    // A mount may have no drive. One that is there can only add removability, never take away what
    // sysfs found.
    if (const GObjectPtr<GDrive> drive {g_mount_get_drive(mount)}) {
        info.isRemovable = info.isRemovable || g_drive_is_removable(drive.get()) ||
            g_drive_is_media_removable(drive.get());
    }
    // Internal is more than "not removable": a tmpfs has no block device and a loop mount is a
    // disk image, so both flags are false for them.
    info.isInternal =
        facts.isBlockDevice && !facts.isDiskImage && !info.isRemovable && !facts.isNetwork;
    return info;
}

// What an unmount or eject must remember until GIO answers. It is made in start and freed in
// finishOperation.
struct PendingOperation
{
    Volumes::Completion completion;
    QString rootPath;
    bool eject = false;
};

void finishOperation(GObject *source, GAsyncResult *result, gpointer data)
{
    // Taking ownership first frees the request however this function ends.
    std::unique_ptr<PendingOperation> pending(static_cast<PendingOperation *>(data));
    GError *rawError = nullptr;
    // The finish call must match the call that began the operation, hence the stored eject flag.
    const bool ok = pending->eject
        ? g_mount_eject_with_operation_finish(G_MOUNT(source), result, &rawError)
        : g_mount_unmount_with_operation_finish(G_MOUNT(source), result, &rawError);
    const GErrorPtr gerror(rawError);
    Error error;
    if (!ok)
        error = errorFromGError(gerror.get(),
                                {{QString::fromLatin1(FilePathErrorKey), pending->rootPath}});
    // The completion may be empty. On success it gets a null error.
    if (pending->completion)
        pending->completion(error);
}

} // namespace

// Its address is the signal handlers' user data, so it must stay in place while they are
// connected.
struct GioVolumeMonitor::Private
{
    // Not owned, and called without a null check: it must be valid for as long as signals can
    // arrive.
    VolumeMonitorListener *listener = nullptr;
    GObjectPtr<GVolumeMonitor> monitor;
    gulong addedHandler = 0;
    gulong removedHandler = 0;
    gulong changedHandler = 0;
    // What each listed mount was last seen as, so that a change can tell what it changed from.
    // Keys are only compared, never dereferenced.
    QHash<const void *, VolumeInfo> lastSeen;

    // GIO emits in the main context the monitor was made in, which Qt's GLib event dispatcher
    // runs on the main thread.
    static void mountAdded(GVolumeMonitor *, GMount *mount, gpointer self)
    {
        Q_ASSERT(isMainThread());
        auto *d = static_cast<Private *>(self);
        if (const std::optional<VolumeInfo> info = infoForMount(mount)) {
            // Recorded before the listener is told, so the table is already current when it runs.
            d->lastSeen.insert(mount, *info);
            d->listener->volumeMounted(*info);
        }
    }

    static void mountRemoved(GVolumeMonitor *, GMount *mount, gpointer self)
    {
        Q_ASSERT(isMainThread());
        auto *d = static_cast<Private *>(self);
        // Removed even if the mount can no longer be described: a later mount could get the same
        // address and would be taken for this one.
        d->lastSeen.remove(mount);
        if (const std::optional<VolumeInfo> info = infoForMount(mount))
            d->listener->volumeUnmounted(*info);
    }

    static void mountChanged(GVolumeMonitor *, GMount *mount, gpointer self)
    {
        Q_ASSERT(isMainThread());
        auto *d = static_cast<Private *>(self);
        const std::optional<VolumeInfo> now = infoForMount(mount);
        if (!now)
            return;
        const auto known = d->lastSeen.constFind(mount);
        // Copied out, because the insert below overwrites the entry and may invalidate the
        // iterator.
        const std::optional<VolumeInfo> before =
            known == d->lastSeen.constEnd() ? std::nullopt : std::optional(*known);
        d->lastSeen.insert(mount, *now);
        // A mount not seen before is only recorded, as there is no earlier state to report.
        if (before)
            d->listener->volumeChanged(*before, *now);
    }

    // The listed mount whose root is `rootPath`.
    GObjectPtr<GMount> mountAt(const QString &rootPath) const
    {
        const QString wanted = QDir::cleanPath(rootPath);
        const GObjectListPtr mounts(g_volume_monitor_get_mounts(monitor.get()));
        for (GList *it = mounts.get(); it; it = it->next) {
            GMount *mount = G_MOUNT(it->data);
            // The empty check matters because a mount without a local path also has an empty root
            // and would otherwise match an empty request.
            if (!wanted.isEmpty() && !g_mount_is_shadowed(mount) &&
                pathOfMountRoot(mount) == wanted)
                return GObjectPtr<GMount>(G_MOUNT(g_object_ref(mount)));
        }
        return {};
    }

    void start(const QString &rootPath, Volumes::Completion completion, bool eject)
    {
        const QVariantMap userInfo {{QString::fromLatin1(FilePathErrorKey), rootPath}};
        const GObjectPtr<GMount> mount = mountAt(rootPath);
        Error refusal;
        if (!mount) {
            refusal = Error(QString::fromLatin1(CocoaErrorDomain), FileNoSuchFileError,
                            QCoreApplication::translate("Volumes", "“%1” is not a mounted volume.")
                                .arg(rootPath),
                            userInfo);
        } else if (!(eject ? g_mount_can_eject(mount.get()) : g_mount_can_unmount(mount.get())) ||
                   !hasProgramFor(mount.get(), eject)) {
            refusal = Error(
                QString::fromLatin1(GIOErrorDomain), G_IO_ERROR_NOT_SUPPORTED,
                eject
                    ? QCoreApplication::translate("Volumes", "“%1” can't be ejected.").arg(rootPath)
                    : QCoreApplication::translate("Volumes", "“%1” can't be unmounted.")
                          .arg(rootPath),
                userInfo);
        }
        // A refusal is posted to the main queue instead of being called from here, so the caller's
        // completion does not run in the middle of its own request.
        if (!refusal.isNull()) {
            mainQueue().async([completion = std::move(completion), refusal] {
                if (completion)
                    completion(refusal);
            });
            return;
        }
        // Ownership passes through GIO's user data pointer to finishOperation, which must run once
        // to free it.
        auto *pending =
            new PendingOperation {std::move(completion), QDir::cleanPath(rootPath), eject};
        // Without the force flag a busy volume is not torn away; the operation fails and the
        // completion gets the error.
        if (eject)
            g_mount_eject_with_operation(mount.get(), G_MOUNT_UNMOUNT_NONE, nullptr, nullptr,
                                         &finishOperation, pending);
        else
            g_mount_unmount_with_operation(mount.get(), G_MOUNT_UNMOUNT_NONE, nullptr, nullptr,
                                           &finishOperation, pending);
    }

    // GIO's own mounts run the umount or eject program and abort the whole process when it
    // cannot be started, so we make sure it can.
    static bool hasProgramFor(GMount *mount, bool eject)
    {
        // Compared by name because GIO keeps this type private. Other kinds of mount do not depend
        // on these programs and pass.
        if (qstrcmp(G_OBJECT_TYPE_NAME(mount), "GUnixMount") != 0)
            return true;
        return GCharPtr(g_find_program_in_path(eject ? "eject" : "umount")) != nullptr;
    }
};

GioVolumeMonitor::GioVolumeMonitor(VolumeMonitorListener *listener)
    : d(std::make_unique<Private>())
{
    d->listener = listener;
    // Adopts the reference that g_volume_monitor_get returns. Monitor and listener are both set
    // before any handler is connected.
    d->monitor.reset(g_volume_monitor_get());
    d->addedHandler = g_signal_connect(d->monitor.get(), "mount-added",
                                       G_CALLBACK(&Private::mountAdded), d.get());
    d->removedHandler = g_signal_connect(d->monitor.get(), "mount-removed",
                                         G_CALLBACK(&Private::mountRemoved), d.get());
    d->changedHandler = g_signal_connect(d->monitor.get(), "mount-changed",
                                         G_CALLBACK(&Private::mountChanged), d.get());
    // Mounts already there send no "mount-added". They are recorded quietly, or the first change
    // to each would have no earlier state and go unreported.
    const GObjectListPtr mounts(g_volume_monitor_get_mounts(d->monitor.get()));
    for (GList *it = mounts.get(); it; it = it->next) {
        if (std::optional<VolumeInfo> info = infoForMount(G_MOUNT(it->data)))
            d->lastSeen.insert(it->data, *info);
    }
}

GioVolumeMonitor::~GioVolumeMonitor()
{
    // GIO shares one monitor across the process, so it can outlive this object; a handler left
    // connected would be called with a freed Private.
    g_signal_handler_disconnect(d->monitor.get(), d->addedHandler);
    g_signal_handler_disconnect(d->monitor.get(), d->removedHandler);
    g_signal_handler_disconnect(d->monitor.get(), d->changedHandler);
}

QList<VolumeInfo> GioVolumeMonitor::mountedVolumes() const
{
    // Asked of GIO afresh rather than taken from lastSeen, so the answer does not wait for pending
    // signals.
    QList<VolumeInfo> result;
    const GObjectListPtr mounts(g_volume_monitor_get_mounts(d->monitor.get()));
    for (GList *it = mounts.get(); it; it = it->next) {
        if (std::optional<VolumeInfo> info = infoForMount(G_MOUNT(it->data)))
            result.append(*info);
    }
    return result;
}

void GioVolumeMonitor::unmount(const QString &rootPath, bool eject, Volumes::Completion completion)
{
    d->start(rootPath, std::move(completion), eject);
}

} // namespace platform::gio

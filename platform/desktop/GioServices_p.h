// What the GIO module (platform/modules/gio) offers Applications and Volumes: GIO's database of
// desktop entries and its volume monitor. GIO brings GObject, libmount, libblkid, libselinux and
// libffi with it, which no start should pay for; the module is loaded with the first use of either.
#pragma once

#include "platform/desktop/Applications.h"
#include "platform/desktop/Volumes.h"

#include <memory>

namespace platform::gio {

// Told on the main thread, in the order the monitor sees them, of mounts it lists.
class VolumeMonitorListener
{
public:
    virtual ~VolumeMonitorListener() = default;
    virtual void volumeMounted(const VolumeInfo &volume) = 0;
    virtual void volumeUnmounted(const VolumeInfo &volume) = 0;
    // A listed mount now has other facts than it had.
    virtual void volumeChanged(const VolumeInfo &before, const VolumeInfo &now) = 0;
};

class VolumeMonitor
{
public:
    virtual ~VolumeMonitor() = default;
    // As Volumes::mountedVolumes, unmount and eject.
    virtual QList<VolumeInfo> mountedVolumes() const = 0;
    virtual void unmount(const QString &rootPath, bool eject, Volumes::Completion completion) = 0;
};

class Services
{
public:
    virtual ~Services() = default;
    // Any thread; as the Applications functions of the same names, with empty arguments already
    // answered by the caller.
    virtual ApplicationInfo defaultApplicationForType(const QString &mimeType) = 0;
    virtual ApplicationInfo defaultApplicationForURIScheme(const QString &scheme) = 0;
    virtual ApplicationInfo applicationForDesktopId(const QString &desktopId) = 0;
    virtual bool launch(const ApplicationInfo &application, const QList<QUrl> &urls,
                        Error *error) = 0;
    // Every application for the type in GIO's order, this program included.
    virtual QList<ApplicationInfo> applicationsForType(const QString &mimeType) = 0;
    // Main thread: a monitor that tells `listener` (which outlives it) what changes.
    virtual std::unique_ptr<VolumeMonitor> createVolumeMonitor(VolumeMonitorListener *listener) = 0;
};

using ServicesFunction = Services *(*)();
inline constexpr const char *ServicesSymbol = "lh_gio_services";
inline constexpr const char *ModuleFileName = "libLHPlatformGio.so";

// The module's services, loaded on the first call from any thread; null when the module cannot be
// loaded, which is then logged once.
Services *services();

} // namespace platform::gio

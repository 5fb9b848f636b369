// GIO's volume monitor as the volumes service sees it: the mounts a file manager lists with their
// facts, what changes among them, and unmounting or ejecting one.
#pragma once

#include "platform/desktop/GioServices_p.h"

#include <memory>

namespace platform::gio {

class GioVolumeMonitor final : public VolumeMonitor
{
public:
    // Made on the main thread: GIO delivers the monitor's signals to the main loop it was made
    // in, which Qt's GLib event dispatcher runs there.
    explicit GioVolumeMonitor(VolumeMonitorListener *listener);
    ~GioVolumeMonitor() override;

    QList<VolumeInfo> mountedVolumes() const override;
    void unmount(const QString &rootPath, bool eject, Volumes::Completion completion) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace platform::gio

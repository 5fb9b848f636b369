#include "Volumes.h"

#include "GioServices_p.h"

#include "platform/files/Paths.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/NotificationCenter.h"

#include <QCoreApplication>
#include <QDir>
#include <QVariantMap>

namespace platform {

namespace {

QVariantMap userInfoFor(const VolumeInfo &info)
{
    return {{QString::fromLatin1(WorkspaceVolumeURLKey), info.rootURL()},
            {QString::fromLatin1(WorkspaceVolumeLocalizedNameKey), info.name}};
}

} // namespace

QUrl VolumeInfo::rootURL() const
{
    if (rootPath.isEmpty())
        return {};
    return folderURL(rootPath);
}

// Posts what the module's monitor sees; without the module, no volume is listed and none comes
// or goes.
struct Volumes::Private final : gio::VolumeMonitorListener
{
    Volumes *q = nullptr;
    NotificationCenter center;
    // Declared after the centre, so that it goes first and tells nothing to a centre that is gone.
    std::unique_ptr<gio::VolumeMonitor> monitor;

    void volumeMounted(const VolumeInfo &volume) override
    {
        center.post(QString::fromLatin1(WorkspaceDidMountNotification), q, userInfoFor(volume));
    }

    void volumeUnmounted(const VolumeInfo &volume) override
    {
        center.post(QString::fromLatin1(WorkspaceDidUnmountNotification), q, userInfoFor(volume));
    }

    void volumeChanged(const VolumeInfo &before, const VolumeInfo &now) override
    {
        if (const std::optional<QVariantMap> userInfo = renameNoticeUserInfo(before, now))
            center.post(QString::fromLatin1(WorkspaceDidRenameVolumeNotification), q, *userInfo);
    }

    void start(const QString &rootPath, Completion completion, bool eject)
    {
        if (monitor) {
            monitor->unmount(rootPath, eject, std::move(completion));
            return;
        }
        const Error refusal(
            QString::fromLatin1(CocoaErrorDomain), FeatureUnsupportedError,
            eject ? QCoreApplication::translate("Volumes",
                                                "“%1” can't be ejected: volumes are not "
                                                "available on this system.")
                        .arg(rootPath)
                  : QCoreApplication::translate("Volumes",
                                                "“%1” can't be unmounted: volumes are not "
                                                "available on this system.")
                        .arg(rootPath),
            {{QString::fromLatin1(FilePathErrorKey), rootPath}});
        mainQueue().async([completion = std::move(completion), refusal] {
            if (completion)
                completion(refusal);
        });
    }
};

Volumes::Volumes()
    : d(std::make_unique<Private>())
{
    d->q = this;
    if (gio::Services *services = gio::services())
        d->monitor = services->createVolumeMonitor(d.get());
}

Volumes::~Volumes() = default;

Volumes &Volumes::shared()
{
    // The monitor binds to the thread that makes it; later uses (also at exit, after the
    // application object is gone) only reach what is made. Made here, with the first use, and not
    // at start: the module it comes from loads GIO.
    // Never destroyed: a folder's watcher ends its observation of the notices whenever its last
    // holder lets go of it, which may be a worker thread still finishing after the main thread
    // has returned, or an object of static duration that goes after this one would. The monitor
    // stays too; nothing runs GLib's main loop by then to call it.
    static Volumes *const volumes = [] {
        Q_ASSERT_X(isMainThread(), "Volumes::shared", "first use must be on the main thread");
        return new Volumes;
    }();
    return *volumes;
}

QList<VolumeInfo> Volumes::mountedVolumes() const
{
    return d->monitor ? d->monitor->mountedVolumes() : QList<VolumeInfo>();
}

std::optional<VolumeInfo> Volumes::volumeForPath(const QString &path) const
{
    return volumeContainingPath(path, mountedVolumes());
}

NotificationCenter &Volumes::notificationCenter()
{
    return d->center;
}

void Volumes::unmount(const QString &rootPath, Completion completion)
{
    d->start(rootPath, std::move(completion), false);
}

void Volumes::eject(const QString &rootPath, Completion completion)
{
    d->start(rootPath, std::move(completion), true);
}

bool Volumes::isPathOnVolume(const QString &path, const QString &rootPath)
{
    if (path.isEmpty() || rootPath.isEmpty())
        return false;
    const QString cleanPath = QDir::cleanPath(path);
    const QString cleanRoot = QDir::cleanPath(rootPath);
    if (cleanPath == cleanRoot)
        return true;
    if (cleanRoot == QLatin1String("/"))
        return cleanPath.startsWith(QLatin1Char('/'));
    return cleanPath.size() > cleanRoot.size() && cleanPath.startsWith(cleanRoot) &&
        cleanPath.at(cleanRoot.size()) == QLatin1Char('/');
}

std::optional<VolumeInfo> Volumes::volumeContainingPath(const QString &path,
                                                        const QList<VolumeInfo> &volumes)
{
    std::optional<VolumeInfo> best;
    qsizetype bestLength = -1;
    for (const VolumeInfo &volume : volumes) {
        const qsizetype length = QDir::cleanPath(volume.rootPath).size();
        if (length > bestLength && isPathOnVolume(path, volume.rootPath)) {
            best = volume;
            bestLength = length;
        }
    }
    return best;
}

std::optional<QVariantMap> Volumes::renameNoticeUserInfo(const VolumeInfo &before,
                                                         const VolumeInfo &now)
{
    if (before.name == now.name && before.rootURL() == now.rootURL())
        return std::nullopt;
    QVariantMap userInfo = userInfoFor(now);
    userInfo.insert(QString::fromLatin1(WorkspaceVolumeOldURLKey), before.rootURL());
    userInfo.insert(QString::fromLatin1(WorkspaceVolumeOldLocalizedNameKey), before.name);
    return userInfo;
}

} // namespace platform

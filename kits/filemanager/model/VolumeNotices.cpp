/*
 * Routes adding and removing of unmount observers to the volume service's notification centre, or
 * to a replacement held in one shared atomic pointer.
 */
#include "VolumeNotices.h"

#include "platform/desktop/Volumes.h"

#include <atomic>

namespace {

std::atomic<platform::NotificationCenter *> g_testCenter {nullptr};

} // namespace

platform::ObserverToken
lhfmk_addVolumeUnmountObserver(platform::NotificationCenter::Callback callback)
{
    const QString name = QString::fromLatin1(platform::WorkspaceDidUnmountNotification);
    if (platform::NotificationCenter *center = g_testCenter.load())
        return center->addObserver(name, nullptr, std::move(callback));
    platform::Volumes &volumes = platform::Volumes::shared();
    return volumes.notificationCenter().addObserver(name, &volumes, std::move(callback));
}

void lhfmk_removeVolumeUnmountObserver(const platform::ObserverToken &token)
{
    if (!token.isValid())
        return;
    // The token goes to the centre set now, so that must be the one that issued it.
    if (platform::NotificationCenter *center = g_testCenter.load())
        center->removeObserver(token);
    else
        platform::Volumes::shared().notificationCenter().removeObserver(token);
}

void lhfmk_setVolumeNoticeCenterForTesting(platform::NotificationCenter *center)
{
    // Only the pointer is kept, so the centre must outlive its use here.
    g_testCenter.store(center);
}

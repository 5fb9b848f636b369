// Where the folder watchers hear that a volume was unmounted: the volume service's notices
// ("NSWorkspaceDidUnmountNotification" with "NSWorkspaceVolumeURLKey"). Tests may give a centre
// of their own, so that watchers run without the desktop's volume monitor.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "platform/desktop/Volumes.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/NotificationCenter.h"

#include <QUrl>

#include <memory>

// Main thread (the volume service is created there on first use). The callback runs on the
// thread that posts the notice.
LHFILEMANAGERAPPLICATIONKIT_EXPORT platform::ObserverToken
lhfmk_addVolumeUnmountObserver(platform::NotificationCenter::Callback callback);
LHFILEMANAGERAPPLICATIONKIT_EXPORT void
lhfmk_removeVolumeUnmountObserver(const platform::ObserverToken &token);

// Observers added from now on listen to `center` (from any sender) instead; null restores the
// volume service. Set it before any watcher exists.
LHFILEMANAGERAPPLICATIONKIT_EXPORT void
lhfmk_setVolumeNoticeCenterForTesting(platform::NotificationCenter *center);

// Hands the volume a notice names to `handler` on the main thread: at once when the notice is
// posted there, otherwise on a later turn while `target` still lives. A notice without a volume
// is ignored.
template<typename T>
void lhfmk_handleVolumeUnmountOnMainThread(const platform::Notification &notification,
                                           const std::weak_ptr<T> &target,
                                           void (T::*handler)(const QUrl &volumeURL))
{
    const QUrl volumeURL =
        notification.userInfo.value(QString::fromLatin1(platform::WorkspaceVolumeURLKey)).toUrl();
    if (volumeURL.isEmpty())
        return;
    if (platform::isMainThread()) {
        if (const auto self = target.lock())
            (self.get()->*handler)(volumeURL);
        return;
    }
    platform::mainQueue().async([target, handler, volumeURL] {
        if (const auto self = target.lock())
            (self.get()->*handler)(volumeURL);
    });
}

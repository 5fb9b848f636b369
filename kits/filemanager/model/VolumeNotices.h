// Where the folder watchers hear that a volume was unmounted: the volume service's notices
// ("NSWorkspaceDidUnmountNotification" with "NSWorkspaceVolumeURLKey"). Tests may give a centre
// of their own, so that watchers run without the desktop's volume monitor.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "platform/NotificationCenter.h"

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

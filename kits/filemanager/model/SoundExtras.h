// The kit's event sounds. Each call makes a new sound; playing does nothing where the desktop
// has no sound theme or no audio device.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "platform/desktop/Sound.h"

// Played after items went to the trash.
LHFILEMANAGERAPPLICATIONKIT_EXPORT platform::Sound lhfmk_moveToTrashSound();
// Played after moves, copies and drops complete.
LHFILEMANAGERAPPLICATIONKIT_EXPORT platform::Sound lhfmk_moveFileSound();
LHFILEMANAGERAPPLICATIONKIT_EXPORT platform::Sound lhfmk_poofSound();

// What the preview view's tests adjust and the rest of the program leaves alone.
#pragma once

#include "lhplatform_export.h"

#include <chrono>

namespace platform::preview {

// How long a player may take to load a file before the view gives up on it and shows the file's
// icon. Some damaged media files leave the player loading for good.
inline constexpr std::chrono::milliseconds DefaultMediaLoadTimeout = std::chrono::seconds(10);

// Main thread: the bound for the players made from now on.
LHPLATFORM_EXPORT void setMediaLoadTimeout(std::chrono::milliseconds timeout);

} // namespace platform::preview

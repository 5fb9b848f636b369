// The directory tree's test hook, shared by its source files and its tests.
#pragma once

#include <chrono>

namespace directorytree {

// How long large arrays the tree lets go of wait before the background queue releases them:
// LHDirectoryTree::BackgroundReleaseDelay unless a test has set it shorter, so that it need not
// wait ten seconds to see the release.
std::chrono::milliseconds backgroundReleaseDelay();
void setBackgroundReleaseDelayForTesting(std::chrono::milliseconds delay);

} // namespace directorytree

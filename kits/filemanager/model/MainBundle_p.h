// The application's bundle identifier: the folder below the user's data folders that holds the
// kit's settings and saved folder states.
#pragma once

namespace filemanagerkit {

inline constexpr const char *MainBundleIdentifier = "Penwick-Works-Inc.QuillboxPlus";

} // namespace filemanagerkit

// A settings file that could not be read is moved aside and the program starts with its defaults.
// Without a word the user would only find every setting reset: a start after such a move says once
// what was kept and where.
#pragma once

class QWidget;

namespace SettingsKeptAside {

// The settings key of a kept-aside settings file's path that the user was not told of yet.
inline constexpr const char *UntoldPathKey = "DamagedSettingsFileKeptAsideUntoldPath";

// Notes a settings file kept aside as the settings were read, then, where one waits untold and an
// alert can be answered, says where it is in an alert that does not wait for its answer and
// notes it told. Answers whether it told.
bool tellOnce(QWidget *window = nullptr);

} // namespace SettingsKeptAside

// Starts the program when the user logs in, through an XDG autostart entry, and tells whether it
// will: the entry itself is the truth, the stored setting only follows it.
#pragma once

#include <QLatin1String>
#include <QString>

inline constexpr QLatin1String IsLaunchAtLoginEnabledKey("IsLaunchAtLoginEnabled");

class RVLaunchAtLoginToggler
{
public:
    // The helper that starts the program at login; here it names the autostart entry's origin.
    static constexpr QLatin1String LoginItemHelperBundleIdentifier {
        "com.helperapp.Penwick-Works-Inc.QBP.MAS"};
    static constexpr QLatin1String AutostartEntryFileName {"quillbox-plus.desktop"};

    RVLaunchAtLoginToggler() = delete;

    // Whether our autostart entry exists and is not hidden; the stored setting is brought in step.
    static bool isLaunchAtStartup();
    // Writes (removes) the entry; on success stores the choice and saves the settings at once, on
    // failure shows the error alert and leaves the setting as it was.
    static void turnLaunchAtStartUpOn();
    static void turnLaunchAtStartUpOff();
    static void showErrorAlert();

    // $XDG_CONFIG_HOME/autostart/quillbox-plus.desktop.
    static QString autostartEntryPath();
    // The program the entry starts: the running program, unless a test chose another.
    static QString programPath();
    static void setProgramPathForTesting(const QString &path);
};

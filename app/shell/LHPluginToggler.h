// Asks the plug-in manager program whether an application extension is in use, and switches it.
// Each call runs the program and waits for it; without the program every answer is NO.
#pragma once

#include <QLatin1String>
#include <QString>

class LHPluginToggler
{
public:
    static constexpr QLatin1String PluginManagerProgram {"/usr/bin/pluginkit"};

    LHPluginToggler() = delete;

    static bool isPluginWithBundleIdentifierEnabled(const QString &bundleIdentifier);
    static bool enablePluginWithBundleIdentifier(const QString &bundleIdentifier);
    static bool disablePluginWithBundleIdentifier(const QString &bundleIdentifier);

    // The program run; PluginManagerProgram unless a test chose another (empty restores it).
    static QString pluginManagerProgram();
    static void setPluginManagerProgramForTesting(const QString &path);
};

// Watches, during a drag out of the browser, for a window the file viewer opens in answer to the
// drop, to bring it forward. Linux has no single file-viewer process whose windows could be
// counted, other programs' windows cannot be listed under Wayland, and focus-stealing prevention
// refuses to raise them: the monitor keeps its interface and state and watches nothing.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include <QtGlobal>

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFinderWindowAlertMonitor
{
public:
    static LHFinderWindowAlertMonitor *sharedFinderWindowAlertMonitor();

    // Main thread. Starting while watching does nothing.
    void startMonitoringFinderWindows();
    void stopMonitoringFinderWindows();
    // One look: there is nothing to count, so the count stays as it was and nothing is raised.
    void doMonitor();

    bool isMonitoring() const { return m_isMonitoring; }
    bool isFirstLook() const { return m_isFirstLook; }
    qint64 numberOfWindowsOnFirstLook() const { return m_numberOfWindowsOnFirstLook; }
    qint64 numberOfWindowOnNextLook() const { return m_numberOfWindowOnNextLook; }

private:
    LHFinderWindowAlertMonitor() = default;

    bool m_isMonitoring = false;
    bool m_isFirstLook = false;
    qint64 m_numberOfWindowsOnFirstLook = 0;
    qint64 m_numberOfWindowOnNextLook = 0;
};

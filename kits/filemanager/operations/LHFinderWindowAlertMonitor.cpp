#include "LHFinderWindowAlertMonitor.h"

LHFinderWindowAlertMonitor *LHFinderWindowAlertMonitor::sharedFinderWindowAlertMonitor()
{
    // Made once, even when first asked from two threads; lives as long as the process.
    static auto *shared = new LHFinderWindowAlertMonitor;
    return shared;
}

void LHFinderWindowAlertMonitor::startMonitoringFinderWindows()
{
    if (m_isMonitoring)
        return;
    m_isFirstLook = true;
    m_isMonitoring = true;
}

void LHFinderWindowAlertMonitor::stopMonitoringFinderWindows()
{
    m_isMonitoring = false;
    m_numberOfWindowsOnFirstLook = -1;
    m_numberOfWindowOnNextLook = -1;
}

void LHFinderWindowAlertMonitor::doMonitor()
{
    if (m_isFirstLook)
        m_numberOfWindowsOnFirstLook = 0;
    else
        m_numberOfWindowOnNextLook = 0;
    m_isFirstLook = false;
}

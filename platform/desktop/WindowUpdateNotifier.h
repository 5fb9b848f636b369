// Tells interested controls when to bring their enabled state up to date: once the event loop
// has handled input, focus, activation or showing and hiding and is about to wait again, every
// visible top-level window posts WindowDidUpdateNotification (the window as object) on the
// default notification centre. Many events in a row give one notification per window.
#pragma once

#include "lhplatform_export.h"

#include <QObject>

namespace platform {

inline constexpr const char *WindowDidUpdateNotification = "LHWindowDidUpdateNotification";

class LHPLATFORM_EXPORT WindowUpdateNotifier : public QObject
{
    Q_OBJECT

public:
    // Starts watching on first use. Main thread only, with a QApplication.
    static WindowUpdateNotifier *instance();

    // For state changes that no event announces: update at the next idle moment.
    void setWindowsNeedUpdate();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit WindowUpdateNotifier(QObject *parent);
    void updateWindows();

    bool m_needsUpdate = false;
    bool m_updating = false;
};

} // namespace platform

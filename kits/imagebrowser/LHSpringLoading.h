// Spring loading: a drag that rests on a destination willing to spring for a short delay
// activates it (a folder opens under the pointer). The destination answers after each look at
// the drag whether spring loading is enabled where the pointer is; the driver keeps the time
// of the rest and the highlight that announces it.
#pragma once

#include "lhimagebrowsercollectionviewkit_export.h"

#include <QObject>
#include <QTimer>

enum LHSpringLoadingOptions : qint64 {
    LHSpringLoadingDisabled = 0,
    LHSpringLoadingEnabled = 1,
};

enum LHSpringLoadingHighlight : qint64 {
    LHSpringLoadingHighlightNone = 0,
    LHSpringLoadingHighlightStandard = 1,
    LHSpringLoadingHighlightEmphasized = 2,
};

class LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT LHSpringLoadingDriver : public QObject
{
    Q_OBJECT

public:
    // How long a drag rests before it springs.
    static constexpr int DefaultDelayMilliseconds = 700;

    explicit LHSpringLoadingDriver(QObject *parent = nullptr);

    int delay() const { return m_timer.interval(); }
    void setDelay(int milliseconds) { m_timer.setInterval(milliseconds); }
    LHSpringLoadingHighlight highlight() const { return m_highlight; }
    bool isWaiting() const { return m_timer.isActive(); }
    // Milliseconds until it springs, -1 while nothing waits.
    int remainingTime() const { return m_timer.remainingTime(); }

    // The destination's answer for where the pointer is now: enabled starts the rest unless it
    // runs already, disabled ends it.
    void setOptions(LHSpringLoadingOptions options);
    // The rest starts again with the next enabled answer.
    void reset();
    // The drag left the destination or ended.
    void cancel();

Q_SIGNALS:
    void highlightChanged();
    // The rest is over: the destination springs.
    void activated();

private:
    void setHighlight(LHSpringLoadingHighlight highlight);
    void fire();

    QTimer m_timer;
    LHSpringLoadingHighlight m_highlight = LHSpringLoadingHighlightNone;
};

// Tells when a scroll area is scrolled live, the way the folder views need it: while a scroll-bar
// slider is held, or during a wheel gesture. A gesture follows Qt's scroll phases when the events
// carry them; a plain mouse wheel sends none, so a run of its events is one gesture that ends
// after a quiet interval. Views hold back expensive redraws until the live scroll ends.
// Main thread.
#pragma once

#include "lhplatform_export.h"

#include <QObject>
#include <QPointer>

class QAbstractScrollArea;
class QTimer;
class QWheelEvent;

namespace platform {

class LHPLATFORM_EXPORT LiveScroll : public QObject
{
    Q_OBJECT

public:
    static constexpr int WheelQuietMilliseconds = 200;

    // Follows both scroll bars of `area`; wheel events come through noteWheelEvent(), so that the
    // area decides which of them scroll.
    explicit LiveScroll(QAbstractScrollArea *area);
    ~LiveScroll() override;

    bool isInLiveScroll() const { return m_inLiveScroll; }
    bool isSliderHeld() const { return m_slidersHeld > 0; }
    // A wheel event that scrolls the area.
    void noteWheelEvent(const QWheelEvent *event);

Q_SIGNALS:
    void liveScrollStarted();
    void liveScrollEnded();

private:
    void begin();
    void end();

    QPointer<QAbstractScrollArea> m_area;
    QTimer *m_wheelQuietTimer;
    int m_slidersHeld = 0;
    bool m_wheelGesture = false;
    bool m_inLiveScroll = false;
};

} // namespace platform

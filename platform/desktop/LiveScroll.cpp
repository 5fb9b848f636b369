/*
 * Merges slider drags and wheel gestures into one pair of started and ended signals. The count of
 * held sliders and the wheel flag each keep the live scroll open: a release lowers the count, the
 * quiet timer clears the flag, and whichever comes last ends it. Repeated begin() or end() calls
 * do nothing, so the two signals alternate.
 */
#include "LiveScroll.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

namespace platform {

LiveScroll::LiveScroll(QAbstractScrollArea *area)
    : QObject(area)
    , m_area(area)
    , m_wheelQuietTimer(new QTimer(this))
{
    m_wheelQuietTimer->setSingleShot(true);
    m_wheelQuietTimer->setInterval(WheelQuietMilliseconds);
    connect(m_wheelQuietTimer, &QTimer::timeout, this, [this] {
        m_wheelGesture = false;
        if (m_slidersHeld == 0)
            end();
    });
    for (QScrollBar *bar : {area->verticalScrollBar(), area->horizontalScrollBar()}) {
        connect(bar, &QScrollBar::sliderPressed, this, [this] {
            ++m_slidersHeld;
            begin();
        });
        connect(bar, &QScrollBar::sliderReleased, this, [this] {
            // The floor of 0 keeps an unmatched release from making the count negative, which
            // would hide the next press.
            m_slidersHeld = std::max(0, m_slidersHeld - 1);
            if (m_slidersHeld == 0 && !m_wheelGesture)
                end();
        });
    }
}

LiveScroll::~LiveScroll() = default;

void LiveScroll::noteWheelEvent(const QWheelEvent *event)
{
    switch (event->phase()) {
    case Qt::ScrollBegin:
        m_wheelGesture = true;
        // Fingers may rest after the start of a gesture: the quiet interval runs only from the
        // first update or the end.
        m_wheelQuietTimer->stop();
        begin();
        break;
    case Qt::ScrollEnd:
        // Momentum may still follow; the quiet interval ends the gesture.
        m_wheelQuietTimer->start();
        break;
    case Qt::NoScrollPhase:
    case Qt::ScrollUpdate:
    case Qt::ScrollMomentum:
        m_wheelGesture = true;
        begin();
        // Each event restarts the 200 ms, so events 150 ms apart stay one gesture.
        m_wheelQuietTimer->start();
        break;
    }
}

void LiveScroll::begin()
{
    if (m_inLiveScroll)
        return;
    // Set before the signal, so that a listener asking isInLiveScroll() gets the new state.
    m_inLiveScroll = true;
    Q_EMIT liveScrollStarted();
}

void LiveScroll::end()
{
    if (!m_inLiveScroll)
        return;
    m_inLiveScroll = false;
    m_wheelQuietTimer->stop();
    Q_EMIT liveScrollEnded();
}

} // namespace platform

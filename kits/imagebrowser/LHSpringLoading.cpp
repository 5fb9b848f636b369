/*
 * Keeps one single-shot timer and one highlight together: an enabled answer starts both, a
 * disabled one ends both, and a timeout emits the activation between the emphasized highlight and
 * none.
 */
#include "LHSpringLoading.h"

LHSpringLoadingDriver::LHSpringLoadingDriver(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(DefaultDelayMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, &LHSpringLoadingDriver::fire);
}

void LHSpringLoadingDriver::setOptions(LHSpringLoadingOptions options)
{
    if (options == LHSpringLoadingDisabled) {
        cancel();
        return;
    }
    // Answers repeat during a rest; restarting the timer on each would keep putting the activation
    // off.
    if (m_timer.isActive())
        return;
    m_timer.start();
    setHighlight(LHSpringLoadingHighlightStandard);
}

void LHSpringLoadingDriver::reset()
{
    // Leaves the highlight alone, unlike cancel().
    m_timer.stop();
}

void LHSpringLoadingDriver::cancel()
{
    m_timer.stop();
    setHighlight(LHSpringLoadingHighlightNone);
}

void LHSpringLoadingDriver::setHighlight(LHSpringLoadingHighlight highlight)
{
    if (m_highlight == highlight)
        return;
    m_highlight = highlight;
    Q_EMIT highlightChanged();
}

void LHSpringLoadingDriver::fire()
{
    setHighlight(LHSpringLoadingHighlightEmphasized);
    Q_EMIT activated();
    setHighlight(LHSpringLoadingHighlightNone);
}

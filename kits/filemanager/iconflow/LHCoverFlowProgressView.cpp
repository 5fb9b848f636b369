/*
 * A see-through overlay that shows a turning spinner above a line of text and keeps itself as
 * large as its parent. A timer turns the spinner once startAnimation() is called, while the fades
 * have no timer here: fadeIn() and fadeOutAndRemove() only note the start time, and the caller
 * must keep calling advanceFade() with times from the same clock. A finished fade-out deletes the
 * widget. An event filter on the parent follows its size and moves along when the parent changes.
 */
#include "LHCoverFlowProgressView.h"

#include "filemanager/model/LHFMAKLocalizedString.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace {
constexpr int SpinnerSpokes = 12;
// Twelve steps of 83 ms make a full turn in about one second.
constexpr int SpinnerStepMilliseconds = 83;

// Used for both measuring and painting the label, so that the text fits the frame worked out for
// it.
QFont coverFlowProgressLabelFont()
{
    QFont font = QApplication::font();
    font.setPointSizeF(13);
    font.setBold(true);
    return font;
}
} // namespace

_LHCoverFlowProgressView::_LHCoverFlowProgressView(const QRect &frame, QWidget *parent)
    : QWidget(parent)
    , m_text(LHFMAK_LocalizedString(QStringLiteral("Loading...")))
{
    setObjectName(QStringLiteral("_LHCoverFlowProgressView"));
    setProperty("tag", Tag);
    // Mouse events pass through to the widgets beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(frame);
    m_spinTimer.setInterval(SpinnerStepMilliseconds);
    connect(&m_spinTimer, &QTimer::timeout, this, [this] {
        m_spinStep = (m_spinStep + 1) % SpinnerSpokes;
        // Repaints just the spinner; its place is worked out on each tick because a resize moves
        // it.
        update(spinnerFrame());
    });
    followParent();
}

_LHCoverFlowProgressView::~_LHCoverFlowProgressView()
{
    if (m_observed)
        m_observed->removeEventFilter(this);
}

void _LHCoverFlowProgressView::startAnimation()
{
    m_spinTimer.start();
}

QSize _LHCoverFlowProgressView::labelSize() const
{
    const QFontMetrics metrics(coverFlowProgressLabelFont());
    return {metrics.horizontalAdvance(m_text) + 4, metrics.height()};
}

QRect _LHCoverFlowProgressView::spinnerFrame() const
{
    return {int(std::floor(width() / 2.0 - SpinnerSize / 2.0)),
            int(std::floor(height() / 2.0 - SpinnerSize / 2.0)), SpinnerSize, SpinnerSize};
}

QRect _LHCoverFlowProgressView::labelFrame() const
{
    const QSize label = labelSize();
    const QRect spinner = spinnerFrame();
    // Below the spinner on screen, with the gap between them.
    return {int(std::floor(width() / 2.0 - label.width() / 2.0)), spinner.bottom() + 1 + LabelGap,
            label.width(), label.height()};
}

void _LHCoverFlowProgressView::fadeIn(double now)
{
    m_fadingOut = false;
    m_fadeStart = now;
    m_opacity = 0;
    update();
}

void _LHCoverFlowProgressView::fadeOutAndRemove(double now)
{
    m_fadingOut = true;
    m_fadeStart = now;
    m_spinTimer.stop();
}

void _LHCoverFlowProgressView::advanceFade(double now)
{
    if (!isFading())
        return;
    // Clamped, so a time before the start counts as 0 and a late call ends exactly at 1.
    const double t = std::min(1.0, std::max(0.0, (now - m_fadeStart) / FadeDuration));
    m_opacity = m_fadingOut ? 1 - t : t;
    update();
    if (t < 1)
        return;
    m_fadeStart = -1;
    // Deletion waits for the event loop, so the caller can finish this call but must not keep
    // using the pointer afterwards.
    if (m_fadingOut)
        deleteLater();
}

void _LHCoverFlowProgressView::followParent()
{
    // The old parent must lose the filter first, or its resizes would still reach this widget.
    if (m_observed)
        m_observed->removeEventFilter(this);
    m_observed = parentWidget();
    if (m_observed)
        m_observed->installEventFilter(this);
}

bool _LHCoverFlowProgressView::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange)
        followParent();
    return QWidget::event(event);
}

bool _LHCoverFlowProgressView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_observed && event->type() == QEvent::Resize)
        setGeometry(0, 0, m_observed->width(), m_observed->height());
    // The event is only watched, not consumed, so the parent still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void _LHCoverFlowProgressView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF spinner = spinnerFrame();
    const QPointF centre = spinner.center();
    const qreal outer = spinner.width() / 2;
    const qreal inner = outer * 0.45;
    QPen pen(Qt::white);
    pen.setWidthF(outer * 0.18);
    pen.setCapStyle(Qt::RoundCap);
    for (int spoke = 0; spoke < SpinnerSpokes; ++spoke) {
        // The spoke at the current step is brightest; the others trail off behind it.
        const int age = (m_spinStep - spoke + SpinnerSpokes) % SpinnerSpokes;
        QColor colour(Qt::white);
        // Fades from 1.0 at age 0 to 1 - 0.75 * 11 / 12 = 0.3125 at age 11.
        colour.setAlphaF(1.0 - 0.75 * age / SpinnerSpokes);
        pen.setColor(colour);
        painter.setPen(pen);
        const qreal angle = 2 * M_PI * spoke / SpinnerSpokes;
        // Spoke 0 points up and the numbers run clockwise, as y grows downwards: spoke 3 points
        // right.
        const QPointF direction(std::sin(angle), -std::cos(angle));
        painter.drawLine(centre + direction * inner, centre + direction * outer);
    }
    painter.setPen(Qt::white);
    painter.setFont(coverFlowProgressLabelFont());
    painter.drawText(labelFrame(), Qt::AlignCenter, m_text);
}

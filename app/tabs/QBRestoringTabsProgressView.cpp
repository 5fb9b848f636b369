/*
 * Draws a translucent black layer with a turning ring of white spokes at its centre. Having a
 * parent is what drives the animation: gaining one starts the spinner's timer and losing it stops
 * the timer, so a detached overlay causes no repaints. Each resize centres the spinner again.
 */
#include "tabs/QBRestoringTabsProgressView.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>

// A spinning indicator that is drawn only while it turns.
class QBRestoringTabsSpinner : public QWidget
{
public:
    explicit QBRestoringTabsSpinner(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_timer.setInterval(80);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // Twelve steps of 80 ms make one turn in 960 ms; the modulo keeps the step within 0 to
            // 11.
            m_step = (m_step + 1) % Spokes;
            update();
        });
    }

    void startAnimation()
    {
        m_timer.start();
        show();
    }
    void stopAnimation()
    {
        m_timer.stop();
        hide();
    }
    bool isAnimating() const { return m_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = rect().center() + QPointF(0.5, 0.5);
        const qreal outer = width() / 2.0 - 1;
        for (int i = 0; i < Spokes; ++i) {
            // Adding Spokes keeps the remainder from going negative. At step 2, spoke 0 has age 2
            // and alpha about 0.87, while spoke 3 has age 11 and alpha about 0.27, so the tail
            // fades behind the leading spoke.
            const int age = (m_step - i + Spokes) % Spokes;
            QColor colour(255, 255, 255);
            colour.setAlphaF(1.0 - 0.8 * age / Spokes);
            painter.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap));
            const qreal angle = 2 * M_PI * i / Spokes;
            const QPointF dir(std::cos(angle), std::sin(angle));
            painter.drawLine(centre + dir * outer * 0.5, centre + dir * outer);
        }
    }

private:
    static constexpr int Spokes = 12;
    QTimer m_timer;
    int m_step = 0;
};

QBRestoringTabsProgressView::QBRestoringTabsProgressView(QWidget *parent)
    : QWidget(parent)
{
    _doSetUpOnInit();
    // While the base constructor runs, virtual calls cannot reach this class's event(), so a
    // parent passed in here has to be handled by hand.
    if (parent)
        viewDidMoveToSuperview();
}

void QBRestoringTabsProgressView::_doSetUpOnInit()
{
    m_spinner = new QBRestoringTabsSpinner(this);
    m_spinner->setGeometry(0, 0, SpinnerSize, SpinnerSize);
    m_spinner->hide();
}

QWidget *QBRestoringTabsProgressView::spinnerView() const
{
    return m_spinner;
}

bool QBRestoringTabsProgressView::isSpinnerAnimating() const
{
    return m_spinner->isAnimating();
}

void QBRestoringTabsProgressView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.2));
}

void QBRestoringTabsProgressView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _doRelayoutTheSubviews();
}

bool QBRestoringTabsProgressView::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange)
        viewDidMoveToSuperview();
    return QWidget::event(event);
}

void QBRestoringTabsProgressView::viewDidMoveToSuperview()
{
    if (parentWidget()) {
        m_spinner->startAnimation();
        _doRelayoutTheSubviews();
    } else {
        m_spinner->stopAnimation();
    }
}

void QBRestoringTabsProgressView::_doRelayoutTheSubviews()
{
    // In a 400 wide overlay the spinner's left edge is 200 - 16 = 184.
    m_spinner->move(int(width() / 2.0 - SpinnerSize / 2.0),
                    int(height() / 2.0 - SpinnerSize / 2.0));
}

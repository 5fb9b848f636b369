#include "LHImageBrowserCollectionViewScrollView.h"

#include "LHCollectionView.h"
#include "LHIBVKView.h"

#include "platform/runtime/NotificationCenter.h"

#include <QEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

const char LHScrollViewWillStartLiveScrollNotification[] =
    "NSScrollViewWillStartLiveScrollNotification";
const char LHScrollViewDidEndLiveScrollNotification[] = "NSScrollViewDidEndLiveScrollNotification";

namespace {

// A mouse wheel sends no phases: a pause this long between its events ends the live scroll.
constexpr int WheelQuietMilliseconds = 200;

} // namespace

LHImageBrowserCollectionViewScrollView::LHImageBrowserCollectionViewScrollView(QWidget *parent)
    : QWidget(parent)
    , m_wheelQuietTimer(new QTimer(this))
{
    m_wheelQuietTimer->setSingleShot(true);
    m_wheelQuietTimer->setInterval(WheelQuietMilliseconds);
    connect(m_wheelQuietTimer, &QTimer::timeout, this, [this] {
        if (!m_sliderDown)
            endLiveScroll();
    });
    if (parent)
        viewDidMoveToSuperview();
}

LHImageBrowserCollectionViewScrollView::~LHImageBrowserCollectionViewScrollView() = default;

void LHImageBrowserCollectionViewScrollView::setDocumentView(LHCollectionView *documentView)
{
    if (m_documentView == documentView)
        return;
    if (m_documentView) {
        m_documentView->viewport()->removeEventFilter(this);
        disconnect(m_documentView->verticalScrollBar(), nullptr, this, nullptr);
    }
    m_documentView = documentView;
    if (!documentView)
        return;
    documentView->setParent(this);
    documentView->setGeometry(rect());
    documentView->viewport()->installEventFilter(this);
    QScrollBar *bar = documentView->verticalScrollBar();
    connect(bar, &QScrollBar::sliderPressed, this, [this] {
        m_sliderDown = true;
        beginLiveScroll();
    });
    connect(bar, &QScrollBar::sliderReleased, this, [this] {
        m_sliderDown = false;
        endLiveScroll();
    });
    documentView->show();
    if (_focusRingView)
        _focusRingView->raise();
}

bool LHImageBrowserCollectionViewScrollView::drawFocusRing() const
{
    return _focusRingView && !_focusRingView->isHidden();
}

void LHImageBrowserCollectionViewScrollView::setDrawFocusRing(bool draw)
{
    if (!_focusRingView || drawFocusRing() == draw)
        return;
    if (draw) {
        _focusRingView->setGeometry(QRect(QPoint(0, 0), size()));
        _focusRingView->raise();
        _focusRingView->show();
    } else {
        _focusRingView->hide();
    }
}

bool LHImageBrowserCollectionViewScrollView::scrollWheel(QWheelEvent *event)
{
    if (!_scrollingEnabled) {
        event->accept();
        return true;
    }
    switch (event->phase()) {
    case Qt::ScrollBegin:
        beginLiveScroll();
        break;
    case Qt::ScrollEnd:
        m_wheelQuietTimer->start();
        break;
    case Qt::NoScrollPhase:
    case Qt::ScrollUpdate:
    case Qt::ScrollMomentum:
        beginLiveScroll();
        m_wheelQuietTimer->start();
        break;
    }
    return false;
}

void LHImageBrowserCollectionViewScrollView::beginLiveScroll()
{
    if (m_inLiveScroll)
        return;
    m_inLiveScroll = true;
    platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(LHScrollViewWillStartLiveScrollNotification), this);
}

void LHImageBrowserCollectionViewScrollView::endLiveScroll()
{
    if (!m_inLiveScroll)
        return;
    m_inLiveScroll = false;
    m_wheelQuietTimer->stop();
    platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(LHScrollViewDidEndLiveScrollNotification), this);
}

bool LHImageBrowserCollectionViewScrollView::event(QEvent *event)
{
    const bool result = QWidget::event(event);
    if (event->type() == QEvent::ParentChange)
        viewDidMoveToSuperview();
    return result;
}

bool LHImageBrowserCollectionViewScrollView::eventFilter(QObject *watched, QEvent *event)
{
    if (m_documentView && watched == m_documentView->viewport() && event->type() == QEvent::Wheel)
        return scrollWheel(static_cast<QWheelEvent *>(event));
    return QWidget::eventFilter(watched, event);
}

void LHImageBrowserCollectionViewScrollView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_documentView)
        m_documentView->setGeometry(rect());
}

void LHImageBrowserCollectionViewScrollView::viewDidMoveToSuperview()
{
    if (!parentWidget() || _focusRingView)
        return;
    _focusRingView = new LHIBVKFocusRingView(this);
    _focusRingView->setGeometry(QRect(QPoint(0, 0), size()));
    _focusRingView->raise();
    _focusRingView->hide();
}

LHImageBrowserCollectionViewScrollViewClipView::LHImageBrowserCollectionViewScrollViewClipView(
    QWidget *parent)
    : QWidget(parent)
{ }

LHImageBrowserCollectionViewScrollView *
LHImageBrowserCollectionViewScrollViewClipView::scrollView() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *scrollView = qobject_cast<LHImageBrowserCollectionViewScrollView *>(w))
            return scrollView;
    }
    return nullptr;
}

QRectF
LHImageBrowserCollectionViewScrollViewClipView::constrainBoundsRect(const QRectF &proposed) const
{
    const LHImageBrowserCollectionViewScrollView *owner = scrollView();
    if (owner && !owner->scrollingEnabled())
        return m_documentVisibleRect;
    return proposed;
}

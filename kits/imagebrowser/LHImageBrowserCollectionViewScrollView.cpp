#include "LHImageBrowserCollectionViewScrollView.h"

#include "LHCollectionView.h"
#include "LHIBVKView.h"

#include "platform/desktop/LiveScroll.h"
#include "platform/runtime/NotificationCenter.h"

#include <QEvent>
#include <QWheelEvent>

const char LHScrollViewWillStartLiveScrollNotification[] =
    "NSScrollViewWillStartLiveScrollNotification";
const char LHScrollViewDidEndLiveScrollNotification[] = "NSScrollViewDidEndLiveScrollNotification";

LHImageBrowserCollectionViewScrollView::LHImageBrowserCollectionViewScrollView(QWidget *parent)
    : QWidget(parent)
{
    if (parent)
        viewDidMoveToSuperview();
}

LHImageBrowserCollectionViewScrollView::~LHImageBrowserCollectionViewScrollView() = default;

void LHImageBrowserCollectionViewScrollView::setDocumentView(LHCollectionView *documentView)
{
    if (m_documentView == documentView)
        return;
    if (m_documentView)
        m_documentView->viewport()->removeEventFilter(this);
    delete m_liveScroll;
    m_documentView = documentView;
    if (!documentView)
        return;
    documentView->setParent(this);
    documentView->setGeometry(rect());
    documentView->viewport()->installEventFilter(this);
    m_liveScroll = new platform::LiveScroll(documentView);
    connect(m_liveScroll, &platform::LiveScroll::liveScrollStarted, this,
            &LHImageBrowserCollectionViewScrollView::beginLiveScroll);
    connect(m_liveScroll, &platform::LiveScroll::liveScrollEnded, this,
            &LHImageBrowserCollectionViewScrollView::endLiveScroll);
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
    if (m_liveScroll)
        m_liveScroll->noteWheelEvent(event);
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

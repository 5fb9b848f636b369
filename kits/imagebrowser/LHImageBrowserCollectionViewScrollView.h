// The grid's scroll view: it holds the grid, freezes scrolling while a title is edited, tells
// when the user starts and ends scrolling, and can draw a focus ring around the whole grid
// during drags. Its clip view (the grid's viewport) keeps the document still while scrolling
// is frozen.
#pragma once

#include "LHIBVKView.h"
#include "lhimagebrowsercollectionviewkit_export.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

class LHCollectionView;
class QWheelEvent;

namespace platform {
class LiveScroll;
} // namespace platform

// Posted on platform::NotificationCenter::defaultCenter() with the scroll view as object when
// the user starts scrolling (wheel, touchpad, dragging the scroll bar) and when that ends.
LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT extern const char
    LHScrollViewWillStartLiveScrollNotification[];
LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT extern const char LHScrollViewDidEndLiveScrollNotification[];

class LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT LHImageBrowserCollectionViewScrollView : public QWidget
{
    Q_OBJECT

public:
    explicit LHImageBrowserCollectionViewScrollView(QWidget *parent = nullptr);
    ~LHImageBrowserCollectionViewScrollView() override;

    // Takes the grid in; it fills the scroll view.
    void setDocumentView(LHCollectionView *documentView);
    LHCollectionView *documentView() const { return m_documentView; }

    bool scrollingEnabled() const { return _scrollingEnabled; }
    void setScrollingEnabled(bool enabled) { _scrollingEnabled = enabled; }

    LHIBVKFocusRingView *focusRingView() const { return _focusRingView; }
    bool drawFocusRing() const;
    void setDrawFocusRing(bool draw);

    // A wheel event over the grid; answers true when it was dropped (scrolling is frozen).
    bool scrollWheel(QWheelEvent *event);
    bool isInLiveScroll() const { return m_inLiveScroll; }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void viewDidMoveToSuperview();
    void beginLiveScroll();
    void endLiveScroll();

    bool _scrollingEnabled = true;
    QPointer<LHIBVKFocusRingView> _focusRingView;
    QPointer<LHCollectionView> m_documentView;
    bool m_inLiveScroll = false;
    // Held scroll bars and wheel gestures of the document view.
    QPointer<platform::LiveScroll> m_liveScroll;
};

// The grid's viewport: while its scroll view has scrolling frozen, the document stays where it is.
class LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT LHImageBrowserCollectionViewScrollViewClipView
    : public QWidget
{
    Q_OBJECT

public:
    explicit LHImageBrowserCollectionViewScrollViewClipView(QWidget *parent = nullptr);

    LHImageBrowserCollectionViewScrollView *scrollView() const;
    // The part of the document shown before a proposed move.
    QRectF documentVisibleRect() const { return m_documentVisibleRect; }
    void setDocumentVisibleRect(const QRectF &rect) { m_documentVisibleRect = rect; }
    QRectF constrainBoundsRect(const QRectF &proposed) const;

private:
    QRectF m_documentVisibleRect;
};

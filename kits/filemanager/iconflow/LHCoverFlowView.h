// A carousel of painted layers in 3D: the current item flat in the middle, its neighbours
// turned away on either side. It knows nothing of files: a data source gives it the number of
// items and one layer per item, and the user moves through them with scroll gestures, the
// arrow keys or by code. Positions are in items: offset 2.5 is half-way between items 2 and 3.
// Main thread only.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "LHCoverFlowItemLayer.h"

#include <QColor>
#include <QElapsedTimer>
#include <QMap>
#include <QMimeData>
#include <QPointer>
#include <QSet>
#include <QSizeF>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>
#include <set>
#include <vector>

class LHCoverFlowView;
class LHDirectoryTreeDisplayController;
class QDrag;

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHCoverFlowViewDataSource
{
public:
    virtual ~LHCoverFlowViewDataSource();
    virtual qint64 numberOfItemsInCoverFlowView(LHCoverFlowView *view) = 0;
    // `reusing` is a spare layer (or null) the source may fill and return.
    virtual LHCoverFlowLayerPtr
    coverFlowViewLayerForItemAtIndex(LHCoverFlowView *view, qint64 index,
                                     const LHCoverFlowLayerPtr &reusing) = 0;
    virtual qint64 numberOfPlaceholdersInCoverFlowView(LHCoverFlowView *) { return 0; }
    virtual LHCoverFlowLayerPtr coverFlowViewPlaceholderLayerAtIndex(LHCoverFlowView *, qint64,
                                                                     const LHCoverFlowLayerPtr &)
    {
        return nullptr;
    }
    // What a drag of the item carries; null starts no drag. Unanswered unless overridden.
    virtual bool respondsToPasteboardWriter() const { return false; }
    virtual QMimeData *coverFlowViewPasteboardWriterForItemAtIndex(LHCoverFlowView *, qint64)
    {
        return nullptr;
    }
    virtual void coverFlowViewDraggingSessionWillBeginAtPointForItemAtIndex(LHCoverFlowView *,
                                                                            QDrag *,
                                                                            const QPointF &, qint64)
    { }
    virtual void coverFlowViewDraggingSessionEndedAtPointOperation(LHCoverFlowView *, QDrag *,
                                                                   const QPointF &, Qt::DropAction)
    { }
};

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHCoverFlowViewDelegate
{
public:
    virtual ~LHCoverFlowViewDelegate();
    virtual void coverFlowViewWillBeginScrollingAnimation(LHCoverFlowView *) { }
    virtual void coverFlowViewDidEndScrollingAnimation(LHCoverFlowView *) { }
    virtual void coverFlowViewDidScroll(LHCoverFlowView *) { }
    virtual void coverFlowViewCurrentItemIndexDidChange(LHCoverFlowView *) { }
    virtual void coverFlowViewWillBeginDragging(LHCoverFlowView *) { }
    virtual void coverFlowViewDidEndDraggingWillDecelerate(LHCoverFlowView *, bool) { }
    virtual void coverFlowViewWillBeginDecelerating(LHCoverFlowView *) { }
    virtual void coverFlowViewDidEndDecelerating(LHCoverFlowView *) { }
    // 0 keeps the previous width.
    virtual qreal coverFlowViewItemWidth(LHCoverFlowView *) { return 0; }
    virtual std::optional<double> coverFlowViewValueForOptionWithDefault(LHCoverFlowView *, int,
                                                                         double)
    {
        return std::nullopt;
    }
    virtual void coverFlowViewDidDoubleClickOnCurrentItemIndex(LHCoverFlowView *, qint64) { }
};

// The inner view the item layers are painted in.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHCoverFlowContentView : public QWidget
{
    Q_OBJECT
public:
    explicit LHCoverFlowContentView(LHCoverFlowView *strip);
    QColor backgroundColor() const { return m_background; }
    void setBackgroundColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LHCoverFlowView *m_strip;
    QColor m_background;
};

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHCoverFlowView : public QWidget
{
    Q_OBJECT
public:
    enum Option {
        OptionWrap = 0,
        OptionShowBackfaces,
        OptionOffsetMultiplier,
        OptionVisibleItems,
        OptionCount,
        OptionArc,
        OptionAngle,
        OptionRadius,
        OptionTilt,
        OptionSpacing,
        OptionFadeMin,
        OptionFadeMax,
        OptionFadeRange,
        OptionFadeMinAlpha,
    };
    static constexpr int TimerIntervalMilliseconds = 16;
    static constexpr double SettleDuration = 0.25;
    static constexpr double SnapDuration = 0.01;
    static constexpr int WheelQuietMilliseconds = 200;

    explicit LHCoverFlowView(QWidget *parent = nullptr);
    ~LHCoverFlowView() override;

    static QColor defaultCoverFlowBackgroundColor();

    // --- data ---
    LHCoverFlowViewDataSource *dataSource() const { return _dataSource; }
    void setDataSource(LHCoverFlowViewDataSource *source);
    LHCoverFlowViewDelegate *delegate() const { return _delegate; }
    void setDelegate(LHCoverFlowViewDelegate *delegate);
    LHDirectoryTreeDisplayController *directoryViewController() const
    {
        return _directoryViewController;
    }
    void setDirectoryViewController(LHDirectoryTreeDisplayController *c)
    {
        _directoryViewController = c;
    }
    LHCoverFlowContentView *contentView() const { return _contentView; }

    // --- options ---
    qint64 type() const { return _type; }
    void setType(qint64 type);
    bool isVertical() const { return _vertical; }
    void setVertical(bool vertical);
    double perspective() const { return _perspective; }
    void setPerspective(double perspective);
    QSizeF viewpointOffset() const { return _viewpointOffset; }
    void setViewpointOffset(const QSizeF &offset);
    QSizeF contentOffset() const { return _contentOffset; }
    void setContentOffset(const QSizeF &offset);
    bool isScrollEnabled() const { return _scrollEnabled; }
    void setScrollEnabled(bool enabled) { _scrollEnabled = enabled; }
    bool isPagingEnabled() const { return _pagingEnabled; }
    void setPagingEnabled(bool enabled) { _pagingEnabled = enabled; }
    bool isWrapEnabled() const { return _wrapEnabled; }
    bool bounces() const { return _bounces; }
    void setBounces(bool bounces) { _bounces = bounces; }
    double bounceDistance() const { return _bounceDistance; }
    void setBounceDistance(double distance) { _bounceDistance = distance; }
    bool stopAtItemBoundary() const { return _stopAtItemBoundary; }
    void setStopAtItemBoundary(bool stop) { _stopAtItemBoundary = stop; }
    bool scrollToItemBoundary() const { return _scrollToItemBoundary; }
    void setScrollToItemBoundary(bool scroll) { _scrollToItemBoundary = scroll; }
    double decelerationRate() const { return _decelerationRate; }
    void setDecelerationRate(double rate) { _decelerationRate = rate; }
    double scrollSpeed() const { return _scrollSpeed; }
    void setScrollSpeed(double speed) { _scrollSpeed = speed; }
    double offsetMultiplier() const { return _offsetMultiplier; }
    double autoscroll() const { return _autoscroll; }
    void setAutoscroll(double autoscroll);
    QColor backgroundColor() const { return _backgroundColor; }
    // An invalid colour restores the default grey.
    void setBackgroundColor(const QColor &color);

    // --- state ---
    bool isDragging() const { return _dragging; }
    bool isDecelerating() const { return _decelerating; }
    bool isScrolling() const { return _scrolling; }
    bool isInScrollWheelEvent() const { return _isInScrollWheelEvent; }
    bool hasDraggingSession() const { return _hasDraggingSession; }
    double toggle() const { return _toggle; }
    double startVelocity() const { return _startVelocity; }
    double scrollDuration() const { return _scrollDuration; }
    double endOffset() const { return _endOffset; }
    qint64 numberOfItems() const { return _numberOfItems; }
    qint64 numberOfPlaceholders() const { return _numberOfPlaceholders; }
    qint64 numberOfVisibleItems() const { return _numberOfVisibleItems; }
    double itemWidth() const { return _itemWidth; }
    bool isAnimationTimerRunning() const { return _timer.isActive(); }

    double scrollOffset() const { return _scrollOffset; }
    void setScrollOffset(double offset);
    qint64 currentItemIndex() const;
    void setCurrentItemIndex(qint64 index) { setScrollOffset(double(index)); }
    LHCoverFlowLayerPtr currentItemView() const { return itemViewAtIndex(currentItemIndex()); }
    std::vector<qint64> indexesForVisibleItems() const;
    std::vector<LHCoverFlowLayerPtr> visibleItemViews() const;

    // --- layout ---
    void reloadData();
    void layOutItemViews();
    void transformItemViews();
    void loadUnloadViews();
    void didScroll();
    LHCoverFlowLayerPtr itemViewAtIndex(qint64 index) const;
    // -1 when the layer is not loaded.
    qint64 indexOfItemView(const LHCoverFlowLayerPtr &layer) const;
    // The nearest loaded layer under the point (view coordinates); null for none.
    LHCoverFlowLayerPtr itemViewAtPoint(const QPointF &point) const;
    void reloadItemAtIndex(qint64 index, bool animated);
    void reloadItemsAtIndexes(const std::set<qint64> &indexes, bool animated);
    void insertItemAtIndex(qint64 index, bool animated);
    void removeItemAtIndex(qint64 index, bool animated);

    qint64 clampedIndex(qint64 index) const;
    double clampedOffset(double offset) const;
    double offsetForItemAtIndex(qint64 index) const;
    qint64 minScrollDistanceFromIndexToIndex(qint64 from, qint64 to) const;
    double minScrollDistanceFromOffsetToOffset(double from, double to) const;
    double alphaForItemWithOffset(double offset) const;
    // The item's transform for an offset, about the item's centre.
    QMatrix4x4 transformForItemViewWithOffset(double offset) const;
    double valueForOptionWithDefault(Option option, double value) const;
    // The quad a layer covers in view coordinates, corners from its top left clockwise;
    // empty when it cannot be projected.
    QPolygonF projectedQuadForLayer(const LHCoverFlowLayer &layer) const;
    // The loaded layers from the farthest to the nearest.
    std::vector<LHCoverFlowLayerPtr> layersInDepthOrder() const;

    // --- scrolling ---
    void scrollByOffsetDuration(double delta, double duration);
    void scrollToOffsetDuration(double offset, double duration);
    void scrollToItemAtIndexDuration(qint64 index, double duration);
    void scrollToItemAtIndexAnimated(qint64 index, bool animated);
    void scrollByNumberOfItemsDuration(qint64 count, double duration);
    static double easeInOut(double t);
    double decelerationDistance() const;
    bool shouldDecelerate() const;
    bool shouldScroll() const;
    void startDecelerating();
    void startAnimation();
    void stopAnimation();
    // Keeps the timer running for an animation of someone else's that follows animationTick.
    void setAnimationHeld(const QObject *holder, bool held);
    void step();

    // A scroll-wheel event as the strip reads it. Phase 0 is a wheel without phases.
    enum class ScrollPhase { None, Began, Changed, Ended, Cancelled, Momentum };
    void scrollWheel(ScrollPhase phase, double delta);
    // Keys by Qt key; answers whether the key moved the strip.
    void keyDownWithKey(int key);
    void doubleClickAtPoint(const QPointF &point);
    // The drag of the current item from a press at `point`; answers whether one started.
    bool beginDraggingItemAtPoint(const QPointF &point);

    // The media clock in seconds; tests give their own.
    double mediaTime() const;
    void setMediaClock(std::function<double()> clock) { m_clock = std::move(clock); }
    // Runs a drag; tests replace it. Answers the drop action.
    using DragRunner = std::function<Qt::DropAction(QDrag *, Qt::DropActions supported)>;
    void setDragRunner(DragRunner runner) { m_dragRunner = std::move(runner); }

Q_SIGNALS:
    // Every tick of the animation timer, with its media time.
    void animationTick(double now);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    friend class LHCoverFlowContentView;
    void setUp();
    void applyBackgroundToStrip(const QColor &color);
    void updateItemWidth();
    void updateNumberOfVisibleItems();
    LHCoverFlowLayerPtr loadViewAtIndex(qint64 index);
    void transformItemViewAtIndex(const LHCoverFlowLayerPtr &layer, qint64 index);
    void applyScrollOffset(double offset);
    // A gesture moved: `delta` since the last event, `translation` since the gesture began.
    void gestureChanged(double delta, double translation, double now);

public:
    // The frame changed (or the strip was shown again): a new size reloads.
    void frameDidChange();

private:
    void coalescedResizeReload();
    bool contentHidden() const;
    bool advanceFades(double now);
    void paintContent(QPainter *painter);
    static LHCoverFlowLayerPtr takeFromPool(std::vector<LHCoverFlowLayerPtr> &pool);

    QSizeF lastKnownSize {0, 0};
    QPointer<QDrag> currentDraggingSession;
    qint64 currentDraggingIndex = -1;
    bool _hasDraggingSession = false;
    bool _scrollEnabled = true;
    bool _pagingEnabled = false;
    bool _vertical = false;
    bool _wrapEnabled = false;
    bool _bounces = true;
    bool _stopAtItemBoundary = true;
    bool _scrollToItemBoundary = true;
    bool _dragging = false;
    bool _decelerating = false;
    bool _scrolling = false;
    bool _isInScrollWheelEvent = false;
    bool _didDrag = false;
    LHCoverFlowViewDataSource *_dataSource = nullptr;
    LHCoverFlowViewDelegate *_delegate = nullptr;
    qint64 _type = 7;
    double _perspective = -0.002;
    double _decelerationRate = 0.95;
    double _scrollSpeed = 1.0;
    double _bounceDistance = 1.0;
    double _scrollOffset = 0;
    double _offsetMultiplier = 1.0;
    qint64 _numberOfItems = 0;
    qint64 _numberOfPlaceholders = 0;
    qint64 _numberOfVisibleItems = 0;
    double _itemWidth = 0;
    LHCoverFlowContentView *_contentView = nullptr;
    double _toggle = 0;
    double _autoscroll = 0;
    QColor _backgroundColor;
    LHDirectoryTreeDisplayController *_directoryViewController = nullptr;
    QMap<qint64, LHCoverFlowLayerPtr> _itemViews;
    std::vector<LHCoverFlowLayerPtr> _itemViewPool;
    std::vector<LHCoverFlowLayerPtr> _placeholderViewPool;
    double _previousScrollOffset = 0;
    qint64 _previousItemIndex = 0;
    qint64 _numberOfPlaceholdersToShow = 0;
    double _startOffset = 0;
    double _endOffset = 0;
    double _scrollDuration = 0;
    double _startTime = 0;
    double _lastTime = 0;
    double _startVelocity = 0;
    QTimer _timer;
    double _previousTranslation = 0;
    double _toggleTime = 0;
    QSizeF _contentOffset {0, 0};
    QSizeF _viewpointOffset {0, 0};

    QElapsedTimer m_elapsed;
    std::function<double()> m_clock;
    DragRunner m_dragRunner;
    // Wheels without phases: a run of events is one gesture, ended after a quiet interval.
    QTimer m_wheelQuietTimer;
    bool m_synthesizedGesture = false;
    // Size changes reload once per quiet interval and once when resizing stops.
    QTimer m_resizeReloadTimer;
    QSet<const QObject *> m_animationHolders;
    QPointF m_pressPoint;
    int m_pressClickCount = 0;
    // The frame the content view shows, kept between paints.
    QImage m_frame;
};

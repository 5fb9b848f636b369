/*
 * Two paths run between the list and the cover-flow strip. Outline signals and the reload
 * notification end in outlineEvent(), which reloads the strip or scrolls it to the selection; when
 * a scroll ends, the strip calls back and its current item is selected in the outline. A selection
 * made by one side does not bounce back, because both directions stop when the current item is
 * already selected. Strip items are built on demand from outline rows, and thumbnails that load
 * later cause reloads of the visible ones, put off during a wheel scroll.
 * LHInstallCoverFlowInListPane() wires the objects together.
 */
#include "LHFileManagerOutlineViewCoverFlowBinder.h"

#include "LHCoverFlowProgressView.h"

#include "filemanager/listcolumn/LHFileManagerListViewController.h"

#include <QDrag>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace {
// Item width for a strip no wider than SingleItemStripWidth. Wider strips use half their own width
// instead, so a 300 wide strip gets items of 150.
constexpr qreal SmallestItemWidth = 200;
// Past this the strip shows two items across.
constexpr qreal SingleItemStripWidth = 200;
} // namespace

LHFileManagerOutlineViewCoverFlowBinder::LHFileManagerOutlineViewCoverFlowBinder(QObject *parent)
    : QObject(parent)
{ }

// The outline and the strip hold plain links back to this object, so they are cut here. Both are
// QPointers, so one that was destroyed earlier reads as null and is skipped.
LHFileManagerOutlineViewCoverFlowBinder::~LHFileManagerOutlineViewCoverFlowBinder()
{
    for (const platform::ObserverToken &token : std::as_const(m_observers))
        platform::NotificationCenter::defaultCenter().removeObserver(token);
    // The outline may have been given another binder since; only a link to this one is cleared.
    if (outlineView_ && outlineView_->coverFlowDataBinder() == this)
        outlineView_->setCoverFlowDataBinder(nullptr);
    if (carouselForCoverFlow_) {
        carouselForCoverFlow_->setDataSource(nullptr);
        carouselForCoverFlow_->setDelegate(nullptr);
    }
}

void LHFileManagerOutlineViewCoverFlowBinder::awakeFromNib()
{
    if (_wasAwokenFromNib)
        return;
    // Set before the outline is checked, so a call made without an outline uses up the one chance:
    // later calls return above and nothing gets connected.
    _wasAwokenFromNib = true;
    LHFileManagerListOutlineView *outline = outlineView_;
    if (!outline)
        return;
    connect(outline, &QTreeView::expanded, this, [this] { outlineEvent(OutlineEvent::Expanded); });
    connect(outline, &QTreeView::collapsed, this,
            [this] { outlineEvent(OutlineEvent::Collapsed); });
    // Passing the outline as the object ties the observer to that one list. The token is kept
    // because the destructor needs it to unregister.
    m_observers << platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(LHFileManagerListOutlineViewDidReloadDataNotification),
        static_cast<const void *>(outline),
        [this](const platform::Notification &) { outlineEvent(OutlineEvent::Reloaded); }, this);
    connectSelectionModel();
}

// Moves the selection connection to the outline's present model. It runs at wake-up, on each
// reload notification and on a forced reload, so it has to be cheap and harmless to repeat.
void LHFileManagerOutlineViewCoverFlowBinder::connectSelectionModel()
{
    // The outline makes a new selection model with every new model.
    QItemSelectionModel *selection = outlineView_ ? outlineView_->selectionModel() : nullptr;
    // m_selectionModel is a QPointer and turns null when its model dies, so a new model that lands
    // at the old address is not mistaken for the one already connected.
    if (selection == m_selectionModel)
        return;
    disconnect(m_selectionConnection);
    m_selectionModel = selection;
    if (selection)
        m_selectionConnection = connect(selection, &QItemSelectionModel::selectionChanged, this,
                                        [this] { outlineEvent(OutlineEvent::Selection); });
}

// Creates the cache on first use and registers this object as its delegate, so loaded thumbnails
// are reported to thumbnailCacheDidLoadThumbnailsForURLs().
std::shared_ptr<LHImageBrowserViewThumbnailCache>
LHFileManagerOutlineViewCoverFlowBinder::coverFlowThumbnailCache()
{
    if (!_coverFlowThumbnailCache) {
        _coverFlowThumbnailCache = LHImageBrowserViewThumbnailCache::create();
        _coverFlowThumbnailCache->setDelegate(this);
    }
    return _coverFlowThumbnailCache;
}

// Width follows the strip and height is the strip's full height: 600 by 180 gives items of 300 by
// 180, while 150 by 180 gives 200 by 180. Without a strip the result is a default QSizeF, which is
// invalid with both sides at -1.
QSizeF LHFileManagerOutlineViewCoverFlowBinder::computeCarouselItemSize() const
{
    if (!carouselForCoverFlow_)
        return {};
    const qreal width = carouselForCoverFlow_->width();
    return {width <= SingleItemStripWidth ? SmallestItemWidth : width / 2,
            qreal(carouselForCoverFlow_->height())};
}

bool LHFileManagerOutlineViewCoverFlowBinder::stripShown() const
{
    return carouselForCoverFlow_ && !isCoverFlowViewHidden();
}

// Outline side

bool LHFileManagerOutlineViewCoverFlowBinder::isCoverFlowViewHidden() const
{
    LHCoverFlowView *strip = carouselForCoverFlow_;
    if (!strip)
        return true;
    // A pane collapsed to nothing hides the strip as surely as hiding it.
    return strip->isHidden() || strip->height() <= 0 || !strip->isVisibleTo(strip->window());
}

bool LHFileManagerOutlineViewCoverFlowBinder::isCoverFlowViewVertical() const
{
    return carouselForCoverFlow_ && carouselForCoverFlow_->isVertical();
}

qint64 LHFileManagerOutlineViewCoverFlowBinder::numberOfItemsInCoverFlowView() const
{
    return carouselForCoverFlow_ ? carouselForCoverFlow_->numberOfItems() : 0;
}

// Moves the strip by step items from the current one. Requests during a running scroll are
// dropped, not queued, so a held key cannot pile up moves.
void LHFileManagerOutlineViewCoverFlowBinder::nudge(qint64 step)
{
    LHCoverFlowView *strip = carouselForCoverFlow_;
    // The content view is hidden while the progress view covers the strip, so there is nothing to
    // move through then.
    if (!strip || strip->contentView()->isHidden() || strip->isScrolling())
        return;
    strip->scrollToItemAtIndexAnimated(strip->currentItemIndex() + step, true);
}

void LHFileManagerOutlineViewCoverFlowBinder::attemptToNudgeCoverFlowViewLeft()
{
    nudge(-1);
}

void LHFileManagerOutlineViewCoverFlowBinder::attemptToNudgeCoverFlowViewRight()
{
    nudge(1);
}

// Rebuilds the strip even when it is hidden or loading, unlike outlineEvent(), so it can bring a
// strip that missed events up to date. It then jumps without animation to the first selected row,
// or to item 0 when nothing is selected.
void LHFileManagerOutlineViewCoverFlowBinder::forceReloadCoverFlow()
{
    LHCoverFlowView *strip = carouselForCoverFlow_;
    if (!strip || !outlineView_)
        return;
    connectSelectionModel();
    // Callbacks made during the reload and the jump may still select a row, but must not scroll
    // the list under the user.
    _lockOutlineViewScrollToSelectionSync = true;
    strip->reloadData();
    const platform::IndexSet selected = outlineView_->selectedRowIndexes();
    if (!selected.isEmpty())
        strip->scrollToItemAtIndexAnimated(selected.firstIndex(), false);
    else if (outlineView_->numberOfRows() > 0)
        strip->scrollToItemAtIndexAnimated(0, false);
    _lockOutlineViewScrollToSelectionSync = false;
}

// Rewinds the strip so that a new folder does not start at the offset left by the previous one.
void LHFileManagerOutlineViewCoverFlowBinder::informCoverFlowOfDirectoryChangeEvent()
{
    if (carouselForCoverFlow_)
        carouselForCoverFlow_->setScrollOffset(0);
}

bool LHFileManagerOutlineViewCoverFlowBinder::showCoverFlowProgress() const
{
    std::lock_guard guard(m_lock);
    return _showCoverFlowProgress;
}

_LHCoverFlowProgressView *LHFileManagerOutlineViewCoverFlowBinder::progressView() const
{
    if (!carouselForCoverFlow_)
        return nullptr;
    for (auto *child : carouselForCoverFlow_->findChildren<_LHCoverFlowProgressView *>(
             QString(), Qt::FindDirectChildrenOnly)) {
        // A view that is fading out still counts as a child until it is removed. Skipping it
        // matters when loading restarts during the fade: the new view must be the one found and
        // later faded out.
        if (child->tag() == _LHCoverFlowProgressView::Tag && !child->isFadingOut())
            return child;
    }
    return nullptr;
}

// Covers or uncovers the strip. The lock is held throughout, including calls into the strip, so
// callbacks on this thread that read showCoverFlowProgress() depend on the mutex being recursive.
void LHFileManagerOutlineViewCoverFlowBinder::setShowCoverFlowProgress(bool show)
{
    std::lock_guard guard(m_lock);
    if (show == _showCoverFlowProgress)
        return;
    // Stored before the strip is checked, so the state is remembered even when there is no strip
    // to cover.
    _showCoverFlowProgress = show;
    LHCoverFlowView *strip = carouselForCoverFlow_;
    if (!strip)
        return;
    const double now = strip->mediaTime();
    if (show) {
        strip->contentView()->hide();
        auto *progress =
            new _LHCoverFlowProgressView(QRect(0, 0, strip->width(), strip->height()), strip);
        // The strip's ticks drive the fade in both directions. With the progress view as context,
        // Qt drops the connection when that view is destroyed, so the captured pointer is not used
        // afterwards.
        connect(strip, &LHCoverFlowView::animationTick, progress, [strip, progress](double tick) {
            progress->advanceFade(tick);
            if (!progress->isFading())
                strip->setAnimationHeld(progress, false);
        });
        progress->fadeIn(now);
        progress->show();
        progress->startAnimation();
        // Holds the strip's animation for as long as the fade needs ticks; the handler above
        // releases it once the fade is over.
        strip->setAnimationHeld(progress, true);
        return;
    }
    if (_LHCoverFlowProgressView *progress = progressView()) {
        progress->fadeOutAndRemove(now);
        // The hold was released when the fade-in finished, so the fade-out has to take it again to
        // receive ticks.
        strip->setAnimationHeld(progress, true);
    }
    strip->contentView()->show();
    // Outline events were ignored while the progress view was up, so the strip catches up with the
    // rows here and then scrolls to the selection.
    strip->reloadData();
    if (outlineView_) {
        const platform::IndexSet selected = outlineView_->selectedRowIndexes();
        if (!selected.isEmpty())
            strip->scrollToItemAtIndexAnimated(selected.firstIndex(), true);
    }
}

// Turning dark mode off passes an invalid QColor and a null QImage, in place of the black
// background and the dark placeholder. The cache is set up even when there is no strip.
void LHFileManagerOutlineViewCoverFlowBinder::setDarkModeEnabledForCoverFlow(bool enabled)
{
    _darkModeEnabledForCoverFlow = enabled;
    if (carouselForCoverFlow_)
        carouselForCoverFlow_->setBackgroundColor(enabled ? QColor(Qt::black) : QColor());
    coverFlowThumbnailCache()->registerCustomPlaceholderImage(
        enabled ? LHImageBrowserViewThumbnailCache::defaultDarkModePlaceholderImage() : QImage());
}

void LHFileManagerOutlineViewCoverFlowBinder::setDirectoryViewController(
    LHDirectoryTreeDisplayController *controller)
{
    if (carouselForCoverFlow_)
        carouselForCoverFlow_->setDirectoryViewController(controller);
}

LHDirectoryTreeDisplayController *
LHFileManagerOutlineViewCoverFlowBinder::directoryViewController() const
{
    return carouselForCoverFlow_ ? carouselForCoverFlow_->directoryViewController() : nullptr;
}

void LHFileManagerOutlineViewCoverFlowBinder::outlineEvent(OutlineEvent event)
{
    // Done before the early return below, because a hidden or loading strip must still end up
    // listening to the new selection model.
    if (event == OutlineEvent::Reloaded)
        connectSelectionModel();
    if (showCoverFlowProgress() || !stripShown() || !outlineView_)
        return;
    LHCoverFlowView *strip = carouselForCoverFlow_;
    // Expanding, collapsing and reloading all change which row an index stands for, so the whole
    // strip is reloaded.
    if (event != OutlineEvent::Selection) {
        _lockOutlineViewScrollToSelectionSync = true;
        strip->reloadData();
        _lockOutlineViewScrollToSelectionSync = false;
        return;
    }
    const platform::IndexSet selected = outlineView_->selectedRowIndexes();
    // With rows 3 and 5 selected, a strip resting on 5 stays there; one resting on 1 scrolls to
    // the first selected row.
    if (selected.isEmpty() || selected.containsIndex(strip->currentItemIndex()))
        return;
    _lockOutlineViewScrollToSelectionSync = true;
    strip->scrollToItemAtIndexAnimated(selected.firstIndex(), true);
    _lockOutlineViewScrollToSelectionSync = false;
}

// Selects the strip's current item in the outline. The selection signal this raises comes back
// through outlineEvent(), which finds the current item selected and stops.
void LHFileManagerOutlineViewCoverFlowBinder::doSyncOutlineViewSelectionWithCurrentCoverflowItem()
{
    LHCoverFlowView *strip = carouselForCoverFlow_;
    LHFileManagerListOutlineView *outline = outlineView_;
    if (!strip || !outline)
        return;
    const qint64 current = strip->currentItemIndex();
    // The strip can lag behind the outline: if a list of 10 rows shrinks to 4 while the strip is
    // on 7, that index no longer names a row.
    if (current == -1 || isCoverFlowViewHidden() || current >= outline->numberOfRows())
        return;
    // Leaves a selection of several rows alone as long as the current item is one of them.
    if (outline->selectedRowIndexes().containsIndex(current))
        return;
    outline->selectRowIndexes(platform::IndexSet(current));
    // The lock holds back only the scrolling; the row has been selected either way.
    if (!_lockOutlineViewScrollToSelectionSync)
        outline->scrollTo(outline->indexForRow(current));
}

// The strip's data source

qint64 LHFileManagerOutlineViewCoverFlowBinder::numberOfItemsInCoverFlowView(LHCoverFlowView *)
{
    return outlineView_ ? outlineView_->numberOfRows() : 0;
}

LHCoverFlowLayerPtr LHFileManagerOutlineViewCoverFlowBinder::coverFlowViewLayerForItemAtIndex(
    LHCoverFlowView *view, qint64 index, const LHCoverFlowLayerPtr &reusing)
{
    // A missing layer or one of another type makes the cast give null, and a new layer is made.
    // Only new layers are sized here; a reused one keeps its size.
    auto layer = std::dynamic_pointer_cast<LHCoverFlowItemLayer>(reusing);
    if (!layer) {
        layer = std::make_shared<LHCoverFlowItemLayer>();
        layer->setSize(computeCarouselItemSize());
    }
    qreal scale = 1;
    // windowHandle() is null until the top-level widget has a native window, hence the fallback to
    // the primary screen and, failing that, to 1.
    if (QWindow *window = view && view->window() ? view->window()->windowHandle() : nullptr)
        scale = window->devicePixelRatio();
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        scale = screen->devicePixelRatio();
    layer->setContentsScale(std::max<qreal>(1, scale));
    const LHFileURLImageBrowserItemPtr item =
        outlineView_ ? outlineView_->itemAtRow(index) : nullptr;
    if (item) {
        layer->setImage(coverFlowThumbnailCache()->loadThumbnailForURL(item->fileURL()));
        layer->setTitle(item->fileTitle());
    }
    return layer;
}

// Returns null while the list is being edited, and for rows that are missing, still being copied
// or hidden. Otherwise the caller receives a new object without a parent and has to take
// ownership.
QMimeData *LHFileManagerOutlineViewCoverFlowBinder::coverFlowViewPasteboardWriterForItemAtIndex(
    LHCoverFlowView *, qint64 index)
{
    if (!outlineView_ || outlineView_->inEditingSession())
        return nullptr;
    const LHFileURLImageBrowserItemPtr item = outlineView_->itemAtRow(index);
    if (!item || item->isItemCurrentlyBeingCopied() || item->isHiddenFile())
        return nullptr;
    auto *data = new QMimeData;
    data->setUrls({item->fileURL()});
    return data;
}

void LHFileManagerOutlineViewCoverFlowBinder::
    coverFlowViewDraggingSessionWillBeginAtPointForItemAtIndex(LHCoverFlowView *, QDrag *,
                                                               const QPointF &, qint64 index)
{
    // Keeps the item instead of its index, since rows can shift while the drag is under way.
    _draggingItem = outlineView_ ? outlineView_->itemAtRow(index) : nullptr;
}

void LHFileManagerOutlineViewCoverFlowBinder::coverFlowViewDraggingSessionEndedAtPointOperation(
    LHCoverFlowView *, QDrag *, const QPointF &, Qt::DropAction)
{
    // Drops on the desktop's trash arrive as plain moves done by the target, so nothing here
    // moves the item to the trash.
    _draggingItem.reset();
}

// The strip's delegate

qreal LHFileManagerOutlineViewCoverFlowBinder::coverFlowViewItemWidth(LHCoverFlowView *)
{
    const qreal width = computeCarouselItemSize().width();
    // Asking for the width also tells the cache what size to aim for, cut to a whole number: a 301
    // wide strip gives 150.5 here and 150 there.
    coverFlowThumbnailCache()->setAppoxThumbnailSize(qint64(width));
    return width;
}

void LHFileManagerOutlineViewCoverFlowBinder::coverFlowViewDidEndScrollingAnimation(
    LHCoverFlowView *view)
{
    if (!_coverFlowIndexesToReloadAtTheEndOfScrolling.empty()) {
        // The set is emptied before the reload, so indexes added by a callback during it stay
        // queued for the next scroll end instead of being lost.
        const std::set<qint64> waiting =
            std::exchange(_coverFlowIndexesToReloadAtTheEndOfScrolling, {});
        view->reloadItemsAtIndexes(waiting, true);
    }
    doSyncOutlineViewSelectionWithCurrentCoverflowItem();
}

void LHFileManagerOutlineViewCoverFlowBinder::coverFlowViewDidDoubleClickOnCurrentItemIndex(
    LHCoverFlowView *, qint64 index)
{
    if (delegate_)
        delegate_->outlineViewCoverFlowBinderDetectedDoubleClickOnCurrentCoverflowItemAtIndex(
            index);
}

// Thumbnails

void LHFileManagerOutlineViewCoverFlowBinder::thumbnailCacheDidLoadThumbnailsForURLs(
    LHImageBrowserViewThumbnailCache *, QList<QUrl> &urls)
{
    // Maps loaded URLs back to strip items by checking only the visible indexes. Items out of view
    // are not reloaded; they ask the cache for their image when their layer is built.
    LHCoverFlowView *strip = carouselForCoverFlow_;
    if (!strip || !outlineView_)
        return;
    const std::vector<qint64> visible = strip->indexesForVisibleItems();
    if (visible.empty())
        return;
    const QSet<QUrl> loaded(urls.cbegin(), urls.cend());
    std::set<qint64> found;
    for (const qint64 index : visible) {
        if (index < 0)
            continue;
        const LHFileURLImageBrowserItemPtr item = outlineView_->itemAtRow(index);
        if (item && loaded.contains(item->fileURL()))
            found.insert(index);
    }
    if (found.empty())
        return;
    // Reloading layers in the middle of a wheel scroll is avoided; the indexes wait for
    // coverFlowViewDidEndScrollingAnimation().
    if (strip->isInScrollWheelEvent())
        _coverFlowIndexesToReloadAtTheEndOfScrolling.insert(found.begin(), found.end());
    else
        strip->reloadItemsAtIndexes(found, true);
}

// Installation in the list's pane

LHFileManagerOutlineViewCoverFlowBinder *
LHInstallCoverFlowInListPane(QWidget *pane, LHFileManagerListOutlineView *outline)
{
    // Returns null and creates nothing unless both the pane and the outline are given.
    if (!pane || !outline)
        return nullptr;
    auto *layout = qobject_cast<QVBoxLayout *>(pane->layout());
    if (!layout) {
        layout = new QVBoxLayout(pane);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    auto *strip = new LHCoverFlowView(pane);
    strip->setObjectName(QStringLiteral("LHCoverFlowView"));
    layout->addWidget(strip);
    // The pane is the parent of both the strip and the binder, so it owns them and the returned
    // pointer must not outlive it.
    auto *binder = new LHFileManagerOutlineViewCoverFlowBinder(pane);
    binder->setOutlineView(outline);
    binder->setCarouselForCoverFlow(strip);
    binder->setDelegate(outline);
    // The binder already has its outline and strip at this point, so it can answer with real
    // counts and widths as soon as the strip asks.
    strip->setDelegate(binder);
    strip->setDataSource(binder);
    outline->setCoverFlowDataBinder(binder);
    // Comes last because it connects to the outline set above and works only once.
    binder->awakeFromNib();
    return binder;
}

namespace {
// The list controller sits below this code and learns through this how to make its strip.
const bool coverFlowInstallerRegistered = [] {
    // Runs during static initialisation, when the library is loaded; the constant exists only to
    // trigger the call.
    LHFileManagerListViewController::setCoverFlowInstaller(
        [](QWidget *pane,
           LHFileManagerListOutlineView *outline) -> LHFileManagerOutlineViewCoverFlowBinding * {
            return LHInstallCoverFlowInListPane(pane, outline);
        });
    return true;
}();
} // namespace

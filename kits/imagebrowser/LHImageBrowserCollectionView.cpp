/*
 * Runs the grid of images: it makes the cells, feeds them pictures from the thumbnail cache, and
 * turns mouse and key input into selection, title editing and delegate calls. A cell gets whatever
 * image the cache has at once, and the URL still waiting for a clean thumbnail is recorded with
 * its item. When the cache delivers, the record leads back to the visible cells, which are updated
 * immediately or, during a live scroll, when the scroll ends. Title editing is a session shared by
 * items and headers: opening one turns scrolling off, and commit or failure must turn it on again.
 * A reload during a session marks it aborted, so its text is refused at commit.
 */
#include "LHImageBrowserCollectionView.h"

#include "LHImageBrowserCollectionViewCell.h"
#include "LHImageBrowserCollectionViewHeaderView.h"
#include "LHImageBrowserCollectionViewLayout.h"
#include "LHImageBrowserCollectionViewScrollView.h"
#include "LHIndexPathExtensions.h"

#include "platform/thumbnails/FileIcons.h"

#include <QApplication>
#include <QEvent>
#include <QItemSelection>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>

namespace {

// The size the host's interface gives the grid before it is placed.
constexpr QSize InitialFrameSize(600, 400);

bool isFileURL(const QVariant &object)
{
    return object.metaType() == QMetaType::fromType<QUrl>() && object.toUrl().isLocalFile();
}

// A null item, or an object that does not convert to a URL, gives an empty URL, so callers can
// compare the result without testing it first.
QUrl representationURL(const std::shared_ptr<LHImageBrowserItem> &item)
{
    return item ? item->imageRepresentationObject().toUrl() : QUrl();
}

// Keys that carry no character: Qt reports dead keys (the first key of an accented letter)
// and unknown keys without text, where arrows and function keys have a key code of their own.
bool isKeyWithoutCharacters(const QKeyEvent *event)
{
    const int key = event->key();
    return key == 0 || key == Qt::Key_unknown ||
        (key >= Qt::Key_Dead_Grave && key <= Qt::Key_Dead_Longsolidusoverlay);
}

} // namespace

// The order matters: the clip view and the sizes come first, then the layout, then the cache and
// timer, since each later step uses the earlier ones. The scroll view receives the grid last, when
// all of these exist. Virtual methods called from here run this class's versions, not those of a
// subclass.
LHImageBrowserCollectionView::LHImageBrowserCollectionView(QWidget *parent)
    : LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe(parent)
{
    // The scroll area takes ownership of the new viewport and deletes the previous one, so
    // background settings have to follow this call to have an effect on the viewport in use.
    setViewport(new LHImageBrowserCollectionViewScrollViewClipView(this));
    // The document is drawn on the palette's base colour, as item views are.
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    resize(InitialFrameSize);
    // A hidden widget gets its resize event when it is shown, so the viewport would not follow the
    // grid's size yet. It is sized by hand because awakeFromNib() below reads the visible rect.
    viewport()->resize(InitialFrameSize);
    auto *layout = new LHImageBrowserCollectionViewLayout(this);
    setCollectionViewLayout(layout);
    layout->awakeFromNib();
    doSetUpOnInit();
    awakeFromNib();
    if (auto *scrollView = qobject_cast<LHImageBrowserCollectionViewScrollView *>(parent))
        scrollView->setDocumentView(this);
}

LHImageBrowserCollectionView::~LHImageBrowserCollectionView()
{
    // The observer callbacks capture this grid, and the cache calls back through its delegate
    // pointer, so both ties are cut before the members go.
    platform::NotificationCenter::defaultCenter().removeObserver(_willStartLiveScrollObservation);
    platform::NotificationCenter::defaultCenter().removeObserver(_didEndLiveScrollObservation);
    if (_thumbnailCache)
        _thumbnailCache->setDelegate(nullptr);
}

// Must run before any cell is made: makeCellAtIndexPathRepresentedObjectForCell() needs both the
// cache and the factory registered here for CellIdentifier.
void LHImageBrowserCollectionView::doSetUpOnInit()
{
    _thumbnailCache = LHImageBrowserViewThumbnailCache::create();
    _thumbnailCache->setDelegate(this);
    registerItemFactoryForIdentifier([] { return new LHImageBrowserCollectionViewCell(); },
                                     QString::fromLatin1(CellIdentifier));
    // Owned by the grid as its QObject child. Single-shot, so one noted click on a title leads to
    // at most one editing attempt.
    _titleEditingAfterClickTimer = new QTimer(this);
    _titleEditingAfterClickTimer->setSingleShot(true);
    connect(_titleEditingAfterClickTimer, &QTimer::timeout, this,
            &LHImageBrowserCollectionView::titleEditingAfterClickIntervalPassed);
}

// Takes effect once; later calls return at the flag. The maximum item size set here is therefore
// that of the visible rect at setup.
void LHImageBrowserCollectionView::awakeFromNib()
{
    if (_hasBeenAwokenFromNib)
        return;
    _hasBeenAwokenFromNib = true;
    collectionViewLayout()->setMaxItemSize(visibleRect().size());
    doBecomeObserverOfEnclosingScrollViewScrollNotifications();
}

// Called at setup and again at each change of parent, because the grid may be built before it sits
// in a scroll view. Without one it leaves the flag unset, so the next call tries again; once
// registered it does nothing, which keeps the callbacks from being added twice.
void LHImageBrowserCollectionView::doBecomeObserverOfEnclosingScrollViewScrollNotifications()
{
    LHImageBrowserCollectionViewScrollView *scrollView = enclosingScrollView();
    if (_becameObserverOfEnclosingScrollViewNotifications || !scrollView)
        return;
    platform::NotificationCenter &center = platform::NotificationCenter::defaultCenter();
    _willStartLiveScrollObservation = center.addObserver(
        QString::fromLatin1(LHScrollViewWillStartLiveScrollNotification), scrollView,
        [this](const platform::Notification &) { scrollViewWillStartLiveScrollNotification(); },
        this);
    _didEndLiveScrollObservation = center.addObserver(
        QString::fromLatin1(LHScrollViewDidEndLiveScrollNotification), scrollView,
        [this](const platform::Notification &) { scrollViewDidEndLiveScrollNotification(); }, this);
    _becameObserverOfEnclosingScrollViewNotifications = true;
}

LHImageBrowserCollectionViewLayout *LHImageBrowserCollectionView::collectionViewLayout() const
{
    // The cast is unchecked: the layout set on this grid must be an
    // LHImageBrowserCollectionViewLayout, as the one from the constructor is.
    return static_cast<LHImageBrowserCollectionViewLayout *>(
        LHCollectionView::collectionViewLayout());
}

bool LHImageBrowserCollectionView::event(QEvent *event)
{
    // The base class handles the event first, so the layout hears of a new parent or of being
    // shown after the widget's own state has changed. The base's result is returned unaltered.
    const bool result = LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::event(event);
    switch (event->type()) {
    case QEvent::ParentChange:
        doBecomeObserverOfEnclosingScrollViewScrollNotifications();
        // A new parent can also mean a new window, so the layout is told of both moves.
        collectionViewLayout()->tellLayoutCollectionViewDidMoveToSuperview();
        collectionViewLayout()->tellLayoutCollectionViewDidMoveToWindow();
        break;
    case QEvent::Show:
        collectionViewLayout()->tellLayoutCollectionViewDidUnhide();
        break;
    default:
        break;
    }
    return result;
}

void LHImageBrowserCollectionView::frameDidChange()
{
    collectionViewLayout()->tellLayoutCollectionViewFrameDidChange();
}

QRectF LHImageBrowserCollectionView::constrainVisibleRect(const QRectF &proposed,
                                                          const QRectF &current) const
{
    auto *clipView = qobject_cast<LHImageBrowserCollectionViewScrollViewClipView *>(viewport());
    if (!clipView)
        return proposed;
    // constrainBoundsRect() takes just the proposed rect, so the clip view has to be given the
    // current one beforehand. With a viewport of another class the proposal passes unchanged.
    clipView->setDocumentVisibleRect(current);
    return clipView->constrainBoundsRect(proposed);
}

// The title's text field has to follow its cell when scrolling or layout changes what is visible,
// so its geometry is refreshed while a title is being edited.
void LHImageBrowserCollectionView::visibleItemsDidChange()
{
    if (_editingItem && _editingItem->isEditingTitle())
        _editingItem->updateEditableTextFieldGeometry();
}

// Picks the picture by the item's representation style. A URL item gets the placeholder if the URL
// is empty, a file icon if the thumbnail size is at or below WorkspaceIconThumbnailSizeLimit, and
// otherwise the cache's thumbnail. An image item shows its own image, or the placeholder if that
// is null. With a null item or another style no image is set here.
LHImageBrowserCollectionViewCell *
LHImageBrowserCollectionView::makeCellAtIndexPathRepresentedObjectForCell(
    const platform::IndexPath &indexPath, const std::shared_ptr<LHImageBrowserItem> &item)
{
    auto *cell = qobject_cast<LHImageBrowserCollectionViewCell *>(
        makeItemWithIdentifier(QString::fromLatin1(CellIdentifier), indexPath));
    if (!cell)
        return nullptr;
    cell->setRepresentedObject(item);
    if (!item)
        return cell;
    const QString style = item->imageRepresentationStyle();
    if (lhibvk_isURLRepresentationStyle(style)) {
        const QUrl url = item->imageRepresentationObject().toUrl();
        if (url.isEmpty()) {
            cell->setImage(_thumbnailCache->placeHolderImage());
        } else if (_thumbnailCache->appoxThumbnailSize() <= WorkspaceIconThumbnailSizeLimit) {
            const QIcon icon = platform::FileIcons::iconForFile(url.toLocalFile());
            if (!icon.isNull())
                cell->setIcon(icon);
        } else {
            // Recorded before the load is requested, so a delivery finds its entry however soon it
            // comes. The dictionary holds one item per URL; when two items share a URL the later
            // replaces the earlier, and the delivery still reaches both cells because it compares
            // URLs as well.
            if (!_thumbnailCache->hasCleanThumbnailForURL(url))
                _loadingThumbnailsRepresentedObjectDictionary.insert(url, item);
            cell->setImage(_thumbnailCache->loadThumbnailForURL(url));
        }
    } else if (lhibvk_isImageRepresentationStyle(style)) {
        const QImage image = item->imageRepresentationObject().value<QImage>();
        cell->setImage(image.isNull() ? _thumbnailCache->placeHolderImage() : image);
    }
    return cell;
}

void LHImageBrowserCollectionView::reloadData()
{
    // Index paths may mean other items after the reload, so a title being edited must not be
    // committed. The flag makes the commit methods refuse it, and the next session clears it.
    if (_inEditingSession)
        _shouldAbortEditingSession = true;
    // Cleared before the base reloads, not after, so that entries recorded for cells made during
    // the reload are kept.
    _loadingThumbnailsRepresentedObjectDictionary.clear();
    LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::reloadData();
    if (LHImageBrowserCollectionViewDelegate *d = delegate())
        d->collectionViewDidReloadData(this);
}

void LHImageBrowserCollectionView::reloadVisibleItems()
{
    const platform::IndexPathSet visible = indexPathsForVisibleItems();
    if (!visible.isEmpty())
        reloadItemsAtIndexPaths(visible);
}

// Swaps the image in the existing cells and leaves the items themselves alone, unlike a reload of
// the items. Paths without a cell, such as those scrolled out of view, are skipped.
void LHImageBrowserCollectionView::softReloadItemsAtIndexPathsForLazyLoadedImages(
    const platform::IndexPathSet &indexPaths)
{
    for (const platform::IndexPath &path : indexPaths) {
        auto *cell = qobject_cast<LHImageBrowserCollectionViewCell *>(itemAtIndexPath(path));
        if (!cell || !cell->representedObject())
            continue;
        cell->setImage(
            _thumbnailCache->loadThumbnailForURL(representationURL(cell->representedObject())));
    }
}

// For each URL finds the visible cells showing it, then updates them or puts them off until the
// live scroll ends. URLs without a record, for instance after reloadData() cleared the dictionary,
// are ignored.
void LHImageBrowserCollectionView::thumbnailCacheDidLoadThumbnailsForURLs(
    LHImageBrowserViewThumbnailCache *, QList<QUrl> &urls)
{
    for (const QUrl &url : urls) {
        const auto recorded = _loadingThumbnailsRepresentedObjectDictionary.constFind(url);
        if (recorded == _loadingThumbnailsRepresentedObjectDictionary.cend())
            continue;
        const std::shared_ptr<LHImageBrowserItem> item = recorded.value();
        platform::IndexPathSet matching;
        // The search does not stop at the first hit, since several cells may show the same file.
        // Matching by item as well as by URL finds the recorded item even if its URL has changed
        // since the load began.
        for (LHCollectionViewItem *cell : visibleItems()) {
            const std::shared_ptr<LHImageBrowserItem> &shown = cell->representedObject();
            if (shown == item || (shown && representationURL(shown) == url)) {
                if (const std::optional<platform::IndexPath> path = indexPathForItem(cell))
                    matching.insert(*path);
            }
        }
        // A delivery for a load made before the thumbnail was dropped again (or at another
        // size) leaves the URL waiting for the load that is now on its way.
        if (_thumbnailCache->hasCleanThumbnailForURL(url))
            _loadingThumbnailsRepresentedObjectDictionary.remove(url);
        // No visible cell shows the URL, so there is nothing to redraw; a cell made for it later
        // asks the cache itself.
        if (matching.isEmpty())
            continue;
        // The set merges repeated deliveries for one path, so each cell is updated once when the
        // scroll ends.
        if (_isInLiveScroll)
            _indexPathsToReloadAtTheEndOfLiveScrolling.unite(matching);
        else
            softReloadItemsAtIndexPathsForLazyLoadedImages(matching);
    }
}

void LHImageBrowserCollectionView::thumbnailCacheDidFailToLoadThumbnailForURL(
    LHImageBrowserViewThumbnailCache *, const QUrl &url)
{
    // The cell keeps the image it was given when it was made; dropping the record means no
    // delivery is awaited for it any more.
    _loadingThumbnailsRepresentedObjectDictionary.remove(url);
}

void LHImageBrowserCollectionView::scrollViewWillStartLiveScrollNotification()
{
    _isInLiveScroll = true;
}

void LHImageBrowserCollectionView::scrollViewDidEndLiveScrollNotification()
{
    _isInLiveScroll = false;
    if (_indexPathsToReloadAtTheEndOfLiveScrolling.isEmpty())
        return;
    // Items may have left the view since their thumbnails arrived. With items 3, 8 and 20 of a
    // section collected and items 10 to 30 visible at the end, item 20 alone is updated.
    _indexPathsToReloadAtTheEndOfLiveScrolling.intersect(indexPathsForVisibleItems());
    // Copied out and cleared before the update, so the member is already empty for the next scroll
    // whatever the cache does while images are requested.
    const platform::IndexPathSet paths = _indexPathsToReloadAtTheEndOfLiveScrolling;
    _indexPathsToReloadAtTheEndOfLiveScrolling.clear();
    softReloadItemsAtIndexPathsForLazyLoadedImages(paths);
}

// Drops the thumbnail and, if a visible cell shows the URL, starts a new load at once. Otherwise
// the load waits until a cell asks for it.
void LHImageBrowserCollectionView::invalidateImageCachedForItemWithImageRepresentation(
    const QUrl &url)
{
    _thumbnailCache->removeThumbnailForURL(url);
    for (LHCollectionViewItem *cell : visibleItems()) {
        const std::shared_ptr<LHImageBrowserItem> &shown = cell->representedObject();
        if (shown && representationURL(shown) == url) {
            _loadingThumbnailsRepresentedObjectDictionary.insert(url, shown);
            // The returned image is not used: the cell keeps its present picture until the
            // delivery. One record is enough for all cells with this URL, since the delivery looks
            // for each of them, hence the return after the first match.
            _thumbnailCache->loadThumbnailForURL(url);
            return;
        }
    }
}

// Unlike invalidateImageCachedForItemWithImageRepresentation(), this starts no new load, and
// visible cells keep their pictures until they are next reloaded.
void LHImageBrowserCollectionView::removeCachedThumbnailsForURLs(const QList<QUrl> &urls)
{
    _thumbnailCache->removeThumbnailsForURLsArray(urls);
}

void LHImageBrowserCollectionView::markAllCachedImagesAsDirty()
{
    _thumbnailCache->markAllCachedImagesAsDirty();
}

// The cache and the cells each keep a placeholder, so both must be told. The cell's setter is
// static and thus not tied to this grid.
void LHImageBrowserCollectionView::registerCustomPlaceholderImage(const QImage &image)
{
    _thumbnailCache->registerCustomPlaceholderImage(image);
    LHImageBrowserCollectionViewCell::setPlaceholderImage(image);
}

void LHImageBrowserCollectionView::useDefaultDarkModePlaceholderImage()
{
    registerCustomPlaceholderImage(
        LHImageBrowserViewThumbnailCache::defaultDarkModePlaceholderImage());
}

double LHImageBrowserCollectionView::zoomValue() const
{
    return collectionViewLayout()->zoomValue();
}

void LHImageBrowserCollectionView::setZoomValue(double zoomValue)
{
    const double oldZoom = collectionViewLayout()->zoomValue();
    if (zoomValue == oldZoom)
        return;
    collectionViewLayout()->setZoomValue(zoomValue);
    // The layout need not take over the value exactly as given, so the helper compares the zoom
    // the layout now reports with the old one, not with the argument.
    informThumbnailCacheOfItemSizeChangeWithOldZoom(oldZoom);
}

QSizeF LHImageBrowserCollectionView::itemSize() const
{
    return collectionViewLayout()->itemSize();
}

// The layout derives the zoom from the size, so the signal is sent only if the zoom really differs
// afterwards.
void LHImageBrowserCollectionView::setItemSize(const QSizeF &size)
{
    const double oldZoom = zoomValue();
    collectionViewLayout()->setItemSize(size);
    if (zoomValue() != oldZoom)
        Q_EMIT zoomValueChanged(zoomValue());
}

bool LHImageBrowserCollectionView::doesItemSizeFitWithinMinMaxConstraints(const QSizeF &size) const
{
    return collectionViewLayout()->doesItemSizeFitWithinMinMaxConstraints(size);
}

// Needs the zoom from before the change and does nothing if the layout still reports the same one.
void LHImageBrowserCollectionView::informThumbnailCacheOfItemSizeChangeWithOldZoom(double oldZoom)
{
    if (collectionViewLayout()->zoomValue() == oldZoom)
        return;
    const QSizeF size = itemSize();
    // The longer side counts, with its fraction cut off: an item of 120.8 by 90 gives 120. This
    // value also decides whether new cells show file icons or thumbnails. The drag images removed
    // next were made for the old size.
    _thumbnailCache->setAppoxThumbnailSize(qint64(std::max(size.width(), size.height())));
    removeAllDraggingItemsImages();
}

QList<platform::IndexPath> LHImageBrowserCollectionView::selectionIndexPathsInAscendingOrder() const
{
    return lhibvk_orderedIndexPathsFromIndexPathsSet(selectionIndexPaths());
}

qint64 LHImageBrowserCollectionView::numberOfVisibleItems() const
{
    return visibleItems().size();
}

void LHImageBrowserCollectionView::selectAll()
{
    LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::selectAll();
}

void LHImageBrowserCollectionView::scrollToBeginningOfDocument()
{
    // In a flipped view y grows downwards and the document begins at 0; otherwise it begins at the
    // top edge, which is the frame's height.
    scrollPoint(isFlipped() ? QPointF(0, 0) : QPointF(0, frame().height()));
}

void LHImageBrowserCollectionView::scrollToEndOfDocument()
{
    // With three sections and five items in the last, the target is section 2, item 4. The lower
    // bound keeps the section at 0 when there are none, and an empty last section causes no
    // scrolling.
    const qint64 section = std::max<qint64>(0, numberOfSections() - 1);
    const qint64 count = numberOfItemsInSection(section);
    if (count > 0)
        scrollToItemsAtIndexPaths({platform::IndexPath(section, count - 1)}, ScrollPositionTop);
}

LHImageBrowserCollectionViewCell *LHImageBrowserCollectionView::editingItem() const
{
    return _editingItem;
}

void LHImageBrowserCollectionView::setEnclosingScrollingEnabled(bool enabled)
{
    if (LHImageBrowserCollectionViewScrollView *scrollView = enclosingScrollView())
        scrollView->setScrollingEnabled(enabled);
}

// Opens a session for an item. The abort mark is cleared so that a reload during an earlier
// session does not refuse this one's text. Each call must be matched by returnToIdle() or a
// commit, or the scroll view stays locked.
void LHImageBrowserCollectionView::beginItemEditingSession(LHImageBrowserCollectionViewCell *cell)
{
    _editingItem = cell;
    _shouldAbortEditingSession = false;
    setInEditingSession(true);
    setEnclosingScrollingEnabled(false);
}

void LHImageBrowserCollectionView::returnToIdle()
{
    _editingItem = nullptr;
    setInEditingSession(false);
    setEnclosingScrollingEnabled(true);
}

// Starts editing from the program or the Return key. A data source that does not implement the
// question counts as agreeing here, whereas shouldEditableItemBeginEditing() then refuses.
bool LHImageBrowserCollectionView::startTitleEditingSessionForItemAtIndexPath(
    const platform::IndexPath &indexPath)
{
    // A session still running is marked aborted by the reload. The bounds are checked afterwards
    // because the reload may change the number of items.
    if (_inEditingSession)
        reloadData();
    if (!isIndexPathInBounds(indexPath))
        return false;
    LHImageBrowserCollectionViewDataSource *source = dataSource();
    if (source && source->respondsToCollectionViewShouldBeginEditingTitleForItemAtIndexPath() &&
        !source->collectionViewShouldBeginEditingTitleForItemAtIndexPath(this, indexPath))
        return false;
    // An item out of view may have no cell, so it is scrolled in and laid out before its cell is
    // looked up.
    scrollToItemsAtIndexPaths({indexPath}, ScrollPositionNearestHorizontalEdge);
    layoutIfNeeded();
    auto *cell = qobject_cast<LHImageBrowserCollectionViewCell *>(itemAtIndexPath(indexPath));
    if (!cell)
        return false;
    // The session state is set before the cell starts, so anything the cell calls back finds it in
    // place; a failed start undoes it.
    beginItemEditingSession(cell);
    if (!cell->_doStartTitleEditing()) {
        returnToIdle();
        return false;
    }
    return true;
}

// Asked when the editing starts from the cell. A yes already opens the session, so a cell that
// then cannot edit has to report through the DidFailToBegin method to release it.
bool LHImageBrowserCollectionView::shouldEditableItemBeginEditing(
    LHImageBrowserCollectionViewCell *item, qint64 contentType, const QString &)
{
    LHImageBrowserCollectionViewDataSource *source = dataSource();
    if (contentType != TitleContentType || !source ||
        !source->respondsToCollectionViewShouldBeginEditingTitleForItemAtIndexPath())
        return false;
    const std::optional<platform::IndexPath> path = indexPathForItem(item);
    if (!path || !source->collectionViewShouldBeginEditingTitleForItemAtIndexPath(this, *path))
        return false;
    beginItemEditingSession(item);
    return true;
}

void LHImageBrowserCollectionView::editableItemEditableItemContentTypeEditingSessionDidFailToBegin(
    LHImageBrowserCollectionViewCell *, qint64)
{
    returnToIdle();
}

bool LHImageBrowserCollectionView::editableItemEditableItemContentTypeCommitEditableContent(
    LHImageBrowserCollectionViewCell *item, qint64 contentType, const QString &content)
{
    // The session ends before the data source is called, so a reloadData() made by the source
    // during the commit does not count as a reload during editing.
    setInEditingSession(false);
    setEnclosingScrollingEnabled(true);
    LHImageBrowserCollectionViewDataSource *source = dataSource();
    const std::optional<platform::IndexPath> path = indexPathForItem(item);
    if (_shouldAbortEditingSession || contentType != TitleContentType || !source ||
        !source->respondsToCollectionViewCommitEditingTitleForItemAtIndexPath() || !path) {
        _editingItem = nullptr;
        return false;
    }
    // Read before the data source acts and again after it, because accepting a title may rename
    // the file. If the object goes from one file URL to another, the cached thumbnail is moved to
    // the new URL and need not be loaded anew.
    const QVariant before = item->representedObject()
        ? item->representedObject()->imageRepresentationObject()
        : QVariant();
    const bool accepted =
        source->collectionViewCommitEditingTitleForItemAtIndexPath(this, content, *path);
    const QVariant after = item->representedObject()
        ? item->representedObject()->imageRepresentationObject()
        : QVariant();
    if (accepted && isFileURL(before) && isFileURL(after))
        _thumbnailCache->movedImageCachedForURLAndCacheForNewURL(before.toUrl(), after.toUrl());
    _editingItem = nullptr;
    return accepted;
}

void LHImageBrowserCollectionView::editableItemEditableItemContentTypeEditingSessionDidEnd(
    LHImageBrowserCollectionViewCell *, qint64 contentType)
{
    if (contentType != TitleContentType)
        return;
    if (LHImageBrowserCollectionViewDataSource *source = dataSource())
        source->collectionViewTitleEditingSessionFinished(this);
}

// The header's counterpart of shouldEditableItemBeginEditing(). It sets the session state itself
// and leaves _editingItem alone, since that holds item cells and not headers.
bool LHImageBrowserCollectionView::shouldEditableSupplementaryViewBeginEditing(
    LHImageBrowserCollectionViewHeaderView *view, qint64 contentType, const QString &)
{
    LHImageBrowserCollectionViewDataSource *source = dataSource();
    const QString headerKind = QString::fromLatin1(LHCollectionElementKindSectionHeader);
    if (contentType != TitleContentType || !view ||
        view->supplementaryElementKind() != headerKind || !source ||
        !source->respondsToCollectionViewShouldBeginEditingTitleForHeaderAtIndexPath())
        return false;
    const std::optional<platform::IndexPath> path =
        indexPathForSupplementaryElementOfKind(view, headerKind);
    if (!path || !source->collectionViewShouldBeginEditingTitleForHeaderAtIndexPath(this, *path))
        return false;
    _shouldAbortEditingSession = false;
    setInEditingSession(true);
    setEnclosingScrollingEnabled(false);
    return true;
}

void LHImageBrowserCollectionView::
    editableSupplementaryViewEditableSupplementaryViewTypeEditingSessionDidFailToBegin(
        LHImageBrowserCollectionViewHeaderView *, qint64)
{
    setInEditingSession(false);
    setEnclosingScrollingEnabled(true);
}

bool LHImageBrowserCollectionView::
    editableSupplementaryViewEditableSupplementaryViewTypeCommitEditableContent(
        LHImageBrowserCollectionViewHeaderView *view, qint64 contentType, const QString &content)
{
    // Done before any check, so that a refused commit unlocks scrolling as well.
    setInEditingSession(false);
    setEnclosingScrollingEnabled(true);
    LHImageBrowserCollectionViewDataSource *source = dataSource();
    const QString headerKind = QString::fromLatin1(LHCollectionElementKindSectionHeader);
    if (contentType != TitleContentType || _shouldAbortEditingSession || !view ||
        view->supplementaryElementKind() != headerKind || !source ||
        !source->respondsToCollectionViewCommitEditingTitleForHeaderAtIndexPath())
        return false;
    // Looked up at the time of the commit, since sections may have moved while the title was being
    // edited.
    const std::optional<platform::IndexPath> path =
        indexPathForSupplementaryElementOfKind(view, headerKind);
    return path &&
        source->collectionViewCommitEditingTitleForHeaderAtIndexPath(this, content, *path);
}

bool LHImageBrowserCollectionView::isSupplementaryViewDraggableWithEvent(
    LHImageBrowserCollectionViewHeaderView *view, QMouseEvent *event)
{
    const QString headerKind = QString::fromLatin1(LHCollectionElementKindSectionHeader);
    LHImageBrowserCollectionViewDelegate *d = delegate();
    if (!view || !d || view->supplementaryElementKind() != headerKind)
        return false;
    const std::optional<platform::IndexPath> path =
        indexPathForSupplementaryElementOfKind(view, headerKind);
    return path && d->collectionViewCanDragSectionAtIndexPathWithEvent(this, *path, event);
}

void LHImageBrowserCollectionView::createDraggingSessionForSupplementaryViewWithEvent(
    LHImageBrowserCollectionViewHeaderView *view, QMouseEvent *event)
{
    LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::
        createDraggingSessionForSupplementaryViewWithEvent(view, event);
}

// Notes the click without starting the timer; mouseReleaseEvent() does that. The index path is
// kept beside the cell so that a cell showing another item by then can be recognised.
void LHImageBrowserCollectionView::noteClickOnSelectedTitle(LHImageBrowserCollectionViewCell *cell,
                                                            const QPointF &viewportPoint)
{
    _titleClickCell = cell;
    _titleClickIndexPath = indexPathForItem(cell);
    _titleClickPoint = viewportPoint;
}

void LHImageBrowserCollectionView::cancelTitleEditingAfterClick()
{
    _titleEditingAfterClickTimer->stop();
    _titleClickCell = nullptr;
    _titleClickIndexPath.reset();
}

void LHImageBrowserCollectionView::mousePressEvent(QMouseEvent *event)
{
    // Any further click, the second of a double click above all, ends a pending title edit.
    cancelTitleEditingAfterClick();
    LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::mousePressEvent(event);
}

void LHImageBrowserCollectionView::mouseDoubleClickEvent(QMouseEvent *event)
{
    cancelTitleEditingAfterClick();
    LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::mouseDoubleClickEvent(event);
}

void LHImageBrowserCollectionView::mouseReleaseEvent(QMouseEvent *event)
{
    // The base handles the release first, so a session it opens or a note it cancels is seen by
    // the checks below.
    LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::mouseReleaseEvent(event);
    if (!_titleClickCell || _titleEditingAfterClickTimer->isActive())
        return;
    // A press that wandered off (a drag, a rubber band) was no click on the title.
    if (event->button() != Qt::LeftButton || _inEditingSession ||
        (event->position() - _titleClickPoint).manhattanLength() >=
            QApplication::startDragDistance()) {
        // The distance is the sum of both axes. With a drag distance of 10, a release 6 right and
        // 3 down of the press still counts as a click, while 6 and 4 does not.
        cancelTitleEditingAfterClick();
        return;
    }
    // Waiting out the double-click interval gives a second press the chance to cancel the edit
    // first.
    _titleEditingAfterClickTimer->start(QApplication::doubleClickInterval());
}

void LHImageBrowserCollectionView::titleEditingAfterClickIntervalPassed()
{
    // Copied first, because cancelTitleEditingAfterClick() clears the members. The QPointer turns
    // null if the cell is destroyed.
    const QPointer<LHImageBrowserCollectionViewCell> cell = _titleClickCell;
    const std::optional<platform::IndexPath> path = _titleClickIndexPath;
    cancelTitleEditingAfterClick();
    // The cell may show another item by now, or the grid may have gone from the screen.
    if (!cell || !path || _inEditingSession || !isVisible() || indexPathForItem(cell) != path)
        return;
    cell->beginTitleEditingAfterClick();
}

// A context click skips the base handling, so its selection is made here. The item callback is
// tried first, then the background one, which therefore also receives clicks on an item when the
// item callback is not implemented.
void LHImageBrowserCollectionView::mouseDown(QMouseEvent *event, int clickCount)
{
    // Meta-click is the context click; Control-click toggles the selection, as in item views.
    const bool control = event->modifiers() & Qt::MetaModifier;
    if (!control)
        baseMouseDown(event);
    const std::optional<platform::IndexPath> path =
        indexPathForItemAtPoint(contentPointFromViewport(event->position().toPoint()));
    LHImageBrowserCollectionViewDelegate *d = delegate();
    if (control && path && d &&
        d->respondsToCollectionViewDidRightClickOnItemAtIndexPathWithEvent()) {
        // An item already selected leaves the selection as it is, so a context action can apply to
        // several items; any other item becomes the sole selection.
        if (!isIndexPathSelected(*path))
            setSelectionIndexPaths({*path});
        d->collectionViewDidRightClickOnItemAtIndexPathWithEvent(this, *path, event);
    } else if (control && d && d->respondsToCollectionViewDidRightClickOnBackgroundWithEvent()) {
        d->collectionViewDidRightClickOnBackgroundWithEvent(this, event);
    } else if (clickCount >= 2 && path && d) {
        d->collectionViewDidDoubleClickOnItemAtIndexPath(this, *path);
    }
}

void LHImageBrowserCollectionView::rightMouseDown(QMouseEvent *event)
{
    // Editing of an item's title is cancelled before the base and the delegate see the click, so
    // they do not act in the middle of a session.
    if (_inEditingSession && _editingItem)
        _editingItem->cancelOperation();
    LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::rightMouseDown(event);
    const std::optional<platform::IndexPath> path =
        indexPathForItemAtPoint(contentPointFromViewport(event->position().toPoint()));
    LHImageBrowserCollectionViewDelegate *d = delegate();
    if (path) {
        if (!isIndexPathSelected(*path))
            setSelectionIndexPaths({*path});
        if (d && d->respondsToCollectionViewDidRightClickOnItemAtIndexPathWithEvent()) {
            d->collectionViewDidRightClickOnItemAtIndexPathWithEvent(this, *path, event);
            return;
        }
    }
    // Reached for clicks beside the items, and for clicks on an item whose own callback the
    // delegate does not implement.
    if (d && d->respondsToCollectionViewDidRightClickOnBackgroundWithEvent())
        d->collectionViewDidRightClickOnBackgroundWithEvent(this, event);
}

// Adds up the rows of the selected ranges without building a set of index paths. Rows 2 to 4 and
// row 7 give 3 + 1 = 4. This counts items as long as the model has one column.
qint64 LHImageBrowserCollectionView::selectionCount() const
{
    qint64 count = 0;
    const QItemSelection selection = selectionModel()->selection();
    for (const QItemSelectionRange &range : selection)
        count += range.height();
    return count;
}

void LHImageBrowserCollectionView::keyPressEvent(QKeyEvent *event)
{
    LHImageBrowserCollectionViewDelegate *d = delegate();
    // The delegate may take a key before the grid does, but not during a session, when keys belong
    // to the title being edited.
    if (!_inEditingSession && d && d->swallowCollectionViewKeyDownEvent(this, event)) {
        event->accept();
        return;
    }
    LHImageBrowserCollectionViewDataSource *source = dataSource();
    if (!_inEditingSession && source &&
        source->respondsToCollectionViewShouldBeginEditingTitleForItemAtIndexPath() &&
        selectionCount() == 1) {
        // With a single item selected and editable titles, these keys are accepted and dropped, so
        // they do not reach the base class's key handling.
        if (isKeyWithoutCharacters(event)) {
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // Taking the first element needs a non-empty set, which the count of exactly 1 checked
            // above provides.
            const platform::IndexPath path = *selectionIndexPaths().cbegin();
            // The data source is asked here and again inside the start method, so one Return can
            // put the question twice. If either says no, the key goes on to the base class.
            if (source->collectionViewShouldBeginEditingTitleForItemAtIndexPath(this, path) &&
                startTitleEditingSessionForItemAtIndexPath(path)) {
                event->accept();
                return;
            }
        }
    }
    LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::keyPressEvent(event);
}

QString LHImageBrowserCollectionView::description() const
{
    return QStringLiteral("<LHImageBrowserCollectionView: 0x%1>\nLayout: %2")
        .arg(quintptr(this), 0, 16)
        .arg(collectionViewLayout()->description());
}

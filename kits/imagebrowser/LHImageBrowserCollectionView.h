// The icon grid: one cell per item (an icon or thumbnail above a two-line title) in a zoomable
// flow layout, with in-place title editing, context and double clicks and keyboard handling.
// It owns the thumbnail cache of its files and applies arriving thumbnails to the cells on
// screen only, never rebuilding a cell for them.
#pragma once

#include "LHCollectionViewEditableItemProviderProtocol.h"
#include "LHImageBrowserCollectionViewProtocols.h"
#include "LHImageBrowserItem.h"
#include "LHImageBrowserViewThumbnailCache.h"
#include "LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe.h"
#include "lhimagebrowsercollectionviewkit_export.h"

#include "platform/runtime/NotificationCenter.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QUrl>

#include <memory>
#include <optional>

class LHImageBrowserCollectionViewCell;
class LHImageBrowserCollectionViewLayout;
class QTimer;

class LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT LHImageBrowserCollectionView
    : public LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe,
      public LHImageBrowserViewThumbnailCacheDelegate,
      public LHCollectionViewEditableItemProviderProtocol
{
    Q_OBJECT
    Q_PROPERTY(double zoomValue READ zoomValue WRITE setZoomValue NOTIFY zoomValueChanged)

public:
    static constexpr const char *CellInterfaceName = "LHImageBrowserCollectionViewCell";
    static constexpr const char *CellIdentifier = "LHImageBrowserViewCellID";
    // At this approximate thumbnail size or less cells show the file's icon directly.
    static constexpr qint64 WorkspaceIconThumbnailSizeLimit = 40;

    // Sets itself up as decoding its host's interface would: its layout, its clip view, its
    // thumbnail cache and its cell. A parent that is the grid's scroll view takes it in.
    explicit LHImageBrowserCollectionView(QWidget *parent = nullptr);
    ~LHImageBrowserCollectionView() override;

    LHImageBrowserCollectionViewLayout *collectionViewLayout() const;
    LHImageBrowserViewThumbnailCache *thumbnailCache() const { return _thumbnailCache.get(); }

    // The data source's answer for an index path: a cell showing `item`.
    LHImageBrowserCollectionViewCell *
    makeCellAtIndexPathRepresentedObjectForCell(const platform::IndexPath &indexPath,
                                                const std::shared_ptr<LHImageBrowserItem> &item);
    void reloadData() override;
    void reloadVisibleItems();
    void softReloadItemsAtIndexPathsForLazyLoadedImages(const platform::IndexPathSet &indexPaths);

    void thumbnailCacheDidLoadThumbnailsForURLs(LHImageBrowserViewThumbnailCache *cache,
                                                QList<QUrl> &urls) override;
    void thumbnailCacheDidFailToLoadThumbnailForURL(LHImageBrowserViewThumbnailCache *cache,
                                                    const QUrl &url) override;
    void invalidateImageCachedForItemWithImageRepresentation(const QUrl &url);
    void removeCachedThumbnailsForURLs(const QList<QUrl> &urls);
    void markAllCachedImagesAsDirty();
    void registerCustomPlaceholderImage(const QImage &image);
    void useDefaultDarkModePlaceholderImage();

    double zoomValue() const;
    void setZoomValue(double zoomValue);
    QSizeF itemSize() const;
    void setItemSize(const QSizeF &size);
    bool doesItemSizeFitWithinMinMaxConstraints(const QSizeF &size) const;
    void informThumbnailCacheOfItemSizeChangeWithOldZoom(double oldZoom);

    QList<platform::IndexPath> selectionIndexPathsInAscendingOrder() const;
    qint64 numberOfVisibleItems() const;
    void selectAll() override;
    void scrollToBeginningOfDocument();
    void scrollToEndOfDocument();

    bool startTitleEditingSessionForItemAtIndexPath(const platform::IndexPath &indexPath);
    bool inEditingSession() const { return _inEditingSession; }
    void setInEditingSession(bool inEditingSession) { _inEditingSession = inEditingSession; }
    LHImageBrowserCollectionViewCell *editingItem() const;
    bool isInLiveScroll() const { return _isInLiveScroll; }
    // URLs whose thumbnails the grid waits for.
    QList<QUrl> loadingThumbnailURLs() const
    {
        return _loadingThumbnailsRepresentedObjectDictionary.keys();
    }

    bool shouldEditableItemBeginEditing(LHImageBrowserCollectionViewCell *item, qint64 contentType,
                                        const QString &currentContent) override;
    bool
    editableItemEditableItemContentTypeCommitEditableContent(LHImageBrowserCollectionViewCell *item,
                                                             qint64 contentType,
                                                             const QString &content) override;
    void
    editableItemEditableItemContentTypeEditingSessionDidEnd(LHImageBrowserCollectionViewCell *item,
                                                            qint64 contentType) override;
    void editableItemEditableItemContentTypeEditingSessionDidFailToBegin(
        LHImageBrowserCollectionViewCell *item, qint64 contentType) override;
    bool shouldEditableSupplementaryViewBeginEditing(LHImageBrowserCollectionViewHeaderView *view,
                                                     qint64 contentType,
                                                     const QString &currentContent) override;
    bool editableSupplementaryViewEditableSupplementaryViewTypeCommitEditableContent(
        LHImageBrowserCollectionViewHeaderView *view, qint64 contentType,
        const QString &content) override;
    void editableSupplementaryViewEditableSupplementaryViewTypeEditingSessionDidFailToBegin(
        LHImageBrowserCollectionViewHeaderView *view, qint64 contentType) override;
    bool isSupplementaryViewDraggableWithEvent(LHImageBrowserCollectionViewHeaderView *view,
                                               QMouseEvent *event) override;
    void
    createDraggingSessionForSupplementaryViewWithEvent(LHImageBrowserCollectionViewHeaderView *view,
                                                       QMouseEvent *event) override;

    QString description() const;

    // A click pressed on the title of the selected `cell`, at `viewportPoint`: its title is edited
    // once the click is released and the double-click interval passes without another click, so
    // that the first click of a double click never starts an edit.
    void noteClickOnSelectedTitle(LHImageBrowserCollectionViewCell *cell,
                                  const QPointF &viewportPoint);

Q_SIGNALS:
    // The zoom changed through setItemSize() (setZoomValue() announces nothing).
    void zoomValueChanged(double zoomValue);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDown(QMouseEvent *event, int clickCount) override;
    void rightMouseDown(QMouseEvent *event) override;
    QRectF constrainVisibleRect(const QRectF &proposed, const QRectF &current) const override;
    void frameDidChange() override;
    void visibleItemsDidChange() override;

private:
    void doSetUpOnInit();
    void awakeFromNib();
    void doBecomeObserverOfEnclosingScrollViewScrollNotifications();
    void scrollViewWillStartLiveScrollNotification();
    void scrollViewDidEndLiveScrollNotification();
    void beginItemEditingSession(LHImageBrowserCollectionViewCell *cell);
    void returnToIdle();
    void setEnclosingScrollingEnabled(bool enabled);
    qint64 selectionCount() const;
    void cancelTitleEditingAfterClick();
    void titleEditingAfterClickIntervalPassed();

    bool _shouldAbortEditingSession = false;
    bool _isInLiveScroll = false;
    bool _becameObserverOfEnclosingScrollViewNotifications = false;
    bool _hasBeenAwokenFromNib = false;
    platform::IndexPathSet _indexPathsToReloadAtTheEndOfLiveScrolling;
    QHash<QUrl, std::shared_ptr<LHImageBrowserItem>> _loadingThumbnailsRepresentedObjectDictionary;
    QPointer<LHImageBrowserCollectionViewCell> _editingItem;
    bool _inEditingSession = false;
    std::shared_ptr<LHImageBrowserViewThumbnailCache> _thumbnailCache;
    platform::ObserverToken _willStartLiveScrollObservation;
    platform::ObserverToken _didEndLiveScrollObservation;
    // The cell whose title a click on it will edit, where it was pressed and which item it showed.
    QPointer<LHImageBrowserCollectionViewCell> _titleClickCell;
    std::optional<platform::IndexPath> _titleClickIndexPath;
    QPointF _titleClickPoint;
    QTimer *_titleEditingAfterClickTimer = nullptr;
};

// Feeds the cover-flow strip from the list's outline: strip item i is outline row i, with the
// row's title and thumbnail. Keeps strip and list in step both ways, reports a double click on
// the current item, lets it be dragged out as a file, covers the strip while the folder loads
// and switches its colours for dark mode. Main thread only.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "LHCoverFlowView.h"

#include "filemanager/listcolumn/LHFileManagerListOutlineView.h"
#include "filemanager/model/LHFileURLImageBrowserItem.h"

#include "imagebrowser/LHImageBrowserViewThumbnailCache.h"
#include "imagebrowser/LHImageBrowserViewThumbnailCacheDelegate.h"

#include "platform/runtime/NotificationCenter.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <mutex>
#include <set>

class _LHCoverFlowProgressView;

// Holds the outline, strip and delegate without owning them. The setters only store pointers, so
// whoever wires the objects also has to register the binder with the strip and the outline, as
// LHInstallCoverFlowInListPane() does.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManagerOutlineViewCoverFlowBinder
    : public QObject,
      public LHImageBrowserViewThumbnailCacheDelegate,
      public LHCoverFlowViewDelegate,
      public LHCoverFlowViewDataSource,
      public LHFileManagerOutlineViewCoverFlowBinding
{
    Q_OBJECT
public:
    explicit LHFileManagerOutlineViewCoverFlowBinder(QObject *parent = nullptr);
    ~LHFileManagerOutlineViewCoverFlowBinder() override;

    // Outlets; connect them, then call awakeFromNib() once.
    LHFileManagerListOutlineView *outlineView() const { return outlineView_; }
    // Set this before awakeFromNib(). The expand, collapse and reload hooks stay with the outline
    // present at that call; changing it later does not move them.
    void setOutlineView(LHFileManagerListOutlineView *outline) { outlineView_ = outline; }
    LHCoverFlowView *carouselForCoverFlow() const { return carouselForCoverFlow_; }
    void setCarouselForCoverFlow(LHCoverFlowView *strip) { carouselForCoverFlow_ = strip; }
    LHFileManagerListOutlineView *delegate() const { return delegate_; }
    // Told about double clicks on the current item. The installer passes the outline here too, but
    // the two roles are stored separately.
    void setDelegate(LHFileManagerListOutlineView *delegate) { delegate_ = delegate; }
    void awakeFromNib();

    std::shared_ptr<LHImageBrowserViewThumbnailCache> coverFlowThumbnailCache();
    // The item size for the strip's current frame.
    QSizeF computeCarouselItemSize() const;
    // Returns a copy, so changing the result does not affect what is waiting.
    std::set<qint64> coverFlowIndexesToReloadAtTheEndOfScrolling() const
    {
        return _coverFlowIndexesToReloadAtTheEndOfScrolling;
    }
    // Null when there is no strip, or when the only progress view left is already fading out.
    _LHCoverFlowProgressView *progressView() const;
    // Set from the start of a drag until its end, and null otherwise.
    LHFileURLImageBrowserItemPtr draggingItem() const { return _draggingItem; }

    // --- what the outline forwards ---
    bool isCoverFlowViewHidden() const override;
    bool isCoverFlowViewVertical() const override;
    void attemptToNudgeCoverFlowViewLeft() override;
    void attemptToNudgeCoverFlowViewRight() override;
    void forceReloadCoverFlow() override;
    void informCoverFlowOfDirectoryChangeEvent() override;
    bool showCoverFlowProgress() const;
    // Repeating the current value does nothing, so calls need not be paired.
    void setShowCoverFlowProgress(bool show) override;
    // Counts what the strip holds now, whereas the overload taking a view counts the outline's
    // rows. The two can differ until the strip reloads.
    qint64 numberOfItemsInCoverFlowView() const override;
    bool darkModeEnabledForCoverFlow() const override { return _darkModeEnabledForCoverFlow; }
    void setDarkModeEnabledForCoverFlow(bool enabled) override;
    void setDirectoryViewController(LHDirectoryTreeDisplayController *controller) override;
    LHDirectoryTreeDisplayController *directoryViewController() const;

    // --- the strip's data source ---
    qint64 numberOfItemsInCoverFlowView(LHCoverFlowView *view) override;
    LHCoverFlowLayerPtr
    coverFlowViewLayerForItemAtIndex(LHCoverFlowView *view, qint64 index,
                                     const LHCoverFlowLayerPtr &reusing) override;
    // Dragging is supported in general; single items are refused by a null result from the writer
    // method.
    bool respondsToPasteboardWriter() const override { return true; }
    QMimeData *coverFlowViewPasteboardWriterForItemAtIndex(LHCoverFlowView *view,
                                                           qint64 index) override;
    void coverFlowViewDraggingSessionWillBeginAtPointForItemAtIndex(LHCoverFlowView *view,
                                                                    QDrag *drag, const QPointF &,
                                                                    qint64 index) override;
    void coverFlowViewDraggingSessionEndedAtPointOperation(LHCoverFlowView *view, QDrag *drag,
                                                           const QPointF &,
                                                           Qt::DropAction operation) override;

    // --- the strip's delegate ---
    qreal coverFlowViewItemWidth(LHCoverFlowView *view) override;
    void coverFlowViewDidEndScrollingAnimation(LHCoverFlowView *view) override;
    void coverFlowViewDidDoubleClickOnCurrentItemIndex(LHCoverFlowView *view,
                                                       qint64 index) override;

    // --- the thumbnail cache's delegate ---
    void thumbnailCacheDidLoadThumbnailsForURLs(LHImageBrowserViewThumbnailCache *cache,
                                                QList<QUrl> &urls) override;
    // A failed load changes no image, so no item needs reloading.
    void thumbnailCacheDidFailToLoadThumbnailForURL(LHImageBrowserViewThumbnailCache *,
                                                    const QUrl &) override
    { }

private:
    // Selection only scrolls the strip; the other three reload it, and Reloaded also checks for a
    // new selection model.
    enum class OutlineEvent { Expanded, Collapsed, Selection, Reloaded };
    void outlineEvent(OutlineEvent event);
    void connectSelectionModel();
    void doSyncOutlineViewSelectionWithCurrentCoverflowItem();
    // Adds nothing about loading: a strip covered by the progress view still counts as shown, so
    // outlineEvent() tests that separately.
    bool stripShown() const;
    void nudge(qint64 step);

    bool _wasAwokenFromNib = false;
    // Indexes whose thumbnails arrived during a wheel scroll. Being a set, it reloads an index
    // once even if it was reported several times.
    std::set<qint64> _coverFlowIndexesToReloadAtTheEndOfScrolling;
    // True only around the binder's own reloads and scrolls. It stops the list from scrolling in
    // answer to callbacks made within those calls, not those that arrive afterwards.
    bool _lockOutlineViewScrollToSelectionSync = false;
    LHFileURLImageBrowserItemPtr _draggingItem;
    // Read and written under m_lock.
    bool _showCoverFlowProgress = false;
    bool _darkModeEnabledForCoverFlow = false;
    // These three are QPointers because the widgets can be destroyed before the binder; each use
    // has to allow for null.
    QPointer<LHFileManagerListOutlineView> delegate_;
    QPointer<LHFileManagerListOutlineView> outlineView_;
    QPointer<LHCoverFlowView> carouselForCoverFlow_;
    std::shared_ptr<LHImageBrowserViewThumbnailCache> _coverFlowThumbnailCache;

    // Recursive because setShowCoverFlowProgress() keeps it locked while calling the strip, and a
    // callback may read the flag on the same thread. Mutable so that the const getter can lock it.
    mutable std::recursive_mutex m_lock;
    QList<platform::ObserverToken> m_observers;
    // The model that m_selectionConnection belongs to; the two are changed together in
    // connectSelectionModel().
    QPointer<QItemSelectionModel> m_selectionModel;
    QMetaObject::Connection m_selectionConnection;
};

class QWidget;
// Puts a strip and its binder into the list's cover-flow pane and ties them to the outline.
LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManagerOutlineViewCoverFlowBinder *
LHInstallCoverFlowInListPane(QWidget *pane, LHFileManagerListOutlineView *outline);

// A collection view of items in sections, laid out by a flow layout and painted in one view:
// only the items on screen exist, kept in a small pool and reused for other index paths as the
// view scrolls. The data source is asked for an item when its index path comes on screen.
// Selection, keyboard navigation and rubber-band selection come from QAbstractItemView over a
// flat model of all items. Frames are in the view's content coordinates (top-down, flipped).
#pragma once

#include "lhimagebrowsercollectionviewkit_export.h"

#include "LHCollectionViewFlowLayout.h"
#include "LHDraggingInfo.h"
#include "LHDraggingSession.h"
#include "platform/desktop/DragOperations.h"
#include "platform/runtime/IndexPath.h"
#include "platform/runtime/IndexSet.h"
#include "platform/runtime/WeakInterface.h"

#include <QAbstractItemView>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <limits>
#include <memory>
#include <optional>

class LHCollectionView;
class LHCollectionViewItem;
class LHImageBrowserCollectionViewScrollView;
class QAbstractListModel;

// What the collection views answer for "no such index".
inline constexpr qint64 LHNotFound = std::numeric_limits<qint64>::max();

// Where a drop goes: onto the item at its index path, or before it.
enum LHCollectionViewDropOperation : qint64 {
    LHCollectionViewDropOn = 0,
    LHCollectionViewDropBefore = 1,
};

class LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT LHCollectionViewDataSource
{
public:
    virtual ~LHCollectionViewDataSource();
    virtual qint64 numberOfSectionsInCollectionView(LHCollectionView *collectionView);
    virtual qint64 collectionViewNumberOfItemsInSection(LHCollectionView *collectionView,
                                                        qint64 section) = 0;
    // Called when the index path comes on screen; answers with an item from
    // makeItemWithIdentifier().
    virtual LHCollectionViewItem *
    collectionViewItemForRepresentedObjectAtIndexPath(LHCollectionView *collectionView,
                                                      const platform::IndexPath &indexPath) = 0;
    // A header or footer view; the collection view takes it over. None by default.
    virtual QWidget *collectionViewViewForSupplementaryElementOfKindAtIndexPath(
        LHCollectionView *collectionView, const QString &kind,
        const platform::IndexPath &indexPath);
};

class LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT LHCollectionViewDelegate
{
public:
    virtual ~LHCollectionViewDelegate();

    // What a dragged item puts on the pasteboard; items whose writer is null are not dragged.
    virtual bool respondsToCollectionViewPasteboardWriterForItemAtIndexPath() const
    {
        return false;
    }
    virtual LHPasteboardWriter
    collectionViewPasteboardWriterForItemAtIndexPath(LHCollectionView *,
                                                     const platform::IndexPath &)
    {
        return {};
    }
    // Which operation a drop at the proposed place would be; the kit's own views never ask.
    virtual platform::DragOperation collectionViewValidateDropProposedIndexPathDropOperation(
        LHCollectionView *, const LHDraggingInfo &, platform::IndexPath *,
        LHCollectionViewDropOperation *)
    {
        return platform::DragOperationNone;
    }
    // Performs a drop; answers whether it was taken.
    virtual bool collectionViewAcceptDropIndexPathDropOperation(LHCollectionView *,
                                                                const LHDraggingInfo &,
                                                                const platform::IndexPath &,
                                                                LHCollectionViewDropOperation)
    {
        return false;
    }
    // Gives the dragged items images of the destination's own; replaces the view's own way.
    virtual bool respondsToCollectionViewUpdateDraggingItemsForDrag() const { return false; }
    virtual void collectionViewUpdateDraggingItemsForDrag(LHCollectionView *, LHDraggingInfo &) { }
};

class LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT LHCollectionView : public QAbstractItemView,
                                                                public LHDraggingSource
{
    Q_OBJECT

public:
    enum ScrollPosition {
        ScrollPositionNone,
        ScrollPositionTop,
        ScrollPositionBottom,
        ScrollPositionNearestHorizontalEdge,
    };

    explicit LHCollectionView(QWidget *parent = nullptr);
    ~LHCollectionView() override;

    LHCollectionViewDataSource *dataSource() const { return m_dataSource.get(); }
    void setDataSource(LHCollectionViewDataSource *dataSource);
    LHCollectionViewDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(LHCollectionViewDelegate *delegate);

    LHCollectionViewFlowLayout *collectionViewLayout() const { return m_layout; }
    // The collection view takes the layout over.
    void setCollectionViewLayout(LHCollectionViewFlowLayout *layout);

    using ItemFactory = std::function<LHCollectionViewItem *()>;
    void registerItemFactoryForIdentifier(const ItemFactory &factory, const QString &identifier);
    // A reusable item for `indexPath`, prepared for reuse; a new one when none is free.
    LHCollectionViewItem *makeItemWithIdentifier(const QString &identifier,
                                                 const platform::IndexPath &indexPath);

    virtual void reloadData();
    void reloadItemsAtIndexPaths(const platform::IndexPathSet &indexPaths);

    qint64 numberOfSections() const { return m_sectionCounts.size(); }
    qint64 numberOfItemsInSection(qint64 section) const;

    // The document: as wide as the view, as high as its content or the view, whichever is more.
    QRectF frame() const;
    QRectF bounds() const { return QRectF(QPointF(0, 0), frame().size()); }
    // The part of the document on screen.
    QRectF visibleRect() const;
    bool isFlipped() const { return true; }
    bool inLiveResize() const { return false; }
    LHImageBrowserCollectionViewScrollView *enclosingScrollView() const;

    LHCollectionViewItem *itemAtIndexPath(const platform::IndexPath &indexPath) const;
    std::optional<platform::IndexPath> indexPathForItem(const LHCollectionViewItem *item) const;
    QList<LHCollectionViewItem *> visibleItems() const;
    platform::IndexPathSet indexPathsForVisibleItems() const;
    std::optional<platform::IndexPath> indexPathForItemAtPoint(const QPointF &point) const;
    std::optional<QRectF> layoutAttributesForItemAtIndexPath(const platform::IndexPath &path) const;
    std::optional<QRectF>
    layoutAttributesForSupplementaryElementOfKind(const QString &kind,
                                                  const platform::IndexPath &path) const;
    QWidget *supplementaryViewForElementKind(const QString &kind,
                                             const platform::IndexPath &path) const;
    QList<QWidget *> visibleSupplementaryViewsOfKind(const QString &kind) const;
    platform::IndexPathSet
    indexPathsForVisibleSupplementaryElementsOfKind(const QString &kind) const;

    platform::IndexPathSet selectionIndexPaths() const;
    void setSelectionIndexPaths(const platform::IndexPathSet &indexPaths);
    bool isIndexPathSelected(const platform::IndexPath &indexPath) const;
    void deselectAll();

    void scrollToItemsAtIndexPaths(const platform::IndexPathSet &indexPaths,
                                   ScrollPosition position);
    void scrollPoint(const QPointF &point);

    // Flat rows of the underlying model: the items of all sections one after the other.
    qint64 flatRowForIndexPath(const platform::IndexPath &path) const;
    platform::IndexPath indexPathForFlatRow(qint64 row) const;
    QModelIndex modelIndexForIndexPath(const platform::IndexPath &path) const;

    QPointF contentPointFromViewport(const QPoint &point) const;
    void setNeedsDisplayInContentRect(const QRectF &rect);
    // Brings items and scroll range in line with a layout that changed.
    void layoutIfNeeded();

    // Collection view extensions, shared by the grid, its drop targeting and section dragging.
    QRectF rectForSection(qint64 section) const;
    QRectF rectForSectionIncludeHeaderAndFooterViews(qint64 section,
                                                     bool includeHeaderAndFooter) const;
    QRectF
    rectForSectionForDragImageModeIncludeHeaderAndFooterViews(qint64 section,
                                                              bool includeHeaderAndFooter) const;
    platform::IndexPathSet allIndexPathsForSection(qint64 section) const;
    std::optional<platform::IndexPath>
    nextItemIndexPathFromIndexPath(const platform::IndexPath &path) const;
    std::optional<platform::IndexPath>
    previousItemIndexPathFromIndexPath(const platform::IndexPath &path) const;
    std::optional<platform::IndexPath>
    nextItemIndexPathInSameColumnFromIndexPath(const platform::IndexPath &path) const;
    std::optional<platform::IndexPath>
    previousItemIndexPathInSameColumnFromIndexPath(const platform::IndexPath &path) const;
    LHCollectionViewItem *nextItemFromItemAtIndexPath(const platform::IndexPath &path) const;
    LHCollectionViewItem *previousItemFromItemAtIndexPath(const platform::IndexPath &path) const;
    LHCollectionViewItem *realLastVisibleItem() const;
    QList<platform::IndexPath> realIndexPathsForVisibleItems() const;
    bool isItemIndexBeyondBoundsOfSection(qint64 index, qint64 section) const;
    std::optional<platform::IndexPath>
    indexPathForSupplementaryElementOfKind(const QWidget *view, const QString &kind) const;
    bool doesSectionHaveAtleastOneVisibleItem(qint64 section) const;
    qint64 totalNumberOfItemsInEntireCollectionView() const;
    QRectF frameForDropLineOnLeftSideForItemAtIndexPath(const platform::IndexPath &path) const;
    QRectF frameForDropLineOnRightSideForItemAtIndexPath(const platform::IndexPath &path) const;
    QRectF frameForSectionDropLineForDestinationSection(qint64 section) const;
    platform::IndexSet visibleSections() const;
    platform::IndexSet realVisibleSections() const;
    qint64 sectionIndexForPoint(const QPointF &point) const;
    QRectF headerViewFrameForSection(qint64 section) const;
    QRectF footerViewFrameForSection(qint64 section) const;
    bool isIndexPathInBounds(const platform::IndexPath &path) const;
    std::optional<platform::IndexPath>
    indexPathForItemClosestToPointNearestTopInsetAreaOutOfIndexPaths(
        const QPointF &point, const QList<platform::IndexPath> &indexPaths) const;

    // Dragging items out: the selected items whose delegate gives them a pasteboard writer.
    // The operations offered to destinations of this process (every one by default) and to
    // other programs (copying by default).
    platform::DragOperation draggingSourceOperationMaskForLocal(bool local) const;
    void setDraggingSourceOperationMaskForLocal(platform::DragOperation mask, bool local);
    // A session for `items` (frames and `pointerLocation` in document coordinates) with
    // `source` answering for it; the drag runs when the session is started.
    LHDraggingSession *
    beginDraggingSessionWithItemsEventSource(const QList<std::shared_ptr<LHDraggingItem>> &items,
                                             const QPointF &pointerLocation,
                                             LHDraggingSource *source);
    // The images of the items on screen among `indexPaths`, drawn where the items are; `origin`
    // receives the document point of the image's top-left corner. Null when none is on screen.
    QImage draggingImageForItemsAtIndexPaths(const platform::IndexPathSet &indexPaths,
                                             QPointF *origin = nullptr) const;
    // Accepts drags that carry one of these types (our own types only from this process).
    QStringList registeredDraggedTypes() const { return m_registeredDraggedTypes; }
    void registerForDraggedTypes(const QStringList &types);
    void unregisterDraggedTypes();
    bool acceptsDraggedData(const QMimeData *data, bool fromThisProcess) const;

    platform::DragOperation
    draggingSessionSourceOperationMaskForDraggingContext(LHDraggingSession *session,
                                                         LHDraggingContext context) override;

    // QAbstractItemView
    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;

Q_SIGNALS:
    // The selection changed, whatever changed it.
    void selectionIndexPathsChanged();

protected:
    // Lets a subclass keep the document still (answer `current`) or let it move (`proposed`).
    virtual QRectF constrainVisibleRect(const QRectF &proposed, const QRectF &current) const;
    // The view's visible size changed (after the items followed).
    virtual void frameDidChange() { }
    // The items on screen changed or moved; the base has updated them.
    virtual void visibleItemsDidChange() { }

    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &index) const override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void selectionChanged(const QItemSelection &selected,
                          const QItemSelection &deselected) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;

    // The primary-button press after the item under the mouse had its say; `clickCount` is 2
    // for the second press of a double click.
    virtual void mouseDown(QMouseEvent *event, int clickCount);
    virtual void rightMouseDown(QMouseEvent *event);
    // The base handling of a primary press: selection and rubber band.
    void baseMouseDown(QMouseEvent *event);

private:
    void layoutInvalidated();
    void updateVisibleItems();
    void recycleItem(LHCollectionViewItem *item);
    void updateSupplementaryViews();
    void releaseAllItems();
    void dispatchPrimaryPress(QMouseEvent *event, int clickCount);

    platform::WeakInterface<LHCollectionViewDataSource> m_dataSource;
    platform::WeakInterface<LHCollectionViewDelegate> m_delegate;
    QPointer<LHCollectionViewFlowLayout> m_layout;
    QAbstractListModel *m_model = nullptr;

    QList<qint64> m_sectionCounts;
    QList<qint64> m_sectionStarts;

    QHash<QString, ItemFactory> m_itemFactories;
    QHash<QString, QList<LHCollectionViewItem *>> m_reusePool;
    QHash<platform::IndexPath, LHCollectionViewItem *> m_visibleItems;
    QHash<LHCollectionViewItem *, QString> m_itemIdentifiers;
    struct SupplementaryKey
    {
        QString kind;
        platform::IndexPath path;
        bool operator==(const SupplementaryKey &other) const = default;
        friend size_t qHash(const SupplementaryKey &key, size_t seed = 0) noexcept
        {
            return qHashMulti(seed, key.kind, key.path);
        }
    };
    QHash<SupplementaryKey, QPointer<QWidget>> m_supplementaryViews;

    bool m_needsItemLayout = false;
    bool m_layoutScheduled = false;
    bool m_revertingScroll = false;
    bool m_updatingVisibleItems = false;
    platform::DragOperation m_localDraggingSourceOperationMask = platform::DragOperationEvery;
    platform::DragOperation m_outsideDraggingSourceOperationMask = platform::DragOperationCopy;
    QStringList m_registeredDraggedTypes;
    // Rubber band of a primary drag that began on empty space, in content coordinates.
    std::optional<QPointF> m_rubberBandOrigin;
    QRectF m_rubberBand;
};

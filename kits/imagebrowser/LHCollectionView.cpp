/*
 * Shows sections of items in a scrolling viewport, while Qt's selection and keyboard handling work
 * on a flat model of row numbers. reloadData reads the counts from the data source and builds the
 * tables that turn index paths into rows and back. The layout supplies frames, and
 * updateVisibleItems fetches items for the visible rectangle and recycles those that left it. An
 * invalidated layout is marked at once and worked off by a queued call, or sooner by a paint or
 * press. Frames, hit tests and the rubber band use content coordinates; scroll offsets convert
 * them to and from the viewport's.
 */
#include "LHCollectionView.h"

#include "LHCollectionViewItem.h"
#include "LHImageBrowserCollectionViewScrollView.h"
#include "LHIndexPathExtensions.h"

#include <QAbstractListModel>
#include <QCursor>
#include <QHelpEvent>
#include <QItemSelection>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSet>
#include <QStyleOptionRubberBand>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

// All items of all sections as one flat list of rows, so that QAbstractItemView's selection,
// keyboard handling and rubber band work on index paths through row numbers.
class FlatModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : int(m_count);
    }
    QVariant data(const QModelIndex &, int) const override { return {}; }
    // Selected items may be dragged; the view decides what a drag carries.
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return QAbstractListModel::flags(index) | Qt::ItemIsDragEnabled;
    }
    // The count has to change between the two reset calls: views and selection models drop their
    // old indexes on the reset and read rowCount afterwards.
    void resetCount(qint64 count)
    {
        beginResetModel();
        m_count = count;
        endResetModel();
    }

private:
    qint64 m_count = 0;
};

// The rows, sorted, as selection ranges of neighbouring rows.
QItemSelection selectionForRows(QList<qint64> rows, const QAbstractItemModel *model)
{
    // Sorting lets a single pass join neighbours. Rows 9, 3, 4, 3 become 3, 3, 4, 9 and give the
    // ranges 3 to 4 and 9 to 9; the test with <= lets a duplicate fall into the range of its twin.
    std::sort(rows.begin(), rows.end());
    QItemSelection selection;
    qsizetype i = 0;
    while (i < rows.size()) {
        qsizetype j = i;
        while (j + 1 < rows.size() && rows[j + 1] <= rows[j] + 1)
            ++j;
        selection.append(
            QItemSelectionRange(model->index(int(rows[i]), 0), model->index(int(rows[j]), 0)));
        i = j + 1;
    }
    return selection;
}

// File names are text, never markup: the tool tip shows them as they are.
QString plainTextToolTip(const QString &text)
{
    // Qt shows a tool tip as rich text when it looks like markup, so the text goes into a
    // paragraph with its special characters escaped; pre-wrap keeps runs of spaces and line
    // breaks.
    return QStringLiteral("<p style='white-space:pre-wrap'>%1</p>").arg(text.toHtmlEscaped());
}

} // namespace

LHCollectionViewDataSource::~LHCollectionViewDataSource() = default;

qint64 LHCollectionViewDataSource::numberOfSectionsInCollectionView(LHCollectionView *)
{
    return 1;
}

QWidget *LHCollectionViewDataSource::collectionViewViewForSupplementaryElementOfKindAtIndexPath(
    LHCollectionView *, const QString &, const platform::IndexPath &)
{
    // Null means there is no view for this place: updateSupplementaryViews skips it and asks again
    // on its next pass.
    return nullptr;
}

LHCollectionViewDelegate::~LHCollectionViewDelegate() = default;

LHCollectionView::LHCollectionView(QWidget *parent)
    : QAbstractItemView(parent)
    , m_model(new FlatModel(this))
{
    setModel(m_model);
    setSelectionMode(ExtendedSelection);
    setSelectionBehavior(SelectItems);
    setEditTriggers(NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // Selected items start drags; the view draws no drop indicator of Qt's own.
    setDragEnabled(true);
    setDropIndicatorShown(false);
    setCollectionViewLayout(new LHCollectionViewFlowLayout(this));
}

LHCollectionView::~LHCollectionView()
{
    // Items may call back into the view while they go; they go first.
    m_visibleItems.clear();
    // makeItemWithIdentifier parents its items to the view, so this finds the pooled ones as well
    // as those on screen. They are detached here because QObject deletes children only after this
    // class's part of the view is gone.
    const QList<LHCollectionViewItem *> items = findChildren<LHCollectionViewItem *>();
    for (LHCollectionViewItem *item : items)
        item->setCollectionView(nullptr);
}

void LHCollectionView::setDataSource(LHCollectionViewDataSource *dataSource)
{
    // Nothing is reloaded here: counts and rows stay those of the last reloadData, so call that
    // after changing the source.
    m_dataSource.reset(dataSource);
}

void LHCollectionView::setDelegate(LHCollectionViewDelegate *delegate)
{
    m_delegate.reset(delegate);
}

void LHCollectionView::setCollectionViewLayout(LHCollectionViewFlowLayout *layout)
{
    if (m_layout == layout)
        return;
    if (m_layout) {
        // The signals are cut before the old layout is detached, so that nothing it sends
        // meanwhile marks this view for layout. The old layout is not deleted here.
        disconnect(m_layout, nullptr, this, nullptr);
        m_layout->setCollectionView(nullptr);
    }
    m_layout = layout;
    if (!layout)
        return;
    layout->setParent(this);
    // Connected before the layout learns of its view, so that an invalidation sent on being
    // attached is already heard.
    connect(layout, &LHCollectionViewFlowLayout::layoutInvalidated, this,
            &LHCollectionView::layoutInvalidated);
    layout->setCollectionView(this);
}

void LHCollectionView::registerItemFactoryForIdentifier(const ItemFactory &factory,
                                                        const QString &identifier)
{
    m_itemFactories.insert(identifier, factory);
}

LHCollectionViewItem *LHCollectionView::makeItemWithIdentifier(const QString &identifier,
                                                               const platform::IndexPath &)
{
    // A pooled item is taken before a new one is made. It may still carry the state of its former
    // path, hence prepareForReuse before it is handed out.
    QList<LHCollectionViewItem *> &pool = m_reusePool[identifier];
    if (!pool.isEmpty()) {
        LHCollectionViewItem *item = pool.takeLast();
        item->prepareForReuse();
        return item;
    }
    const ItemFactory factory = m_itemFactories.value(identifier);
    if (!factory)
        return nullptr;
    LHCollectionViewItem *item = factory();
    if (!item)
        return nullptr;
    item->setParent(this);
    item->setCollectionView(this);
    // recycleItem looks the identifier up again to put the item back into the pool it belongs to.
    m_itemIdentifiers.insert(item, identifier);
    return item;
}

qint64 LHCollectionView::numberOfItemsInSection(qint64 section) const
{
    if (section < 0 || section >= m_sectionCounts.size())
        return 0;
    return m_sectionCounts.at(section);
}

void LHCollectionView::reloadData()
{
    m_sectionCounts.clear();
    m_sectionStarts.clear();
    qint64 total = 0;
    if (LHCollectionViewDataSource *source = dataSource()) {
        // Counts 3, 0 and 2 give the starts 0, 3 and 3 and a total of 5. Negative numbers from the
        // source are taken as 0, which keeps the starts in ascending order for the binary search
        // in indexPathForFlatRow.
        const qint64 sections = std::max<qint64>(0, source->numberOfSectionsInCollectionView(this));
        for (qint64 s = 0; s < sections; ++s) {
            const qint64 count =
                std::max<qint64>(0, source->collectionViewNumberOfItemsInSection(this, s));
            m_sectionStarts.append(total);
            m_sectionCounts.append(count);
            total += count;
        }
    }
    // Items on screen go back to their pools before the model changes, since their paths belong to
    // the old counts. The reset that follows drops the selection and the current index.
    releaseAllItems();
    static_cast<FlatModel *>(m_model)->resetCount(total);
    if (m_layout)
        m_layout->invalidateLayout();
    // Acts once layoutInvalidated has set m_needsItemLayout; calling it here saves waiting for the
    // queued call.
    layoutIfNeeded();
    viewport()->update();
}

void LHCollectionView::reloadItemsAtIndexPaths(const platform::IndexPathSet &indexPaths)
{
    // Taking the items out leaves gaps that updateVisibleItems fills by asking the data source
    // again; model, selection and layout stay as they are. Paths without an item on screen are
    // passed over.
    for (const platform::IndexPath &path : indexPaths) {
        LHCollectionViewItem *item = m_visibleItems.take(path);
        if (item)
            recycleItem(item);
    }
    updateVisibleItems();
}

QRectF LHCollectionView::frame() const
{
    const qreal contentHeight = m_layout ? m_layout->collectionViewContentSize().height() : 0;
    return QRectF(0, 0, viewport()->width(), std::max<qreal>(contentHeight, viewport()->height()));
}

QRectF LHCollectionView::visibleRect() const
{
    return QRectF(horizontalOffset(), verticalOffset(), viewport()->width(), viewport()->height())
        .intersected(bounds());
}

LHImageBrowserCollectionViewScrollView *LHCollectionView::enclosingScrollView() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *scrollView = qobject_cast<LHImageBrowserCollectionViewScrollView *>(w))
            return scrollView;
    }
    return nullptr;
}

LHCollectionViewItem *LHCollectionView::itemAtIndexPath(const platform::IndexPath &indexPath) const
{
    return m_visibleItems.value(indexPath);
}

std::optional<platform::IndexPath>
LHCollectionView::indexPathForItem(const LHCollectionViewItem *item) const
{
    if (!item)
        return std::nullopt;
    for (auto it = m_visibleItems.cbegin(); it != m_visibleItems.cend(); ++it) {
        if (it.value() == item)
            return it.key();
    }
    return std::nullopt;
}

QList<LHCollectionViewItem *> LHCollectionView::visibleItems() const
{
    return m_visibleItems.values();
}

platform::IndexPathSet LHCollectionView::indexPathsForVisibleItems() const
{
    const QList<platform::IndexPath> keys = m_visibleItems.keys();
    return platform::IndexPathSet(keys.cbegin(), keys.cend());
}

std::optional<platform::IndexPath>
LHCollectionView::indexPathForItemAtPoint(const QPointF &point) const
{
    return m_layout ? m_layout->indexPathForItemAtPoint(point) : std::nullopt;
}

std::optional<QRectF>
LHCollectionView::layoutAttributesForItemAtIndexPath(const platform::IndexPath &path) const
{
    return m_layout ? m_layout->layoutAttributesForItemAtIndexPath(path) : std::nullopt;
}

std::optional<QRectF> LHCollectionView::layoutAttributesForSupplementaryElementOfKind(
    const QString &kind, const platform::IndexPath &path) const
{
    return m_layout ? m_layout->layoutAttributesForSupplementaryViewOfKind(kind, path)
                    : std::nullopt;
}

QWidget *LHCollectionView::supplementaryViewForElementKind(const QString &kind,
                                                           const platform::IndexPath &path) const
{
    return m_supplementaryViews.value(SupplementaryKey {kind, path}).data();
}

QList<QWidget *> LHCollectionView::visibleSupplementaryViewsOfKind(const QString &kind) const
{
    QList<QWidget *> views;
    for (auto it = m_supplementaryViews.cbegin(); it != m_supplementaryViews.cend(); ++it) {
        if (it.key().kind == kind && it.value())
            views.append(it.value());
    }
    return views;
}

platform::IndexPathSet
LHCollectionView::indexPathsForVisibleSupplementaryElementsOfKind(const QString &kind) const
{
    platform::IndexPathSet paths;
    for (auto it = m_supplementaryViews.cbegin(); it != m_supplementaryViews.cend(); ++it) {
        if (it.key().kind == kind && it.value())
            paths.insert(it.key().path);
    }
    return paths;
}

platform::IndexPathSet LHCollectionView::selectionIndexPaths() const
{
    platform::IndexPathSet paths;
    const QItemSelection selection = selectionModel()->selection();
    for (const QItemSelectionRange &range : selection) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            paths.insert(indexPathForFlatRow(row));
    }
    return paths;
}

void LHCollectionView::setSelectionIndexPaths(const platform::IndexPathSet &indexPaths)
{
    QList<qint64> rows;
    rows.reserve(indexPaths.size());
    for (const platform::IndexPath &path : indexPaths) {
        // Paths outside the current counts give -1 and are dropped, so a set remembered from
        // before a reload can be passed in.
        const qint64 row = flatRowForIndexPath(path);
        if (row >= 0)
            rows.append(row);
    }
    const QItemSelection selection = selectionForRows(rows, m_model);
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // The highest row becomes the current one, so the arrow keys go on from the end of the
    // selection. NoUpdate keeps this call from altering the selection just made.
    if (!rows.isEmpty())
        selectionModel()->setCurrentIndex(
            m_model->index(int(*std::max_element(rows.cbegin(), rows.cend())), 0),
            QItemSelectionModel::NoUpdate);
}

bool LHCollectionView::isIndexPathSelected(const platform::IndexPath &indexPath) const
{
    const QModelIndex index = modelIndexForIndexPath(indexPath);
    return index.isValid() && selectionModel()->isSelected(index);
}

void LHCollectionView::deselectAll()
{
    // The current index stays where it was, so keyboard movement goes on from there.
    selectionModel()->clearSelection();
}

void LHCollectionView::scrollToItemsAtIndexPaths(const platform::IndexPathSet &indexPaths,
                                                 ScrollPosition position)
{
    // Frames and scroll range must be up to date first: the scroll bar cuts a value off at its
    // range, so a target in newly added rows could be missed.
    layoutIfNeeded();
    // The frames are united and scrolled to as one block. Paths without a frame add nothing, and
    // if none has one the view stays put.
    QRectF target;
    for (const platform::IndexPath &path : indexPaths) {
        if (const std::optional<QRectF> frame = layoutAttributesForItemAtIndexPath(path))
            target = target.isNull() ? *frame : target.united(*frame);
    }
    if (target.isNull())
        return;
    const QRectF visible(horizontalOffset(), verticalOffset(), viewport()->width(),
                         viewport()->height());
    switch (position) {
    case ScrollPositionNone:
        return;
    case ScrollPositionTop:
        scrollPoint(QPointF(0, target.top()));
        return;
    case ScrollPositionBottom:
        scrollPoint(QPointF(0, target.bottom() - visible.height()));
        return;
    case ScrollPositionNearestHorizontalEdge:
        // Moves by the least amount, and not at all when the target is in view. With 200 to 700
        // visible, an item from 680 to 780 scrolls to 780 - 500 = 280.
        if (target.top() < visible.top())
            scrollPoint(QPointF(0, target.top()));
        else if (target.bottom() > visible.bottom())
            scrollPoint(QPointF(0, target.bottom() - visible.height()));
        return;
    }
}

void LHCollectionView::scrollPoint(const QPointF &point)
{
    // Scrolling is vertical, so x is dropped. The scroll bar limits the value to its range, which
    // is why callers may pass points above the top or past the end.
    verticalScrollBar()->setValue(int(std::round(point.y())));
}

qint64 LHCollectionView::flatRowForIndexPath(const platform::IndexPath &path) const
{
    // With starts 0, 3, 3 and counts 3, 0, 2, item 1 of section 2 is row 3 + 1 = 4. A path outside
    // the counts gives -1.
    if (path.section < 0 || path.section >= m_sectionCounts.size() || path.item < 0 ||
        path.item >= m_sectionCounts.at(path.section))
        return -1;
    return m_sectionStarts.at(path.section) + path.item;
}

platform::IndexPath LHCollectionView::indexPathForFlatRow(qint64 row) const
{
    // upper_bound finds the first section starting after the row, so the one before it holds the
    // row. With starts 0, 3, 3, row 2 gives item 2 of section 0, and row 3 gives item 0 of section
    // 2, past the empty section 1.
    auto it = std::upper_bound(m_sectionStarts.cbegin(), m_sectionStarts.cend(), row);
    qint64 section = (it - m_sectionStarts.cbegin()) - 1;
    // Empty sections share their start with the next section: take the last that holds the row.
    while (section > 0 && m_sectionCounts.at(section) == 0)
        --section;
    // Reached when there are no sections: the row is passed through as an item of section 0.
    if (section < 0)
        return {0, row};
    return {section, row - m_sectionStarts.at(section)};
}

QModelIndex LHCollectionView::modelIndexForIndexPath(const platform::IndexPath &path) const
{
    const qint64 row = flatRowForIndexPath(path);
    return row < 0 ? QModelIndex() : m_model->index(int(row), 0);
}

QPointF LHCollectionView::contentPointFromViewport(const QPoint &point) const
{
    return QPointF(point) + QPointF(horizontalOffset(), verticalOffset());
}

void LHCollectionView::setNeedsDisplayInContentRect(const QRectF &rect)
{
    const QRectF inViewport = rect.translated(-horizontalOffset(), -verticalOffset());
    viewport()->update(inViewport.toAlignedRect());
}

void LHCollectionView::layoutInvalidated()
{
    m_needsItemLayout = true;
    viewport()->update();
    // Several invalidations in a row lead to one queued call: the first posts it, later ones stop
    // here. The call has this view as its context, so Qt drops it if the view is destroyed first.
    if (m_layoutScheduled)
        return;
    m_layoutScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the layout runs, so that an invalidation sent during it can queue
            // another call. If a paint or press has done the layout already, layoutIfNeeded finds
            // nothing to do.
            m_layoutScheduled = false;
            layoutIfNeeded();
        },
        Qt::QueuedConnection);
}

void LHCollectionView::layoutIfNeeded()
{
    if (!m_needsItemLayout)
        return;
    // The flag goes down first, so that an invalidation during the pass is not lost. Scroll ranges
    // come before items, because shorter content can move the scroll offset that visibleRect
    // reads.
    m_needsItemLayout = false;
    updateGeometries();
    updateVisibleItems();
}

void LHCollectionView::recycleItem(LHCollectionViewItem *item)
{
    // The caller has to take the item out of m_visibleItems, since an item in both places could be
    // handed out for a second path. The old frame is repainted because paintEvent no longer draws
    // the item there.
    item->viewWillBeRemovedFromCollectionView();
    setNeedsDisplayInContentRect(item->frame());
    m_reusePool[m_itemIdentifiers.value(item)].append(item);
}

void LHCollectionView::releaseAllItems()
{
    // The map is emptied before its copy is walked, so an item that calls back while being
    // recycled finds no visible items.
    const auto items = m_visibleItems;
    m_visibleItems.clear();
    for (LHCollectionViewItem *item : items)
        recycleItem(item);
    // Supplementary views are not pooled. Deferred deletion keeps a view alive until its own event
    // handler has returned, should that have led here.
    for (const QPointer<QWidget> &view : std::as_const(m_supplementaryViews)) {
        if (view)
            view->deleteLater();
    }
    m_supplementaryViews.clear();
}

void LHCollectionView::updateVisibleItems()
{
    // Calls to the data source or an item can lead back here, for instance by scrolling. A nested
    // pass would change m_visibleItems under the loops below, so it returns at once.
    if (m_updatingVisibleItems)
        return;
    QScopedValueRollback guard(m_updatingVisibleItems, true);
    LHCollectionViewDataSource *source = dataSource();
    if (!m_layout || !source) {
        releaseAllItems();
        return;
    }
    const QList<platform::IndexPath> paths = m_layout->indexPathsForItemsInRect(visibleRect());
    const QSet<platform::IndexPath> wanted(paths.cbegin(), paths.cend());
    // Items that left the rectangle are recycled before new ones are asked for, so one leaving at
    // the top can serve a row coming in at the bottom within the same pass.
    for (auto it = m_visibleItems.begin(); it != m_visibleItems.end();) {
        if (wanted.contains(it.key())) {
            ++it;
            continue;
        }
        LHCollectionViewItem *item = it.value();
        it = m_visibleItems.erase(it);
        recycleItem(item);
    }
    for (const platform::IndexPath &path : paths) {
        // Relies on the layout having a frame for each path it has just listed. Items already on
        // screen are given theirs again, as a new layout may have moved them.
        const QRectF frame = *m_layout->layoutAttributesForItemAtIndexPath(path);
        if (LHCollectionViewItem *item = m_visibleItems.value(path)) {
            item->setFrame(frame);
            continue;
        }
        LHCollectionViewItem *item =
            source->collectionViewItemForRepresentedObjectAtIndexPath(this, path);
        // The place stays empty, and the source is asked for it again on the next pass.
        if (!item)
            continue;
        item->setCollectionView(this);
        m_visibleItems.insert(path, item);
        // A reused item may still show the selection state of its former path, so it is set anew
        // from the model.
        item->setSelected(isIndexPathSelected(path));
        item->setFrame(frame);
        item->setNeedsDisplay();
    }
    updateSupplementaryViews();
    visibleItemsDidChange();
}

void LHCollectionView::updateSupplementaryViews()
{
    LHCollectionViewDataSource *source = dataSource();
    const QRectF visible = visibleRect();
    const QPointF offset(horizontalOffset(), verticalOffset());
    QSet<SupplementaryKey> seen;
    const QString kinds[] = {QLatin1String(LHCollectionElementKindSectionHeader),
                             QLatin1String(LHCollectionElementKindSectionFooter)};
    // With both heights at 0 the loop is skipped and nothing is marked as seen, so the clean-up at
    // the end removes the views that were left.
    if (source && m_layout &&
        (m_layout->headerReferenceHeight() > 0 || m_layout->footerReferenceHeight() > 0)) {
        for (qint64 s = 0; s < numberOfSections(); ++s) {
            for (const QString &kind : kinds) {
                const platform::IndexPath path(s, 0);
                const std::optional<QRectF> frame =
                    m_layout->layoutAttributesForSupplementaryViewOfKind(kind, path);
                if (!frame || !frame->intersects(visible))
                    continue;
                const SupplementaryKey key {kind, path};
                QPointer<QWidget> view = m_supplementaryViews.value(key);
                // Null stands both for a view not yet made and for one deleted elsewhere; either
                // way the source is asked, and the new view replaces the old entry.
                if (!view) {
                    view = source->collectionViewViewForSupplementaryElementOfKindAtIndexPath(
                        this, kind, path);
                    if (!view)
                        continue;
                    // Qt hides a widget when its parent is set, hence the show() below.
                    view->setParent(viewport());
                    m_supplementaryViews.insert(key, view);
                }
                seen.insert(key);
                // These are child widgets placed in viewport coordinates, so a scroll has to move
                // them: a header at 900 with an offset of 850 goes to 50.
                view->setGeometry(frame->translated(-offset).toAlignedRect());
                view->show();
            }
        }
    }
    for (auto it = m_supplementaryViews.begin(); it != m_supplementaryViews.end();) {
        if (seen.contains(it.key())) {
            ++it;
            continue;
        }
        if (it.value())
            it.value()->deleteLater();
        it = m_supplementaryViews.erase(it);
    }
}

QRectF LHCollectionView::constrainVisibleRect(const QRectF &proposed, const QRectF &) const
{
    // The default accepts any scroll. An override that returns another top-left corner makes
    // scrollContentsBy go there instead; the second argument is the rectangle before the scroll.
    return proposed;
}

QRect LHCollectionView::visualRect(const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    // The layout is asked, not the items on screen, so a row scrolled out of view has a rectangle
    // too, lying outside the viewport.
    const std::optional<QRectF> frame =
        layoutAttributesForItemAtIndexPath(indexPathForFlatRow(index.row()));
    if (!frame)
        return {};
    return frame->translated(-horizontalOffset(), -verticalOffset()).toAlignedRect();
}

void LHCollectionView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    const platform::IndexPath path = indexPathForFlatRow(index.row());
    switch (hint) {
    case PositionAtTop:
        scrollToItemsAtIndexPaths({path}, ScrollPositionTop);
        break;
    case PositionAtBottom:
        scrollToItemsAtIndexPaths({path}, ScrollPositionBottom);
        break;
    case PositionAtCenter:
        // An item centred at 900 in a viewport 400 high scrolls to 700.
        if (const std::optional<QRectF> frame = layoutAttributesForItemAtIndexPath(path))
            scrollPoint(QPointF(0, frame->center().y() - viewport()->height() / 2.0));
        break;
    case EnsureVisible:
        scrollToItemsAtIndexPaths({path}, ScrollPositionNearestHorizontalEdge);
        break;
    }
}

QModelIndex LHCollectionView::indexAt(const QPoint &point) const
{
    const std::optional<platform::IndexPath> path =
        indexPathForItemAtPoint(contentPointFromViewport(point));
    return path ? modelIndexForIndexPath(*path) : QModelIndex();
}

QModelIndex LHCollectionView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    const qint64 total = totalNumberOfItemsInEntireCollectionView();
    if (total == 0 || !m_layout)
        return {};
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return m_model->index(0, 0);
    const platform::IndexPath path = indexPathForFlatRow(current.row());
    const qint64 row = current.row();
    // At least one, since it is used as a divisor below.
    const int columns = std::max(1, m_layout->numberOfColumnsInSection(path.section));
    const qint64 count = numberOfItemsInSection(path.section);
    auto flat = [this](const platform::IndexPath &p) {
        return m_model->index(int(flatRowForIndexPath(p)), 0);
    };
    switch (cursorAction) {
    case MoveLeft:
    case MovePrevious:
        // Left and right walk the flat rows, so they cross section borders and stop at the first
        // and last item.
        return m_model->index(int(std::max<qint64>(0, row - 1)), 0);
    case MoveRight:
    case MoveNext:
        return m_model->index(int(std::min(total - 1, row + 1)), 0);
    case MoveUp: {
        if (path.item >= columns)
            return flat({path.section, path.item - columns});
        // From the first row of a section the cursor goes to the last row of the nearest section
        // above that has items. With 7 items there and 3 columns, lastRowStart is 6, so column 2
        // lands on min(6, 8) = 6.
        for (qint64 s = path.section - 1; s >= 0; --s) {
            const qint64 n = numberOfItemsInSection(s);
            if (n == 0)
                continue;
            const qint64 column = path.item % columns;
            const qint64 lastRowStart = ((n - 1) / columns) * columns;
            return flat({s, std::min(n - 1, lastRowStart + column)});
        }
        return current;
    }
    case MoveDown: {
        // With 5 items in 3 columns, item 1 goes to 4. Item 2 would need an item 5, so it falls to
        // the next case and goes to 4 as well.
        if (path.item + columns < count)
            return flat({path.section, path.item + columns});
        // In the row above a shorter last row, go to that row's last item.
        if (path.item / columns < (count - 1) / columns)
            return flat({path.section, count - 1});
        // From the last row the cursor enters the next section that has items, in the same column
        // or, if that section is shorter, on its last item.
        for (qint64 s = path.section + 1; s < numberOfSections(); ++s) {
            const qint64 n = numberOfItemsInSection(s);
            if (n > 0)
                return flat({s, std::min(n - 1, path.item % columns)});
        }
        return current;
    }
    case MoveHome:
        return m_model->index(0, 0);
    case MoveEnd:
        return m_model->index(int(total - 1), 0);
    case MovePageUp:
    case MovePageDown: {
        const std::optional<QRectF> frame = layoutAttributesForItemAtIndexPath(path);
        if (!frame)
            return current;
        const qreal delta =
            cursorAction == MovePageUp ? -viewport()->height() : viewport()->height();
        // The target keeps its x and moves by one viewport height, but not above 0: from 500 with
        // a height of 800, page up gives 0 instead of -300.
        const QPointF target(frame->center().x(),
                             std::clamp<qreal>(frame->center().y() + delta, 0,
                                               frame->center().y() + std::abs(delta)));
        if (const std::optional<platform::IndexPath> hit = indexPathForItemAtPoint(target))
            return flat(*hit);
        // A target that falls between items or past the end hits nothing; the cursor then goes to
        // the first or the last item.
        return cursorAction == MovePageUp ? m_model->index(0, 0)
                                          : m_model->index(int(total - 1), 0);
    }
    }
    return current;
}

int LHCollectionView::horizontalOffset() const
{
    return horizontalScrollBar()->value();
}

int LHCollectionView::verticalOffset() const
{
    return verticalScrollBar()->value();
}

bool LHCollectionView::isIndexHidden(const QModelIndex &) const
{
    return false;
}

void LHCollectionView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    if (!m_layout)
        return;
    // A drag to the left or upwards gives a rectangle of negative size, hence normalized. The
    // minimum of 1 lets a rectangle without width or height still meet the item under it.
    QRectF content = QRectF(rect.normalized()).translated(horizontalOffset(), verticalOffset());
    content.setWidth(std::max<qreal>(1, content.width()));
    content.setHeight(std::max<qreal>(1, content.height()));
    const QList<platform::IndexPath> paths = m_layout->indexPathsForItemsInRect(content);
    QList<qint64> rows;
    rows.reserve(paths.size());
    for (const platform::IndexPath &path : paths)
        rows.append(flatRowForIndexPath(path));
    selectionModel()->select(selectionForRows(rows, m_model), command);
}

QRegion LHCollectionView::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region;
    for (auto it = m_visibleItems.cbegin(); it != m_visibleItems.cend(); ++it) {
        if (selection.contains(modelIndexForIndexPath(it.key())))
            region += it.value()
                          ->frame()
                          .translated(-horizontalOffset(), -verticalOffset())
                          .toAlignedRect();
    }
    return region;
}

void LHCollectionView::selectionChanged(const QItemSelection &, const QItemSelection &)
{
    // Items keep their own selected state, so it is pushed to those on screen; the others get
    // theirs in updateVisibleItems when they come into view.
    for (auto it = m_visibleItems.cbegin(); it != m_visibleItems.cend(); ++it)
        it.value()->setSelected(isIndexPathSelected(it.key()));
    Q_EMIT selectionIndexPathsChanged();
}

void LHCollectionView::updateGeometries()
{
    QAbstractItemView::updateGeometries();
    if (!m_layout)
        return;
    const qreal contentHeight = m_layout->collectionViewContentSize().height();
    const int visibleHeight = viewport()->height();
    // One step is a third of a row: a height of 140 with a spacing of 10 gives 50. The minimum of
    // 1 keeps scrolling possible with tiny items.
    verticalScrollBar()->setSingleStep(
        std::max(1, int(m_layout->itemSize().height() + m_layout->minimumLineSpacing()) / 3));
    verticalScrollBar()->setPageStep(visibleHeight);
    // Rounded up so that the last fraction can be reached: a content height of 1000.4 in a
    // viewport of 400 gives 0 to 601. Content that fits gives 0 to 0.
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(contentHeight)) - visibleHeight));
    horizontalScrollBar()->setRange(0, 0);
}

void LHCollectionView::scrollContentsBy(int dx, int dy)
{
    // The setValue calls below lead back here; returning at once keeps the constraint from being
    // applied to its own correction.
    if (m_revertingScroll)
        return;
    const QRectF proposed(horizontalOffset(), verticalOffset(), viewport()->width(),
                          viewport()->height());
    // The scroll bars hold the new values by now, and dx and dy are old minus new, so adding them
    // gives the rectangle before the scroll. From 100 to 130, dy is -30 and 130 - 30 = 100.
    const QRectF current = proposed.translated(dx, dy);
    const QRectF allowed = constrainVisibleRect(proposed, current);
    if (allowed.topLeft() != proposed.topLeft()) {
        QScopedValueRollback guard(m_revertingScroll, true);
        horizontalScrollBar()->setValue(int(allowed.x()));
        verticalScrollBar()->setValue(int(allowed.y()));
        return;
    }
    QAbstractItemView::scrollContentsBy(dx, dy);
    if (m_layout && m_layout->shouldInvalidateLayoutForBoundsChange(visibleRect()))
        m_layout->invalidateLayout();
    // Done at once, not queued, so that the items of newly shown rows are there for the next
    // paint.
    updateVisibleItems();
}

void LHCollectionView::paintEvent(QPaintEvent *event)
{
    // A pending layout is done first, so that items are painted at their new frames.
    layoutIfNeeded();
    QPainter painter(viewport());
    const QPointF offset(horizontalOffset(), verticalOffset());
    const QRectF exposed = QRectF(event->rect()).translated(offset);
    painter.translate(-offset);
    for (LHCollectionViewItem *item : std::as_const(m_visibleItems)) {
        if (item->frame().intersects(exposed))
            item->paint(&painter);
    }
    // The band is drawn last to lie over the items. Its rectangle is converted to viewport
    // coordinates here, so the painter's own shift has to be removed.
    if (!m_rubberBand.isEmpty()) {
        painter.resetTransform();
        QStyleOptionRubberBand option;
        option.initFrom(viewport());
        option.shape = QRubberBand::Rectangle;
        option.opaque = false;
        option.rect = m_rubberBand.translated(-offset).toAlignedRect();
        style()->drawControl(QStyle::CE_RubberBand, &option, &painter, this);
    }
}

void LHCollectionView::resizeEvent(QResizeEvent *event)
{
    QAbstractItemView::resizeEvent(event);
    if (m_layout && m_layout->shouldInvalidateLayoutForBoundsChange(visibleRect()))
        m_layout->invalidateLayout();
    frameDidChange();
    // Set even if the layout stays valid, because a taller viewport shows more rows and changes
    // the scroll range.
    m_needsItemLayout = true;
    layoutIfNeeded();
}

bool LHCollectionView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QPointF point = contentPointFromViewport(help->pos());
        const std::optional<platform::IndexPath> path = indexPathForItemAtPoint(point);
        LHCollectionViewItem *item = path ? itemAtIndexPath(*path) : nullptr;
        const QString text =
            item ? item->toolTipAtPoint(point - item->frame().topLeft()) : QString();
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            // The rectangle ties the tip to the item: Qt hides it when the pointer leaves that
            // area.
            QToolTip::showText(
                help->globalPos(), plainTextToolTip(text), viewport(),
                item->frame().translated(-horizontalOffset(), -verticalOffset()).toAlignedRect());
        }
        return true;
    }
    return QAbstractItemView::viewportEvent(event);
}

void LHCollectionView::mousePressEvent(QMouseEvent *event)
{
    switch (event->button()) {
    case Qt::LeftButton:
        dispatchPrimaryPress(event, 1);
        return;
    case Qt::RightButton:
        rightMouseDown(event);
        return;
    default:
        QAbstractItemView::mousePressEvent(event);
        return;
    }
}

void LHCollectionView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt sends this event in place of the second press, so it takes the same path with a count of
    // 2. Other buttons are dropped here.
    if (event->button() == Qt::LeftButton)
        dispatchPrimaryPress(event, 2);
    else if (event->button() == Qt::RightButton)
        rightMouseDown(event);
}

void LHCollectionView::dispatchPrimaryPress(QMouseEvent *event, int clickCount)
{
    layoutIfNeeded();
    const QPointF point = contentPointFromViewport(event->position().toPoint());
    if (const std::optional<platform::IndexPath> path = indexPathForItemAtPoint(point)) {
        if (LHCollectionViewItem *item = itemAtIndexPath(*path)) {
            // True means the item has used the press itself; it then does not reach the view's
            // mouseDown, so it neither selects nor starts a rubber band.
            if (item->mouseDown(event, point - item->frame().topLeft(), clickCount))
                return;
        }
    }
    mouseDown(event, clickCount);
}

void LHCollectionView::mouseDown(QMouseEvent *event, int)
{
    baseMouseDown(event);
}

// A right press does nothing by default and leaves the selection alone.
void LHCollectionView::rightMouseDown(QMouseEvent *) { }

void LHCollectionView::baseMouseDown(QMouseEvent *event)
{
    // Taken before the base class handles the press, as that could scroll the view and shift the
    // offsets.
    const QPointF point = contentPointFromViewport(event->position().toPoint());
    m_rubberBandOrigin.reset();
    m_rubberBand = QRectF();
    QAbstractItemView::mousePressEvent(event);
    // A band starts only from a left press on empty space. Its origin is in content coordinates,
    // so it stays with the content while the view scrolls.
    if (event->button() == Qt::LeftButton && !indexPathForItemAtPoint(point))
        m_rubberBandOrigin = point;
}

void LHCollectionView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_rubberBandOrigin && (event->buttons() & Qt::LeftButton)) {
        const QRectF old = m_rubberBand;
        m_rubberBand =
            QRectF(*m_rubberBandOrigin, contentPointFromViewport(event->position().toPoint()))
                .normalized();
        // Old and new band are repainted together, so that a shrinking band leaves no outline
        // behind; the 2 extra pixels leave room for its border.
        setNeedsDisplayInContentRect(old.united(m_rubberBand).adjusted(-2, -2, 2, 2));
    }
    QAbstractItemView::mouseMoveEvent(event);
}

void LHCollectionView::mouseReleaseEvent(QMouseEvent *event)
{
    // The area is marked while the band is still known; the paint comes later, when it is gone.
    if (!m_rubberBand.isEmpty())
        setNeedsDisplayInContentRect(m_rubberBand.adjusted(-2, -2, 2, 2));
    m_rubberBandOrigin.reset();
    m_rubberBand = QRectF();
    QAbstractItemView::mouseReleaseEvent(event);
}

platform::DragOperation LHCollectionView::draggingSourceOperationMaskForLocal(bool local) const
{
    return local ? m_localDraggingSourceOperationMask : m_outsideDraggingSourceOperationMask;
}

void LHCollectionView::setDraggingSourceOperationMaskForLocal(platform::DragOperation mask,
                                                              bool local)
{
    (local ? m_localDraggingSourceOperationMask : m_outsideDraggingSourceOperationMask) = mask;
}

platform::DragOperation
LHCollectionView::draggingSessionSourceOperationMaskForDraggingContext(LHDraggingSession *,
                                                                       LHDraggingContext context)
{
    return draggingSourceOperationMaskForLocal(context == LHDraggingContextWithinApplication);
}

LHDraggingSession *LHCollectionView::beginDraggingSessionWithItemsEventSource(
    const QList<std::shared_ptr<LHDraggingItem>> &items, const QPointF &pointerLocation,
    LHDraggingSource *source)
{
    // The session is made but not started: the caller has to call start(), as startDrag does.
    return new LHDraggingSession(this, source, items, pointerLocation);
}

void LHCollectionView::startDrag(Qt::DropActions)
{
    // Takes the place of Qt's own drag, which would build its data from a model that has none
    // here. Without a delegate that supplies pasteboard writers, no drag begins.
    LHCollectionViewDelegate *d = delegate();
    if (!d || !d->respondsToCollectionViewPasteboardWriterForItemAtIndexPath())
        return;
    QList<std::shared_ptr<LHDraggingItem>> items;
    const QList<platform::IndexPath> paths =
        lhibvk_orderedIndexPathsFromIndexPathsSet(selectionIndexPaths());
    for (const platform::IndexPath &path : paths) {
        const LHPasteboardWriter writer =
            d->collectionViewPasteboardWriterForItemAtIndexPath(this, path);
        // A null writer keeps an item out of the drag; if no item remains, no session is made.
        if (writer.isNull())
            continue;
        auto item = std::make_shared<LHDraggingItem>(writer);
        item->setDraggingFrame(layoutAttributesForItemAtIndexPath(path).value_or(QRectF()));
        // Items on screen are drawn as their cells; the others are left out of the image.
        const QPointer<LHCollectionView> view(this);
        // The provider can run when the view is gone or the cell has been recycled, so it holds a
        // guarded pointer and the path and looks the cell up anew.
        item->setImageComponentsProvider([view, path] {
            LHCollectionViewItem *cell = view ? view->itemAtIndexPath(path) : nullptr;
            return cell && cell->frame().intersects(view->visibleRect())
                ? cell->draggingImageComponents()
                : QList<LHDraggingImageComponent>();
        });
        items.append(item);
    }
    if (items.isEmpty())
        return;
    const QPointF pointer = contentPointFromViewport(viewport()->mapFromGlobal(QCursor::pos()));
    LHDraggingSession *session = beginDraggingSessionWithItemsEventSource(items, pointer, this);
    session->start();
}

QImage LHCollectionView::draggingImageForItemsAtIndexPaths(const platform::IndexPathSet &indexPaths,
                                                           QPointF *origin) const
{
    struct Placed
    {
        QRectF frame;
        QImage image;
    };
    // Images are collected first, in content coordinates, because the size of the result is known
    // only when bounds has taken in the last frame.
    QList<Placed> placed;
    QRectF bounds;
    for (const platform::IndexPath &path : indexPaths) {
        LHCollectionViewItem *item = itemAtIndexPath(path);
        if (!item)
            continue;
        const QList<LHDraggingImageComponent> components = item->draggingImageComponents();
        for (const LHDraggingImageComponent &component : components) {
            if (component.contents.isNull() || component.frame.isEmpty())
                continue;
            const QRectF frame = component.frame.translated(item->frame().topLeft());
            placed.append({frame, component.contents});
            bounds = bounds.isNull() ? frame : bounds.united(frame);
        }
    }
    // Set even when there is nothing to draw, in which case it is (0, 0).
    if (origin)
        *origin = bounds.topLeft();
    if (placed.isEmpty())
        return {};
    // Two 50 by 50 components at (100, 200) and (160, 200) give an image of 110 by 50, with the
    // second drawn at (60, 0). The minimum of 1 by 1 is there because QPainter cannot paint on an
    // empty image.
    QImage image(bounds.size().toSize().expandedTo(QSize(1, 1)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    for (const Placed &p : std::as_const(placed))
        painter.drawImage(p.frame.translated(-bounds.topLeft()), p.image);
    return image;
}

void LHCollectionView::registerForDraggedTypes(const QStringList &types)
{
    for (const QString &type : types) {
        if (!m_registeredDraggedTypes.contains(type))
            m_registeredDraggedTypes.append(type);
    }
    // The viewport receives the drag events, so drops are switched on there and not on the view.
    viewport()->setAcceptDrops(!m_registeredDraggedTypes.isEmpty());
}

void LHCollectionView::unregisterDraggedTypes()
{
    m_registeredDraggedTypes.clear();
    viewport()->setAcceptDrops(false);
}

bool LHCollectionView::acceptsDraggedData(const QMimeData *data, bool fromThisProcess) const
{
    if (!data)
        return false;
    const QStringList formats = data->formats();
    for (const QString &format : formats) {
        if (!m_registeredDraggedTypes.contains(format))
            continue;
        // A private type counts only within this process. A refused one does not end the search,
        // as a later format may be registered and not private.
        if (fromThisProcess || !format.startsWith(QLatin1String(LHPrivatePasteboardTypePrefix)))
            return true;
    }
    return false;
}

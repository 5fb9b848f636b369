#include "LHImageBrowserCollectionViewSectionDraggingController.h"
#include "LHIBVKGeometry.h"

#include "LHCollectionViewItem.h"
#include "LHIBVKView.h"
#include "LHImageBrowserCollectionView.h"
#include "LHImageBrowserCollectionViewCell.h"
#include "LHImageBrowserCollectionViewHeaderView.h"
#include "LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe.h"
#include "LHIndexPathExtensions.h"

#include <QMouseEvent>
#include <QPainter>

using platform::DragOperation;
using platform::IndexPath;

namespace {

// Gap between an item's icon and its title in a drawn section image.
constexpr qreal IconToLabelSpacing = 4;

} // namespace

LHImageBrowserCollectionViewSectionDraggingController::
    LHImageBrowserCollectionViewSectionDraggingController(
        LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe *imageBrowserView)
    : m_imageBrowserView(imageBrowserView)
{ }

void LHImageBrowserCollectionViewSectionDraggingController::
    createDraggingSessionForSupplementaryViewWithEvent(LHImageBrowserCollectionViewHeaderView *view,
                                                       QMouseEvent *event)
{
    LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe *grid = m_imageBrowserView;
    const QString headerKind = QString::fromLatin1(LHCollectionElementKindSectionHeader);
    if (m_hasDraggingSession || !grid || !view || view->supplementaryElementKind() != headerKind)
        return;
    LHImageBrowserCollectionViewDelegate *d = grid->delegate();
    if (!d || !d->respondsToCollectionViewPasteboardWriterForSectionAtIndexPath())
        return;
    const std::optional<IndexPath> section =
        grid->indexPathForSupplementaryElementOfKind(view, headerKind);
    if (!section)
        return;
    auto *imageBrowser = qobject_cast<LHImageBrowserCollectionView *>(grid);
    const LHPasteboardWriter writer =
        d->collectionViewPasteboardWriterForSectionAtIndexPath(imageBrowser, *section);
    if (writer.isNull())
        return;

    m_hasDraggingSession = true;
    m_draggingSectionIndexPath = section;

    auto item = std::make_shared<LHDraggingItem>(writer);
    const QRectF sectionRect =
        grid->rectForSectionForDragImageModeIncludeHeaderAndFooterViews(section->section, true);
    const QPointF mouse = event
        ? grid->contentPointFromViewport(
              grid->viewport()->mapFromGlobal(event->globalPosition()).toPoint())
        : QPointF();
    item->setDraggingFrame(QRectF(0, mouse.y(), sectionRect.width(), sectionRect.height()));
    const QPointer<LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe> weakGrid(grid);
    const QPointer<LHImageBrowserCollectionViewHeaderView> header(view);
    const IndexPath dragged = *section;
    item->setImageComponentsProvider([this, weakGrid, dragged, header, sectionRect] {
        if (!weakGrid || weakGrid->sectionDraggingSourceController() != this)
            return QList<LHDraggingImageComponent>();
        return draggingImageComponents(dragged, header, sectionRect);
    });

    LHDraggingSession *session =
        grid->beginDraggingSessionWithItemsEventSource({item}, mouse, grid);
    m_sectionDraggingSession = session;
    session->setAnimatesToStartingPositionsOnCancelOrFail(true);
    session->start();
}

QImage LHImageBrowserCollectionViewSectionDraggingController::offscreenItemsImage(qint64 section)
{
    LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe *grid = m_imageBrowserView;
    auto *imageBrowser = qobject_cast<LHImageBrowserCollectionView *>(grid);
    LHImageBrowserCollectionViewDataSource *source = grid->dataSource();
    const QRectF items = grid->rectForSectionIncludeHeaderAndFooterViews(section, false);
    const QRectF gridFrame = grid->frame();
    const QSize size = QSizeF(gridFrame.width(), items.height()).toSize();
    if (size.isEmpty())
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const qreal headerHeight = grid->headerViewFrameForSection(section).height();
    const QList<IndexPath> paths =
        lhibvk_orderedIndexPathsFromIndexPathsSet(grid->allIndexPathsForSection(section));
    for (const IndexPath &path : paths) {
        const std::shared_ptr<LHImageBrowserViewDraggingSourceDragImageInfo> record =
            source->collectionViewProvideDragImageDisplayInfoForOffscreenDraggingItemAtIndexPath(
                imageBrowser, path);
        if (!record)
            continue;
        const QRectF F = grid->layoutAttributesForItemAtIndexPath(path).value_or(QRectF());
        const QList<LHDraggingImageComponent> components =
            createDraggingImageComponentsForMissingDraggingCellOfSizeAndImageRepresentation(
                F.size(), record->imageRepresentation(), record->title());
        if (components.isEmpty())
            continue;
        const QImage icon = components.first().contents;
        const QImage label = components.size() == 2 ? components.last().contents : QImage();
        const qreal y = F.y() - (gridFrame.height() - items.height() - headerHeight);
        painter.drawImage(QPointF(F.x(), y), icon);
        if (!label.isNull())
            painter.drawImage(QPointF(F.x(), y + icon.height() + IconToLabelSpacing), label);
    }
    return image;
}

QList<LHDraggingImageComponent>
LHImageBrowserCollectionViewSectionDraggingController::draggingImageComponents(
    const IndexPath &section, const QPointer<LHImageBrowserCollectionViewHeaderView> &header,
    const QRectF &sectionRect)
{
    LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe *grid = m_imageBrowserView;
    const platform::IndexPathSet all = grid->allIndexPathsForSection(section.section);
    QImage iconImage;
    if (grid->doesSectionHaveAtleastOneVisibleItem(section.section)) {
        iconImage = grid->draggingImageForItemsAtIndexPaths(all);
    } else {
        LHImageBrowserCollectionViewDataSource *source = grid->dataSource();
        LHImageBrowserCollectionViewDelegate *d = grid->delegate();
        if (source &&
            source
                ->respondsToCollectionViewProvideDragImageDisplayInfoForOffscreenDraggingItemAtIndexPath() &&
            d && d->respondsToCollectionViewPasteboardWriterForItemAtIndexPath())
            iconImage = offscreenItemsImage(section.section);
    }

    QList<LHDraggingImageComponent> components;
    QRectF iconFrame;
    if (!iconImage.isNull()) {
        const qreal y = iconImage.height() < sectionRect.height()
            ? sectionRect.height() - iconImage.height()
            : 0;
        iconFrame = QRectF(sectionRect.x(), y, iconImage.width(), iconImage.height());
        components.append(
            {QString::fromLatin1(LHDraggingImageComponentIconKey), iconFrame, iconImage});
    }
    if (header) {
        const QImage labelImage = header->grab().toImage();
        const QRectF labelFrame(0, iconImage.isNull() ? 0 : iconFrame.bottom(), header->width(),
                                header->height());
        components.append(
            {QString::fromLatin1(LHDraggingImageComponentLabelKey), labelFrame, labelImage});
    }
    grid->setSelectionIndexPaths({});
    return components;
}

std::optional<IndexPath> LHImageBrowserCollectionViewSectionDraggingController::
    drawLineByNearestIndexPathSectionDraggingWithDraggingInfo(const LHDraggingInfo &info)
{
    LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe *grid = m_imageBrowserView;
    if (!grid || !m_draggingSectionIndexPath)
        return std::nullopt;
    LHIBVKView *line = grid->line();
    const QPointF P = grid->localDragLocationForDraggingInfo(info);
    const qint64 dragged = m_draggingSectionIndexPath->section;
    const QString headerKind = QString::fromLatin1(LHCollectionElementKindSectionHeader);

    const QList<IndexPath> headers = lhibvk_orderedIndexPathsFromIndexPathsSet(
        grid->indexPathsForVisibleSupplementaryElementsOfKind(headerKind));
    for (const IndexPath &headerPath : headers) {
        QWidget *view = grid->supplementaryViewForElementKind(headerKind, headerPath);
        if (!view || !lhibvk_pointInRect(P, grid->headerViewFrameForSection(headerPath.section)))
            continue;
        const std::optional<IndexPath> path =
            grid->indexPathForSupplementaryElementOfKind(view, headerKind);
        if (!path) {
            line->hide();
            return std::nullopt;
        }
        const qint64 s = path->section;
        const qint64 destination = dragged < s ? s - 1 : s;
        grid->setLineFrame(grid->frameForSectionDropLineForDestinationSection(destination));
        line->show();
        return IndexPath(destination, 0);
    }

    std::optional<qint64> target;
    for (qint64 s = 0; s < grid->numberOfSections(); ++s) {
        const QRectF rect = grid->rectForSectionIncludeHeaderAndFooterViews(s, true);
        if (!lhibvk_isZeroRect(rect) && lhibvk_pointInRect(P, rect)) {
            target = s;
            break;
        }
    }
    if (!target) {
        line->hide();
        return std::nullopt;
    }
    grid->bringLineAboveAllSubviews();
    const qint64 t = *target;
    if (t == dragged || grid->numberOfItemsInSection(t) == 0) {
        line->hide();
        return std::nullopt;
    }
    const qreal width = grid->frame().width();
    if (LHCollectionViewItem *first = grid->itemAtIndexPath(IndexPath(t, 0))) {
        const QRectF band(0, first->frame().top(), width, first->frame().height() / 2);
        if (lhibvk_pointInRect(P, band)) {
            grid->setLineFrame(grid->frameForSectionDropLineForDestinationSection(t));
            line->show();
            return IndexPath(dragged < t ? t - 1 : t, 0);
        }
    }
    const IndexPath last(t, grid->numberOfItemsInSection(t) - 1);
    if (const std::optional<QRectF> frame = grid->layoutAttributesForItemAtIndexPath(last)) {
        const QRectF band(0, frame->center().y(), width, frame->height() / 2);
        if (lhibvk_pointInRect(P, *frame) && lhibvk_pointInRect(P, band)) {
            grid->setLineFrame(grid->frameForSectionDropLineForDestinationSection(t + 1));
            line->show();
            return IndexPath(t + 1, 0);
        }
    }
    line->hide();
    return std::nullopt;
}

DragOperation
LHImageBrowserCollectionViewSectionDraggingController::draggingEntered(const LHDraggingInfo &info)
{
    if (m_imageBrowserView)
        m_imageBrowserView->bringLineAboveAllSubviews();
    m_dropIndexPath = drawLineByNearestIndexPathSectionDraggingWithDraggingInfo(info);
    return platform::DragOperationMove;
}

DragOperation
LHImageBrowserCollectionViewSectionDraggingController::draggingUpdated(const LHDraggingInfo &info)
{
    m_dropIndexPath = drawLineByNearestIndexPathSectionDraggingWithDraggingInfo(info);
    return m_dropIndexPath ? platform::DragOperationMove : platform::DragOperationNone;
}

void LHImageBrowserCollectionViewSectionDraggingController::draggingExited(
    const LHDraggingInfo &info)
{
    LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe *grid = m_imageBrowserView;
    if (!grid)
        return;
    grid->line()->hide();
    m_dropIndexPath.reset();
    if (m_sectionDraggingSession)
        m_sectionDraggingSession->setAnimatesToStartingPositionsOnCancelOrFail(true);
    grid->setDrawFocusRing(false);
    LHImageBrowserCollectionViewDelegate *d = grid->delegate();
    if (info.draggingSource() == grid && d && d->respondsToCollectionViewLocalDragExited())
        d->collectionViewLocalDragExited(qobject_cast<LHImageBrowserCollectionView *>(grid), info);
}

bool LHImageBrowserCollectionViewSectionDraggingController::performDragOperation(
    const LHDraggingInfo &info)
{
    LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe *grid = m_imageBrowserView;
    m_dropIndexPath = drawLineByNearestIndexPathSectionDraggingWithDraggingInfo(info);
    bool accepted = false;
    if (grid && m_dropIndexPath && m_draggingSectionIndexPath &&
        m_dropIndexPath->section != m_draggingSectionIndexPath->section) {
        LHImageBrowserCollectionViewDelegate *d = grid->delegate();
        accepted = d &&
            d->collectionViewAcceptDropIndexPathDropOperation(grid, info, *m_dropIndexPath,
                                                              LHCollectionViewDropBefore);
    }
    cleanUpCachedVariablesFromDraggingSession();
    return accepted;
}

void LHImageBrowserCollectionViewSectionDraggingController::concludeDragOperation(
    const LHDraggingInfo &)
{
    cleanUpCachedVariablesFromDraggingSession();
}

void LHImageBrowserCollectionViewSectionDraggingController::draggingEnded(const LHDraggingInfo &)
{
    cleanUpCachedVariablesFromDraggingSession();
}

void LHImageBrowserCollectionViewSectionDraggingController::draggingSessionWillBeginAtPoint(
    LHDraggingSession *, const QPointF &)
{
    m_hasDraggingSession = true;
}

void LHImageBrowserCollectionViewSectionDraggingController::draggingSessionEndedAtPointOperation(
    LHDraggingSession *, const QPointF &, DragOperation)
{
    cleanUpCachedVariablesFromDraggingSession();
}

DragOperation LHImageBrowserCollectionViewSectionDraggingController::
    draggingSessionSourceOperationMaskForDraggingContext(LHDraggingSession *, LHDraggingContext)
{
    return platform::DragOperationEvery;
}

void LHImageBrowserCollectionViewSectionDraggingController::
    cleanUpCachedVariablesFromDraggingSession()
{
    m_draggingSectionIndexPath.reset();
    m_hasDraggingSession = false;
    m_sectionDraggingSession = nullptr;
    if (LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe *grid = m_imageBrowserView) {
        grid->line()->hide();
        grid->setDrawFocusRing(false);
    }
}

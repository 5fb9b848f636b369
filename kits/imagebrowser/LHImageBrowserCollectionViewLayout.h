// The grid's flow layout: every cell has one size, which follows one zoom value from the
// smallest cell (80 by 80) at 0 to the largest at 1, as large as the grid's visible area (square
// unless that area is nearly square). The side insets centre the rows; the maximum size and the
// insets follow the grid's visible size.
#pragma once

#include "lhimagebrowsercollectionviewkit_export.h"

#include "LHCollectionViewFlowLayout.h"

#include <QMarginsF>
#include <QMutex>
#include <QRectF>
#include <QSizeF>
#include <QString>

class LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT LHImageBrowserCollectionViewLayout
    : public LHCollectionViewFlowLayout
{
    Q_OBJECT
    Q_PROPERTY(double zoomValue READ zoomValue WRITE setZoomValue NOTIFY zoomValueChanged)

public:
    static constexpr qreal MinimumItemSide = 80.0;
    static constexpr qreal InteritemSpacing = 6.0;
    static constexpr qreal VerticalSectionInset = 5.0;

    // Decoded with its grid: the zoom is 0 and the item size the one the grid's host chose.
    explicit LHImageBrowserCollectionViewLayout(QObject *parent = nullptr);
    void awakeFromNib();
    bool wasAwokenFromNib() const { return _wasAwokenFromNib; }
    void setWasAwokenFromNib(bool awoken) { _wasAwokenFromNib = awoken; }

    QSizeF minItemSize() const { return QSizeF(MinimumItemSide, MinimumItemSide); }
    QSizeF maxItemSize() const;
    void setMaxItemSize(const QSizeF &size);
    void setItemSize(const QSizeF &size) override;
    void setItemSizeChangeZoom(const QSizeF &size, bool changeZoom);
    double zoomValue() const;
    void setZoomValue(double zoomValue);
    QSizeF sizeFromZoomValue(double zoomValue) const;
    QMarginsF calculatedEdgeInsetsForFrame();
    qint64 estimatedMaxNumberOfItemsFittingInColumn() const;
    void reconfigureMaxSizeAndEdgeInsetsIfNecessary();
    bool shouldInvalidateLayoutForBoundsChange(const QRectF &newBounds) override;
    bool doesItemSizeFitWithinMinMaxConstraints(const QSizeF &size) const;

    // Messages from the grid when its place or visible size changed.
    void tellLayoutCollectionViewDidUnhide();
    void tellLayoutCollectionViewDidEndLiveResize();
    void tellLayoutCollectionViewDidMoveToWindow();
    void tellLayoutCollectionViewDidMoveToSuperview();
    void tellLayoutCollectionViewFrameDidChange();

    QRectF lastVisibleRect() const;
    void setLastVisibleRect(const QRectF &rect);

    QString description() const;

Q_SIGNALS:
    // Announced when the maximum size moved the zoom (the zoom setter itself announces nothing).
    void zoomValueChanged(double zoomValue);

private:
    void reconfigureAndInformGrid();
    qreal collectionViewFrameWidth() const;

    QRectF _cachedLastBounds;
    bool _wasAwokenFromNib = false;
    double _zoomValue = 0;
    QSizeF _maxItemSize;
    QRectF _lastVisibleRect;
    mutable QMutex m_lock;
};

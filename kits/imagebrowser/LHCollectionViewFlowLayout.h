// A flow layout of equally sized items in rows that fill the collection view's width, section
// after section, scrolling vertically. Rows are spread so that every row's items line up in
// columns; a row of one item is centred. Frames are in the collection view's top-down
// coordinates. Nothing is stored per item: every frame is arithmetic on the section geometry.
#pragma once

#include "lhimagebrowsercollectionviewkit_export.h"

#include "platform/runtime/IndexPath.h"
#include "platform/runtime/IndexSet.h"

#include <QList>
#include <QMarginsF>
#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

class LHCollectionView;

// Kinds of the supplementary views a flow layout places.
inline constexpr const char *LHCollectionElementKindSectionHeader =
    "UICollectionElementKindSectionHeader";
inline constexpr const char *LHCollectionElementKindSectionFooter =
    "UICollectionElementKindSectionFooter";

class LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT LHCollectionViewFlowLayout : public QObject
{
    Q_OBJECT

public:
    explicit LHCollectionViewFlowLayout(QObject *parent = nullptr);

    LHCollectionView *collectionView() const { return m_collectionView; }
    void setCollectionView(LHCollectionView *collectionView);

    QSizeF itemSize() const { return m_itemSize; }
    virtual void setItemSize(const QSizeF &size);
    qreal minimumInteritemSpacing() const { return m_minimumInteritemSpacing; }
    void setMinimumInteritemSpacing(qreal spacing);
    qreal minimumLineSpacing() const { return m_minimumLineSpacing; }
    void setMinimumLineSpacing(qreal spacing);
    // Left, top, right and bottom insets of every section.
    QMarginsF sectionInset() const { return m_sectionInset; }
    void setSectionInset(const QMarginsF &inset);
    qreal headerReferenceHeight() const { return m_headerReferenceHeight; }
    void setHeaderReferenceHeight(qreal height);
    qreal footerReferenceHeight() const { return m_footerReferenceHeight; }
    void setFooterReferenceHeight(qreal height);

    // Marks the section geometry for recomputation and tells the collection view.
    void invalidateLayout();
    virtual bool shouldInvalidateLayoutForBoundsChange(const QRectF &newBounds);

    QSizeF collectionViewContentSize() const;
    std::optional<QRectF> layoutAttributesForItemAtIndexPath(const platform::IndexPath &path) const;
    std::optional<QRectF>
    layoutAttributesForSupplementaryViewOfKind(const QString &kind,
                                               const platform::IndexPath &path) const;
    // The items whose frames intersect `rect`, ordered by section and item.
    QList<platform::IndexPath> indexPathsForItemsInRect(const QRectF &rect) const;
    // The item whose frame contains `point`, if any.
    std::optional<platform::IndexPath> indexPathForItemAtPoint(const QPointF &point) const;
    // How many items stand side by side in a row of the section.
    int numberOfColumnsInSection(qint64 section) const;

Q_SIGNALS:
    void layoutInvalidated();

private:
    struct SectionGeometry
    {
        qreal top = 0;
        qreal height = 0;
        qint64 itemCount = 0;
        int columns = 1;
        qint64 rows = 0;
        qreal firstRowTop = 0;
        qreal columnStep = 0;
        qreal firstColumnX = 0;
    };

    void prepareLayoutIfNeeded() const;
    qreal columnX(const SectionGeometry &section, int column) const;

    LHCollectionView *m_collectionView = nullptr;
    QSizeF m_itemSize {80, 80};
    qreal m_minimumInteritemSpacing = 10;
    qreal m_minimumLineSpacing = 10;
    QMarginsF m_sectionInset;
    qreal m_headerReferenceHeight = 0;
    qreal m_footerReferenceHeight = 0;

    mutable bool m_prepared = false;
    mutable QList<SectionGeometry> m_sections;
    mutable qreal m_contentHeight = 0;
    mutable qreal m_preparedWidth = 0;
};

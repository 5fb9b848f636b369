/*
 * Computes item, header and footer frames from a short list of per-section geometry that is built
 * on demand. Changing a setting drops that list and emits layoutInvalidated; the next query
 * rebuilds it through prepareLayoutIfNeeded, which the public geometry queries call first. The
 * rebuild reads the section and item counts and the viewport width from the collection view. A
 * changed width is noticed by itself, but changed counts are not, so invalidateLayout has to be
 * called after them.
 */
#include "LHCollectionViewFlowLayout.h"

#include "LHCollectionView.h"

#include <algorithm>
#include <cmath>

LHCollectionViewFlowLayout::LHCollectionViewFlowLayout(QObject *parent)
    : QObject(parent)
{ }

// Keeps a plain pointer and takes no ownership. With null, the next rebuild leaves no sections and
// a content height of 0.
void LHCollectionViewFlowLayout::setCollectionView(LHCollectionView *collectionView)
{
    m_collectionView = collectionView;
    invalidateLayout();
}

// Setting the same value again returns early, which spares a rebuild and a layoutInvalidated
// signal. The setters below do likewise.
void LHCollectionViewFlowLayout::setItemSize(const QSizeF &size)
{
    if (m_itemSize == size)
        return;
    m_itemSize = size;
    invalidateLayout();
}

void LHCollectionViewFlowLayout::setMinimumInteritemSpacing(qreal spacing)
{
    if (m_minimumInteritemSpacing == spacing)
        return;
    m_minimumInteritemSpacing = spacing;
    invalidateLayout();
}

void LHCollectionViewFlowLayout::setMinimumLineSpacing(qreal spacing)
{
    if (m_minimumLineSpacing == spacing)
        return;
    m_minimumLineSpacing = spacing;
    invalidateLayout();
}

void LHCollectionViewFlowLayout::setSectionInset(const QMarginsF &inset)
{
    if (m_sectionInset == inset)
        return;
    m_sectionInset = inset;
    invalidateLayout();
}

void LHCollectionViewFlowLayout::setHeaderReferenceHeight(qreal height)
{
    if (m_headerReferenceHeight == height)
        return;
    m_headerReferenceHeight = height;
    invalidateLayout();
}

void LHCollectionViewFlowLayout::setFooterReferenceHeight(qreal height)
{
    if (m_footerReferenceHeight == height)
        return;
    m_footerReferenceHeight = height;
    invalidateLayout();
}

// The flag is cleared before the signal goes out, so a slot that queries the layout at once gets
// new geometry and not the old.
void LHCollectionViewFlowLayout::invalidateLayout()
{
    m_prepared = false;
    Q_EMIT layoutInvalidated();
}

// Scrolling does not move any frame, and a new width is picked up by the width comparison in
// prepareLayoutIfNeeded.
bool LHCollectionViewFlowLayout::shouldInvalidateLayoutForBoundsChange(const QRectF &)
{
    return false;
}

void LHCollectionViewFlowLayout::prepareLayoutIfNeeded() const
{
    const qreal width = m_collectionView ? m_collectionView->viewport()->width() : 0;
    if (m_prepared && width == m_preparedWidth)
        return;
    // Flag and width are set before the collection view is asked for its counts, so a layout query
    // made during those calls returns early here instead of recursing.
    m_prepared = true;
    m_preparedWidth = width;
    m_sections.clear();
    m_contentHeight = 0;
    if (!m_collectionView)
        return;

    const qreal available = width - m_sectionInset.left() - m_sectionInset.right();
    const qreal itemWidth = m_itemSize.width();
    const qreal spacing = m_minimumInteritemSpacing;
    int columns = 1;
    // n items need n widths and n - 1 gaps, hence the spacing added to the available width. With
    // 500 available, items 80 wide and spacing 10, 510 / 90 gives 5 columns.
    if (itemWidth > 0 && available > itemWidth)
        columns = std::max(1, int(std::floor((available + spacing) / (itemWidth + spacing))));

    const qint64 sectionCount = m_collectionView->numberOfSections();
    m_sections.reserve(sectionCount);
    qreal y = 0;
    for (qint64 s = 0; s < sectionCount; ++s) {
        SectionGeometry section;
        section.top = y;
        section.itemCount = m_collectionView->numberOfItemsInSection(s);
        section.columns = columns;
        // Rounds up: 11 items in 5 columns make 15 / 5 = 3 rows, and 0 items make 4 / 5 = 0 rows.
        section.rows = (section.itemCount + columns - 1) / columns;
        section.firstRowTop = y + m_headerReferenceHeight + m_sectionInset.top();
        // A single column is centred, and handling it apart avoids dividing by columns - 1 = 0.
        // Otherwise the leftover width goes into the gaps: 5 columns of 80 in 500 give a step of
        // 80 + 100 / 4 = 105, so the last item starts at 420 and ends exactly at 500.
        if (columns == 1) {
            section.firstColumnX = m_sectionInset.left() + (available - itemWidth) / 2;
            section.columnStep = 0;
        } else {
            section.firstColumnX = m_sectionInset.left();
            section.columnStep = itemWidth + (available - columns * itemWidth) / (columns - 1);
        }
        qreal height = m_headerReferenceHeight + m_footerReferenceHeight;
        // An empty section takes up only its header and footer, without insets. Three rows of 80
        // with line spacing 10 add 3 * 80 + 2 * 10 = 260 plus the insets.
        if (section.rows > 0)
            height += m_sectionInset.top() + m_sectionInset.bottom() +
                section.rows * m_itemSize.height() + (section.rows - 1) * m_minimumLineSpacing;
        section.height = height;
        y += height;
        m_sections.append(section);
    }
    m_contentHeight = y;
}

// Rounds down to whole units, so gaps may differ by one: a step of 105.5 puts columns at 0, 105
// and 211.
qreal LHCollectionViewFlowLayout::columnX(const SectionGeometry &section, int column) const
{
    return std::floor(section.firstColumnX + column * section.columnStep);
}

int LHCollectionViewFlowLayout::numberOfColumnsInSection(qint64 section) const
{
    prepareLayoutIfNeeded();
    if (section < 0 || section >= m_sections.size())
        return 0;
    return m_sections.at(section).columns;
}

QSizeF LHCollectionViewFlowLayout::collectionViewContentSize() const
{
    prepareLayoutIfNeeded();
    return QSizeF(m_preparedWidth, m_contentHeight);
}

std::optional<QRectF> LHCollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(
    const platform::IndexPath &path) const
{
    prepareLayoutIfNeeded();
    if (path.section < 0 || path.section >= m_sections.size())
        return std::nullopt;
    const SectionGeometry &section = m_sections.at(path.section);
    if (path.item < 0 || path.item >= section.itemCount)
        return std::nullopt;
    // In 5 columns, item 7 is in row 1, column 2. The division is sound because a prepared section
    // has at least 1 column.
    const qint64 row = path.item / section.columns;
    const int column = int(path.item % section.columns);
    return QRectF(columnX(section, column),
                  section.firstRowTop + row * (m_itemSize.height() + m_minimumLineSpacing),
                  m_itemSize.width(), m_itemSize.height());
}

// A reference height of 0 means no such view, so nothing is returned for that kind. The footer is
// measured back from the section's bottom, which also holds for a section without rows.
std::optional<QRectF> LHCollectionViewFlowLayout::layoutAttributesForSupplementaryViewOfKind(
    const QString &kind, const platform::IndexPath &path) const
{
    prepareLayoutIfNeeded();
    if (path.section < 0 || path.section >= m_sections.size() || path.item != 0)
        return std::nullopt;
    const SectionGeometry &section = m_sections.at(path.section);
    if (kind == QLatin1String(LHCollectionElementKindSectionHeader) && m_headerReferenceHeight > 0)
        return QRectF(0, section.top, m_preparedWidth, m_headerReferenceHeight);
    if (kind == QLatin1String(LHCollectionElementKindSectionFooter) && m_footerReferenceHeight > 0)
        return QRectF(0, section.top + section.height - m_footerReferenceHeight, m_preparedWidth,
                      m_footerReferenceHeight);
    return std::nullopt;
}

QList<platform::IndexPath>
LHCollectionViewFlowLayout::indexPathsForItemsInRect(const QRectF &rect) const
{
    prepareLayoutIfNeeded();
    QList<platform::IndexPath> paths;
    if (rect.isEmpty())
        return paths;
    const qreal rowStep = m_itemSize.height() + m_minimumLineSpacing;
    // Sections are ordered by their top: find the first one that reaches into the rectangle.
    auto first = std::lower_bound(
        m_sections.cbegin(), m_sections.cend(), rect.top(),
        [](const SectionGeometry &s, qreal top) { return s.top + s.height <= top; });
    for (auto it = first; it != m_sections.cend() && it->top < rect.bottom(); ++it) {
        const SectionGeometry &section = *it;
        // Without rows the clamp below would have an upper limit of -1, under its lower limit, and
        // a row step of 0 would divide by zero.
        if (section.rows == 0 || rowStep <= 0)
            continue;
        const qint64 sectionIndex = it - m_sections.cbegin();
        // Jumps to the row at the rectangle's top: with rows 90 apart from 0, a top of 200 starts
        // at row 2. A top above the rows, such as over the header, is clamped to row 0.
        const qint64 firstRow = std::clamp<qint64>(
            qint64(std::floor((rect.top() - section.firstRowTop) / rowStep)), 0, section.rows - 1);
        for (qint64 row = firstRow; row < section.rows; ++row) {
            const qreal rowTop = section.firstRowTop + row * rowStep;
            if (rowTop >= rect.bottom())
                break;
            // The top may fall in the spacing under a row: row 1 spans 90 to 170, so a top of 175
            // starts at row 1 but does not touch it.
            if (rowTop + m_itemSize.height() <= rect.top())
                continue;
            for (int column = 0; column < section.columns; ++column) {
                const qint64 item = row * section.columns + column;
                if (item >= section.itemCount)
                    break;
                const qreal x = columnX(section, column);
                if (x < rect.right() && x + m_itemSize.width() > rect.left())
                    paths.append({sectionIndex, item});
            }
        }
    }
    return paths;
}

// The unit rectangle may also reach an item beside the point, so each candidate's frame is tested
// against the point itself.
std::optional<platform::IndexPath>
LHCollectionViewFlowLayout::indexPathForItemAtPoint(const QPointF &point) const
{
    const QList<platform::IndexPath> candidates =
        indexPathsForItemsInRect(QRectF(point, QSizeF(1, 1)));
    for (const platform::IndexPath &path : candidates) {
        const std::optional<QRectF> frame = layoutAttributesForItemAtIndexPath(path);
        if (frame && frame->contains(point))
            return path;
    }
    return std::nullopt;
}

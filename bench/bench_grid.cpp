// Scrolling the icon grid over 100,000 items page by page, offscreen: the 95th percentile of
// the time to bring a page on screen and paint it, against a plain QListView in icon mode
// showing the same names and icons at the same cell size.
#include "BenchScroll.h"
#include "BenchUtil.h"

#include "imagebrowser/LHImageBrowserCollectionView.h"
#include "imagebrowser/LHImageBrowserCollectionViewCell.h"
#include "imagebrowser/LHImageBrowserCollectionViewLayout.h"
#include "imagebrowser/LHImageBrowserCollectionViewScrollView.h"

#include "platform/thumbnails/FileIcons.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QListView>
#include <QScrollBar>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Both views get this many items, and they page through the same indexes: pages 0 to 19 warm up
// and pages 20 to 219 are measured.
constexpr int ItemCount = 100000;
constexpr int WarmUpPages = 20;
constexpr int MeasuredPages = 200;
constexpr QSize ViewSize(1000, 700);
constexpr int CellSide = 128;

// One row shown by both views. The icon number indexes the icon list built in main and the images
// and items made from it, so it must stay within 0 to 3 and follow that list's order.
struct Sample
{
    QString name;
    int icon;
};

// Names of a real folder: short and long, some needing a middle-truncated second line.
std::vector<Sample> makeSamples()
{
    std::vector<Sample> samples;
    samples.reserve(ItemCount);
    for (int i = 0; i < ItemCount; ++i) {
        // The five name shapes repeat in turn, so every page mixes them. For example, 7 % 5 is 2,
        // which gives "notes-7.txt" with icon 2.
        switch (i % 5) {
        case 0:
            samples.push_back({QStringLiteral("IMG_%1.jpg").arg(i, 6, 10, QLatin1Char('0')), 0});
            break;
        case 1:
            samples.push_back(
                {QStringLiteral("Quarterly report %1 with the final figures for the board.pdf")
                     .arg(i),
                 1});
            break;
        case 2:
            samples.push_back({QStringLiteral("notes-%1.txt").arg(i), 2});
            break;
        case 3:
            samples.push_back({QStringLiteral("Project folder %1").arg(i), 3});
            break;
        default:
            // The PNG names share icon 0 with the JPEG names, so five name shapes need only four
            // icons.
            samples.push_back(
                {QStringLiteral("Holiday photos from the seaside, summer %1 edit.png").arg(i), 0});
            break;
        }
    }
    return samples;
}

// The image is wrapped in a QVariant once, in the constructor, so a request for it while scrolling
// costs a shared copy and no conversion.
class ImageItem : public LHImageBrowserItem
{
public:
    explicit ImageItem(const QImage &image)
        : m_image(QVariant::fromValue(image))
    { }
    QString imageRepresentationStyle() const override
    {
        return QString::fromLatin1(LHImageBrowserNSImageRepresentationStyle);
    }
    QVariant imageRepresentationObject() const override { return m_image; }

private:
    QVariant m_image;
};

// Feeds the grid from the shared samples. It holds a reference to the vector, which must outlive
// it, and makes one item per icon that all cells with that icon share.
class GridSource : public QObject, public LHImageBrowserCollectionViewDataSource
{
public:
    GridSource(const std::vector<Sample> &samples, const QList<QImage> &images)
        : m_samples(samples)
    {
        for (const QImage &image : images)
            m_items.append(std::make_shared<ImageItem>(image));
    }
    qint64 collectionViewNumberOfItemsInSection(LHCollectionView *, qint64) override
    {
        return qint64(m_samples.size());
    }
    LHCollectionViewItem *
    collectionViewItemForRepresentedObjectAtIndexPath(LHCollectionView *view,
                                                      const platform::IndexPath &path) override
    {
        const Sample &sample = m_samples[size_t(path.item)];
        // The cast is unchecked, so this source may only be set on an
        // LHImageBrowserCollectionView.
        auto *grid = static_cast<LHImageBrowserCollectionView *>(view);
        LHImageBrowserCollectionViewCell *cell =
            grid->makeCellAtIndexPathRepresentedObjectForCell(path, m_items[sample.icon]);
        cell->setTitle(sample.name);
        return cell;
    }

private:
    const std::vector<Sample> &m_samples;
    QList<std::shared_ptr<LHImageBrowserItem>> m_items;
};

// The baseline's counterpart of GridSource, with the same names and icons. It too only refers to
// the samples, which must outlive it.
class ListModel : public QAbstractListModel
{
public:
    ListModel(const std::vector<Sample> &samples, const QList<QIcon> &icons)
        : m_samples(samples)
        , m_icons(icons)
    { }
    int rowCount(const QModelIndex &parent) const override
    {
        // A flat list: only the invalid root index has rows.
        return parent.isValid() ? 0 : int(m_samples.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // The row is used before the role is looked at and without a bounds check, so callers must
        // pass a valid index.
        const Sample &sample = m_samples[size_t(index.row())];
        if (role == Qt::DisplayRole)
            return sample.name;
        if (role == Qt::DecorationRole)
            return m_icons[sample.icon];
        // An empty variant leaves the view to its defaults for every other role.
        return {};
    }

private:
    const std::vector<Sample> &m_samples;
    QList<QIcon> m_icons;
};

// Brings page `index` of `view` on screen and paints it; answers the time in milliseconds.
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const std::vector<Sample> samples = makeSamples();
    // The order is fixed by Sample::icon: 0 JPEG, 1 PDF, 2 text, 3 folder.
    const QList<QIcon> icons = {
        platform::FileIcons::iconForMimeType(QStringLiteral("image/jpeg")),
        platform::FileIcons::iconForMimeType(QStringLiteral("application/pdf")),
        platform::FileIcons::iconForMimeType(QStringLiteral("text/plain")),
        platform::FileIcons::iconForMimeType(QStringLiteral("inode/directory"))};
    QList<QImage> images;
    for (const QIcon &icon : icons)
        images.append(icon.pixmap(CellSide).toImage());

    LHImageBrowserCollectionViewScrollView scrollView;
    auto *grid = new LHImageBrowserCollectionView(&scrollView);
    GridSource source(samples, images);
    grid->setDataSource(&source);
    scrollView.resize(ViewSize);
    scrollView.show();
    grid->setItemSize(QSizeF(CellSide, CellSide));
    grid->reloadData();
    // Pending show and resize events are handled first, then any outstanding layout, so that the
    // cell size and the visible items read below belong to the final geometry.
    QCoreApplication::processEvents();
    grid->layoutIfNeeded();
    const QSizeF cell = grid->itemSize();
    // Sizes the list's icons from the grid's actual cell width, rounding down twice: a width of
    // 128 gives floor(115.2) = 115, then 0.8 * 115 = 92.
    const int imageSide = int(std::floor(0.8 * std::floor(0.9 * cell.width())));
    const qsizetype cellsOnScreen = grid->visibleItems().size();

    ListModel model(samples, icons);
    QListView list;
    list.setViewMode(QListView::IconMode);
    // Icon mode would otherwise let items be dragged about freely.
    list.setMovement(QListView::Static);
    list.setResizeMode(QListView::Adjust);
    // Lets the list reuse one size hint instead of measuring each of the 100,000 items.
    list.setUniformItemSizes(true);
    list.setWordWrap(true);
    list.setTextElideMode(Qt::ElideMiddle);
    list.setIconSize(QSize(imageSide, imageSide));
    // The list's step from item to item, slightly larger than the cell: 128 by 128 becomes 134 by
    // 138.
    list.setGridSize(QSize(int(cell.width()) + 6, int(cell.height()) + 10));
    list.setModel(&model);
    list.resize(ViewSize);
    list.show();
    QCoreApplication::processEvents();
    // Lays the list out now, so that this work is not charged to the first page.
    list.doItemsLayout();

    // The two views take turns page by page, so that both meet the same load of the machine.
    std::vector<double> ourTimes;
    std::vector<double> baselineTimes;
    for (int i = 0; i < WarmUpPages + MeasuredPages; ++i) {
        const double ourTime = bench::timePage(grid, i);
        const double baselineTime = bench::timePage(&list, i);
        // The check comes after both calls, because the warm-up pages must really be shown and
        // painted in both views.
        if (i < WarmUpPages)
            continue;
        ourTimes.push_back(ourTime);
        baselineTimes.push_back(baselineTime);
    }
    const double ours = bench::percentile95(ourTimes);
    const double baseline = bench::percentile95(baselineTimes);

    // The limits are only printed and do not affect the exit code. Exactly 8 ms misses the first,
    // while a ratio of exactly 1.5, such as 6 ms against 4 ms, meets the second. A zero baseline
    // counts as missed, which also avoids dividing by it.
    std::printf("grid: %lld items, %lld cells a page, cells %gx%g; p95 page %.3f ms (limit 8 ms: "
                "%s), ratio limit 1.5: %s\n",
                qint64(ItemCount), qint64(cellsOnScreen), cell.width(), cell.height(), ours,
                ours < 8.0 ? "met" : "MISSED",
                baseline > 0 && ours / baseline <= 1.5 ? "met" : "MISSED");
    bench::report("grid", ours, baseline, "ms");
    return 0;
}

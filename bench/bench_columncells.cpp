// Filling 10,000 column cells on the main thread with every icon, tag list and hidden flag
// cached, against 10,000 lookups of the same keys in a QCache behind a mutex, measured next to
// it (2,500 files shown in turn, as many as the tag cache holds). Also prints the main-thread time
// per cell of a cold fill (nothing cached, loads started).
#include "BenchUtil.h"

#include "filemanager/listcolumn/LHFileManagerColumnViewRowDataLoader.h"
#include "filemanager/model/LHFileURLImageBrowserItem.h"

#include <QApplication>
#include <QCache>
#include <QElapsedTimer>
#include <QImage>

#include <cstdio>
#include <mutex>

namespace {

constexpr int Count = 10000;
// The tag and hidden caches hold 2,500 files, so the warm cells show these many files in turn.
constexpr int WarmFiles = 2500;
constexpr int Rounds = 5;

class NoBrowser : public LHColumnRowDataLoaderBrowser
{
public:
    qint64 lastColumn() const override { return -1; }
    LHFileURLImageBrowserItemPtr parentForItemsInColumn(qint64) const override { return nullptr; }
    BaseFileSystemBrowserCell *loadedCellAtRow(qint64, qint64) const override { return nullptr; }
    void redrawRow(qint64, qint64) override { }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    std::vector<std::unique_ptr<BaseFileSystemBrowserCell>> cells;
    QList<QUrl> urls;
    for (int i = 0; i < Count; ++i) {
        const QUrl url = QUrl::fromLocalFile(QStringLiteral("/nowhere/file-%1.txt").arg(i));
        urls.append(url);
        auto cell = std::make_unique<BaseFileSystemBrowserCell>();
        cell->setItemValue(LHFileURLImageBrowserItem::itemWithFileURL(url));
        cells.push_back(std::move(cell));
    }
    QImage icon(32, 32, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::blue);
    const QStringList tags {QStringLiteral("Red"), QStringLiteral("Blue")};

    // Cold: nothing cached; the loads are started and their readers answer at once.
    auto cold = LHFileManagerColumnViewRowDataLoader::create(std::make_shared<NoBrowser>());
    cold->setIconReader([icon](const QString &) { return icon; });
    cold->setTagsAndHiddenStateReader([tags](const QString &) {
        return std::optional(
            LHFileManagerColumnViewRowDataLoader::TagsAndHiddenState {tags, false});
    });
    QElapsedTimer coldTimer;
    coldTimer.start();
    for (int i = 0; i < Count; ++i)
        cold->loadImagesForCell(cells[i].get(), i, 0);
    const double coldMicrosPerCell = coldTimer.nsecsElapsed() / 1e3 / Count;
    fixtures::waitUntil([&] { return cold->metadataLoaderQueue().operationCount() == 0; });

    // Warm: every value cached.
    for (int i = 0; i < WarmFiles; ++i)
        cold->loadImagesForCell(cells[i].get(), i, 0);
    fixtures::waitUntil([&] { return cold->metadataLoaderQueue().operationCount() == 0; });
    const double ours = bench::bestOf(Rounds, [&] {
        for (int i = 0; i < Count; ++i)
            cold->loadImagesForCell(cells[i % WarmFiles].get(), i, 0);
    });
    if (cold->metadataLoaderQueue().operationCount() != 0)
        std::fprintf(stderr, "the warm fill started loads\n");

    QCache<QUrl, QImage> baselineCache(Count * 2);
    for (int i = 0; i < WarmFiles; ++i)
        baselineCache.insert(urls[i], new QImage(icon));
    std::mutex lock;
    qint64 found = 0;
    const double baseline = bench::bestOf(Rounds, [&] {
        for (int i = 0; i < Count; ++i) {
            std::lock_guard guard(lock);
            if (baselineCache.object(urls[i % WarmFiles]))
                ++found;
        }
    });
    std::printf("cold fill: %.2f us per cell on the main thread (%lld baseline hits)\n",
                coldMicrosPerCell, static_cast<long long>(found));
    bench::report("columncells", ours, baseline, "ms");
    return 0;
}

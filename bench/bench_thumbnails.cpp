// Thumbnails of 2,000 JPEG photos of 4000 × 3000 pixels at 256 pixels, through the thumbnail
// cache's loader (type lookup, the shared freedesktop cache, decoding at reduced size, writing
// the thumbnail back, delivery to the delegate on the main thread), against the same decodes
// run directly on six threads with QImageReader and a scaled size. Cold: the freedesktop cache
// is empty; warm: it holds every thumbnail (a new memory cache each time).
//
// The photos are made once in build-bench/bench-data/thumbnails and kept for later runs. The
// freedesktop cache used is the benchmark's own (XDG_CACHE_HOME points into that folder).
#include "BenchUtil.h"

#include "imagebrowser/LHImageBrowserViewThumbnailCache.h"
#include "platform/thumbnails/Thumbnailer.h"

#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr int PhotoCount = 2000;
constexpr int PhotoWidth = 4000;
constexpr int PhotoHeight = 3000;
constexpr int ThumbnailEdge = 256;
constexpr int DistinctPictures = 8;
constexpr int BaselineThreads = 6;
constexpr int Rounds = 5;
constexpr const char *DataVersion = "1";

// A picture with the detail of a photograph: soft gradients, shapes and fine grain.
QImage photoLikePicture(quint32 seed)
{
    QRandomGenerator random(seed);
    QImage image(PhotoWidth, PhotoHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, PhotoHeight);
    sky.setColorAt(0, QColor::fromHsv(random.bounded(360), 120, 230));
    sky.setColorAt(1, QColor::fromHsv(random.bounded(360), 160, 120));
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 300; ++i) {
        QColor colour =
            QColor::fromHsv(random.bounded(360), random.bounded(256), random.bounded(256));
        colour.setAlpha(80 + random.bounded(120));
        painter.setBrush(colour);
        painter.setPen(Qt::NoPen);
        const int r = 20 + random.bounded(400);
        painter.drawEllipse(QPoint(random.bounded(PhotoWidth), random.bounded(PhotoHeight)), r, r);
    }
    painter.end();
    for (int y = 0; y < PhotoHeight; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < PhotoWidth; ++x) {
            const int grain = int(random.bounded(25)) - 12;
            const QRgb p = line[x];
            line[x] =
                qRgb(std::clamp(qRed(p) + grain, 0, 255), std::clamp(qGreen(p) + grain, 0, 255),
                     std::clamp(qBlue(p) + grain, 0, 255));
        }
    }
    return image;
}

// Makes the photos unless a complete set is there. Each file is one of a few pictures with a
// comment of its own, so every file differs while making them stays quick.
QStringList preparePhotos(const QString &folder)
{
    QStringList paths;
    for (int i = 0; i < PhotoCount; ++i)
        paths << QStringLiteral("%1/photo-%2.jpg").arg(folder).arg(i, 4, 10, QLatin1Char('0'));
    QFile marker(folder + QStringLiteral("/complete"));
    if (marker.open(QIODevice::ReadOnly) && marker.readAll() == DataVersion)
        return paths;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    std::printf("making %d photos in %s\n", PhotoCount, qPrintable(folder));
    std::fflush(stdout);
    std::vector<QByteArray> pictures(DistinctPictures);
    std::vector<std::thread> makers;
    for (int i = 0; i < DistinctPictures; ++i) {
        makers.emplace_back([&pictures, i] {
            QByteArray data;
            QBuffer buffer(&data);
            buffer.open(QIODevice::WriteOnly);
            photoLikePicture(quint32(1000 + i)).save(&buffer, "jpeg", 90);
            pictures[size_t(i)] = data;
        });
    }
    for (auto &t : makers)
        t.join();
    for (int i = 0; i < PhotoCount; ++i) {
        const QByteArray &picture = pictures[size_t(i % DistinctPictures)];
        const QByteArray comment = QByteArray("photo ") + QByteArray::number(i);
        QByteArray segment("\xFF\xFE", 2);
        segment.append(char((comment.size() + 2) >> 8)).append(char((comment.size() + 2) & 0xFF));
        segment.append(comment);
        QFile out(paths[i]);
        if (!out.open(QIODevice::WriteOnly) ||
            out.write(picture.left(2) + segment + picture.mid(2)) < 0)
            qFatal("cannot write %s", qPrintable(paths[i]));
    }
    if (marker.open(QIODevice::WriteOnly | QIODevice::Truncate))
        marker.write(DataVersion);
    return paths;
}

// The same decodes as the loader makes, straight on six threads.
void decodeDirectly(const QStringList &paths)
{
    std::atomic<int> next = 0;
    std::atomic<int> made = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < BaselineThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = next++; i < paths.size(); i = next++) {
                QImageReader reader(paths[i]);
                const QSize size = reader.size();
                reader.setScaledSize(
                    size.scaled(ThumbnailEdge, ThumbnailEdge, Qt::KeepAspectRatio));
                if (!reader.read().isNull())
                    ++made;
            }
        });
    }
    for (auto &t : threads)
        t.join();
    if (made != paths.size())
        qFatal("baseline decoded %d of %lld", made.load(), qlonglong(paths.size()));
}

class Counter : public LHImageBrowserViewThumbnailCacheDelegate
{
public:
    void thumbnailCacheDidLoadThumbnailsForURLs(LHImageBrowserViewThumbnailCache *,
                                                QList<QUrl> &urls) override
    {
        loaded += int(urls.size());
        check();
    }
    void thumbnailCacheDidFailToLoadThumbnailForURL(LHImageBrowserViewThumbnailCache *,
                                                    const QUrl &) override
    {
        ++failed;
        check();
    }
    void check()
    {
        if (loaded + failed >= expected)
            loop.quit();
    }
    int expected = 0;
    int loaded = 0;
    int failed = 0;
    QEventLoop loop;
};

void throughTheLoader(const QList<QUrl> &urls, int expectedSize)
{
    auto cache = LHImageBrowserViewThumbnailCache::create();
    Counter counter;
    counter.expected = int(urls.size());
    cache->setDelegate(&counter);
    cache->setAppoxThumbnailSize(ThumbnailEdge);
    for (const QUrl &url : urls)
        cache->loadThumbnailForURL(url);
    counter.loop.exec();
    if (counter.failed > 0 || counter.loaded != urls.size())
        qFatal("loader made %d of %lld, %d failed", counter.loaded, qlonglong(urls.size()),
               counter.failed);
    const QImage sample = cache->loadThumbnailForURL(urls.last());
    if (std::max(sample.width(), sample.height()) != expectedSize)
        qFatal("thumbnail of %dx%d", sample.width(), sample.height());
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString data =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../bench-data/thumbnails");
    const QString cacheHome = data + QStringLiteral("/cache");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheHome));
    const QString thumbnails =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
        QStringLiteral("/thumbnails");
    if (!thumbnails.startsWith(cacheHome))
        qFatal("thumbnail cache outside the benchmark's folder: %s", qPrintable(thumbnails));

    const QStringList paths = preparePhotos(data + QStringLiteral("/photos"));
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);

    decodeDirectly(paths); // brings the files into memory for every measurement alike
    // Baseline and cold rounds take turns, so that a busy spell of the machine weighs on both.
    double baseline = 1e300;
    double cold = 1e300;
    for (int round = 0; round < Rounds; ++round) {
        baseline = std::min(baseline, bench::bestOf(1, [&] { decodeDirectly(paths); }));
        QDir(thumbnails).removeRecursively();
        // Cold includes writing the last thumbnails back.
        cold = std::min(cold, bench::bestOf(1, [&] {
                            throughTheLoader(urls, ThumbnailEdge);
                            platform::Thumbnailer::waitForPendingWrites();
                        }));
    }
    const double warm = bench::bestOf(Rounds, [&] { throughTheLoader(urls, ThumbnailEdge); });

    bench::report("thumbnails-warm", warm, cold, "ms");
    bench::report("thumbnails", cold, baseline, "ms");
    return 0;
}

// The preview pane stepped through 200 JPEG photos of 4000 × 3000: for each, the time from
// handing the pane the file to the first paint of its picture, against a scaled QImageReader
// decode of the same file to the same size in the same run (the least any preview can do). Both
// sides' 95th percentiles are compared. Also prints the longest time the main thread went without
// serving its event loop while the pane worked. The photos go to $QB_BENCH_DIR, else to a folder
// beside the build, and are deleted at the end.
#include "BenchUtil.h"

#include "filemanager/display/LHFilePreviewViewController.h"

#include "platform/desktop/PreviewView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr int Photos = 200;
constexpr QSize PhotoSize(4000, 3000);
constexpr QSize PaneSize(640, 900);
constexpr int Rounds = 3;
constexpr auto PaintTimeout = std::chrono::seconds(30);

// A photo-like picture, different for each index, so that no two files decode alike.
bool writePhoto(const QString &path, int index)
{
    QImage image(PhotoSize, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, PhotoSize.width(), PhotoSize.height());
    sky.setColorAt(0, QColor::fromHsv((index * 37) % 360, 160, 230));
    sky.setColorAt(1, QColor::fromHsv((index * 37 + 140) % 360, 200, 90));
    painter.fillRect(image.rect(), sky);
    for (int i = 0; i < 60; ++i) {
        const int x = (i * 977 + index * 131) % PhotoSize.width();
        const int y = (i * 613 + index * 71) % PhotoSize.height();
        painter.setBrush(QColor::fromHsv((i * 23 + index) % 360, 180, 200));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(x, y), 120 + i * 4, 90 + i * 3);
    }
    painter.end();
    QImageWriter writer(path, "jpeg");
    writer.setQuality(85);
    return writer.write(image);
}

double percentile(QList<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const qsizetype index = std::min(values.size() - 1, qsizetype(fraction * values.size()));
    return values.at(index);
}

// The baseline: the picture decoded at the size the preview shows it, turned as its EXIF says.
double timeBaseline(const QString &path, const QSize &area)
{
    QElapsedTimer timer;
    timer.start();
    QImageReader reader(path);
    reader.setAutoTransform(true);
    reader.setScaledSize(reader.size().scaled(area, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    const double ms = timer.nsecsElapsed() / 1e6;
    if (image.isNull()) {
        std::fprintf(stderr, "cannot decode %s\n", qPrintable(path));
        std::exit(1);
    }
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const QString scratch = bench::freshScratchFolder(QStringLiteral("bench-preview-scratch"));
    QDir().mkpath(scratch);
    std::printf("preparing %d photos of %dx%d in %s\n", Photos, PhotoSize.width(),
                PhotoSize.height(), qPrintable(scratch));
    std::fflush(stdout);
    QStringList paths;
    for (int i = 0; i < Photos; ++i)
        paths.append(scratch + QStringLiteral("/photo-%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
    std::atomic<int> failures = 0;
    QThreadPool pool;
    pool.setMaxThreadCount(3);
    QtConcurrent::blockingMap(&pool, paths, [&](const QString &path) {
        if (!writePhoto(path, paths.indexOf(path)))
            ++failures;
    });
    if (failures > 0) {
        std::fprintf(stderr, "cannot write the photos\n");
        QDir(scratch).removeRecursively();
        return 1;
    }
    sync();

    LHFilePreviewViewController pane;
    QWidget *view = pane.view();
    view->resize(PaneSize);
    view->show();
    fixtures::waitUntil([&] { return view->isVisible(); });

    // Per photo, the best of a few passes on each side: the run least disturbed by the rest of
    // the machine.
    QList<double> ours(Photos, 1e300);
    QList<double> baseline(Photos, 1e300);
    QList<double> paneOwn(Photos, 1e300);
    double longestStall = 0;
    bench::StallMeter meter;
    for (int round = 0; round < Rounds; ++round) {
        for (int i = 0; i < Photos; ++i) {
            platform::PreviewView *preview = pane.previewView();
            bool painted = false;
            QElapsedTimer timer;
            const auto connection =
                QObject::connect(preview, &platform::PreviewView::previewPainted, [&] {
                    if (painted ||
                        preview->contentKind() != platform::PreviewView::ContentKind::Image)
                        return;
                    painted = true;
                    ours[i] = std::min(ours[i], timer.nsecsElapsed() / 1e6);
                });
            meter.start();
            timer.start();
            pane.setRepresentedObject(QUrl::fromLocalFile(paths.at(i)));
            paneOwn[i] = std::min(paneOwn[i], timer.nsecsElapsed() / 1e6);
            // Blocking in the event loop, as the program's own loop does: a main thread spinning
            // through empty turns took CPU time from the decoding thread it waits for, which the
            // baseline, decoding on the main thread itself, never lost.
            const bool reached =
                fixtures::waitUntil([&] { return painted; }, PaintTimeout, fixtures::Turn::Poll);
            longestStall = std::max(longestStall, meter.stop());
            QObject::disconnect(connection);
            if (!reached) {
                std::fprintf(stderr, "photo %d was not painted\n", i);
                QDir(scratch).removeRecursively();
                return 1;
            }
            baseline[i] = std::min(baseline[i], timeBaseline(paths.at(i), preview->size()));
        }
    }
    QDir(scratch).removeRecursively();

    std::printf("median: ours=%.1fms baseline=%.1fms\n", percentile(ours, 0.5),
                percentile(baseline, 0.5));
    std::printf("the pane's own work on the main thread per photo: median %.2fms\n",
                percentile(paneOwn, 0.5));
    std::printf("longest main-thread stall while the pane worked: %.1f ms\n", longestStall);
    bench::report("preview", percentile(ours, 0.95), percentile(baseline, 0.95), "ms");
    return 0;
}

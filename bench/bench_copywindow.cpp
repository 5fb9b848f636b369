// Copying 200 folders holding 20,000 files of 4 KiB as one job of the copy window (its row, the
// progress notices, the undo promise), against `cp -a` of the same folders in the same run. Also
// prints the longest time the main thread went without serving its event loop during our job.
// Scratch data goes to $QB_BENCH_DIR, else to a folder beside the build, and is deleted at the
// end.
#include "BenchTrees.h"
#include "BenchUtil.h"

#include "filemanager/operations/LHCopyFilesProgressWindowController.h"
#include "filemanager/operations/LHFileManagementUndoManager.h"
#include "platform/files/FileOps.h"
#include "platform/runtime/NotificationCenter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr int Folders = 200;
constexpr int FilesPerFolder = 100;
constexpr int FileSize = 4096;
constexpr int Rounds = 5;

void emptyFolder(const QString &path)
{
    platform::FileOps::removeItem(path);
    QDir().mkpath(path);
    // Pending writeback of one run must not slow the next.
    sync();
}

struct Run
{
    double seconds = 0;
    double stallMs = 0;
};

Run timeOurs(const QList<QUrl> &sources, const QString &target)
{
    auto *window = LHCopyFilesProgressWindowController::sharedCopyFilesProgressWindowController();
    LHFileManagementUndoManager undoManager;
    int copied = 0;
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(
            LHCopyFilesProgressWindowControllerDidCopyFileToDestinationNotification),
        window, [&copied](const platform::Notification &) { ++copied; });
    bench::StallMeter meter;
    meter.start();
    QElapsedTimer timer;
    timer.start();
    window->beginToCopyItemsAtURLs(sources, QUrl::fromLocalFile(target + QLatin1Char('/')),
                                   &undoManager, QStringLiteral("bench"));
    const bool done = fixtures::waitUntil(
        [&] {
            return copied == Folders && window->filesCopyingProgressViewControllers().isEmpty();
        },
        std::chrono::minutes(10), fixtures::Turn::Spin);
    Run run {timer.nsecsElapsed() / 1e9, meter.stop()};
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    if (!done) {
        std::fprintf(stderr, "the copy job did not finish (%d of %d folders)\n", copied, Folders);
        std::exit(1);
    }
    return run;
}

// The same folders copied one after the other by the copy primitive alone, to tell the job's own
// cost from the primitive's.
double timePrimitive(const QList<QUrl> &sources, const QString &target)
{
    QElapsedTimer timer;
    timer.start();
    for (const QUrl &source : sources) {
        const QString path = source.toLocalFile();
        const QString name = QDir(path).dirName();
        if (platform::FileOps::copyItem(path, target + QLatin1Char('/') + name)) {
            std::fprintf(stderr, "copy failed\n");
            std::exit(1);
        }
    }
    return timer.nsecsElapsed() / 1e9;
}

double timeCp(const QList<QUrl> &sources, const QString &target)
{
    QStringList paths;
    for (const QUrl &source : sources)
        paths.append(source.toLocalFile());
    return bench::timeCpArchive(paths, target + QLatin1Char('/'));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString scratch = bench::freshScratchFolder(QStringLiteral("bench-copywindow-scratch"));
    const QString sourceRoot = scratch + QLatin1String("/source");
    const QString target = scratch + QLatin1String("/target");
    QList<QUrl> sources;
    std::printf("preparing %s\n", qPrintable(scratch));
    std::fflush(stdout);
    if (!QDir().mkpath(target) ||
        !bench::writeSmallFileTree(sourceRoot, Folders, FilesPerFolder, FileSize, &sources)) {
        std::fprintf(stderr, "cannot write the scratch data\n");
        QDir(scratch).removeRecursively();
        return 1;
    }
    sync();

    double ours = 1e300;
    double baseline = 1e300;
    double primitive = 1e300;
    double longestStall = 0;
    for (int round = 0; round < Rounds; ++round) {
        for (int side = 0; side < 2; ++side) {
            if ((round + side) % 2 == 0) {
                const Run run = timeOurs(sources, target);
                ours = std::min(ours, run.seconds);
                longestStall = std::max(longestStall, run.stallMs);
            } else {
                baseline = std::min(baseline, timeCp(sources, target));
            }
            emptyFolder(target);
        }
        primitive = std::min(primitive, timePrimitive(sources, target));
        emptyFolder(target);
    }
    QDir(scratch).removeRecursively();

    std::printf("the copy primitive alone: %.3fs\n", primitive);
    std::printf("longest main-thread stall during the job: %.1f ms\n", longestStall);
    bench::report("copywindow", ours, baseline, "s");
    return 0;
}

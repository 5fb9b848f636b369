// Moving 10,000 empty files as one job of the move window into another folder of the same file
// system and undoing it the same way, with a directory tree open on both folders: from the
// request until the undo promise is filled and both trees show the result, then from undo() until
// the row ended and both trees show the items back. Against a renameat2 (RENAME_NOREPLACE) loop
// moving the same files there and back in the same run, in rounds alternating with ours while no
// tree is open; the best round of each side counts. Also prints the longest time the main thread
// went without serving its event loop during our jobs and their undos.
// Scratch data goes to $QB_BENCH_DIR, else to a folder beside the build, and is deleted at the end.
#include "BenchUtil.h"

#include "filemanager/model/LHDirectoryTree.h"
#include "filemanager/operations/LHFileManagementUndoManager.h"
#include "filemanager/operations/LHMovesFilesInBackgroundProgressWindowController.h"
#include "platform/files/FileOps.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace {

// QB_BENCH_MOVES_FILES sets another count (for looking into a slow run).
int Files = 10000;
constexpr int Rounds = 5;

struct Run
{
    double seconds = 0;
    double stallMs = 0;
};

QUrl folderURL(const QString &path)
{
    return QUrl::fromLocalFile(path + QLatin1Char('/'));
}

// A tree is settled when it lists `count` items and has nothing left to load, scan or apply.
bool settled(const LHDirectoryTree::Ptr &tree, qsizetype count)
{
    return !tree->isProcessing() && !tree->isDoingHardScan() && !tree->isBatchLoading() &&
        tree->allItemsInRootUnfiltered()->count() == count;
}

Run timeOurs(const QList<QUrl> &files, const QString &source, const QString &target,
             const LHDirectoryTree::Ptr &sourceTree, const LHDirectoryTree::Ptr &targetTree)
{
    auto *window = LHMovesFilesInBackgroundProgressWindowController::
        sharedMovesFilesProgressWindowController();
    LHFileManagementUndoManager undoManager;
    bench::StallMeter meter;
    double stall = 0;
    meter.start();
    QElapsedTimer timer;
    timer.start();
    window->moveFilesAtURLsToDirectory(files, folderURL(target), &undoManager,
                                       QStringLiteral("bench"));
    const auto filled = [&] {
        const auto stack = undoManager.undoStackLocal();
        return !stack.isEmpty() && stack.last()->undoAction() &&
            !stack.last()->undoAction()->isPromise();
    };
    // The waits block in the event loop as the program's own loop does (every event, and the
    // stall meter's 1 ms timer, ends a turn): a main thread spinning through empty turns took
    // one of the two cores the benchmark runs on from the job's threads it is waiting for.
    bool done = fixtures::waitUntil(
        [&] {
            return window->moveFilesProgressViewControllers().isEmpty() && filled() &&
                settled(sourceTree, 0) && settled(targetTree, Files);
        },
        std::chrono::minutes(10), fixtures::Turn::Poll);
    if (!done)
        std::fprintf(stderr, "the move did not finish\n");
    QElapsedTimer undoTimer;
    double rowEnded = 0;
    if (done) {
        const double moveStall = meter.stop();
        std::fprintf(stderr, "moved in %.3fs (longest stall %.1f ms)\n", timer.nsecsElapsed() / 1e9,
                     moveStall);
        meter.start();
        stall = moveStall;
        undoTimer.start();
        undoManager.undo();
        done = fixtures::waitUntil(
            [&] {
                if (rowEnded == 0 && window->moveFilesProgressViewControllers().isEmpty())
                    rowEnded = undoTimer.nsecsElapsed() / 1e9;
                return window->moveFilesProgressViewControllers().isEmpty() &&
                    settled(sourceTree, Files) && settled(targetTree, 0);
            },
            std::chrono::minutes(10), fixtures::Turn::Poll);
    }
    Run run {timer.nsecsElapsed() / 1e9, std::max(stall, meter.stop())};
    std::fprintf(stderr, "undone in %.3fs, its row ended after %.3fs\n",
                 undoTimer.nsecsElapsed() / 1e9, rowEnded);
    if (!done || QDir(source).entryList(QDir::Files).size() != Files) {
        std::fprintf(stderr,
                     "the move or its undo did not finish (source tree %lld, target %lld)\n",
                     qlonglong(sourceTree->allItemsInRootUnfiltered()->count()),
                     qlonglong(targetTree->allItemsInRootUnfiltered()->count()));
        std::exit(1);
    }
    return run;
}

// The same files there and back by the system call alone.
double timeRenameLoop(const QStringList &names, const QString &source, const QString &target)
{
    QElapsedTimer timer;
    timer.start();
    for (const auto &[from, to] : {std::pair {source, target}, std::pair {target, source}}) {
        const int fromFd = open(QFile::encodeName(from).constData(), O_RDONLY | O_DIRECTORY);
        const int toFd = open(QFile::encodeName(to).constData(), O_RDONLY | O_DIRECTORY);
        for (const QString &name : names) {
            const QByteArray native = QFile::encodeName(name);
            if (renameat2(fromFd, native.constData(), toFd, native.constData(), RENAME_NOREPLACE) !=
                0) {
                std::perror("renameat2");
                std::exit(1);
            }
        }
        close(fromFd);
        close(toFd);
    }
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (const int files = qEnvironmentVariableIntValue("QB_BENCH_MOVES_FILES"); files > 0)
        Files = files;
    QStandardPaths::setTestModeEnabled(true);
    QString base = qEnvironmentVariable("QB_BENCH_DIR");
    if (base.isEmpty())
        base = QCoreApplication::applicationDirPath() + QLatin1String("/..");
    const QString scratch = QDir(base).absoluteFilePath(QStringLiteral("bench-moves-scratch"));
    QDir(scratch).removeRecursively();
    const QString source = scratch + QLatin1String("/source");
    const QString target = scratch + QLatin1String("/target");
    std::printf("preparing %s\n", qPrintable(scratch));
    std::fflush(stdout);
    QList<QUrl> files;
    QStringList names;
    if (!QDir().mkpath(source) || !QDir().mkpath(target)) {
        std::fprintf(stderr, "cannot make the scratch folders\n");
        return 1;
    }
    for (int i = 0; i < Files; ++i) {
        const QString name = QStringLiteral("file %1.txt").arg(i, 5, 10, QLatin1Char('0'));
        if (platform::FileOps::createFileExclusively(source + QLatin1Char('/') + name)) {
            std::fprintf(stderr, "cannot write the scratch data\n");
            QDir(scratch).removeRecursively();
            return 1;
        }
        names << name;
        files << QUrl::fromLocalFile(source + QLatin1Char('/') + name);
    }
    sync();

    // The rounds alternate between the two sides, so that both meet the same load from the rest
    // of the machine, and each side starts with what the other wrote flushed to disk. The system
    // call goes while no tree watches the folders (trees fed thousands of outside moves there and
    // back would only measure their watcher); each round of ours opens its trees anew. One untimed
    // loop first makes the target folder as large as the moves leave it for every timed round.
    timeRenameLoop(names, source, target);
    double baseline = 1e300;
    double ours = 1e300;
    double longestStall = 0;
    for (int round = 0; round < Rounds; ++round) {
        sync();
        baseline = std::min(baseline, timeRenameLoop(names, source, target));
        const auto sourceTree = LHDirectoryTree::initWithRootURL(folderURL(source));
        const auto targetTree = LHDirectoryTree::initWithRootURL(folderURL(target));
        sourceTree->startScanning();
        targetTree->startScanning();
        if (!fixtures::waitUntil(
                [&] { return settled(sourceTree, Files) && settled(targetTree, 0); },
                std::chrono::minutes(2))) {
            std::fprintf(stderr, "the trees did not load\n");
            return 1;
        }
        sync();
        const Run run = timeOurs(files, source, target, sourceTree, targetTree);
        ours = std::min(ours, run.seconds);
        longestStall = std::max(longestStall, run.stallMs);
        sourceTree->invalidateFolderWatch();
        targetTree->invalidateFolderWatch();
    }
    QDir(scratch).removeRecursively();

    std::printf("longest main-thread stall during the job and its undo: %.1f ms\n", longestStall);
    bench::report("moves", ours, baseline, "s");
    return 0;
}

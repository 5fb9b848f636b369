// Moving 1,000 selected files to the trash from the list (trashing, removing the rows, the
// announcements and the undo group) against a plain loop that trashes 1,000 other files of the
// same size. The Trash lies in the benchmark's scratch folder. The list's folder is watched, the
// plain loop's is not.
//   scripts/bench listtrash
#include "BenchUtil.h"

#include "filemanager/listcolumn/LHFileManagerListOutlineView.h"
#include "filemanager/listcolumn/LHFileManagerListViewController.h"
#include "filemanager/model/LHDirectoryTree.h"
#include "filemanager/operations/LHFileManagementUndoManager.h"

#include "platform/desktop/UndoMenuValidation.h"
#include "platform/files/Trash.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

namespace {

constexpr int FileCount = 1000;
constexpr int Rounds = 5;

// The pane's window: it owns the undo manager the list registers with.
class Host : public QWidget, public platform::UndoManagerProvider
{
public:
    LHFileManagementUndoManager manager;
    platform::UndoManager *undoManager() override { return &manager; }
};

bool makeFiles(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    for (int i = 0; i < FileCount; ++i) {
        QFile file(folder + QStringLiteral("/file %1.txt").arg(i, 4, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly) || file.write("contents\n") != 9)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString scratch = bench::freshScratchFolder(QStringLiteral("bench-listtrash"));
    qputenv("HOME", QFile::encodeName(scratch));
    qputenv("XDG_DATA_HOME", QFile::encodeName(scratch + QStringLiteral("/data")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(scratch + QStringLiteral("/cache")));
    QStandardPaths::setTestModeEnabled(true);

    double ours = 1e300;
    double baseline = 1e300;
    double withTurn = 1e300;
    for (int round = 0; round < Rounds; ++round) {
        const QString listed = scratch + QStringLiteral("/listed-%1").arg(round);
        const QString plain = scratch + QStringLiteral("/plain-%1").arg(round);
        if (!makeFiles(listed) || !makeFiles(plain)) {
            std::fprintf(stderr, "could not make the files\n");
            return 1;
        }
        Host host;
        auto tree = LHDirectoryTree::initWithRootURL(QUrl::fromLocalFile(listed + u'/'));
        tree->restoreState();
        auto controller = std::make_unique<LHFileManagerListViewController>(tree);
        auto *layout = new QVBoxLayout(&host);
        layout->addWidget(controller->view());
        host.resize(900, 600);
        host.show();
        tree->startScanning();
        LHFileManagerListOutlineView *outline = controller->outlineView();
        if (!fixtures::waitUntil(
                [&] { return !tree->isProcessing() && outline->numberOfRows() == FileCount; })) {
            std::fprintf(stderr, "the list did not load\n");
            return 1;
        }
        outline->selectAll();
        QElapsedTimer timer;
        timer.start();
        controller->moveSelectedItemsToTrash(nullptr);
        ours = std::min(ours, timer.nsecsElapsed() / 1e6);
        // The next turn delivers the queued announcements, the folder watcher's own events for
        // the vanished files and the repaint; shown apart, not part of the ratio.
        QCoreApplication::processEvents();
        withTurn = std::min(withTurn, timer.nsecsElapsed() / 1e6);
        if (outline->numberOfRows() != 0 || host.manager.undoStackLocal().size() != 1) {
            std::fprintf(stderr, "the list did not trash everything in one step\n");
            return 1;
        }
        baseline = std::min(
            baseline, bench::bestOf(1, [&] {
                for (int i = 0; i < FileCount; ++i) {
                    platform::Trash::trashItem(
                        plain + QStringLiteral("/file %1.txt").arg(i, 4, 10, QLatin1Char('0')));
                }
            }));
        controller.reset();
        tree->invalidateFolderWatch();
    }
    std::printf("with the next event-loop turn: %.3fms (ratio %.3f)\n", withTurn,
                baseline > 0 ? withTurn / baseline : 0.0);
    bench::report("listtrash", ours, baseline, "ms");
    return 0;
}

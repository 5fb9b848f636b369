// A storm of outside changes: another process (bench_storm_creator) creates 10,000 empty files in
// the folder the program's content shows in its list, as fast as it can. Measured: from the moment
// the last file was complete (the creator's monotonic clock) to the list holding exactly 10,000
// rows and the pane's status saying so (this process's monotonic clock, the same clock). The
// baseline is the event latency the program allows itself for an outside change, 0.2 s.
//
// Each round shows a new empty folder in new content, as the popover makes it, and waits until the
// folder is watched before the storm starts; the median of the rounds is reported, after one round
// to warm up.
#include "BenchTabs.h"

#include "tabs/QBFileManagerViewController.h"

#include "documents/settings/QBSettingsTabsViewController.h"
#include "filemanager/browser/LHFileManagerViewController.h"
#include "filemanager/listcolumn/LHFileManagerListOutlineView.h"
#include "filemanager/listcolumn/LHFileManagerListViewController.h"
#include "filemanager/model/LHDirectoryTree.h"
#include "filemanager/model/LHUserDefaults.h"

#include <QApplication>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int Count = 10000;
constexpr int Rounds = 5;
constexpr int WarmUpRounds = 1;
constexpr double BaselineSeconds = 0.2;
constexpr auto Patience = std::chrono::seconds(60);

qint64 monotonicNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

bool samePath(const QUrl &url, const QString &path)
{
    return url.isLocalFile() && QDir::cleanPath(url.toLocalFile()) == QDir::cleanPath(path);
}

LHFileManagerListViewController *listOf(LHFileManagerViewController *pane)
{
    return pane ? qobject_cast<LHFileManagerListViewController *>(pane->listViewController())
                : nullptr;
}

struct Storm
{
    // Seconds from the last create to the rows, and to the status text, counting every file.
    double rows = -1;
    double status = -1;
};

std::optional<Storm> stormOnce(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return std::nullopt;
    QBFileManagerViewControllerTabsRestoration::setDefaultRootDirectoryURLForNewTabsError(
        QUrl::fromLocalFile(folder + QLatin1Char('/')), nullptr);
    auto content = std::make_unique<QBFileManagerViewController>();
    QWidget *view = content->view();
    view->resize(900, 600);
    view->show();
    LHFileManagerViewController *pane = nullptr;
    const bool watching = fixtures::waitUntil(
        [&] {
            pane = content->selectedFileManagerViewController();
            if (content->tabRestoration()->isRestoringTabInformation() || !pane)
                return false;
            pane->setViewType(1);
            LHFileManagerListViewController *list = listOf(pane);
            const LHDirectoryTree::Ptr tree = list ? list->fileTree() : nullptr;
            return tree && samePath(tree->rootURL(), folder) && tree->dirWatcher() &&
                tree->dirWatcher()->isStreamRunning() && !tree->isProcessing() &&
                list->outlineView();
        },
        Patience);
    if (!watching) {
        std::fprintf(stderr, "bench_storm: the folder was never shown and watched\n");
        return std::nullopt;
    }
    const QString expectedStatus = QStringLiteral("%1 items").arg(Count);

    QProcess creator;
    creator.setProgram(QStringLiteral(QB_STORM_CREATOR));
    creator.setArguments({folder, QString::number(Count)});
    creator.start();
    qint64 rowsAt = -1;
    qint64 statusAt = -1;
    const bool counted = fixtures::waitUntil(
        [&] {
            LHFileManagerListViewController *list = listOf(pane);
            if (rowsAt < 0 && list && list->outlineView()->model()->rowCount() == Count)
                rowsAt = monotonicNs();
            if (statusAt < 0 && pane->selectionStatusDisplayString() == expectedStatus)
                statusAt = monotonicNs();
            return rowsAt >= 0 && statusAt >= 0;
        },
        Patience);
    // The storm usually ends before the list has counted it; then there is nothing to wait for.
    if (creator.state() != QProcess::NotRunning)
        creator.waitForFinished(int(std::chrono::milliseconds(Patience).count()));
    if (creator.state() != QProcess::NotRunning || creator.exitStatus() != QProcess::NormalExit ||
        creator.exitCode() != 0) {
        std::fprintf(stderr, "bench_storm: the creator failed: %s\n",
                     creator.readAllStandardError().constData());
        return std::nullopt;
    }
    bool parsed = false;
    const qint64 lastCreate = creator.readAllStandardOutput().trimmed().toLongLong(&parsed);
    if (!counted || !parsed) {
        std::fprintf(stderr, "bench_storm: the list shows %d rows, the status \"%s\"\n",
                     listOf(pane) ? listOf(pane)->outlineView()->model()->rowCount() : -1,
                     qPrintable(pane->selectionStatusDisplayString()));
        return std::nullopt;
    }
    return Storm {(rowsAt - lastCreate) / 1e9, (statusAt - lastCreate) / 1e9};
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Before anything reads the settings.
    const QString scratch = bench::freshScratchFolder(QStringLiteral("bench-storm"));
    bench::useScratchHome(scratch);
    LHUserDefaults::standardUserDefaults()->setBoolForKey(
        false, QString::fromLatin1(LHRestoreTabsOnAppLaunchUserDefaultKey));

    std::vector<double> rows;
    std::vector<double> shown;
    for (int round = 0; round < WarmUpRounds + Rounds; ++round) {
        const std::optional<Storm> storm =
            stormOnce(scratch + QStringLiteral("/storm%1").arg(round));
        if (!storm)
            return 1;
        if (round < WarmUpRounds)
            continue;
        std::printf("round %d: rows counted %.1f ms, status %.1f ms after the last create\n",
                    round - WarmUpRounds + 1, storm->rows * 1000, storm->status * 1000);
        rows.push_back(storm->rows);
        shown.push_back(std::max(storm->rows, storm->status));
    }
    std::printf("storm rows counted: %.1f ms after the last create (median)\n",
                bench::median(rows) * 1000);
    bench::report("storm", bench::median(shown), BaselineSeconds, "s");
    QDir(scratch).removeRecursively();
    return 0;
}

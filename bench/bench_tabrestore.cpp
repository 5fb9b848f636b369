// Restoring 20 saved tabs on folders of 1,000 files each, offscreen: from the start of restoring
// (the content's view loading) to the last tab's pane showing its files, against 20 steps of the
// same 200 ms spacing that each make a plain widget (the least a spread-out restore can take).
// The longest stall of the main thread while restoring is reported on the line before.
#include "BenchTabs.h"

#include "tabs/LHTabBarView.h"
#include "tabs/QBFileManagerViewController.h"

#include "documents/settings/QBSettingsTabsViewController.h"
#include "filemanager/model/LHUserDefaults.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <memory>

namespace {

constexpr int Tabs = 20;
constexpr int FilesPerTab = 1000;
// Only a ceiling on each wait: 20 tabs spaced 200 ms apart need about 4 s before any loading time.
constexpr auto Patience = std::chrono::seconds(120);

using Restoration = QBFileManagerViewControllerTabsRestoration;

QUrl folderURL(const QString &path)
{
    return QUrl::fromLocalFile(path + QLatin1Char('/'));
}

// Saves the folder list first, then builds new content whose view loading restores from it, so
// each call is a complete restore. Returns the elapsed milliseconds and writes the longest stall,
// which the caller reads separately, through `stall`.
double restoreOnce(const QStringList &folders, double *stall)
{
    QList<QUrl> urls;
    for (const QString &folder : folders)
        urls << folderURL(folder);
    LHUserDefaults::standardUserDefaults()->setObjectForKey(
        Restoration::archivedDataForDirectoryURLs(urls), QString::fromLatin1(QBTabsRestorationKey));

    bench::StallMeter meter;
    QElapsedTimer timer;
    auto content = std::make_unique<QBFileManagerViewController>();
    // Both clocks start after the content is constructed but before the first `view()` call,
    // because that call sets the restore going.
    meter.start();
    timer.start();
    content->view()->resize(900, 600);
    const QUrl lastFile =
        QUrl::fromLocalFile(folders.last() + QStringLiteral("/file%1.txt").arg(FilesPerTab - 1));
    fixtures::waitUntil(
        [&] {
            // The count has to match before the last tab is looked up below; until then there may
            // be no last item, or one that is not the final tab.
            if (content->tabRestoration()->isRestoringTabInformation() ||
                content->tabBarView()->numberOfTabViewItems() != Tabs)
                return false;
            auto *pane = qobject_cast<LHFileManagerViewController *>(
                content->tabBarView()->lastTabViewItem()->viewController());
            return pane && pane->attemptToSelectURLs({lastFile});
        },
        Patience);
    const double elapsed = timer.nsecsElapsed() / 1e6;
    *stall = meter.stop();
    if (content->tabBarView()->numberOfTabViewItems() != Tabs)
        std::fprintf(stderr, "only %lld tabs came back\n",
                     static_cast<long long>(content->tabBarView()->numberOfTabViewItems()));
    return elapsed;
}

// A QTimer first fires after a full interval, so 20 widgets at 200 ms take about 4,000 ms, not 19
// intervals.
double plainSteps()
{
    QElapsedTimer timer;
    timer.start();
    // Declared before the timer so that it is destroyed after it: the timeout lambda holds a
    // reference to this vector.
    std::vector<std::unique_ptr<QWidget>> widgets;
    QTimer step;
    // The interval is kept in seconds and QTimer takes milliseconds, so 0.2 becomes 200.
    step.setInterval(int(Restoration::RestoredTabInterval * 1000));
    QObject::connect(&step, &QTimer::timeout, [&] {
        widgets.push_back(std::make_unique<QWidget>());
        widgets.back()->resize(900, 600);
    });
    step.start();
    fixtures::waitUntil([&] { return widgets.size() >= size_t(Tabs); }, Patience);
    step.stop();
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Before anything reads the settings.
    const QString scratch = bench::freshScratchFolder(QStringLiteral("bench-tabrestore"));
    bench::useScratchHome(scratch);
    const QStringList folders = bench::makeTabFolders(scratch, Tabs, FilesPerTab);
    LHUserDefaults *store = LHUserDefaults::standardUserDefaults();
    store->setBoolForKey(true, QString::fromLatin1(LHRestoreTabsOnAppLaunchUserDefaultKey));
    Restoration::setDefaultRootDirectoryURLForNewTabsError(folderURL(folders.first()), nullptr);

    double stall = 0;
    // Larger than any real time, so the first round always replaces it.
    double ours = 1e300;
    double worstStall = 0;
    for (int round = 0; round < 3; ++round) {
        // The fastest time and the longest stall are kept independently and may come from
        // different rounds.
        ours = std::min(ours, restoreOnce(folders, &stall));
        worstStall = std::max(worstStall, stall);
    }
    // The value `plainSteps` returns is dropped here; `bestOf` times the whole call itself,
    // including destroying the widgets.
    const double baseline = bench::bestOf(3, [] { plainSteps(); });
    std::printf("tabrestore longest main-thread stall: %.1fms\n", worstStall);
    bench::report("tabrestore", ours, baseline, "ms");
    QDir(scratch).removeRecursively();
    return 0;
}

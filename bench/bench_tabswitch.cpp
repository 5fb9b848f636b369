// Switching among 20 loaded tabs of the tabbed content, on an X server: the median time from
// selecting a tab to its pane painted, against a QStackedWidget switching the same panes (the
// least a switch of shown panes costs). The controls and bindings handed over at each switch are
// what the content adds.
#include "BenchTabs.h"

#include "tabs/LHTabBarView.h"
#include "tabs/QBFileManagerViewController.h"
#include "tabs/TabItem.h"

#include "documents/settings/QBSettingsTabsViewController.h"
#include "filemanager/model/LHUserDefaults.h"

#include <QApplication>
#include <QStackedWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Tabs = 20;
constexpr int FilesPerTab = 200;
constexpr int Switches = 100;
constexpr auto Patience = std::chrono::seconds(30);

// Sees the first paint of a widget or any widget inside it.
class PaintWatcher : public QObject
{
public:
    bool painted = false;
    void watch(QWidget *root)
    {
        root->installEventFilter(this);
        for (QWidget *child : root->findChildren<QWidget *>())
            child->installEventFilter(this);
    }
    void unwatch(QWidget *root)
    {
        root->removeEventFilter(this);
        for (QWidget *child : root->findChildren<QWidget *>())
            child->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// Times `select(i)` until `viewOf(i)` paints, for switches round the tabs.
std::vector<double> timeSwitches(const std::function<void(int)> &select,
                                 const std::function<QWidget *(int)> &viewOf)
{
    std::vector<double> times;
    PaintWatcher watcher;
    for (int n = 0; n < Switches; ++n) {
        const int index = (n * 7 + 1) % Tabs;
        QWidget *view = viewOf(index);
        watcher.painted = false;
        watcher.watch(view);
        QElapsedTimer timer;
        timer.start();
        select(index);
        fixtures::waitUntil([&] { return watcher.painted; }, Patience);
        times.push_back(timer.nsecsElapsed() / 1e6);
        watcher.unwatch(view);
    }
    return times;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString scratch = bench::freshScratchFolder(QStringLiteral("bench-tabswitch"));
    bench::useScratchHome(scratch);
    const QStringList folders = bench::makeTabFolders(scratch, Tabs, FilesPerTab);
    LHUserDefaults::standardUserDefaults()->setBoolForKey(
        false, QString::fromLatin1(LHRestoreTabsOnAppLaunchUserDefaultKey));
    QBFileManagerViewControllerTabsRestoration::setDefaultRootDirectoryURLForNewTabsError(
        QUrl::fromLocalFile(folders.first() + QLatin1Char('/')), nullptr);

    QBFileManagerViewController content;
    QWidget *view = content.view();
    view->resize(900, 600);
    view->show();
    fixtures::waitUntil([&] { return !content.tabRestoration()->isRestoringTabInformation(); },
                        Patience);
    QList<QUrl> more;
    for (const QString &folder : folders.mid(1))
        more << QUrl::fromLocalFile(folder + QLatin1Char('/'));
    content.performMakeNewTabServiceWithDirectoriesSelectLast(more, false);
    LHTabBarView *tabBar = content.tabBarView();
    auto paneAt = [tabBar](int i) {
        return qobject_cast<LHFileManagerViewController *>(
            tabBar->tabViewItemAtIndex(i)->viewController());
    };
    // Every tab shown once and loaded before timing.
    for (int i = 0; i < Tabs; ++i) {
        tabBar->selectTabViewItemAtIndex(i);
        const QUrl file = QUrl::fromLocalFile(folders.at(i) + QStringLiteral("/file0000.txt"));
        fixtures::waitUntil([&] { return paneAt(i)->attemptToSelectURLs({file}); }, Patience);
    }

    const double ours = bench::median(
        timeSwitches([tabBar](int i) { tabBar->selectTabViewItemAtIndex(i); },
                     [tabBar](int i) { return tabBar->tabViewItemAtIndex(i)->view(); }));

    // The same pane views in a plain stack.
    std::vector<QWidget *> views;
    for (int i = 0; i < Tabs; ++i)
        views.push_back(tabBar->tabViewItemAtIndex(i)->view());
    QStackedWidget stack;
    for (QWidget *paneView : views)
        stack.addWidget(paneView);
    stack.resize(tabBar->contentRect().size().toSize());
    stack.show();
    const double baseline =
        bench::median(timeSwitches([&stack](int i) { stack.setCurrentIndex(i); },
                                   [&views](int i) { return views[size_t(i)]; }));
    for (QWidget *paneView : views)
        stack.removeWidget(paneView);

    std::printf("tabswitch median switch: %.2fms (budget 16ms)\n", ours);
    bench::report("tabswitch", ours, baseline, "ms");
    QDir(scratch).removeRecursively();
    return 0;
}

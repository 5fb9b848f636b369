// Opening a flat folder of 100,000 empty files in the column browser, the directory tree as its
// delegate, sorted by name, warm disk cache but fresh file facts: the time from the start of the
// scan to the first column painted with every row, the tree sorted and idle, against one thread
// that reads the folder with readdir and lstat's every entry, measured next to it.
#include "BenchTrees.h"
#include "BenchUtil.h"

#include "filemanager/listcolumn/LHDirectoryTreeAsFileSystemBrowserDelegate.h"
#include "filemanager/listcolumn/LHFileSystemBrowser.h"
#include "filemanager/model/LHDirectoryTree.h"

#include "platform/files/FileFacts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>

#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int Count = 100000;
constexpr int Rounds = 5;

class QuietTreeDelegate : public LHDirectoryTreeDelegate
{
public:
    void directoryTreeWillBeginUpdate(LHDirectoryTree *) override { }
    void directoryTreeDidUpdate(LHDirectoryTree *, bool) override { }
    void directoryTreeWillBeginSorting(LHDirectoryTree *) override { }
    void directoryTreeDetectedRootURLPermissionsChanged(LHDirectoryTree *) override { }
};

// The column controller's share of showing a row: the font and nothing loaded yet.
class Controller : public QObject, public LHDirectoryTreeFileSystemBrowserDelegate
{
public:
    void willDisplayCell(LHFileSystemBrowserView *, LHFileSystemBrowserCell *, qint64,
                         qint64) override
    { }
};

// Milliseconds to the painted first column; -1 when the rows never all arrived.
double openInBrowser(const QString &folder)
{
    QuietTreeDelegate treeDelegate;
    Controller controller;
    QElapsedTimer clock;
    clock.start();
    const auto tree = LHDirectoryTree::initWithRootURL(QUrl::fromLocalFile(folder + u'/'));
    tree->setDelegate(&treeDelegate);
    LHFileSystemBrowserView browser;
    browser.resize(800, 500);
    const auto side = LHDirectoryTreeAsFileSystemBrowserDelegate::forTree(tree);
    side->registerTreeAsDelegateOfBrowser(&browser);
    side->setBrowserDelegate(&controller);
    browser.show();
    browser.loadColumnZero();
    tree->setArrangeFilesPolicy(1);
    const bool idle = fixtures::waitUntil(
        [&] { return !tree->isDoingHardScan() && tree->isSortClean() && !tree->isProcessing(); },
        std::chrono::seconds(120));
    // The column view's controller reloads its browser when the tree reports an update.
    browser.reloadColumn(0);
    const bool complete = idle && browser.numberOfRowsInColumn(0) == Count;
    browser.grab();
    const double elapsed = clock.nsecsElapsed() / 1e6;
    tree->invalidateFolderWatch();
    return complete ? elapsed : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir(QCoreApplication::applicationDirPath() +
                      QStringLiteral("/bench-columns-XXXXXX"));
    if (!dir.isValid() || !bench::writeEmptyFiles(dir.path(), Count)) {
        std::fprintf(stderr, "cannot make the folder\n");
        return 1;
    }
    bench::readdirAndLstat(dir.path());
    openInBrowser(dir.path());

    const double baseline = bench::bestOf(Rounds, [&] { bench::readdirAndLstat(dir.path()); });
    double best = 1e300;
    for (int i = 0; i < Rounds; ++i) {
        platform::FileFacts::shared().invalidateAll();
        const double run = openInBrowser(dir.path());
        if (run < 0) {
            std::fprintf(stderr, "the column did not show all %d files\n", Count);
            return 1;
        }
        best = std::min(best, run);
    }
    bench::report("columns", best, baseline, "ms");
    return 0;
}

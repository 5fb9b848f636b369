// Opening a flat folder of 100,000 empty files in the list view controller, sorted by name, warm
// disk cache but fresh file facts: the time from creating the controller on the folder's tree to
// the list painted with its first rows, every row in, sorted and the tree idle, against one thread
// that reads the folder with readdir and lstat's every entry, measured next to it. The time to the
// first painted rows is printed above.
#include "BenchTrees.h"
#include "BenchUtil.h"

#include "filemanager/listcolumn/LHFileManagerListOutlineView.h"
#include "filemanager/listcolumn/LHFileManagerListViewController.h"
#include "filemanager/model/LHDirectoryTree.h"

#include "platform/files/FileFacts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstdio>

namespace {

constexpr int Count = 100000;
constexpr int Rounds = 5;

// Notes when the list's rows are first painted.
class FirstPaint : public QObject
{
public:
    FirstPaint(LHFileManagerListOutlineView *list, const QElapsedTimer &clock)
        : m_list(list)
        , m_clock(clock)
    {
        list->viewport()->installEventFilter(this);
    }
    double milliseconds() const { return m_milliseconds; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_milliseconds < 0 && m_list->model() &&
            m_list->model()->rowCount() > 0) {
            const bool result = QObject::eventFilter(watched, event);
            m_milliseconds = m_clock.nsecsElapsed() / 1e6;
            return result;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    LHFileManagerListOutlineView *m_list;
    const QElapsedTimer &m_clock;
    double m_milliseconds = -1;
};

struct Run
{
    double total = -1;
    double firstRows = -1;
};

Run openInList(const QString &folder)
{
    Run run;
    QElapsedTimer clock;
    clock.start();
    const auto tree = LHDirectoryTree::initWithRootURL(QUrl::fromLocalFile(folder + u'/'));
    tree->restoreState();
    tree->setArrangeFilesPolicy(1);
    QWidget window;
    window.resize(900, 600);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    {
        LHFileManagerListViewController controller(tree);
        layout->addWidget(controller.view());
        FirstPaint firstPaint(controller.outlineView(), clock);
        window.show();
        tree->startScanning();
        const bool idle = fixtures::waitUntil(
            [&] {
                return !tree->isDoingHardScan() && tree->isSortClean() && !tree->isProcessing() &&
                    controller.outlineView()->model()->rowCount() == Count;
            },
            std::chrono::seconds(120), fixtures::Turn::Spin);
        controller.outlineView()->viewport()->repaint();
        if (idle && firstPaint.milliseconds() >= 0) {
            run.total = clock.nsecsElapsed() / 1e6;
            run.firstRows = firstPaint.milliseconds();
        }
    }
    tree->invalidateFolderWatch();
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir(QCoreApplication::applicationDirPath() +
                      QStringLiteral("/bench-listview-XXXXXX"));
    if (!dir.isValid() || !bench::writeEmptyFiles(dir.path(), Count)) {
        std::fprintf(stderr, "cannot make the folder\n");
        return 1;
    }
    bench::readdirAndLstat(dir.path());
    openInList(dir.path());

    const double baseline = bench::bestOf(Rounds, [&] { bench::readdirAndLstat(dir.path()); });
    Run best;
    for (int i = 0; i < Rounds; ++i) {
        platform::FileFacts::shared().invalidateAll();
        const Run run = openInList(dir.path());
        if (run.total < 0) {
            std::fprintf(stderr, "the list did not show all %d files\n", Count);
            return 1;
        }
        if (best.total < 0 || run.total < best.total)
            best = run;
    }
    std::printf("first rows painted: %.1f ms\n", best.firstRows);
    bench::report("listview", best.total, baseline, "ms");
    return 0;
}

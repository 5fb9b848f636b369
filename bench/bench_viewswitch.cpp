// Switching a pane of 10,000 files with 5,000 of them selected between its views, icons → list →
// columns → icons: each switch is timed from the view-type change to the window painted with the
// new view showing the same selection (the selection handed to the new view as the pane hands
// it items). Ours is the slowest of the three switches, each the best of several rounds; the
// baseline shows a plain QTreeView over a QStandardItemModel of the same rows with the same
// selection and paints the window, measured next to it.
#include "BenchUtil.h"

#include "filemanager/browser/LHFileManagerViewController.h"
#include "filemanager/iconflow/LHFileManagerImageBrowserViewController.h"
#include "filemanager/listcolumn/LHFileManagerListViewController.h"
#include "filemanager/model/LHDirectoryTree.h"
#include "filemanager/model/LHFileItemOrderedSet.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>
#include <QVBoxLayout>

#include <cstdio>

namespace {

constexpr int Count = 10000;
constexpr int Selected = 5000;
constexpr int Rounds = 5;

bool writeFiles(const QString &folder)
{
    for (int i = 0; i < Count; ++i) {
        QFile file(folder + QStringLiteral("/file %1.txt").arg(i, 5, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly))
            return false;
    }
    return true;
}

// Milliseconds from the switch to `type` to the painted window showing `items` selected.
double switchTo(LHFileManagerViewController &pane, QWidget &window, qint64 type,
                const LHFileURLImageBrowserItemArray &items)
{
    QElapsedTimer clock;
    clock.start();
    pane.setViewType(type);
    LHBaseDirectoryDisplayViewController *shown = pane.currentVisibleChildViewController();
    if (pane.viewType() != type || !shown || !shown->attemptToSelectItems(items))
        return -1;
    // Layouts the switch posted run before the paint.
    QCoreApplication::processEvents();
    window.repaint();
    return clock.nsecsElapsed() / 1e6;
}

double showPlainTree(const QStringList &names)
{
    QElapsedTimer clock;
    clock.start();
    QWidget window;
    window.resize(900, 600);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    QStandardItemModel model;
    for (const QString &name : names)
        model.appendRow(new QStandardItem(name));
    QTreeView view;
    view.setModel(&model);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    QItemSelection selection;
    selection.select(model.index(0, 0), model.index(Selected - 1, 0));
    view.selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    layout->addWidget(&view);
    window.show();
    QCoreApplication::processEvents();
    window.repaint();
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir(QCoreApplication::applicationDirPath() +
                      QStringLiteral("/bench-viewswitch-XXXXXX"));
    if (!dir.isValid() || !writeFiles(dir.path())) {
        std::fprintf(stderr, "cannot make the folder\n");
        return 1;
    }

    QWidget window;
    window.resize(900, 600);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    LHFileManagerViewController pane(QUrl::fromLocalFile(dir.path() + u'/'));
    layout->addWidget(pane.view());
    window.show();
    LHFileManagerImageBrowserViewController *icon = pane.iconViewController();
    const LHDirectoryTree::Ptr tree = icon ? icon->fileTree() : nullptr;
    if (!tree ||
        !fixtures::waitUntil(
            [&] {
                return !tree->isDoingHardScan() && !tree->isProcessing() &&
                    tree->allItemsInRootUnfiltered()->count() == Count;
            },
            std::chrono::seconds(120))) {
        std::fprintf(stderr, "the pane did not list all %d files\n", Count);
        return 1;
    }
    LHFileManagerListViewController list(tree);
    pane.setListViewController(&list);

    LHFileURLImageBrowserItemArray items;
    QStringList names;
    const auto all = tree->allItemsInRootUnfiltered();
    for (qsizetype i = 0; i < all->count(); ++i) {
        names.append(all->at(i)->fileTitle());
        if (i < Selected)
            items.append(all->at(i));
    }
    if (!icon->attemptToSelectItems(items)) {
        std::fprintf(stderr, "the icon view did not select the items\n");
        return 1;
    }

    // One unmeasured round makes the column view and loads every view once.
    const qint64 order[] = {1, 2, 0};
    for (const qint64 type : order)
        if (switchTo(pane, window, type, items) < 0) {
            std::fprintf(stderr, "switching to view %lld failed\n", static_cast<long long>(type));
            return 1;
        }
    double best[3] = {1e300, 1e300, 1e300};
    for (int round = 0; round < Rounds; ++round) {
        for (int step = 0; step < 3; ++step) {
            const double ms = switchTo(pane, window, order[step], items);
            if (ms < 0) {
                std::fprintf(stderr, "a switch failed\n");
                return 1;
            }
            best[step] = std::min(best[step], ms);
        }
    }
    const double baseline = bench::bestOf(Rounds, [&] { showPlainTree(names); });
    std::printf("icons -> list: %.1f ms, list -> columns: %.1f ms, columns -> icons: %.1f ms\n",
                best[0], best[1], best[2]);
    pane.setListViewController(nullptr);
    tree->invalidateFolderWatch();
    bench::report("viewswitch", std::max({best[0], best[1], best[2]}), baseline, "ms");
    return 0;
}

// Scrolling the list over a real folder of 100,000 files with its seven columns, page by page on
// an X server: the 95th percentile of the time to bring a page on screen and paint it, against a
// plain QTreeView over a QStandardItemModel holding the same rows as preformatted text. Printed
// above: the metadata reads queued during the scroll (at most one per visible cell) and the time
// until every visible cell is filled once the scroll stops.
//   scripts/bench list
#include "BenchScroll.h"
#include "BenchUtil.h"

#include "filemanager/listcolumn/LHFileManagerListOutlineView.h"
#include "filemanager/listcolumn/LHFileManagerListOutlineViewRowDataLoader.h"
#include "filemanager/model/LHDirectoryTree.h"

#include "platform/files/FileNames.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int FileCount = 100000;
constexpr int WarmUpPages = 20;
constexpr int MeasuredPages = 200;
constexpr QSize ViewSize(1000, 700);

bool makeFiles(const QString &folder)
{
    for (int i = 0; i < FileCount; ++i) {
        const QByteArray path = platform::encodeFileName(
            folder + QStringLiteral("/file %1.txt").arg(i, 6, 10, QLatin1Char('0')));
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_EXCL, 0644);
        if (fd < 0)
            return false;
        ::close(fd);
    }
    return true;
}

std::vector<double> scroll(QAbstractScrollArea *view)
{
    for (int page = 0; page < WarmUpPages; ++page)
        bench::timePage(view, page);
    std::vector<double> times;
    for (int page = WarmUpPages; page < WarmUpPages + MeasuredPages; ++page)
        times.push_back(bench::timePage(view, page));
    return times;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    QTemporaryDir dir;
    if (!makeFiles(dir.path())) {
        std::fprintf(stderr, "could not make the files\n");
        return 1;
    }

    // Ours: the tree's outline with the loader's cells.
    LHFileManagerListOutlineViewRowDataLoader loader;
    LHFileManagerListOutlineView view;
    view.resize(ViewSize);
    // Both lists scroll by pixels, so that a page is the viewport's height.
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    loader.setOutlineView(&view);
    view.setRowHeight(int(loader.preferredRowHeightForFontSize(loader.fontSize())));
    const auto tree =
        LHDirectoryTree::initWithRootURL(QUrl::fromLocalFile(dir.path() + QLatin1Char('/')));
    tree->registerTreeAsDatasourceOfOutlineView(&view);
    view.show();
    fixtures::waitUntil([&] { return view.windowHandle() && view.windowHandle()->isExposed(); });
    tree->startScanning();
    if (!fixtures::waitUntil(
            [&] { return view.numberOfRows() == FileCount && !tree->isProcessing(); },
            std::chrono::minutes(5))) {
        std::fprintf(stderr, "the folder did not load\n");
        return 1;
    }
    view.viewport()->repaint();
    loader.metaDataLoaderQueue().waitUntilAllOperationsAreFinished();
    const int queuedBefore = loader.loadsQueued();
    const std::vector<double> oursTimes = scroll(&view);
    const int queued = loader.loadsQueued() - queuedBefore;
    // A page shows parts of two more rows than fit whole; the name cell asks for two values
    // (icon, and tags with the hidden flag), the six others for one.
    const int rowsPerPage = view.viewport()->height() / std::max(1, view.rowHeight()) + 2;
    const int visibleCells = rowsPerPage * 8 * (WarmUpPages + MeasuredPages);
    QElapsedTimer fill;
    fill.start();
    fixtures::waitUntil([&] { return loader.metaDataLoaderQueue().operationCount() == 0; },
                        std::chrono::minutes(1), fixtures::Turn::Spin);
    view.viewport()->repaint();
    const double fillMs = fill.nsecsElapsed() / 1e6;
    tree->invalidateFolderWatch();

    // Baseline: the same rows as preformatted text.
    QStandardItemModel model(FileCount, 7);
    const QString date = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    for (int row = 0; row < FileCount; ++row) {
        model.setItem(
            row, 0,
            new QStandardItem(QStringLiteral("file %1.txt").arg(row, 6, 10, QLatin1Char('0'))));
        for (int column = 1; column <= 4; ++column)
            model.setItem(row, column, new QStandardItem(date));
        model.setItem(row, 5, new QStandardItem(QStringLiteral("Zero bytes")));
        model.setItem(row, 6, new QStandardItem(QStringLiteral("plain text document")));
    }
    QTreeView plain;
    plain.setUniformRowHeights(true);
    plain.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    plain.resize(ViewSize);
    plain.setModel(&model);
    plain.show();
    // Painting only reaches the screen once the window is exposed.
    fixtures::waitUntil([&] { return plain.windowHandle() && plain.windowHandle()->isExposed(); });
    view.hide();
    const std::vector<double> baselineTimes = scroll(&plain);

    std::printf("metadata reads queued during the scroll: %d (at most %d: one per value of each "
                "visible cell)\n",
                queued, visibleCells);
    std::printf("time until every visible cell is filled after the scroll: %.1f ms\n", fillMs);
    bench::report("list", bench::percentile95(oursTimes), bench::percentile95(baselineTimes), "ms");
    return 0;
}

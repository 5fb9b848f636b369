// The PDF viewer on a 500-page document written here with QPdfWriter (text and vector drawing on
// every page):
//  open      from opening the file to its first page painted, against QPdfDocument::load plus a
//            render of page one at the size the window shows it;
//  scroll    the thumbnails scrolled from first to last at 20 rows every 100 ms: how long each
//            thumbnail took from coming into view to being painted, the longest main-thread
//            stall, and the time from a row coming into view to its picture painted against
//            QPdfDocument::render at the thumbnail size alone;
//  save      saving one turned page, against libqpdf copying the file unchanged.
// The last line is the open measure; the others print their own lines before it. Files go to
// $QB_BENCH_DIR, else beside the build, and are removed at the end.
#include "BenchUtil.h"

#include "documents/DocumentController.h"
#include "documents/PDFDocumentWindowController.h"
#include "documents/PDFNSDocument.h"
#include "documents/PDFThumbnailView.h"
#include "documents/PDFViewWithTouchBar.h"

#include "platform/desktop/Alert.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QStandardPaths>

#include <sched.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace {

constexpr int Pages = 500;
constexpr int Rounds = 5;
constexpr int RowsPerStep = 20;
constexpr auto StepInterval = std::chrono::milliseconds(100);
constexpr double PaintBudgetMs = 300;

bool writeDocument(const QString &path)
{
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    for (int page = 0; page < Pages; ++page) {
        if (page > 0)
            writer.newPage();
        painter.setFont(QFont(QStringLiteral("DejaVu Serif"), 18));
        painter.setPen(Qt::black);
        painter.drawText(QPointF(60, 70), QStringLiteral("Chapter %1").arg(page + 1));
        painter.setFont(QFont(QStringLiteral("DejaVu Serif"), 10));
        for (int line = 0; line < 24; ++line)
            painter.drawText(QPointF(60, 100 + line * 14),
                             QStringLiteral("Line %1 of page %2: the quick brown fox jumps over "
                                            "the lazy dog, again and again.")
                                 .arg(line + 1)
                                 .arg(page + 1));
        // A chart: a curve, bars and a grid.
        QPainterPath curve;
        curve.moveTo(60, 700);
        for (int x = 0; x <= 460; x += 4)
            curve.lineTo(60 + x, 620 + 60 * std::sin((x + page * 13) / 30.0));
        painter.setPen(QPen(QColor(20, 80, 160), 1.5));
        painter.drawPath(curve);
        for (int bar = 0; bar < 24; ++bar)
            painter.fillRect(
                QRectF(60 + bar * 19, 800 - ((bar * 37 + page) % 90), 14, (bar * 37 + page) % 90),
                QColor::fromHsv((bar * 15 + page) % 360, 160, 200));
        painter.setPen(QPen(Qt::gray, 0.3));
        for (int x = 60; x <= 520; x += 20)
            painter.drawLine(QPointF(x, 450), QPointF(x, 560));
        for (int y = 450; y <= 560; y += 10)
            painter.drawLine(QPointF(60, y), QPointF(520, y));
    }
    return painter.end();
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

double percentile(QList<double> values, double fraction)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(std::min(values.size() - 1, qsizetype(fraction * values.size())));
}

PDFNSDocument *openDocument(DocumentController &controller, const QString &path)
{
    Document *opened = nullptr;
    controller.openDocumentWithContentsOfURL(
        QUrl::fromLocalFile(path), true,
        [&](Document *document, bool, const platform::Error &) { opened = document; });
    return qobject_cast<PDFNSDocument *>(opened);
}

PDFDocumentWindowController *windowOf(PDFNSDocument *document)
{
    return qobject_cast<PDFDocumentWindowController *>(document->windowControllers().value(0));
}

// Closes the document and lets it and its window go, so the next round does not pay for them.
void closeDocument(DocumentController &controller, PDFNSDocument *document)
{
    QPointer<PDFNSDocument> closing(document);
    document->close();
    fixtures::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return controller.documents().isEmpty() && !closing;
    });
}

// Every thread of the process on the processor the main thread is on while this lives, then back
// on the processors it had. On a shared machine two processors can differ by half in how fast
// they render the same page, as other programs load the caches they share: a render on the
// worker and one on the main thread would meet different ones.
class OneProcessor
{
public:
    OneProcessor()
    {
        sched_getaffinity(0, sizeof m_saved, &m_saved);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        apply(one);
    }
    ~OneProcessor() { apply(m_saved); }
    OneProcessor(const OneProcessor &) = delete;
    OneProcessor &operator=(const OneProcessor &) = delete;

private:
    static void apply(const cpu_set_t &set)
    {
        const QStringList threads =
            QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &thread : threads)
            sched_setaffinity(thread.toInt(), sizeof set, &set);
    }

    cpu_set_t m_saved;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const QString scratch = bench::freshScratchFolder(QStringLiteral("bench-pdf"));
    QDir().mkpath(scratch);
    qputenv("HOME", QFile::encodeName(scratch + QStringLiteral("/home")));
    platform::Alert::setResponder(
        [](const platform::Alert &) { return int(platform::Alert::SecondButtonReturn); });
    const QString path = scratch + QStringLiteral("/book.pdf");
    if (!writeDocument(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    std::printf("document: %d pages, %.1f MB\n", Pages, QFileInfo(path).size() / 1e6);

    DocumentController controller;
    controller.registerDocumentClass(
        QStringLiteral("PDFNSDocument"), PDFNSDocument::readableTypes(),
        DocumentController::Role::Viewer, [] { return new PDFNSDocument; });

    // 1. Opening to the first page painted. The first round pays the process's one-time costs
    // (style, fonts) and is not counted.
    double openOurs = 1e300;
    double openBaseline = 1e300;
    QSize pageSize;
    for (int round = 0; round <= Rounds; ++round) {
        bool painted = false;
        QElapsedTimer timer;
        timer.start();
        PDFNSDocument *document = openDocument(controller, path);
        if (!document) {
            std::fprintf(stderr, "cannot open the document\n");
            return 1;
        }
        const double opened = timer.nsecsElapsed() / 1e6;
        PDFViewWithTouchBar *view = windowOf(document)->pdfView();
        QObject::connect(view, &PDFViewWithTouchBar::pagePainted, [&](int page) {
            if (page == 0)
                painted = true;
        });
        fixtures::waitUntil([&] { return painted; }, fixtures::WaitTimeout, fixtures::Turn::Spin);
        const double ms = timer.nsecsElapsed() / 1e6;
        if (round > 0)
            openOurs = std::min(openOurs, ms);
        std::printf("open: round %d, %.1fms, of which %.1fms until the window was shown\n", round,
                    ms, opened);
        pageSize = view->pageRect(0).size() * view->devicePixelRatioF();
        closeDocument(controller, document);
        // The baseline in the same round, so both see the same machine.
        const double baseline = bench::bestOf(1, [&] {
            QPdfDocument pdf;
            pdf.load(path);
            pdf.render(0, pageSize);
        });
        if (round > 0)
            openBaseline = std::min(openBaseline, baseline);
    }

    // 2. The thumbnails scrolled from first to last.
    PDFNSDocument *document = openDocument(controller, path);
    PDFDocumentWindowController *window = windowOf(document);
    window->window()->resize(900, 800);
    fixtures::waitUntil([&] { return window->pdfView()->hasPageSizes(); });
    window->showSidebar();
    PDFThumbnailView *thumbnails = window->pdfThumbnailView();
    QHash<int, double> cameIntoView;
    QHash<int, double> paintedAt;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(thumbnails, &PDFThumbnailView::thumbnailPainted, [&](int page) {
        if (!paintedAt.contains(page))
            paintedAt.insert(page, clock.nsecsElapsed() / 1e6);
    });
    QHash<int, double> leftView;
    int firstInView = -1;
    int lastInView = -1;
    const auto noteRowsInView = [&] {
        const QModelIndex first = thumbnails->indexAt(QPoint(1, 1));
        const QModelIndex last =
            thumbnails->indexAt(QPoint(1, thumbnails->viewport()->height() - 1));
        const int from = first.isValid() ? first.row() : 0;
        const int to = last.isValid() ? last.row() : Pages - 1;
        const double now = clock.nsecsElapsed() / 1e6;
        for (int row = std::max(0, firstInView); row <= lastInView; ++row) {
            if ((row < from || row > to) && !leftView.contains(row))
                leftView.insert(row, now);
        }
        for (int row = from; row <= to; ++row) {
            if (!cameIntoView.contains(row))
                cameIntoView.insert(row, now);
        }
        firstInView = from;
        lastInView = to;
    };
    const int rowHeight = thumbnails->visualRect(thumbnails->model()->index(0, 0)).height();
    bench::StallMeter meter;
    meter.start();
    noteRowsInView();
    QScrollBar *bar = thumbnails->verticalScrollBar();
    while (true) {
        fixtures::waitUntil([] { return false; }, StepInterval, fixtures::Turn::Spin);
        if (bar->value() >= bar->maximum())
            break;
        bar->setValue(bar->value() + RowsPerStep * rowHeight);
        noteRowsInView();
    }
    // The rows in view at the end get their time.
    fixtures::waitUntil([&] {
        for (int row = firstInView; row <= lastInView; ++row) {
            if (!paintedAt.contains(row))
                return false;
        }
        return true;
    });
    const double stall = meter.stop();
    // A row is late when it was not painted within the budget while in view; a row that left
    // the view sooner, unpainted, is counted apart.
    QList<double> latencies;
    int late = 0;
    int leftUnpainted = 0;
    for (auto it = cameIntoView.cbegin(); it != cameIntoView.cend(); ++it) {
        const double left = leftView.value(it.key(), 1e300);
        const double painted = paintedAt.value(it.key(), 1e300);
        if (painted <= left) {
            const double latency = painted - it.value();
            latencies.append(latency);
            late += latency > PaintBudgetMs;
        } else if (left - it.value() > PaintBudgetMs) {
            ++late;
        } else {
            ++leftUnpainted;
        }
    }
    std::printf("scroll: %lld rows came into view; %lld painted while in view, after median "
                "%.1fms, longest %.1fms; %d left the view within %.0fms unpainted; %d over "
                "%.0fms\n",
                qint64(cameIntoView.size()), qint64(latencies.size()), median(latencies),
                latencies.isEmpty() ? 0.0 : *std::max_element(latencies.begin(), latencies.end()),
                leftUnpainted, PaintBudgetMs, late, PaintBudgetMs);
    std::printf("scroll: longest main-thread stall %.1fms (target under 50ms)\n", stall);

    // The thumbnail's time, one row at a time: from coming into view to painted.
    QList<double> thumbOurs;
    QList<double> thumbBaseline;
    const QSize side = thumbnails->thumbnailSize();
    QPdfDocument reference;
    reference.load(path);
    // The rows the scroll above rendered are forgotten: a row sampled below that it happened to
    // leave in the cache would show in no time, and how many of those the samples meet would
    // move the median.
    thumbnails->reloadThumbnails();
    // Both renders on one processor; the worker then no longer runs beside the main thread, which
    // can only make ours longer.
    std::optional<OneProcessor> sameProcessor(std::in_place);
    // Rows far enough apart that none was in view or asked for ahead at the row before.
    for (int row = 0; row < Pages; row += 13) {
        QSet<int> paintedRows;
        const auto connection = QObject::connect(thumbnails, &PDFThumbnailView::thumbnailPainted,
                                                 [&](int page) { paintedRows.insert(page); });
        QElapsedTimer timer;
        timer.start();
        // Far from where the view was, so nothing is cached or asked for yet.
        thumbnails->scrollTo(thumbnails->model()->index(row, 0), QAbstractItemView::PositionAtTop);
        fixtures::waitUntil([&] { return paintedRows.contains(row); }, fixtures::WaitTimeout,
                            fixtures::Turn::Spin);
        thumbOurs.append(timer.nsecsElapsed() / 1e6);
        // The other rows in view finish too, so neither side shares the renderer.
        const QModelIndex last =
            thumbnails->indexAt(QPoint(1, thumbnails->viewport()->height() - 1));
        const int to = last.isValid() ? last.row() : Pages - 1;
        fixtures::waitUntil(
            [&] {
                for (int other = row; other <= to; ++other) {
                    if (!paintedRows.contains(other))
                        return false;
                }
                return true;
            },
            fixtures::WaitTimeout, fixtures::Turn::Spin);
        QObject::disconnect(connection);
        const QSize size =
            reference.pagePointSize(row).scaled(QSizeF(side), Qt::KeepAspectRatio).toSize();
        timer.restart();
        reference.render(row, size);
        thumbBaseline.append(timer.nsecsElapsed() / 1e6);
    }
    sameProcessor.reset();
    bench::report("pdf scroll thumbnail", median(thumbOurs), median(thumbBaseline), "ms");
    std::printf("scroll: 95th percentile of a thumbnail %.2fms (baseline %.2fms)\n",
                percentile(thumbOurs, 0.95), percentile(thumbBaseline, 0.95));

    // 3. Saving one turned page; the first save also keeps the version the file had.
    double saveOurs = 1e300;
    for (int round = 0; round <= Rounds; ++round) {
        window->pdfView()->goToPage(0);
        window->rotateAction();
        QElapsedTimer timer;
        timer.start();
        platform::Error error;
        if (!document->saveSynchronously(&error)) {
            std::fprintf(stderr, "save failed: %s\n", qPrintable(error.localizedDescription()));
            return 1;
        }
        const double ms = timer.nsecsElapsed() / 1e6;
        if (round > 0)
            saveOurs = std::min(saveOurs, ms);
        else
            std::printf("save: the first save, with the version kept: %.1fms\n", ms);
    }
    const QString copy = scratch + QStringLiteral("/copy.pdf");
    const double saveBaseline = bench::bestOf(Rounds, [&] {
        QPDF pdf;
        pdf.processFile(QFile::encodeName(path).constData());
        QPDFWriter writer(pdf, QFile::encodeName(copy).constData());
        writer.write();
    });
    bench::report("pdf save", saveOurs, saveBaseline, "ms");
    closeDocument(controller, document);

    QDir(scratch).removeRecursively();
    bench::report("pdf open", openOurs, openBaseline, "ms");
    return 0;
}

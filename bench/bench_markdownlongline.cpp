// A Markdown file that is one 400 KB line with nowhere to break it (a minified line, an encoded
// blob): the time from asking the preview to show it to its first screenful painted, and the
// longest main-thread stall until it is laid out to the end, against a text browser given the
// same text with QTextBrowser::setMarkdown on the main thread.
#include "BenchUtil.h"

#include "documents/LHVersoHTMLDisplayerViewController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>

#include <cstdio>

using namespace std::chrono_literals;

namespace {

constexpr qsizetype LineLength = 400 * 1024;
// The longest the main thread may go without turning its event loop: one frame at 20 fps.
constexpr double FrameBudgetMs = 50;

bool firstScreenfulShown(QTextBrowser *view)
{
    return view->cursorForPosition(
                   QPoint(view->viewport()->width() - 1, view->viewport()->height() - 1))
               .position() > 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    QString line;
    while (line.size() < LineLength)
        line += QStringLiteral("Zm9vYmFyYmF6cXV4cXV1eDEyMzQ1Njc4OTA");

    LHVersoHTMLDisplayerViewController preview;
    QTextBrowser *view = preview.view();
    view->resize(800, 600);
    view->show();
    QTextDocument *before = view->document();
    bench::StallMeter meter;
    meter.start();
    QElapsedTimer clock;
    clock.start();
    bool finished = false;
    preview.loadWithMarkdownString(line, false, [&finished] { finished = true; });
    fixtures::waitUntil([&] { return view->document() != before && firstScreenfulShown(view); },
                        120s, fixtures::Turn::Spin);
    view->viewport()->repaint();
    const double ours = clock.nsecsElapsed() / 1e6;
    // Laid out to the end: the scroll range then holds every piece.
    fixtures::waitUntil(
        [&] {
            return finished &&
                view->verticalScrollBar()->maximum() + view->viewport()->height() >=
                view->document()->blockCount() * view->fontMetrics().lineSpacing();
        },
        120s, fixtures::Turn::Spin);
    const double stall = meter.stop();

    const double baseline = bench::bestOf(1, [&line] {
        QTextBrowser bare;
        bare.resize(800, 600);
        bare.show();
        bare.setMarkdown(line);
        bare.viewport()->repaint();
    });

    std::printf("longest main-thread stall until laid out: %.3fms (frame budget %.0fms)\n", stall,
                FrameBudgetMs);
    bench::report("markdownlongline", ours, baseline, "ms");
    return 0;
}

// Typing at the end of a 1 MB Markdown file in the built-in editor: 50 characters at 20 ms
// intervals, then the time from the last key to the preview showing the final text, against
// QTextDocument::setMarkdown of the same text on the main thread. Also the number of renderings
// and the longest main-thread stall while typing.
#include "BenchUtil.h"

#include "documents/DocumentController.h"
#include "documents/LHVersoHTMLDisplayerViewController.h"
#include "documents/MarkdownDocument.h"
#include "documents/MarkdownDocumentWindowController.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>

#include <cstdio>

using namespace std::chrono_literals;

namespace {

// Writes a generated document to a temporary folder, opens it through the document controller and
// sends synthetic key events straight to the editor widget. Between keys the event loop keeps
// turning, so the preview can render while the typing goes on. The final text is read back from
// the editor and serves both as the condition that ends the wait and as the input of the baseline,
// so both sides handle identical Markdown.
constexpr qsizetype TargetSize = 1024 * 1024;
constexpr int Keys = 50;
constexpr auto KeyInterval = 20ms;

// Appends whole sections until the size reaches TargetSize, so the result can exceed it by part of
// one section. Section 0 gets the code block, the table and the quotation, as 0 divides by 5, 7
// and 3; the three next meet in section 105.
QByteArray generate()
{
    QByteArray markdown;
    for (int section = 0; markdown.size() < TargetSize; ++section) {
        const QByteArray n = QByteArray::number(section);
        markdown += "## Section " + n + "\n\n";
        markdown += "Paragraph " + n +
            " has **bold words**, *italic ones*, `inline code` and a "
            "[link](https://example.org/" +
            n + ") in a sentence that runs on for a while to fill the line.\n\n";
        markdown += "- first item\n- second item with **emphasis**\n- third item\n\n";
        if (section % 5 == 0)
            markdown += "```\nint value = " + n + ";\nreturn value * 2;\n```\n\n";
        if (section % 7 == 0)
            markdown += "| Column | Value |\n|---|---|\n| a | " + n + " |\n| b | " + n + " |\n\n";
        if (section % 3 == 0)
            markdown += "> A quotation to close section " + n + ".\n\n";
    }
    return markdown;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Test mode and the temporary HOME are set before the controller exists, so settings and
    // caches looked up from here on stay out of the user's own folders.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.md"));
    {
        // The inner scope closes the file, which flushes its buffered bytes before the size is
        // read and the document opened.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(generate());
    }
    std::printf("input: %lld bytes\n", static_cast<long long>(QFile(path).size()));

    QBDocumentController controller;
    controller.registerDocumentClass(
        QStringLiteral("MarkdownDocument"), MarkdownDocument::readableTypes(),
        DocumentController::Role::Editor, [] { return new MarkdownDocument; });
    // Tested right after the call without turning the event loop, so the callback must have run by
    // then. The cast leaves it null when a document of another class arrives.
    MarkdownDocument *document = nullptr;
    controller.openDocumentWithContentsOfURL(
        QUrl::fromLocalFile(path), true, [&](Document *opened, bool, const platform::Error &) {
            document = qobject_cast<MarkdownDocument *>(opened);
        });
    if (!document)
        return 1;
    MarkdownDocumentWindowController *window = document->markdownWindowController();
    LHVersoHTMLDisplayerViewController *preview = window->htmlDisplayViewController();
    QPlainTextEdit *editor = window->editorViewController()->view();
    window->window()->resize(900, 700);
    const auto settled = [&] {
        return !preview->isConvertingMarkdownToHTML() && !window->isCurrentMarkdownLoadDirty();
    };
    fixtures::waitUntil([&] { return editor->isVisible() && settled(); }, 120s);
    editor->moveCursor(QTextCursor::End);
    // The opening's layout of both views is finished first: only typing is measured.
    preview->view()->document()->documentLayout()->documentSize();
    editor->document()->documentLayout()->documentSize();
    // Delivers what the layout posted now, so that it is not charged to the first key.
    QCoreApplication::processEvents();

    // Connected after the opening has settled, so the initial rendering is not counted.
    int renderings = 0;
    QObject::connect(preview, &LHVersoHTMLDisplayerViewController::renderingStarted,
                     [&renderings] { ++renderings; });
    bench::StallMeter meter;
    meter.start();
    QElapsedTimer clock;
    double longestKey = 0;
    for (int key = 0; key < Keys; ++key) {
        // Cycles through the alphabet: key 0 types a, key 25 z, key 26 a again, and the last, key
        // 49, x.
        const QString character(QChar(u'a' + key % 26));
        clock.start();
        // The key code is 0 because the editor inserts the event's text. sendEvent returns after
        // the handling, so the clock covers it.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, character);
        QApplication::sendEvent(editor, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, character);
        QApplication::sendEvent(editor, &release);
        longestKey = std::max(longestKey, clock.nsecsElapsed() / 1e6);
        // No pause follows the last key, so the final measurement starts right behind it.
        if (key == Keys - 1)
            break;
        // The handling time is taken off the pause to keep key starts 20 ms apart: a key that took
        // 3 ms leaves 17 ms.
        const QDeadlineTimer next(KeyInterval - std::chrono::milliseconds(clock.elapsed()));
        fixtures::waitUntil([&] { return next.hasExpired(); }, fixtures::WaitTimeout,
                            fixtures::Turn::Spin);
    }
    const double typingStall = meter.stop();
    // From the last key to the preview painted with the final text.
    clock.start();
    const QString final = editor->toPlainText();
    // Being settled does not say which text is shown, so the displayed Markdown is compared too.
    fixtures::waitUntil([&] { return settled() && preview->displayedMarkdown() == final; }, 120s,
                        fixtures::Turn::Spin);
    // repaint() paints before it returns, which puts the painting inside the measured time.
    preview->view()->viewport()->repaint();
    const double ours = clock.nsecsElapsed() / 1e6;

    // Parses into a fresh document each time, with no view to paint.
    const double baseline = bench::bestOf(3, [&final] {
        QTextDocument bare;
        bare.setMarkdown(final, QTextDocument::MarkdownDialectGitHub);
    });

    std::printf("renderings while typing %d keys: %d; longest main-thread stall while typing: "
                "%.3fms (target < 50ms); longest key event in the editor: %.3fms\n",
                Keys, renderings, typingStall, longestKey);
    bench::report("markdown", ours, baseline, "ms");
    return 0;
}

// A screenshot of the Markdown editor under Xvfb: the rendered preview above the source.
// Usage: markdown_screenshot <folder>.
#include "documents/DocumentController.h"
#include "documents/LHVersoHTMLDisplayerViewController.h"
#include "documents/MarkdownDocument.h"
#include "documents/MarkdownDocumentWindowController.h"

#include "support/Wait.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>

// Writes a Markdown note and the picture it refers to into a temporary folder, opens the note
// through the document controller and saves its window as markdown.png. Both files must be on disk
// before the note is opened, and the conversion to HTML must be over before the window is grabbed.
// The exit code is 1 when the note does not open as a MarkdownDocument or the picture cannot be
// saved.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QTemporaryDir dir;
    qputenv("HOME", QFile::encodeName(dir.path()));

    QBDocumentController controller;
    controller.registerDocumentClass(
        QStringLiteral("MarkdownDocument"), MarkdownDocument::readableTypes(),
        DocumentController::Role::Editor, [] { return new MarkdownDocument; });

    QImage swatch(120, 40, QImage::Format_RGB32);
    swatch.fill(QColor(40, 120, 200));
    // The note names swatch.png without a folder, so the picture has to lie beside it.
    swatch.save(dir.filePath(QStringLiteral("swatch.png")));
    const QString path = dir.filePath(QStringLiteral("Trip notes.md"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    // One sample each of headings, emphasis, a task list, a table, a picture, a quote and a link,
    // so that a single screenshot shows them together.
    file.write("# Trip to the coast\n\n"
               "A few notes for the **weekend**, written in *Markdown*.\n\n"
               "## Packing list\n\n"
               "- [x] Walking boots\n- [ ] Rain jacket\n- Camera and `spare battery`\n\n"
               "| Day | Plan |\n|---|---|\n| Saturday | Cliff path |\n| Sunday | Harbour |\n\n"
               "![swatch](swatch.png)\n\n"
               "> Leave early to miss the traffic.\n\n"
               "See [the tide tables](https://example.org/tides).\n");
    file.close();

    MarkdownDocument *opened = nullptr;
    controller.openDocumentWithContentsOfURL(
        QUrl::fromLocalFile(path), true, [&](Document *document, bool, const platform::Error &) {
            // The cast gives null for a failed open as well as for a document of another class, so
            // one check below covers both.
            opened = qobject_cast<MarkdownDocument *>(document);
        });
    if (!opened)
        return 1;
    MarkdownDocumentWindowController *controllerOfWindow = opened->markdownWindowController();
    QMainWindow *window = controllerOfWindow->window();
    window->resize(760, 640);
    window->show();
    // The conversion runs on after the window is shown; a picture taken earlier could miss the
    // rendered preview.
    fixtures::waitUntil([&] {
        return !controllerOfWindow->htmlDisplayViewController()->isConvertingMarkdownToHTML();
    });
    window->raise();
    window->activateWindow();
    // Gives up after three seconds and goes on, since an inactive window can still be grabbed.
    fixtures::waitUntil([window] { return window->isActiveWindow(); }, std::chrono::seconds(3));
    QCoreApplication::processEvents();
    return window->screen()->grabWindow(window->winId()).save(out + QStringLiteral("/markdown.png"))
        ? 0
        : 1;
}

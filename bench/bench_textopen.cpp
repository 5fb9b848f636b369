// A 10 MB UTF-8 text file opened in the text editor, from the open request to the first paint of
// its window, against QPlainTextEdit::setPlainText of the same string alone.
#include "BenchUtil.h"

#include "documents/DocumentController.h"
#include "documents/TextDocument.h"
#include "documents/TextDocumentWindowController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Times how long a text document takes to open through a document controller until its text view
// first paints, then times plain text insertion as the baseline. A generated string is written to
// a temporary file for the document path and passed directly to the baseline. Each side keeps its
// fastest round, in milliseconds. The document class has to be registered before the first open.
constexpr qsizetype TargetSize = 10 * 1024 * 1024;
constexpr int Rounds = 3;

QString generate()
{
    QString text;
    // The loop can overshoot the target by less than one line, so 200 spare characters avoid a
    // reallocation. Sizes here count UTF-16 units; the accented letters and the dash make the
    // UTF-8 file larger.
    text.reserve(TargetSize + 200);
    for (int line = 0; text.size() < TargetSize; ++line) {
        text += QStringLiteral("Line %1: the quick brown fox jumps over the lazy dog, café "
                               "naïve — and a few more words to fill it.\n")
                    .arg(line);
    }
    return text;
}

// Notes the first paint of a widget.
class PaintWatch : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    QTemporaryDir dir;
    const QString text = generate();
    const QString path = dir.filePath(QStringLiteral("large.txt"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(text.toUtf8());
    }
    std::printf("input: %lld bytes\n", static_cast<long long>(QFile(path).size()));

    QBDocumentController controller;
    controller.registerDocumentClass(QStringLiteral("TextDocument"), TextDocument::readableTypes(),
                                     DocumentController::Role::Editor,
                                     [] { return new TextDocument; });

    double ours = 1e300;
    for (int round = 0; round < Rounds; ++round) {
        PaintWatch watch;
        QElapsedTimer timer;
        timer.start();
        TextDocument *opened = nullptr;
        controller.openDocumentWithContentsOfURL(
            QUrl::fromLocalFile(path), true,
            [&](Document *document, bool, const platform::Error &) {
                opened = qobject_cast<TextDocument *>(document);
            });
        // The result is read straight after the call, so the callback must have run by then; a
        // failed open leaves the pointer null.
        if (!opened)
            return 1;
        auto *view = qobject_cast<QPlainTextEdit *>(opened->textWindowController()->textView());
        // A scroll area's contents are painted on its viewport, so the filter goes there and not
        // on the text edit.
        view->viewport()->installEventFilter(&watch);
        fixtures::waitUntil([&] { return watch.painted; }, fixtures::WaitTimeout,
                            fixtures::Turn::Spin);
        ours = std::min(ours, timer.nsecsElapsed() / 1e6);
        view->viewport()->removeEventFilter(&watch);
        opened->close();
        // The next round starts only when the controller holds no document, so it has to open the
        // file anew.
        fixtures::waitUntil([&] { return controller.documents().isEmpty(); });
    }

    double baseline = 1e300;
    for (int round = 0; round < Rounds; ++round) {
        // Construction stays outside the timer and the widget is never shown, so no painting is
        // counted.
        QPlainTextEdit edit;
        QElapsedTimer timer;
        timer.start();
        edit.setPlainText(text);
        baseline = std::min(baseline, timer.nsecsElapsed() / 1e6);
    }
    bench::report("textopen", ours, baseline, "ms");
    return 0;
}

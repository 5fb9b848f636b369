// The text editors (the Markdown source editor and the plain-text window) with a line far longer
// than anyone types, such as a minified script or an embedded picture: shown soon, with an event
// loop that keeps turning and the text as the file has it; ordinary text wraps at word boundaries
// as before, also after a long line was shown.
#include "documents/DocumentController.h"
#include "documents/LHVersoMarkdownEditorViewController.h"
#include "documents/TextDocument.h"
#include "documents/TextDocumentWindowController.h"

#include "support/LoopWatch.h"
#include "support/Wait.h"

#include <QMainWindow>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// A layout in linear time takes a few seconds for a megabyte on a loaded machine; one that looks
// ahead to the end of the line for every wrapped line takes minutes.
constexpr auto StallBound = 15s;
// Past this the main thread is stuck, not slow: the test ends with a failure instead of waiting.
constexpr auto StuckBound = 60s;
constexpr qsizetype LongLineSize = 1024 * 1024;

QString repeatedTo(qsizetype size, const QString &unit)
{
    QString text;
    text.reserve(size + unit.size());
    while (text.size() < size)
        text += unit;
    return text;
}

// Ordinary prose, many lines of it wrapping in a narrow view.
QString prose()
{
    return repeatedTo(
               4000,
               QStringLiteral(
                   "lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod ")) +
        QStringLiteral("\nsecond paragraph\n");
}

bool writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    const QByteArray bytes = text.toUtf8();
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
        file.write(bytes) == bytes.size();
}

// The view drawn, and its first screenful laid out with text down to the viewport's bottom.
bool showsFirstScreenful(QPlainTextEdit *view)
{
    view->viewport()->grab();
    const QPoint bottomRight(view->viewport()->width() - 1, view->viewport()->height() - 1);
    return view->cursorForPosition(bottomRight).position() > 500;
}

// Every wrapped line of the first paragraph starts at the start of a word.
void verifyWrapsAtWordBoundaries(QPlainTextEdit *view)
{
    view->viewport()->grab();
    const QTextBlock block = view->document()->firstBlock();
    const QTextLayout *layout = block.layout();
    QVERIFY(layout);
    QVERIFY(layout->lineCount() > 10);
    const QString text = block.text();
    for (int i = 1; i < layout->lineCount(); ++i) {
        const int start = layout->lineAt(i).textStart();
        QVERIFY2(text.at(start - 1) == QLatin1Char(' '),
                 qPrintable(QStringLiteral("line %1 starts inside a word: …%2|%3…")
                                .arg(i)
                                .arg(text.mid(start - 10, 10), text.mid(start, 10))));
    }
}

} // namespace

class TestEditorLongLines : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void markdownEditorShowsALongLine_data();
    void markdownEditorShowsALongLine();
    void markdownEditorWrapsProseAtWordsAfterALongLine();
    void plainTextWindowShowsALongLine_data();
    void plainTextWindowShowsALongLine();
    void plainTextWindowWrapsProseAtWordsAfterALongLine();

private:
    void addLongLineRows();
    TextDocument *open(const QString &path);

    QTemporaryDir m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QBDocumentController> m_controller;
};

void TestEditorLongLines::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("HOME", QFile::encodeName(m_home.path()));
    QStandardPaths::setTestModeEnabled(true);
}

void TestEditorLongLines::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_controller = std::make_unique<QBDocumentController>();
    m_controller->registerDocumentClass(
        QStringLiteral("TextDocument"), TextDocument::readableTypes(),
        DocumentController::Role::Editor, [] { return new TextDocument; });
}

void TestEditorLongLines::cleanup()
{
    m_controller.reset();
    m_dir.reset();
}

TextDocument *TestEditorLongLines::open(const QString &path)
{
    TextDocument *opened = nullptr;
    m_controller->openDocumentWithContentsOfURL(
        QUrl::fromLocalFile(path), true, [&](Document *document, bool, const platform::Error &) {
            opened = qobject_cast<TextDocument *>(document);
        });
    return opened;
}

void TestEditorLongLines::addLongLineRows()
{
    QTest::addColumn<QString>("text");
    // An encoded blob: nowhere to break but anywhere.
    QTest::newRow("unbroken line")
        << repeatedTo(LongLineSize, QStringLiteral("Zm9vYmFyYmF6cXV4cXV1eDEyMzQ1Njc4OTA"));
    // Spaces that join rather than separate.
    QTest::newRow("line joined by no-break spaces")
        << repeatedTo(LongLineSize, QStringLiteral("Zm9vYmFy\u00a0YmF6cXV4\u202fcXV1eDEy"));
    QTest::newRow("line of words")
        << repeatedTo(LongLineSize, QStringLiteral("lorem ipsum dolor sit amet "));
}

void TestEditorLongLines::markdownEditorShowsALongLine_data()
{
    addLongLineRows();
}

void TestEditorLongLines::markdownEditorShowsALongLine()
{
    QFETCH(QString, text);
    LHVersoMarkdownEditorViewController editor;
    QPlainTextEdit *view = editor.view();
    view->resize(800, 600);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));

    fixtures::LoopWatch watch(StuckBound);
    editor.setString(text);
    QVERIFY(fixtures::waitUntil([view] { return showsFirstScreenful(view); }));
    QVERIFY2(watch.longestGap() < std::chrono::milliseconds(StallBound).count(),
             qPrintable(QStringLiteral("the main thread stalled for %1 ms before the first "
                                       "screenful")
                            .arg(watch.longestGap())));
    // The view's own text: the editor's string() gives no-break spaces as spaces, as Qt's plain
    // text does.
    QVERIFY(view->document()->toRawText() == text);
}

void TestEditorLongLines::markdownEditorWrapsProseAtWordsAfterALongLine()
{
    LHVersoMarkdownEditorViewController editor;
    QPlainTextEdit *view = editor.view();
    view->resize(800, 600);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    editor.setString(repeatedTo(LongLineSize, QStringLiteral("Zm9vYmFyYmF6cXV4")));
    QVERIFY(fixtures::waitUntil([view] { return showsFirstScreenful(view); }));
    // As when the document is reverted to a file of ordinary text.
    editor.setString(prose());
    verifyWrapsAtWordBoundaries(view);
}

void TestEditorLongLines::plainTextWindowShowsALongLine_data()
{
    addLongLineRows();
}

void TestEditorLongLines::plainTextWindowShowsALongLine()
{
    QFETCH(QString, text);
    const QString path = m_dir->filePath(QStringLiteral("long.txt"));
    QVERIFY(writeFile(path, text));
    const QString revertedPath = m_dir->filePath(QStringLiteral("reverted.txt"));
    QVERIFY(writeFile(revertedPath, QStringLiteral("short\n")));
    TextDocument *reverted = open(revertedPath);
    QVERIFY(reverted);

    fixtures::LoopWatch watch(StuckBound);
    TextDocument *document = open(path);
    QVERIFY(document);
    QPlainTextEdit *view = document->textWindowController()->plainTextView();
    QVERIFY(view);
    document->textWindowController()->window()->resize(800, 600);
    QVERIFY(fixtures::waitUntil([view] { return showsFirstScreenful(view); }));
    QVERIFY(document->plainText() == text);

    // The same text read again into a window that shows ordinary text.
    QPlainTextEdit *revertedView = reverted->textWindowController()->plainTextView();
    QVERIFY(revertedView);
    reverted->textWindowController()->window()->resize(800, 600);
    revertedView->viewport()->grab();
    QVERIFY(writeFile(revertedPath, text));
    platform::Error error;
    QVERIFY(reverted->revertToContentsOfURL(QUrl::fromLocalFile(revertedPath), reverted->fileType(),
                                            &error));
    QVERIFY(fixtures::waitUntil([revertedView] { return showsFirstScreenful(revertedView); }));
    QVERIFY(reverted->plainText() == text);
    QVERIFY2(
        watch.longestGap() < std::chrono::milliseconds(StallBound).count(),
        qPrintable(QStringLiteral("the main thread stalled for %1 ms").arg(watch.longestGap())));
}

void TestEditorLongLines::plainTextWindowWrapsProseAtWordsAfterALongLine()
{
    const QString path = m_dir->filePath(QStringLiteral("long.txt"));
    QVERIFY(writeFile(path, repeatedTo(LongLineSize, QStringLiteral("Zm9vYmFyYmF6cXV4"))));
    TextDocument *document = open(path);
    QVERIFY(document);
    QPlainTextEdit *view = document->textWindowController()->plainTextView();
    QVERIFY(view);
    QVERIFY(fixtures::waitUntil([view] { return showsFirstScreenful(view); }));
    QVERIFY(writeFile(path, prose()));
    platform::Error error;
    QVERIFY(
        document->revertToContentsOfURL(QUrl::fromLocalFile(path), document->fileType(), &error));
    QCOMPARE(document->textWindowController()->plainTextView(), view);
    verifyWrapsAtWordBoundaries(view);
}

QTEST_MAIN(TestEditorLongLines)
#include "tst_editorlonglines.moc"

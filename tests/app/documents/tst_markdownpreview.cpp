// The Markdown preview with texts far larger than anyone writes by hand: a first screenful soon,
// an event loop that keeps turning while the rest is laid out, the text shown as the file has it,
// and embedded pictures decoded off the main thread.
#include "documents/LHVersoHTMLDisplayerViewController.h"

#include "support/LoopWatch.h"
#include "support/Wait.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextList>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// Far above any frame budget, so that a loaded machine cannot make the test fail; a layout that
// runs whole on the main thread stalls it for many seconds.
constexpr auto StallBound = 2s;
// Past this the main thread is stuck, not slow: the test ends with a failure instead of waiting.
constexpr auto StuckBound = 90s;
constexpr auto FirstScreenfulBound = 20s;

QString repeatedTo(qsizetype size, const QString &unit)
{
    QString text;
    text.reserve(size + unit.size());
    while (text.size() < size)
        text += unit;
    return text;
}

// Ordinary Markdown: headings, paragraphs, lists, code, tables and quotations.
QString sections(qsizetype size)
{
    QString markdown;
    markdown.reserve(size + 1024);
    for (int section = 0; markdown.size() < size; ++section) {
        const QString n = QString::number(section);
        markdown += QStringLiteral("## Section ") + n + QStringLiteral("\n\nParagraph ") + n +
            QStringLiteral(" has **bold words**, *italic ones*, `inline code` and a "
                           "[link](https://example.org/") +
            n +
            QStringLiteral(") in a sentence that runs on for a while to fill the line.\n\n"
                           "- first item\n- second item with **emphasis**\n- third item\n\n");
        if (section % 5 == 0)
            markdown += QStringLiteral("```\nint value = ") + n +
                QStringLiteral(";\nreturn value * 2;\n```\n\n");
        if (section % 7 == 0)
            markdown += QStringLiteral("| Column | Value |\n|---|---|\n| a | ") + n +
                QStringLiteral(" |\n| b | ") + n + QStringLiteral(" |\n\n");
        if (section % 3 == 0)
            markdown +=
                QStringLiteral("> A quotation to close section ") + n + QStringLiteral(".\n\n");
    }
    return markdown;
}

// What the view shows from its start to the bottom of its viewport, as a copy gives it.
QString copiedFirstScreenful(QTextBrowser *view)
{
    const int bottom = view->cursorForPosition(QPoint(view->viewport()->width() - 1,
                                                      view->viewport()->height() - 1))
                           .position();
    QTextCursor cursor(view->document());
    cursor.setPosition(bottom, QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
    view->copy();
    return QGuiApplication::clipboard()->text();
}

QString dataUrl(const QByteArray &bytes)
{
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class TestMarkdownPreview : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void largeTextShowsSoonAndTheLoopKeepsTurning_data();
    void largeTextShowsSoonAndTheLoopKeepsTurning();
    void longLineInAListStaysOneItem();
    void embeddedPicturesAreDecodedOffTheMainThread_data();
    void embeddedPicturesAreDecodedOffTheMainThread();

private:
    QTemporaryDir m_home;
};

void TestMarkdownPreview::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("HOME", QFile::encodeName(m_home.path()));
    QStandardPaths::setTestModeEnabled(true);
}

void TestMarkdownPreview::largeTextShowsSoonAndTheLoopKeepsTurning_data()
{
    QTest::addColumn<QString>("markdown");
    // A minified line or an encoded blob: nowhere to break but anywhere.
    QTest::newRow("1 MB unbroken line")
        << repeatedTo(1024 * 1024, QStringLiteral("Zm9vYmFyYmF6cXV4cXV1eDEyMzQ1Njc4OTA"));
    QTest::newRow("1 MB line of words")
        << repeatedTo(1024 * 1024, QStringLiteral("lorem ipsum dolor sit amet "));
    QTest::newRow("50 MB of sections") << sections(50 * 1024 * 1024);
}

void TestMarkdownPreview::largeTextShowsSoonAndTheLoopKeepsTurning()
{
    QFETCH(QString, markdown);
    // What the start of the text renders to when it is rendered alone.
    QTextDocument head;
    head.setMarkdown(markdown.left(16 * 1024), QTextDocument::MarkdownDialectGitHub);
    const QString expected = QTextDocumentFragment(&head).toPlainText();

    auto preview = std::make_unique<LHVersoHTMLDisplayerViewController>();
    QTextBrowser *view = preview->view();
    view->resize(800, 600);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    QTextDocument *before = view->document();

    fixtures::LoopWatch watch(StuckBound);
    QElapsedTimer clock;
    clock.start();
    bool finished = false;
    preview->loadWithMarkdownString(markdown, false, [&finished] { finished = true; });
    // The first screenful: the start of the text laid out down to the viewport's bottom.
    QVERIFY2(fixtures::waitUntil(
                 [&] {
                     return view->document() != before &&
                         view->cursorForPosition(QPoint(view->viewport()->width() - 1,
                                                        view->viewport()->height() - 1))
                             .position() > 500;
                 },
                 FirstScreenfulBound),
             qPrintable(QStringLiteral("nothing shown after %1 ms").arg(clock.elapsed())));
    view->viewport()->grab();
    const QString shown = copiedFirstScreenful(view);
    QVERIFY2(expected.startsWith(shown), qPrintable(shown.left(200)));
    QVERIFY2(watch.longestGap() < std::chrono::milliseconds(StallBound).count(),
             qPrintable(QStringLiteral("the main thread stalled for %1 ms before the first "
                                       "screenful")
                            .arg(watch.longestGap())));

    // The rest goes on while the user scrolls.
    QScrollBar *bar = view->verticalScrollBar();
    for (int page = 0; page < 5; ++page) {
        QTest::keyClick(view, Qt::Key_PageDown);
        QCoreApplication::processEvents();
    }
    QVERIFY(bar->value() > 0);
    QVERIFY2(watch.longestGap() < std::chrono::milliseconds(StallBound).count(),
             qPrintable(QStringLiteral("the main thread stalled for %1 ms while scrolling")
                            .arg(watch.longestGap())));
    if (markdown.size() > 8 * 1024 * 1024)
        return; // its whole layout takes minutes; what is measured ends here
    QVERIFY(fixtures::waitUntil([&finished] { return finished; }, 120s));
    // Laid out to the end: every paragraph is at least a line high in the scroll range.
    const int lines = view->document()->blockCount();
    QVERIFY(fixtures::waitUntil(
        [&] {
            return bar->maximum() + view->viewport()->height() >=
                lines * view->fontMetrics().lineSpacing();
        },
        120s));
    QVERIFY2(watch.longestGap() < std::chrono::milliseconds(StallBound).count(),
             qPrintable(QStringLiteral("the main thread stalled for %1 ms while the text was "
                                       "laid out")
                            .arg(watch.longestGap())));
}

void TestMarkdownPreview::longLineInAListStaysOneItem()
{
    const QString line = repeatedTo(256 * 1024, QStringLiteral("abcdefghij"));
    LHVersoHTMLDisplayerViewController preview;
    bool finished = false;
    preview.loadWithMarkdownString(QStringLiteral("- ") + line + QStringLiteral("\n- second\n"),
                                   false, [&finished] { finished = true; });
    QVERIFY(fixtures::waitUntil([&finished] { return finished; }, 60s));
    const QTextDocument *shown = preview.view()->document();
    const QTextList *list = shown->begin().textList();
    QVERIFY(list);
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(1).text(), QStringLiteral("second"));
    // Selected and copied whole, the item gives back its line.
    QTextCursor cursor(list->item(0));
    cursor.setPosition(list->item(1).position() - 1, QTextCursor::KeepAnchor);
    preview.view()->setTextCursor(cursor);
    preview.view()->copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), line);
}

void TestMarkdownPreview::embeddedPicturesAreDecodedOffTheMainThread_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("shownSize");
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QTest::newRow("picture") << png(picture) << QSize(40, 30);
    // A header that announces more pixels than any picture may have, with next to no data.
    QTest::newRow("too many pixels")
        << QByteArray("P6\n20000 20000\n255\n") + QByteArray(64, 'x') << QSize(16, 16);
    QTest::newRow("not a picture") << QByteArray(4096, 'x') << QSize(16, 16);
}

void TestMarkdownPreview::embeddedPicturesAreDecodedOffTheMainThread()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, shownSize);
    const QUrl name(dataUrl(bytes));
    LHVersoHTMLDisplayerViewController preview;
    bool finished = false;
    preview.loadWithMarkdownString(
        QStringLiteral("Before ![picture](%1) after\n").arg(name.toString()), false,
        [&finished] { finished = true; });
    QVERIFY(fixtures::waitUntil([&finished] { return finished; }));
    LHVersoHTMLDisplayerView *view = preview.view();
    // Asked on the main thread, the view answers at once with a stand-in, never with the picture
    // decoded there.
    const QVariant first = view->loadResource(QTextDocument::ImageResource, name);
    QVERIFY(first.canConvert<QImage>());
    QCOMPARE(first.value<QImage>().size(), QSize(1, 1));
    QVERIFY(fixtures::waitUntil([view] { return !view->isLoadingPictures(); }));
    const QImage shown =
        view->document()->resource(QTextDocument::ImageResource, name).value<QImage>();
    QCOMPARE(shown.size(), shownSize);
}

QTEST_MAIN(TestMarkdownPreview)
#include "tst_markdownpreview.moc"

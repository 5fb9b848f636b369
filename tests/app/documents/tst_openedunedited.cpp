// Every kind of document, opened in its window and only looked at (left alone, then resized,
// scrolled, zoomed, printed, its text clicked into and selected), stays unedited: no edited mark,
// no autosave, no version kept, no question about losing parts of it, and its file's bytes and
// modification time as they were.
#include "documents/DocumentController.h"
#include "documents/DocumentVersions.h"
#include "documents/ImageDocument.h"
#include "documents/ImageDocumentWindowController.h"
#include "documents/LHVersoHTMLDisplayerViewController.h"
#include "documents/MarkdownDocument.h"
#include "documents/MarkdownDocumentWindowController.h"
#include "documents/MediaPlayerDocument.h"
#include "documents/PDFDocumentWindowController.h"
#include "documents/PDFNSDocument.h"
#include "documents/PDFViewWithTouchBar.h"
#include "documents/TextDocument.h"
#include "documents/TextDocumentWindowController.h"

#include "platform/desktop/Alert.h"
#include "platform/text/RichTextPackage.h"

#include "support/DocumentFixtures.h"
#include "support/FolderFixtures.h"
#include "support/Wait.h"

#include "PDFFixtures.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QMainWindow>
#include <QPrinter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QWheelEvent>

using namespace std::chrono_literals;

namespace {

// Short, so that "twice the delay" is short too.
constexpr std::chrono::milliseconds AutosaveDelay = 200ms;

} // namespace

// Each row writes one file, notes its state and opens it in a real window. It then checks for
// traces of editing twice, once after leaving the document alone and once after lookAround() has
// handled it as a reader would. The short autosave delay set by registerClass() lets a wrongly
// scheduled save happen within the wait.
class TestOpenedUnedited : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void openedAndLookedAtStaysUnedited_data();
    void openedAndLookedAtStaysUnedited();

private:
    void lookAround(BaseDocumentWindowController *controller);
    template<class T>
    void registerClass(const QString &name, const QStringList &types,
                       DocumentController::Role role);

    // Stands in for the home folder during the whole run, unlike m_dir, which is new for every
    // row.
    QTemporaryDir m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DocumentController> m_controller;
    // Texts of all alerts shown during a row; a single entry fails it.
    QStringList m_alerts;
};

void TestOpenedUnedited::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Set before any controller exists, so that paths derived from the home folder lead into the
    // temporary one.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    QStandardPaths::setTestModeEnabled(true);
}

// T needs a default constructor and setAutosaveDelay(). The delay is set inside the factory, so a
// document already has it when the controller receives it and before its file is read.
template<class T>
void TestOpenedUnedited::registerClass(const QString &name, const QStringList &types,
                                       DocumentController::Role role)
{
    m_controller->registerDocumentClass(name, types, role, [] {
        auto *document = new T;
        document->setAutosaveDelay(AutosaveDelay);
        return document;
    });
}

void TestOpenedUnedited::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_alerts.clear();
    // What the second button does depends on the alert, but the answer hardly matters here: the
    // recorded text alone makes verifyUnedited() fail.
    platform::Alert::setResponder([this](const platform::Alert &alert) {
        m_alerts.append(alert.messageText());
        return int(platform::Alert::SecondButtonReturn);
    });
    m_controller = std::make_unique<DocumentController>();
    using Role = DocumentController::Role;
    registerClass<MediaPlayerDocument>(QStringLiteral("MediaPlayerDocument"),
                                       MediaPlayerDocument::readableTypes(), Role::Viewer);
    registerClass<TextDocument>(QStringLiteral("TextDocument"), TextDocument::readableTypes(),
                                Role::Editor);
    registerClass<ImageDocument>(QStringLiteral("ImageDocument"), ImageDocument::readableTypes(),
                                 Role::Editor);
    registerClass<MarkdownDocument>(QStringLiteral("MarkdownDocument"),
                                    MarkdownDocument::readableTypes(), Role::Editor);
    registerClass<PDFNSDocument>(QStringLiteral("PDFNSDocument"), PDFNSDocument::readableTypes(),
                                 Role::Viewer);
}

void TestOpenedUnedited::cleanup()
{
    // The order counts: documents go first, while the responder can still answer them and their
    // files still exist; the versions folder and the row's own folder follow once no document is
    // left to write there.
    m_controller.reset();
    platform::Alert::setResponder({});
    // The next row demands a missing or empty versions folder, so a version kept by this row must
    // not stay behind.
    QDir(DocumentVersions::versionsFolder()).removeRecursively();
    m_dir.reset();
}

// What a reader does: the window made larger, every view scrolled, zoomed in and out where the
// window zooms, the document printed where it prints, the text clicked into and selected.
void TestOpenedUnedited::lookAround(BaseDocumentWindowController *controller)
{
    QMainWindow *window = controller->window();
    // Grown from its present size, so the resize is a real change and the views are laid out anew.
    window->resize(window->size() + QSize(160, 120));
    for (QAbstractScrollArea *area : window->findChildren<QAbstractScrollArea *>()) {
        QWidget *viewport = area->viewport();
        const QPointF at = QRectF(viewport->rect()).center();
        // A usual wheel step is 120 units, so -240 turns the wheel two steps down. The event is
        // sent synchronously, which is why it can live on the stack.
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -240), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    }
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    // Goes beside the opened file under a name no row uses, so printing cannot change the file
    // being watched.
    printer.setOutputFileName(m_dir->filePath(QStringLiteral("printed.pdf")));
    // The branches cover windows that zoom, print or hold text. The media player matches none of
    // them and is only resized and scrolled.
    if (auto *image = qobject_cast<ImageDocumentWindowController *>(controller)) {
        // Triggered through the toolbar's actions, as a reader would do it. The zoom belongs to
        // the view and must not count as a change to the picture.
        image->zoomInToolbarItem()->trigger();
        image->zoomOutToolbarItem()->trigger();
        image->zoomToActualSizeToolbarItem()->trigger();
        // A failed check leaves only this method, so the caller has to ask whether the test has
        // failed.
        QVERIFY(image->printImageWithPrinter(&printer));
    } else if (auto *pdf = qobject_cast<PDFDocumentWindowController *>(controller)) {
        pdf->zoomInToolbarItem()->trigger();
        pdf->zoomOutToolbarItem()->trigger();
        pdf->pdfView()->printWithPrinter(&printer);
    } else if (auto *markdown = qobject_cast<MarkdownDocumentWindowController *>(controller)) {
        markdown->htmlDisplayViewController()->printWithPrinter(&printer);
    } else if (auto *text = qobject_cast<TextDocumentWindowController *>(controller)) {
        // The cursor placed in the text, then all of it selected: the bars above follow it.
        auto *view = qobject_cast<QAbstractScrollArea *>(text->textView());
        QVERIFY(view);
        // The click goes to the viewport, which receives a scroll area's mouse events, while the
        // key below goes to the view itself, which holds the focus.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(30, 8));
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    }
}

void TestOpenedUnedited::openedAndLookedAtStaysUnedited_data()
{
    QTest::addColumn<QString>("name");
    // Empty for the RTFD, PNG and PDF rows, whose files the test builds itself.
    QTest::addColumn<QByteArray>("bytes");
    // Two hundred lines give the wheel event something to scroll.
    QTest::newRow("plain text, longer than the window")
        << "notes.txt" << QByteArray("A line of text.\n").repeated(200);
    QTest::newRow("CSV") << "table.csv" << QByteArray("name,count\napples,3\npears,5\n");
    QTest::newRow("RTF with a table and a font table") << "table.rtf" << fixtures::TableRTF;
    // The likeliest row to bring up a question about lost parts; merely opening and reading must
    // not ask it.
    QTest::newRow("RTF with parts the editor drops") << "lossy.rtf" << fixtures::LossyRTF;
    QTest::newRow("RTFD with a picture") << "package.rtfd" << QByteArray();
    QTest::newRow("Markdown") << "readme.md" << QByteArray("# Title\n\nSome *words*.\n");
    QTest::newRow("PNG") << "picture.png" << QByteArray();
    QTest::newRow("PDF") << "pages.pdf" << QByteArray();
    QTest::newRow("WAV") << "sound.wav" << fixtures::silentWave();
}

void TestOpenedUnedited::openedAndLookedAtStaysUnedited()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    const QString path = m_dir->filePath(name);
    if (name.endsWith(QLatin1String(".rtfd"))) {
        // Text and a picture, which the view loads as it lays the text out.
        QTextDocument text;
        text.setPlainText(QStringLiteral("In a package, with a picture: "));
        QImage picture(24, 16, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        // Registered under the same name that the image format uses below; that name is what ties
        // the inserted image to its data.
        text.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("picture.png")),
                         picture);
        QTextImageFormat format;
        format.setName(QStringLiteral("picture.png"));
        QTextCursor cursor(&text);
        cursor.movePosition(QTextCursor::End);
        cursor.insertImage(format);
        QCOMPARE(platform::writeRTFD(text, path), 0);
        // The text and the picture. With only one file the package would have lost its picture,
        // and the row would no longer test loading one.
        QCOMPARE(QDir(path).entryList(QDir::Files).size(), 2);
    } else if (name.endsWith(QLatin1String(".png"))) {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(QColor(40, 110, 200));
        QVERIFY(image.save(path, "PNG"));
    } else if (name.endsWith(QLatin1String(".pdf"))) {
        QVERIFY(pdffixtures::writeThreePages(path));
    } else {
        QVERIFY(fixtures::writeFile(path, bytes));
    }
    // Comes before the state is taken, so whatever it does to the file belongs to the starting
    // point and is not mistaken for a write.
    QVERIFY(fixtures::ageFile(path));
    const fixtures::FileState before = fixtures::stateOfFile(path);

    Document *document = nullptr;
    m_controller->openDocumentWithContentsOfURL(
        QUrl::fromLocalFile(path), true,
        [&](Document *opened, bool, const platform::Error &) { document = opened; });
    QVERIFY(document);
    // Becomes null if the document is deleted during a wait, which the checks below report instead
    // of following a dangling pointer.
    QPointer<Document> guard(document);
    BaseDocumentWindowController *controller = document->windowControllers().value(0);
    QVERIFY(controller);
    QPointer<QMainWindow> window = controller->window();
    // Laying out and painting the views may itself touch a document, so the wait starts only once
    // the window is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(window));

    // Looked at for twice the autosave delay; a mark or a write ends the wait sooner.
    const auto leaveAlone = [&] {
        QElapsedTimer looked;
        looked.start();
        // The result is not used: whichever condition ended the wait, verifyUnedited() finds the
        // reason. With a delay of 200 ms an undisturbed look lasts 400 ms.
        fixtures::waitUntil([&] {
            // The null tests stand before the calls through guard and window, so a vanished
            // document ends the wait without being dereferenced.
            return looked.elapsed() >= 2 * AutosaveDelay.count() || !guard || !window ||
                guard->isDocumentEdited() || window->isWindowModified() ||
                fixtures::stateOfFile(path) != before;
        });
    };
    const auto verifyUnedited = [&](const char *after) {
        // Must stay first, as the checks after it go through both pointers. A failure in this
        // lambda returns from the lambda alone, and the test body goes on.
        QVERIFY2(guard && window, after);
        QVERIFY2(document->changeCount() == 0, after);
        QVERIFY2(!document->isDocumentEdited(), after);
        QVERIFY2(!window->isWindowModified(), after);
        // A save that has begun but not yet reached the file would leave the file's state
        // unchanged, so it is looked for separately.
        QVERIFY2(!document->hasSaveInProgress(), after);
        QVERIFY2(m_alerts.isEmpty(), qPrintable(m_alerts.join(QLatin1Char('\n'))));
        QVERIFY2(fixtures::stateOfFile(path) == before, after);
        // The folder may be missing altogether, which also means that no version was kept.
        QVERIFY2(!QFileInfo::exists(DocumentVersions::versionsFolder()) ||
                     QDir(DocumentVersions::versionsFolder())
                         .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                         .isEmpty(),
                 after);
    };
    leaveAlone();
    verifyUnedited("after opening");
    // Stops here so that lookAround() does not work on a document that may be gone, and a fault of
    // opening is not reported again as one of handling.
    if (QTest::currentTestFailed())
        return;

    lookAround(controller);
    if (QTest::currentTestFailed())
        return;
    // A second full wait, since an autosave set off by the handling would come only after its
    // delay.
    leaveAlone();
    verifyUnedited("after resizing, scrolling, zooming and printing");
}

QTEST_MAIN(TestOpenedUnedited)
#include "tst_openedunedited.moc"

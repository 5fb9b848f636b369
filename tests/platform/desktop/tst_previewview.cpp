// The preview view on files of every kind it shows but PDF, audio and video
// (tst_previewview_players), and on damaged files of each kind, which must show the type icon and
// never crash.
#include "PreviewFiles.h"
#include "support/PdfPageTrees.h"
#include "support/ThumbnailFixtures.h"

#include <QApplication>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QtEndian>

using platform::PreviewView;
using Kind = PreviewView::ContentKind;

using namespace previewfiles;

namespace {

// An 80 × 40 JPEG, red on its left half and blue on its right, tagged to be turned a quarter
// clockwise: upright it is 40 × 80, red above blue.
QByteArray rotatedJpegBytes()
{
    return fixtures::withExifOrientation(fixtures::encode(fixtures::twoColourImage(80, 40), "JPEG"),
                                         6);
}

QByteArray psdBytes()
{
    return fixtures::psdOf(fixtures::twoColourImage(64, 48), fixtures::PsdMode::Rgb);
}

QByteArray jp2Bytes()
{
    return fixtures::jpeg2000Of(fixtures::twoColourImage(64, 48), true);
}

} // namespace

class tst_PreviewView : public QObject
{
    Q_OBJECT

private:
    // Needs the directory made by init(). A second write under the same name replaces the first
    // file, which refreshReadsTheFileAgain relies on.
    QString write(const QString &name, const QByteArray &bytes)
    {
        return writeFile(*m_dir, name, bytes);
    }

    std::unique_ptr<QTemporaryDir> m_dir;

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void showsEachKind_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Kind>("kind");
        QTest::newRow("png") << "picture.png" << pngBytes({64, 48}, Qt::green) << Kind::Image;
        QTest::newRow("jpeg") << "photo.jpg" << rotatedJpegBytes() << Kind::Image;
        QTest::newRow("photoshop") << "layers.psd" << psdBytes() << Kind::Image;
        QTest::newRow("jpeg 2000") << "scan.jp2" << jp2Bytes() << Kind::Image;
        QTest::newRow("svg") << "drawing.svg" << svgBytes() << Kind::Svg;
        // Characters outside ASCII, encoded explicitly, so that the row covers UTF-8 and not just
        // plain bytes.
        QTest::newRow("text") << "notes.txt" << QStringLiteral("Grüße, 世界\n").toUtf8()
                              << Kind::Text;
        QTest::newRow("markdown") << "readme.md" << QByteArray("# Title\n\nSome *text*.\n")
                                  << Kind::Markdown;
        QTest::newRow("binary") << "blob" << binaryBytes() << Kind::Icon;
    }

    void showsEachKind()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(Kind, kind);
        // Guards the fixtures: if an encoder gave no bytes, the view would show the icon and the
        // failure would look like one of the preview.
        QVERIFY(!bytes.isEmpty());
        const auto view = showFile(write(name, bytes));
        QCOMPARE(view->contentKind(), kind);
    }

    // Each row keeps a file name whose ending promises a certain kind while the bytes fail to
    // deliver it. The view must therefore not settle on a kind by the name alone.
    void damagedFilesShowTheIcon_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray png = pngBytes({64, 48}, Qt::green);
        const QByteArray jpeg = rotatedJpegBytes();
        const QByteArray pdf = pdfBytes(1);
        QTest::newRow("png cut short") << "picture.png" << png.left(png.size() / 2);
        QTest::newRow("jpeg cut short") << "photo.jpg" << jpeg.left(120);
        QTest::newRow("photoshop cut short") << "layers.psd" << fixtures::truncated(psdBytes());
        QTest::newRow("jpeg 2000 corrupted") << "scan.jp2" << fixtures::corrupted(jp2Bytes());
        QTest::newRow("pdf cut short") << "document.pdf" << pdf.left(60);
        // The header is that of a PDF but no object follows. The escape \x02 ends before the g,
        // which is not a hexadecimal digit.
        QTest::newRow("pdf garbage") << "document.pdf" << QByteArray("%PDF-1.4\n\x01\x02garbage");
        // A page tree that leads back to itself would keep a reader that follows it blindly going
        // for ever; the row passes only if loading comes to an end.
        QTest::newRow("pdf page tree holding itself")
            << "document.pdf" << fixtures::selfHoldingPdf();
        QTest::newRow("pdf page nodes holding each other")
            << "document.pdf" << fixtures::twoNodeLoopPdf();
        QTest::newRow("svg not xml") << "drawing.svg" << QByteArray("<svg><rect width=");
        // Byte E9 is é in Latin-1. In UTF-8 it opens a sequence of three bytes, and the space
        // after it cannot continue one, so the text is invalid.
        QTest::newRow("text not utf-8") << "notes.txt" << QByteArray("caf\xe9 au lait\n");
        // The length is given because the constructor would otherwise stop at the NUL: 3 letters,
        // the NUL and 3 letters make 7. In the next row "# a", the NUL and b make 5.
        QTest::newRow("text with nul") << "notes.txt" << QByteArray("abc\0def", 7);
        QTest::newRow("markdown with nul") << "readme.md" << QByteArray("# a\0b", 5);
        QTest::newRow("empty png") << "picture.png" << QByteArray();
    }

    void damagedFilesShowTheIcon()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const auto view = showFile(write(name, bytes));
        QCOMPARE(view->contentKind(), Kind::Icon);
        auto *nameLabel = view->findChild<QLabel *>(QStringLiteral("nameLabel"));
        QVERIFY(nameLabel);
        // The icon page must still name the file, so that a damaged one can be recognised.
        QCOMPARE(nameLabel->text(), name);
    }

    void iconShowsTheFacts()
    {
        const auto view = showFile(write(QStringLiteral("blob"), binaryBytes()));
        QCOMPARE(view->contentKind(), Kind::Icon);
        auto *icon = view->findChild<QLabel *>(QStringLiteral("iconLabel"));
        QVERIFY(icon);
        QVERIFY(!icon->pixmap().isNull());
        auto *size = view->findChild<QLabel *>(QStringLiteral("sizeLabel"));
        QVERIFY(size);
        // Looks for the digits only, so the check does not depend on the wording around them; the
        // label's text is printed if it fails.
        QVERIFY2(size->text().contains(QLatin1String("256")), qPrintable(size->text()));
        QVERIFY(view->findChild<QLabel *>(QStringLiteral("modifiedLabel")));
    }

    // A text with nothing to read shows the icon and its facts, not a blank page.
    void textWithNothingToReadShowsTheIcon_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty text") << "notes.txt" << QByteArray();
        // Whitespace only, 5 bytes: a space, a line feed, a tab and two line feeds. The file is
        // not empty, yet there is nothing in it to read.
        QTest::newRow("blank lines") << "notes.txt" << QByteArray(" \n\t\n\n");
        QTest::newRow("empty markdown") << "readme.md" << QByteArray();
    }

    void textWithNothingToReadShowsTheIcon()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const auto view = showFile(write(name, bytes));
        QCOMPARE(view->contentKind(), Kind::Icon);
        // The text view must not exist at all, not merely be hidden behind the icon.
        QVERIFY(!view->findChild<QTextBrowser *>());
        auto *icon = view->findChild<QLabel *>(QStringLiteral("iconLabel"));
        QVERIFY(icon);
        QVERIFY(!icon->pixmap().isNull());
        auto *nameLabel = view->findChild<QLabel *>(QStringLiteral("nameLabel"));
        QVERIFY(nameLabel);
        QCOMPARE(nameLabel->text(), name);
        auto *kind = view->findChild<QLabel *>(QStringLiteral("kindLabel"));
        QVERIFY(kind);
        QVERIFY(!kind->text().isEmpty());
        auto *size = view->findChild<QLabel *>(QStringLiteral("sizeLabel"));
        QVERIFY(size);
        // The size is that of the file and not of its readable text: "0 bytes" for the empty rows
        // and "5 bytes" for the blank lines.
        QVERIFY2(size->text().contains(QString::number(bytes.size()) + QLatin1String(" bytes")),
                 qPrintable(size->text()));
        QVERIFY(view->findChild<QLabel *>(QStringLiteral("modifiedLabel")));
    }

    void pictureIsTurnedUpright()
    {
        const auto view = showFile(write(QStringLiteral("photo.jpg"), rotatedJpegBytes()));
        QCOMPARE(view->contentKind(), Kind::Image);
        auto *canvas = view->findChild<QWidget *>(QStringLiteral("previewImage"));
        QVERIFY(canvas);
        // Takes the pixels as the widget paints them, so the turn is tested on the screen result
        // and not on the decoded image.
        const QImage shot = canvas->grab().toImage();
        const QPoint centre(shot.width() / 2, shot.height() / 2);
        // Wide limits, because JPEG is lossy and does not give back pure red or blue.
        const auto isRed = [](QRgb c) { return qRed(c) > 200 && qBlue(c) < 80; };
        const auto isBlue = [](QRgb c) { return qBlue(c) > 200 && qRed(c) < 80; };
        // 40 × 80 upright, drawn at its own size in the middle: red above, blue below, and the
        // view's background beside it.
        QVERIFY(isRed(shot.pixel(centre + QPoint(0, -20))));
        QVERIFY(isBlue(shot.pixel(centre + QPoint(0, 20))));
        // The upright picture reaches 20 to either side of the centre, so 30 to the left is
        // outside it. Unturned it would reach 40, and this point would be red.
        const QRgb beside = shot.pixel(centre + QPoint(-30, 0));
        QVERIFY(!isRed(beside) && !isBlue(beside));
    }

    // A picture is decoded to fit the view on both sides, so that it is painted as it is.
    void pictureIsDecodedToFitTheView_data()
    {
        QTest::addColumn<QSize>("viewSize");
        QTest::addColumn<QSize>("pictureSize");
        QTest::addColumn<QSize>("decodedSize");
        // The smaller of the two ratios decides: 600/3000 is 0.2 and 1200/1500 is 0.8, so 3000 ×
        // 1500 becomes 600 × 300. The next row is the same with the sides exchanged.
        QTest::newRow("wide picture, tall view")
            << QSize(600, 1200) << QSize(3000, 1500) << QSize(600, 300);
        QTest::newRow("tall picture, wide view")
            << QSize(1200, 600) << QSize(1500, 3000) << QSize(300, 600);
        // The view would allow three times the size, but a picture is not enlarged when decoded.
        QTest::newRow("small picture kept")
            << QSize(600, 600) << QSize(200, 100) << QSize(200, 100);
    }

    void pictureIsDecodedToFitTheView()
    {
        QFETCH(QSize, viewSize);
        QFETCH(QSize, pictureSize);
        QFETCH(QSize, decodedSize);
        PreviewView view;
        // The size is set before the item, because the picture is decoded for the size the view
        // has.
        view.resize(viewSize);
        view.show();
        view.setPreviewItem(QUrl::fromLocalFile(
            write(QStringLiteral("picture.png"), pngBytes(pictureSize, Qt::green))));
        QVERIFY(fixtures::waitUntil([&view] { return view.contentKind() == Kind::Image; }));
        auto *canvas = view.findChild<QWidget *>(QStringLiteral("previewImage"));
        QVERIFY(canvas);
        // The canvas reports the size of the decoded picture in this property, which need not be
        // the size of the widget.
        QCOMPARE(canvas->property("imageSize").toSize(), decodedSize);
    }

    void pictureIsDecodedAgainWhenTheViewGrows()
    {
        const auto view =
            showFile(write(QStringLiteral("wide.png"), pngBytes({3000, 1500}, Qt::green)));
        QCOMPARE(view->contentKind(), Kind::Image);
        auto *canvas = view->findChild<QWidget *>(QStringLiteral("previewImage"));
        QVERIFY(canvas);
        // Decoded for the view of 300, within the smallest decoding size.
        QCOMPARE(canvas->property("imageSize").toSize(), QSize(512, 256));
        // The view now asks for more than the 512 available. The ratios are 1000/3000 and
        // 800/1500; the first is smaller, so the new size is 1000 × 500.
        view->resize(1000, 800);
        QVERIFY(fixtures::waitUntil(
            [canvas] { return canvas->property("imageSize").toSize() == QSize(1000, 500); }));
        // The sharper picture goes into the same canvas; the widget is not replaced, so the
        // pointer taken earlier remains valid for the checks.
        QCOMPARE(view->findChild<QWidget *>(QStringLiteral("previewImage")), canvas);
        // Shrinking keeps the sharper picture.
        view->resize(300, 300);
        QCOMPARE(canvas->property("imageSize").toSize(), QSize(1000, 500));
    }

    void pictureIsPaintedAfterLoading()
    {
        PreviewView view;
        view.resize(300, 300);
        view.show();
        // Both spies are attached before the item is set, so that no signal can be missed.
        QSignalSpy loaded(&view, &PreviewView::previewLoaded);
        QSignalSpy painted(&view, &PreviewView::previewPainted);
        view.setPreviewItem(
            QUrl::fromLocalFile(write(QStringLiteral("a.png"), pngBytes({64, 48}, Qt::red))));
        // Painting needs the event loop, which this macro runs while it polls; 30000 ms is only
        // the limit. Loading comes before painting, so its count can be read without another wait.
        QTRY_COMPARE_WITH_TIMEOUT(painted.count(), 1, 30000);
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(loaded.first().first().value<Kind>(), Kind::Image);
    }

    void textShowsItsCharacters()
    {
        const QString text = QStringLiteral("Grüße, 世界 — naïve\n");
        const auto view = showFile(write(QStringLiteral("notes.txt"), text.toUtf8()));
        auto *browser = view->findChild<QTextBrowser *>();
        QVERIFY(browser);
        QCOMPARE(browser->toPlainText(), text);
    }

    void markdownIsRenderedWithoutOutsideResources()
    {
        // The picture really lies beside the document. If its resource is null below, it was
        // refused and not simply missing.
        write(QStringLiteral("pic.png"), pngBytes({16, 16}, Qt::red));
        const auto view = showFile(write(QStringLiteral("readme.md"),
                                         "# Title\n\nSome *text* ![pic](pic.png) "
                                         "![remote](http://127.0.0.1:9/x.png)\n"));
        QCOMPARE(view->contentKind(), Kind::Markdown);
        auto *browser = view->findChild<QTextBrowser *>();
        QVERIFY(browser);
        const QTextBlock first = browser->document()->firstBlock();
        // The heading mark has become formatting: the block holds only "Title", and the level is
        // kept in the block format.
        QCOMPARE(first.text(), QStringLiteral("Title"));
        QCOMPARE(first.blockFormat().headingLevel(), 1);
        QVERIFY(!browser->toPlainText().contains(QLatin1Char('#')));
        for (const char *name : {"pic.png", "http://127.0.0.1:9/x.png"}) {
            // resource() does more than look in a cache: for a name not yet loaded it asks the
            // browser to load it. A null result thus means that the browser declines to, for the
            // local file as well as for the remote one.
            const QVariant image = browser->document()->resource(QTextDocument::ImageResource,
                                                                 QUrl(QString::fromLatin1(name)));
            QVERIFY2(image.isNull(), name);
        }
    }

    void largeTextShowsItsBeginning()
    {
        // One ASCII byte first, so that the two-byte characters straddle the cut.
        QByteArray bytes = "a";
        const QByteArray e = QStringLiteral("é").toUtf8();
        // With the leading a, each é begins at an odd offset: bytes 1 and 2, 3 and 4, and so on. A
        // cut after an even number of bytes therefore falls inside a character.
        while (bytes.size() < 1024 * 1024)
            bytes += e;
        const auto view = showFile(write(QStringLiteral("big.txt"), bytes));
        QCOMPARE(view->contentKind(), Kind::Text);
        const QString shown = view->findChild<QTextBrowser *>()->toPlainText();
        QVERIFY(shown.startsWith(QStringLiteral("aéé")));
        // The whole file would be 524289 characters, so staying under 307200 proves that only a
        // part is shown.
        QVERIFY(shown.size() < 300 * 1024);
        // A half character at the cut would be decoded as the replacement character; it has to be
        // left out instead.
        QVERIFY(!shown.contains(QChar::ReplacementCharacter));
    }

    void noItemShowsNothing()
    {
        const QString path = write(QStringLiteral("notes.txt"), "hello");
        const auto view = showFile(path);
        QCOMPARE(view->contentKind(), Kind::Text);
        // A null item empties the view at once: the checks follow without the event loop running,
        // so the text browser has to be gone by the time this call returns.
        view->setPreviewItem(platform::PreviewItemPtr());
        QCOMPARE(view->contentKind(), Kind::None);
        QVERIFY(!view->findChild<QTextBrowser *>());
        QVERIFY(!view->previewItem());
    }

    void laterItemWins()
    {
        const QString pdf = write(QStringLiteral("document.pdf"), pdfBytes(40));
        const QString text = write(QStringLiteral("notes.txt"), "second");
        PreviewView view;
        view.resize(300, 300);
        view.show();
        QSignalSpy loaded(&view, &PreviewView::previewLoaded);
        view.setPreviewItem(QUrl::fromLocalFile(pdf));
        // Set without returning to the event loop in between, so the second item replaces the
        // first before a queued result of the first could be delivered.
        view.setPreviewItem(QUrl::fromLocalFile(text));
        QVERIFY(fixtures::waitUntil([&view] { return view.contentKind() == Kind::Text; }));
        // The first file's result, whenever it comes, is dropped: a third file shown after it
        // is what stays.
        const QString third = write(QStringLiteral("third.txt"), "third");
        view.setPreviewItem(QUrl::fromLocalFile(third));
        QVERIFY(fixtures::waitUntil([&view] { return view.contentKind() == Kind::Text; }));
        // The signal carries the kind that was loaded. A result of the PDF let through late would
        // be recorded here with a kind other than text, even if the view had since moved on.
        for (const QList<QVariant> &signal : loaded)
            QCOMPARE(signal.first().value<Kind>(), Kind::Text);
    }

    void refreshReadsTheFileAgain()
    {
        const QString path = write(QStringLiteral("notes.txt"), "before");
        const auto view = showFile(path);
        QCOMPARE(view->findChild<QTextBrowser *>()->toPlainText(), QStringLiteral("before"));
        // The path stays the same and only the content differs, so the view cannot tell from its
        // item that anything has changed.
        write(QStringLiteral("notes.txt"), "after");
        view->refreshPreviewItem();
        // The browser is looked up afresh on each poll, because the refresh may replace it, and
        // there may be none for a moment.
        QVERIFY(fixtures::waitUntil([&view] {
            auto *browser = view->findChild<QTextBrowser *>();
            return browser && browser->toPlainText() == QLatin1String("after");
        }));
    }

    void rightClickShowsTheViewsMenu_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text") << "notes.txt" << QByteArray("some text");
        QTest::newRow("picture") << "a.png" << pngBytes({64, 48}, Qt::red);
        QTest::newRow("icon") << "blob" << binaryBytes();
    }

    // The click goes to the child under the pointer, as a real one would, and not to the view. A
    // text browser has a context menu of its own, which must not appear in place of the one set on
    // the view.
    void rightClickShowsTheViewsMenu()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const auto view = showFile(write(name, bytes));
        QMenu menu;
        menu.addAction(QStringLiteral("Compact Preview"));
        view->setMenu(&menu);
        QSignalSpy shown(&menu, &QMenu::aboutToShow);
        // The deepest widget under the middle of the view: the text view's viewport, the picture,
        // the icon's labels.
        QWidget *target = view->childAt(view->rect().center());
        QVERIFY(target);
        // The event needs the point in the coordinates of the widget that receives it, and also on
        // the screen.
        const QPoint at = target->mapFrom(view.get(), view->rect().center());
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        // sendEvent() delivers directly, and the count is read right after it. The menu must thus
        // open without blocking, or the test would hang here.
        QApplication::sendEvent(target, &click);
        QCOMPARE(shown.count(), 1);
        menu.hide();
    }

    void closingTheWindow_data()
    {
        QTest::addColumn<bool>("closeWithWindow");
        QTest::newRow("closes with it") << true;
        QTest::newRow("stays") << false;
    }

    void closingTheWindow()
    {
        QFETCH(bool, closeWithWindow);
        QWidget window;
        // Owned by the window and destroyed with it at the end of the test, hence the plain new.
        auto *view = new PreviewView(PreviewView::Style::Normal, &window);
        view->setShouldCloseWithWindow(closeWithWindow);
        window.resize(300, 300);
        window.show();
        view->setPreviewItem(QUrl::fromLocalFile(write(QStringLiteral("notes.txt"), "hi")));
        QVERIFY(fixtures::waitUntil([view] { return view->contentKind() == Kind::Text; }));
        // Without the delete-on-close attribute, closing only hides the window, so the view still
        // exists and can be asked what it shows.
        window.close();
        // One comparison serves both rows: the item must be null exactly when the view was told to
        // close with its window.
        QCOMPARE(view->previewItem() == nullptr, closeWithWindow);
        QCOMPARE(view->contentKind(), closeWithWindow ? Kind::None : Kind::Text);
    }
};

QTEST_MAIN(tst_PreviewView)
#include "tst_previewview.moc"

// The PDF window: opens with the thumbnails hidden on the first page, the divider's limits and
// thumbnails that grow with their pane, paging and zoom items that disable at the ends, the
// thumbnails item and the sidebar command in step, thumbnails that page the view and follow it,
// every thumbnail row painted on the list's background, turned pages shown turned, and printing
// with pages turned to the paper.
#include "PDFFixtures.h"

#include "documents/DocumentController.h"
#include "documents/DocumentVersions.h"
#include "documents/PDFDocumentWindowController.h"
#include "documents/PDFNSDocument.h"
#include "documents/PDFThumbnailView.h"
#include "documents/PDFViewWithTouchBar.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"

#include "support/Wait.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPdfDocument>
#include <QPrinter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// What a drag of a splitter handle calls.
class DraggedSplitter : public QSplitter
{
public:
    using QSplitter::moveSplitter;
};

// Each test opens one of two shared fixture files through openWindow(), drives the window's
// actions, and reads the result back from the page view, the thumbnails and the toolbar items. The
// controller is rebuilt around every test, while the fixture files are written once, so a test may
// turn pages in memory but must leave the files on disk as they are for the tests after it.
class TestPDFDocumentWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void opensOnTheFirstPageWithoutThumbnails_data();
    void opensOnTheFirstPageWithoutThumbnails();
    void dividerStaysWithinItsLimits_data();
    void dividerStaysWithinItsLimits();
    void pagingItemsDisableAtTheEnds();
    void zoomItemsDisableAtTheLimits();
    void thumbnailsItemAndSidebarCommandStayInStep_data();
    void thumbnailsItemAndSidebarCommandStayInStep();
    void thumbnailsPageTheViewAndFollowIt();
    void thumbnailRowsArePaintedOnTheListBackground();
    void turnedPageIsShownTurned();
    void printingTurnsPagesToThePaper();
    void revertShowsTheFileAgain();

private:
    // Returns null when the document, its window or its page sizes don't arrive, so callers check
    // the result before using it.
    PDFDocumentWindowController *openWindow(const QString &name = QStringLiteral("plain.pdf"));

    QTemporaryDir m_home;
    QTemporaryDir m_fixtures;
    std::unique_ptr<DocumentController> m_controller;
    // Not owned here: the pointer clears itself when the document is destroyed, so nothing dangles
    // once cleanup() has dropped the controller. openWindow() sets it anew each time.
    QPointer<PDFNSDocument> m_document;
};

void TestPDFDocumentWindow::initTestCase()
{
    QVERIFY(m_home.isValid());
    // HOME and the standard paths are redirected before any document opens, so what the tests
    // store lands in test locations.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    QStandardPaths::setTestModeEnabled(true);
    platform::setBeepHandlerForTesting([] {});
    QVERIFY(pdffixtures::writeThreePages(m_fixtures.filePath(QStringLiteral("plain.pdf"))));
    // Made from plain.pdf, so it has to come after the line that writes that file.
    QVERIFY(pdffixtures::encrypt(m_fixtures.filePath(QStringLiteral("plain.pdf")),
                                 m_fixtures.filePath(QStringLiteral("encrypted.pdf"))));
    // Gives the same password whatever file is asked about. It is set once for the whole run and,
    // unlike the alert responder, cleanup() doesn't clear it.
    PDFNSDocument::setPasswordProvider([](const QString &) { return pdffixtures::UserPassword; });
}

void TestPDFDocumentWindow::init()
{
    // Answers every alert with its second button, so no test waits for a click. It is set again
    // for each test because cleanup() clears it.
    platform::Alert::setResponder(
        [](const platform::Alert &) { return int(platform::Alert::SecondButtonReturn); });
    m_controller = std::make_unique<DocumentController>();
    // The registration belongs to the controller made just above, so it is repeated for each test.
    m_controller->registerDocumentClass(
        QStringLiteral("PDFNSDocument"), PDFNSDocument::readableTypes(),
        DocumentController::Role::Viewer, [] { return new PDFNSDocument; });
}

void TestPDFDocumentWindow::cleanup()
{
    // The controller goes first, while the responder is still set, so an alert raised as it closes
    // down would still be answered. The versions folder is removed last, so no saved version
    // carries over into the next test.
    m_controller.reset();
    platform::Alert::setResponder({});
    QDir(DocumentVersions::versionsFolder()).removeRecursively();
}

PDFDocumentWindowController *TestPDFDocumentWindow::openWindow(const QString &name)
{
    // Stays null if the open fails. The handler below writes this local by reference and the value
    // is read right after the call, so the handler has to run before
    // openDocumentWithContentsOfURL() returns.
    Document *opened = nullptr;
    m_controller->openDocumentWithContentsOfURL(
        QUrl::fromLocalFile(m_fixtures.filePath(name)), true,
        [&](Document *document, bool, const platform::Error &) { opened = document; });
    m_document = qobject_cast<PDFNSDocument *>(opened);
    if (!m_document)
        return nullptr;
    // value(0) gives null for an empty list, so a document without a window ends as a null result
    // here.
    auto *window =
        qobject_cast<PDFDocumentWindowController *>(m_document->windowControllers().value(0));
    // Page rectangles and paging depend on the page sizes, which may arrive after the window does.
    // Waiting here spares each test from doing so; running out of time counts as a failure to
    // open.
    if (window && !fixtures::waitUntil([&] { return window->pdfView()->hasPageSizes(); }))
        return nullptr;
    return window;
}

void TestPDFDocumentWindow::opensOnTheFirstPageWithoutThumbnails_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "plain.pdf";
    // The pages render with the password the document was opened with.
    QTest::newRow("encrypted") << "encrypted.pdf";
}

void TestPDFDocumentWindow::opensOnTheFirstPageWithoutThumbnails()
{
    QFETCH(QString, name);
    PDFDocumentWindowController *window = openWindow(name);
    QVERIFY(window);
    QVERIFY(window->window()->isVisible());
    QVERIFY(!window->isSidebarVisible());
    QVERIFY(!window->thumbnailsToolbarItem()->isChecked());
    QCOMPARE(window->pdfView()->currentPage(), 0);
    QCOMPARE(window->pdfView()->verticalScrollBar()->value(), 0);
    // The first page is painted, from its top.
    QSignalSpy painted(window->pdfView(), &PDFViewWithTouchBar::pagePainted);
    // The window may have painted before the spy was attached, so a new paint is asked for. The
    // spy then has to hold a signal whose whole argument list is the page index 0.
    window->pdfView()->viewport()->update();
    QVERIFY(fixtures::waitUntil([&] { return painted.contains(QVariantList {0}); }));
    QVERIFY(window->pdfView()->pageRect(0).top() <= PDFViewWithTouchBar::PageSpacing);
}

// The expected widths put the pane's limits at 105 and 305: a proposal of 40 is raised to 105, 200
// is kept, and 500 is cut to 305.
void TestPDFDocumentWindow::dividerStaysWithinItsLimits_data()
{
    QTest::addColumn<int>("proposed");
    QTest::addColumn<int>("width");
    QTest::newRow("too narrow") << 40 << 105;
    QTest::newRow("within") << 200 << 200;
    QTest::newRow("too wide") << 500 << 305;
}

void TestPDFDocumentWindow::dividerStaysWithinItsLimits()
{
    QFETCH(int, proposed);
    QFETCH(int, width);
    PDFDocumentWindowController *window = openWindow();
    QVERIFY(window);
    // Wide enough that the widest pane, 305, still leaves most of the window to the pages, so the
    // pane's own limits decide the result.
    window->window()->resize(900, 700);
    window->showSidebar();
    QSplitter *split = window->mainSplitView();
    // The divider moved as a drag of its handle moves it, once laid out.
    QSplitterHandle *handle = split->handle(1);
    // A splitter's handle 0 is always hidden; handle 1 is the one between the pane and the pages.
    // Its x equals the pane's width only after layout, so the move waits for that.
    QTRY_COMPARE(handle->x(), window->thumbnailsPane()->width());
    static_cast<DraggedSplitter *>(split)->moveSplitter(proposed, 1);
    QTRY_COMPARE(window->thumbnailsPane()->width(), width);
    // The conversion cuts the fraction off instead of rounding, and the thumbnail size is compared
    // exactly, so the controller has to cut it the same way.
    const int side = int(PDFDocumentWindowController::ThumbnailSideFraction * width);
    QCOMPARE(window->pdfThumbnailView()->thumbnailSize(), QSize(side, side));
    // The pages take the rest.
    QCOMPARE(window->pdfView()->x(), handle->geometry().right() + 1);
    QCOMPARE(window->pdfView()->geometry().right(), split->rect().right());
    // Hidden and shown again, the pane comes back at that width.
    window->toggleSidebarVisibility();
    QVERIFY(!window->isSidebarVisible());
    window->toggleSidebarVisibility();
    QTRY_COMPARE(window->thumbnailsPane()->width(), width);
}

// Walks the three pages 0, 1, 2 and checks both items at each stop, so an item that fails to come
// back on after leaving an end is caught as well as one that fails to go off.
void TestPDFDocumentWindow::pagingItemsDisableAtTheEnds()
{
    PDFDocumentWindowController *window = openWindow();
    QVERIFY(window);
    QVERIFY(!window->pageUpToolbarItem()->isEnabled());
    QVERIFY(window->pageDownToolbarItem()->isEnabled());
    window->pageDownToolbarItem()->trigger();
    QCOMPARE(window->pdfView()->currentPage(), 1);
    QVERIFY(window->pageUpToolbarItem()->isEnabled());
    QVERIFY(window->pageDownToolbarItem()->isEnabled());
    window->pageDownToolbarItem()->trigger();
    QCOMPARE(window->pdfView()->currentPage(), 2);
    QVERIFY(!window->pageDownToolbarItem()->isEnabled());
    QVERIFY(window->pageUpToolbarItem()->isEnabled());
    // Scrolled to the end by hand, the last page is current too.
    window->pageUpToolbarItem()->trigger();
    // Two steps up lead from page 2 through 1 to 0, so the scroll below starts from the far end.
    window->pageUpToolbarItem()->trigger();
    QCOMPARE(window->pdfView()->currentPage(), 0);
    QScrollBar *bar = window->pdfView()->verticalScrollBar();
    // Moves the view without using either item: the current page and the items' state have to
    // follow the scroll position, not just the paging actions.
    bar->setValue(bar->maximum());
    QCOMPARE(window->pdfView()->currentPage(), 2);
    QVERIFY(!window->pageDownToolbarItem()->isEnabled());
}

void TestPDFDocumentWindow::zoomItemsDisableAtTheLimits()
{
    PDFDocumentWindowController *window = openWindow();
    QVERIFY(window);
    PDFViewWithTouchBar *view = window->pdfView();
    QVERIFY(window->zoomInToolbarItem()->isEnabled());
    QVERIFY(window->zoomOutToolbarItem()->isEnabled());
    // The count of 100 bounds the loop, so an item that never disables fails the check below
    // instead of hanging the test.
    for (int i = 0; i < 100 && window->zoomInToolbarItem()->isEnabled(); ++i)
        window->zoomInToolbarItem()->trigger();
    QVERIFY(!window->zoomInToolbarItem()->isEnabled());
    // The last step has to land on the limit itself, neither stopping short of it nor passing it.
    QCOMPARE(view->scaleFactor(), PDFViewWithTouchBar::MaximumScaleFactor);
    QVERIFY(window->zoomOutToolbarItem()->isEnabled());
    for (int i = 0; i < 100 && window->zoomOutToolbarItem()->isEnabled(); ++i)
        window->zoomOutToolbarItem()->trigger();
    QVERIFY(!window->zoomOutToolbarItem()->isEnabled());
    QCOMPARE(view->scaleFactor(), PDFViewWithTouchBar::MinimumScaleFactor);
    QVERIFY(window->zoomInToolbarItem()->isEnabled());
    // Pages are laid out at the zoom.
    QCOMPARE(view->pageRect(0).width(),
             qRound(view->shownPageSize(0).width() * PDFViewWithTouchBar::MinimumScaleFactor));
}

void TestPDFDocumentWindow::thumbnailsItemAndSidebarCommandStayInStep_data()
{
    QTest::addColumn<QString>("commands");
    // i: the thumbnails toolbar item; s: the sidebar command. The sidebar flips each time.
    QTest::newRow("item, item") << "ii";
    QTest::newRow("command, command") << "ss";
    QTest::newRow("item, command") << "is";
    QTest::newRow("command, item") << "si";
}

// Tracks the expected state in a local that flips with each letter. For "is" it goes from hidden
// to shown by the item, then back to hidden by the command; after each step the sidebar, the
// item's check mark and its active state must all agree with it.
void TestPDFDocumentWindow::thumbnailsItemAndSidebarCommandStayInStep()
{
    QFETCH(QString, commands);
    PDFDocumentWindowController *window = openWindow();
    QVERIFY(window);
    bool shown = false;
    for (const QChar command : commands) {
        if (command == u'i')
            window->thumbnailsToolbarItem()->trigger();
        else
            window->toggleSidebarVisibility();
        shown = !shown;
        QCOMPARE(window->isSidebarVisible(), shown);
        QCOMPARE(window->thumbnailsToolbarItem()->isChecked(), shown);
        QCOMPARE(window->thumbnailsToolbarItem()->activeState(), shown);
    }
}

void TestPDFDocumentWindow::thumbnailsPageTheViewAndFollowIt()
{
    PDFDocumentWindowController *window = openWindow();
    QVERIFY(window);
    window->showSidebar();
    PDFThumbnailView *thumbnails = window->pdfThumbnailView();
    QCOMPARE(thumbnails->currentIndex().row(), 0);
    // Pictures come for the rows in view.
    QVERIFY(fixtures::waitUntil([&] {
        // Repaints at once on every poll, so the visible rows are painted again even when no paint
        // event is due.
        thumbnails->viewport()->repaint();
        return thumbnails->thumbnailForPage(0) && thumbnails->thumbnailForPage(1);
    }));
    // The landscape page's picture is wider than tall and fits the square.
    const QImage *landscape = thumbnails->thumbnailForPage(1);
    QVERIFY(landscape->width() > landscape->height());
    // The picture is measured in device pixels and the thumbnail size in logical ones: at a ratio
    // of 2, a picture 200 pixels wide counts as 100. Being the longer side, the width has to fill
    // the square.
    QCOMPARE(qRound(landscape->width() / landscape->devicePixelRatio()),
             thumbnails->thumbnailSize().width());
    const QRect third = thumbnails->visualRect(thumbnails->model()->index(2, 0));
    // A row scrolled out of view still has a rectangle, but a click at its centre would miss the
    // viewport. This check makes that case fail here, not as a paging error below.
    QVERIFY(thumbnails->viewport()->rect().contains(third.center()));
    QTest::mouseClick(thumbnails->viewport(), Qt::LeftButton, {}, third.center());
    QCOMPARE(window->pdfView()->currentPage(), 2);
    QCOMPARE(thumbnails->currentIndex().row(), 2);
    // Item views keep the current row and the selection separately, so both are checked. With
    // nothing selected, value(0) is an invalid index whose row is -1, and the comparison fails
    // cleanly.
    QCOMPARE(thumbnails->selectionModel()->selectedRows().value(0).row(), 2);
    // The other direction: the view pages from 2 to 1 and the list has to follow without being
    // clicked.
    window->pageUpAction();
    QCOMPARE(thumbnails->currentIndex().row(), 1);
}

void TestPDFDocumentWindow::thumbnailRowsArePaintedOnTheListBackground()
{
    PDFDocumentWindowController *window = openWindow();
    QVERIFY(window);
    // Tall enough for all three rows and a strip of background below them; the checks on the
    // rectangles further down fail if it isn't.
    window->window()->resize(900, 800);
    window->showSidebar();
    PDFThumbnailView *thumbnails = window->pdfThumbnailView();
    QVERIFY(fixtures::waitUntil([&] {
        thumbnails->viewport()->repaint();
        return thumbnails->thumbnailForPage(0) && thumbnails->thumbnailForPage(1) &&
            thumbnails->thumbnailForPage(2);
    }));
    // The top row is painted apart from the rows below it, and the list fills its own
    // background: each row shows its picture's frame, and below the last row is the background.
    const QImage shot = thumbnails->viewport()->grab().toImage();
    const QRgb frame = thumbnails->palette().color(QPalette::Mid).rgb();
    for (int row = 0; row < 3; ++row) {
        const QRect cell = thumbnails->visualRect(thumbnails->model()->index(row, 0));
        QVERIFY(shot.rect().contains(cell));
        bool framed = false;
        // Scans the row's middle line from the left and stops at the first pixel in the frame's
        // colour, so a row left unpainted finds none.
        for (int x = cell.left(); x <= cell.right() && !framed; ++x)
            framed = shot.pixel(x, cell.center().y()) == frame;
        QVERIFY2(framed, qPrintable(QStringLiteral("row %1").arg(row)));
    }
    const QRect last = thumbnails->visualRect(thumbnails->model()->index(2, 0));
    // Leaves room for the sample point below, halfway between the last row and the image's end.
    // With the row ending at 700 and a height of 760 it is y 730; at the smallest gap allowed,
    // 703, it is 701, still below the row.
    QVERIFY(last.bottom() + 2 < shot.height());
    QCOMPARE(shot.pixel(last.center().x(), (last.bottom() + shot.height()) / 2),
             thumbnails->viewport()->palette().color(QPalette::Base).rgb());
}

void TestPDFDocumentWindow::turnedPageIsShownTurned()
{
    PDFDocumentWindowController *window = openWindow();
    QVERIFY(window);
    PDFViewWithTouchBar *view = window->pdfView();
    QVERIFY(view->pageRect(1).width() > view->pageRect(1).height());
    // Turning acts on the current page, so the landscape page is made current first.
    window->pageDownAction();
    window->rotateAction();
    QVERIFY(view->pageRect(1).width() < view->pageRect(1).height());
    QCOMPARE(view->currentPage(), 1);
    QSignalSpy painted(view, &PDFViewWithTouchBar::pagePainted);
    view->viewport()->update();
    QVERIFY(fixtures::waitUntil([&] { return painted.contains(QVariantList {1}); }));
}

void TestPDFDocumentWindow::printingTurnsPagesToThePaper()
{
    PDFDocumentWindowController *window = openWindow();
    QVERIFY(window);
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("printed.pdf"));
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // The empty margins give the pages the whole portrait sheet.
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, {}));
    window->pdfView()->printWithPrinter(&printer);

    QPdfDocument printed;
    QCOMPARE(printed.load(path), QPdfDocument::Error::None);
    QCOMPARE(printed.pageCount(), 3);
    // The landscape page's black bar was wide; turned onto the portrait paper it stands tall.
    const QSizeF paper = printed.pagePointSize(1);
    QVERIFY(paper.height() > paper.width());
    const QImage image = printed.render(1, paper.toSize());
    // The bounds start inside out, so the first dark pixel sets all four. If none is found, right
    // stays at -1, below left, and the check after the loops fails.
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // A fully transparent pixel can have zero colour and so read as black; the alpha test
            // keeps unpainted paper out of the bounds.
            if (qAlpha(pixel) > 128 && qGray(pixel) < 64) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    QVERIFY(right >= left);
    QVERIFY2(bottom - top > right - left,
             qPrintable(QStringLiteral("%1x%2").arg(right - left).arg(bottom - top)));
}

void TestPDFDocumentWindow::revertShowsTheFileAgain()
{
    PDFDocumentWindowController *window = openWindow();
    QVERIFY(window);
    PDFViewWithTouchBar *view = window->pdfView();
    // No paging came first, so this turns page 0 and gives the revert something to undo.
    window->rotateAction();
    QVERIFY(view->pageRect(0).width() > view->pageRect(0).height());
    platform::Error error;
    QVERIFY(
        m_document->revertToContentsOfURL(m_document->fileURL(), m_document->fileType(), &error));
    // The turn has to be gone from the document as well as from the view, along with the edited
    // mark and the undo step that recorded it.
    QCOMPARE(m_document->rotationOfPage(0), 0);
    QVERIFY(!m_document->isDocumentEdited());
    QVERIFY(view->pageRect(0).width() < view->pageRect(0).height());
    QVERIFY(!window->undoToolbarItem()->isEnabled());
    // Attached only after the revert, so a paint of the turned page can't satisfy the wait.
    QSignalSpy painted(view, &PDFViewWithTouchBar::pagePainted);
    view->viewport()->update();
    QVERIFY(fixtures::waitUntil([&] { return painted.contains(QVariantList {0}); }));
}

// The class is declared in a source file, so its generated meta-object code has to be included
// here, after the class.
QTEST_MAIN(TestPDFDocumentWindow)
#include "tst_pdfdocumentwindow.moc"

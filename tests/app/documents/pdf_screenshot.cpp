// A screenshot of the PDF window under Xvfb: the thumbnails shown and the first page turned a
// quarter. Usage: pdf_screenshot <folder>; writes pdf-window.png there.
#include "PDFFixtures.h"

#include "documents/DocumentController.h"
#include "documents/PDFDocumentWindowController.h"
#include "documents/PDFNSDocument.h"
#include "documents/PDFThumbnailView.h"
#include "documents/PDFViewWithTouchBar.h"

#include "support/Wait.h"

#include <QApplication>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

// Opens a three-page PDF made by the fixture, shows its thumbnails, turns the page and saves the
// window as pdf-window.png. The steps follow what the view reports: page sizes first, then the
// turn, then the paint signals for the page and its thumbnails. The exit code is 1 when the PDF
// cannot be written or opened, or when the picture cannot be saved.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QTemporaryDir dir;
    qputenv("HOME", QFile::encodeName(dir.path()));
    const QString path = dir.filePath(QStringLiteral("Three pages.pdf"));
    if (!pdffixtures::writeThreePages(path))
        return 1;

    DocumentController controller;
    controller.registerDocumentClass(
        QStringLiteral("PDFNSDocument"), PDFNSDocument::readableTypes(),
        DocumentController::Role::Viewer, [] { return new PDFNSDocument; });
    Document *opened = nullptr;
    controller.openDocumentWithContentsOfURL(
        QUrl::fromLocalFile(path), true,
        [&](Document *document, bool, const platform::Error &) { opened = document; });
    auto *pdf = qobject_cast<PDFNSDocument *>(opened);
    if (!pdf)
        return 1;
    auto *window = qobject_cast<PDFDocumentWindowController *>(pdf->windowControllers().value(0));
    window->window()->resize(900, 760);
    // The page sizes arrive some time after the open, and the thumbnails and the turn are asked
    // for only once they are known.
    fixtures::waitUntil([&] { return window->pdfView()->hasPageSizes(); });
    window->thumbnailsToolbarItem()->trigger();
    window->rotateAction();

    // Sets, because a page may be painted several times and only the fact that it was painted
    // matters.
    QSet<int> pages;
    QSet<int> thumbnails;
    // Connected after the turn, so a paint from before it does not count as the turned page.
    QObject::connect(window->pdfView(), &PDFViewWithTouchBar::pagePainted,
                     [&](int page) { pages.insert(page); });
    QObject::connect(window->pdfThumbnailView(), &PDFThumbnailView::thumbnailPainted,
                     [&](int page) { thumbnails.insert(page); });
    window->window()->raise();
    window->window()->activateWindow();
    // Pages are numbered from 0: the first page and all three thumbnails, 0 to 2, must have been
    // painted.
    fixtures::waitUntil([&] {
        return pages.contains(0) && thumbnails.contains(0) && thumbnails.contains(1) &&
            thumbnails.contains(2);
    });
    QCoreApplication::processEvents();
    QWidget *shown = window->window();
    return shown->screen()->grabWindow(shown->winId()).save(out + QStringLiteral("/pdf-window.png"))
        ? 0
        : 1;
}

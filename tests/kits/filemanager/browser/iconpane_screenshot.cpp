// Takes screenshots of a browser pane in its icon view on a real X server, to look at: a folder of
// pictures, one of folders and one of documents, each in light and dark mode, and an empty folder
// with its label.
//   scripts/xvfb-run --tray build/bin/iconpane_screenshot OUTPUT_FOLDER
#include "filemanager/browser/LHFileManagerViewController.h"
#include "filemanager/iconflow/LHFileManagerImageBrowserViewController.h"

#include "support/Wait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>

#include <cstdio>
#include <memory>

namespace {

// Succeeds only when every byte is accepted: a failed open or a short write gives false. With
// empty bytes the write returns 0, which equals the size, so an empty file counts as written. The
// parent folder has to exist already.
bool writeFile(const QString &path, const QByteArray &bytes = {})
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Six colours give "Holiday 1.png" to "Holiday 6.png", the number shoot() is told to wait for. A
// colour added here needs the count in main() changed too, or the wait for the pictures runs out.
bool makePictures(const QString &folder)
{
    const QList<QColor> colours {QColor(0xe0, 0x60, 0x40), QColor(0x40, 0x90, 0xd0),
                                 QColor(0x50, 0xb0, 0x60), QColor(0xd0, 0xb0, 0x30),
                                 QColor(0x90, 0x50, 0xc0), QColor(0x30, 0xb0, 0xb0)};
    for (int i = 0; i < colours.size(); ++i) {
        QImage image(320, 240, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.fillRect(image.rect(), colours.at(i).lighter(150));
        painter.setBrush(colours.at(i));
        painter.setPen(Qt::NoPen);
        // The radii grow with the index, from 40 by 40 to 90 by 80 for i = 5, which still fits in
        // the 320 by 240 image around its centre.
        painter.drawEllipse(QPoint(160, 120), 40 + 10 * i, 40 + 8 * i);
        painter.end();
        if (!image.save(folder + QStringLiteral("/Holiday %1.png").arg(i + 1)))
            return false;
    }
    return true;
}

bool makeFolders(const QString &folder)
{
    // Each name is made relative to the folder, and the five of them match the count of 5 in
    // main().
    for (const QString &name : {u"Projects"_qs, u"Invoices 2026"_qs, u"Music"_qs, u"Archive"_qs,
                                u"A folder with a rather long name"_qs})
        if (!QDir(folder).mkpath(name))
            return false;
    return true;
}

bool makeDocuments(const QString &folder)
{
    // The chain stops at the first file that fails. Its six files are the count of 6 that main()
    // passes for documents.
    return writeFile(folder + u"/Meeting notes.txt"_qs, "Agenda\n") &&
        writeFile(folder + u"/README.md"_qs, "# Read me\n") &&
        writeFile(folder + u"/Budget.csv"_qs, "a,b\n1,2\n") &&
        writeFile(folder + u"/Letter.rtf"_qs, "{\\rtf1 Hello}") &&
        writeFile(folder + u"/index.html"_qs, "<html></html>") &&
        writeFile(folder + u"/Quarterly report with the final figures for the board.txt"_qs,
                  "Figures\n");
}

// Shows a pane of its own for each shot, so no selection or appearance carries over from the one
// before. The count has to be the exact number of entries; if the grid never reaches it, nothing
// is saved and the result is false.
bool shoot(const QString &folder, qint64 count, bool dark, const QString &output)
{
    LHFileManagerViewController pane(QUrl::fromLocalFile(folder + QLatin1Char('/')));
    pane.setDarkModeEnabled(dark);
    QWidget *view = pane.view();
    view->resize(720, 420);
    view->setWindowTitle(pane.title());
    view->show();
    LHFileManagerImageBrowserViewController *icon = pane.iconViewController();
    // The window handle and the tree are tested before they are used, as either may still be null.
    // For the empty folder a count of 0 is met before anything is listed, so the tree's
    // isProcessing() is what tells a finished listing. The last condition keeps half-loaded
    // thumbnails out of the picture.
    const bool ready = fixtures::waitUntil([&] {
        LHImageBrowserCollectionView *grid = icon->imageBrowserView();
        return view->windowHandle() && view->windowHandle()->isExposed() && icon->fileTree() &&
            !icon->fileTree()->isProcessing() && grid->numberOfItemsInSection(0) == count &&
            grid->loadingThumbnailURLs().isEmpty();
    });
    if (!ready)
        return false;
    // Index path (0, 1) is the second item, so a folder that is not empty needs at least two
    // entries.
    if (count > 0)
        icon->imageBrowserView()->setSelectionIndexPaths({platform::IndexPath(0, 1)});
    // The selection painted before the grab.
    view->repaint();
    QCoreApplication::processEvents();
    // Reads the window's pixels from the screen instead of rendering the widget again, which is
    // why the wait above asks for an exposed window.
    const QPixmap shot = view->screen()->grabWindow(view->winId());
    const bool saved = shot.save(output);
    std::printf("%s: %s (%s)\n", qPrintable(output), saved ? "saved" : "NOT saved",
                qPrintable(pane.selectionStatusDisplayString()));
    return saved;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(output);
    QTemporaryDir home;
    // Set before the first pane is made, so whatever is looked up under HOME from here on is found
    // in a temporary folder that goes away with the program.
    qputenv("HOME", QFile::encodeName(home.path()));
    QTemporaryDir dir;
    const QString pictures = dir.path() + u"/Pictures"_qs;
    const QString folders = dir.path() + u"/Folders"_qs;
    const QString documents = dir.path() + u"/Documents"_qs;
    const QString empty = dir.path() + u"/Empty"_qs;
    // The folders come first because neither writeFile() nor saving an image creates a missing
    // parent.
    for (const QString &path : {pictures, folders, documents, empty})
        QDir().mkpath(path);
    if (!makePictures(pictures) || !makeFolders(folders) || !makeDocuments(documents))
        return 1;

    bool ok = true;
    for (bool dark : {false, true}) {
        const QString mode = dark ? u"dark"_qs : u"light"_qs;
        // With &= a failed shot is remembered and the next ones are still taken; && would skip
        // them. Two modes of three shots and the empty folder make seven images.
        ok &= shoot(pictures, 6, dark, output + u"/iconpane-pictures-"_qs + mode + u".png"_qs);
        ok &= shoot(folders, 5, dark, output + u"/iconpane-folders-"_qs + mode + u".png"_qs);
        ok &= shoot(documents, 6, dark, output + u"/iconpane-documents-"_qs + mode + u".png"_qs);
    }
    ok &= shoot(empty, 0, false, output + u"/iconpane-empty-light.png"_qs);
    return ok ? 0 : 1;
}

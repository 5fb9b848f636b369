// Takes a screenshot on a real X server, to look at: the column view of a folder two columns
// deep, with the row-like images the column view gives two files dragged over column 1 from
// another view of this program, drawn where the drag would show them under the pointer.
//   scripts/xvfb-run --tray build/bin/columndrag_screenshot OUTPUT.png
#include "kits/filemanager/display/PaneHost.h"

#include "filemanager/listcolumn/LHFileManagerColumnBrowserViewControllerDragAndDropHandler.h"
#include "filemanager/listcolumn/LHFileManagerColumnViewController.h"
#include "filemanager/listcolumn/LHFileSystemBrowser.h"
#include "filemanager/model/LHDirectoryTree.h"

#include "imagebrowser/LHDraggingSession.h"

#include "support/FolderFixtures.h"
#include "support/Wait.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// Stages a drag of two files over the second column of a column view and pictures the row-like
// images made for them. main scans a temporary folder, selects Garden to open column 1, and starts
// a dragging session whose runner is replaced by a lambda. That lambda builds a drag move event
// from the session's data and keeps the images the drag-and-drop handler returns, which are then
// stacked in a label over the browser. Source only tells the session that copying and moving are
// allowed.
class Source : public LHDraggingSource
{
public:
    platform::DragOperation
    draggingSessionSourceOperationMaskForDraggingContext(LHDraggingSession *,
                                                         LHDraggingContext) override
    {
        return platform::DragOperationCopy | platform::DragOperationMove;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("Projects"));
    QDir().mkpath(root + QStringLiteral("/Garden/Plans"));
    QDir().mkpath(root + QStringLiteral("/Kitchen"));
    bool made = true;
    // makeFile() stands before && made, so every file is tried even after one has failed, and a
    // single failure still leaves made false.
    for (const char *name : {"Garden/notes.txt", "Garden/budget.csv", "Garden/seeds.md",
                             "Kitchen/tiles.txt", "readme.txt"})
        made = fixtures::makeFile(root + QLatin1Char('/') + QString::fromLatin1(name)) && made;
    made = fixtures::makeFile(dir.filePath(QStringLiteral("Holiday photo.png"))) && made;
    made = fixtures::makeFile(dir.filePath(QStringLiteral("Letter to the council.txt"))) && made;

    const auto tree = LHDirectoryTree::initWithRootURL(fixtures::folderURL(root));
    tree->restoreState();
    Host window;
    LHFileManagerColumnBrowserViewController controller(tree);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(controller.view());
    window.resize(760, 300);
    window.show();
    LHFileSystemBrowserView *browser = controller.browser();
    tree->startScanning();
    // The three rows are Garden, Kitchen and readme.txt.
    fixtures::waitUntil([&] { return browser->numberOfRowsInColumn(0) == 3; });
    qint64 garden = -1;
    for (qint64 row = 0; row < browser->numberOfRowsInColumn(0); ++row) {
        if (browser->itemAtRow(row, 0)->fileTitle() == QStringLiteral("Garden"))
            garden = row;
    }
    browser->selectRow(garden, 0);
    // Garden holds four entries: Plans, notes.txt, budget.csv and seeds.md. The outcome is kept
    // for the exit status instead of ending the run, so there is still a picture to look at after
    // a timeout.
    const bool ready = fixtures::waitUntil([&] { return browser->numberOfRowsInColumn(1) == 4; });

    // This widget is never shown. It serves as the origin of the drag, so that the files come from
    // a view other than the browser.
    QWidget elsewhere;
    Source source;
    // Both files lie beside Projects, outside the scanned root, so they are not rows of the view
    // themselves.
    QList<std::shared_ptr<LHDraggingItem>> items;
    for (const char *name : {"Holiday photo.png", "Letter to the council.txt"})
        items << std::make_shared<LHDraggingItem>(LHPasteboardWriter::forURL(
            QUrl::fromLocalFile(dir.filePath(QString::fromLatin1(name)))));
    const QRect column1 = browser->frameOfColumn(1);
    // The point is in the middle of the column, four row heights below its top edge. With rows 17
    // pixels high that would be 68 pixels down.
    const QPoint pointer(column1.center().x(), column1.top() + 4 * browser->rowHeight());
    QList<QImage> images;
    // The runner has to be set before start(). It builds the event inside the session because it
    // needs the session's mime data, and IgnoreAction reports that nothing was dropped.
    LHDraggingSession::setRunnerForTesting([&](LHDraggingSession &session, QDrag &) {
        QDragMoveEvent event(pointer, Qt::CopyAction | Qt::MoveAction, session.mimeData(),
                             Qt::LeftButton, Qt::NoModifier);
        images = controller.dragAndDropHandler()->giveDraggedItemsRowLikeImages(&event, 1);
        return Qt::IgnoreAction;
    });
    (new LHDraggingSession(&elsewhere, &source, items, QPointF(5, 5)))->start();
    // The lambda refers to local variables of main, so it must not stay set after the drag.
    LHDraggingSession::setRunnerForTesting({});

    // The dragged rows, half transparent as a drag shows them, stacked under the pointer.
    QLabel overlay(browser);
    // Each image gets a strip 17 pixels high, so two images make a stack of 34 pixels, with the
    // second drawn at y = 17.
    QImage stack(column1.width(), int(images.size()) * 17, QImage::Format_ARGB32_Premultiplied);
    stack.fill(Qt::transparent);
    QPainter painter(&stack);
    painter.setOpacity(0.7);
    for (qsizetype i = 0; i < images.size(); ++i)
        painter.drawImage(0, int(i) * 17, images.at(i));
    painter.end();
    overlay.setPixmap(QPixmap::fromImage(stack));
    overlay.setAttribute(Qt::WA_TranslucentBackground);
    // The stack is centred on the pointer from left to right and starts 8 pixels above it, which
    // puts the pointer at about the middle of the first 17-pixel strip.
    overlay.setGeometry(QRect(pointer - QPoint(column1.width() / 2, 8), stack.size()));
    overlay.show();

    fixtures::waitUntil([] { return false; }, std::chrono::milliseconds(400));
    // Window 0 stands for the whole screen, so the rectangle is in screen coordinates and takes in
    // the title bar and borders.
    const QRect frame = window.frameGeometry();
    const QPixmap shot =
        window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    const bool saved = shot.save(output);
    std::printf("%s: %lld row images, %s\n", qPrintable(output), qlonglong(images.size()),
                ready ? "columns shown" : "columns not shown");
    tree->invalidateFolderWatch();
    // Success needs a saved picture, all sample files, both columns and exactly two images. The
    // picture is written before this check, so it is there to look at even when the status is 1.
    return saved && made && ready && images.size() == 2 ? 0 : 1;
}

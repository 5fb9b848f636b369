// Shows the icon grid on a folder of mixed files (pictures with thumbnails, folders, documents,
// a hidden file, tagged files, a long name, a copy in progress), waits for the thumbnails and
// saves a picture of the window. With "drag" it also saves pictures of a drag over the grid
// (the insertion line, a folder as drop target, the focus ring) and the image of a drag of two
// items. Run by take-screenshot under a real X server.
#include "support/TestFolder.h"

#include "DragTestSupport.h"
#include "GridTestSupport.h"
#include "imagebrowser/LHImageBrowserCollectionViewScrollView.h"

#include "platform/files/ExtendedAttributes.h"
#include "platform/runtime/OperationQueue.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace gridtest;

namespace {

// Builds a folder of sample files, shows them in an icon grid and saves what appears on screen.
// `picture` paints the sample images; `main` fills a TestDataSource from the file names, waits for
// background loading and grabs the window. With "drag" the same grid then receives simulated
// events of an outside drag, with a picture after each position, and last a mouse drag of two of
// its own items, whose pixmap a runner catches. The steps build on each other, as the drag part
// relies on item numbers and on the state left by the step before. The exit code is 0 on success,
// 1 on failure and 2 without an output path.
QImage picture(const QColor &from, const QColor &to, int shape)
{
    QImage image(640, 480, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 640, 480);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    painter.setRenderHint(QPainter::Antialiasing);
    // Partly transparent white, so the gradient stays visible through the shape.
    painter.setBrush(QColor(255, 255, 255, 180));
    painter.setPen(Qt::NoPen);
    // 0 gives a circle, 1 a rectangle and any other number a triangle.
    if (shape == 0)
        painter.drawEllipse(QPointF(320, 240), 150, 150);
    else if (shape == 1)
        painter.drawRect(200, 140, 240, 200);
    else
        painter.drawPolygon(QPolygonF({QPointF(320, 80), QPointF(520, 400), QPointF(120, 400)}));
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The pictures are made for the occasion: their thumbnails stay out of the user's folder.
    QStandardPaths::setTestModeEnabled(true);
    useTestFont();
    if (argc < 2) {
        std::fprintf(stderr, "usage: grid_screenshot OUTPUT.png [drag]\n");
        return 2;
    }
    const bool drag = argc > 2 && QByteArray(argv[2]) == "drag";
    fixtures::TestFolder folder;
    const QDir dir(folder.path());
    picture(QColor(255, 140, 0), QColor(200, 30, 90), 0).save(dir.filePath("Sunset.jpg"));
    picture(QColor(30, 120, 220), QColor(20, 200, 160), 1).save(dir.filePath("Lagoon.png"));
    picture(QColor(60, 160, 60), QColor(230, 220, 60), 2)
        .save(dir.filePath("Meadow in spring.png"));
    picture(QColor(90, 90, 110), QColor(200, 200, 220), 0)
        .save(dir.filePath("Holiday photos from the seaside, summer 2024, final edit.jpg"));
    dir.mkdir("Projects");
    dir.mkdir("Music");
    // The chain stops at the first file that cannot be written, and the program then ends before
    // any window is made.
    const bool made = folder.file(QStringLiteral("Notes.txt"), "Things to do\n") &&
        folder.file(QStringLiteral("Quarterly report.pdf"), "%PDF-1.4\n") &&
        folder.file(QStringLiteral("Budget 2025.ods"), "PK") &&
        folder.file(QStringLiteral("Archive.tar.gz"), "x") &&
        folder.file(QStringLiteral(".hidden-settings.conf"), "a=b\n") &&
        folder.file(QStringLiteral("Copy of presentation.odp"), "PK");
    if (!made) {
        std::fprintf(stderr, "grid_screenshot: cannot make the sample files\n");
        return 1;
    }
    // Tags are written before the grid sees the files, so that its metadata loading can find them.
    // A comma separates several tags.
    platform::ExtendedAttributes::setValue(dir.filePath("Budget 2025.ods"), "xdg.tags", "Red,Blue");
    platform::ExtendedAttributes::setValue(dir.filePath("Notes.txt"), "xdg.tags", "Green");

    // The order fixes the item numbers used below: 0 is Projects, 1 Music, 2 Sunset.jpg, 3
    // Lagoon.png and 4 Meadow in spring.png. Inserting a name near the top shifts the drag
    // positions. A trailing slash marks a folder.
    const QStringList names = {
        QStringLiteral("Projects/"),
        QStringLiteral("Music/"),
        QStringLiteral("Sunset.jpg"),
        QStringLiteral("Lagoon.png"),
        QStringLiteral("Meadow in spring.png"),
        QStringLiteral("Holiday photos from the seaside, summer 2024, final edit.jpg"),
        QStringLiteral("Notes.txt"),
        QStringLiteral("Quarterly report.pdf"),
        QStringLiteral("Budget 2025.ods"),
        QStringLiteral("Archive.tar.gz"),
        QStringLiteral(".hidden-settings.conf"),
        QStringLiteral("Copy of presentation.odp")};
    QWidget window;
    window.setWindowTitle(QStringLiteral("Icon grid"));
    auto *scrollView = new LHImageBrowserCollectionViewScrollView(&window);
    auto *grid = new LHImageBrowserCollectionView(scrollView);
    TestDataSource source;
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        auto item = TestItem::forURL(QUrl::fromLocalFile(path));
        if (name.startsWith(QLatin1String("Copy of"))) {
            item->answersCopying = true;
            item->copying = true;
            // Set directly rather than through `setProgress`, since no grid knows the item yet.
            item->progress = 0.45;
        }
        // Only the title loses the slash; the URL made above keeps it, so "Projects/" is shown as
        // "Projects".
        QString title = name;
        if (title.endsWith(QLatin1Char('/')))
            title.chop(1);
        source.sections[0].append({item, title});
    }
    grid->setDataSource(&source);
    window.resize(760, 520);
    scrollView->resize(window.size());
    window.show();
    grid->setZoomValue(0.12);
    grid->reloadData();
    grid->setSelectionIndexPaths({platform::IndexPath(0, 3)});

    // Waits until every thumbnail and every file's tags have arrived.
    fixtures::waitUntil(
        [&grid] {
            // Thumbnails and metadata load separately, so both must be idle. The result of the
            // wait is not used: when the time limit passes, the picture is taken with whatever has
            // arrived.
            return grid->loadingThumbnailURLs().isEmpty() &&
                LHImageBrowserCollectionViewCell::metadataLoaderQueue().operationCount() == 0;
        },
        std::chrono::seconds(10));
    QCoreApplication::processEvents();
    grid->viewport()->repaint();
    QCoreApplication::processEvents();

    const QString output = QString::fromLocal8Bit(argv[1]);
    // Handles pending events, repaints at once and handles events again, so that the latest drag
    // state is on screen before the grab. A false result makes `main` return 1.
    auto save = [&](const QString &path) {
        QCoreApplication::processEvents();
        grid->viewport()->repaint();
        QCoreApplication::processEvents();
        // Reads the pixels from the screen instead of rendering the widget, so the window must be
        // visible and anything covering it would be in the picture.
        const QPixmap shot = window.screen()->grabWindow(window.winId());
        if (shot.isNull() || !shot.save(path)) {
            std::fprintf(stderr, "grid_screenshot: could not save %s\n", qPrintable(path));
            return false;
        }
        std::printf("grid_screenshot: %d cells, saved %s\n", int(grid->visibleItems().size()),
                    qPrintable(path));
        return true;
    };
    if (!save(output))
        return 1;
    if (!drag)
        return 0;

    // "out.png" becomes "out", which gives "out-line.png", "out-on.png" and so on. The test is
    // case-sensitive: "out.PNG" is kept whole and gives "out.PNG-line.png".
    const QString stem = output.endsWith(QLatin1String(".png")) ? output.chopped(4) : output;
    DragDelegate delegate;
    // The two folders, Projects and Music.
    delegate.dropTargets = {0, 1};
    grid->setDelegate(&delegate);
    grid->registerForDraggedTypes({QString::fromLatin1(LHPasteboardTypeFileURL)});
    const std::unique_ptr<QMimeData> data(
        fileURLData({QUrl::fromLocalFile(QStringLiteral("/nonexistent/elsewhere/a.txt"))}));
    // Borrows the payload, which is declared earlier and so is destroyed later than this object.
    DragEvents events(grid->viewport(), data.get());
    auto frameOf = [grid](qint64 item) {
        return grid->layoutAttributesForItemAtIndexPath({0, item}).value_or(QRectF());
    };
    // Four pixels inside the left edge of item 4, at half its height. Item 4 is not in
    // `dropTargets`, so the position can only mean a drop between items.
    events.over(QPointF(frameOf(4).left() + 4, frameOf(4).center().y()).toPoint());
    if (!save(stem + QStringLiteral("-line.png")))
        return 1;
    // The centre of Music, which is in `dropTargets`.
    events.move(frameOf(1).center().toPoint());
    if (!save(stem + QStringLiteral("-on.png")))
        return 1;
    // Set before the move, which makes the grid judge the drag afresh. The pointer returns to the
    // spot of the line picture, so the difference between the two comes from this setting.
    grid->setAllowsOutsideDraggingSourceToDropBetweenItemsIfAllowsReorderingYES(false);
    events.move(QPointF(frameOf(4).left() + 4, frameOf(4).center().y()).toPoint());
    if (!save(stem + QStringLiteral("-ring.png")))
        return 1;
    // Ends the outside drag before the grid is made to start one of its own.
    events.leave();

    // Stays null if the grid never starts a drag, which the check after the mouse events reports
    // as a failure.
    QImage dragImage;
    grid->setSelectionIndexPaths({{0, 2}, {0, 3}});
    LHDraggingSession::setRunnerForTesting([&](LHDraggingSession &, QDrag &running) {
        // Copied while the drag exists, because the QDrag is only lent to the runner.
        dragImage = running.pixmap().toImage();
        return Qt::IgnoreAction;
    });
    // Item 2 is one of the two selected items, so the press starts on the selection.
    const QPoint start = frameOf(2).center().toPoint();
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(grid->viewport(), start + QPoint(2, 0));
    // Well past Qt's default start distance of 10 pixels, after a first move of 2 that stays below
    // it.
    QTest::mouseMove(grid->viewport(), start + QPoint(40, 0));
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, start + QPoint(40, 0));
    LHDraggingSession::setRunnerForTesting({});
    const QString imagePath = stem + QStringLiteral("-dragimage.png");
    if (dragImage.isNull() || !dragImage.save(imagePath)) {
        std::fprintf(stderr, "grid_screenshot: no drag image\n");
        return 1;
    }
    std::printf("grid_screenshot: drag image %dx%d, saved %s\n", dragImage.width(),
                dragImage.height(), qPrintable(imagePath));
    return 0;
}

// The image window: quarter turns and their undo, effects undone through snapshot files in a
// private folder (and what happens when those files go missing or cannot be written), crop and
// copy with the rubber band, revert, the bottom bar's zoom controls, the tool selector, the
// effects panel and printing.
#include "documents/DocumentController.h"
#include "documents/ImageDocument.h"
#include "documents/ImageDocumentWindowController.h"
#include "documents/ImageEditPanel.h"
#include "documents/ImageKitCurrentToolSelectorPullDownButton.h"
#include "documents/ImageUndoBaggerObject.h"
#include "documents/ImageView.h"

#include "platform/desktop/Sound.h"
#include "platform/files/PrivateTemporaryFolder.h"
#include "platform/runtime/OperationQueue.h"
#include "platform/runtime/UndoManager.h"

#include "support/Wait.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPdfDocument>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <cmath>
#include <memory>

using fixtures::waitUntil;
using ToolMode = ImageView::ToolMode;
using imageeffects::Effect;

// Effect and ToolMode travel through QVariant: as data columns read back with QFETCH, and, for
// ToolMode, as the signal argument that QSignalSpy records. The macro specialises a Qt template,
// so both lines stand at global scope, ahead of the unnamed namespace.
Q_DECLARE_METATYPE(ImageView::ToolMode)
Q_DECLARE_METATYPE(imageeffects::Effect)

namespace {

// A picture whose every pixel differs from its neighbours and whose turns all differ.
QImage photo(int width = 120, int height = 80)
{
    // Pixel (10, 4) is rgb(20, 12, 90). At the default 120 by 80 neither x * 2 (at most 238) nor y
    // * 3 (at most 237) wraps, so red and green alone tell where a pixel came from, and a crop
    // taken from the wrong place cannot compare equal.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 2) % 256, (y * 3) % 256, (x * 7 + y * 5) % 256));
    return image;
}

// QImage's == treats images of different formats as unequal even when they look the same, so both
// sides are brought to one format before samePixels compares them.
QImage comparable(const QImage &image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Two null images would compare equal, so a failed load on the left must be caught here. A null
// image on the right alone differs in size and fails the comparison anyway.
bool samePixels(const QImage &a, const QImage &b)
{
    return !a.isNull() && comparable(a) == comparable(b);
}

// Positive turns are clockwise, since y grows downwards. An odd number of turns swaps the sides:
// 120 by 80 becomes 80 by 120. Multiples of 90 degrees only move pixels, so the result can be
// compared exactly.
QImage turned(const QImage &image, int quarterTurns)
{
    return image.transformed(QTransform().rotate(90.0 * quarterTurns));
}

// Hidden files count too, so that a dot-file left in a snapshot folder shows up in the totals. A
// folder that does not exist gives an empty list.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

// The mask drops the file-type bits and keeps the permissions, so a folder open to its owner alone
// gives 0700. A failed stat gives -1, which equals no real mode.
int modeOf(const QString &path)
{
    struct stat info
    { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// The event is delivered synchronously: when this returns the widget's handlers have run and a
// test can check the result at once.
void sendMouse(QWidget *widget, QEvent::Type type, const QPoint &at)
{
    // The held buttons describe the state after the event, so a release reports none while a
    // press, a move or a double-click reports the left one.
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A rubber band of `size` from `from` (viewport coordinates).
void dragBand(ImageView *view, const QPoint &from, const QSize &size)
{
    // A scroll area receives its mouse events through its viewport, so they are sent there and the
    // positions are viewport coordinates.
    QWidget *viewport = view->viewport();
    sendMouse(viewport, QEvent::MouseButtonPress, from);
    // One move stops halfway, so the band has to follow a drag that is still going on and not just
    // its end point. For 25 by 12 the halfway offset is (12, 6).
    sendMouse(viewport, QEvent::MouseMove, from + QPoint(size.width() / 2, size.height() / 2));
    sendMouse(viewport, QEvent::MouseMove, from + QPoint(size.width(), size.height()));
    sendMouse(viewport, QEvent::MouseButtonRelease, from + QPoint(size.width(), size.height()));
}

} // namespace

// Drives a real image window through its document, toolbar actions and mouse events. Before each
// test or data row, init() makes a new directory, snapshot root and document controller;
// openPhoto() then writes a picture there and opens it, and shownWindow() puts its window on
// screen. Edits become undo steps whose earlier pictures are written to snapshot files by a queue,
// so a test calls waitForUndoGroup() before the next step or an undo, and waitForSnapshots()
// before it counts or removes files.
class TestImageWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void fourTurnsGiveBackTheStartingAngle();
    void turnsAreUndoneAndRedone();
    void turnedPictureIsSavedTurned_data();
    void turnedPictureIsSavedTurned();

    void effectUndoRedoAlternatesThroughSnapshotFiles_data();
    void effectUndoRedoAlternatesThroughSnapshotFiles();
    void closingWhileASnapshotIsWrittenStillRemovesTheFolder();
    void missingSnapshotFileKeepsThePictureAndDropsTheStep();
    void unwritableFolderStillUndoes_data();
    void unwritableFolderStillUndoes();
    void folderOfAKilledProcessGoesAtTheNextStart();

    void cropWithTheRubberBand_data();
    void cropWithTheRubberBand();
    void selectionIsCopiedAsPng();
    void moveToolPans();
    void viewDrawsThePictureAsShown_data();
    void viewDrawsThePictureAsShown();

    void revertShowsTheFileAndClearsUndo();
    void zoomControlsFollowTheZoom_data();
    void zoomControlsFollowTheZoom();
    void toolSelectorChecksAndShowsTheTool_data();
    void toolSelectorChecksAndShowsTheTool();
    void panelOffersEffectsOnly();

    void printedSizeFitsThePaper_data();
    void printedSizeFitsThePaper();
    void printsOnePage();

private:
    // Writes the picture as photo.png in the test's directory and opens it through the controller.
    // Gives null when the file cannot be written or no ImageDocument comes back.
    ImageDocument *openPhoto(const QImage &picture = photo());
    // Accepts a null document and passes the null on, so a test needs just one check, on the
    // returned controller.
    ImageDocumentWindowController *shownWindow(ImageDocument *document);
    void waitForUndoGroup(ImageDocument *document);
    void waitForSnapshots(ImageDocumentWindowController *controller);

    // Stands in for the home directory during the whole run, while m_dir is replaced for each
    // test.
    QTemporaryDir m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after m_dir, so it would also be destroyed before it if cleanup() had not already
    // reset both.
    std::unique_ptr<DocumentController> m_controller;
    // The path openPhoto() wrote last. A second call within a test overwrites the same file.
    QString m_file;
    // Counts the beeps since init(). The handler is installed once, in initTestCase(), and adds to
    // it from then on.
    int m_beeps = 0;
};

void TestImageWindow::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Set before any document exists, so that whatever looks up the home directory lands in the
    // temporary one. Child processes inherit it too.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    QStandardPaths::setTestModeEnabled(true);
    // Replaces the audible beep by a counter, which lets a test tell an undo that failed from one
    // that worked.
    platform::setBeepHandlerForTesting([this] { ++m_beeps; });
}

// Runs before each data row as well as before each plain test, so no row sees files or documents
// left by another.
void TestImageWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Set before any window can make its snapshot folder. The "cache" folder itself is not created
    // here; the tests later look for snapshot folders below it.
    platform::PrivateTemporaryFolder::setRootPathForTesting(
        m_dir->filePath(QStringLiteral("cache")));
    m_controller = std::make_unique<DocumentController>();
    m_controller->registerDocumentClass(
        QStringLiteral("ImageDocument"), ImageDocument::readableTypes(),
        DocumentController::Role::Editor, [] { return new ImageDocument; });
    m_beeps = 0;
}

// Runs after a failed test too. The controller goes before the directory that holds the files it
// opened.
void TestImageWindow::cleanup()
{
    m_controller.reset();
    platform::PrivateTemporaryFolder::setRootPathForTesting(QString());
    m_dir.reset();
}

ImageDocument *TestImageWindow::openPhoto(const QImage &picture)
{
    m_file = m_dir->filePath(QStringLiteral("photo.png"));
    if (!picture.save(m_file, "png"))
        return nullptr;
    Document *opened = nullptr;
    // The callback writes to a local variable that is read right after the call, so the document
    // has to be delivered before the call returns. If it is not, `opened` is still null and the
    // cast gives null.
    m_controller->openDocumentWithContentsOfURL(
        QUrl::fromLocalFile(m_file), false,
        [&](Document *document, bool, const platform::Error &) { opened = document; });
    return qobject_cast<ImageDocument *>(opened);
}

ImageDocumentWindowController *TestImageWindow::shownWindow(ImageDocument *document)
{
    ImageDocumentWindowController *controller =
        document ? document->imageWindowController() : nullptr;
    if (!controller)
        return nullptr;
    // The fixed size matters to tests that rely on the picture being larger or smaller than the
    // view, such as moveToolPans().
    QMainWindow *window = controller->window();
    window->resize(520, 420);
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return nullptr;
    return controller;
}

// A failing QVERIFY returns from this helper alone; the failure is recorded, but the calling test
// goes on to its next line. The same holds for waitForSnapshots().
void TestImageWindow::waitForUndoGroup(ImageDocument *document)
{
    // Steps registered in one event-loop turn form one group; the next step is a step of its own.
    QVERIFY(waitUntil([&] { return document->undoManager()->openGroup() == nullptr; }));
}

void TestImageWindow::waitForSnapshots(ImageDocumentWindowController *controller)
{
    // The queue is checked before it is used, so this may be called only once an edit has made the
    // window set one up.
    QVERIFY(controller->snapshotQueue());
    // A count of zero means that no snapshot is waiting or being written, so the files in the
    // folder can be counted or removed without a race.
    QVERIFY(waitUntil([&] { return controller->snapshotQueue()->operationCount() == 0; }));
}

void TestImageWindow::fourTurnsGiveBackTheStartingAngle()
{
    ImageDocument *document = openPhoto();
    ImageDocumentWindowController *controller = shownWindow(document);
    QVERIFY(controller);
    // The expected angles are 90, 180, 270 and then 360 % 360 = 0, so the angle has to wrap rather
    // than grow.
    for (int turn = 1; turn <= 4; ++turn) {
        controller->rotateToolbarItem()->trigger();
        QCOMPARE(controller->imageView()->rotationAngle(), (turn * 90) % 360);
    }
    QCOMPARE(controller->imageView()->rotationQuarterTurns(), 0);
    QVERIFY(samePixels(controller->imageWithRotationApplied(), photo()));
    // Turned, the picture is fitted into the view.
    controller->rotateToolbarItem()->trigger();
    // The fifth turn makes the 120 by 80 picture 80 wide and 120 high, hence the swapped divisors.
    // The smaller ratio wins so that both sides fit: in a room of 500 by 360 that would be
    // min(6.25, 3.0) = 3.0. The maximum viewport size is the room without scroll bars.
    const QSize room = controller->imageView()->maximumViewportSize();
    QCOMPARE(controller->imageView()->zoomFactor(),
             std::min(room.width() / 80.0, room.height() / 120.0));
}

void TestImageWindow::turnsAreUndoneAndRedone()
{
    ImageDocument *document = openPhoto();
    ImageDocumentWindowController *controller = shownWindow(document);
    QVERIFY(controller);
    platform::UndoManager *undo = document->undoManager();
    controller->rotateImageToolbarAction();
    QVERIFY(document->isDocumentEdited());
    // Without this wait both turns would fall into one undo group, and the first undo below would
    // go from 180 straight to 0.
    waitForUndoGroup(document);
    controller->rotateImageToolbarAction();
    waitForUndoGroup(document);
    QCOMPARE(controller->imageView()->rotationAngle(), 180);
    QCOMPARE(undo->undoMenuItemTitle(), QStringLiteral("Undo Image Rotation"));

    undo->undo();
    QCOMPARE(controller->imageView()->rotationAngle(), 90);
    QVERIFY(samePixels(controller->imageWithRotationApplied(), turned(photo(), 1)));
    undo->undo();
    QCOMPARE(controller->imageView()->rotationAngle(), 0);
    // With both steps taken back nothing is left to undo, and the document counts as unedited
    // again although it was never saved.
    QVERIFY(!undo->canUndo());
    QVERIFY(!document->isDocumentEdited());
    undo->redo();
    QCOMPARE(controller->imageView()->rotationAngle(), 90);
    undo->redo();
    QCOMPARE(controller->imageView()->rotationAngle(), 180);
    QVERIFY(!undo->canRedo());
    QCOMPARE(undo->undoMenuItemTitle(), QStringLiteral("Undo Image Rotation"));
}

void TestImageWindow::turnedPictureIsSavedTurned_data()
{
    QTest::addColumn<int>("turns");
    QTest::newRow("a quarter") << 1;
    QTest::newRow("a half") << 2;
    QTest::newRow("three quarters") << 3;
}

void TestImageWindow::turnedPictureIsSavedTurned()
{
    QFETCH(int, turns);
    ImageDocument *document = openPhoto();
    ImageDocumentWindowController *controller = shownWindow(document);
    QVERIFY(controller);
    // The turns are not separated into undo groups, since only their sum matters to the saved
    // file.
    for (int turn = 0; turn < turns; ++turn)
        controller->rotateImageToolbarAction();
    QVERIFY(document->saveSynchronously());

    // The pixels are loaded into memory here, before openPhoto() below writes to the same path
    // again.
    const QImage saved(m_file);
    QVERIFY(samePixels(saved, turned(photo(), turns)));
    document->close();
    // Writes the saved pixels back to photo.png and opens that. The document's own picture must
    // then be the turned one, with the turn already in its pixels.
    ImageDocument *reopened = openPhoto(saved);
    QVERIFY(reopened);
    QVERIFY(samePixels(reopened->createInitialImageFromDocument(), turned(photo(), turns)));
}

void TestImageWindow::effectUndoRedoAlternatesThroughSnapshotFiles_data()
{
    QTest::addColumn<Effect>("effect");
    QTest::newRow("mono") << Effect::Mono;
    QTest::newRow("invert colours") << Effect::Invert;
    QTest::newRow("blur") << Effect::Blur;
}

// Follows one edit back and forth. The effect leaves one snapshot file, the undo adds a second and
// the redo a third, so each direction stores the picture it is about to replace and no file is
// removed while the window is open.
void TestImageWindow::effectUndoRedoAlternatesThroughSnapshotFiles()
{
    QFETCH(Effect, effect);
    ImageDocument *document = openPhoto();
    ImageDocumentWindowController *controller = shownWindow(document);
    QVERIFY(controller);
    const QImage original = controller->image();
    // Opens the shared effects panel for this window first, so that applyEffect() below acts on
    // this window's picture.
    controller->imageFiltersToolbarAction();
    QVERIFY(ImageEditPanel::sharedImageEditPanel()->applyEffect(effect));
    const QImage edited = controller->image();
    QVERIFY(!samePixels(edited, original));
    QVERIFY(document->isDocumentEdited());
    waitForUndoGroup(document);
    waitForSnapshots(controller);

    // The path is kept in a local because it is needed after the document, and with it the
    // controller, has been closed.
    const QString folder = controller->snapshotFolder();
    QVERIFY(folder.startsWith(m_dir->filePath(QStringLiteral("cache"))));
    // Snapshots hold the user's picture, so the folder must give no rights to group or others.
    QCOMPARE(modeOf(folder), 0700);
    QCOMPARE(filesIn(folder).size(), 1);

    platform::UndoManager *undo = document->undoManager();
    undo->undo();
    QVERIFY(samePixels(controller->image(), original));
    waitForSnapshots(controller);
    QCOMPARE(filesIn(folder).size(), 2);
    undo->redo();
    QVERIFY(samePixels(controller->image(), edited));
    waitForSnapshots(controller);
    QCOMPARE(filesIn(folder).size(), 3);
    // A second undo after a redo has to read a snapshot written on the way, not just the first
    // one.
    undo->undo();
    QVERIFY(samePixels(controller->image(), original));

    // The document saves what is shown.
    QVERIFY(document->saveSynchronously());
    QVERIFY(samePixels(QImage(m_file), original));

    document->close();
    // The folder may go a little after close() returns, hence the wait instead of a direct check.
    QVERIFY(waitUntil([&] { return !QFileInfo::exists(folder); }));
    // The panel lets go of the window that went.
    QVERIFY(waitUntil([] { return !ImageEditPanel::sharedImageEditPanel()->dataSource(); }));
    QVERIFY(ImageEditPanel::sharedImageEditPanel()->effectButtons().isEmpty());
}

void TestImageWindow::closingWhileASnapshotIsWrittenStillRemovesTheFolder()
{
    // Large enough that its PNG is most likely still being written when the window goes.
    QImage large(3000, 2000, QImage::Format_RGB32);
    // A plain colour is enough here: size is what keeps the writer busy, as 3000 by 2000 pixels at
    // 4 bytes each are 24 MB to encode.
    large.fill(qRgb(90, 140, 200));
    ImageDocument *document = openPhoto(large);
    ImageDocumentWindowController *controller = shownWindow(document);
    QVERIFY(controller);
    // Three edits in a row without waiting for the queue, so that several snapshots can be pending
    // at once when the window closes.
    for (const Effect effect : {Effect::Invert, Effect::Mono, Effect::Invert})
        controller->setImage(imageeffects::applied(controller->image(), effect),
                             controller->imageProperties());
    const QString folder = controller->snapshotFolder();
    // Proves that the folder was there; otherwise the wait for its disappearance would succeed at
    // once and show nothing.
    QVERIFY(QFileInfo::exists(folder));
    document->close();
    QVERIFY(waitUntil([&] { return !QFileInfo::exists(folder); }));
}

void TestImageWindow::missingSnapshotFileKeepsThePictureAndDropsTheStep()
{
    ImageDocument *document = openPhoto();
    ImageDocumentWindowController *controller = shownWindow(document);
    QVERIFY(controller);
    controller->setImage(imageeffects::applied(controller->image(), Effect::Sepia),
                         controller->imageProperties());
    const QImage edited = controller->image();
    waitForUndoGroup(document);
    // The file must be completely written before it is removed, or the queue could still put it in
    // place afterwards.
    waitForSnapshots(controller);
    const QStringList files = filesIn(controller->snapshotFolder());
    QCOMPARE(files.size(), 1);
    QVERIFY(QFile::remove(QDir(controller->snapshotFolder()).filePath(files.first())));

    platform::UndoManager *undo = document->undoManager();
    // The step has nothing to load, so the edited picture stays and one beep tells the user.
    // Neither an undo nor a redo is left, so the same failure cannot be met again by repeating the
    // command.
    undo->undo();
    QVERIFY(samePixels(controller->image(), edited));
    QCOMPARE(m_beeps, 1);
    QVERIFY(!undo->canUndo());
    QVERIFY(!undo->canRedo());
}

void TestImageWindow::unwritableFolderStillUndoes_data()
{
    QTest::addColumn<bool>("afterFirstSnapshot");
    QTest::newRow("no folder can be made") << false;
    QTest::newRow("folder replaced after the first snapshot") << true;
}

void TestImageWindow::unwritableFolderStillUndoes()
{
    QFETCH(bool, afterFirstSnapshot);
    // A file takes the folder's place: nothing can be written there, not even by root.
    const auto blockWith = [](const QString &path) {
        // Opening creates an empty file, and it is closed when the lambda returns. What remains is
        // a plain file at the path where a folder is wanted.
        QFile file(path);
        return file.open(QIODevice::WriteOnly);
    };
    if (!afterFirstSnapshot) {
        const QString blocker = m_dir->filePath(QStringLiteral("blocker"));
        QVERIFY(blockWith(blocker));
        // The root now lies below a plain file, where no directory can be created. It has to be
        // set before the document opens, so that the window never gets a usable folder.
        platform::PrivateTemporaryFolder::setRootPathForTesting(blocker + QLatin1String("/cache"));
    }

    ImageDocument *document = openPhoto();
    ImageDocumentWindowController *controller = shownWindow(document);
    QVERIFY(controller);
    if (afterFirstSnapshot) {
        // This first edit succeeds and makes the folder, which is then swapped for a file of the
        // same name. The snapshots are waited for first, so that no write is under way during the
        // swap.
        controller->setImage(imageeffects::applied(controller->image(), Effect::Blur),
                             controller->imageProperties());
        waitForUndoGroup(document);
        waitForSnapshots(controller);
        const QString folder = controller->snapshotFolder();
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(blockWith(folder));
    }
    // Taken after the optional blur, because only the inversion that follows is undone and redone
    // below.
    const QImage before = controller->image();
    controller->setImage(imageeffects::applied(before, Effect::Invert),
                         controller->imageProperties());
    const QImage edited = controller->image();
    QVERIFY(!samePixels(edited, before));
    waitForUndoGroup(document);
    // Without a folder its path stays empty, and waitForSnapshots() is not used because it insists
    // on a queue. With the replaced folder the write is given time to fail before the undo.
    if (afterFirstSnapshot)
        waitForSnapshots(controller);
    else
        QVERIFY(controller->snapshotFolder().isEmpty());

    platform::UndoManager *undo = document->undoManager();
    // Nothing could be stored in the folder, so the pictures for this undo and redo have to come
    // from elsewhere. No beep is expected, unlike when a snapshot that was written has since gone
    // missing.
    undo->undo();
    QVERIFY(samePixels(controller->image(), before));
    undo->redo();
    QVERIFY(samePixels(controller->image(), edited));
    QCOMPARE(m_beeps, 0);
}

// Runs this same executable a second time as a child that makes a snapshot folder and reports its
// path, then kills it. The child gets the root that init() set here, so the clean-up in this
// process looks in the same place.
void TestImageWindow::folderOfAKilledProcessGoesAtTheNextStart()
{
    const QString root = m_dir->filePath(QStringLiteral("cache"));
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--snapshot-child"), root});
    QVERIFY(child.waitForStarted());
    QVERIFY(waitUntil([&] { return child.canReadLine(); }));
    // The child prints the path once its snapshot is written, so exactly one file is expected.
    // trimmed() takes off the line end.
    const QString folder = QString::fromUtf8(child.readLine()).trimmed();
    QVERIFY(folder.startsWith(root));
    QCOMPARE(filesIn(folder).size(), 1);
    // A killed process runs no destructors, so its folder stays behind, as the check two lines
    // below confirms.
    child.kill();
    // The child must really have ended before the clean-up, which spares the folders of processes
    // still running.
    QVERIFY(child.waitForFinished());
    QVERIFY(QFileInfo::exists(folder));

    // What the program does when it starts.
    platform::PrivateTemporaryFolder::removeFoldersOfEndedProcesses();
    QVERIFY(!QFileInfo::exists(folder));
}

void TestImageWindow::cropWithTheRubberBand_data()
{
    QTest::addColumn<int>("turns");
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("Return") << 0 << false;
    QTest::newRow("double-click") << 0 << true;
    QTest::newRow("turned, Return") << 1 << false;
}

void TestImageWindow::cropWithTheRubberBand()
{
    QFETCH(int, turns);
    QFETCH(bool, doubleClick);
    ImageDocument *document = openPhoto();
    ImageDocumentWindowController *controller = shownWindow(document);
    QVERIFY(controller);
    for (int turn = 0; turn < turns; ++turn)
        controller->rotateImageToolbarAction();
    // Closes the group of the turns, so that the undo at the end takes back the crop alone and
    // leaves the picture turned.
    waitForUndoGroup(document);
    ImageView *view = controller->imageView();
    // At actual size one viewport pixel is one picture pixel, so a band of 40 by 30 on screen must
    // crop to exactly 40 by 30.
    view->zoomToActualSize();
    controller->currentToolSelectorPullDownButton()->selectToolMode(ToolMode::Crop);
    const QImage shownBefore = controller->imageWithRotationApplied();

    // 10 pixels in from the shown picture's corner, at actual size.
    const QRectF shown = view->imageToViewportTransform().mapRect(QRectF(photo().rect()));
    const QPoint from = shown.topLeft().toPoint() + QPoint(10, 10);
    dragBand(view, from, QSize(40, 30));
    // The selection is in coordinates of the unturned picture. With a quarter turn, the 40 by 30
    // drag is therefore a band 30 wide and 40 high.
    const QRect band = view->selectionRect();
    QVERIFY(!band.isEmpty());
    const QPointF bandCorner = view->imageToViewportTransform().mapRect(QRectF(band)).topLeft();
    // Allows two pixels in total for rounding between viewport and picture coordinates.
    QVERIFY((bandCorner - QPointF(from)).manhattanLength() <= 2);
    if (doubleClick)
        sendMouse(view->viewport(), QEvent::MouseButtonDblClick, from + QPoint(5, 5));
    else
        QTest::keyClick(view, Qt::Key_Return);

    const QImage cropped = controller->imageWithRotationApplied();
    QCOMPARE(cropped.size(), QSize(40, 30));
    // The crop cuts the unturned picture and keeps the turn, so cutting the photo by the band and
    // turning the piece must give the same pixels.
    QVERIFY(samePixels(cropped, turned(photo().copy(band), turns)));
    QVERIFY(view->selectionRect().isEmpty());

    waitForUndoGroup(document);
    document->undoManager()->undo();
    QVERIFY(samePixels(controller->imageWithRotationApplied(), shownBefore));
}

void TestImageWindow::selectionIsCopiedAsPng()
{
    ImageDocument *document = openPhoto();
    ImageDocumentWindowController *controller = shownWindow(document);
    QVERIFY(controller);
    ImageView *view = controller->imageView();
    view->zoomToActualSize();
    controller->currentToolSelectorPullDownButton()->selectToolMode(ToolMode::Select);
    // Starts from picture point (20, 15), mapped to the viewport, so the drag begins inside the
    // picture wherever the view places it.
    const QPoint from = view->imageToViewportTransform().map(QPointF(20, 15)).toPoint();
    dragBand(view, from, QSize(25, 12));
    const QRect band = view->selectionRect();
    QCOMPARE(band.size(), QSize(25, 12));

    // Cleared first, so that a picture copied earlier cannot make the test pass.
    QApplication::clipboard()->clear();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    const QMimeData *data = QApplication::clipboard()->mimeData();
    QVERIFY(data && data->hasFormat(QStringLiteral("image/png")));
    const QImage copied = QImage::fromData(data->data(QStringLiteral("image/png")), "png");
    QVERIFY(samePixels(copied, photo().copy(band)));
    // Selecting leaves the picture alone.
    QVERIFY(samePixels(controller->image(), photo()));
}

void TestImageWindow::moveToolPans()
{
    ImageDocument *document = openPhoto();
    ImageDocumentWindowController *controller = shownWindow(document);
    QVERIFY(controller);
    ImageView *view = controller->imageView();
    // At 8.0 the picture is 960 by 640 in a window of 520 by 420, so it overflows by at least 440
    // and 220. Both the starting values and the expected ones (250 and 180) lie within these
    // ranges and are not clamped.
    view->setZoomFactor(8.0);
    QVERIFY(view->horizontalScrollBar()->maximum() > 100);
    QVERIFY(view->verticalScrollBar()->maximum() > 100);
    view->horizontalScrollBar()->setValue(200);
    view->verticalScrollBar()->setValue(150);
    // No tool has been chosen, so this also checks that a new window starts with the move tool.
    QCOMPARE(view->toolMode(), ToolMode::Move);

    // Dragging up and left shows what lies further right and down.
    QWidget *viewport = view->viewport();
    // The pointer goes 50 left and 30 up, and the scroll bars go the other way by as much: 200 +
    // 50 = 250 and 150 + 30 = 180.
    sendMouse(viewport, QEvent::MouseButtonPress, QPoint(200, 150));
    sendMouse(viewport, QEvent::MouseMove, QPoint(150, 120));
    sendMouse(viewport, QEvent::MouseButtonRelease, QPoint(150, 120));
    QCOMPARE(view->horizontalScrollBar()->value(), 250);
    QCOMPARE(view->verticalScrollBar()->value(), 180);
    QVERIFY(view->selectionRect().isEmpty());
    QVERIFY(samePixels(controller->image(), photo()));
}

void TestImageWindow::viewDrawsThePictureAsShown_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<int>("turns");
    QTest::newRow("actual size") << 1.0 << 0;
    QTest::newRow("reduced, a quarter turn") << 0.5 << 1;
    QTest::newRow("enlarged, three quarters") << 2.0 << 3;
}

void TestImageWindow::viewDrawsThePictureAsShown()
{
    QFETCH(double, zoom);
    QFETCH(int, turns);
    // Four solid quarters: every turn puts another colour in each corner.
    QImage quarters(120, 80, QImage::Format_RGB32);
    const QList<QRgb> colours {qRgb(220, 30, 30), qRgb(30, 200, 40), qRgb(30, 40, 210),
                               qRgb(230, 220, 20)};
    // The index adds 2 for the lower half and 1 for the right half: (90, 60) gives 2 + 1 = 3, the
    // last colour.
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
            quarters.setPixel(x, y, colours.at((y < 40 ? 0 : 2) + (x < 60 ? 0 : 1)));
    ImageDocument *document = openPhoto(quarters);
    ImageDocumentWindowController *controller = shownWindow(document);
    QVERIFY(controller);
    ImageView *view = controller->imageView();
    view->setRotationQuarterTurns(turns);
    // The zoom is set after the turn, because turning can fit the picture into the view, as the
    // toolbar's turn does.
    view->setZoomFactor(zoom);

    const QImage expected = turned(quarters, turns);
    const QImage drawn = view->viewport()->grab().toImage();
    const QRectF target = view->imageToViewportTransform().mapRect(QRectF(quarters.rect()));
    // The area on screen has the turned size times the zoom: a quarter turn at 0.5 gives 80 by 120
    // halved, 40 by 60.
    QCOMPARE(target.size(), QSizeF(expected.size()) * zoom);
    // The middle of each quarter as shown.
    for (const QPointF &at :
         {QPointF(0.25, 0.25), QPointF(0.75, 0.25), QPointF(0.25, 0.75), QPointF(0.75, 0.75)}) {
        // Samples are taken far from the borders between colours, where smoothing while scaling
        // could mix them. With no turn, (0.75, 0.25) is picture pixel (90, 20).
        const QPoint onScreen(qRound(target.left() + at.x() * target.width()),
                              qRound(target.top() + at.y() * target.height()));
        const QPoint inPicture(int(at.x() * expected.width()), int(at.y() * expected.height()));
        QCOMPARE(QColor(drawn.pixel(onScreen)), QColor(expected.pixel(inPicture)));
    }
}

void TestImageWindow::revertShowsTheFileAndClearsUndo()
{
    ImageDocument *document = openPhoto();
    ImageDocumentWindowController *controller = shownWindow(document);
    QVERIFY(controller);
    controller->setImage(imageeffects::applied(controller->image(), Effect::Mono),
                         controller->imageProperties());
    controller->rotateImageToolbarAction();
    waitForUndoGroup(document);
    QVERIFY(document->undoManager()->canUndo());

    // Nothing has been saved since opening, so the file still holds the picture without effect or
    // turn. As the comparison uses the picture as shown, the revert has to reset the angle as well
    // as the pixels.
    const QImage onDisk(m_file);
    QVERIFY(document->revertToContentsOfURL(document->fileURL(), document->fileType(), nullptr));
    QVERIFY(samePixels(controller->imageWithRotationApplied(), onDisk));
    QVERIFY(!document->undoManager()->canUndo());
    QVERIFY(!document->undoManager()->canRedo());
}

// The labels are the zoom as a rounded percentage: 1.4142 reads 141 % and 0.7071 reads 71 %. One
// toolbar step is a factor of the square root of two, so two steps double or halve the size.
void TestImageWindow::zoomControlsFollowTheZoom_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QString>("label");
    QTest::newRow("actual size") << "actual" << 1.0 << "100 %";
    QTest::newRow("zoom in") << "in" << std::sqrt(2.0) << "141 %";
    QTest::newRow("zoom out") << "out" << 1.0 / std::sqrt(2.0) << "71 %";
    QTest::newRow("slider") << "slider" << 2.0 << "200 %";
}

void TestImageWindow::zoomControlsFollowTheZoom()
{
    QFETCH(QString, how);
    QFETCH(double, zoom);
    QFETCH(QString, label);
    ImageDocument *document = openPhoto();
    ImageDocumentWindowController *controller = shownWindow(document);
    QVERIFY(controller);
    QLabel *zoomLabel = controller->zoomDisplayLabel();
    QSlider *slider = controller->zoomSlider();
    QMainWindow *window = controller->window();
    // geometry() and x() are relative to the parent, so the next comparison makes sense only if
    // both widgets share one.
    QCOMPARE(zoomLabel->parentWidget(), slider->parentWidget());
    // QRect's right() is the last column inside the label, so one more is the first column after
    // it: the slider begins there without a gap.
    QCOMPARE(zoomLabel->geometry().right() + 1, slider->x());
    // The label's lower edge stays 3 pixels above the window's, while the bar itself reaches the
    // bottom exactly.
    QCOMPARE(zoomLabel->mapTo(window, QPoint(0, zoomLabel->height())).y() + 3, window->height());
    QCOMPARE(controller->bottomBar()->mapTo(window, QPoint(0, 0)).y() +
                 controller->bottomBar()->height(),
             window->height());

    // Each row starts from 1.0, whatever zoom the window opened with, so that a single step gives
    // the expected factor.
    controller->zoomToActualSizeAction();
    if (how == QLatin1String("in"))
        controller->zoomInToolbarItem()->trigger();
    else if (how == QLatin1String("out"))
        controller->zoomOutToolbarItem()->trigger();
    else if (how == QLatin1String("slider"))
        slider->setValue(100);
    QVERIFY(std::abs(controller->imageView()->zoomFactor() - zoom) < 1e-6);
    QCOMPARE(zoomLabel->text(), label);
    // The slider is logarithmic, 100 units to a doubling: 1.0 is 0, the square root of two is 50,
    // its inverse is -50 and 2.0 is 100.
    QCOMPARE(slider->value(), qRound(100 * std::log2(zoom)));

    // The layout holds when the window changes size.
    window->resize(700, 500);
    // The window system may apply the new size later, and the layout follows through further
    // events, so the height and then the label's position are waited for.
    QVERIFY(waitUntil([&] { return window->height() == 500; }));
    QVERIFY(waitUntil([&] {
        return zoomLabel->mapTo(window, QPoint(0, zoomLabel->height())).y() + 3 == window->height();
    }));
    QCOMPARE(zoomLabel->geometry().right() + 1, slider->x());
}

void TestImageWindow::toolSelectorChecksAndShowsTheTool_data()
{
    QTest::addColumn<ToolMode>("mode");
    QTest::addColumn<bool>("fromMenu");
    // Gives eight rows: each of the four tools, once through its menu item and once through
    // selectToolMode().
    for (const bool fromMenu : {true, false}) {
        const char *way = fromMenu ? "menu" : "selectToolMode";
        QTest::addRow("%s: crop", way) << ToolMode::Crop << fromMenu;
        QTest::addRow("%s: selection", way) << ToolMode::Select << fromMenu;
        QTest::addRow("%s: no tool", way) << ToolMode::None << fromMenu;
        QTest::addRow("%s: move", way) << ToolMode::Move << fromMenu;
    }
}

void TestImageWindow::toolSelectorChecksAndShowsTheTool()
{
    QFETCH(ToolMode, mode);
    QFETCH(bool, fromMenu);
    ImageDocument *document = openPhoto();
    ImageDocumentWindowController *controller = shownWindow(document);
    QVERIFY(controller);
    ImageKitCurrentToolSelectorPullDownButton *button =
        controller->currentToolSelectorPullDownButton();
    // Start from another tool, so that every row is a change.
    button->selectToolMode(mode == ToolMode::Crop ? ToolMode::Select : ToolMode::Crop);

    using Button = ImageKitCurrentToolSelectorPullDownButton;
    // The last branch stands for ToolMode::Select, the one mode not named in the chain. The same
    // goes for the icons below.
    QAction *item = mode == ToolMode::Move ? button->moveItem()
        : mode == ToolMode::None           ? button->noToolItem()
        : mode == ToolMode::Crop           ? button->cropItem()
                                           : button->rectagleSelectItem();
    // With no tool the button shows the arrow cursor image, which is looked up separately from its
    // menu item; the move tool shows its item's own icon.
    const QIcon face = mode == ToolMode::Move ? button->moveItem()->icon()
        : mode == ToolMode::None              ? Button::pullDownArrowCursorDisplayImage()
        : mode == ToolMode::Crop              ? Button::cropIcon()
                                              : Button::selectionBoxIcon();
    // Connected after the switch to the starting tool, so that only the change under test is
    // counted.
    QSignalSpy changes(button, &Button::didChangeToolMode);
    if (fromMenu)
        item->trigger();
    else
        button->selectToolMode(mode);

    QCOMPARE(controller->imageView()->toolMode(), mode);
    // Compares by identity over the whole menu, so exactly the chosen item may be checked and the
    // former one must have lost its mark.
    for (QAction *each : button->menu()->actions())
        QCOMPARE(each->isChecked(), each == item);
    // QIcon has no equality, so both icons are drawn at the same size and their pixels compared.
    QCOMPARE(button->icon().pixmap(QSize(20, 20)).toImage(), face.pixmap(QSize(20, 20)).toImage());
    // Both ways must announce the change exactly once, even though triggering the menu item also
    // updates the mode and the check marks.
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.first().first().value<ToolMode>(), mode);
}

void TestImageWindow::panelOffersEffectsOnly()
{
    ImageDocument *document = openPhoto();
    ImageDocumentWindowController *controller = shownWindow(document);
    QVERIFY(controller);
    controller->imageFiltersToolbarItem()->trigger();
    ImageEditPanel *panel = ImageEditPanel::sharedImageEditPanel();
    QVERIFY(panel->isVisible());
    // The controller is cast to its data-source base, so that both pointers have the same type and
    // refer to the same base part.
    QCOMPARE(panel->dataSource(), static_cast<ImageEditPanelDataSource *>(controller));
    QVERIFY(!controller->hasAdjustMode());
    QVERIFY(controller->hasEffectsMode());
    QVERIFY(!controller->hasDetailsMode());
    QStringList titles;
    for (QPushButton *button : panel->effectButtons())
        titles.append(button->text());
    // The order counts as well as the titles: the click below takes index 1 and expects Sepia.
    QCOMPARE(titles,
             QStringList({QStringLiteral("Mono"), QStringLiteral("Sepia"),
                          QStringLiteral("Invert Colors"), QStringLiteral("Blur"),
                          QStringLiteral("Sharpen")}));

    // A button applies its effect to the window's picture, undoably.
    panel->effectButtons().at(1)->click();
    QVERIFY(samePixels(controller->image(), imageeffects::applied(photo(), Effect::Sepia)));
    QVERIFY(document->undoManager()->canUndo());
    // The panel is one shared object that outlives this test, so it is hidden again for the tests
    // that follow.
    panel->hide();
}

void TestImageWindow::printedSizeFitsThePaper_data()
{
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<bool>("reduced");
    QTest::newRow("landscape photo") << QSize(4000, 3000) << true;
    QTest::newRow("portrait photo") << QSize(3000, 4000) << true;
    QTest::newRow("small picture") << QSize(100, 100) << false;
}

void TestImageWindow::printedSizeFitsThePaper()
{
    QFETCH(QSize, pixels);
    QFETCH(bool, reduced);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    // Measured in points, the unit in which the picture's size is compared with the room inside
    // the margins.
    const QSizeF printable = printer.pageLayout().paintRect(QPageLayout::Point).size();

    // Needs no document or window: it takes the size in pixels and the printable room. A picture
    // that is too large shrinks until one side meets the room's edge; one that fits is not
    // enlarged, so 100 by 100 pixels stay 100 by 100 points.
    const QSizeF fitted = ImageDocumentWindowController::printedImageSize(pixels, printable);
    QVERIFY(fitted.width() <= printable.width() + 1e-6);
    QVERIFY(fitted.height() <= printable.height() + 1e-6);
    // Width and height must shrink by the same factor, so 4000 by 3000 keeps its ratio of 1.333.
    QVERIFY(std::abs(fitted.width() / fitted.height() - qreal(pixels.width()) / pixels.height()) <
            1e-6);
    if (reduced)
        QVERIFY(std::abs(fitted.width() - printable.width()) < 1e-6 ||
                std::abs(fitted.height() - printable.height()) < 1e-6);
    else
        QCOMPARE(fitted, QSizeF(pixels));
}

void TestImageWindow::printsOnePage()
{
    ImageDocument *document = openPhoto(photo(400, 300));
    ImageDocumentWindowController *controller = shownWindow(document);
    QVERIFY(controller);
    QVERIFY(document->canPrintDocument());
    // Makes the 400 by 300 picture 300 wide and 400 high, so that a print which ignored the turn
    // would come out wider than tall and fail at the end.
    controller->rotateImageToolbarAction();

    const QString pdf = m_dir->filePath(QStringLiteral("printed.pdf"));
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    QVERIFY(controller->printImageWithPrinter(&printer));

    QPdfDocument printed;
    QCOMPARE(printed.load(pdf), QPdfDocument::Error::None);
    QCOMPARE(printed.pageCount(), 1);
    // The turned picture is printed: taller than wide, somewhere on the page.
    const QImage page = printed.render(0, QSize(595, 842));
    QVERIFY(!page.isNull());
    // The bounds start inside out, so the first marked pixel sets all four. On a blank page bottom
    // stays -1 and right stays -1, and the check after the loops fails.
    int top = page.height(), bottom = -1, left = page.width(), right = -1;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 250 ||
                qRed(page.pixel(x, y)) != qBlue(page.pixel(x, y))) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
    QVERIFY(bottom > top && right > left);
    QVERIFY(bottom - top > right - left);
}

// The child of folderOfAKilledProcessGoesAtTheNextStart: makes one snapshot, says where, then
// waits to be killed.
static int snapshotChild(int argc, char **argv)
{
    // This is a process of its own, so the application object and the test mode have to be set up
    // again; the home directory is inherited from the parent.
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    // The root comes from the parent as the third argument, whose presence main() has checked.
    platform::PrivateTemporaryFolder::setRootPathForTesting(QString::fromLocal8Bit(argv[2]));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    photo().save(&buffer, "png");
    auto *document = new ImageDocument;
    // The picture is read from memory, so the child leaves no file of its own besides the
    // snapshot.
    if (!document->readFromData(png, QStringLiteral("image/png"), nullptr))
        return 1;
    document->makeWindowControllers();
    ImageDocumentWindowController *controller = document->imageWindowController();
    controller->window();
    controller->setImage(imageeffects::applied(controller->image(), Effect::Invert),
                         controller->imageProperties());
    // No event loop is running yet, so this blocks until the snapshot is on disk. The parent
    // counts the files as soon as it has read the path.
    controller->snapshotQueue()->waitUntilAllOperationsAreFinished();
    QFile out;
    out.open(stdout, QIODevice::WriteOnly);
    // The line end is what the parent's canReadLine() waits for, and the flush pushes the line out
    // now, since the process does not exit and the output would otherwise stay buffered.
    out.write(QFile::encodeName(controller->snapshotFolder()) + '\n');
    out.flush();
    // Keeps the process and its folder alive until the parent kills it.
    return app.exec();
}

int main(int argc, char **argv)
{
    // Decided before the application object is made, because a process can have only one and
    // snapshotChild() makes its own. The count guards both argv[1] and argv[2].
    if (argc >= 3 && qstrcmp(argv[1], "--snapshot-child") == 0)
        return snapshotChild(argc, argv);
    QApplication app(argc, argv);
    TestImageWindow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_imagewindow.moc"

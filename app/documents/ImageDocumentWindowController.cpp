/*
 * Shows a document's picture in a window with zoom, rotation, crop and print, and makes edits
 * undoable. A new picture passes through setImage, which snapshots the old one, shows the new one
 * and registers the snapshot; the undo handler does the same in reverse, so steps can go back and
 * forth. Rotation stays a view setting with an undo record of its own, in degrees, and is applied
 * to the pixels for printing. Snapshots may be written to a private folder on a serial queue,
 * which the destructor empties and clears. Zoom travels both ways between the view and the slider.
 */
#include "documents/ImageDocumentWindowController.h"

#include "documents/BaseDocument.h"
#include "documents/DocumentStrings.h"
#include "documents/ImageDocument.h"
#include "documents/ImageKitCurrentToolSelectorPullDownButton.h"
#include "documents/ImageUndoBaggerObject.h"

#include "shell/ImageExtras.h"
#include "shell/RVView.h"
#include "shell/ViewExtras.h"

#include "platform/desktop/Sound.h"
#include "platform/files/PrivateTemporaryFolder.h"
#include "platform/runtime/OperationQueue.h"
#include "platform/runtime/UndoManager.h"

#include <QAction>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QSlider>
#include <QToolBar>

#include <cmath>

namespace {

// The slider moves in hundredths of a doubling, so that each zoom step is the same distance.
int sliderValueForZoom(qreal zoom)
{
    // The zoom must be above zero. Zoom 1 gives 0, 2 gives 100 and 0.5 gives -100; 1.5 gives
    // 58.496, rounded to 58, so the way back through zoomForSliderValue is not exact.
    return qRound(100.0 * std::log2(zoom));
}

qreal zoomForSliderValue(int value)
{
    return std::exp2(value / 100.0);
}

// The undo steps only point at the controller: it lives as long as its document and removes its
// steps when it goes.
std::shared_ptr<QObject> undoTarget(QObject *controller)
{
    // The deleter does nothing, because the controller is not owned by the undo steps. With the
    // default deleter, dropping the last reference of a step would delete the controller.
    return std::shared_ptr<QObject>(controller, [](QObject *) {});
}

platform::SerialQueue &snapshotTidyingQueue()
{
    // Made on first use and shared by the controllers, so it outlives the one whose destructor
    // hands it work.
    static platform::SerialQueue queue(QStringLiteral("quillbox.imagewindow.snapshottidying"));
    return queue;
}

} // namespace

ImageDocumentWindowController::ImageDocumentWindowController(QObject *parent)
    : BaseDocumentWindowController(parent)
{ }

ImageDocumentWindowController::~ImageDocumentWindowController()
{
    // Undo steps hold a bare pointer to this controller, so they have to go before it does; a step
    // run later would call into a destroyed object.
    if (Document *owner = document())
        owner->undoManager()->removeAllActionsWithTarget(this);
    // Neither a queue nor a folder means that nothing was put on disk: no snapshot was taken, or
    // the folder could not be made.
    if (!m_snapshotQueue && m_snapshotFolder.isEmpty())
        return;
    // Writes not started yet are not needed any more.
    if (m_snapshotQueue)
        m_snapshotQueue->cancelAllOperations();
    // Folder and file list are copied into the lambda, since it may run on the tidying queue after
    // the controller's members are gone.
    const auto clear = [folder = m_snapshotFolder,
                        files = m_temporaryImageFilesFromUndoRedoToClear] {
        for (const QString &file : files)
            QFile::remove(file); // own path: snapshots in our private temporary folder
        if (!folder.isEmpty())
            platform::PrivateTemporaryFolder::removeFolder(folder);
    };
    if (!m_snapshotQueue || m_snapshotQueue->operationCount() == 0) {
        // A handful of files: gone before the window controller is.
        clear();
        return;
    }
    // A write still runs: the files go once it is done, off the main thread. The tidying queue
    // waits for what it runs when the program ends; what a quit cuts short goes at the next start.
    std::shared_ptr<platform::SerialQueue> queue = std::move(m_snapshotQueue);
    // The queue became a shared pointer above so that the lambda can hold it and keep it alive
    // until the running write ends. Waiting comes before clearing, or that write could still put a
    // file into a folder being removed.
    snapshotTidyingQueue().async([queue, clear]() mutable {
        queue->waitUntilAllOperationsAreFinished();
        queue.reset();
        clear();
    });
}

ImageDocument *ImageDocumentWindowController::imageDocument() const
{
    // Null when there is no document or it is of another class, which is why callers test the
    // result.
    return qobject_cast<ImageDocument *>(document());
}

QImage ImageDocumentWindowController::image() const
{
    // Before the window is made there is no view, and a null image is returned.
    return m_imageView ? m_imageView->image() : QImage();
}

QImage ImageDocumentWindowController::imageWithRotationApplied() const
{
    return m_imageView ? m_imageView->imageWithRotationApplied() : QImage();
}

QMainWindow *ImageDocumentWindowController::makeWindow()
{
    auto *window = new QMainWindow;
    window->setObjectName(QStringLiteral("ImageDocumentWindowController"));
    m_contentView = new QWidget(window);
    m_contentView->setObjectName(QStringLiteral("contentView"));
    m_contentView->installEventFilter(this);

    m_imageView = new ImageView(m_contentView);
    m_imageView->setObjectName(QStringLiteral("imageView"));
    m_imageView->setFrameShape(QFrame::NoFrame);
    connect(m_imageView, &ImageView::zoomFactorChanged, this,
            &ImageDocumentWindowController::zoomFactorChanged);
    // A crop changes the pixels alone: the current properties go along with the new picture, and
    // setImage makes the crop an undoable edit.
    connect(m_imageView, &ImageView::imageCropped, this,
            [this](const QImage &cropped) { setImage(cropped, m_imageProperties); });

    m_bottomBar = new RVView(m_contentView);
    m_bottomBar->setObjectName(QStringLiteral("bottomBar"));
    m_bottomBar->setBackgroundColor(window->palette().color(QPalette::Window));
    m_bottomBar->resize(m_bottomBar->width(), BottomBarHeight);
    m_zoomSlider = new QSlider(Qt::Horizontal, m_bottomBar);
    m_zoomSlider->setObjectName(QStringLiteral("zoomSlider"));
    m_zoomSlider->setRange(sliderValueForZoom(ImageView::MinimumZoom),
                           sliderValueForZoom(ImageView::MaximumZoom));
    m_zoomSlider->resize(160, m_zoomSlider->sizeHint().height());
    // Connected after setRange, so that a value the new range moves is not taken for a zoom by the
    // user.
    connect(m_zoomSlider, &QSlider::valueChanged, this,
            &ImageDocumentWindowController::zoomSliderMoved);
    m_zoomDisplayLabel = new QLabel(m_bottomBar);
    m_zoomDisplayLabel->setObjectName(QStringLiteral("zoomDisplayLabel"));
    m_zoomDisplayLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_zoomDisplayLabel->resize(64, m_zoomDisplayLabel->sizeHint().height());

    // Bar, view, slider and label exist by now. That order matters: a resize of the content view
    // runs relayoutInterface, which uses all four and checks just the content view.
    window->setCentralWidget(m_contentView);
    window->resize(640, 480);
    return window;
}

void ImageDocumentWindowController::addToolbarItems()
{
    // The toolbar is looked up by object name; without one, the actions and the tool selector are
    // not created.
    auto *toolbar = window()->findChild<QToolBar *>(QStringLiteral("DocumentToolbar"));
    if (!toolbar)
        return;
    toolbar->addSeparator();
    const auto addItem = [&](const char *icon, const char *title,
                             void (ImageDocumentWindowController::*action)()) {
        QAction *item =
            toolbar->addAction(QIcon::fromTheme(QLatin1String(icon)), documentsText(title));
        connect(item, &QAction::triggered, this, action);
        return item;
    };
    m_zoomOutToolbarItem =
        addItem("zoom-out", "Zoom Out", &ImageDocumentWindowController::zoomOutAction);
    m_zoomInToolbarItem =
        addItem("zoom-in", "Zoom In", &ImageDocumentWindowController::zoomInAction);
    m_zoomToActualSizeToolbarItem = addItem("zoom-original", "Actual Size",
                                            &ImageDocumentWindowController::zoomToActualSizeAction);
    m_rotateToolbarItem = addItem("object-rotate-right", "Rotate",
                                  &ImageDocumentWindowController::rotateImageToolbarAction);
    m_imageFiltersToolbarItem = addItem("image-x-generic", "Adjust",
                                        &ImageDocumentWindowController::imageFiltersToolbarAction);
    m_currentToolSelectorPullDownButton = new ImageKitCurrentToolSelectorPullDownButton(toolbar);
    // The selector works on the image view, so makeWindow must have run before this.
    m_currentToolSelectorPullDownButton->setImageView(m_imageView);
    connect(
        m_currentToolSelectorPullDownButton,
        &ImageKitCurrentToolSelectorPullDownButton::didChangeToolMode, this,
        &ImageDocumentWindowController::imageKitCurrentToolSelectorPullDownButtonDidChangeToolMode);
    toolbar->addWidget(m_currentToolSelectorPullDownButton);
}

void ImageDocumentWindowController::windowDidLoad()
{
    // The base class goes first, then the toolbar, then the picture; the sizing below reads the
    // picture back from the view.
    BaseDocumentWindowController::windowDidLoad();
    addToolbarItems();
    // Set up at once rather than a turn later: the layout is made in code, nothing waits for it.
    if (ImageDocument *image = imageDocument())
        showImage(image->createInitialImageFromDocument(), image->imageProperties());
    m_imageView->setToolMode(ImageView::ToolMode::Move);
    bringSubviewToFront(m_bottomBar->parentWidget(), m_bottomBar);
    // A window that fits the picture where the screen has room for it.
    const QImage shown = image();
    if (!shown.isNull() && window()->screen()) {
        const QSize room = window()->screen()->availableSize() * 0.8;
        const QSize wanted =
            shown.size() / window()->devicePixelRatio() + QSize(40, 80 + BottomBarHeight);
        // The upper limit is applied first and the minimum last, so the minimum wins on a tiny
        // screen. At pixel ratio 1, a picture 100 wide asks for 140 and gets 420; one 3000 wide
        // asks for 3040 and gets 1536 where 1920 is available.
        window()->resize(wanted.boundedTo(room).expandedTo(QSize(420, 300)));
    }
    relayoutInterface();
    // Called by hand so that slider and label show the current zoom even if the view has sent no
    // signal for it.
    zoomFactorChanged(m_imageView->zoomFactor());
    m_imageView->viewport()->update();
}

void ImageDocumentWindowController::relayoutInterface()
{
    if (!m_contentView)
        return;
    const int width = m_contentView->width();
    const int height = m_contentView->height();
    const int barHeight = m_bottomBar->height();
    // Top-down coordinates: the bar along the bottom edge, the picture above it.
    m_bottomBar->setGeometry(0, height - barHeight, width, barHeight);
    m_imageView->setGeometry(0, 0, width, height - barHeight);
    // In a content view 640 wide, the slider of 160 starts at 640 - 160 - 12 = 468, and the label
    // of 64 at 404.
    const int sliderX = width - m_zoomSlider->width() - 12;
    m_zoomSlider->move(sliderX, (barHeight - m_zoomSlider->height()) / 2);
    // Immediately left of the slider, its bottom edge 3 pixels above the window's.
    m_zoomDisplayLabel->move(sliderX - m_zoomDisplayLabel->width(),
                             barHeight - ZoomLabelBottomInset - m_zoomDisplayLabel->height());
}

bool ImageDocumentWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_contentView && event->type() == QEvent::Resize)
        relayoutInterface();
    // The resize is observed, not consumed: the base class still decides what becomes of the
    // event.
    return BaseDocumentWindowController::eventFilter(watched, event);
}

void ImageDocumentWindowController::documentWasReverted()
{
    if (ImageDocument *image = imageDocument()) {
        // The document has already been read again, so its main image and properties replace what
        // the window shows, edits included.
        showImage(image->createInitialImageFromDocument(), image->imageProperties());
        if (m_imageView)
            m_imageView->setRotationQuarterTurns(0);
        // The old steps lead to pictures from before the revert, so the whole history of the
        // document is dropped, not just this controller's steps.
        image->undoManager()->removeAllActions();
    }
    validateToolbarItems();
}

void ImageDocumentWindowController::showImage(const QImage &image,
                                              const ImageProperties &properties)
{
    m_imageProperties = properties;
    // Asking for the window builds the view, which is used unchecked right below.
    if (!m_imageView)
        window();
    m_imageView->setImage(image);
}

std::shared_ptr<ImageUndoBaggerObject> ImageDocumentWindowController::takeSnapshot()
{
    // The folder is made with the first snapshot, so a window without edits leaves nothing on
    // disk. A failure is remembered and not tried again; folder and queue then stay empty.
    if (m_snapshotFolder.isEmpty() && !m_snapshotFolderFailed) {
        // Without a folder the snapshots stay in memory: undo still works.
        m_snapshotFolder = platform::PrivateTemporaryFolder::makeFolder();
        m_snapshotFolderFailed = m_snapshotFolder.isEmpty();
        if (!m_snapshotFolderFailed)
            m_snapshotQueue = std::make_unique<platform::SerialQueue>(
                QStringLiteral("quillbox.imagewindow.snapshots"));
    }
    std::shared_ptr<ImageUndoBaggerObject> bagger = ImageUndoBaggerObject::imageBaggerWithImage(
        image(), m_imageProperties, m_snapshotFolder, m_snapshotQueue.get());
    // The path is noted as soon as it is planned, whether or not the write has happened, so that
    // the destructor knows of the file. An empty path means there is no file to remove.
    if (!bagger->plannedFilePath().isEmpty())
        m_temporaryImageFilesFromUndoRedoToClear.append(bagger->plannedFilePath());
    return bagger;
}

void ImageDocumentWindowController::setImage(const QImage &image, const ImageProperties &properties)
{
    // A null picture is ignored before anything is recorded, so it neither empties the view nor
    // leaves an undo step.
    if (image.isNull())
        return;
    // Taken before showImage, which overwrites both the view's picture and m_imageProperties, the
    // two things a snapshot is made of.
    const std::shared_ptr<ImageUndoBaggerObject> bagger = takeSnapshot();
    showImage(image, properties);
    if (ImageDocument *owner = imageDocument()) {
        owner->setImageProperties(properties);
        registerImageChangedUndo(bagger);
        owner->updateChangeCount(Document::ChangeDone);
    }
}

void ImageDocumentWindowController::registerImageChangedUndo(
    const std::shared_ptr<ImageUndoBaggerObject> &bagger)
{
    Document *owner = document();
    if (!owner)
        return;
    owner->undoManager()->registerUndoWithTarget(
        undoTarget(this),
        [](QObject *object, const QVariant &record) {
            // The cast relies on registerUndoWithTarget above being given this controller as its
            // target.
            static_cast<ImageDocumentWindowController *>(object)->handleImageChangedUndoWithBagger(
                record.value<std::shared_ptr<ImageUndoBaggerObject>>());
        },
        QVariant::fromValue(bagger));
}

void ImageDocumentWindowController::handleImageChangedUndoWithBagger(
    const std::shared_ptr<ImageUndoBaggerObject> &bagger)
{
    if (!bagger)
        return;
    // The picture to go back to must come back whole, or nothing changes: a step that cannot be
    // taken is dropped rather than leaving the view empty.
    const QImage previous = bagger->restoredImage();
    if (previous.isNull()) {
        platform::beep();
        return;
    }
    // The picture about to be replaced is kept and registered below, so this one handler serves
    // both directions. It comes after the null test, so a failed restore makes no needless
    // snapshot.
    const std::shared_ptr<ImageUndoBaggerObject> current = takeSnapshot();
    showImage(previous, bagger->imageProperties());
    if (ImageDocument *owner = imageDocument())
        owner->setImageProperties(bagger->imageProperties());
    registerImageChangedUndo(current);
}

void ImageDocumentWindowController::turnTo(int quarterTurns)
{
    // Takes the absolute number of quarter turns, not a change; the picture's sides may swap, so
    // it is fitted to the view again.
    m_imageView->setRotationQuarterTurns(quarterTurns);
    m_imageView->zoomImageToFit();
}

void ImageDocumentWindowController::registerRotationUndo(int degrees)
{
    Document *owner = document();
    if (!owner)
        return;
    owner->undoManager()->registerUndoWithTarget(
        undoTarget(this),
        [](QObject *object, const QVariant &record) {
            static_cast<ImageDocumentWindowController *>(object)
                ->handleImageRotationChangeUndoWithRotationValue(record.toInt());
        },
        QVariant(degrees));
}

void ImageDocumentWindowController::rotateImageToolbarAction()
{
    if (!m_imageView)
        return;
    // Read before the turn, since undo needs the angle to return to. Going from 90 to 180 degrees
    // registers 90.
    const int previous = m_imageView->rotationAngle();
    turnTo(m_imageView->rotationQuarterTurns() + 1);
    registerRotationUndo(previous);
    if (Document *owner = document()) {
        owner->undoManager()->setActionName(documentsText("Image Rotation"));
        owner->updateChangeCount(Document::ChangeDone);
    }
}

void ImageDocumentWindowController::handleImageRotationChangeUndoWithRotationValue(int degrees)
{
    if (!m_imageView)
        return;
    const int current = m_imageView->rotationAngle();
    // The record is in degrees and the view takes quarter turns: 270 becomes 3. The angle read
    // just before is registered in turn, so the rotation can be repeated after it is undone.
    turnTo(degrees / 90);
    registerRotationUndo(current);
}

void ImageDocumentWindowController::imageFiltersToolbarAction()
{
    ImageEditPanel *panel = ImageEditPanel::sharedImageEditPanel();
    // The panel is shared, so it is pointed at this window each time it is opened from here.
    panel->setDataSource(this, this);
    panel->show();
    panel->raise();
    panel->activateWindow();
}

void ImageDocumentWindowController::zoomInAction()
{
    if (m_imageView)
        m_imageView->zoomIn();
}

void ImageDocumentWindowController::zoomOutAction()
{
    if (m_imageView)
        m_imageView->zoomOut();
}

void ImageDocumentWindowController::zoomToActualSizeAction()
{
    if (m_imageView)
        m_imageView->zoomToActualSize();
}

void ImageDocumentWindowController::imageKitCurrentToolSelectorPullDownButtonDidChangeToolMode(
    ImageView::ToolMode)
{
    // Nothing else shows the tool: there is no touch bar here.
}

void ImageDocumentWindowController::zoomFactorChanged(qreal zoom)
{
    if (m_zoomSlider) {
        // Without the blocker the rounded slider value would come back through zoomSliderMoved and
        // alter the zoom: 1.5 would be stored as 58 and return as about 1.495.
        const QSignalBlocker blocker(m_zoomSlider);
        m_zoomSlider->setValue(sliderValueForZoom(zoom));
    }
    if (m_zoomDisplayLabel)
        m_zoomDisplayLabel->setText(QLocale().toString(zoom * 100.0, 'f', 0) + QLatin1String(" %"));
}

void ImageDocumentWindowController::zoomSliderMoved(int value)
{
    // The view answers a changed zoom with zoomFactorChanged, which updates the label.
    if (m_imageView)
        m_imageView->setZoomFactor(zoomForSliderValue(value));
}

QSizeF ImageDocumentWindowController::printedImageSize(const QSize &pixels, const QSizeF &printable)
{
    // Both the result and the printable size are in points; the pixel size matters just for its
    // proportions.
    return sizeForAspectRatioFittingInSize(QSizeF(pixels), printable);
}

void ImageDocumentWindowController::printImage()
{
    QPrinter *printer = BaseDocument::sharedPrinter();
    QPrintDialog dialog(printer, window());
    // Cancelling the dialog leaves the printer untouched by any painting.
    if (dialog.exec() != QDialog::Accepted)
        return;
    printImageWithPrinter(printer);
}

bool ImageDocumentWindowController::printImageWithPrinter(QPrinter *printer) const
{
    // The rotated picture is used, so the print is turned as the view is. A null one returns
    // before the painter begins, and no print job is started.
    const QImage picture = imageWithRotationApplied();
    if (!printer || picture.isNull())
        return false;
    QPainter painter;
    if (!painter.begin(printer))
        return false;
    const QPageLayout layout = printer->pageLayout();
    const QSizeF printable = layout.paintRect(QPageLayout::Point).size();
    const QSizeF fitted = printedImageSize(picture.size(), printable);
    // From points to the printer's pixels; the painter's origin is the printable area's corner.
    const qreal scale = printer->resolution() / 72.0;
    const QRectF area(QPointF(0, 0), printable * scale);
    QRectF target(QPointF(0, 0), fitted * scale);
    // Centred across the page, while the vertical centre is its own, so the picture stays at the
    // top. A 1000 x 2000 picture on 540 x 720 points fits as 360 x 720; at 300 dpi that is 1500 x
    // 3000 in an area 2250 wide, so its left edge lands at 375.
    target.moveCenter(QPointF(area.center().x(), target.center().y()));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture);
    return painter.end();
}

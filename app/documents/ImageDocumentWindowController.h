// The window of an image document: the picture in a scrolling, zooming view with a bottom bar of
// zoom controls, quarter turns, the move, crop and selection tools, a panel of effects, undo and
// redo of every turn and edit, and printing. What the view shows, turned, is what the document
// saves. Undo keeps earlier pictures in PNG files of a private folder of the window's own, which
// goes with the window.
#pragma once

#include "documents/BaseDocumentWindowController.h"
#include "documents/ImageDocument.h"
#include "documents/ImageEditPanel.h"
#include "documents/ImageKitCurrentToolSelectorPullDownButton.h"
#include "documents/ImageView.h"
#include "shell/RVView.h"

#include <QImage>
#include <QPointer>
#include <QStringList>

#include <memory>

class ImageDocument;
class ImageUndoBaggerObject;
#include <QLabel>
class QPrinter;
#include <QSlider>

namespace platform {
class SerialQueue;
}

class ImageDocumentWindowController : public BaseDocumentWindowController,
                                      public ImageEditPanelDataSource
{
    Q_OBJECT

public:
    static constexpr int BottomBarHeight = 26;
    static constexpr int ZoomLabelBottomInset = 3;

    explicit ImageDocumentWindowController(QObject *parent = nullptr);
    ~ImageDocumentWindowController() override;

    ImageDocument *imageDocument() const;

    // The edit panel's data source: the view's picture (unturned) and the edit that replaces it,
    // undoably.
    QImage image() const override;
    ImageProperties imageProperties() const override { return m_imageProperties; }
    void setImage(const QImage &image, const ImageProperties &properties) override;
    bool hasAdjustMode() const override { return false; }
    bool hasEffectsMode() const override { return true; }
    bool hasDetailsMode() const override { return false; }

    // What the document saves: the picture as the view shows it, turned.
    QImage imageWithRotationApplied() const;

    ImageView *imageView() const { return m_imageView; }
    RVView *bottomBar() const { return m_bottomBar; }
    QSlider *zoomSlider() const { return m_zoomSlider; }
    QLabel *zoomDisplayLabel() const { return m_zoomDisplayLabel; }
    ImageKitCurrentToolSelectorPullDownButton *currentToolSelectorPullDownButton() const
    {
        return m_currentToolSelectorPullDownButton;
    }
    QAction *zoomInToolbarItem() const { return m_zoomInToolbarItem; }
    QAction *zoomOutToolbarItem() const { return m_zoomOutToolbarItem; }
    QAction *zoomToActualSizeToolbarItem() const { return m_zoomToActualSizeToolbarItem; }
    QAction *rotateToolbarItem() const { return m_rotateToolbarItem; }
    QAction *imageFiltersToolbarItem() const { return m_imageFiltersToolbarItem; }

    void windowDidLoad() override;
    void relayoutInterface() override;
    void documentWasReverted() override;

    void imageFiltersToolbarAction();
    void rotateImageToolbarAction();
    void zoomInAction();
    void zoomOutAction();
    // The View menu's zoom commands, sent by name.
    Q_INVOKABLE void zoomIn() { zoomInAction(); }
    Q_INVOKABLE void zoomOut() { zoomOutAction(); }
    void zoomToActualSizeAction();
    void imageKitCurrentToolSelectorPullDownButtonDidChangeToolMode(ImageView::ToolMode mode);

    void handleImageChangedUndoWithBagger(const std::shared_ptr<ImageUndoBaggerObject> &bagger);
    void handleImageRotationChangeUndoWithRotationValue(int degrees);

    // Asks for a printer, then prints.
    void printImage();
    // One page: the turned picture fitted to the printable area, aspect kept, never enlarged.
    bool printImageWithPrinter(QPrinter *printer) const;
    // The printed size in points of a picture of `pixels`, one pixel to a point, on a printable
    // area of `printable` points.
    static QSizeF printedImageSize(const QSize &pixels, const QSizeF &printable);

    // The private folder of the snapshots (made with the first snapshot), and the queue that
    // writes them.
    QString snapshotFolder() const { return m_snapshotFolder; }
    platform::SerialQueue *snapshotQueue() const { return m_snapshotQueue.get(); }
    QStringList temporaryImageFilesFromUndoRedoToClear() const
    {
        return m_temporaryImageFilesFromUndoRedoToClear;
    }

protected:
    QMainWindow *makeWindow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showImage(const QImage &image, const ImageProperties &properties);
    std::shared_ptr<ImageUndoBaggerObject> takeSnapshot();
    void registerImageChangedUndo(const std::shared_ptr<ImageUndoBaggerObject> &bagger);
    void registerRotationUndo(int degrees);
    void turnTo(int quarterTurns);
    void zoomFactorChanged(qreal zoom);
    void zoomSliderMoved(int value);
    void addToolbarItems();

    ImageProperties m_imageProperties;
    QPointer<QWidget> m_contentView;
    QPointer<ImageView> m_imageView;
    QPointer<RVView> m_bottomBar;
    QPointer<QSlider> m_zoomSlider;
    QPointer<QLabel> m_zoomDisplayLabel;
    QPointer<ImageKitCurrentToolSelectorPullDownButton> m_currentToolSelectorPullDownButton;
    QPointer<QAction> m_zoomInToolbarItem;
    QPointer<QAction> m_zoomOutToolbarItem;
    QPointer<QAction> m_zoomToActualSizeToolbarItem;
    QPointer<QAction> m_rotateToolbarItem;
    QPointer<QAction> m_imageFiltersToolbarItem;

    QString m_snapshotFolder;
    bool m_snapshotFolderFailed = false;
    QStringList m_temporaryImageFilesFromUndoRedoToClear;
    std::unique_ptr<platform::SerialQueue> m_snapshotQueue;
};

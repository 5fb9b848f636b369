// The window of an image document: its picture in a scrolling view. What the view shows is what
// the document saves; the zoom, turns, tools and effects come later.
#pragma once

#include "documents/BaseDocumentWindowController.h"
#include "documents/ImageDocument.h"

#include <QImage>
#include <QPointer>

#include <QWidget>

class ImageDocument;
class QScrollArea;

// Draws a picture at its size, only where it is exposed; no copy of it is made for the screen.
class ImageView : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    void setImage(const QImage &image);
    QImage image() const { return m_image; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
};

class ImageDocumentWindowController : public BaseDocumentWindowController
{
    Q_OBJECT

public:
    using BaseDocumentWindowController::BaseDocumentWindowController;

    ImageDocument *imageDocument() const;

    // The picture shown, with what the save needs to know of it.
    void setImage(const QImage &image, const ImageProperties &properties);
    QImage image() const { return m_image; }
    ImageProperties imageProperties() const { return m_imageProperties; }
    ImageView *imageView() const { return m_imageView; }

    void windowDidLoad() override;
    void documentWasReverted() override;

protected:
    QMainWindow *makeWindow() override;

private:
    QImage m_image;
    ImageProperties m_imageProperties;
    QPointer<QScrollArea> m_scrollArea;
    QPointer<ImageView> m_imageView;
};

#include "documents/ImageDocumentWindowController.h"

#include "documents/ImageDocument.h"

#include <QMainWindow>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>

void ImageView::setImage(const QImage &image)
{
    m_image = image;
    setFixedSize(m_image.size() / devicePixelRatioF());
    update();
}

QSize ImageView::sizeHint() const
{
    return m_image.size() / devicePixelRatioF();
}

void ImageView::paintEvent(QPaintEvent *event)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    const QRect exposed = event->rect();
    const QRectF source(QPointF(exposed.topLeft()) * ratio, QSizeF(exposed.size()) * ratio);
    painter.drawImage(exposed, m_image, source);
}

ImageDocument *ImageDocumentWindowController::imageDocument() const
{
    return qobject_cast<ImageDocument *>(document());
}

QMainWindow *ImageDocumentWindowController::makeWindow()
{
    auto *window = new QMainWindow;
    window->setObjectName(QStringLiteral("ImageDocumentWindowController"));
    m_scrollArea = new QScrollArea(window);
    m_scrollArea->setAlignment(Qt::AlignCenter);
    m_scrollArea->setBackgroundRole(QPalette::Dark);
    m_imageView = new ImageView(m_scrollArea);
    m_imageView->setObjectName(QStringLiteral("imageView"));
    m_scrollArea->setWidget(m_imageView);
    window->setCentralWidget(m_scrollArea);
    window->resize(640, 480);
    return window;
}

void ImageDocumentWindowController::windowDidLoad()
{
    if (ImageDocument *image = imageDocument())
        setImage(image->createInitialImageFromDocument(), image->imageProperties());
    // A window that fits the picture where the screen has room for it.
    if (!m_image.isNull() && window()->screen()) {
        const QSize room = window()->screen()->availableSize() * 0.8;
        const QSize wanted = m_image.size() / window()->devicePixelRatio() + QSize(40, 80);
        window()->resize(wanted.boundedTo(room).expandedTo(QSize(320, 240)));
    }
}

void ImageDocumentWindowController::documentWasReverted()
{
    if (ImageDocument *image = imageDocument()) {
        setImage(image->createInitialImageFromDocument(), image->imageProperties());
        image->undoManager()->removeAllActions();
    }
    validateToolbarItems();
}

void ImageDocumentWindowController::setImage(const QImage &image, const ImageProperties &properties)
{
    m_image = image;
    m_imageProperties = properties;
    if (m_imageView)
        m_imageView->setImage(m_image);
}

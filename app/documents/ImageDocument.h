// Pictures as documents. PNG, JPEG, JPEG 2000, BMP and TIFF files are edited and saved back in
// their own format, keeping the photo's metadata, colour profile and resolution; every other
// picture, and any that could not be written back as it is (several pages, deep colour, CMYK), is
// imported as an untitled PNG document, so that its source is never written over.
#pragma once

#include "documents/BaseDocument.h"

#include <QByteArray>
#include <QColorSpace>
#include <QImage>
#include <QMap>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

class ImageDocumentWindowController;

// What the view and the save need to know of a decoded picture besides its pixels.
struct ImageProperties
{
    enum class ColorModel { RGB, Gray, CMYK };

    // The picture is turned upright when it is read, so this is 1 after reading.
    int orientation = 1;
    int dotsPerMeterX = 0;
    int dotsPerMeterY = 0;
    QColorSpace colorSpace;
    int bitsPerChannel = 8;
    ColorModel colorModel = ColorModel::RGB;
    bool hasAlpha = false;
    int pageCount = 1;
    // The file's text chunks (PNG), carried over as they were.
    QMap<QString, QString> text;
    // EXIF, XMP and IPTC of the file, as libexiv2 read them; null when the file had none.
    struct Metadata;
    std::shared_ptr<const Metadata> metadata;
};

// The bytes of a picture and how they decode; made by the document from a file's data.
struct ImageSource
{
    enum class Decoder { ImageReader, Jpeg2000, Psd };
    QByteArray data;
    Decoder decoder = Decoder::ImageReader;
};

class ImageDocument : public BaseDocument
{
    Q_OBJECT

public:
    // Bitmap file types, as the platform numbers them.
    enum BitmapFileType { TIFF = 0, BMP = 1, GIF = 2, JPEG = 3, PNG = 4, JPEG2000 = 5 };
    // A type that is imported, never written back.
    static constexpr int ImportMarker = 3921;
    // What a drawing without a size of its own is rendered at, at most, on its longer side.
    static constexpr int MaxSvgEdge = 16384;
    static constexpr int JpegQuality = 95;

    explicit ImageDocument(QObject *parent = nullptr);
    ~ImageDocument() override;

    // Every picture type a reader here can decode.
    static QStringList readableTypes();
    // The bitmap file type that `type` (a MIME type) is written as, or ImportMarker.
    static int bitmapFileTypeForType(const QString &type);

    void makeWindowControllers() override;
    bool readFromData(const QByteArray &data, const QString &type, platform::Error *error) override;
    QByteArray dataOfType(const QString &type, platform::Error *error) const override;
    bool canPrintDocument() const override { return true; }
    void printDocument() override;

    // Decodes the first picture of the source into the main image.
    bool attemptToInstantiateInitialImageFromSource(std::unique_ptr<ImageSource> source);
    // The picture in the 8-bit premultiplied ARGB format the view draws fastest; a null image
    // when it cannot be converted.
    virtual QImage
    doCreateConvertedCGImageToWorkaroundImageKitBitmapContextBugs(const QImage &image) const;
    // The document becomes untitled and a save writes a new PNG file.
    void doDisassociateDocumentWithFileURLForImportType();
    // A copy of the main image, for the window at load and after a revert.
    QImage createInitialImageFromDocument() const { return m_mainImage; }

    ImageProperties imageProperties() const { return m_imageProperties; }
    // What an edit of the window brings with its picture.
    void setImageProperties(const ImageProperties &properties) { m_imageProperties = properties; }
    ImageDocumentWindowController *imageWindowController() const;

    // The size a drawing without one of its own takes from its shapes.
    static QSizeF intrinsicContentSizeFromShapeExtent(const QByteArray &svg);

private:
    bool readSvg(const QByteArray &data);
    void setMainImage(const QImage &image);

    QImage m_mainImage;
    ImageProperties m_imageProperties;
};

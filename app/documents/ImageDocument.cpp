/*
 * Reads a picture from bytes into one shown image plus a record of what the original file held,
 * and writes it back to PNG, JPEG, JPEG 2000, BMP or TIFF. readFromData sends SVG to readSvg and
 * the rest to attemptToInstantiateInitialImageFromSource, which refuses files that are cut short,
 * decodes, and fills m_imageProperties. dataOfType later needs those properties to choose gray or
 * colour, drop or keep alpha, and restore resolution, colour space, text and metadata. Pixels are
 * encoded first and libexiv2 then edits the encoded bytes. Whatever cannot be saved back as it was
 * loses its file URL and becomes an untitled PNG.
 */
#include "documents/ImageDocument.h"

#include "documents/DocumentKinds.h"
#include "documents/DocumentStrings.h"
#include "documents/ImageDocumentWindowController.h"

#include "platform/thumbnails/Jpeg2000Reader.h"
#include "platform/thumbnails/PsdReader.h"
#include "platform/thumbnails/RasterThumbnailReader.h"
#include "platform/thumbnails/ThumbnailLimits.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeDatabase>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QtEndian>

#include <exiv2/exiv2.hpp>
#include <openjpeg.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

// Held through a shared pointer, so copying ImageProperties shares the blocks and does not
// duplicate them. The pointer is null when the file carried none of the four, and dataOfType then
// has nothing to restore.
struct ImageProperties::Metadata
{
    Exiv2::ExifData exif;
    Exiv2::XmpData xmp;
    Exiv2::IptcData iptc;
    // Used at reading time, to give the picture a colour space when the decoder found none. At
    // saving time writeMetadata ignores this field and writes the profile passed to it as an
    // argument.
    QByteArray iccProfile;
};

namespace {

// The readers' own limits stand; this only says "no downscaling".
constexpr int FullSize = 1 << 30;

platform::Error readError()
{
    return platform::Error(QStringLiteral("NSOSStatusErrorDomain"), -4,
                           documentsText("The image cannot be read."));
}

platform::Error writeError()
{
    return platform::Error(QStringLiteral("NSOSStatusErrorDomain"), -4,
                           documentsText("The image cannot be saved in this format."));
}

// Called at the start of both readMetadata and writeMetadata. The once_flag matters because
// XmpParser::initialize is not made to be run by two threads at the same time.
void initializeExiv2()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // libexiv2 reports damaged metadata on stderr; a damaged block is simply not carried.
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
    });
}

// inherits() is also true for the type itself, so this matches a type and its subtypes. A name the
// MIME database does not know gives an invalid type, which conforms to nothing.
bool conformsTo(const QMimeType &mime, const char *name)
{
    return mime.isValid() && mime.inherits(QLatin1String(name));
}

bool isSvgType(const QString &type)
{
    return conformsTo(QMimeDatabase().mimeTypeForName(type), "image/svg+xml");
}

// Tells a bare codestream from a JP2 file. Both save as JPEG2000, but the codestream has no boxes
// around it, so it gets another codec and no colour profile.
bool isCodestreamType(const QString &type)
{
    return conformsTo(QMimeDatabase().mimeTypeForName(type), "image/x-jp2-codestream");
}

// The caller makes sure that `at` + 1 lies inside the data. The quint8 casts keep bytes from 0x80
// up from being sign-extended where char is signed: the bytes 01 2C give 300.
quint16 bigEndian16(const QByteArray &data, qsizetype at)
{
    return quint16((quint8(data[at]) << 8) | quint8(data[at + 1]));
}

// Precision and component count from a JPEG's frame header; {0, 0} when none is found.
std::pair<int, int> jpegFrameOf(const QByteArray &data)
{
    // Starts after the two-byte start-of-image marker and hops from segment to segment. A
    // segment's length counts its own two bytes but not the marker: FF E0 00 10 moves on by 2 + 16
    // = 18 bytes.
    qsizetype at = 2;
    while (at + 4 <= data.size()) {
        if (quint8(data[at]) != 0xFF)
            break;
        const quint8 marker = quint8(data[at + 1]);
        // Extra 0xFF bytes may pad the space before a marker, so step one byte and look again.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        // These markers stand alone, with no length after them; reading one would take the next
        // marker's bytes for a length.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9)) {
            at += 2;
            continue;
        }
        const quint16 length = bigEndian16(data, at + 2);
        // The frame headers are C0 to CF except C4, C8 and CC, which share the range but hold
        // tables or are reserved. In a frame header the precision follows the length at +4, then
        // two bytes each of height and width, then the component count at +9.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && at + 10 <= data.size())
            return {quint8(data[at + 4]), quint8(data[at + 9])};
        // After the start of scan come compressed data that cannot be walked by lengths, and the
        // frame header has to stand before it. A length below 2 would not even cover itself.
        if (marker == 0xDA || length < 2)
            break;
        at += 2 + length;
    }
    return {0, 0};
}

// libjpeg makes up the missing rest of a file that was cut short and calls that a warning; a
// complete file has its end-of-image marker after its last scan (usually as its last bytes, but
// some cameras append data after the image).
bool jpegIsComplete(const QByteArray &data)
{
    // Tries the cheap test first: a file ending in FF D9 is taken as complete without a walk.
    // Otherwise the markers are followed from the start, switching between segments, which have
    // lengths, and scan data, which must be searched. Running out of bytes before an end-of-image
    // marker means incomplete.
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    const qsizetype n = data.size();
    if (n < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return false;
    if (bytes[n - 2] == 0xFF && bytes[n - 1] == 0xD9)
        return true;
    qsizetype at = 2;
    bool inScan = false;
    while (at + 1 < n) {
        // The search stops one byte short of the end so that bytes[at + 1] below can be read.
        // After a fill byte only one byte is skipped, because the second 0xFF may itself begin the
        // marker; a stuffed zero or restart marker is skipped whole.
        if (inScan) {
            // In entropy-coded data a marker is 0xFF followed by neither a stuffed zero, a
            // restart marker nor a fill byte.
            const void *ff = std::memchr(bytes + at, 0xFF, size_t(n - at - 1));
            if (!ff)
                return false;
            at = static_cast<const uchar *>(ff) - bytes;
            const uchar next = bytes[at + 1];
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7) || next == 0xFF) {
                at += next == 0xFF ? 1 : 2;
                continue;
            }
            inScan = false;
        }
        if (bytes[at] != 0xFF)
            return false;
        const uchar marker = bytes[at + 1];
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker == 0xD9)
            return true;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (at + 3 >= n)
            return false;
        const qsizetype length = bigEndian16(data, at + 2);
        if (length < 2)
            return false;
        // Only a start-of-scan segment is followed by entropy-coded data. A progressive file has
        // several scans with tables between them, so the flag is set anew after each segment. A
        // length reaching past the end also ends the loop, as incomplete.
        at += 2 + length;
        inScan = marker == 0xDA;
    }
    return false;
}

// Whether a GIF's blocks run complete up to its trailer; Qt's reader shows a cut-off or damaged
// file as far as it got.
bool gifIsComplete(const QByteArray &data)
{
    // The first 13 bytes are the signature and the screen descriptor, whose flags at byte 10 tell
    // whether a global colour table follows. The table has 2 << N entries of three bytes, N being
    // the low three bits: flags 0xF7 give 3 * 256 = 768 bytes, so the first block begins at 781.
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    const qsizetype n = data.size();
    if (n < 13 || !data.startsWith("GIF"))
        return false;
    qsizetype at = 13;
    if (bytes[10] & 0x80)
        at += 3 * (qsizetype(2) << (bytes[10] & 0x07));
    // Each sub-block is a count byte and that many bytes, and a zero count ends the chain. When
    // the data run out first, `at` is already n or more, the increment takes it past n, and the
    // result is false. A terminator that is the file's last byte leaves `at` equal to n and
    // passes.
    const auto skipSubBlocks = [&] {
        while (at < n && bytes[at] != 0)
            at += 1 + bytes[at];
        ++at;
        return at <= n;
    };
    while (at < n) {
        const uchar introducer = bytes[at];
        if (introducer == 0x3B)
            return true;
        // An extension has an introducer and a label before its sub-blocks. The label is not
        // looked at, so kinds of extension unknown here are skipped as well.
        if (introducer == 0x21) {
            at += 2;
            if (!skipSubBlocks())
                return false;
        } else if (introducer == 0x2C) {
            if (at + 10 > n)
                return false;
            // The image descriptor is ten bytes with its flags in the last one. A local colour
            // table, sized as the global one is, lies between it and the pixel data.
            const uchar flags = bytes[at + 9];
            at += 10;
            if (flags & 0x80)
                at += 3 * (qsizetype(2) << (flags & 0x07));
            ++at; // the LZW code size
            if (!skipSubBlocks())
                return false;
        } else {
            return false;
        }
    }
    return false;
}

// Whether an uncompressed BMP holds all the rows its header announces; Qt's reader leaves the
// missing ones blank.
bool bmpIsComplete(const QByteArray &data)
{
    // 34 bytes reach to the end of the compression field at 30, the last field read here.
    if (data.size() < 34 || !data.startsWith("BM"))
        return false;
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    const quint32 offset = qFromLittleEndian<quint32>(bytes + 10);
    const quint32 headerSize = qFromLittleEndian<quint32>(bytes + 14);
    // The shorter, older header lays its fields out differently, so there is nothing to check by
    // and the file passes. Compressed pixel data pass below for a like reason: their size does not
    // follow from width and height.
    if (headerSize < 40)
        return true;
    const qint64 width = qFromLittleEndian<qint32>(bytes + 18);
    // A negative height means rows stored top down. It is widened to 64 bits before std::abs,
    // since the smallest 32-bit value has no positive counterpart in 32 bits.
    const qint64 height = std::abs(qint64(qFromLittleEndian<qint32>(bytes + 22)));
    const quint16 bits = qFromLittleEndian<quint16>(bytes + 28);
    const quint32 compression = qFromLittleEndian<quint32>(bytes + 30);
    if (compression != 0 && compression != 3)
        return true;
    // Rows are padded to a multiple of four bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32
    // = 3 words, so 12 bytes.
    const qint64 rowBytes = ((width * bits + 31) / 32) * 4;
    return width > 0 && qint64(offset) + rowBytes * height <= data.size();
}

// The deepest component of a JPEG 2000 codestream, from its size marker; 0 when none is found.
int jpeg2000BitsOf(const QByteArray &data)
{
    // Looks for the start-of-codestream marker directly followed by the size marker, so it works
    // for a bare codestream and for one inside a JP2 file's boxes. The component count is at +40,
    // then three bytes for each component.
    const qsizetype siz = data.indexOf(QByteArrayLiteral("\xFF\x4F\xFF\x51"));
    if (siz < 0 || siz + 44 > data.size())
        return 0;
    const int components = bigEndian16(data, siz + 40);
    int bits = 0;
    // The first of the three bytes holds the precision less one in its low seven bits and the sign
    // flag in the top bit: 0x0B is 12 bits unsigned, 0x87 is 8 bits signed. The loop also ends at
    // the end of the data, whatever count the header gives.
    for (int c = 0; c < components && siz + 42 + 3 * c < data.size(); ++c)
        bits = std::max(bits, (quint8(data[siz + 42 + 3 * c]) & 0x7F) + 1);
    return bits;
}

// The depth decides whether a file may be saved over: readFromData turns anything above 8 into an
// import. Formats not listed, an invalid one included, count as 8.
int bitsPerChannelOf(QImage::Format format)
{
    switch (format) {
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_Grayscale16:
    case QImage::Format_RGBX16FPx4:
    case QImage::Format_RGBA16FPx4:
    case QImage::Format_RGBA16FPx4_Premultiplied:
        return 16;
    case QImage::Format_RGBX32FPx4:
    case QImage::Format_RGBA32FPx4:
    case QImage::Format_RGBA32FPx4_Premultiplied:
        return 32;
    default:
        return 8;
    }
}

bool isGrayFormat(QImage::Format format)
{
    return format == QImage::Format_Grayscale8 || format == QImage::Format_Grayscale16;
}

// Text keys that hold metadata libexiv2 carries itself.
bool isMetadataTextKey(const QString &key)
{
    return key.startsWith(QLatin1String("Raw profile type"), Qt::CaseInsensitive) ||
        key == QLatin1String("XML:com.adobe.xmp");
}

// Returns the metadata blocks, or null when there are none or libexiv2 throws. Beside that it
// writes into `properties`: a TIFF's tags can raise the bit depth and set the CMYK model. The
// caller therefore runs it after filling in what the decoded image shows, which no longer tells
// how the samples were stored.
std::shared_ptr<ImageProperties::Metadata> readMetadata(const QByteArray &data,
                                                        ImageProperties &properties)
{
    initializeExiv2();
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(
            reinterpret_cast<const Exiv2::byte *>(data.constData()), long(data.size()));
        if (!image.get())
            return nullptr;
        image->readMetadata();
        auto metadata = std::make_shared<ImageProperties::Metadata>();
        metadata->exif = image->exifData();
        metadata->xmp = image->xmpData();
        metadata->iptc = image->iptcData();
        if (image->iccProfileDefined()) {
            const Exiv2::DataBuf *icc = image->iccProfile();
            metadata->iccProfile =
                QByteArray(reinterpret_cast<const char *>(icc->pData_), int(icc->size_));
        }
        // A TIFF file says in these tags how its own samples are stored.
        const Exiv2::ExifData &exif = metadata->exif;
        // The TIFF signatures contain a zero byte. QByteArrayLiteral keeps its full length, where
        // a plain C string would end at the zero and compare less. The check is needed because in
        // another kind of file these tags need not describe the main picture.
        const bool tiff = data.startsWith(QByteArrayLiteral("II*\0")) ||
            data.startsWith(QByteArrayLiteral("MM\0*"));
        const auto photometric =
            exif.findKey(Exiv2::ExifKey("Exif.Image.PhotometricInterpretation"));
        if (tiff && photometric != exif.end() && photometric->toLong() == 5)
            properties.colorModel = ImageProperties::ColorModel::CMYK;
        const auto bits = exif.findKey(Exiv2::ExifKey("Exif.Image.BitsPerSample"));
        if (tiff && bits != exif.end()) {
            // One entry for each sample, and the deepest counts: 8, 8, 8, 16 gives 16. Taking the
            // maximum also keeps a higher depth the decoder already reported.
            for (long i = 0; i < bits->count(); ++i)
                properties.bitsPerChannel =
                    std::max(properties.bitsPerChannel, int(bits->toLong(i)));
        }
        // Null rather than an empty record, since dataOfType treats a record as something that
        // must be written and fails the save when it cannot.
        if (exif.empty() && metadata->xmp.empty() && metadata->iptc.empty() &&
            metadata->iccProfile.isEmpty())
            return nullptr;
        return metadata;
    } catch (const std::exception &) {
        return nullptr;
    }
}

// Tags that describe how a file stores its pixels; the new file's writer sets its own.
bool isImageStructureTag(const std::string &key)
{
    static const std::string tags =
        " ImageWidth ImageLength BitsPerSample Compression PhotometricInterpretation FillOrder"
        " StripOffsets SamplesPerPixel RowsPerStrip StripByteCounts PlanarConfiguration Predictor"
        " TileWidth TileLength TileOffsets TileByteCounts ExtraSamples SampleFormat"
        " NewSubfileType SubfileType SubIFDs JPEGInterchangeFormat JPEGInterchangeFormatLength"
        " InterColorProfile XMLPacket IPTCNAA ImageResources JPEGTables YCbCrSubSampling"
        " YCbCrPositioning YCbCrCoefficients ReferenceBlackWhite ";
    // The list begins and ends with a space and the name is searched with a space on both sides,
    // so only whole names match: "Exif.Image.Compression" becomes " Compression " and is found, "
    // Make " is not and that tag is carried over. Keys of other groups, such as Exif.Photo, are
    // never structure tags here.
    const std::string prefix = "Exif.Image.";
    if (key.compare(0, prefix.size(), prefix) != 0)
        return false;
    return tags.find(' ' + key.substr(prefix.size()) + ' ') != std::string::npos;
}

// The original's metadata in the new file: Orientation 1 (the pixels are upright now), the
// embedded preview gone (it would show the old picture), the pixel size of the new picture.
bool writeMetadata(QByteArray &bytes, const ImageProperties::Metadata &metadata, const QSize &size,
                   bool tiff, const QByteArray &iccProfile = {})
{
    initializeExiv2();
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(
            reinterpret_cast<const Exiv2::byte *>(bytes.constData()), long(bytes.size()));
        if (!image.get())
            return false;
        image->readMetadata();

        // In a TIFF the tags that describe the pixels live in the same directory as the rest, so
        // the set starts from what the writer has just written and the original only adds what is
        // missing. In the other formats the set starts empty.
        Exiv2::ExifData exif = tiff ? image->exifData() : Exiv2::ExifData();
        for (const Exiv2::Exifdatum &datum : metadata.exif) {
            const std::string key = datum.key();
            if (datum.groupName() == "Thumbnail" || isImageStructureTag(key))
                continue;
            if (tiff && exif.findKey(Exiv2::ExifKey(key)) != exif.end())
                continue;
            exif.add(datum);
        }
        Exiv2::ExifThumb(exif).erase();
        // operator[] on the Exif data creates a missing tag. The outer test keeps a file without
        // Exif from gaining an Orientation, and the inner one adds pixel dimensions only where the
        // original had them.
        if (!metadata.exif.empty()) {
            exif["Exif.Image.Orientation"] = uint16_t(1);
            if (exif.findKey(Exiv2::ExifKey("Exif.Photo.PixelXDimension")) != exif.end()) {
                exif["Exif.Photo.PixelXDimension"] = uint32_t(size.width());
                exif["Exif.Photo.PixelYDimension"] = uint32_t(size.height());
            }
        }
        image->setExifData(exif);

        Exiv2::XmpData xmp = metadata.xmp;
        if (xmp.findKey(Exiv2::XmpKey("Xmp.tiff.Orientation")) != xmp.end())
            xmp["Xmp.tiff.Orientation"] = "1";
        image->setXmpData(xmp);
        image->setIptcData(metadata.iptc);
        // An empty profile means "leave it alone": for the formats Qt writes, the profile went in
        // with the image's colour space.
        if (!iccProfile.isEmpty()) {
            Exiv2::DataBuf profile(reinterpret_cast<const Exiv2::byte *>(iccProfile.constData()),
                                   long(iccProfile.size()));
            image->setIccProfile(profile);
        }
        image->writeMetadata();

        Exiv2::BasicIo &io = image->io();
        // writeMetadata has rewritten the in-memory file, so it is opened again and read from the
        // start. A short read counts as failure, as the array was allocated uninitialized.
        if (io.open() != 0)
            return false;
        const long length = long(io.size());
        QByteArray written(length, Qt::Uninitialized);
        const long read =
            length > 0 ? io.read(reinterpret_cast<Exiv2::byte *>(written.data()), length) : 0;
        io.close();
        if (read != length)
            return false;
        bytes = written;
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// A JPEG 2000 file (or bare codestream) of `image`, lossless.
struct Jpeg2000Sink
{
    QByteArray bytes;
    qint64 position = 0;
};

// Writes at the current position, over bytes already there or past the end, growing the array as
// needed. The encoder goes back to fill in lengths it knows only later, so appending would not do.
OPJ_SIZE_T writeToSink(void *buffer, OPJ_SIZE_T count, void *user)
{
    auto *sink = static_cast<Jpeg2000Sink *>(user);
    const qint64 end = sink->position + qint64(count);
    if (end > sink->bytes.size())
        sink->bytes.resize(end);
    std::memcpy(sink->bytes.data() + sink->position, buffer, count);
    sink->position = end;
    return count;
}

// Returns the distance moved, or -1 for a move to before the start, as libopenjp2 expects of a
// skip function. Moving past the end grows the array, so `position` never lies beyond the bytes.
OPJ_OFF_T skipInSink(OPJ_OFF_T count, void *user)
{
    auto *sink = static_cast<Jpeg2000Sink *>(user);
    if (sink->position + count < 0)
        return -1;
    sink->position += count;
    if (sink->position > sink->bytes.size())
        sink->bytes.resize(sink->position);
    return count;
}

OPJ_BOOL seekInSink(OPJ_OFF_T position, void *user)
{
    auto *sink = static_cast<Jpeg2000Sink *>(user);
    if (position < 0)
        return OPJ_FALSE;
    sink->position = position;
    if (sink->position > sink->bytes.size())
        sink->bytes.resize(sink->position);
    return OPJ_TRUE;
}

void quietMessage(const char *, void *) { }

// The colour profile is not handed to libopenjp2 (its encoder asserts on one); libexiv2 writes it
// into the colour box afterwards.
QByteArray encodeJpeg2000(const QImage &source, bool gray, bool alpha, bool codestream)
{
    // Unpremultiplied ARGB, so that colour samples of translucent pixels are stored at full value
    // and each pixel can be read as a QRgb. The samples are thus 8 bits deep, matching the
    // precision set below.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return {};
    const int width = image.width();
    const int height = image.height();
    // Gray is one component and colour three, with alpha added as the last: a gray picture with
    // transparency has 2, a colour one 4. The index components - 1 below relies on that order.
    const int components = gray ? (alpha ? 2 : 1) : (alpha ? 4 : 3);
    opj_image_cmptparm_t parameters[4];
    std::memset(parameters, 0, sizeof parameters);
    for (int c = 0; c < components; ++c) {
        parameters[c].dx = 1;
        parameters[c].dy = 1;
        parameters[c].w = OPJ_UINT32(width);
        parameters[c].h = OPJ_UINT32(height);
        parameters[c].prec = 8;
        parameters[c].sgnd = 0;
    }
    std::unique_ptr<opj_image_t, decltype(&opj_image_destroy)> out(
        opj_image_create(OPJ_UINT32(components), parameters,
                         gray ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB),
        &opj_image_destroy);
    if (!out)
        return {};
    out->x0 = 0;
    out->y0 = 0;
    out->x1 = OPJ_UINT32(width);
    out->y1 = OPJ_UINT32(height);
    if (alpha)
        out->comps[components - 1].alpha = 1;
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        const qsizetype row = qsizetype(y) * width;
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = line[x];
            if (gray) {
                out->comps[0].data[row + x] = qGray(pixel);
            } else {
                out->comps[0].data[row + x] = qRed(pixel);
                out->comps[1].data[row + x] = qGreen(pixel);
                out->comps[2].data[row + x] = qBlue(pixel);
            }
            if (alpha)
                out->comps[components - 1].data[row + x] = qAlpha(pixel);
        }
    }
    // The defaults come first, because the call overwrites the whole structure.
    opj_cparameters_t settings;
    opj_set_default_encoder_parameters(&settings);
    // One layer without a rate: the reversible transform keeps every pixel.
    settings.tcp_numlayers = 1;
    settings.tcp_rates[0] = 0;
    settings.cp_disto_alloc = 1;
    settings.irreversible = 0;
    // The colour transform mixes the first three components, so it must be off for gray, with or
    // without alpha.
    settings.tcp_mct = components >= 3 ? 1 : 0;
    // Each further resolution halves the picture, so the smaller edge must be at least 2 to the
    // power of levels minus one. With a smaller edge of 20 and libopenjp2's default of 6, 32 is
    // too large and 5 levels remain, as 16 fits.
    while (settings.numresolution > 1 &&
           (1 << (settings.numresolution - 1)) > std::min(width, height))
        --settings.numresolution;

    std::unique_ptr<opj_codec_t, decltype(&opj_destroy_codec)> codec(
        opj_create_compress(codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2), &opj_destroy_codec);
    if (!codec)
        return {};
    opj_set_info_handler(codec.get(), quietMessage, nullptr);
    opj_set_warning_handler(codec.get(), quietMessage, nullptr);
    opj_set_error_handler(codec.get(), quietMessage, nullptr);
    if (!opj_setup_encoder(codec.get(), &settings, out.get()))
        return {};
    // Declared before the stream, so on an early return the stream is destroyed first and its user
    // data still exist. On success the stream is closed by hand before the bytes are taken.
    Jpeg2000Sink sink;
    std::unique_ptr<opj_stream_t, decltype(&opj_stream_destroy)> stream(
        opj_stream_create(1 << 20, OPJ_FALSE), &opj_stream_destroy);
    if (!stream)
        return {};
    opj_stream_set_user_data(stream.get(), &sink, nullptr);
    opj_stream_set_write_function(stream.get(), writeToSink);
    opj_stream_set_skip_function(stream.get(), skipInSink);
    opj_stream_set_seek_function(stream.get(), seekInSink);
    if (!opj_start_compress(codec.get(), out.get(), stream.get()) ||
        !opj_encode(codec.get(), stream.get()) || !opj_end_compress(codec.get(), stream.get()))
        return {};
    stream.reset();
    return sink.bytes;
}

// A tiny tree of the drawing's elements, enough to say what lies below the root.
struct SvgNode
{
    QString name;
    std::vector<std::unique_ptr<SvgNode>> children;
};

// Builds the tree with a stack of open elements. Returns null when there is no element at all. An
// XML error ends the loop and leaves the part read so far, so a tree is no proof of a well-formed
// drawing; callers also ask QSvgRenderer. `rootAttributes` may be null.
std::unique_ptr<SvgNode> parseSvgTree(const QByteArray &data, QXmlStreamAttributes *rootAttributes)
{
    QXmlStreamReader xml(data);
    std::unique_ptr<SvgNode> root;
    std::vector<SvgNode *> open;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            auto node = std::make_unique<SvgNode>();
            node->name = xml.name().toString();
            // The stack keeps plain pointers after the node's owner has moved into the tree. They
            // stay good because the vectors hold unique_ptrs: growing one moves the pointers, not
            // the nodes.
            SvgNode *raw = node.get();
            if (open.empty()) {
                if (root)
                    break;
                if (rootAttributes)
                    *rootAttributes = xml.attributes();
                root = std::move(node);
            } else {
                open.back()->children.push_back(std::move(node));
            }
            open.push_back(raw);
        } else if (token == QXmlStreamReader::EndElement) {
            if (!open.empty())
                open.pop_back();
        }
    }
    return root;
}

// Depth first, each node before its children, and without `node` itself. The pointers belong to
// the tree, which must outlive the list.
void addChildrenNodesOfNode(const SvgNode &node, std::vector<const SvgNode *> &array)
{
    for (const std::unique_ptr<SvgNode> &child : node.children) {
        array.push_back(child.get());
        addChildrenNodesOfNode(*child, array);
    }
}

std::vector<const SvgNode *> allChildrenOfSVGNodeRecursive(const SvgNode &node)
{
    std::vector<const SvgNode *> array;
    addChildrenNodesOfNode(node, array);
    return array;
}

bool isBasicShape(const SvgNode &node)
{
    static const QLatin1String shapes[] = {QLatin1String("rect"),     QLatin1String("circle"),
                                           QLatin1String("ellipse"),  QLatin1String("line"),
                                           QLatin1String("polyline"), QLatin1String("polygon"),
                                           QLatin1String("path")};
    for (const QLatin1String &shape : shapes) {
        if (node.name == shape)
            return true;
    }
    return false;
}

// A paint device that draws nothing and keeps the union of the geometry drawn on it, without
// the pen's width: the extent of a drawing's shapes as the renderer places them.
class ShapeExtentPaintEngine : public QPaintEngine
{
public:
    ShapeExtentPaintEngine()
        : QPaintEngine(QPaintEngine::AllFeatures)
    { }

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    // With all features claimed, QPainter leaves transforms to the engine and passes geometry in
    // the drawing's own coordinates. Each box is therefore mapped here, and missing a transform
    // change would put the shapes of a moved group in the wrong place.
    void updateState(const QPaintEngineState &state) override
    {
        if (state.state() & QPaintEngine::DirtyTransform)
            m_transform = state.transform();
    }
    void drawPath(const QPainterPath &path) override { add(m_transform.map(path).boundingRect()); }
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode) override
    {
        add(m_transform.map(QPolygonF(QList<QPointF>(points, points + count))).boundingRect());
    }
    void drawPolygon(const QPoint *points, int count, PolygonDrawMode mode) override
    {
        QPolygonF polygon;
        for (int i = 0; i < count; ++i)
            polygon.append(points[i]);
        drawPolygon(polygon.constData(), int(polygon.size()), mode);
    }
    // Pictures and text are no shapes.
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { }
    void drawImage(const QRectF &, const QImage &, const QRectF &,
                   Qt::ImageConversionFlags) override
    { }
    void drawTextItem(const QPointF &, const QTextItem &) override { }
    Type type() const override { return QPaintEngine::User; }

    QRectF extent() const { return m_extent; }
    bool isEmpty() const { return m_empty; }

private:
    // A flag records whether anything was drawn, since the box cannot tell: a horizontal line has
    // no height and QRectF calls that empty. Boxes at (10, 10) of 20 by 20 and at (50, 0) of 10 by
    // 10 unite to (10, 0) of 50 by 30.
    void add(const QRectF &box)
    {
        if (m_empty) {
            m_extent = box;
            m_empty = false;
        } else {
            m_extent = m_extent.united(box);
        }
    }

    QTransform m_transform;
    QRectF m_extent;
    bool m_empty = true;
};

class ShapeExtentDevice : public QPaintDevice
{
public:
    static constexpr int Side = 1000;

    QPaintEngine *paintEngine() const override { return &m_engine; }
    QRectF extent() const { return m_engine.extent(); }
    bool isEmpty() const { return m_engine.isEmpty(); }

protected:
    // QPainter asks for these before it draws. The values agree with each other: 1000 pixels at 96
    // per inch are 1000 * 254 / 960 = 264 whole millimetres.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            return Side;
        case PdmWidthMM:
        case PdmHeightMM:
            return Side * 254 / 960;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return std::numeric_limits<int>::max();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    // Mutable because paintEngine() is const in QPaintDevice but has to hand out an engine that
    // can be changed. The device and its engine hold the result, so each measurement needs a fresh
    // device.
    mutable ShapeExtentPaintEngine m_engine;
};

// A viewBox is enough; otherwise both width and height must be given in something other than
// percent. width="100%" says nothing without a page around it, so such a drawing is measured by
// its shapes.
bool hasOwnSize(const QXmlStreamAttributes &root)
{
    if (!root.value(QLatin1String("viewBox")).trimmed().isEmpty())
        return true;
    const auto given = [&](const char *name) {
        const QStringView value = root.value(QLatin1String(name)).trimmed();
        return !value.isEmpty() && !value.endsWith(QLatin1Char('%'));
    };
    return given("width") && given("height");
}

// The union of the shapes' boxes, in the drawing's own coordinates; empty when nothing is drawn.
std::optional<QRectF> shapeExtentOf(const QByteArray &svg, const SvgNode &root)
{
    // A cheap way out before rendering, for drawings of text or pictures alone. A shape in the
    // tree may still not be drawn, for instance one that is only defined, so the device is asked
    // again after rendering.
    bool anyShape = false;
    for (const SvgNode *node : allChildrenOfSVGNodeRecursive(root))
        anyShape = anyShape || isBasicShape(*node);
    if (!anyShape)
        return std::nullopt;
    QSvgRenderer renderer;
    if (!renderer.load(svg) || !renderer.isValid())
        return std::nullopt;
    // The drawing's coordinates are the device's.
    const QRectF frame(0, 0, ShapeExtentDevice::Side, ShapeExtentDevice::Side);
    // View box and target are the same rectangle, so the renderer scales by one and moves nothing;
    // the boxes collected are then in the drawing's units. Shapes outside the 1000 by 1000 frame
    // count too, as the engine does not clip.
    renderer.setViewBox(frame);
    ShapeExtentDevice device;
    {
        QPainter painter(&device);
        renderer.render(&painter, frame);
    }
    if (device.isEmpty())
        return std::nullopt;
    return device.extent();
}

// The size of `extent`: a positive origin counts, a negative one does not.
QSizeF sizeOfExtent(const QRectF &extent)
{
    // A box at (10, 5) of 20 by 20 gives 30 by 25, the space from the origin to its far corner. At
    // x = -10 with width 20 the width stays 20.
    return QSizeF(extent.width() + std::max<qreal>(0, extent.x()),
                  extent.height() + std::max<qreal>(0, extent.y()));
}

// `size` within the longer-edge cap and the pixel limit, aspect kept.
QSize cappedRenderSize(const QSizeF &size)
{
    // Rounds up so that a partly covered pixel is kept, but first takes off a trifle: 100.0000001
    // stays 100 while 100.4 becomes 101. Neither edge falls below 1.
    const QSize whole(std::max(1, int(std::ceil(size.width() - 1e-6))),
                      std::max(1, int(std::ceil(size.height() - 1e-6))));
    QSize fitted = platform::thumbnails::fittedSize(whole, ImageDocument::MaxSvgEdge);
    if (!platform::thumbnails::pixelCountAllowed(fitted.width(), fitted.height())) {
        // The scale goes to both edges, so it is the square root of the ratio of areas: four times
        // too many pixels halve each edge.
        const double scale = std::sqrt(double(platform::thumbnails::MaxPixelCount) /
                                       (double(fitted.width()) * fitted.height()));
        fitted = QSize(std::max(1, int(fitted.width() * scale)),
                       std::max(1, int(fitted.height() * scale)));
    }
    return fitted;
}

} // namespace

ImageDocument::ImageDocument(QObject *parent)
    : BaseDocument(parent)
{ }

ImageDocument::~ImageDocument() = default;

QStringList ImageDocument::readableTypes()
{
    return DocumentKinds::imageTypes();
}

// Gives the format a document can be saved in, or ImportMarker for the types this class reads but
// does not write, such as GIF. readFromData turns those into imports, and dataOfType refuses them.
int ImageDocument::bitmapFileTypeForType(const QString &type)
{
    const QMimeType mime = QMimeDatabase().mimeTypeForName(type);
    if (conformsTo(mime, "image/png"))
        return PNG;
    if (conformsTo(mime, "image/jpeg"))
        return JPEG;
    if (conformsTo(mime, "image/jp2") || conformsTo(mime, "image/x-jp2-codestream"))
        return JPEG2000;
    if (conformsTo(mime, "image/bmp"))
        return BMP;
    if (conformsTo(mime, "image/tiff"))
        return TIFF;
    return ImportMarker;
}

void ImageDocument::makeWindowControllers()
{
    addWindowController(new ImageDocumentWindowController(this));
}

// Null when the document has no window yet or its first one is of another class; callers handle
// that.
ImageDocumentWindowController *ImageDocument::imageWindowController() const
{
    const QList<BaseDocumentWindowController *> controllers = windowControllers();
    return controllers.isEmpty()
        ? nullptr
        : qobject_cast<ImageDocumentWindowController *>(controllers.first());
}

void ImageDocument::printDocument()
{
    if (ImageDocumentWindowController *controller = imageWindowController())
        controller->printImage();
}

// Makes the document an untitled PNG. PNG can hold transparency and loses no pixels, and without
// the URL the document no longer points at the file it was read from.
void ImageDocument::doDisassociateDocumentWithFileURLForImportType()
{
    setFileURL(QUrl());
    setFileType(QStringLiteral("image/png"));
}

bool ImageDocument::readFromData(const QByteArray &data, const QString &type,
                                 platform::Error *error)
{
    // Handed out in advance: it stands when nothing could be decoded.
    platform::setError(error, readError());
    if (isSvgType(type))
        return readSvg(data);
    const int bitmapType = bitmapFileTypeForType(type);
    if (bitmapType == ImportMarker)
        doDisassociateDocumentWithFileURLForImportType();

    auto source = std::make_unique<ImageSource>();
    source->data = data;
    // The decoder is chosen by the leading bytes, not by `type`, so a file with a misleading name
    // still reaches the reader that understands it.
    const QByteArray header = data.left(64);
    if (platform::PsdReader::canRead(header))
        source->decoder = ImageSource::Decoder::Psd;
    else if (platform::Jpeg2000Reader::canRead(header))
        source->decoder = ImageSource::Decoder::Jpeg2000;
    if (!attemptToInstantiateInitialImageFromSource(std::move(source)))
        return false;

    // What its own format could not take back as it is comes in as an import, so that a save
    // never flattens the original.
    const ImageProperties &properties = m_imageProperties;
    // Needs the properties filled in by the decoding just above, so it cannot join the earlier
    // test on the type. A two-page TIFF, a 16-bit PNG and a CMYK JPEG end up here: the saved file
    // would have one page, 8 bits or RGB.
    if (bitmapType != ImportMarker &&
        (properties.pageCount > 1 || properties.bitsPerChannel > 8 ||
         properties.colorModel == ImageProperties::ColorModel::CMYK))
        doDisassociateDocumentWithFileURLForImportType();
    return true;
}

bool ImageDocument::attemptToInstantiateInitialImageFromSource(std::unique_ptr<ImageSource> source)
{
    if (!source)
        return false;
    platform::RasterThumbnailReader::applyAllocationLimit();
    // Everything is gathered in a local record and stored only once decoding has succeeded, so a
    // failed read leaves the document's properties and picture untouched.
    ImageProperties properties;
    QImage decoded;
    // The buffer works on the source's own bytes, so `source` must live as long as the reader
    // does.
    QBuffer buffer(&source->data);
    buffer.open(QIODevice::ReadOnly);
    switch (source->decoder) {
    case ImageSource::Decoder::Psd:
        decoded = platform::PsdReader::read(&buffer, FullSize);
        break;
    case ImageSource::Decoder::Jpeg2000:
        decoded = platform::Jpeg2000Reader::read(&buffer, FullSize);
        // The decoded image may hold fewer bits than the file, so the depth is taken from the
        // codestream. A missing size marker gives 0, which the maximum turns into 8.
        properties.bitsPerChannel = std::max(8, jpeg2000BitsOf(source->data));
        break;
    case ImageSource::Decoder::ImageReader: {
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        // Counted first: Qt's TIFF reader counts from the page it has read.
        properties.pageCount = std::max(1, reader.imageCount());
        // Checked from the header, before read() allocates the pixels. A format that does not tell
        // its size in advance passes this test and is held by the allocation limit set above.
        const QSize size = reader.size();
        if (size.isValid() && !platform::thumbnails::pixelCountAllowed(size.width(), size.height()))
            return false;
        properties.bitsPerChannel = bitsPerChannelOf(reader.imageFormat());
        if ((reader.format() == "gif" && !gifIsComplete(source->data)) ||
            (reader.format() == "bmp" && !bmpIsComplete(source->data)))
            return false;
        if (reader.format() == "jpeg") {
            if (!jpegIsComplete(source->data))
                return false;
            // Qt's format does not show a 12-bit or a four-component JPEG, so both are read from
            // the frame header. Without a frame header the values are 0 and change nothing.
            const auto [precision, components] = jpegFrameOf(source->data);
            properties.bitsPerChannel = std::max(properties.bitsPerChannel, precision);
            if (components == 4)
                properties.colorModel = ImageProperties::ColorModel::CMYK;
        }
        if (!reader.read(&decoded))
            return false;
        for (const QString &key : decoded.textKeys()) {
            if (!isMetadataTextKey(key))
                properties.text.insert(key, decoded.text(key));
        }
        break;
    }
    }
    if (decoded.isNull())
        return false;

    properties.bitsPerChannel =
        std::max(properties.bitsPerChannel, bitsPerChannelOf(decoded.format()));
    // The order counts: gray is set from the decoded pixels first, and readMetadata may then
    // replace the model with CMYK from the file's own tags.
    if (isGrayFormat(decoded.format()))
        properties.colorModel = ImageProperties::ColorModel::Gray;
    properties.hasAlpha = decoded.hasAlphaChannel();
    properties.metadata = readMetadata(source->data, properties);
    // Only a fallback: a profile the decoder has already applied to the image is not replaced. It
    // must come before the colour space is recorded, since dataOfType restores the recorded one.
    if (!decoded.colorSpace().isValid() && properties.metadata &&
        !properties.metadata->iccProfile.isEmpty())
        decoded.setColorSpace(QColorSpace::fromIccProfile(properties.metadata->iccProfile));
    properties.colorSpace = decoded.colorSpace();
    properties.dotsPerMeterX = decoded.dotsPerMeterX();
    properties.dotsPerMeterY = decoded.dotsPerMeterY();
    // The reader turned the picture upright.
    properties.orientation = 1;
    m_imageProperties = properties;

    const QImage converted = doCreateConvertedCGImageToWorkaroundImageKitBitmapContextBugs(decoded);
    setMainImage(converted.isNull() ? decoded : converted);
    return true;
}

QImage ImageDocument::doCreateConvertedCGImageToWorkaroundImageKitBitmapContextBugs(
    const QImage &image) const
{
    if (image.format() == QImage::Format_RGB32) {
        // Opaque 32-bit pixels are already premultiplied ARGB: the converted image shares them
        // (copied only if written), which spares a large photo a second full copy.
        auto *owner = new QImage(image);
        // The constructor that takes const pixels makes the image copy itself before a write, so
        // `image` is never changed through it. The heap-allocated owner keeps the pixels alive,
        // and the cleanup function deletes it when the last image sharing them is gone.
        QImage shared(
            owner->constBits(), owner->width(), owner->height(), owner->bytesPerLine(),
            QImage::Format_ARGB32_Premultiplied,
            [](void *info) { delete static_cast<QImage *>(info); }, owner);
        // An image built over a bare buffer knows only size and format, so colour space and
        // resolution have to be set again.
        shared.setColorSpace(image.colorSpace());
        shared.setDotsPerMeterX(image.dotsPerMeterX());
        shared.setDotsPerMeterY(image.dotsPerMeterY());
        return shared;
    }
    QImage converted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (converted.isNull()) {
        // Only the memory for the converted copy can be missing.
        qWarning("Error: %li", long(-108));
        return {};
    }
    return converted;
}

void ImageDocument::setMainImage(const QImage &image)
{
    m_mainImage = image;
}

// Draws the picture once into a bitmap and keeps no vector data, which is why every SVG becomes an
// import. The URL and the properties are changed only after the last check that can fail.
bool ImageDocument::readSvg(const QByteArray &data)
{
    if (data.size() > platform::thumbnails::MaxSvgFileSize)
        return false;
    QXmlStreamAttributes rootAttributes;
    const std::unique_ptr<SvgNode> root = parseSvgTree(data, &rootAttributes);
    QSvgRenderer renderer;
    if (!root || !renderer.load(data) || !renderer.isValid())
        return false;
    QSizeF size;
    QRectF viewBox;
    if (hasOwnSize(rootAttributes)) {
        size = renderer.defaultSize();
        viewBox = rootAttributes.hasAttribute(QLatin1String("viewBox"))
            ? renderer.viewBoxF()
            : QRectF(QPointF(0, 0), size);
    } else {
        // With shapes in a box at (-10, 5) of 30 by 20, the size is 30 by 25 and the view starts
        // at (-10, 0), so it covers x from -10 to 20 and y from 0 to 25. Without a drawn shape
        // both stay empty and the read fails below.
        size = intrinsicContentSizeFromShapeExtent(data);
        // Shapes left of or above the origin are shown too; the size does not count them.
        if (const std::optional<QRectF> extent = shapeExtentOf(data, *root))
            viewBox = QRectF(
                QPointF(std::min<qreal>(0, extent->x()), std::min<qreal>(0, extent->y())), size);
    }
    if (size.isEmpty() || !std::isfinite(size.width()) || !std::isfinite(size.height()) ||
        viewBox.isEmpty())
        return false;
    const QSize pixels = cappedRenderSize(size);
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return false;
    image.fill(Qt::transparent);
    // The view box is mapped onto the whole bitmap, so a drawing reduced by cappedRenderSize is
    // scaled down, not cut off.
    renderer.setViewBox(viewBox);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    }
    doDisassociateDocumentWithFileURLForImportType();
    m_imageProperties = ImageProperties();
    m_imageProperties.hasAlpha = true;
    setMainImage(image);
    return true;
}

QSizeF ImageDocument::intrinsicContentSizeFromShapeExtent(const QByteArray &svg)
{
    const std::unique_ptr<SvgNode> root = parseSvgTree(svg, nullptr);
    if (!root)
        return {};
    const std::optional<QRectF> extent = shapeExtentOf(svg, *root);
    return extent ? sizeOfExtent(*extent) : QSizeF();
}

QByteArray ImageDocument::dataOfType(const QString &type, platform::Error *error) const
{
    // The error is set in advance so that each early return reports it, and is cleared only when
    // the bytes are complete. An empty result means failure.
    platform::setError(error, writeError());
    const int bitmapType = bitmapFileTypeForType(type);
    if (bitmapType == ImportMarker)
        return {};
    // What the window shows is the document's content; without a window, the picture read.
    const ImageDocumentWindowController *window = imageWindowController();
    const QImage turned = window ? window->imageWithRotationApplied() : QImage();
    const QImage shown = !turned.isNull() ? turned : m_mainImage;
    if (shown.isNull())
        return {};
    const ImageProperties &properties = m_imageProperties;

    QImage image = shown;
    // Both tests are needed: the original was gray, and the picture shown still is. A colour
    // original that happens to look gray stays in colour.
    const bool gray =
        properties.colorModel == ImageProperties::ColorModel::Gray && image.isGrayscale();
    // A picture without transparency gets none from the pixel format it is shown in.
    const bool alpha = properties.hasAlpha;
    if (gray && !alpha)
        image = image.convertToFormat(QImage::Format_Grayscale8);
    else if (!alpha && image.hasAlphaChannel() && bitmapType != JPEG)
        image = image.convertToFormat(QImage::Format_RGB32);
    // (JPEG keeps no transparency; its writer takes the shown pixels as they are.)
    if (image.isNull())
        return {};
    // Set after the conversions above, and only where the shown image has no colour space of its
    // own.
    if (!image.colorSpace().isValid() && properties.colorSpace.isValid())
        image.setColorSpace(properties.colorSpace);
    if (properties.dotsPerMeterX > 0 && properties.dotsPerMeterY > 0) {
        image.setDotsPerMeterX(properties.dotsPerMeterX);
        image.setDotsPerMeterY(properties.dotsPerMeterY);
    }

    QByteArray bytes;
    if (bitmapType == JPEG2000) {
        bytes = encodeJpeg2000(image, gray, alpha, isCodestreamType(type));
    } else {
        // A fresh image over the same pixels: the file's own metadata text is written by libexiv2.
        QImage out(image.constBits(), image.width(), image.height(), image.bytesPerLine(),
                   image.format());
        out.setColorSpace(image.colorSpace());
        out.setDotsPerMeterX(image.dotsPerMeterX());
        out.setDotsPerMeterY(image.dotsPerMeterY());
        for (auto it = properties.text.cbegin(); it != properties.text.cend(); ++it)
            out.setText(it.key(), it.value());
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        const char *format = bitmapType == PNG ? "png"
            : bitmapType == JPEG               ? "jpeg"
            : bitmapType == BMP                ? "bmp"
                                               : "tiff";
        QImageWriter writer(&buffer, format);
        if (bitmapType == JPEG)
            writer.setQuality(JpegQuality);
        // Qt's TIFF writer takes 0 for none and 1 for LZW, which keeps every pixel.
        if (bitmapType == TIFF)
            writer.setCompression(1);
        if (!writer.write(out))
            return {};
    }
    if (bytes.isEmpty())
        return {};
    // Only a JP2 file needs this: the other formats got the profile from Qt's writer, and a bare
    // codestream has no box to put it in. A profile alone is enough to call writeMetadata, which
    // then gets an empty record.
    const QByteArray jpeg2000Profile =
        bitmapType == JPEG2000 && !isCodestreamType(type) && image.colorSpace().isValid()
        ? image.colorSpace().iccProfile()
        : QByteArray();
    // BMP has no place for metadata. Without its metadata the file would lose what it is kept
    // for: the save fails instead.
    if ((properties.metadata || !jpeg2000Profile.isEmpty()) && bitmapType != BMP &&
        !writeMetadata(bytes,
                       properties.metadata ? *properties.metadata : ImageProperties::Metadata(),
                       image.size(), bitmapType == TIFF, jpeg2000Profile))
        return {};
    platform::setError(error, platform::Error());
    return bytes;
}

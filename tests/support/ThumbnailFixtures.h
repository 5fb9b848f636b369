// Small image files made in memory for the thumbnail tests: two-colour pictures in every format
// the generators read, an EXIF orientation tag for JPEG, and JPEG 2000 and Photoshop encoders
// of our own (Qt writes neither).
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>
#include <QtEndian>

#include <openjpeg.h>

#include <vector>

namespace fixtures {

// Left half `left`, right half `right`.
inline QImage twoColourImage(int width, int height, QColor left = Qt::red, QColor right = Qt::blue)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    // The left half rounds down and the right one takes what is left, so an odd width still has
    // each column painted: 5 gives 2 and 3. Format_RGB32 starts uninitialised, so the two
    // rectangles must cover the whole image.
    painter.fillRect(0, 0, width / 2, height, left);
    painter.fillRect(width / 2, 0, width - width / 2, height, right);
    return image;
}

// Gives an empty array when Qt has no writer for `format` or writing fails, so a caller can tell a
// missing plugin from a picture by isEmpty().
inline QByteArray encode(const QImage &image, const char *format)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        return {};
    return data;
}

// A JPEG with an EXIF block holding only the orientation tag, placed right after the start.
inline QByteArray withExifOrientation(const QByteArray &jpeg, quint16 orientation)
{
    // Big-endian TIFF header, whose last four bytes say the first directory starts at offset 8,
    // right behind it. The sizes are passed explicitly because the literals hold zero bytes, at
    // which a plain C string would end.
    QByteArray tiff("MM\x00\x2A\x00\x00\x00\x08", 8);
    tiff.append("\x00\x01", 2); // one entry
    tiff.append("\x01\x12\x00\x03", 4); // Orientation, SHORT
    tiff.append("\x00\x00\x00\x01", 4); // count 1
    // A SHORT sits at the front of the four-byte value field, with two bytes of padding after it:
    // orientation 6 becomes 00 06 00 00.
    tiff.append(char(orientation >> 8)).append(char(orientation & 0xFF)).append("\x00\x00", 2);
    tiff.append("\x00\x00\x00\x00", 4); // no next IFD
    QByteArray payload = QByteArray("Exif\x00\x00", 6) + tiff;
    // The segment length counts its own two bytes but not the FF E1 marker: 6 bytes of Exif prefix
    // and 26 of TIFF make 32, so 34 is written.
    const int length = int(payload.size()) + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char(length >> 8)).append(char(length & 0xFF)).append(payload);
    // The first two bytes are the JPEG's start marker, which has to stay in front; the rest of the
    // file follows the new segment unchanged.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// A one-page PDF of `width` × `height` points showing `image`.
inline QByteArray pdfOf(const QImage &image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope ends the painter and then the writer before `data` is returned, since
        // the PDF is only complete once painting has ended.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QSizeF(image.width(), image.height()), QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // At 72 dots per inch one painter unit is one point, so the image rectangle below fills
        // the page exactly.
        writer.setResolution(72);
        QPainter painter(&writer);
        painter.drawImage(QRect(0, 0, image.width(), image.height()), image);
    }
    return data;
}

inline QByteArray svgOf(int width, int height, const char *left = "red", const char *right = "blue")
{
    return QStringLiteral("<?xml version=\"1.0\"?>\n"
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\">\n"
                          "<rect x=\"0\" y=\"0\" width=\"%3\" height=\"%2\" fill=\"%4\"/>\n"
                          "<rect x=\"%3\" y=\"0\" width=\"%3\" height=\"%2\" fill=\"%5\"/>\n"
                          "</svg>\n")
        .arg(width)
        .arg(height)
        .arg(width / 2)
        .arg(QLatin1String(left), QLatin1String(right))
        .toUtf8();
}

// JPEG 2000 through libopenjp2's encoder: a JP2 file or a bare J2K codestream, lossless, with
// `resolutions` wavelet levels.
inline QByteArray jpeg2000Of(const QImage &source, bool jp2, int resolutions = 5)
{
    const int w = source.width();
    const int h = source.height();
    opj_image_cmptparm_t parameters[3] = {};
    for (auto &p : parameters) {
        // No subsampling: each component has a sample for each pixel, which is what lets the fill
        // loop index all three planes with y * w + x.
        p.dx = p.dy = 1;
        p.w = OPJ_UINT32(w);
        p.h = OPJ_UINT32(h);
        p.prec = 8;
        p.sgnd = 0;
    }
    opj_image_t *image = opj_image_create(3, parameters, OPJ_CLRSPC_SRGB);
    image->x0 = image->y0 = 0;
    image->x1 = OPJ_UINT32(w);
    image->y1 = OPJ_UINT32(h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const QRgb rgb = source.pixel(x, y);
            image->comps[0].data[y * w + x] = qRed(rgb);
            image->comps[1].data[y * w + x] = qGreen(rgb);
            image->comps[2].data[y * w + x] = qBlue(rgb);
        }
    }
    opj_cparameters_t settings;
    opj_set_default_encoder_parameters(&settings);
    settings.tcp_numlayers = 1;
    // A rate of 0 sets no size limit, so the single quality layer keeps all the data;
    // cp_disto_alloc makes the encoder go by these rates.
    settings.tcp_rates[0] = 0;
    settings.cp_disto_alloc = 1;
    settings.numresolution = resolutions;
    opj_codec_t *codec = opj_create_compress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    opj_setup_encoder(codec, &settings, image);

    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // OPJ_FALSE makes this an output stream. The null given with the user data means the library
    // frees nothing: `buffer` stays owned by this function and must outlive the stream.
    opj_stream_t *stream = opj_stream_create(64 * 1024, OPJ_FALSE);
    opj_stream_set_user_data(stream, &buffer, nullptr);
    opj_stream_set_write_function(stream,
                                  [](void *bytes, OPJ_SIZE_T count, void *user) -> OPJ_SIZE_T {
                                      // A failed write gives -1, which the cast turns into the
                                      // all-ones value OpenJPEG takes as an error.
                                      return OPJ_SIZE_T(static_cast<QBuffer *>(user)->write(
                                          static_cast<const char *>(bytes), qint64(count)));
                                  });
    opj_stream_set_skip_function(stream, [](OPJ_OFF_T count, void *user) -> OPJ_OFF_T {
        auto *b = static_cast<QBuffer *>(user);
        return b->seek(b->pos() + count) ? count : -1;
    });
    // A JP2 file needs skipping and seeking: the encoder leaves room for the codestream box's
    // header and comes back to fill in its length once that is known.
    opj_stream_set_seek_function(stream, [](OPJ_OFF_T position, void *user) -> OPJ_BOOL {
        return static_cast<QBuffer *>(user)->seek(position) ? OPJ_TRUE : OPJ_FALSE;
    });
    // The three steps must run in this order, and a failed one stops the rest. The cleanup below
    // runs either way, and a failure returns an empty array rather than a partial file.
    const bool ok = opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
        opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    return ok ? data : QByteArray();
}

// psdOf() writes these values straight into the header, so they are the file format's own numbers
// and cannot be renumbered.
enum class PsdMode : quint16 { Bitmap = 0, Grayscale = 1, Indexed = 2, Rgb = 3, Cmyk = 4, Lab = 9 };

namespace detail {

// Photoshop files are big-endian. Bits above the low 16 are dropped, which put32() relies on for
// its halves.
inline void put16(QByteArray &out, quint32 v)
{
    out.append(char((v >> 8) & 0xFF)).append(char(v & 0xFF));
}
inline void put32(QByteArray &out, quint32 v)
{
    put16(out, v >> 16);
    put16(out, v & 0xFFFF);
}

// PackBits with runs of three or more equal bytes packed and the rest literal.
inline QByteArray packBits(const QByteArray &row)
{
    // Example: AA AA AA 01 02 becomes FE AA 01 01 02, a run of three and then two literal bytes.
    QByteArray out;
    qsizetype i = 0;
    while (i < row.size()) {
        qsizetype run = 1;
        while (i + run < row.size() && row[i + run] == row[i] && run < 128)
            ++run;
        if (run >= 3) {
            // The header byte is 1 - run as a signed byte: 3 gives 254 (-2) and 128 gives 129
            // (-127). The limit of 128 keeps it clear of 128, which PackBits reserves as a no-op.
            out.append(char(257 - run)).append(row[i]);
            i += run;
            continue;
        }
        qsizetype start = i;
        qsizetype count = 0;
        // A literal stretch stops where three equal bytes begin, so that the outer loop can pack
        // them. It takes at least one byte, because a run of three at `i` was handled above; this
        // keeps the outer loop moving and count - 1 within 0 to 127.
        while (i < row.size() && count < 128) {
            if (i + 2 < row.size() && row[i] == row[i + 1] && row[i] == row[i + 2])
                break;
            ++i;
            ++count;
        }
        out.append(char(count - 1)).append(row.mid(start, count));
    }
    return out;
}

} // namespace detail

// A Photoshop document whose composite image is `source`. `depth` 1 (bitmap), 8 or 16; `rle`
// packs the rows; `version` 2 makes a large-document (PSB) file.
inline QByteArray psdOf(const QImage &source, PsdMode mode, int depth = 8, bool rle = true,
                        int version = 1)
{
    using namespace detail;
    const int w = source.width();
    const int h = source.height();
    int channels = 1;
    if (mode == PsdMode::Rgb || mode == PsdMode::Lab)
        channels = 3;
    else if (mode == PsdMode::Cmyk)
        channels = 4;
    QByteArray out("8BPS");
    put16(out, quint32(version));
    out.append(6, '\0');
    put16(out, quint32(channels));
    // Height comes before width in this header.
    put32(out, quint32(h));
    put32(out, quint32(w));
    put16(out, quint32(depth));
    put16(out, quint32(mode));

    // Palette for indexed images: the distinct colours of the picture, in order of appearance.
    std::vector<QRgb> palette;
    if (mode == PsdMode::Indexed) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (std::find(palette.begin(), palette.end(), source.pixel(x, y)) ==
                        palette.end() &&
                    palette.size() < 256)
                    palette.push_back(source.pixel(x, y));
        put32(out, 768);
        // The table is planar: 256 reds, then 256 greens, then 256 blues. Its size is fixed, so
        // unused entries stay zero.
        QByteArray table(768, '\0');
        for (size_t i = 0; i < palette.size(); ++i) {
            table[qsizetype(i)] = char(qRed(palette[i]));
            table[qsizetype(256 + i)] = char(qGreen(palette[i]));
            table[qsizetype(512 + i)] = char(qBlue(palette[i]));
        }
        out.append(table);
    } else {
        put32(out, 0);
    }
    put32(out, 0); // image resources
    // A large document gives the layer section an eight-byte length, so version 2 needs four more
    // zero bytes here.
    if (version == 2)
        put32(out, 0);
    put32(out, 0); // layers and masks
    // One compression flag serves the whole image, so the rows below must all be packed or all raw
    // to match it.
    put16(out, rle ? 1 : 0);

    auto sampleOf = [&](int channel, QRgb rgb) -> int {
        switch (mode) {
        case PsdMode::Rgb:
        case PsdMode::Lab:
            // Lab gets the red, green and blue values as its three channels, with no colour
            // conversion.
            return channel == 0 ? qRed(rgb) : channel == 1 ? qGreen(rgb) : qBlue(rgb);
        case PsdMode::Cmyk: // stored inverted; no black ink
            // Inverted, 255 means no ink: pure red is stored as 255, 0, 0, 255, full magenta and
            // yellow.
            return channel == 0 ? qRed(rgb)
                : channel == 1  ? qGreen(rgb)
                : channel == 2  ? qBlue(rgb)
                                : 255;
        case PsdMode::Indexed:
            // The sample is a position in the palette, so the picture may have at most 256
            // different colours for each to keep its own index.
            return int(std::find(palette.begin(), palette.end(), rgb) - palette.begin());
        default:
            return qGray(rgb);
        }
    };
    // Rows are gathered first because the packed form puts all row lengths ahead of the first
    // row's data. The order is planar: the whole first channel, then the next.
    std::vector<QByteArray> rows;
    for (int c = 0; c < channels; ++c) {
        for (int y = 0; y < h; ++y) {
            QByteArray row;
            if (depth == 1) {
                // Rows are padded to whole bytes, so 10 pixels take 2. A set bit is black,
                // leftmost pixel in the highest bit: x = 9 sets 0x40 in the second byte.
                row.fill('\0', (w + 7) / 8);
                for (int x = 0; x < w; ++x)
                    if (qGray(source.pixel(x, y)) < 128)
                        row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
            } else {
                for (int x = 0; x < w; ++x) {
                    const int v = sampleOf(c, source.pixel(x, y));
                    // Multiplying by 257 repeats the byte, stretching 0 to 255 over the full 16
                    // bits: 128 becomes 0x8080 and 255 becomes 0xFFFF.
                    if (depth == 16)
                        put16(row, quint32(v * 257));
                    else
                        row.append(char(v));
                }
            }
            rows.push_back(rle ? packBits(row) : row);
        }
    }
    if (rle) {
        // One length per row and channel, four bytes wide in a large document and two otherwise.
        for (const QByteArray &row : rows) {
            if (version == 2)
                put32(out, quint32(row.size()));
            else
                put16(out, quint32(row.size()));
        }
    }
    for (const QByteArray &row : rows)
        out.append(row);
    return out;
}

// The first quarter of `data`, then bytes that follow no format's rules.
inline QByteArray corrupted(const QByteArray &data)
{
    QByteArray out = data.left(data.size() / 4);
    // The fixed seed gives the same bytes in each run, so a failing test can be repeated. The
    // unsigned arithmetic wraps, and the top byte is used because the low bits of such a generator
    // repeat quickly.
    quint32 state = 0x12345678;
    while (out.size() < data.size()) {
        state = state * 1664525u + 1013904223u;
        out.append(char(state >> 24));
    }
    return out;
}

// Keeps the first half, rounded down, so 7 bytes become 3 and a single byte becomes none. Unlike
// corrupted(), which keeps the full size, this imitates a file that ends early.
inline QByteArray truncated(const QByteArray &data)
{
    return data.left(data.size() / 2);
}

} // namespace fixtures

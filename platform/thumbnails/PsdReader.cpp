/*
 * Reads the flattened composite of a Photoshop file and shrinks it while reading, so the full-size
 * image is never held in memory. The sections are walked strictly in file order: header, colour
 * mode data, two skipped sections, then the composite, channel after channel. Input does the
 * bounded reads, unpackBits expands packed rows, and Shrinker sums the samples per thumbnail
 * pixel. Only when all needed channels are summed are the averages turned into colours. Sizes from
 * the file are checked before they are used to allocate or skip.
 */
#include "PsdReader.h"

#include "ThumbnailFile.h"
#include "ThumbnailLimits.h"

#include <QCoreApplication>
#include <QFile>
#include <QIODevice>

#include <algorithm>
#include <vector>

namespace platform {

namespace {

// Values of the header's mode field; a mode not listed here is reported as unsupported.
enum ColourMode : quint16 {
    Bitmap = 0,
    Grayscale = 1,
    Indexed = 2,
    Rgb = 3,
    Cmyk = 4,
    Duotone = 8,
};

constexpr quint32 MaxChannels = 56;
// The edge limit depends on the version: 30000 for version 1, 300000 for version 2.
constexpr quint32 MaxPsdEdge = 30000;
constexpr quint32 MaxPsbEdge = 300000;
// 256 entries for each of three colours, stored one colour after the other.
constexpr quint32 PaletteSize = 768;

// Bounded big-endian reads; the first failure sticks, so a run of reads can be checked once.
class Input
{
public:
    // The device is borrowed and must outlive this object.
    explicit Input(QIODevice *device)
        : m_device(device)
    { }

    bool ok() const { return m_ok; }

    bool read(char *into, qint64 count)
    {
        // A short read counts as a failure, and after a failure the device is not touched again.
        if (!m_ok || count < 0 || m_device->read(into, count) != count)
            m_ok = false;
        return m_ok;
    }
    quint16 u16()
    {
        uchar b[2] = {};
        read(reinterpret_cast<char *>(b), 2);
        // A failed read gives 0, not a half-filled number; the caller learns of it from ok().
        return m_ok ? quint16((b[0] << 8) | b[1]) : 0;
    }
    quint32 u32()
    {
        uchar b[4] = {};
        read(reinterpret_cast<char *>(b), 4);
        return m_ok ? (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | b[3]
                    : 0;
    }
    quint64 u64()
    {
        // Two statements fix the order of the reads; within one expression either half could be
        // read first.
        const quint64 high = u32();
        const quint64 low = u32();
        return m_ok ? (high << 32) | low : 0;
    }
    // Skips `count` bytes, which must lie within the data.
    bool skip(quint64 count)
    {
        if (!m_ok)
            return false;
        // Checked before seeking because a file may allow a seek past its end. It also guarantees
        // that the count fits the signed offset below.
        const qint64 remaining = m_device->size() - m_device->pos();
        if (remaining < 0 || count > quint64(remaining)) {
            m_ok = false;
            return false;
        }
        if (!m_device->seek(m_device->pos() + qint64(count)))
            m_ok = false;
        return m_ok;
    }

private:
    QIODevice *m_device;
    bool m_ok = true;
};

// PackBits: a header byte n below 128 copies n + 1 literal bytes, above 128 repeats the next
// byte 257 - n times, 128 is padding. The row must come out exactly `out.size()` bytes long.
bool unpackBits(const std::vector<uchar> &in, size_t inSize, std::vector<uchar> &out)
{
    // For example, the bytes 254, 7, 1, 5, 6 unpack to 7, 7, 7, 5, 6: 257 - 254 = 3 repeats, then
    // 1 + 1 = 2 literals.
    size_t i = 0;
    size_t o = 0;
    const size_t outSize = out.size();
    // Stops once the row is full, so spare packed bytes are ignored.
    while (i < inSize && o < outSize) {
        const int n = in[i++];
        if (n < 128) {
            const size_t run = size_t(n) + 1;
            // Compared with inSize, not in.size(): the buffer is reused and may hold the tail of
            // an earlier, longer row.
            if (i + run > inSize || o + run > outSize)
                return false;
            std::copy_n(in.begin() + qsizetype(i), run, out.begin() + qsizetype(o));
            i += run;
            o += run;
        } else if (n > 128) {
            const size_t run = size_t(257 - n);
            if (i >= inSize || o + run > outSize)
                return false;
            std::fill_n(out.begin() + qsizetype(o), run, in[i++]);
            o += run;
        }
    }
    // Input that ends before the row is full is refused.
    return o == outSize;
}

// Box-filter accumulation of full-size rows into the thumbnail grid.
class Shrinker
{
public:
    // Works out in advance which thumbnail column and row each source column and row falls into,
    // and how many fall into each. Width 5 shrunk to 2 gives columns 0, 0, 0, 1, 1 and counts 3
    // and 2. Width and height must be at least 1.
    Shrinker(quint32 width, quint32 height, QSize out, int planes)
        : m_out(out)
        , m_planes(planes)
        , m_columns(width)
        , m_rows(height)
        , m_columnCount(size_t(out.width()), 0)
        , m_rowCount(size_t(out.height()), 0)
        , m_sums(size_t(out.width()) * size_t(out.height()) * size_t(planes), 0)
    {
        for (quint32 x = 0; x < width; ++x) {
            m_columns[x] = quint32(quint64(x) * quint64(out.width()) / width);
            ++m_columnCount[m_columns[x]];
        }
        for (quint32 y = 0; y < height; ++y) {
            m_rows[y] = quint32(quint64(y) * quint64(out.height()) / height);
            ++m_rowCount[m_rows[y]];
        }
    }

    // Adds one sample of `plane` at full-size position (x, y).
    void add(int plane, quint32 x, quint32 y, quint32 value)
    {
        // The planes of one thumbnail pixel lie side by side, so the pixel's index is multiplied
        // by the plane count.
        m_sums[(size_t(m_rows[y]) * size_t(m_out.width()) + m_columns[x]) * size_t(m_planes) +
               size_t(plane)] += value;
    }

    // The average of `plane` in the thumbnail pixel (x, y).
    int average(int plane, int x, int y) const
    {
        // The number of samples is the product of the column and row counts, so add() needs no
        // counter. It holds only once every source pixel has been added.
        const quint64 n = quint64(m_columnCount[size_t(x)]) * m_rowCount[size_t(y)];
        if (n == 0)
            return 0;
        const quint64 sum =
            m_sums[(size_t(y) * size_t(m_out.width()) + size_t(x)) * size_t(m_planes) +
                   size_t(plane)];
        // Adding half the divisor rounds to nearest: a sum of 10 over 4 samples gives (10 + 2) / 4
        // = 3.
        return int((sum + n / 2) / n);
    }

private:
    QSize m_out;
    int m_planes;
    std::vector<quint32> m_columns;
    std::vector<quint32> m_rows;
    std::vector<quint32> m_columnCount;
    std::vector<quint32> m_rowCount;
    // 64 bits wide, since more than 16,843,009 samples of 255 would overflow 32 bits.
    std::vector<quint64> m_sums;
};

Error psdError(qint64 code, const QString &description)
{
    return Error(QString::fromLatin1(CocoaErrorDomain), code, description);
}

} // namespace

bool PsdReader::canRead(const QByteArray &header)
{
    // The size test comes first because at() must not go past the end. The two bytes after the
    // signature are the big-endian version, 1 or 2, as read() also demands.
    return header.size() >= 6 && header.startsWith("8BPS") && header.at(4) == 0 &&
        (header.at(5) == 1 || header.at(5) == 2);
}

QImage PsdReader::read(const QString &path, int maxEdge, Error *error)
{
    return thumbnails::decodeFile(
        path, thumbnails::MaxFileSize, error,
        [maxEdge](QFile &file, Error *failure) { return read(&file, maxEdge, failure); });
}

QImage PsdReader::read(QIODevice *device, int maxEdge, Error *error)
{
    const QString damaged = QCoreApplication::translate("Thumbnails", "The image cannot be read.");
    const QString unsupported =
        QCoreApplication::translate("Thumbnails", "This kind of image is not supported.");
    // Sets the error and yields the null image, so that each failing check can leave in one
    // statement.
    auto fail = [&](qint64 code, const QString &text) {
        setError(error, psdError(code, text));
        return QImage();
    };
    if (!device || !device->isOpen() || device->isSequential() || maxEdge <= 0)
        return fail(FileReadUnknownError, damaged);

    // The header fields are read in one run and checked once below; after a failed read the rest
    // are zero.
    Input in(device);
    char signature[4] = {};
    in.read(signature, 4);
    const quint16 version = in.u16();
    in.skip(6);
    const quint32 channels = in.u16();
    const quint32 height = in.u32();
    const quint32 width = in.u32();
    const quint16 depth = in.u16();
    const quint16 mode = in.u16();
    if (!in.ok() || memcmp(signature, "8BPS", 4) != 0 || (version != 1 && version != 2))
        return fail(FileReadCorruptFileError, damaged);
    const bool large = version == 2;
    const quint32 maxEdgeOfFormat = large ? MaxPsbEdge : MaxPsdEdge;
    if (channels < 1 || channels > MaxChannels || width < 1 || height < 1 ||
        width > maxEdgeOfFormat || height > maxEdgeOfFormat)
        return fail(FileReadCorruptFileError, damaged);
    if (!thumbnails::pixelCountAllowed(width, height))
        return fail(FileReadUnknownError,
                    QCoreApplication::translate("Thumbnails", "The image is too large."));

    // How many leading channels make up the colour. Further ones are left out: an RGB image with 4
    // channels uses 3.
    quint32 needed = 0;
    switch (mode) {
    case Bitmap:
        if (depth != 1)
            return fail(FileReadCorruptFileError, damaged);
        needed = 1;
        break;
    case Grayscale:
    case Duotone:
    case Indexed:
        needed = 1;
        break;
    case Rgb:
        needed = 3;
        break;
    case Cmyk:
        needed = 4;
        break;
    default:
        return fail(FileReadUnknownError, unsupported);
    }
    // A depth of 32 is reported as unsupported, any other odd depth as damage.
    if (mode != Bitmap && depth != 8 && depth != 16)
        return fail(depth == 32 ? FileReadUnknownError : FileReadCorruptFileError,
                    depth == 32 ? unsupported : damaged);
    // Samples index a palette of 256 entries, so they must be single bytes.
    if (mode == Indexed && depth != 8)
        return fail(FileReadCorruptFileError, damaged);
    if (channels < needed)
        return fail(FileReadCorruptFileError, damaged);

    // Colour mode data: the palette of an indexed image, otherwise skipped.
    std::vector<uchar> palette;
    const quint32 colourDataLength = in.u32();
    if (mode == Indexed) {
        if (colourDataLength != PaletteSize)
            return fail(FileReadCorruptFileError, damaged);
        palette.resize(PaletteSize);
        in.read(reinterpret_cast<char *>(palette.data()), PaletteSize);
    } else {
        in.skip(colourDataLength);
    }
    // Image resources, then layers and masks: not needed for the composite.
    in.skip(in.u32());
    // This section's length takes eight bytes in version 2 and four in version 1.
    in.skip(large ? in.u64() : in.u32());
    const quint16 compression = in.u16();
    // Also catches a failure in any of the sections above, whose reads and skips were not checked
    // one by one.
    if (!in.ok())
        return fail(FileReadCorruptFileError, damaged);
    // Methods 2 and 3 are reported as unsupported, higher numbers as damage.
    if (compression > 1)
        return fail(compression <= 3 ? FileReadUnknownError : FileReadCorruptFileError,
                    compression <= 3 ? unsupported : damaged);

    // Single-bit rows are padded to whole bytes: 10 pixels take (10 + 7) / 8 = 2 bytes. At 16 bits
    // they take 20.
    const size_t rowBytes = depth == 1 ? (size_t(width) + 7) / 8 : size_t(width) * (depth / 8);
    // What the composite needs at the least must still be there, before anything is allocated
    // for it: its byte counts, or its rows unpacked.
    const quint64 remaining = quint64(std::max<qint64>(0, device->size() - device->pos()));
    // The packed case counts only the length table, which covers all channels: 3 channels of 100
    // rows in version 1 need 600 bytes.
    const quint64 leastNeeded = compression == 1 ? quint64(channels) * height * (large ? 4 : 2)
                                                 : quint64(needed) * height * rowBytes;
    if (remaining < leastNeeded)
        return fail(FileReadCorruptFileError, damaged);
    // Byte counts of the packed rows: those of the channels used are kept, the rest skipped.
    std::vector<quint32> packedLengths;
    if (compression == 1) {
        const size_t entry = large ? 4 : 2;
        packedLengths.resize(size_t(needed) * height);
        for (quint32 &length : packedLengths)
            length = large ? in.u32() : in.u16();
        // The lengths of unused channels must be passed over to reach the first packed row.
        in.skip(quint64(channels - needed) * height * entry);
        if (!in.ok())
            return fail(FileReadCorruptFileError, damaged);
    }

    const QSize out = thumbnails::fittedSize(QSize(int(width), int(height)), maxEdge);
    // An indexed image has one channel in the file but three colour planes once looked up.
    const int planes = mode == Indexed ? 3 : int(needed);
    Shrinker shrinker(width, height, out, planes);
    std::vector<uchar> row(rowBytes);
    // PackBits expands at worst by one byte in 128; longer rows are damaged.
    const size_t maxPacked = rowBytes + (rowBytes + 127) / 128;
    // Shared by all rows and only ever grown, so its size may exceed the current row's length.
    std::vector<uchar> packed;

    // Channels are stored whole, one after another, so this loop order matches the file and needs
    // no seeking. Reading ends after the last needed channel.
    for (quint32 channel = 0; channel < needed; ++channel) {
        for (quint32 y = 0; y < height; ++y) {
            if (compression == 0) {
                if (!in.read(reinterpret_cast<char *>(row.data()), qint64(rowBytes)))
                    return fail(FileReadCorruptFileError, damaged);
            } else {
                // The table runs through all rows of one channel before the next, as it was read.
                const size_t length = packedLengths[size_t(channel) * height + y];
                if (length > maxPacked)
                    return fail(FileReadCorruptFileError, damaged);
                if (packed.size() < length)
                    packed.resize(length);
                if (!in.read(reinterpret_cast<char *>(packed.data()), qint64(length)) ||
                    !unpackBits(packed, length, row))
                    return fail(FileReadCorruptFileError, damaged);
            }
            // The leftmost pixel is the highest bit: pixel 10 is in byte 1, at shift 7 - (10 & 7)
            // = 5.
            if (depth == 1) {
                // One bit per pixel, set for black.
                for (quint32 x = 0; x < width; ++x)
                    shrinker.add(0, x, y, (row[x >> 3] >> (7 - (x & 7))) & 1 ? 0 : 255);
            } else if (mode == Indexed) {
                // The colours are looked up before averaging, because the mean of two palette
                // indexes could be an unrelated colour.
                for (quint32 x = 0; x < width; ++x) {
                    const uchar index = row[x];
                    shrinker.add(0, x, y, palette[index]);
                    shrinker.add(1, x, y, palette[256 + index]);
                    shrinker.add(2, x, y, palette[512 + index]);
                }
            } else {
                // Sixteen-bit samples are big-endian: their high byte comes first.
                const size_t step = depth / 8;
                for (quint32 x = 0; x < width; ++x)
                    shrinker.add(int(channel), x, y, row[size_t(x) * step]);
            }
        }
    }

    QImage image(out, QImage::Format_RGB32);
    if (image.isNull())
        return fail(FileReadUnknownError, damaged);
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            // One plane means bitmap, grayscale or duotone; a duotone is thus shown in gray,
            // without its inks.
            if (planes == 1) {
                const int v = shrinker.average(0, x, y);
                line[x] = qRgb(v, v, v);
            } else if (mode == Cmyk) {
                // Stored inverted: 255 is no ink.
                const int k = shrinker.average(3, x, y);
                // Black scales each colour: 200 with k = 128 gives 200 * 128 / 255 = 100, and k =
                // 255 leaves it unchanged.
                line[x] =
                    qRgb(shrinker.average(0, x, y) * k / 255, shrinker.average(1, x, y) * k / 255,
                         shrinker.average(2, x, y) * k / 255);
            } else {
                line[x] = qRgb(shrinker.average(0, x, y), shrinker.average(1, x, y),
                               shrinker.average(2, x, y));
            }
        }
    }
    return image;
}

} // namespace platform

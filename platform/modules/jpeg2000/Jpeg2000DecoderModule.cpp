// The JPEG 2000 module: libopenjp2's decoder, kept out of the platform library so that it (and the
// OpenMP runtime it links) is loaded only when a JPEG 2000 image is decoded.
#include "platform/thumbnails/Jpeg2000Decoding.h"
#include "platform/thumbnails/ThumbnailLimits.h"

#include <openjpeg.h>

#include <algorithm>
#include <memory>
#include <vector>

using platform::thumbnails::Jpeg2000DecodeStatus;

namespace {

// Decodes one JPEG 2000 image from a QIODevice into a QImage, at a reduced size when the file
// holds smaller resolutions. The exported function at the end drives it all: it joins the device
// to OpenJPEG through the read, skip and seek callbacks, reads the header, checks the size, picks
// a resolution, decodes, and has toImage() turn the components into 8-bit pixels. The steps must
// keep this order, since the choice of resolution needs the header and has to be made before
// decoding. Error text goes to the caller's string, where the library's first message wins.
constexpr OPJ_SIZE_T StreamChunkSize = 64 * 1024;

OPJ_SIZE_T readFromDevice(void *buffer, OPJ_SIZE_T count, void *userData)
{
    auto *device = static_cast<QIODevice *>(userData);
    const qint64 got = device->read(static_cast<char *>(buffer), qint64(count));
    // OpenJPEG takes the value -1 as the end of the stream, so the 0 that a device returns at its
    // end must not be passed on; a read error ends the stream in the same way.
    return got > 0 ? OPJ_SIZE_T(got) : OPJ_SIZE_T(-1);
}

OPJ_OFF_T skipInDevice(OPJ_OFF_T count, void *userData)
{
    auto *device = static_cast<QIODevice *>(userData);
    const qint64 target = device->pos() + count;
    // A skip that would pass the end fails as a whole and leaves the device where it was, rather
    // than stopping short.
    if (count < 0 || target > device->size() || !device->seek(target))
        return -1;
    return count;
}

OPJ_BOOL seekInDevice(OPJ_OFF_T position, void *userData)
{
    auto *device = static_cast<QIODevice *>(userData);
    return position >= 0 && position <= device->size() && device->seek(position) ? OPJ_TRUE
                                                                                 : OPJ_FALSE;
}

void quietMessage(const char *, void *) { }

// Keeps the first error the library reports; later ones are dropped because the text is no longer
// empty. The caller's string has to be empty at the start for a message to be kept.
void keepErrorMessage(const char *message, void *userData)
{
    auto *text = static_cast<QString *>(userData);
    if (text->isEmpty())
        *text = QString::fromUtf8(message).trimmed();
}

// These deleters let unique_ptr release the library's objects on each early return of the decoder.
struct CodecDeleter
{
    void operator()(opj_codec_t *codec) const { opj_destroy_codec(codec); }
};
struct StreamDeleter
{
    void operator()(opj_stream_t *stream) const { opj_stream_destroy(stream); }
};
struct ImageDeleter
{
    void operator()(opj_image_t *image) const { opj_image_destroy(image); }
};

// A sample of a component scaled to 0...255.
inline int eightBit(OPJ_INT32 value, const opj_image_comp_t &comp)
{
    qint64 v = value;
    // Signed samples are moved up by half their range: with 8 bits, -128 becomes 0 and 127 becomes
    // 255.
    if (comp.sgnd)
        v += qint64(1) << (comp.prec - 1);
    const qint64 maximum = (qint64(1) << comp.prec) - 1;
    v = std::clamp<qint64>(v, 0, maximum);
    // Deep samples lose their low bits, so 4095 at 12 bits gives 4095 >> 4 = 255. Shallow ones are
    // stretched instead: 8 at 4 bits gives 8 * 255 / 15 = 136.
    if (comp.prec > 8)
        return int(v >> (comp.prec - 8));
    return int(v * 255 / maximum);
}

// Turns the decoded components into an image. Components may be subsampled (as in YCbCr 4:2:0);
// each is sampled at the position of the first component's grid.
QImage toImage(const opj_image_t &image, QString *problem)
{
    const OPJ_UINT32 count = image.numcomps;
    if (count < 1 || !image.comps) {
        *problem = QStringLiteral("no components");
        return {};
    }
    for (OPJ_UINT32 c = 0; c < count; ++c) {
        const opj_image_comp_t &comp = image.comps[c];
        // eightBit() relies on this range of precision: at 0 bits it would shift by -1 and divide
        // by a maximum of 0.
        if (!comp.data || comp.w == 0 || comp.h == 0 || comp.prec < 1 || comp.prec > 31) {
            *problem = QStringLiteral("unusable component");
            return {};
        }
    }
    int colour = 0;
    bool ycc = false;
    bool cmyk = false;
    switch (image.color_space) {
    case OPJ_CLRSPC_GRAY:
        colour = 1;
        break;
    case OPJ_CLRSPC_SRGB:
        colour = 3;
        break;
    case OPJ_CLRSPC_SYCC:
        colour = 3;
        ycc = true;
        break;
    case OPJ_CLRSPC_CMYK:
        colour = 4;
        cmyk = true;
        break;
    case OPJ_CLRSPC_UNSPECIFIED:
    case OPJ_CLRSPC_UNKNOWN:
        // With no colour space named, the count decides: three or more components are read as RGB,
        // one or two as grey. A second or a fourth component may then become alpha below.
        colour = count >= 3 ? 3 : 1;
        break;
    default:
        *problem = QStringLiteral("unsupported colour space");
        return {};
    }
    if (int(count) < colour) {
        *problem = QStringLiteral("missing colour components");
        return {};
    }
    // A component marked as alpha by the file comes first. Failing that, a single component beyond
    // the colours is taken as alpha, except with CMYK.
    int alpha = -1;
    for (OPJ_UINT32 c = OPJ_UINT32(colour); c < count; ++c) {
        if (image.comps[c].alpha) {
            alpha = int(c);
            break;
        }
    }
    if (alpha < 0 && !cmyk && (int(count) == colour + 1))
        alpha = colour;

    const opj_image_comp_t &base = image.comps[0];
    const int width = int(base.w);
    const int height = int(base.h);
    if (!platform::thumbnails::pixelCountAllowed(width, height)) {
        *problem = QStringLiteral("image too large");
        return {};
    }
    QImage out(width, height, alpha >= 0 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (out.isNull()) {
        *problem = QStringLiteral("out of memory");
        return {};
    }
    // Per component, the source column of each output column.
    std::vector<std::vector<OPJ_UINT32>> columns(count);
    for (OPJ_UINT32 c = 0; c < count; ++c) {
        columns[c].resize(size_t(width));
        // Since x stays below width, the result stays below the component's own width. With 100
        // output columns and a component 50 wide, column 99 reads 99 * 50 / 100 = 49.
        for (int x = 0; x < width; ++x)
            columns[c][size_t(x)] = OPJ_UINT32(qint64(x) * image.comps[c].w / width);
    }
    auto sample = [&](OPJ_UINT32 c, int x, OPJ_UINT32 row) {
        const opj_image_comp_t &comp = image.comps[c];
        return eightBit(comp.data[size_t(row) * comp.w + columns[c][size_t(x)]], comp);
    };
    for (int y = 0; y < height; ++y) {
        std::vector<OPJ_UINT32> rows(count);
        for (OPJ_UINT32 c = 0; c < count; ++c)
            rows[c] = OPJ_UINT32(qint64(y) * image.comps[c].h / height);
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            int r;
            int g;
            int b;
            if (colour == 1) {
                r = g = b = sample(0, x, rows[0]);
            } else if (ycc) {
                const int yy = sample(0, x, rows[0]);
                const int cb = sample(1, x, rows[1]) - 128;
                const int cr = sample(2, x, rows[2]) - 128;
                // The factors are scaled by 65536, so 91881 stands for about 1.402. With yy = 200
                // and cr = 100 the red sum is 200 + 140 = 340, which is why each channel is
                // clamped.
                r = std::clamp(yy + ((91881 * cr) >> 16), 0, 255);
                g = std::clamp(yy - ((22554 * cb + 46802 * cr) >> 16), 0, 255);
                b = std::clamp(yy + ((116130 * cb) >> 16), 0, 255);
            } else if (cmyk) {
                // Ink is turned into light: a black sample of 155 leaves k = 100, and a cyan
                // sample of 55 then gives red 200 * 100 / 255 = 78.
                const int k = 255 - sample(3, x, rows[3]);
                r = (255 - sample(0, x, rows[0])) * k / 255;
                g = (255 - sample(1, x, rows[1])) * k / 255;
                b = (255 - sample(2, x, rows[2])) * k / 255;
            } else {
                r = sample(0, x, rows[0]);
                g = sample(1, x, rows[1]);
                b = sample(2, x, rows[2]);
            }
            const int a = alpha >= 0 ? sample(OPJ_UINT32(alpha), x, rows[size_t(alpha)]) : 255;
            line[x] = qRgba(r, g, b, a);
        }
    }
    return out;
}

} // namespace

// C linkage keeps the exported name unmangled, so it can be looked up by that name once the module
// is loaded. The result is a Jpeg2000DecodeStatus as an int, and *image is written only when that
// is Decoded.
extern "C" Q_DECL_EXPORT int lh_jpeg2000_decode(QIODevice *device, bool jp2, int maxEdge,
                                                QImage *image, QString *message)
{
    std::unique_ptr<opj_codec_t, CodecDeleter> codec(
        opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    std::unique_ptr<opj_stream_t, StreamDeleter> stream(
        opj_stream_create(StreamChunkSize, OPJ_TRUE));
    if (!codec || !stream)
        return int(Jpeg2000DecodeStatus::CannotDecode);
    opj_set_info_handler(codec.get(), quietMessage, nullptr);
    opj_set_warning_handler(codec.get(), quietMessage, nullptr);
    opj_set_error_handler(codec.get(), keepErrorMessage, message);
    // The null free function leaves the device with the caller; destroying the stream does not
    // close or delete it.
    opj_stream_set_user_data(stream.get(), device, nullptr);
    opj_stream_set_user_data_length(stream.get(), OPJ_UINT64(device->size() - device->pos()));
    opj_stream_set_read_function(stream.get(), readFromDevice);
    opj_stream_set_skip_function(stream.get(), skipInDevice);
    opj_stream_set_seek_function(stream.get(), seekInDevice);

    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters))
        return int(Jpeg2000DecodeStatus::CannotDecode);
    // A codestream cut short is a failure, not a picture with its missing part made up.
    opj_decoder_set_strict_mode(codec.get(), OPJ_TRUE);

    opj_image_t *rawImage = nullptr;
    if (!opj_read_header(stream.get(), codec.get(), &rawImage) || !rawImage) {
        // No smart pointer owns the image yet on this path, so it is released by hand.
        opj_image_destroy(rawImage);
        return int(Jpeg2000DecodeStatus::Damaged);
    }
    std::unique_ptr<opj_image_t, ImageDeleter> decoded(rawImage);
    // The extents are unsigned 32-bit values; widening them first makes an end before the start
    // come out negative instead of wrapping to a huge size.
    const qint64 width = qint64(decoded->x1) - decoded->x0;
    const qint64 height = qint64(decoded->y1) - decoded->y0;
    if (!platform::thumbnails::pixelCountAllowed(width, height) || decoded->numcomps < 1 ||
        decoded->numcomps > 4) {
        *message = QStringLiteral("image too large or too many components");
        return int(Jpeg2000DecodeStatus::Damaged);
    }

    // The smallest resolution level whose longer edge still covers the thumbnail.
    OPJ_UINT32 levels = 1;
    // The reduction applies to all components, so the one with the fewest resolutions sets the
    // limit. Without this information levels stays 1 and the image is decoded at full size.
    if (opj_codestream_info_v2_t *info = opj_get_cstr_info(codec.get())) {
        if (info->m_default_tile_info.tccp_info && info->nbcomps > 0) {
            levels = info->m_default_tile_info.tccp_info[0].numresolutions;
            for (OPJ_UINT32 c = 1; c < info->nbcomps; ++c)
                levels = std::min(levels, info->m_default_tile_info.tccp_info[c].numresolutions);
        }
        opj_destroy_cstr_info(&info);
    }
    OPJ_UINT32 reduce = 0;
    const qint64 longer = std::max(width, height);
    // For 4000 by 3000 pixels, a maxEdge of 256 and 6 levels, the longer edge goes 2000, 1000, 500
    // and would next be 250, so reduce ends at 3.
    while (reduce + 1 < levels && (longer >> (reduce + 1)) >= maxEdge)
        ++reduce;
    // If the library refuses the factor, the size estimate below must count the full image.
    if (reduce > 0 && !opj_set_decoded_resolution_factor(codec.get(), reduce))
        reduce = 0;
    // The decoder holds every component at the decoded size as 32-bit samples.
    const qint64 decodedBytes = ((width + (qint64(1) << reduce) - 1) >> reduce) *
        ((height + (qint64(1) << reduce) - 1) >> reduce) * decoded->numcomps * 4;
    // Checked before opj_decode(). The example above with three components needs 500 * 375 * 3 * 4
    // = 2250000 bytes.
    if (decodedBytes > qint64(platform::thumbnails::AllocationLimitMegabytes) * 1024 * 1024) {
        *message = QStringLiteral("decoded image too large");
        return int(Jpeg2000DecodeStatus::CannotDecode);
    }

    if (!opj_decode(codec.get(), stream.get(), decoded.get()) ||
        !opj_end_decompress(codec.get(), stream.get()))
        return int(Jpeg2000DecodeStatus::Damaged);

    QString problem;
    QImage out = toImage(*decoded, &problem);
    if (out.isNull()) {
        // A message from the library is kept in preference to the one from toImage().
        if (message->isEmpty())
            *message = problem;
        return int(Jpeg2000DecodeStatus::Damaged);
    }
    *image = std::move(out);
    return int(Jpeg2000DecodeStatus::Decoded);
}

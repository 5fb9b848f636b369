// What the JPEG 2000 module (platform/modules/jpeg2000) offers the JPEG 2000 reader. The module is
// loaded with the first image decoded: libopenjp2 brings the OpenMP runtime with it, which would
// otherwise be loaded at every start of every program that links this library.
#pragma once

#include <QIODevice>
#include <QImage>
#include <QString>

namespace platform::thumbnails {

enum class Jpeg2000DecodeStatus : int {
    Decoded = 0,
    // The decoder could not be set up, or the image would take more memory than allowed.
    CannotDecode = 1,
    // The data is damaged, cut short or unusable (too large, too many components).
    Damaged = 2,
};

// Decodes the JP2 file (`jp2`) or bare J2K codestream read from `device` (open, seekable, at its
// start) at the smallest resolution level whose longer edge still covers `maxEdge`, not scaled
// further. The image is set only when the status is Decoded; otherwise `message` may say why.
using Jpeg2000DecodeFunction = int (*)(QIODevice *device, bool jp2, int maxEdge, QImage *image,
                                       QString *message);

// The module's one entry point, and its file name beside this library.
inline constexpr const char *Jpeg2000DecodeSymbol = "lh_jpeg2000_decode";
inline constexpr const char *Jpeg2000ModuleFileName = "libLHJpeg2000Decoder.so";

} // namespace platform::thumbnails

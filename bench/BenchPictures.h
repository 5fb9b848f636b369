// Generated pictures for the image benchmarks.
#pragma once

#include <QImage>

#include <algorithm>

namespace bench {

// Smooth light with some grain, as a camera gives it.
inline QImage photo(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    quint32 state = 0x2545F491;
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const int grain = int(state >> 28) - 8;
            line[x] = qRgb(std::clamp(x * 255 / width + grain, 0, 255),
                           std::clamp(y * 255 / height + grain, 0, 255),
                           std::clamp(160 - (x + y) * 96 / (width + height) + grain, 0, 255));
        }
    }
    return image;
}

} // namespace bench

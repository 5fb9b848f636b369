// The size at which an image view shows its image.
#pragma once

#include <QSizeF>

#include <optional>

// How an image view fits its image into its frame.
enum class LHImageScaling {
    ProportionallyDown = 0,
    AxesIndependently = 1,
    None = 2,
    ProportionallyUpOrDown = 3,
};

// `imageSize` is empty when the view has no image.
QSizeF lhfmk_estimatedImageDisplaySize(const std::optional<QSizeF> &imageSize,
                                       const QSizeF &frameSize, LHImageScaling scaling);

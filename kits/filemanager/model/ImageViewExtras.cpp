/*
 * Works out how large an image appears in a frame under each scaling mode, without drawing
 * anything.
 */
#include "ImageViewExtras.h"

#include <algorithm>

QSizeF lhfmk_estimatedImageDisplaySize(const std::optional<QSizeF> &imageSize,
                                       const QSizeF &frameSize, LHImageScaling scaling)
{
    if (scaling == LHImageScaling::AxesIndependently)
        return frameSize;
    if (!imageSize)
        return QSizeF(0, 0);
    const qreal w = imageSize->width();
    const qreal h = imageSize->height();
    switch (scaling) {
    case LHImageScaling::ProportionallyDown:
    case LHImageScaling::ProportionallyUpOrDown: {
        if (w == 0 || h == 0)
            return *imageSize;
        // The tighter side decides: a 400 by 200 image in a 100 by 100 frame gives min(0.25, 0.5),
        // so it shows at 100 by 50. Zero sides were returned above, as they cannot be divided by.
        qreal factor = std::min(frameSize.width() / w, frameSize.height() / h);
        // Scaling down never enlarges an image smaller than the frame.
        if (scaling == LHImageScaling::ProportionallyDown)
            factor = std::min(factor, qreal(1));
        return QSizeF(w * factor, h * factor);
    }
    case LHImageScaling::None:
    case LHImageScaling::AxesIndependently:
        break;
    }
    return *imageSize;
}

// Draws the strip's flat pictures through their projective maps straight into a 32-bit frame.
// QPainter's projective image drawing computes every pixel through its generic span pipeline,
// even where a nearer opaque picture covers it again; here each pixel is fetched (nearest, as the
// painter samples without smooth transforms) and blended in one pass, and the parts of a picture
// hidden behind the opaque parts of nearer pictures are skipped.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QTransform>

#include <functional>
#include <vector>

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHCoverFlowPerspectivePainter
{
public:
    struct Picture
    {
        // Premultiplied ARGB.
        QImage pixels;
        // From the picture's pixels to the frame's pixels.
        QTransform toFrame;
        qreal opacity = 1;
        // Pixels of the picture known to be opaque; empty when none are.
        QRect opaquePixels;
    };
    // One step of the back-to-front drawing: pictures projected here, or a painter callback for
    // what has no pictures (it covers nothing for the pictures behind it).
    struct Step
    {
        std::vector<Picture> pictures;
        std::function<void(QImage *frame)> paint;
    };

    // Fills `frame` (RGB32 or premultiplied ARGB32) with the background and draws the steps.
    static void draw(QImage *frame, const QColor &background, const std::vector<Step> &steps);
    // Runs `work` on the rows [top, bottom) of `pieces` bands of `height` rows, on this thread
    // and on a second core meanwhile; answers when all are done.
    static void inBands(int height, int pieces,
                        const std::function<void(int top, int bottom)> &work);
};

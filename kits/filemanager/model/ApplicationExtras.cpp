#include "ApplicationExtras.h"

#include <QPixmap>

const QPixmap &lhfmk_EmtpyDragImage()
{
    // Kept past the application's end: pixmaps must not outlive it in static destruction.
    static const QPixmap *image = [] {
        auto *pixmap = new QPixmap(1, 1);
        pixmap->fill(Qt::transparent);
        return pixmap;
    }();
    return *image;
}

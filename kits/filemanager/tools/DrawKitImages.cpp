// Draws the kit's images into a folder at build time, so that no artwork is kept in the tree.
// Usage: DrawKitImages OUTPUT_FOLDER
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <cstdio>

namespace {

// An arrow pointer with its tip at the top-left corner (the hot spot) and a red "no entry"
// badge below and to the right of it.
QImage notAllowedCursorImage()
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    QPainterPath arrow;
    arrow.moveTo(1.5, 1.5);
    arrow.lineTo(1.5, 19.5);
    arrow.lineTo(5.8, 15.4);
    arrow.lineTo(8.9, 22.2);
    arrow.lineTo(11.6, 21.0);
    arrow.lineTo(8.6, 14.3);
    arrow.lineTo(14.5, 14.3);
    arrow.closeSubpath();
    painter.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::black);
    painter.drawPath(arrow);

    const QPointF centre(23.0, 23.0);
    const qreal radius = 7.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(centre, radius + 1.5, radius + 1.5);
    const QColor red(0xd7, 0x26, 0x1e);
    painter.setPen(QPen(red, 2.6));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, radius - 1.3, radius - 1.3);
    const qreal reach = (radius - 1.3) * 0.7071;
    painter.drawLine(centre + QPointF(-reach, -reach), centre + QPointF(reach, reach));
    painter.end();
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // own path: the build's output folder for the kit's images
    // own path: the build's output folder for the kit's images
    // own path: the build's output folder for the kit's images
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    if (!notAllowedCursorImage().save(
            // own path: the build's output folder for the kit's images
            QDir(folder).filePath(QStringLiteral("NotAllowedCursorImage.png")), "PNG")) {
        std::fprintf(stderr, "cannot write the cursor image\n");
        return 1;
    }
    return 0;
}

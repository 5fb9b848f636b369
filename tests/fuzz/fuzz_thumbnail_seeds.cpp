// Writes the starting corpus of the thumbnail readers' fuzz targets: small valid documents of
// every kind the readers take. Usage: fuzz_thumbnail_seeds <folder>; makes
// <folder>/fuzz_psdreader/ and <folder>/fuzz_jpeg2000reader/ with one file per seed.
#include "support/ThumbnailFixtures.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>

namespace {

bool writeSeeds(const QString &folder, const QList<QByteArray> &seeds)
{
    if (!QDir().mkpath(folder))
        return false;
    int number = 0;
    for (const QByteArray &data : seeds) {
        QFile file(QStringLiteral("%1/seed-%2").arg(folder).arg(++number, 3, 10, QLatin1Char('0')));
        if (data.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_thumbnail_seeds <folder>\n");
        return 2;
    }
    QGuiApplication app(argc, argv); // QPainter for the pictures
    using namespace fixtures;
    const QString base = QString::fromLocal8Bit(argv[1]);
    const QImage small = twoColourImage(24, 12);
    const QImage square = twoColourImage(16, 16, Qt::black, Qt::white);

    const QList<QByteArray> psd {
        psdOf(small, PsdMode::Rgb),        psdOf(small, PsdMode::Rgb, 8, false),
        psdOf(small, PsdMode::Rgb, 16),    psdOf(small, PsdMode::Cmyk),
        psdOf(small, PsdMode::Indexed),    psdOf(small, PsdMode::Grayscale, 16, false),
        psdOf(square, PsdMode::Bitmap, 1), psdOf(small, PsdMode::Rgb, 8, true, 2),
    };
    const QList<QByteArray> jpeg2000 {
        jpeg2000Of(small, true, 2),
        jpeg2000Of(small, false, 2),
        jpeg2000Of(twoColourImage(40, 20), true, 3),
    };
    return writeSeeds(base + QStringLiteral("/fuzz_psdreader"), psd) &&
            writeSeeds(base + QStringLiteral("/fuzz_jpeg2000reader"), jpeg2000)
        ? 0
        : 1;
}

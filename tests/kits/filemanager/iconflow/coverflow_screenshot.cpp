// Takes screenshots of the list with its cover-flow strip on a real X server, to look at: a
// folder of pictures in the light look, the same in the dark look, and the loading overlay.
//   scripts/xvfb-run --tray build/bin/coverflow_screenshot OUTPUT_FOLDER
#include "CoverFlowFixture.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>

#include <cstdio>

using namespace fixtures;

namespace {

// Fills a temporary folder with generated pictures, loads it into a CoverFlowPane and saves three
// screen grabs: light, dark and with the loading overlay. main() sets up the temporary home and
// the pictures before it builds the pane, then waits for the strip and its thumbnails to come to
// rest before the first shot. It returns 2 for a missing argument and 1 when a setup step or a
// save fails.
bool makePicture(const QString &path, int seed)
{
    QImage image(640, 480, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 480);
    sky.setColorAt(0, QColor::fromHsv((seed * 37) % 360, 120, 250));
    sky.setColorAt(1, QColor::fromHsv((seed * 37 + 60) % 360, 200, 120));
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    // The remainder keeps the hue below 360, the limit of fromHsv: seed 6 gives 426, which becomes
    // 66.
    painter.setBrush(QColor::fromHsv((seed * 71) % 360, 180, 255));
    painter.setPen(Qt::NoPen);
    // The remainder applies to seed * 29 alone, so the centre lies from 160 to 479 and the radius
    // of 90 stays inside the 640 pixel width. Seed 8 gives 160 + 232 = 392.
    painter.drawEllipse(QPointF(160 + seed * 29 % 320, 200), 90, 90);
    painter.setBrush(QColor(30, 60, 30));
    painter.drawRect(0, 380, 640, 100);
    painter.end();
    return image.save(path);
}

bool shoot(QWidget *window, const QString &path)
{
    // The condition is never true, so this always takes the full 900 ms, time for the window to
    // repaint.
    waitUntil([] { return false; }, std::chrono::milliseconds(900));
    const QRect frame = window->frameGeometry();
    // Window 0 grabs from the screen itself, so the picture has the window frame, and also
    // anything that lies on top of it.
    return window->screen()
        ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
        .save(path);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QTemporaryDir home;
    QTemporaryDir dir;
    if (!useAsHome(home) || !dir.isValid())
        return 1;
    const QStringList names = {QStringLiteral("Beach"),    QStringLiteral("Harbour"),
                               QStringLiteral("Meadow"),   QStringLiteral("Mountains"),
                               QStringLiteral("Orchard"),  QStringLiteral("Sunset over the bay"),
                               QStringLiteral("Valley"),   QStringLiteral("Village"),
                               QStringLiteral("Waterfall")};
    for (int i = 0; i < names.size(); ++i) {
        if (!makePicture(dir.filePath(names[i] + QStringLiteral(".png")), i))
            return 1;
    }
    // Declared after dir, so the pane is destroyed before its folder is removed.
    CoverFlowPane pane(dir.path(), QSize(960, 640));
    pane.host.setWindowTitle(QStringLiteral("Pictures"));
    if (!pane.load(int(names.size())))
        return 1;
    // The middle of nine rows, 0 to 8, so the strip has covers on both sides.
    pane.outline()->selectRowIndexes(platform::IndexSet(4));
    pane.settle();
    // Wait for the loaded items' thumbnails to arrive and fade in.
    const auto cache = pane.binder()->coverFlowThumbnailCache();
    waitUntil([&] {
        // Only visible items are checked, since the others do not appear in the shot.
        for (const qint64 index : pane.strip()->indexesForVisibleItems()) {
            if (!cache->hasCleanThumbnailForURL(pane.outline()->itemAtRow(index)->fileURL()))
                return false;
        }
        return true;
    });
    bool ok = shoot(&pane.host, out.filePath(QStringLiteral("coverflow-light.png")));
    pane.controller->setDarkModeEnabled(true);
    // shoot() stands before the && so that this shot is taken even if the one before failed, while
    // ok still stays false.
    ok = shoot(&pane.host, out.filePath(QStringLiteral("coverflow-dark.png"))) && ok;
    // Back to the light look, so the third shot differs from the first by the overlay alone.
    pane.controller->setDarkModeEnabled(false);
    pane.binder()->setShowCoverFlowProgress(true);
    ok = shoot(&pane.host, out.filePath(QStringLiteral("coverflow-loading.png"))) && ok;
    pane.binder()->setShowCoverFlowProgress(false);
    return ok ? 0 : 1;
}

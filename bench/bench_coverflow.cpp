// The cover-flow strip's frames: a 1600 x 400 strip over 2,000 pictures whose thumbnails are
// already cached, scripted through 100 animated steps and a coasting swipe on its own clock at
// 60 frames a second. Ours is the 95th-percentile frame time (the timer's tick plus the paint of
// the turned, perspective layers); the baseline, measured in the same run, paints the same
// visible thumbnails flat with QPainter::drawImage each frame.
#include "BenchUtil.h"

#include "filemanager/iconflow/LHCoverFlowView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Pictures = 2000;
constexpr int Steps = 100;
constexpr double FrameSeconds = 1.0 / 60;

QImage picture(int seed)
{
    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient fill(0, 0, 800, 600);
    fill.setColorAt(0, QColor::fromHsv(seed * 41 % 360, 150, 240));
    fill.setColorAt(1, QColor::fromHsv(seed * 41 % 360, 220, 90));
    painter.fillRect(image.rect(), fill);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPoint(200 + seed * 13 % 400, 300), 120, 120);
    return image;
}

// Every picture's thumbnail is in memory, as a warm thumbnail cache holds them.
struct Source : LHCoverFlowViewDataSource, LHCoverFlowViewDelegate
{
    std::vector<QImage> thumbnails;
    qreal itemWidth = 800;
    qint64 numberOfItemsInCoverFlowView(LHCoverFlowView *) override { return Pictures; }
    LHCoverFlowLayerPtr
    coverFlowViewLayerForItemAtIndex(LHCoverFlowView *, qint64 index,
                                     const LHCoverFlowLayerPtr &reusing) override
    {
        auto layer = std::dynamic_pointer_cast<LHCoverFlowItemLayer>(reusing);
        if (!layer) {
            layer = std::make_shared<LHCoverFlowItemLayer>();
            layer->setSize(QSizeF(itemWidth, 400));
        }
        layer->setImage(thumbnails[size_t(index) % thumbnails.size()]);
        layer->setTitle(QStringLiteral("Picture %1.jpg").arg(index));
        return layer;
    }
    qreal coverFlowViewItemWidth(LHCoverFlowView *) override { return itemWidth; }
};

// The same visible thumbnails, drawn flat side by side.
class FlatStrip : public QWidget
{
public:
    std::vector<QImage> images;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(101, 101, 101));
        const qreal step = images.empty() ? 0 : qreal(width()) / qreal(images.size());
        for (size_t i = 0; i < images.size(); ++i) {
            const QRectF target =
                LHFMAKImageViewLayer::rectForImageToDraw(images[i].size(), QSizeF(step, height()));
            painter.drawImage(target.translated(step * qreal(i), 0), images[i]);
        }
    }
};

double percentile95(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[size_t(double(values.size() - 1) * 0.95)];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Source source;
    for (int i = 0; i < 24; ++i)
        source.thumbnails.push_back(picture(i));

    QWidget window;
    window.resize(1600, 820);
    LHCoverFlowView strip(&window);
    strip.setGeometry(0, 0, 1600, 400);
    FlatStrip flat;
    flat.setParent(&window);
    flat.setGeometry(0, 410, 1600, 400);
    double now = 0;
    strip.setMediaClock([&now] { return now; });
    strip.setDelegate(&source);
    strip.setDataSource(&source);
    window.show();
    fixtures::waitUntil([&] { return window.isVisible(); });
    QApplication::processEvents();

    std::vector<double> ours;
    std::vector<double> baseline;
    std::vector<double> ticks;
    QElapsedTimer clock;
    const auto frame = [&] {
        now += FrameSeconds;
        clock.start();
        strip.step();
        ticks.push_back(double(clock.nsecsElapsed()) / 1e6);
        strip.contentView()->repaint();
        ours.push_back(double(clock.nsecsElapsed()) / 1e6);
        flat.images.clear();
        for (const LHCoverFlowLayerPtr &layer : strip.visibleItemViews()) {
            if (auto *item = dynamic_cast<LHCoverFlowItemLayer *>(layer.get()))
                flat.images.push_back(item->image());
        }
        clock.start();
        flat.repaint();
        baseline.push_back(double(clock.nsecsElapsed()) / 1e6);
    };
    strip.setCurrentItemIndex(100);
    for (int i = 0; i < Steps; ++i) {
        strip.scrollToItemAtIndexAnimated(strip.currentItemIndex() + 1, true);
        while (strip.isScrolling())
            frame();
    }
    // A swipe at 40 items a second, then the coast and the settle.
    strip.scrollWheel(LHCoverFlowView::ScrollPhase::Began, -800);
    strip.scrollWheel(LHCoverFlowView::ScrollPhase::Changed, -800);
    now += 0.025;
    strip.scrollWheel(LHCoverFlowView::ScrollPhase::Changed, -800);
    strip.scrollWheel(LHCoverFlowView::ScrollPhase::Ended, -800);
    while (strip.isDecelerating() || strip.isScrolling())
        frame();

    std::printf("frames: %zu, current item %lld, 95th-percentile tick %.3f ms\n", ours.size(),
                qint64(strip.currentItemIndex()), percentile95(ticks));
    bench::report("coverflow", percentile95(ours), percentile95(baseline), "ms");
    return 0;
}
